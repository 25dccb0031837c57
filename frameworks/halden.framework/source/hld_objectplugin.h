// Object plug-ins (generators, deformers, particle modifiers): the ObjectData base class with its defaults, the handle
// support the defaults give every object (drawing, hit tests, dragging), and the OBJECTPLUGIN record.
#pragma once

#include "hld_ids.h"
#include "hld_matrix.h"
#include "hld_nodeplugin.h"

#include <cstddef>

class BaseObject;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class PriorityList;
class HierarchyHelp;
class SplineObject;
struct Particle;
class BaseParticle;

enum DRAWPASS : ostrid::Int32
{
	DRAWPASS_OBJECT = 0,
	DRAWPASS_BOX = 1,
	DRAWPASS_HANDLES = 2,
	DRAWPASS_HIGHLIGHTS = 3,
};

enum DRAWRESULT : ostrid::Int32
{
	DRAWRESULT_ERROR = 0,
	DRAWRESULT_OK = 1,
	DRAWRESULT_SKIP = 2,
};

enum QUALIFIER : ostrid::Int32
{
	QUALIFIER_NONE = 0,
	QUALIFIER_SHIFT = 1,
	QUALIFIER_CTRL = 2,
};

enum EXECUTIONFLAGS : ostrid::Int32;
enum EXECUTIONRESULT : ostrid::Int32
{
	EXECUTIONRESULT_OK = 0,
	EXECUTIONRESULT_OUTOFMEMORY = 2,
};

enum HANDLECONSTRAINTTYPE : ostrid::Int32
{
	HANDLECONSTRAINTTYPE_INVALID = -1,
	HANDLECONSTRAINTTYPE_LINEAR = 0,
	HANDLECONSTRAINTTYPE_PLANAR = 1,
	HANDLECONSTRAINTTYPE_FREE = 2,
	HANDLECONSTRAINTTYPE_RADIAL = 3,
	HANDLECONSTRAINTTYPE_SPHERICAL = 4,
};

// One handle of an object, as GetHandle fills it; a handle of type INVALID is neither drawn nor hit.
struct HandleInfo
{
	Vector64 position;
	Vector64 direction;
	Vector64 center;
	ostrid::Float64 radius = 100.0;
	HANDLECONSTRAINTTYPE type = HANDLECONSTRAINTTYPE_LINEAR;

	// The handle position in object space that the mouse selects under the handle's constraint; with no view the
	// handle stays where it is.
	Vector64 CalculateNewPosition(BaseDraw* view, const Matrix64& objectMatrix, const Vector64& mouse) const;
};

class ObjectData : public NodeData
{
public:
	using Float = ostrid::Float;

	virtual void GetDimension(BaseObject* op, Vector64* center, Vector64* radius);
	virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help);
	virtual DRAWRESULT DrawShadow(BaseObject* op, BaseDraw* view, BaseDrawHelp* help);
	virtual Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, QUALIFIER qualifier);
	virtual Bool MoveHandle(BaseObject* op, BaseObject* undo, const Vector64& mouse, Int32 hitId, QUALIFIER qualifier,
							BaseDraw* view);
	virtual Bool AddToExecution(BaseObject* op, PriorityList* list);
	virtual EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
									EXECUTIONFLAGS flags);
	virtual void GetModelingAxis(BaseObject* op, BaseDocument* doc, Matrix64& axis);
	virtual BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hierarchy);
	virtual Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
							  const Matrix64& modifierMatrix, Float lod, Int32 flags, BaseThread* thread);
	virtual void CheckDirty(BaseObject* op, BaseDocument* doc);
	virtual SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float lod, BaseThread* thread);
	virtual void ModifyParticles(BaseObject* op, Particle* particles, BaseParticle* states, Int32 count,
								 Float difference);
	virtual Int32 GetHandleCount(BaseObject* op);
	virtual void GetHandle(BaseObject* op, Int32 index, HandleInfo& info);
	virtual void SetHandle(BaseObject* op, Int32 index, Vector64 position, const HandleInfo& info);
};

// The entries after the node part in record order: M(Method, Ret, Params). The info bits decide which of
// GetVirtualObjects, ModifyObject, GetContour and ModifyParticles are stored.
#define HLD_OBJECT_ENTRIES_HEAD(M)                                                                                   \
	M(GetDimension, void, (BaseObject*, Vector64*, Vector64*))                                                       \
	M(Draw, DRAWRESULT, (BaseObject*, DRAWPASS, BaseDraw*, BaseDrawHelp*))                                           \
	M(DetectHandle, Int32, (BaseObject*, BaseDraw*, Int32, Int32, QUALIFIER))
