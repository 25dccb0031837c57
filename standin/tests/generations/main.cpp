// A plug-in built for every host generation: it starts, registers one object class with the record in its
// generation's layout, and ends. The per-generation tests load it through the stand-in with that generation's table.
#include "hld_general.h"
#include "hld_objectplugin.h"
#include "hld_pmain.h"

namespace
{

constexpr ostrid::Int32 PROBE_ID = 1000501;
constexpr ostrid::Int32 OBJECT_GENERATOR = 4;

const ostrid::SourceLocation PROBE_LOCATION =
	OSTRID_FRAMEWORK_LOCATION("standin/tests/generations/main.cpp", 20);

class Probe : public NodeData
{
};

NodeData* NewProbe()
{
	return NewNodeData<Probe>(PROBE_LOCATION);
}

BaseObject* ProbeVirtualObjects(NodeData*, BaseObject*, HierarchyHelp*)
{
	return nullptr;
}

} // namespace

ostrid::Bool PluginStart()
{
	OBJECTPLUGIN record{};
	FillNodePlugin(&record.node, OBJECT_GENERATOR, &NewProbe, nullptr, 0);
	record.zeroWord = nullptr;
	record.GetVirtualObjects = &ProbeVirtualObjects;
	const ostrid::String name = ostrid::String::Literal("Generation probe");
	return GeRegisterPlugin(PLUGINTYPE_OBJECT, PROBE_ID, name, &record, static_cast<ostrid::Int32>(sizeof(record)));
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32, void*)
{
	return true;
}
