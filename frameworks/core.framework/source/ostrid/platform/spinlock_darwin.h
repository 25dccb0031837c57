// What the macOS builds' spin-lock unit offers the host: a configuration entry and a delegate the host may set.
#pragma once

#include "ostrid/apibase.h"

namespace ostrid
{

// Configuration entry "Track usage of Spinlocks (either for performance checks or deadlock detection)", default
// false. The host decides what tracking means; nothing in a library reads it.
extern Bool g_trackSpinlocks;

} // namespace ostrid

// What a spinning thread calls to give up its time slice; exported, so that the host can install its own. It starts as
// a function that does nothing.
using CpuYieldDelegate = void (*)();
OSTRID_EXPORT CpuYieldDelegate g_CpuYieldDelegate;
