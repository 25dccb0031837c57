// The Patchloft library's module record and the frameworks it depends on.
#include "hld_patchloft_generation.h"
#include "ostrid/module.h"

OSTRID_PLUGIN_MODULE(patchloft::generation::MODULE_ID, ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"),
					 ostrid::LiteralId::Of("net.ostrid.geom.framework"),
					 ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"))
