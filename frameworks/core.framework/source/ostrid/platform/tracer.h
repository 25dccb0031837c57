// Whether another process traces this one, as Linux tells it: the TracerPid line of /proc/self/status.
#pragma once

#include "ostrid/apibase.h"

namespace ostrid::platform
{

// True when /proc/self/status names a tracer (TracerPid not 0); false when the file cannot be read.
Bool ProcessIsTraced();

} // namespace ostrid::platform
