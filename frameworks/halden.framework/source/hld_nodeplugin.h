// Plain node plug-ins: the NodeData base class with its sixteen default methods, the node part that every
// registration record starts with, and the stubs that the record's method entries point to.
#pragma once

#include "hld_baseplugin.h"
#include "hld_general.h"
#include "hld_generations.h"
#include "hld_memory.h"
#include "ostrid/interfaces.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

class GeListNode;
class HyperFile;
class AliasTrans;
class BaseDocument;
class BranchInfo;
class Description;
class DescID;
class GeData;
class BaseContainer;
class HLDAtom;
class BaseBitmap;

enum COPYFLAGS : ostrid::Int32;
enum GETBRANCHINFO : ostrid::Int32;
enum DESCFLAGS_DESC : ostrid::Int32;
enum DESCFLAGS_GET : ostrid::Int32;
enum DESCFLAGS_SET : ostrid::Int32;
enum DESCFLAGS_ENABLE : ostrid::Int32;

// The virtual order of NodeData is the one place the preprocessor decides a generation's fact: a class's slots follow
// its declarations. The 14000 and 15000 generations put Message before CopyTo and GetDEnabling before SetDParameter.
#if HLD_API_VERSION == 14000 || HLD_API_VERSION == 15000
#define HLD_NODEDATA_MESSAGE_FIRST 1
#else
#define HLD_NODEDATA_MESSAGE_FIRST 0
#endif
static_assert(HLD_NODEDATA_MESSAGE_FIRST == (hld::generations::THIS_GENERATION.slotOrder.message <
											 hld::generations::THIS_GENERATION.slotOrder.copyTo));
static_assert(HLD_NODEDATA_MESSAGE_FIRST == (hld::generations::THIS_GENERATION.slotOrder.getDEnabling <
											 hld::generations::THIS_GENERATION.slotOrder.setDParameter));

class NodeData : public BaseData
{
public:
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	virtual Bool Init(GeListNode* node);
	virtual void Free(GeListNode* node);
	virtual Bool Read(GeListNode* node, HyperFile* file, Int32 level);
	virtual Bool Write(GeListNode* node, HyperFile* file);
#if HLD_NODEDATA_MESSAGE_FIRST
	virtual Bool Message(GeListNode* node, Int32 type, void* data);
	virtual Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
						AliasTrans* translator);
#else
	virtual Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
						AliasTrans* translator);
	virtual Bool Message(GeListNode* node, Int32 type, void* data);
#endif
	virtual void GetBubbleHelp(GeListNode* node, ostrid::String& text);
	virtual BaseDocument* GetDocument(GeListNode* node);
	virtual Int32 GetBranchInfo(GeListNode* node, BranchInfo* info, Int32 max, GETBRANCHINFO flags);
	virtual Bool IsInstanceOf(const GeListNode* node, Int32 type);
	virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
	virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags);
#if HLD_NODEDATA_MESSAGE_FIRST
	virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
							  const BaseContainer* itemDescription);
	virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags);
#else
	virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags);
	virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
							  const BaseContainer* itemDescription);
#endif
	virtual Bool TranslateDescID(GeListNode* node, const DescID& id, DescID& resultId, HLDAtom*& resultAtom);
	virtual Bool IsDocumentRelated(const GeListNode* node, Bool& documentRelated);
};

namespace hld
{

// A record entry: a plain function that takes the instance first and makes the virtual call, so the host reaches
// the class's own override. One per method, shared by every class.
template <auto Method>
struct MethodStub;

template <typename C, typename R, typename... P, R (C::*Method)(P...)>
struct MethodStub<Method>
{
	static R Call(NodeData* self, P... p) { return (static_cast<C*>(self)->*Method)(std::forward<P>(p)...); }
};

template <typename Sig>
struct NodeEntryOf;

template <typename R, typename... P>
struct NodeEntryOf<R(P...)>
{
	using Type = R (*)(NodeData*, P...);
};

} // namespace hld

// The sixteen method entries of the node part in record order, which is not the slot order of NodeData:
// M(Method, Ret, Params).
#define HLD_NODE_ENTRIES(M)                                                                                          \
	M(Init, Bool, (GeListNode*))                                                                                     \
	M(Free, void, (GeListNode*))                                                                                     \
	M(Read, Bool, (GeListNode*, HyperFile*, Int32))                                                                  \
	M(Write, Bool, (GeListNode*, HyperFile*))                                                                        \
	M(CopyTo, Bool, (NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*))                             \
	M(Message, Bool, (GeListNode*, Int32, void*))                                                                    \
	M(GetDocument, BaseDocument*, (GeListNode*))                                                                     \
	M(GetBubbleHelp, void, (GeListNode*, ostrid::String&))                                                           \
	M(GetDDescription, Bool, (GeListNode*, Description*, DESCFLAGS_DESC&))                                           \
	M(GetDParameter, Bool, (GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&))                                    \
	M(SetDParameter, Bool, (GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&))                              \
	M(GetDEnabling, Bool, (GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*))       \
	M(IsInstanceOf, Bool, (const GeListNode*, Int32))                                                                \
	M(GetBranchInfo, Int32, (GeListNode*, BranchInfo*, Int32, GETBRANCHINFO))                                        \
	M(TranslateDescID, Bool, (GeListNode*, const DescID&, DescID&, HLDAtom*&))                                       \
	M(IsDocumentRelated, Bool, (const GeListNode*, Bool&))

