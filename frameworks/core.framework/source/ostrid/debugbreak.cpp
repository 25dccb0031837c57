/*
 * Keeps the one replaceable break action: DebugBreak calls the installed hook when there is one,
 * and otherwise raises SIGTRAP only while a debugger is attached.
 */
#include "debugbreak.h"
#include "records.h"

#include <csignal>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

static DebugBreakHook g_debugBreakHook = nullptr;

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
