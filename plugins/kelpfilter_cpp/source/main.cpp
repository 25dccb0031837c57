// The Sievebrowser library's entry points: the content-browser command.
#include "hld_pmain.h"
#include "hld_resource.h"
#include "sievebrowser.h"

ostrid::Bool PluginStart()
{
	return RegisterSievebrowserCommand();
}

void PluginEnd()
{
}

// The resource is set up on message 1; no message is answered as handled.
ostrid::Bool PluginMessage(ostrid::Int32 id, void*)
{
	if (id == 1)
		resource.Init();
	return false;
}
