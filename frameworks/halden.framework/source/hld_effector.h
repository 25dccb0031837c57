// Effector plug-ins: node data of an object that the host's clone generators call to change their clones. Most of
// the EffectorData defaults hand the call to the host's effector library, which keeps an instance per node for the
// standard effector parameters, drawing, handles and weights; the class adds eleven effector operations, and
// RegisterEffector hands a class to the host in an 832-byte record: the object record, then the effector entries.
#pragma once

#include "hld_objectplugin.h"
#include "hldlibraries.h"

#include <cstddef>
#include <type_traits>

class Description;
class CloneData;

// The library's per-clone weights for one generator: one Float64 per clone. The library owns it.
struct CloneWeights
{
	ostrid::Float64* weights;
	ostrid::Int64 count;
};
static_assert(sizeof(CloneWeights) == 16);
static_assert(offsetof(CloneWeights, weights) == 0);
static_assert(offsetof(CloneWeights, count) == 8);

// The type every effector answers as an instance of.
inline constexpr ostrid::Int32 Obaseeffector = 1018560;

namespace hld
{
struct EffectorHooks;
}

class EffectorData : public ObjectData
{
public:
	using Float64 = ostrid::Float64;

	Bool Init(GeListNode* node) override;
	void Free(GeListNode* node) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;
	Bool Message(GeListNode* node, Int32 type, void* data) override;
	Bool IsInstanceOf(const GeListNode* node, Int32 type) override;
	Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;

	void GetDimension(BaseObject* op, Vector64* center, Vector64* radius) override;
	DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
	Bool AddToExecution(BaseObject* op, PriorityList* list) override;
	EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
							EXECUTIONFLAGS flags) override;
	Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
					  const Matrix64& modifierMatrix, Float lod, Int32 flags, BaseThread* thread) override;
	Int32 GetHandleCount(BaseObject* op) override;
	void GetHandle(BaseObject* op, Int32 index, HandleInfo& info) override;
	void SetHandle(BaseObject* op, Int32 index, Vector64 position, const HandleInfo& info) override;

	// Called by Init once the library has made its instance; plug-ins write their parameter defaults here.
	virtual Bool InitEffectorData(GeListNode* node);
	// Called by Free after the library has freed its instance.
	virtual void FreeEffectorData(GeListNode* node);
	// The host reads it once per effector.
	virtual Int32 GetEffectorOptions();
	// Plug-ins add their own description elements here; the library calls it from GetDDescription.
	virtual Bool AddEffectorDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
	virtual Bool DelegateToLibrary(void* first, void* second, void* third, void* fourth, Float64 value, void* sixth);
	// Called for every generator the effector works on, before its clones are modified.
	virtual void PrepareClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* hostValue,
							   CloneData* clones, void* secondHostValue);
	// Changes the clone data of the generator; every effector has its own.
	virtual void ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* effectorValues,
							  CloneData* clones) = 0;
	virtual void ReservedHook1();
	virtual void ReservedHook2();
	virtual void ReservedHook3();
	virtual Vector64 GetDefaultVector();

	// The library's weights of the generator's clones (one Float64 per clone); null when the library or its entry
	// is missing.
	CloneWeights* GetCloneWeights(BaseDocument* doc, BaseObject* generator, CloneData* clones, Int32 mode);
	// Asks the library's result query; an error it answers is reported on the console and dropped.
	void QueryLibrary(void* first, void* second, void* third, void* fourth, void* fifth, void* sixth);

private:
	friend struct hld::EffectorHooks;

	// The library's instance for this node; the framework only hands it back to the library.
	void* _libraryInstance = nullptr;
	ostrid::Int _reserved = 0;
};

namespace hld
{

// Where the library keeps its instance: the word after the virtual table.
inline constexpr std::size_t EFFECTOR_INSTANCE_OFFSET = 8;

// The effector record's own entries after the object record: three hooks into the library's instance, then the
// eleven effector operations, each in its operation's own form. GetDefaultVector returns its vector by value: a
// Vector64 is three Float64 with nothing to construct or destroy, so a call through the pointer hands it back
// through the caller's storage as any call that returns a 24-byte record does.
struct EffectorEntries
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;
	using Int = ostrid::Int;
	using Float64 = ostrid::Float64;

