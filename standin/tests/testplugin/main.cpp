// A small plug-in for the stand-in's own tests: it starts, registers one record and answers messages, so that the
// entry point and the binding are exercised through a real dlopen.
#include "hld_general.h"
#include "hld_pmain.h"
#include "ostrid/module.h"

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_testplugin",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"),
					 ostrid::LiteralId::Of("net.ostrid.geom.framework"),
					 ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"))

namespace
{

constexpr ostrid::Int32 TEST_PLUGIN_ID = 1000001;

// Messages the tests send through hld_main message 6; each answers true or false.
enum TestMessage : ostrid::Int32
{
	ANSWER_TRUE = 1,         // what a plug-in answers to the host's first message
	ANSWER_FALSE = 3,
	PATH_IS_STORED = 2,      // the entry point kept the plug-in path
	PLUGIN_END_CALLS = 1000, // 1000 + n: PluginEnd has run n times
};

int g_endCalls = 0;

struct TestRecord
{
	ostrid::Int32 words[8];
};

} // namespace

ostrid::Bool PluginStart()
{
	TestRecord record{{1, 2, 3, 4, 5, 6, 7, 8}};
	return GeRegisterPlugin(PLUGINTYPE_NODE, TEST_PLUGIN_ID, ostrid::String(), &record, sizeof(record));
}

void PluginEnd()
{
	++g_endCalls;
}

ostrid::Bool PluginMessage(ostrid::Int32 id, void*)
{
	switch (id)
	{
		case ANSWER_TRUE:
			return true;
		case PATH_IS_STORED:
			return hld::path_storage != nullptr;
		case ANSWER_FALSE:
			return false;
		default:
			return id >= PLUGIN_END_CALLS && id - PLUGIN_END_CALLS == g_endCalls;
	}
}
