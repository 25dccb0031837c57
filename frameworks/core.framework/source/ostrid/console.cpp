/*
 * Reports text on the console: each report is checked against an output mask, built into one line
 * from the source location, the kind prefix and the text, and handed to System::_ConsoleOutputHLD.
 * That function sends the line to the host's console once the logger, system and thread-services
 * interfaces are bound, and to standard output before. The String and formatted variants convert
 * to UTF-8 and then take the same path. Error, stop and assertion reports write a critical line
 * and then call DebugStop. The logger writers go to the host's default logger instead. The first
 * report sets the shared mask and the cached debugger flag.
 */
#include "console.h"

#include "collections.h"
#include "module.h"

#include "debugbreak.h"
#include "errors.h"
#include "interfaces.h"
#include "string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::Logger::reference.header,
	&::ostrid::hostif::ThreadServices::reference.header,
	&::ostrid::hostif::decl::DefaultLogger::reference.header,
	&::ostrid::hostif::virt::Object::reference.header)

namespace ostrid
{

UInt32 g_enabledOutput = OUTPUT_INITIAL_MASK;
// Stays false until the first report through the flag-taking _ConsoleOutputHLD.
// ResetConsoleForTesting clears it, so that the next report checks for a debugger again and resets
// the mask.
static Bool g_consoleInitialized = false;

void ResetConsoleForTesting()
{
	g_consoleInitialized = false;
	g_enabledOutput = OUTPUT_INITIAL_MASK;
}

// Uses FormatInto with no failure callback. For example, size 8 and "%s" with "abcdefghij" stores
// "abcdefg" and returns 7.
Int sprintf_safe(Char* buffer, Int64 size, const Char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	const Int stored = FormatInto(buffer, size, format, arguments);
	va_end(arguments);
	return stored;
}

static void PlatformDebugOutput(const Char*)
{
	// No debugger output channel on this platform: standard output already has the line.
}

// Once all three interfaces are bound, the host gets the line and its location, even when the line
// is null.
void System::_ConsoleOutputHLD(const Char* line, const SourceLocation& location)
{
	if (IsBoundAndInitialized(hostif::Logger::reference.header) && IsBoundAndInitialized(hostif::System::reference.header)
		&& IsBoundAndInitialized(hostif::ThreadServices::reference.header))
	{
		hostif::System::ConsoleOutput(line, location);
		return;
	}
	// A null line has no text to print before the host is bound, so it is dropped.
	if (line == nullptr)
		return;
	// The line goes through "%s", so percent signs in it are printed as they are. It is flushed at
	// once, so it is out before a following DebugStop.
	std::printf("%s", line);
	std::fflush(stdout);
	PlatformDebugOutput(line);
}

void _ConsoleOutputHLD(OUTPUT flags, const Char* text, Int64 line, const Char* file)
{
	UInt32 mask;
	if (!g_consoleInitialized)
	{
		g_consoleInitialized = true;
		g_isDebuggerPresent = IsDebuggerAttached();
		g_enabledOutput = OUTPUT_INITIAL_MASK;
	}
	mask = g_enabledOutput;
	// While OUTPUT_ASK_HOST is set and System is bound, the host's answer replaces the mask and is
	// stored. If that answer keeps the bit, the host is asked again on the next report; otherwise
	// the mask stays fixed from then on.
	if ((mask & OUTPUT_ASK_HOST) != 0 && IsBoundAndInitialized(hostif::System::reference.header))
	{
		mask = static_cast<UInt32>(hostif::System::GetConsoleOutputType());
		g_enabledOutput = mask;
	}

	// Only the low three kind bits count, so HEADER and NOLINEBREAK never let a report through on
	// their own.
	if (EnabledKinds(flags, mask) == 0)
		return;

	const Bool header = flags & OUTPUT::HEADER;
	Char location[1024];
	location[0] = 0;
	Int locationLength = 0;
	// With a debugger, "file(line): " goes in front of the line. Without one, " [name(line)]" with
	// BareFileName goes after the text. The size 1023 caps the location at 1022 characters.
	if (header)
	{
		if (g_isDebuggerPresent)
			locationLength = sprintf_safe(location, 1023, "%s(%lld): ", file, static_cast<long long>(line));
		else
			locationLength = sprintf_safe(location, 1023, " [%s(%lld)]", BareFileName(file), static_cast<long long>(line));
	}

	const Char* prefix = KindPrefix(flags);

	const Bool lineBreak = !(flags & OUTPUT::NOLINEBREAK);
	const size_t prefixLength = std::strlen(prefix);
	const size_t textLength = std::strlen(text);
	const size_t total = static_cast<size_t>(locationLength) + prefixLength + textLength + (lineBreak ? 1 : 0) + 1;

	// Up to 2048 bytes the line stays on the stack; a longer one takes one C runtime block.
	InlineBufferArray lineBuffer;
	// If the buffer cannot grow, the report is dropped without any notice.
	if (!lineBuffer.Resize(static_cast<Int>(total), COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE))
		return;
	Char* buffer = lineBuffer.GetFirst();

	size_t at = 0;
	// Copies without bounds checks: total already counts every part put below.
	auto put = [&](const Char* part, size_t length) {
		std::memcpy(buffer + at, part, length);
		at += length;
	};
	if (header && g_isDebuggerPresent)
		put(location, static_cast<size_t>(locationLength));
	put(prefix, prefixLength);
	put(text, textLength);
	if (header && !g_isDebuggerPresent)
		put(location, static_cast<size_t>(locationLength));
	if (lineBreak)
		buffer[at++] = '\n';
	buffer[at] = 0;

	// The file and line go along separately, so the host gets the location as well as the text
	// that contains it.
	System::_ConsoleOutputHLD(buffer, SourceLocation{file, line, nullptr});
}

void _ConsoleOutputString(OUTPUT flags, const String& text, Int64 line, const Char* file)
{
	// The String as UTF-8 with its terminating zero, on the stack up to 2048 bytes. The host reads a null String as
	// its empty one.
	InlineBufferArray buffer;
	// If the conversion fails, the report is dropped.
	if (text.GetCStringAppendArray(buffer, GetUtf8StringEncoding()).IsError())
		return;
	// Without room for the terminator, an out-of-memory error becomes the current error and
	// nothing is reported.
	if (buffer.Append(Char(0)) == nullptr)
	{
		SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_RESULTBASE, 1259), ERROR_TYPE::OUT_OF_MEMORY);
		return;
	}
	_ConsoleOutputHLD(flags, buffer.GetFirst(), line, file);
}

