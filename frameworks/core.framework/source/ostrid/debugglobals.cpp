#include "debugglobals.h"

#include "configuration.h"
#include "platform/platform.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

// Set at load by the unit's initialiser below; false until then.
Bool g_isDebuggerPresent = false;
// Constant-initialised, so that a break during static initialisation (before the registrations below run) already
// follows the default.
Bool g_enableDebugBreak = true;
Bool g_enableParallelFor = true;

namespace
{

EntityUsage g_configurationUsage;

const int g_entriesRegistered = [] {
	EntityUsage::ConstructByName(g_configurationUsage, ".configuration", &g_translationUnit,
								 &g_configurationDependency);
	platform::PrepareDebugGlobals();
	g_isDebuggerPresent = IsDebuggerAttached();
	g_enableDebugBreak = RegisterConfigurationBool("g_enableDebugBreak", &g_enableDebugBreak, true,
												   CONFIGURATION_CATEGORY::DEVELOPMENT,
												   "enable debug breaks (when debugger is attached)");
	g_enableParallelFor = RegisterConfigurationBool("g_enableParallelFor", &g_enableParallelFor, true,
													CONFIGURATION_CATEGORY::DEVELOPMENT,
													"enable parallel execution of all ParallelFor loops");
	return 0;
}();

} // namespace

} // namespace ostrid
