// The Patchloft library's entry points: the generator and the scene hook that keeps its curve registry.
#include "hld_basebitmap.h"
#include "hld_general.h"
#include "hld_patchloft_generation.h"
#include "hld_objectplugin.h"
#include "hld_patchloft_objectdata.h"
#include "hld_patchloft_scenehookdata.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_scenehookplugin.h"
#include "hld_string.h"
#include "ostrid/console.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

constexpr ostrid::Int32 GENERATOR_INFO = OBJECTINFO_GENERATOR | OBJECTINFO_8;

// The lines the warnings name are those of the original start-up code, which users quote in their reports.
constexpr ostrid::Int64 OBJECT_FAILURE_LINE = 37;
constexpr ostrid::Int64 SCENEHOOK_FAILURE_LINE = 43;

void Warn(const ostrid::Char* text, ostrid::Int64 line)
{
	if constexpr (patchloft::generation::WARN_THROUGH_CONSOLE)
		ostrid::_ConsoleOutputHLD(ostrid::OUTPUT::WARNING | ostrid::OUTPUT::HEADER, text, line, "main");
	else
		GePrint(ostrid::String(text));
}

} // namespace

ostrid::Bool PluginStart()
{
	ostrid::Bool registered = false;
	{
		// The host copies the icon during the registration, so the bitmap goes right after it.
		const AutoBitmap icon(ostrid::String("Opatchloft.tif"), 1.0);
		registered = RegisterObjectPlugin(hld_patchloft_ObjectGenerator::PLUGIN_ID, ostrid::String("Patchloft"),
										  GENERATOR_INFO, &hld_patchloft_ObjectGenerator::Alloc,
										  ostrid::String("Opatchloft"), icon, 0);
	}
	if (!registered)
	{
		Warn("Failed to register Patchloft object generator. Please notify the developer.", OBJECT_FAILURE_LINE);
		return false;
	}
	if (!RegisterSceneHookPlugin(hld_patchloft_SceneHook::PLUGIN_ID, ostrid::String(), 0,
								 &hld_patchloft_SceneHook::Alloc, 0, 0))
	{
		Warn("Failed to register Patchloft scene hook. Please notify the developer.", SCENEHOOK_FAILURE_LINE);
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