// A null holder means the formatting failed, so a fixed critical line with the location reports
// that instead. After output the holder is freed.
void _ConsoleOutputFormatted(OUTPUT flags, String* holder, Int64 line, const Char* file)
{
	if (holder == nullptr)
	{
		_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "Console output failed", line, file);
		return;
	}
	_ConsoleOutputString(flags, *holder, line, file);
	FreeFormattedString(holder);
}

namespace
{
// The text an error reads as: its own ToString, or nothing for a missing error or one without a class.
String ErrorText(ErrorWord error)
{
	const auto* object = static_cast<const ObjectInstance*>(error);
	// An object whose first word is zero has no class and so no ToString to call.
	if (object == nullptr || *reinterpret_cast<const void* const*>(object) == nullptr
		|| !hostif::virt::Object::ToString_Caller::Implements(object))
		return String();
	Result<StringObject*> text;
	hostif::virt::Object::ToString(object, &text, nullptr);
	// A failed ToString gives the empty String, so the report shows only the prefix and the
	// location.
	return text.IsOk() ? String::Adopt(text.value) : String();
}
} // namespace

void ReportCriticalError(ErrorWord error)
{
	ReportErrorAt(error, 443);
}

void ReportErrorAt(ErrorWord error, Int64 line)
{
	// The file text is always the objectbase1.h one, whatever the caller. DebugStop follows the
	// line.
	_ConsoleOutputString(OUTPUT::HEADER | OUTPUT::CRITICAL, ErrorText(error), line,
						 "frameworks/core.framework/source/ostrid/objectbase1.h");
	DebugStop();
}

void _LoggerOutput(TARGETAUDIENCE audience, WRITEMETA meta, const String& text, Int64 line, const Char* file)
{
	// Without a default logger nothing is written. Write takes a non-const object, hence the cast.
	const ObjectInstance* logger = DeclarationObject(hostif::decl::DefaultLogger::reference);
	if (logger == nullptr)
		return;
	hostif::Logger::Write(const_cast<ObjectInstance*>(logger), static_cast<Int32>(audience), text.Object(),
						  SourceLocation{file, line, nullptr}, static_cast<Int32>(meta));
}

void _LoggerOutputC(TARGETAUDIENCE audience, WRITEMETA meta, const Char* text, Int64 line, const Char* file)
{
	_LoggerOutput(audience, meta, String(text), line, file);
}

void _LoggerOutputFormatted(TARGETAUDIENCE audience, WRITEMETA meta, String* holder, Int64 line, const Char* file)
{
	// A null holder skips the logger and goes straight to the console line, with no mask check and
	// no prefix.
	if (holder == nullptr)
	{
		System::_ConsoleOutputHLD("Console output failed", SourceLocation{file, line, nullptr});
		return;
	}
	_LoggerOutput(audience, meta, *holder, line, file);
	FreeFormattedString(holder);
}

Bool DebuggerHLD::IsPresent()
{
	// Asks on every call, unlike g_isDebuggerPresent, which is cached at the first report.
	return IsDebuggerAttached();
}

void ReportStop(const Char* file, Int64 line)
{
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "Stop", line, file);
	DebugStop();
}

void ReportAssertion(const Char* condition, const Char* file, Int64 line)
{
	// A long condition is cut so that the whole text fits in 1023 characters plus the terminator.
	Char text[1024];
	sprintf_safe(text, sizeof(text), "Assertion failed: %s", condition);
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, text, line, file);
	DebugStop();
}

} // namespace ostrid
