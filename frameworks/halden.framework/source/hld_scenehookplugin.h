// Scene hooks: the SceneHookData base class with its defaults and the SCENEHOOKPLUGIN record.
#pragma once

#include "hld_nodeplugin.h"

#include <cstddef>

class BaseSceneHook;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class BaseObject;
class PriorityList;
class EditorWindow;
class AtomArray;
struct ControlDisplayStruct;

enum EXECUTIONFLAGS : ostrid::Int32;
enum EXECUTIONRESULT : ostrid::Int32;
enum SCENEHOOKDRAW : ostrid::Int32;

// The base class a scene hook derives from. RegisterSceneHookPlugin points each record entry at a
// stub for the virtual of the same name. The defaults in the source file do nothing: Draw answers
// true and every other Bool method false.
class SceneHookData : public NodeData
{
public:
	using Float = ostrid::Float;

	virtual Bool InitSceneHook(BaseSceneHook* hook, BaseDocument* doc, BaseThread* thread);
	virtual void FreeSceneHook(BaseSceneHook* hook, BaseDocument* doc);
	virtual EXECUTIONRESULT Execute(BaseSceneHook* hook, BaseDocument* doc, BaseThread* thread, Int32 priority,
									EXECUTIONFLAGS flags);
	virtual Bool AddToExecution(BaseSceneHook* hook, PriorityList* list);
	virtual Bool MouseInput(BaseSceneHook* hook, BaseDocument* doc, BaseDraw* view, EditorWindow* window,
							const BaseContainer& message);
	virtual Bool KeyboardInput(BaseSceneHook* hook, BaseDocument* doc, BaseDraw* view, EditorWindow* window,
							   const BaseContainer& message);
	virtual Bool GetCursorInfo(BaseSceneHook* hook, BaseDocument* doc, BaseDraw* view, Float x, Float y,
							   BaseContainer& info);
	virtual Bool Draw(BaseSceneHook* hook, BaseDocument* doc, BaseDraw* view, BaseDrawHelp* help, BaseThread* thread,
					  SCENEHOOKDRAW flags);
	virtual Bool DisplayControl(BaseDocument* doc, BaseObject* op, BaseObject* chainStart, BaseDraw* view,
								BaseDrawHelp* help, ControlDisplayStruct& control);
	virtual Bool InitDisplayControl(BaseSceneHook* hook, BaseDocument* doc, BaseDraw* view,
									const AtomArray* active);
	virtual void FreeDisplayControl();
};

// The entries after the priority, in record order (not slot order): M(Method, Ret, Params).
#define HLD_SCENEHOOK_ENTRIES_HEAD(M)                                                                                \
	M(MouseInput, Bool, (BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&))            \
	M(GetCursorInfo, Bool, (BaseSceneHook*, BaseDocument*, BaseDraw*, Float, Float, BaseContainer&))                 \
	M(Draw, Bool, (BaseSceneHook*, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*, SCENEHOOKDRAW))            \
	M(AddToExecution, Bool, (BaseSceneHook*, PriorityList*))                                                         \
	M(InitSceneHook, Bool, (BaseSceneHook*, BaseDocument*, BaseThread*))                                             \
	M(FreeSceneHook, void, (BaseSceneHook*, BaseDocument*))                                                          \
	M(Execute, EXECUTIONRESULT, (BaseSceneHook*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS))                 \
	M(KeyboardInput, Bool, (BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&))
// The three display-control entries are kept apart from the head because their offsets depend on
// the generation. The record places the optional zero word between the two lists.
#define HLD_SCENEHOOK_ENTRIES_TAIL(M)                                                                                \
	M(InitDisplayControl, Bool, (BaseSceneHook*, BaseDocument*, BaseDraw*, const AtomArray*))                        \
	M(FreeDisplayControl, void, ())                                                                                  \
	M(DisplayControl, Bool, (BaseDocument*, BaseObject*, BaseObject*, BaseDraw*, BaseDrawHelp*, ControlDisplayStruct&))
// Every entry, head then tail; the source file fills the record from this whole list.
#define HLD_SCENEHOOK_ENTRIES(M) HLD_SCENEHOOK_ENTRIES_HEAD(M) HLD_SCENEHOOK_ENTRIES_TAIL(M)

