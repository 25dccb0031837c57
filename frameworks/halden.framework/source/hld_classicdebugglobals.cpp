// The debug globals of the bridge-only generations: plain globals, with no configuration entries to register them
// (there is no core framework to hold any).
#include "hld_generations.h"
#include "ostrid/debugbreak.h"

static_assert(hld::generations::THIS_GENERATION.runtime == hld::generations::Runtime::BRIDGE_ONLY);

namespace ostrid
{

Bool g_isDebuggerPresent = IsDebuggerAttached();
Bool g_enableDebugBreak = true;

} // namespace ostrid