	Int (*HookA)(EffectorData*);	   // 576
	Int (*HookB)(EffectorData*);	   // 584
	void (*HookC)(EffectorData*, Int); // 592
	Int32 (*GetEffectorOptions)(NodeData*);
	Bool (*AddEffectorDescription)(NodeData*, GeListNode*, Description*, DESCFLAGS_DESC&);
	Bool (*DelegateToLibrary)(NodeData*, void*, void*, void*, void*, Float64, void*);
	void (*PrepareClones)(NodeData*, BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*, void*);
	void (*ModifyClones)(NodeData*, BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*);
	void (*ReservedHook1)(NodeData*);
	void (*ReservedHook2)(NodeData*);
	void (*ReservedHook3)(NodeData*);
	Vector64 (*GetDefaultVector)(NodeData*);
	Bool (*InitEffectorData)(NodeData*, GeListNode*);
	void (*FreeEffectorData)(NodeData*, GeListNode*);
};

} // namespace hld

// 832 bytes: the object record (576) as the object registration fills it, except that DrawShadow stays empty, then
// the effector entries and zeros.
struct EffectorRegistration
{
	OBJECTPLUGIN object;		   // 0
	hld::EffectorEntries effector; // 576
	ostrid::UChar reserved[0x90];  // 688
};

namespace hld::effector_layout
{
static_assert(sizeof(EffectorRegistration) == 832);
static_assert(offsetof(EffectorRegistration, object) == 0);
static_assert(offsetof(EffectorRegistration, object.objectIcon) == 320);
static_assert(offsetof(EffectorRegistration, object.GetDimension) == 328);
static_assert(offsetof(EffectorRegistration, object.Draw) == 336);
static_assert(offsetof(EffectorRegistration, object.DetectHandle) == 344);
static_assert(offsetof(EffectorRegistration, object.GetVirtualObjects) == 352);
static_assert(offsetof(EffectorRegistration, object.ModifyObject) == 360);
static_assert(offsetof(EffectorRegistration, object.CheckDirty) == 368);
static_assert(offsetof(EffectorRegistration, object.GetContour) == 376);
static_assert(offsetof(EffectorRegistration, object.ModifyParticles) == 384);
static_assert(offsetof(EffectorRegistration, object.AddToExecution) == 392);
static_assert(offsetof(EffectorRegistration, object.Execute) == 400);
static_assert(offsetof(EffectorRegistration, object.GetModelingAxis) == 408);
static_assert(offsetof(EffectorRegistration, object.MoveHandle) == 416);
static_assert(offsetof(EffectorRegistration, object.DrawShadow) == 424);
static_assert(offsetof(EffectorRegistration, effector.HookA) == 576);
static_assert(offsetof(EffectorRegistration, effector.HookB) == 584);
static_assert(offsetof(EffectorRegistration, effector.HookC) == 592);
static_assert(offsetof(EffectorRegistration, effector.GetEffectorOptions) == 600);
static_assert(offsetof(EffectorRegistration, effector.AddEffectorDescription) == 608);
static_assert(offsetof(EffectorRegistration, effector.DelegateToLibrary) == 616);
static_assert(offsetof(EffectorRegistration, effector.PrepareClones) == 624);
static_assert(offsetof(EffectorRegistration, effector.ModifyClones) == 632);
static_assert(offsetof(EffectorRegistration, effector.ReservedHook1) == 640);
static_assert(offsetof(EffectorRegistration, effector.ReservedHook2) == 648);
static_assert(offsetof(EffectorRegistration, effector.ReservedHook3) == 656);
static_assert(offsetof(EffectorRegistration, effector.GetDefaultVector) == 664);
// The entry at 664 returns its vector by value, which both sides agree on only while it stays a plain record.
static_assert(std::is_trivially_copyable_v<Vector64> && std::is_standard_layout_v<Vector64>);
static_assert(offsetof(EffectorRegistration, effector.InitEffectorData) == 672);
static_assert(offsetof(EffectorRegistration, effector.FreeEffectorData) == 680);
static_assert(offsetof(EffectorRegistration, reserved) == 688);
} // namespace hld::effector_layout

// Registers an effector class (PLUGINTYPE OBJECT, 832 bytes) with node info `info` | 0x201. False without the
// effector library, before anything reaches the host; false when the description (when a name is given) or the host
// refuses.
ostrid::Bool RegisterEffector(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
							  NodeDataAllocator allocator, const ostrid::String& descriptionName, BaseBitmap* icon,
							  ostrid::Int32 diskLevel);
