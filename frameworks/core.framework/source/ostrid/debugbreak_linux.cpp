/*
 * Linux form of the break action and the debugger probe: IsDebuggerAttached reads the TracerPid
 * line of /proc/self/status, and DebugBreak uses that probe only when no hook is installed.
 */
#include "debugbreak.h"
#include "records.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

static DebugBreakHook g_debugBreakHook = nullptr;

Bool IsDebuggerAttached()
{
	FILE* status = std::fopen("/proc/self/status", "r");
	if (status == nullptr)
		return false;
	char line[256];
	long tracer = 0;
	while (std::fgets(line, sizeof(line), status) != nullptr)
	{
		if (std::strncmp(line, "TracerPid:", 10) == 0)
		{
			// strtol skips the blanks after the colon, and a nonzero pid means attached. An
			// unreadable file or a missing line reads as not attached.
			tracer = std::strtol(line + 10, nullptr, 10);
			break;
		}
	}
	std::fclose(status);
	return tracer != 0;
}

void DebugBreak()
{
	if (g_debugBreakHook != nullptr)
		g_debugBreakHook();
	else if (IsDebuggerAttached())
		std::raise(SIGTRAP);
}

DebugBreakHook SetDebugBreakHook(DebugBreakHook hook)
{
	DebugBreakHook previous = g_debugBreakHook;
	g_debugBreakHook = hook;
	return previous;
}

} // namespace ostrid
