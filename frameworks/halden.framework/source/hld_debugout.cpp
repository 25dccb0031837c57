#include "hld_debugout.h"

#include "hldos_generations.h"
#include "ostrid/console.h"
#include "ostrid/debugbreak.h"

#include <cstring>

namespace hld
{

static_assert(generations::THIS_GENERATION.console == generations::Console::DEBUG_OUT,
			  "the debug-output console belongs to the bridge-only generations");

namespace debugout
{

// The general entries of this build's generation.
namespace host = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions;

UInt32 g_enabledOutput = ostrid::OUTPUT_INITIAL_MASK;

namespace
{

std::tm SystemLocalClock()
{
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	if (localtime_r(&now, &local) == nullptr)
		return std::tm{};
	return local;
}

LocalClock g_localClock = SystemLocalClock;

void Piece(const Char* text)
{
	host::DebugOut("%s", text);
}

// A format the C library failed on: "Stop" at the formatting's own location, then the debug-break rule.
void FormatFailed()
{
	ostrid::ReportStop(LOCATION_FORMAT, LINE_FORMAT_FAILED);
}

Int FormatChecked(Char* buffer, Int64 size, const Char* format, std::va_list arguments)
{
	return ostrid::FormatInto(buffer, size, format, arguments, FormatFailed);
}

} // namespace

LocalClock SetLocalClock(LocalClock clock)
{
	const LocalClock previous = g_localClock;
	g_localClock = clock != nullptr ? clock : SystemLocalClock;
	return previous;
}

Int sprintf_safe(Char* buffer, Int64 size, const Char* format, ...)
{
	std::va_list arguments;
	va_start(arguments, format);
	const Int stored = FormatChecked(buffer, size, format, arguments);
	va_end(arguments);
	return stored;
}

void ConsoleOutput(OUTPUT flags, const Char* text, Int64 line, const Char* file)
{
	if (ostrid::EnabledKinds(flags, g_enabledOutput) == 0)
		return;

	const Char* prefix = ostrid::KindPrefix(flags);
	if (*prefix != 0)
		Piece(prefix);
	Piece(text);
	if (flags & OUTPUT::HEADER)
	{
		const std::tm now = g_localClock();
		Char time[16];
		if (std::strftime(time, sizeof(time), "%H:%M:%S", &now) == 0)
			time[0] = 0;
		Char location[1024] = {};
		sprintf_safe(location, 1023, " [%s %s L%lld]", time, file, static_cast<long long>(line));
		Piece(location);
	}
	if (!(flags & OUTPUT::NOLINEBREAK))
		Piece("\n");
}

void ConsoleOutputFormatted(OUTPUT flags, Int64 line, const Char* file, const Char* format, ...)
{
	if ((g_enabledOutput & ostrid::OUTPUT_ASK_HOST) != 0)
		g_enabledOutput = ostrid::OUTPUT_INITIAL_MASK;
	if (ostrid::EnabledKinds(flags, g_enabledOutput) == 0)
		return;

	// Zero-filled, so that a format the C library gives up on midway leaves a terminated text.
	Char text[2048] = {};
	std::va_list arguments;
	va_start(arguments, format);
	FormatChecked(text, 2046, format, arguments);
	va_end(arguments);
	ConsoleOutput(flags, text, line, file);
}

} // namespace debugout

} // namespace hld

namespace ostrid
{

// The bridge-only forms of the framework's reports: through the debug output.
void _ConsoleOutputHLD(OUTPUT flags, const Char* text, Int64 line, const Char* file)
{
	hld::debugout::ConsoleOutput(flags, text, line, file);
}

// The same critical line as the framework's stop report.
void ReportStop(const Char* file, Int64 line)
{
	hld::debugout::ConsoleOutput(OUTPUT::HEADER | OUTPUT::CRITICAL, "Stop", line, file);
	DebugStop();
}

} // namespace ostrid
