// The console of the bridge-only generations (14000 to 19000). Without the core framework there is no host console
// to hand a finished line to: a report goes to the host's debug output (general entry DebugOut) piece by piece, each
// piece passed with the format "%s" - the kind prefix, the text, with HEADER the location " [hh:mm:ss path Lline]"
// after the text, and a newline unless NOLINEBREAK. The location shows the full source path and always follows the
// text, whether or not a debugger is attached. Nothing here allocates.
//
// Reports may come from any host thread; the mask is a plain word, as in the framework console.
#pragma once

#include "ostrid/consoleformat.h"

#include <ctime>

namespace hld::debugout
{

using ostrid::Char;
using ostrid::Int;
using ostrid::Int64;
using ostrid::OUTPUT;
using ostrid::UInt32;

// The output mask, OUTPUT_INITIAL_MASK at load. No host answers for it in these generations: a formatted report
// takes OUTPUT_INITIAL_MASK again whenever the ask bit is set, a plain report reads the mask as it is.
extern UInt32 g_enabledOutput;

// Reports one piece-wise line. `text` is zero-terminated; `file` must be set when HEADER is.
void ConsoleOutput(OUTPUT flags, const Char* text, Int64 line, const Char* file);

// Formats the text into 2048 bytes with the limit 2046 (at most 2045 characters, the rest is cut) and reports it.
void ConsoleOutputFormatted(OUTPUT flags, Int64 line, const Char* file, const Char* format, ...)
	__attribute__((format(printf, 4, 5)));

// Formats into buffer (C99 snprintf rules); answers the characters stored, the text cut to size - 1 when it does not
// fit. A format the C library cannot render is a programming error: "Stop" is reported at LOCATION_FORMAT (when the
// mask lets CRITICAL through) and the debug-break rule applied before the text is cut.
Int sprintf_safe(Char* buffer, Int64 size, const Char* format, ...) __attribute__((format(printf, 3, 4)));

// Where a failed format reports its "Stop": the debug-globals unit, which holds the formatting in these builds. The
// line is ours; the host only shows it.
inline constexpr const Char* LOCATION_FORMAT = "frameworks/core.framework/source/ostrid/debugglobals.cpp";
inline constexpr Int64 LINE_FORMAT_FAILED = 97;

// The local time of day a located report shows. Tests fix it; null restores the system's local time. Answers the
// clock it replaces.
using LocalClock = std::tm (*)();
LocalClock SetLocalClock(LocalClock clock);

} // namespace hld::debugout
