// The host-bridge framework's module records.
#include "ostrid/module.h"

namespace hld
{

ostrid::ModuleDefinition g_module;

namespace
{

ostrid::TranslationUnit g_registerUnit;

const ostrid::LiteralId g_dependencies[] = {
	ostrid::LiteralId::Of("net.ostrid.core.framework"),
	ostrid::LiteralId::Of("net.ostrid.geom.framework"),
	ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"),
};

const int g_moduleBuilt = (ostrid::BuildModule(g_module, g_registerUnit, "net.ostrid.hld.halden.framework",
											   ostrid::FRAMEWORK_MODULE_FLAGS,
											   0, g_dependencies, 3),
						   0);

// The host module this framework is written against: a usage by name, without a record.
ostrid::EntityUsage g_hostModuleUsage;
const int g_hostModuleUsageBuilt =
	(ostrid::EntityUsage::ConstructByName(g_hostModuleUsage, "net.ostrid.hldplugin", &g_registerUnit, nullptr), 0);

} // namespace

} // namespace hld
