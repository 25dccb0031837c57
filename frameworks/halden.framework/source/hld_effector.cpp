/*
 * Provides the EffectorData defaults and RegisterEffector. Most node and object callbacks hand the
 * node to the host's effector library through hld::LibEffector. Init, CopyTo, Message and Draw go
 * on to the NodeData or ObjectData base only when the library answers true. Init lets the library
 * set up first and then calls InitEffectorData, and Free lets the library free first and then
 * calls FreeEffectorData. RegisterEffector checks that the library is present and registers the
 * description. It then fills an EffectorRegistration with the object record, three hooks that pass
 * the node's _libraryInstance to the library, and stubs for the effector operations, and hands the
 * record to GeRegisterPlugin.
 */
#include "hld_effector.h"

#include "hld_basedocument.h"
#include "hld_resource.h"
#include "ostrid/console.h"

#include <utility>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;

namespace
{

// The node info bits every effector has besides the caller's.
constexpr Int32 EFFECTOR_NODE_INFO = 0x201;
// The priority at which every effector asks to be executed.
constexpr Int32 EFFECTOR_EXECUTION_PRIORITY = 3000;
// The line of the framework's error reporting at which a dropped error of the result query is reported.
constexpr ostrid::Int64 QUERY_ERROR_LINE = 458;

// Calls the library entry when the library holds it; `missing` otherwise.
template <typename Entry, typename R, typename... A>
R CallOr(R missing, A&&... arguments)
{
	// Entry::Find looks up the library function at call time. When it is null, the fallback is
	// returned and nothing is called; otherwise the library's answer is cast to R.
	const typename Entry::Function function = Entry::Find();
	return function != nullptr ? static_cast<R>(function(std::forward<A>(arguments)...)) : missing;
}

} // namespace

namespace hld
{

// The record's hooks: plain functions that hand the library its instance of the effector.
struct EffectorHooks
{
	// Each hook receives the EffectorData but passes on only its _libraryInstance, which is why
	// EffectorHooks is declared a friend of the class.
	static Int HookA(EffectorData* self) { return LibEffector::Entry80(self->_libraryInstance); }
	static Int HookB(EffectorData* self) { return LibEffector::Entry88(self->_libraryInstance); }
	static void HookC(EffectorData* self, Int value) { LibEffector::Entry96(self->_libraryInstance, value); }
};

} // namespace hld

Bool EffectorData::Init(GeListNode* node)
{
	// InitEffectorData runs only after the library has accepted the node, so plug-in defaults land
	// on an instance the library has set up. If the library fails, false is returned without
	// calling it.
	if (!hld::LibEffector::InitEffector(node))
		return false;
	return InitEffectorData(node);
}

void EffectorData::Free(GeListNode* node)
{
	// The free entry is looked up directly. When the library lacks it, the function returns before
	// both the library free and FreeEffectorData.
	const auto free = hld::LibEffector::FreeEffector_Entry::Find();
	if (free == nullptr)
		return;
	free(node);
	FreeEffectorData(node);
}

Bool EffectorData::CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
						  AliasTrans* translator)
{
	// The library copies its part first. The base NodeData copy runs only when that succeeds;
	// otherwise the whole copy answers false.
	if (!hld::LibEffector::CopyTo(destination, source, destinationNode, static_cast<Int32>(flags), translator))
		return false;
	return NodeData::CopyTo(destination, source, destinationNode, flags, translator);
}

Bool EffectorData::Message(GeListNode* node, Int32 type, void* data)
{
	// A message the library answers false to never reaches NodeData::Message, and the node answers
	// false.
	if (!hld::LibEffector::Message(node, type, data))
		return false;
	return NodeData::Message(node, type, data);
}

Bool EffectorData::IsInstanceOf(const GeListNode*, Int32 type)
{
	return type == Obaseeffector;
}

Bool EffectorData::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
	// The flags travel to the library as a plain Int32 through a pointer, so any change the
	// library makes is written back into the caller's reference afterwards.
	Int32 given = static_cast<Int32>(flags);
	const Bool answer = hld::LibEffector::GetDDescription(node, description, &given);
	flags = static_cast<DESCFLAGS_DESC>(given);
	return answer;
}

Bool EffectorData::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
								const BaseContainer* itemDescription)
{
	return hld::LibEffector::GetDEnabling(node, &id, &value, static_cast<Int32>(flags), itemDescription);
}

void EffectorData::GetDimension(BaseObject* op, Vector64* center, Vector64* radius)
{
	hld::LibEffector::GetDimension(op, center, radius);
}

DRAWRESULT EffectorData::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help)
{
	// A library draw failure returns DRAWRESULT_ERROR and skips ObjectData::Draw. Otherwise the
	// base draw's result is what the host sees.
	if (!hld::LibEffector::Draw(op, static_cast<Int32>(pass), view, help))
		return DRAWRESULT_ERROR;
	return ObjectData::Draw(op, pass, view, help);
}

Bool EffectorData::AddToExecution(BaseObject* op, PriorityList* list)
{
	// Every effector is added at the same fixed priority whatever its settings, and the call
	// always reports success.
	list->Add(op, EFFECTOR_EXECUTION_PRIORITY, 0);
	return true;
}

EXECUTIONRESULT EffectorData::Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
									  EXECUTIONFLAGS flags)
{
	// Without a library Execute entry the answer is EXECUTIONRESULT_OUTOFMEMORY. The enums go over
	// as Int32 and the answer is cast back.
	return static_cast<EXECUTIONRESULT>(CallOr<hld::LibEffector::Execute_Entry>(
		static_cast<Int32>(EXECUTIONRESULT_OUTOFMEMORY), op, doc, thread, priority, static_cast<Int32>(flags)));
}

