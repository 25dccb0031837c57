// What each platform layer (platform/*_linux.cpp, platform/*_darwin.cpp) supplies to the units every build shares.
// The debugger probe itself is IsDebuggerAttached (debugbreak.h).
#pragma once

namespace ostrid::platform
{

// The platform's own step of the debug-globals unit's load: after the unit's configuration usage is linked, before
// the debugger is probed and the entries are registered.
void PrepareDebugGlobals();

} // namespace ostrid::platform
