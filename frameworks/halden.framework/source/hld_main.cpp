// The entry point of every generation. What differs between them (where the path record comes from, what the last
// end frees) is asked of the generations header and of the library's runtime.
#include "hld_pmain.h"

#include "hld_generations.h"
#include "hld_resource.h"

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

Int32 InitSystem(void* table, void* pluginPath)
{
	if (++init_count != 1)
		return 1;
	// The floor is checked before anything is allocated: a library the host refuses keeps nothing.
	if (InitOS(table) < API_FLOOR || pluginPath == nullptr)
		return -3;
	path_storage = NewPathRecord(static_cast<const Filename*>(pluginPath));
	return 1;
}

Int32 EndSystem()
{
	if (--init_count != 0)
		return 1;
	PluginEnd();
	if constexpr (generations::THIS_GENERATION.freesHelpDelegatesOnEnd)
		FreeHelpDelegates();
	FreeResource();
	if (path_storage != nullptr)
	{
		DeletePathRecord(path_storage);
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
