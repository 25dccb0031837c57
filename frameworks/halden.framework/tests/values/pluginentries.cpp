// The three functions every plug-in supplies to hld_main; this test program is a plug-in without classes.
#include "hld_pmain.h"

ostrid::Bool PluginStart()
{
	return true;
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32, void*)
{
	return true;
}
