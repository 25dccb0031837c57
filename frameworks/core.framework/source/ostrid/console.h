// Console output: one line per report, filtered by kind, with an optional source location.
#pragma once

#include "consoleformat.h"
#include "hosttypes.h"

namespace ostrid
{

// The output mask (bits in consoleformat.h); while OUTPUT_ASK_HOST is set each report asks the host for the current
// mask.
extern UInt32 g_enabledOutput;

// Reports one line. `text` is zero-terminated; `file` must be set when HEADER is.
void _ConsoleOutputHLD(OUTPUT flags, const Char* text, Int64 line, const Char* file);

// Formats into buffer (C99 snprintf rules); returns the characters stored, the text cut to size - 1 when it does not
// fit; nothing is touched for a size below 1.
Int sprintf_safe(Char* buffer, Int64 size, const Char* format, ...) __attribute__((format(printf, 3, 4)));

namespace System
{
// Sends one finished line: to the host's console once the logger, system and thread-services interfaces are bound,
// to standard output before.
void _ConsoleOutputHLD(const Char* line, const SourceLocation& location);
} // namespace System

#if HLD_BRIDGE_ONLY
// The bridge-only builds report through the host's debug output and hold no framework strings: a report of an error
// keeps its template and the error word, and "@" becomes the error's name as the line is written.
struct ErrorReport
{
	const Char* text;
	ErrorWord error;
};
inline ErrorReport FormatCString(const Char* templateText, const ObjectInstance* error)
{
	return ErrorReport{templateText, const_cast<ObjectInstance*>(error)};
}
void _ConsoleOutputFormatted(OUTPUT flags, const ErrorReport& report, Int64 line, const Char* file);
#endif

class String;

// Reports a framework String (a null String reports the empty text).
void _ConsoleOutputString(OUTPUT flags, const String& text, Int64 line, const Char* file);
// Reports a heap-held String made by FormatCStringTemplate and frees the holder; a null holder reports
// "Console output failed".
void _ConsoleOutputFormatted(OUTPUT flags, String* holder, Int64 line, const Char* file);

// The error's text as a critical report with its location, then the debug-break rule. For failures that cannot be
// returned.
void ReportCriticalError(ErrorWord error);
// The same report at another line of the framework's error reporting, for errors a caller drops.
void ReportErrorAt(ErrorWord error, Int64 line);

// Who a logger line is for, and how it is written; the host logger's own values.
enum class TARGETAUDIENCE : Int32
{
	DEBUGGER = 2,
	DEVELOPERS = 4,
	USERS = 8,
	ALL = 14,
};
enum class WRITEMETA : Int32
{
	DEFAULT = 1,
	WARNING = 2,
	CRITICAL = 4,
	NONEWLINE = 8,
	UI_SYNC_DRAW = 0x1000,
};

// Writers to the host's default logger; nothing is written when the host has none.
void _LoggerOutput(TARGETAUDIENCE audience, WRITEMETA meta, const String& text, Int64 line, const Char* file);
void _LoggerOutputC(TARGETAUDIENCE audience, WRITEMETA meta, const Char* text, Int64 line, const Char* file);
void _LoggerOutputFormatted(TARGETAUDIENCE audience, WRITEMETA meta, String* holder, Int64 line, const Char* file);

namespace DebuggerHLD
{
// Whether a debugger is attached to the process now.
Bool IsPresent();
} // namespace DebuggerHLD

// Resets the first-report state (for tests that check the first report).
void ResetConsoleForTesting();

// A programming error: "Stop" as a critical line with the location, then the debug-break rule.
void ReportStop(const Char* file, Int64 line);
// A failed assertion: "Assertion failed: " and the condition as a critical line, then the debug-break rule.
void ReportAssertion(const Char* condition, const Char* file, Int64 line);

// File texts of the framework's fixed report locations.
inline constexpr const Char* LOCATION_OBJECT = "frameworks/core.framework/source/ostrid/object.cpp";
inline constexpr const Char* LOCATION_APIBASEID = "frameworks/core.framework/source/ostrid/apibaseid.cpp";
inline constexpr const Char* LOCATION_RESULTBASE = "frameworks/core.framework/source/ostrid/utilities/resultbase.cpp";

} // namespace ostrid