Bool EffectorData::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
								const Matrix64& modifierMatrix, Float lod, Int32 flags, BaseThread* thread)
{
	return hld::LibEffector::ModifyObject(mod, doc, op, &objectMatrix, &modifierMatrix, lod, flags, thread);
}

Int32 EffectorData::GetHandleCount(BaseObject* op)
{
	return hld::LibEffector::GetHandleCount(op);
}

void EffectorData::GetHandle(BaseObject* op, Int32 index, HandleInfo& info)
{
	hld::LibEffector::GetHandle(op, index, &info);
}

void EffectorData::SetHandle(BaseObject* op, Int32 index, Vector64 position, const HandleInfo& info)
{
	// `position` arrives by value, so the library gets the address of this function's own copy,
	// which lives only for the call.
	hld::LibEffector::SetHandle(op, index, &position, &info);
}

Bool EffectorData::InitEffectorData(GeListNode*)
{
	return true;
}

void EffectorData::FreeEffectorData(GeListNode*)
{
}

Int32 EffectorData::GetEffectorOptions()
{
	return 1;
}

Bool EffectorData::AddEffectorDescription(GeListNode*, Description*, DESCFLAGS_DESC&)
{
	return true;
}

Bool EffectorData::DelegateToLibrary(void* first, void* second, void* third, void* fourth, Float64 value, void* sixth)
{
	return hld::LibEffector::Entry104(first, second, third, fourth, value, sixth);
}

void EffectorData::PrepareClones(BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*, void*)
{
}

void EffectorData::ReservedHook1()
{
}

void EffectorData::ReservedHook2()
{
}

void EffectorData::ReservedHook3()
{
}

Vector64 EffectorData::GetDefaultVector()
{
	return Vector64{1.0, 1.0, 1.0};
}

CloneWeights* EffectorData::GetCloneWeights(BaseDocument* doc, BaseObject* generator, CloneData* clones, Int32 mode)
{
	// This passes this node's _libraryInstance, so the weights come from this effector's own
	// library instance.
	return hld::LibEffector::GetCloneWeights(_libraryInstance, doc, generator, clones, mode);
}

void EffectorData::QueryLibrary(void* first, void* second, void* third, void* fourth, void* fifth, void* sixth)
{
	// The library fills the result through its address. Only an error answer is acted on: it is
	// reported with QUERY_ERROR_LINE as its line, and nothing reaches the caller.
	ostrid::Result<void> result;
	hld::LibEffector::Entry112(&result, first, second, third, fourth, fifth, sixth);
	if (result.IsError())
		ostrid::ReportErrorAt(result.error, QUERY_ERROR_LINE);
}

Bool RegisterEffector(Int32 id, const ostrid::String& name, Int32 info, NodeDataAllocator allocator,
					  const ostrid::String& descriptionName, BaseBitmap* icon, Int32 diskLevel)
{
	// Without the library no effector could work: register nothing at all.
	if (hld::CheckLib(hld::LibEffector::ID, hld::LibEffector::OFFSET_InitEffector, &hld::LibEffector::cache) == nullptr)
		return false;
	// An empty description name skips description registration. A non-empty one that the host
	// refuses stops registration before the record is built.
	if (descriptionName.GetLength() != 0 && !RegisterDescription(id, descriptionName, nullptr))
		return false;
	// The record is value-initialised, so every entry left unset here, including the reserved
	// tail, is zero or null.
	EffectorRegistration record{};
	// The caller's bits are kept and the effector bits added; for example, info 0x8 gives 0x209.
	const Int32 nodeInfo = info | EFFECTOR_NODE_INFO;
	FillObjectPlugin(&record.object, allocator, nodeInfo, diskLevel, icon);
	// The effector record keeps no shadow entry; every effector is asked to modify, whatever its info.
	record.object.DrawShadow = nullptr;
	// FillInfoEntries gets the caller's original info, not nodeInfo with the effector bits added.
	hld::FillInfoEntries(&record.object, info);
	record.object.ModifyObject = &hld::MethodStub<&ObjectData::ModifyObject>::Call;

	hld::EffectorEntries& entries = record.effector;
	entries.HookA = &hld::EffectorHooks::HookA;
	entries.HookB = &hld::EffectorHooks::HookB;
	entries.HookC = &hld::EffectorHooks::HookC;
// Each entry points at a MethodStub built from the EffectorData member of the same name, one per
// listed operation; ModifyClones is among them although EffectorData leaves it pure.
#define HLD_FILL_EFFECTOR_ENTRY(Method) entries.Method = &hld::MethodStub<&EffectorData::Method>::Call;
	HLD_FILL_EFFECTOR_ENTRY(GetEffectorOptions)
	HLD_FILL_EFFECTOR_ENTRY(AddEffectorDescription)
	HLD_FILL_EFFECTOR_ENTRY(DelegateToLibrary)
	HLD_FILL_EFFECTOR_ENTRY(PrepareClones)
	HLD_FILL_EFFECTOR_ENTRY(ModifyClones)
	HLD_FILL_EFFECTOR_ENTRY(ReservedHook1)
	HLD_FILL_EFFECTOR_ENTRY(ReservedHook2)
	HLD_FILL_EFFECTOR_ENTRY(ReservedHook3)
	HLD_FILL_EFFECTOR_ENTRY(GetDefaultVector)
	HLD_FILL_EFFECTOR_ENTRY(InitEffectorData)
	HLD_FILL_EFFECTOR_ENTRY(FreeEffectorData)
#undef HLD_FILL_EFFECTOR_ENTRY
	return GeRegisterPlugin(PLUGINTYPE_OBJECT, id, name, &record, static_cast<Int32>(sizeof(record)));
}