namespace hld::records
{
// The generation whose record layouts this build writes.
inline constexpr const generations::Generation& GENERATION = generations::THIS_GENERATION;

// A word a record has in some generations only: a pointer where the generation has it, else nothing at all (taking
// the same null a present word is given).
struct NoWord
{
	constexpr NoWord& operator=(std::nullptr_t) { return *this; }
};
template <bool Present>
using OptionalWord = std::conditional_t<Present, void*, NoWord>;

inline constexpr std::size_t RECORD_BYTES = 576;
} // namespace hld::records

// The node part of every registration record (Windows layout); every byte not named stays zero. The long node part
// has one more word ahead of the icon, which moves the icon, the allocator and the entries by 8.
struct NODEPLUGIN
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	Int32 info;                    // 0x00: info flags of the plug-in
	Int32 reserved04;              // 0x04
	NodeDataDestructor destructor; // 0x08
	ostrid::UChar reserved10[0x30]; // 0x10
	Int32 diskLevel;               // 0x40: version of the class's stored data
	ostrid::UChar reserved44[0x0c]; // 0x44
	// Null at every call; only in the long node part.
	[[no_unique_address]] hld::records::OptionalWord<hld::records::GENERATION.nodePart.fillArgument >= 0>
		fillArgument;
	void* registerArgument;      // the last argument of RegisterNodePlugin, null from FillNodePlugin
	BaseBitmap* icon;
	NodeDataAllocator allocator;
#define HLD_NODE_ENTRY_FIELD(Method, Ret, Params) hld::NodeEntryOf<Ret Params>::Type Method;
	HLD_NODE_ENTRIES(HLD_NODE_ENTRY_FIELD)
#undef HLD_NODE_ENTRY_FIELD
	ostrid::UChar reservedTail[320 - hld::generations::NodeMethodOffset(hld::records::GENERATION, 16)];
};

namespace hld::nodeplugin_layout
{
inline constexpr const generations::NodePartLayout& PART = records::GENERATION.nodePart;
static_assert(sizeof(NODEPLUGIN) == 320);
static_assert(offsetof(NODEPLUGIN, info) == 0x00);
static_assert(offsetof(NODEPLUGIN, destructor) == 0x08);
static_assert(offsetof(NODEPLUGIN, diskLevel) == 0x40);
static_assert(PART.fillArgument < 0 || offsetof(NODEPLUGIN, fillArgument) == std::size_t(PART.fillArgument));
static_assert(offsetof(NODEPLUGIN, registerArgument) == PART.registerArgument);
static_assert(offsetof(NODEPLUGIN, icon) == PART.icon);
static_assert(offsetof(NODEPLUGIN, allocator) == PART.allocator);
// Each entry at its index of the record order.
#define HLD_NODE_ENTRY_INDEX(Method, Ret, Params) Method,
enum EntryIndex
{
	HLD_NODE_ENTRIES(HLD_NODE_ENTRY_INDEX)
};
#undef HLD_NODE_ENTRY_INDEX
#define HLD_NODE_ENTRY_OFFSET(Method, Ret, Params)                                                                   \
	static_assert(offsetof(NODEPLUGIN, Method) == generations::NodeMethodOffset(records::GENERATION, Method));
HLD_NODE_ENTRIES(HLD_NODE_ENTRY_OFFSET)
#undef HLD_NODE_ENTRY_OFFSET
} // namespace hld::nodeplugin_layout

// A registration's allocation callback: an instance of T in a cleared block of the host allocator (the classic
// allocation in a bridge-only build), charged to `location`; null when the host has no memory. The registration's
// destructor callback gives the block back.
template <typename T>
NodeData* NewNodeData(const ostrid::SourceLocation& location)
{
	void* block = hld::memory::AllocClear(static_cast<ostrid::Int>(sizeof(T)), location);
	return block != nullptr ? ::new (block) T : nullptr;
}

// Writes the node part: info, destructor callback, disk level, icon, allocator and the sixteen entries. Touches no
// other byte; the caller zero-fills the record first.
void FillNodePlugin(NODEPLUGIN* record, ostrid::Int32 info, NodeDataAllocator allocator, BaseBitmap* icon,
					ostrid::Int32 diskLevel);

// Registers a plain node class (PLUGINTYPE NODE) with a 320-byte record; true when the host accepted it.
ostrid::Bool RegisterNodePlugin(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
								NodeDataAllocator allocator, BaseBitmap* icon, ostrid::Int32 diskLevel,
								void* registerArgument);
