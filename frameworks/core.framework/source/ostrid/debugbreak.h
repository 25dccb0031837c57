// The one way the framework breaks into a debugger, and the probe that tells whether one is attached.
#pragma once

#include "apibase.h"

namespace ostrid
{

// True when a debugger is attached to this process (platform probe; on Linux the TracerPid of /proc/self/status).
Bool IsDebuggerAttached();

// Executes a breakpoint through the installed hook. Without a hook it raises SIGTRAP, and only while a debugger
// is attached, so a breakpoint never kills a process that nobody debugs.
void DebugBreak();

// Replaces the break action (tests count breaks with it); returns the previous hook. Null restores the default.
using DebugBreakHook = void (*)();
DebugBreakHook SetDebugBreakHook(DebugBreakHook hook);

// Whether a debugger was attached when the console first reported; set at load and again on the first report.
extern Bool g_isDebuggerPresent;

// Configuration entry "enable debug breaks (when debugger is attached)", default true.
extern Bool g_enableDebugBreak;

// The break rule of every report of a programming error: break only with a debugger attached and breaks enabled.
inline void DebugStop()
{
	if (g_isDebuggerPresent && g_enableDebugBreak)
		DebugBreak();
}

} // namespace ostrid
