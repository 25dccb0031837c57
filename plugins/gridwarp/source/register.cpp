// The Gridwarp library's module record and the frameworks it depends on.
#include "ostrid/module.h"

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_gridwarp",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"),
					 ostrid::LiteralId::Of("net.ostrid.geom.framework"),
					 ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"))
