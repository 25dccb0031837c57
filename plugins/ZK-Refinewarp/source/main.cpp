// The Refinewarp library's entry points: the deformer.
#include "hld_pmain.h"
#include "hld_resource.h"
#include "refinewarp.h"

ostrid::Bool PluginStart()
{
	return RegisterRefinewarp();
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
