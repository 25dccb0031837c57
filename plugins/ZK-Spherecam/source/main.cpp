// The Spherecam library's entry points: the render effect.
#include "hld_pmain.h"
#include "hld_resource.h"
#include "spherecam.h"

ostrid::Bool PluginStart()
{
	return RegisterZKSpherecam();
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32 id, void*)
{
	if (id == 0)
		return true;
	if (id == 1)
		return resource.Init();
	return false;
}
