// What every console of the system agrees on, whether it hands whole lines to the host or writes pieces to the
// host's debug output: the output mask's bits, the kind prefix and the bounded C formatting. Header only and free of
// module records, so that builds without the core framework can use it.
#pragma once

#include "hosttypes.h"

#include <cstdarg>
#include <cstdio>

namespace ostrid
{

// The output mask: bits 0-2 enable DIAGNOSTIC, WARNING and CRITICAL; while 0x20000000 is set the mask is to be asked
// for anew on each report.
inline constexpr UInt32 OUTPUT_KINDS = 7;
inline constexpr UInt32 OUTPUT_ASK_HOST = 0x20000000;
inline constexpr UInt32 OUTPUT_INITIAL_MASK = 0x20000007;

// The kinds of a report that the mask lets through; none means the report is dropped.
constexpr UInt32 EnabledKinds(OUTPUT flags, UInt32 mask)
{
	return static_cast<UInt32>(flags) & mask & OUTPUT_KINDS;
}

// The text in front of a report: WARNING wins when CRITICAL is set as well; a diagnostic has none.
constexpr const Char* KindPrefix(OUTPUT flags)
{
	if (flags & OUTPUT::WARNING)
		return "WARNING: ";
	if (flags & OUTPUT::CRITICAL)
		return "CRITICAL: ";
	return "";
}

// C formatting into at most size bytes (C99 snprintf rules); answers the characters stored. A text that does not fit,
// or a format the C library cannot render, is cut to size - 1 characters; for the latter onFailure, when given, runs
// before the cut. Nothing is touched for a size below 1.
inline Int FormatInto(Char* buffer, Int64 size, const Char* format, std::va_list arguments,
					  void (*onFailure)() = nullptr)
{
	if (size < 1)
		return 0;
	const int written = std::vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
	if (written >= 0 && written < size)
		return written;
	if (written < 0 && onFailure != nullptr)
		onFailure();
	buffer[size - 1] = 0;
	return size - 1;
}

} // namespace ostrid
