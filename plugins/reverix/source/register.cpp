// The Reverix library's module record and the frameworks it depends on.
#include "ostrid/module.h"

// The module's identifier comes first, then the nine frameworks it depends on, each given as a
// LiteralId built from its reverse-domain name.
OSTRID_PLUGIN_MODULE(
	"com.orlimb.reverix", ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
	ostrid::LiteralId::Of("net.ostrid.command.framework"), ostrid::LiteralId::Of("net.ostrid.core.framework"),
	ostrid::LiteralId::Of("net.ostrid.crypt.framework"), ostrid::LiteralId::Of("net.ostrid.geom.framework"),
	ostrid::LiteralId::Of("net.ostrid.image.framework"), ostrid::LiteralId::Of("net.ostrid.math.framework"),
	ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"), ostrid::LiteralId::Of("net.ostrid.python.framework"))
