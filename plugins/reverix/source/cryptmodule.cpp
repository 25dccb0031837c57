// The crypt framework's module record, which this library carries beside the host bridge and the core. It is linked
// after the host bridge and before the core, so that the module chain reads core, crypt, host bridge, plug-in.
#include "ostrid/module.h"

namespace reverix::crypt
{

namespace
{

ostrid::ModuleDefinition g_module;
ostrid::TranslationUnit g_registerUnit;

const ostrid::LiteralId g_dependencies[] = {
	ostrid::LiteralId::Of("net.ostrid.core.framework"),
};

const int g_moduleBuilt = (ostrid::BuildModule(g_module, g_registerUnit, "net.ostrid.crypt.framework",
											   ostrid::FRAMEWORK_MODULE_FLAGS,
											   0, g_dependencies, 1),
						   0);

} // namespace

} // namespace reverix::crypt
