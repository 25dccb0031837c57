#include "console.h"

#include "debugbreak.h"
#include "interfaces.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

UInt32 g_enabledOutput = OUTPUT_INITIAL_MASK;
static Bool g_consoleInitialized = false;

void ResetConsoleForTesting()
{
	g_consoleInitialized = false;
	g_enabledOutput = OUTPUT_INITIAL_MASK;
}

Int sprintf_safe(Char* buffer, Int64 size, const Char* format, ...)
{
	if (size < 1)
		return 0;
	va_list arguments;
	va_start(arguments, format);
	int written = std::vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
	va_end(arguments);
	if (written >= 0 && written < size)
		return written;
	buffer[size - 1] = 0;
	return size - 1;
}

static void PlatformDebugOutput(const Char*)
{
	// No debugger output channel on this platform: standard output already has the line.
}

void System::_ConsoleOutputHLD(const Char* line, const SourceLocation& location)
{
	if (IsBoundAndInitialized(hostif::Logger::reference.header) && IsBoundAndInitialized(hostif::System::reference.header)
		&& IsBoundAndInitialized(hostif::ThreadServices::reference.header))
	{
		hostif::System::ConsoleOutput(line, location);
		return;
	}
	if (line == nullptr)
		return;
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
	if ((mask & OUTPUT_ASK_HOST) != 0 && IsBoundAndInitialized(hostif::System::reference.header))
	{
		mask = static_cast<UInt32>(hostif::System::GetConsoleOutputType());
		g_enabledOutput = mask;
	}

	const UInt32 kinds = static_cast<UInt32>(flags) & mask & 7;
	if (kinds == 0)
		return;

	const Bool header = flags & OUTPUT::HEADER;
	Char location[1024];
	location[0] = 0;
	Int locationLength = 0;
	if (header)
	{
		if (g_isDebuggerPresent)
			locationLength = sprintf_safe(location, 1023, "%s(%lld): ", file, static_cast<long long>(line));
		else
			locationLength = sprintf_safe(location, 1023, " [%s(%lld)]", BareFileName(file), static_cast<long long>(line));
	}

	const Char* prefix = "";
	if (flags & OUTPUT::WARNING)
		prefix = "WARNING: ";
	else if (flags & OUTPUT::CRITICAL)
		prefix = "CRITICAL: ";

	const Bool lineBreak = !(flags & OUTPUT::NOLINEBREAK);
	const size_t prefixLength = std::strlen(prefix);
	const size_t textLength = std::strlen(text);
	const size_t total = static_cast<size_t>(locationLength) + prefixLength + textLength + (lineBreak ? 1 : 0) + 1;

	Char inlineBuffer[2048];
	Char* buffer = inlineBuffer;
	if (total > sizeof(inlineBuffer))
	{
		buffer = static_cast<Char*>(std::malloc(total));
		if (buffer == nullptr)
			return;
	}

	size_t at = 0;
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

	System::_ConsoleOutputHLD(buffer, SourceLocation{file, line, nullptr});

	if (buffer != inlineBuffer)
		std::free(buffer);
}

void ReportStop(const Char* file, Int64 line)
{
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "Stop", line, file);
	DebugStop();
}

void ReportAssertion(const Char* condition, const Char* file, Int64 line)
{
	Char text[1024];
	sprintf_safe(text, sizeof(text), "Assertion failed: %s", condition);
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, text, line, file);
	DebugStop();
}

} // namespace ostrid
