/*
 * Gives NodeData's default answers and writes and registers the node part of a registration
 * record. Each default does nothing and returns a fixed value, so a subclass overrides only what
 * it needs. FillNodePlugin points every method entry at a stub that makes the virtual call, and
 * RegisterNodePlugin zero-fills a record, fills it, adds the register argument and hands it to the
 * host.
 */
#include "hld_nodeplugin.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int32;

Bool NodeData::Init(GeListNode*)
{
	return true;
}

void NodeData::Free(GeListNode*)
{
}

Bool NodeData::Read(GeListNode*, HyperFile*, Int32)
{
	return true;
}

Bool NodeData::Write(GeListNode*, HyperFile*)
{
	return true;
}

Bool NodeData::CopyTo(NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*)
{
	return true;
}

Bool NodeData::Message(GeListNode*, Int32, void*)
{
	return true;
}

void NodeData::GetBubbleHelp(GeListNode*, ostrid::String&)
{
}

BaseDocument* NodeData::GetDocument(GeListNode*)
{
	return nullptr;
}

Int32 NodeData::GetBranchInfo(GeListNode*, BranchInfo*, Int32, GETBRANCHINFO)
{
	return 0;
}

Bool NodeData::IsInstanceOf(const GeListNode*, Int32)
{
	return false;
}

Bool NodeData::GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&)
{
	return false;
}

Bool NodeData::GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&)
{
	return true;
}

Bool NodeData::SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&)
{
	return true;
}

Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*)
{
	return true;
}

Bool NodeData::TranslateDescID(GeListNode*, const DescID&, DescID&, HLDAtom*&)
{
	return false;
}

Bool NodeData::IsDocumentRelated(const GeListNode*, Bool&)
{
	return false;
}

void FillNodePlugin(NODEPLUGIN* record, Int32 info, NodeDataAllocator allocator, BaseBitmap* icon, Int32 diskLevel)
{
	record->info = info;
	record->destructor = &DestroyNodeData;
	record->diskLevel = diskLevel;
	record->fillArgument = nullptr;
	record->registerArgument = nullptr;
	record->icon = icon;
	record->allocator = allocator;
// Each entry gets the stub for its own method, which calls the override of the instance it is
// given; the entry list sets record order, so the class's slot order plays no part here.
#define HLD_FILL_NODE_ENTRY(Method, Ret, Params) record->Method = &hld::MethodStub<&NodeData::Method>::Call;
	HLD_NODE_ENTRIES(HLD_FILL_NODE_ENTRY)
#undef HLD_FILL_NODE_ENTRY
}

Bool RegisterNodePlugin(Int32 id, const ostrid::String& name, Int32 info, NodeDataAllocator allocator,
						BaseBitmap* icon, Int32 diskLevel, void* registerArgument)
{
	// Value-initialised so every member FillNodePlugin does not write stays zero, as the record
	// requires.
	NODEPLUGIN record{};
	FillNodePlugin(&record, info, allocator, icon, diskLevel);
	// Set after filling, because FillNodePlugin leaves it null.
	record.registerArgument = registerArgument;
	return GeRegisterPlugin(PLUGINTYPE_NODE, id, name, &record, static_cast<Int32>(sizeof(record)));
}
