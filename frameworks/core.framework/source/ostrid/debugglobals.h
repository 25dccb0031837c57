// The debug globals of every library: g_isDebuggerPresent and g_enableDebugBreak (debugbreak.h), and the
// configuration entry g_enableParallelFor.
#pragma once

#include "debugbreak.h"

namespace ostrid
{

// Configuration entry "enable parallel execution of all ParallelFor loops", default true.
extern Bool g_enableParallelFor;

} // namespace ostrid
