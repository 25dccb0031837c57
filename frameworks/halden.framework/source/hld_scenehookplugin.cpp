/*
 * Gives SceneHookData's virtual methods their defaults, each doing nothing and answering a fixed
 * value, and registers a scene hook by building a SCENEHOOKPLUGIN record and handing it to the
 * host. The node part, the priority and every method entry are set before GeRegisterPlugin is
 * called.
 */
#include "hld_scenehookplugin.h"

#include "hld_objectplugin.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

Bool SceneHookData::InitSceneHook(BaseSceneHook*, BaseDocument*, BaseThread*)
{
	return false;
}

void SceneHookData::FreeSceneHook(BaseSceneHook*, BaseDocument*)
{
}

EXECUTIONRESULT SceneHookData::Execute(BaseSceneHook*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS)
{
	return EXECUTIONRESULT_OK;
}

Bool SceneHookData::AddToExecution(BaseSceneHook*, PriorityList*)
{
	return false;
}

Bool SceneHookData::MouseInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&)
{
	return false;
}

Bool SceneHookData::KeyboardInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&)
{
	return false;
}

Bool SceneHookData::GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float, Float, BaseContainer&)
{
	return false;
}

// Draw is the only default here that answers true; every other Bool default in this file answers
// false.
Bool SceneHookData::Draw(BaseSceneHook*, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*, SCENEHOOKDRAW)
{
	return true;
}

Bool SceneHookData::DisplayControl(BaseDocument*, BaseObject*, BaseObject*, BaseDraw*, BaseDrawHelp*,
								   ControlDisplayStruct&)
{
	return false;
}

Bool SceneHookData::InitDisplayControl(BaseSceneHook*, BaseDocument*, BaseDraw*, const AtomArray*)
{
	return false;
}

void SceneHookData::FreeDisplayControl()
{
}

Bool RegisterSceneHookPlugin(Int32 id, const ostrid::String& name, Int32 info, NodeDataAllocator allocator,
							 Int32 priority, Int32 diskLevel)
{
	// Value-initialised, so the reserved bytes and any zero word are already zero before the
	// fields are filled.
	SCENEHOOKPLUGIN record{};
	FillNodePlugin(&record.node, info, allocator, nullptr, diskLevel);
	record.priority = priority;
// Each entry gets the stub instantiated for the member of the same name, so the order of the entry
// list does not matter here.
#define HLD_FILL_SCENEHOOK_ENTRY(Method, Ret, Params)                                                                \
	record.Method = &hld::MethodStub<&SceneHookData::Method>::Call;
	HLD_SCENEHOOK_ENTRIES(HLD_FILL_SCENEHOOK_ENTRY)
#undef HLD_FILL_SCENEHOOK_ENTRY
	return GeRegisterPlugin(PLUGINTYPE_SCENEHOOK, id, name, &record, static_cast<Int32>(sizeof(record)));
}
