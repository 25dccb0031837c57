#include "hld_pmain.h"

#include "hld_filename.h"
#include "hld_resource.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"
#include "ostrid/records.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace hld
{

HLDOS* t_HLDOS = nullptr;
Int32 init_count = 0;
Filename* path_storage = nullptr;

Int32 InitOS(void* table)
{
	t_HLDOS = static_cast<HLDOS*>(table);
	return t_HLDOS->version;
}

namespace
{

const SourceLocation PATH_LOCATION = OSTRID_FRAMEWORK_LOCATION("frameworks/halden.framework/source/hld_pmain.cpp", 48);

void DestroyFilename(void* filename)
{
	static_cast<Filename*>(filename)->~Filename();
}

Int32 InitSystem(void* table, void* pluginPath)
{
	if (++init_count != 1)
		return 1;
	if (InitOS(table) < API_FLOOR || pluginPath == nullptr)
		return -3;
	void* block = hostif::System::AllocClear(static_cast<Int>(sizeof(Filename)), PATH_LOCATION);
	if (block == nullptr)
	{
		path_storage = nullptr;
		return 1;
	}
	path_storage = new (block) Filename();
	if (path_storage->Object() == nullptr)
		return 1;
	*path_storage = *static_cast<const Filename*>(pluginPath);
	return 1;
}

Int32 EndSystem()
{
	if (--init_count != 0)
		return 1;
	PluginEnd();
	FreeResource();
	if (path_storage != nullptr)
	{
		hostif::System::FreeWithDestructorI(path_storage, &DestroyFilename);
		path_storage = nullptr;
	}
	return 1;
}

} // namespace

} // namespace hld

extern "C" __attribute__((visibility("default"))) ostrid::Int32 hld_main(ostrid::Int32 message, void* p1, void* p2,
																		  void* p3)
{
	switch (message)
	{
		case HLDMAIN_INITSYS:
			return hld::InitSystem(p1, p3);
		case HLDMAIN_START:
			return PluginStart() ? 1 : 0;
		case HLDMAIN_END:
			return hld::EndSystem();
		case HLDMAIN_QUERYVERSION:
			return 5;
		case HLDMAIN_MESSAGE:
			return PluginMessage(static_cast<ostrid::Int32>(reinterpret_cast<ostrid::Int>(p1)), p2) ? 1 : -1;
		default:
			return -1;
	}
}
