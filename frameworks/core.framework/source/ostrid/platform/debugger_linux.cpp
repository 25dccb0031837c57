// The Linux layer: the debugger probe reads the tracer from /proc.
#include "ostrid/debugbreak.h"
#include "platform.h"
#include "tracer.h"

namespace ostrid
{

Bool IsDebuggerAttached()
{
	return platform::ProcessIsTraced();
}

void platform::PrepareDebugGlobals()
{
	// Nothing of the unit is built at run time on Linux beyond what every build does.
}

} // namespace ostrid