#define HLD_OBJECT_ENTRIES_TAIL(M)                                                                                   \
	M(GetVirtualObjects, BaseObject*, (BaseObject*, HierarchyHelp*))                                                 \
	M(ModifyObject, Bool,                                                                                            \
	  (BaseObject*, BaseDocument*, BaseObject*, const Matrix64&, const Matrix64&, Float, Int32, BaseThread*))        \
	M(CheckDirty, void, (BaseObject*, BaseDocument*))                                                                \
	M(GetContour, SplineObject*, (BaseObject*, BaseDocument*, Float, BaseThread*))                                   \
	M(ModifyParticles, void, (BaseObject*, Particle*, BaseParticle*, Int32, Float))                                  \
	M(AddToExecution, Bool, (BaseObject*, PriorityList*))                                                            \
	M(Execute, EXECUTIONRESULT, (BaseObject*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS))                    \
	M(GetModelingAxis, void, (BaseObject*, BaseDocument*, Matrix64&))                                                \
	M(MoveHandle, Bool, (BaseObject*, BaseObject*, const Vector64&, Int32, QUALIFIER, BaseDraw*))                    \
	M(DrawShadow, DRAWRESULT, (BaseObject*, BaseDraw*, BaseDrawHelp*))
#define HLD_OBJECT_ENTRIES(M) HLD_OBJECT_ENTRIES_HEAD(M) HLD_OBJECT_ENTRIES_TAIL(M)

// 576 bytes: the node part, the icon again, then the object entries. A generation with the shifted record leaves
// the word at 0x160 zero and moves the entries from GetVirtualObjects on by 8.
struct OBJECTPLUGIN
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;
	using Float = ostrid::Float;

	NODEPLUGIN node; // 0x00

	BaseBitmap* objectIcon; // 0x140: the same bitmap as the node part's
#define HLD_OBJECT_ENTRY_FIELD(Method, Ret, Params) hld::NodeEntryOf<Ret Params>::Type Method;
	HLD_OBJECT_ENTRIES_HEAD(HLD_OBJECT_ENTRY_FIELD)
	[[no_unique_address]] hld::records::OptionalWord<hld::records::GENERATION.objectRecord.zeroWord >= 0> zeroWord;
	HLD_OBJECT_ENTRIES_TAIL(HLD_OBJECT_ENTRY_FIELD)
#undef HLD_OBJECT_ENTRY_FIELD
	ostrid::UChar reserved[hld::records::RECORD_BYTES - hld::generations::ObjectEntryOffset(hld::records::GENERATION, 10)];
};

namespace hld::objectplugin_layout
{
inline constexpr const generations::ObjectRecordLayout& LAYOUT = records::GENERATION.objectRecord;
static_assert(sizeof(OBJECTPLUGIN) == records::RECORD_BYTES);
static_assert(offsetof(OBJECTPLUGIN, objectIcon) == 0x140);
static_assert(offsetof(OBJECTPLUGIN, GetDimension) == 0x148);
static_assert(offsetof(OBJECTPLUGIN, Draw) == 0x150);
static_assert(offsetof(OBJECTPLUGIN, DetectHandle) == 0x158);
static_assert(LAYOUT.zeroWord < 0 || offsetof(OBJECTPLUGIN, zeroWord) == std::size_t(LAYOUT.zeroWord));
// Each entry from GetVirtualObjects on at its index.
#define HLD_OBJECT_ENTRY_INDEX(Method, Ret, Params) Method,
enum EntryIndex
{
	HLD_OBJECT_ENTRIES_TAIL(HLD_OBJECT_ENTRY_INDEX)
};
#undef HLD_OBJECT_ENTRY_INDEX
#define HLD_OBJECT_ENTRY_OFFSET(Method, Ret, Params)                                                                 \
	static_assert(offsetof(OBJECTPLUGIN, Method) == generations::ObjectEntryOffset(records::GENERATION, Method));
HLD_OBJECT_ENTRIES_TAIL(HLD_OBJECT_ENTRY_OFFSET)
#undef HLD_OBJECT_ENTRY_OFFSET
} // namespace hld::objectplugin_layout

// The node part, the icon and the eight entries every object has; leaves CheckDirty and the entries that depend on
// info bits to the caller.
void FillObjectPlugin(OBJECTPLUGIN* record, NodeDataAllocator allocator, ostrid::Int32 info, ostrid::Int32 diskLevel,
					  BaseBitmap* icon);

namespace hld
{
// CheckDirty, and the entries that follow the info bits GENERATOR, SPLINECONTOUR and PARTICLEMODIFIER; ModifyObject
// is the caller's.
void FillInfoEntries(OBJECTPLUGIN* record, ostrid::Int32 info);
} // namespace hld

// Registers the description first when a name is given (false at once when that fails), then the class.
ostrid::Bool RegisterObjectPlugin(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
								  NodeDataAllocator allocator, const ostrid::String& descriptionName, BaseBitmap* icon,
								  ostrid::Int32 diskLevel);
