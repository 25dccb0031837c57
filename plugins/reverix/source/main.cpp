// The Reverix library's entry points: the icons, the caching effector, the dynamics effector and the banner.
#include "hld_basebitmap.h"
#include "hld_dynamics.h"
#include "hld_filename.h"
#include "hld_library.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_reverix.h"
#include "hld_string.h"
#include "hld_thread.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Bool;
using ostrid::Int32;

// The library offers the legacy thread-break switch to the host's configuration.
[[maybe_unused]] const Bool g_legacyThreadBreakQueued = hld::RegisterLegacyThreadBreakConfiguration();

constexpr Int32 EFFECTOR_INFO = 0x8000;
constexpr Int32 REVERIX_NAME = 10000;
constexpr Int32 DYNAMICS_NAME = 10001;
constexpr Int32 BANNER_ICON = 1055333;
constexpr Int32 CELL = 60;
constexpr Int32 BANNER_WIDTH = 200;
constexpr Int32 BANNER_HEIGHT = 49;
constexpr Int32 REVERIX_DISK_LEVEL = 3;

// Loads an image of the resource directory and hands it to `use` when it loaded; the bitmap is freed either way.
template <typename USE>
Bool WithResourceImage(const ostrid::Char* name, USE&& use)
{
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	if (bitmap == nullptr)
		return false;
	const Bool done = bitmap->Init(GeGetPluginResourcePath() + Filename(name), -1) == IMAGERESULT_OK && use(bitmap);
	BaseBitmap::Free(bitmap);
	return done;
}

} // namespace

// Without the icon strip nothing is registered.
Bool RegisterReverix()
{
	return WithResourceImage("reverix_icons.tif", [](BaseBitmap* strip) {
		for (Int32 i = 0; i < 3; ++i)
			static_cast<void>(RegisterIcon(1055330 + i, strip, i * CELL, 0, CELL, CELL, static_cast<ICONFLAG>(1)));
		const AutoBitmap icon(ostrid::String("reverix.tif"), 1.0);
		return RegisterEffector(Reverix::PLUGIN_ID, GeLoadString(REVERIX_NAME), EFFECTOR_INFO, &Reverix::Alloc,
								ostrid::String("oereverix"), icon, REVERIX_DISK_LEVEL);
	});
}

Bool RegisterDynamicsEffector()
{
	const AutoBitmap icon(ostrid::String("dyn_reverix.tif"), 1.0);
	return RegisterEffector(DynamicsEffector::PLUGIN_ID, GeLoadString(DYNAMICS_NAME), EFFECTOR_INFO,
							&DynamicsEffector::Alloc, ostrid::String("oedynamics"), icon, 0);
}

ostrid::Bool PluginStart()
{
	return RegisterReverix() && RegisterDynamicsEffector() && WithResourceImage("ZK_01A.tif", [](BaseBitmap* banner) {
			   return RegisterIcon(BANNER_ICON, banner, 0, 0, BANNER_WIDTH, BANNER_HEIGHT, static_cast<ICONFLAG>(1));
		   });
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(Int32 id, void*)
{
	if (id == 0)
		return true;
	if (id == 1)
		return resource.Init();
	return false;
}
