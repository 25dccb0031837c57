/*
 * Defines the spin-lock unit's exported yield delegate, which starts as an empty function, and its
 * configuration entry. A static initialiser links the unit's ".configuration" usage first and then
 * registers g_trackSpinlocks.
 */
#include "spinlock_darwin.h"

#include "ostrid/configuration.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace
{
void NoCpuYield()
{
}
} // namespace

constinit CpuYieldDelegate g_CpuYieldDelegate = &NoCpuYield;

namespace ostrid
{

Bool g_trackSpinlocks = false;

namespace
{

EntityUsage g_configurationUsage;

const int g_entriesRegistered = [] {
	EntityUsage::ConstructByName(g_configurationUsage, ".configuration", &g_translationUnit,
								 &g_configurationDependency);
	// The value that registration answers overwrites the false default.
	g_trackSpinlocks =
		RegisterConfigurationBool("g_trackSpinlocks", &g_trackSpinlocks, false, CONFIGURATION_CATEGORY::DEVELOPMENT,
								  "Track usage of Spinlocks (either for performance checks or deadlock detection)");
	return 0;
}();

} // namespace

} // namespace ostrid
