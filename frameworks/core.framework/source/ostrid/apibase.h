// Basic types of the ostrid framework and the few platform facts every other header needs.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef HLD_API_VERSION
#define HLD_API_VERSION 23000
#endif

// For the preprocessor, which cannot read the generations table: the generations below 20004 carry no core framework
// and no module records. The table in hld_generations.h checks this against its own entries.
#define HLD_BRIDGE_ONLY (HLD_API_VERSION < 20004)

// Symbols the host looks up by name; everything else in a plug-in library stays hidden.
#define OSTRID_EXPORT extern "C" __attribute__((visibility("default")))

namespace ostrid
{

using Int = std::int64_t;
using Int64 = std::int64_t;
using Int32 = std::int32_t;
using Int16 = std::int16_t;
using UInt = std::uint64_t;
using UInt64 = std::uint64_t;
using UInt32 = std::uint32_t;
using UInt16 = std::uint16_t;
using UChar = unsigned char;
using Char = char;
using Bool = bool;
using Float64 = double;
using Float32 = float;
using Float = double;

// An error word is the address of the host's error object; null means success.
using ErrorWord = void*;

// The framework ABI number of the newest generation, the first word of its g_ostrid. Each build writes its own
// generation's word into its record (hld_generations.h).
inline constexpr UInt64 FRAMEWORK_ABI = 23004;

} // namespace ostrid