// 576 bytes: the node part with no icon, the priority, then the entries. A generation with the shifted record leaves
// the word at 0x188 zero and moves the display-control entries by 8.
struct SCENEHOOKPLUGIN
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;
	using Float = ostrid::Float;

	// The node part fills the first 0x140 bytes, as the asserted offset of the priority shows.
	NODEPLUGIN node; // 0x00

	Int32 priority; // 0x140
	// Pads the Int32 priority out to 0x148, where the 8-byte entries start.
	Int32 reserved144;
// Each entry has the pointer type that NodeEntryOf gives for the method's signature and is named
// after the method.
#define HLD_SCENEHOOK_ENTRY_FIELD(Method, Ret, Params) hld::NodeEntryOf<Ret Params>::Type Method;
	// The eight head entries take 0x148 to 0x187, 8 bytes each, so the next slot is 0x188. The
	// zero word sits there when the generation's layout gives it a non-negative offset.
	HLD_SCENEHOOK_ENTRIES_HEAD(HLD_SCENEHOOK_ENTRY_FIELD)
	[[no_unique_address]] hld::records::OptionalWord<hld::records::GENERATION.sceneHookRecord.zeroWord >= 0>
		zeroWord;
	// The tail starts at DisplayControlOffset(GENERATION, 0). The bytes from offset 3 up to
	// RECORD_BYTES are reserved padding, so the record's size stays the same whatever the
	// generation.
	HLD_SCENEHOOK_ENTRIES_TAIL(HLD_SCENEHOOK_ENTRY_FIELD)
#undef HLD_SCENEHOOK_ENTRY_FIELD
	ostrid::UChar
		reserved[hld::records::RECORD_BYTES - hld::generations::DisplayControlOffset(hld::records::GENERATION, 3)];
};

namespace hld::scenehookplugin_layout
{
inline constexpr const generations::SceneHookRecordLayout& LAYOUT = records::GENERATION.sceneHookRecord;
// These asserts tie every field to its offset at compile time. A change in order, padding or entry
// type then fails the build instead of changing what the host reads from the record.
static_assert(sizeof(SCENEHOOKPLUGIN) == records::RECORD_BYTES);
static_assert(offsetof(SCENEHOOKPLUGIN, priority) == 0x140);
static_assert(offsetof(SCENEHOOKPLUGIN, MouseInput) == 0x148);
static_assert(offsetof(SCENEHOOKPLUGIN, GetCursorInfo) == 0x150);
static_assert(offsetof(SCENEHOOKPLUGIN, Draw) == 0x158);
static_assert(offsetof(SCENEHOOKPLUGIN, AddToExecution) == 0x160);
static_assert(offsetof(SCENEHOOKPLUGIN, InitSceneHook) == 0x168);
static_assert(offsetof(SCENEHOOKPLUGIN, FreeSceneHook) == 0x170);
static_assert(offsetof(SCENEHOOKPLUGIN, Execute) == 0x178);
static_assert(offsetof(SCENEHOOKPLUGIN, KeyboardInput) == 0x180);
// Checked only when the layout has a zero word; a negative offset means there is none.
static_assert(LAYOUT.zeroWord < 0 || offsetof(SCENEHOOKPLUGIN, zeroWord) == std::size_t(LAYOUT.zeroWord));
// The display-control entries are checked against the generation's offsets, unlike the head
// entries, whose offsets are fixed numbers.
static_assert(offsetof(SCENEHOOKPLUGIN, InitDisplayControl) == generations::DisplayControlOffset(records::GENERATION, 0));
static_assert(offsetof(SCENEHOOKPLUGIN, FreeDisplayControl) == generations::DisplayControlOffset(records::GENERATION, 1));
static_assert(offsetof(SCENEHOOKPLUGIN, DisplayControl) == generations::DisplayControlOffset(records::GENERATION, 2));
} // namespace hld::scenehookplugin_layout

// Builds the record with the given info, allocator, disk level and priority and no icon, and
// answers GeRegisterPlugin's result for the scene-hook type.
ostrid::Bool RegisterSceneHookPlugin(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
									 NodeDataAllocator allocator, ostrid::Int32 priority, ostrid::Int32 diskLevel);
