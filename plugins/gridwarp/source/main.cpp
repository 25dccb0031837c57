// The Gridwarp library's entry points: the deformer.
#include "hld_basebitmap.h"
#include "hld_general.h"
#include "hld_gridwarp_generation.h"
#include "hld_gridwarp_objectdata.h"
#include "hld_objectplugin.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_string.h"
#include "ostrid/console.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

// A modifier that is a point object with points of its own: its cage.
constexpr ostrid::Int32 DEFORMER_INFO = OBJECTINFO_MODIFIER | OBJECTINFO_POINTOBJECT;

// The line the warning names is that of the original start-up code, which users quote in their reports.
constexpr ostrid::Int64 FAILURE_LINE = 35;
constexpr const ostrid::Char* FAILURE_TEXT =
	"Failed to register Gridwarp object deformer. Please notify the developer.";

} // namespace

ostrid::Bool PluginStart()
{
	ostrid::Bool registered = false;
	{
		// The host copies the icon during the registration, so the bitmap goes right after it.
		const AutoBitmap icon(ostrid::String("Ogridwarp.tif"), 1.0);
		registered = RegisterObjectPlugin(GridwarpModifier::PLUGIN_ID, ostrid::String("Gridwarp"), DEFORMER_INFO,
										  &GridwarpModifier::Alloc, ostrid::String("Ogridwarp"), icon, 0);
	}
	if (!registered)
	{
		if constexpr (gridwarp::generation::WARN_THROUGH_CONSOLE)
			ostrid::_ConsoleOutputHLD(ostrid::OUTPUT::WARNING | ostrid::OUTPUT::HEADER, FAILURE_TEXT, FAILURE_LINE,
									  "main");
		else
			GePrint(ostrid::String(FAILURE_TEXT));
		return false;
	}
	return true;
}

void PluginEnd() {}

ostrid::Bool PluginMessage(ostrid::Int32 id, void*)
{
	if (id == 1)
		return resource.Init();
	return false;
}
