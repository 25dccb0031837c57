// The platforms a library can be built for, and what a platform adds to a generation's exports, as data: the build
// reads it (cmake/generation_facts.cpp) to write each generation's and platform's export list. Linux is the default
// platform; the macOS layer differs from it only in its console and debugger probe (platform/*_darwin.cpp), and its
// libraries keep the Windows record layouts like every other build.
#pragma once

#include "hld_generations.h"

namespace hld::platforms
{

enum class Platform
{
	LINUX,
	DARWIN
};

struct PlatformFacts
{
	Platform platform;
	const char* name;			   // as the build names it: add_halden_plugin(... PLATFORMS <name>...)
	bool frameworkGenerationsOnly; // whether it is built for the generations that carry the core framework only
};

inline constexpr std::array<PlatformFacts, 2> PLATFORMS{{
	{Platform::LINUX, "linux", false},
	{Platform::DARWIN, "darwin", true},
}};

// A data symbol a platform's libraries of one generation export besides hld_main and the chain export.
struct AddedExport
{
	Platform platform;
	ostrid::Int32 floor;
	const char* name;
};

// The delegate the macOS host installs for a spinning thread (ostrid/platform/spinlock_darwin.h).
inline constexpr const char* CPU_YIELD_DELEGATE = "g_CpuYieldDelegate";

inline constexpr std::array<AddedExport, 2> ADDED_EXPORTS{{
	{Platform::DARWIN, 23000, CPU_YIELD_DELEGATE},
	{Platform::DARWIN, 20004, CPU_YIELD_DELEGATE},
}};

} // namespace hld::platforms
