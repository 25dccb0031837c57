/*
 * Keeps the host's scene nodes and answers the GeListNode and BaseList2D entries that plug-ins
 * call on them. Each node is allocated from the host allocator, given a fresh identity and entered
 * into a global set of live nodes: every entry looks its handle up there before using it, and
 * links turn identities back into nodes through the same registry. Nodes form doubly linked
 * sibling lists under a parent; a document owns a list head for its top-level objects through the
 * owner pointer, and ancestry and DocumentOf walk parents and then owners. Copies rebuild whole
 * subtrees with identities of their own, and parameters go first through a node's route and then
 * to its own container.
 */
#include "scene.h"

#include "descriptions.h"
#include "hoststrings.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "registry.h"
#include "tables.h"
#include "trace.h"

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace standin
{

namespace scene
{

using ostrid::Bool;

struct Node
{
	// Given from lastIdentity when the node is made; 0 is never given and stands for no node.
	UInt64 identity = 0;
	Int32 type = 0;
	NodeKind kind = NodeKind::Object;
	// Further types IsInstanceOf accepts besides type.
	std::vector<Int32> baseTypes;
	std::string name;
	Int32 bits = 0;
	// The bits GetNBit and ChangeNBit work on, kept as a set of numbers apart from bits.
	std::set<Int32> numberedBits;
	// The node's own parameter container, constructed in Allocate and flushed in Release.
	containers::ContainerRecord data{};

	// Sibling links and the ends of the child list; Link and Detach keep them consistent with each
	// other.
	Node* parent = nullptr;
	Node* previous = nullptr;
	Node* next = nullptr;
	Node* firstChild = nullptr;
	Node* lastChild = nullptr;
	// A list head's owner: the node whose list it is.
	Node* owner = nullptr;
	// A document's list of top-level objects.
	Node* objectHead = nullptr;

	// Set by SetNodeData and handed out by GetNodeData; Release does not free it.
	NodeData* nodeData = nullptr;
	// Hooks that see parameters and messages before the node's container does.
	ParameterRoute route;
	// Owned by the node: deleted when it is released, replaced by SetExtension and cloned by a
	// copy.
	Extension* extension = nullptr;
};

namespace
{

// Labels the allocator records for node and atom-array blocks.
const ostrid::SourceLocation NODE_LOCATION{"stand-in node", 0, nullptr};
const ostrid::SourceLocation ARRAY_LOCATION{"stand-in atom array", 0, nullptr};

// nodes tells whether a handle is live and byIdentity maps identities back to nodes; lastIdentity
// is atomic, so it is increased outside the lock.
struct LiveNodes
{
	std::mutex mutex;
	std::unordered_set<const Node*> nodes;
	std::unordered_map<UInt64, Node*> byIdentity;
	std::atomic<UInt64> lastIdentity{0};
};

LiveNodes& Live()
{
	// Made once and never freed, so lookups still work for nodes released after other statics are
	// destroyed.
	static LiveNodes* live = new LiveNodes;
	return *live;
}

// Links (containers, link lists, record files) are values and find their targets through the scene. Installed with the
// first node: before it no handle is a node, which is what the values answer without it.
void InstallLinkTargets()
{
	// Three functions: a handle's identity, an identity back to a node of a document and type, and
	// whether a handle is a node of a type.
	static const containers::LinkTargets targets{
		[](const void* handle) { return IdentityOf(handle); },
		[](UInt64 identity, const void* document, Int32 instanceType) -> void* {
			return Resolve(identity, document, instanceType);
		},
		[](const void* handle, Int32 instanceType) {
			const Node* node = NodeOf(handle);
			return node != nullptr && IsInstanceOf(node, instanceType);
		}};
	// The static initializer runs once, so the targets are installed with the first Allocate only.
	static const bool installed = (containers::SetLinkTargets(&targets), true);
	(void)installed;
}

Node* Allocate(Int32 type, NodeKind kind, const std::vector<Int32>& baseTypes)
{
	InstallLinkTargets();
	// Nodes live in host memory, so they show in the allocator's counts; placement new then
	// constructs them there.
	void* block = memory::Allocate(sizeof(Node), false, &NODE_LOCATION);
	if (block == nullptr)
		return nullptr;
	Node* node = new (block) Node;
	node->type = type;
	node->kind = kind;
	node->baseTypes = baseTypes;
	containers::ConstructContainer(&node->data, -1);
	LiveNodes& live = Live();
	// The identity is taken before the lock; the node then enters both maps together.
	node->identity = ++live.lastIdentity;
	std::lock_guard lock(live.mutex);
	live.nodes.insert(node);
	live.byIdentity[node->identity] = node;
	return node;
}

// Unregisters first, so a lookup of its handle fails before the memory goes; links are not
// touched, which callers undo with Detach or by freeing the whole tree.
void Release(Node* node)
{
	{
		LiveNodes& live = Live();
		std::lock_guard lock(live.mutex);
		live.nodes.erase(node);
		live.byIdentity.erase(node->identity);
	}
	containers::FlushContainer(&node->data);
	delete node->extension;
	node->~Node();
	memory::Release(node);
}

// Joins the node's neighbours and moves the parent's child ends when the node was at one; the node
// is left with no parent or siblings.
void Detach(Node* node)
{
	if (node->previous != nullptr)
		node->previous->next = node->next;
	else if (node->parent != nullptr)
		node->parent->firstChild = node->next;
	if (node->next != nullptr)
		node->next->previous = node->previous;
	else if (node->parent != nullptr)
		node->parent->lastChild = node->previous;
	node->parent = node->previous = node->next = nullptr;
}

void FreeTree(Node* node)
{
	// Reads next before freeing each child; then the document's list head and its objects, then
	// the node itself; the node's own siblings are not relinked.
	for (Node* child = node->firstChild; child != nullptr;)
	{
		Node* next = child->next;
		FreeTree(child);
		child = next;
	}
	if (node->objectHead != nullptr)
		FreeTree(node->objectHead);
	Release(node);
}

// After `reference` in its list, or as the first child of `parent` when there is no reference.
void Link(Node* node, Node* parent, Node* reference)
{
	node->parent = parent;
	node->previous = reference;
	node->next = reference != nullptr ? reference->next : (parent != nullptr ? parent->firstChild : nullptr);
	if (node->next != nullptr)
		node->next->previous = node;
	else if (parent != nullptr)
		parent->lastChild = node;
	if (reference != nullptr)
		reference->next = node;
	else if (parent != nullptr)
		parent->firstChild = node;
}

// At a node with no parent the walk moves to its owner, so a document is an ancestor of every
// object under its list head.
bool IsAncestorOrSelf(const Node* candidate, const Node* node)
{
	for (const Node* n = node; n != nullptr; n = n->parent != nullptr ? n->parent : n->owner)
		if (n == candidate)
			return true;
	return false;
}

bool CopyContents(const Node* source, Node* destination);

// A copy of the node and everything below it, with identities of its own; null when memory is short.
Node* CloneTree(const Node* source)
{
	Node* copy = Allocate(source->type, source->kind, source->baseTypes);
	if (copy == nullptr)
		return nullptr;
	copy->route = source->route;
	if (source->kind == NodeKind::Document)
	{
		copy->objectHead = Allocate(NODETYPE_LISTHEAD, NodeKind::ListHead, {});
		if (copy->objectHead == nullptr)
		{
			Release(copy);
			return nullptr;
		}
		copy->objectHead->owner = copy;
	}
	if (!CopyContents(source, copy))
	{
		// The partial copy is freed with everything already linked below it.
		FreeTree(copy);
		return nullptr;
	}
	return copy;
}

// Copies are appended in order; on failure those already linked stay, for the caller to free.
bool CloneChildren(const Node* source, Node* destination)
{
	for (const Node* child = source->firstChild; child != nullptr; child = child->next)
	{
		Node* copy = CloneTree(child);
		if (copy == nullptr)
			return false;
		Link(copy, destination, destination->lastChild);
	}
	return true;
}

void FreeChildren(Node* node)
{
	while (node->firstChild != nullptr)
	{
		Node* child = node->firstChild;
		Detach(child);
		FreeTree(child);
	}
}

// Name, bits, parameters and what lies below; the destination's own children are replaced.
bool CopyContents(const Node* source, Node* destination)
{
	if (!containers::CopyContainer(&source->data, &destination->data))
		return false;
	destination->name = source->name;
	destination->bits = source->bits;
	destination->numberedBits = source->numberedBits;
	Extension* extension = source->extension != nullptr ? source->extension->Clone(destination) : nullptr;
	if (source->extension != nullptr && extension == nullptr)
		return false;
	delete destination->extension;
	destination->extension = extension;
	FreeChildren(destination);
	if (!CloneChildren(source, destination))
		return false;
	if (source->objectHead != nullptr && destination->objectHead != nullptr)
	{
		FreeChildren(destination->objectHead);
		return CloneChildren(source->objectHead, destination->objectHead);
	}
	return true;
}

// A call on something that is not a live node: the plug-in holds a stale or foreign handle.
Node* Checked(const void* handle, const char* table, ostrid::Int entry, const char* function)
{
	Node* node = NodeOf(handle);
	if (node == nullptr)
		ReportTrap(table, entry, std::string(function) + " on a handle that is no live node");
	return node;
}

// Turns the table and entry names into text for the report and takes the entry's number from the
// hld table.
#define STANDIN_NODE(Handle, Table, Ident) Checked(Handle, #Table, ::hld::Table::ENTRY_##Ident, #Ident)

// Empty text leaves the string with no object; the old object is released only after the new one
// is in place.
void ReplaceString(ostrid::String* result, const std::string& text)
{
	ostrid::StringObject*& slot = result->ObjectSlot();
	ostrid::StringObject* old = slot;
	slot = text.empty() ? nullptr : MakeString(text);
	if (old != nullptr)
		ReleaseString(old);
}

// ---- GeListNodeFunctions ----

HLDAtom* GetClone(const HLDAtom* self, Int32, AliasTrans*)
{
	// Flags and alias translation are ignored; the copy is loose, linked nowhere.
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetClone);
	return node != nullptr ? HandleOf<HLDAtom>(CloneTree(node)) : nullptr;
}

Bool CopyTo(const HLDAtom* self, HLDAtom* destination, Int32, AliasTrans*)
{
	const Node* source = STANDIN_NODE(self, GeListNodeFunctions, CopyTo);
	Node* target = STANDIN_NODE(destination, GeListNodeFunctions, CopyTo);
	// Only nodes of the same type copy; copying a node onto itself succeeds and changes nothing.
	if (source == nullptr || target == nullptr || source->type != target->type)
		return false;
	if (source == target)
		return true;
	// One inside the other: replacing the target's children would free or grow what is being copied.
	if (IsAncestorOrSelf(target, source) || IsAncestorOrSelf(source, target))
		return false;
	return CopyContents(source, target);
}

Int32 GetType(const HLDAtom* self)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetType);
	return node != nullptr ? node->type : 0;
}

Bool AtomIsInstanceOf(const HLDAtom* self, Int32 type)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, IsInstanceOf);
	return node != nullptr && IsInstanceOf(node, type);
}

Bool Message(HLDAtom* self, Int32 type, void* data)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, Message);
	if (node == nullptr)
		return false;
	// A node without a message route answers every message with true.
	return node->route.message ? node->route.message(node, type, data) : true;
}

// The container entry of a one-level id; null for deeper ids.
bool FirstLevelOf(const DescID* id, Int32* first)
{
	// Only an id of exactly one level names a container entry.
	const std::vector<libraries::Level> levels = libraries::LevelsOf(id);
	if (levels.size() != 1)
		return false;
	*first = levels[0].id;
	return true;
}

// A route that refuses ends the call; one that sets PARAM_GET in the flags has answered. Otherwise
// the value comes from the container entry of the id's single level, and a missing entry fails.
Bool GetParameter(HLDAtom* self, const DescID* id, GeData* value, Int32 flags)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetParameter);
	if (node == nullptr)
		return false;
	if (node->route.get)
	{
		if (!node->route.get(node, id, value, &flags))
			return false;
		if ((flags & DESCFLAGS_GET_PARAM_GET) != 0)
			return true;
	}
	Int32 first = 0;
	if (!FirstLevelOf(id, &first))
		return false;
	const containers::ValueRecord* stored = containers::FindValue(&node->data, first);
	return stored != nullptr && containers::CopyValue(stored, containers::RecordOf(value));
}

// Same order as GetParameter: the route, then, unless it set PARAM_SET, the container entry of the
// id's single level.
Bool SetParameter(HLDAtom* self, const DescID* id, const GeData* value, Int32 flags)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, SetParameter);
	if (node == nullptr)
		return false;
	if (node->route.set)
	{
		if (!node->route.set(node, id, value, &flags))
			return false;
		if ((flags & DESCFLAGS_SET_PARAM_SET) != 0)
			return true;
	}
	Int32 first = 0;
	return FirstLevelOf(id, &first) && containers::SetValue(&node->data, first, containers::RecordOf(value));
}

// A handle that is no node is tried as a registry entry first, so walking a registry list reports
// no trap.
GeListNode* GetNext(const GeListNode* self)
{
	// Registry entries are elements of the host's lists too.
	if (void* next = nullptr; NodeOf(self) == nullptr && registry::NextEntry(self, &next))
		return static_cast<GeListNode*>(next);
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetNext);
	return node != nullptr ? HandleOf<GeListNode>(node->next) : nullptr;
}

GeListNode* GetDown(const GeListNode* self)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetDown);
	return node != nullptr ? HandleOf<GeListNode>(node->firstChild) : nullptr;
}

// A node never goes below itself; the host refuses such an insertion.
bool CanInsert(const Node* node, const Node* place, const char* function)
{
	if (node == nullptr || place == nullptr)
		return false;
	if (IsAncestorOrSelf(node, place))
	{
		ReportTrap("GeListNodeFunctions", -1, std::string(function) + " would place a node below itself");
		return false;
	}
	return node->kind != NodeKind::Document && node->kind != NodeKind::ListHead;
}

void InsertUnder(GeListNode* self, GeListNode* parent)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, InsertUnder);
	Node* under = STANDIN_NODE(parent, GeListNodeFunctions, InsertUnder);
	if (!CanInsert(node, under, "InsertUnder"))
		return;
	// Detach comes first so the node leaves its old list before Link puts it into the new one.
	Detach(node);
	Link(node, under, nullptr);
}

void InsertAfter(GeListNode* self, GeListNode* reference)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, InsertAfter);
	Node* after = STANDIN_NODE(reference, GeListNodeFunctions, InsertAfter);
	// Inserting a node after itself is ignored; the node takes the reference's parent, which may
	// be null.
	if (node == after || !CanInsert(node, after, "InsertAfter"))
		return;
	Detach(node);
	Link(node, after->parent, after);
}

void InsertUnderLast(GeListNode* self, GeListNode* parent)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, InsertUnderLast);
	Node* under = STANDIN_NODE(parent, GeListNodeFunctions, InsertUnderLast);
	if (!CanInsert(node, under, "InsertUnderLast"))
		return;
	Detach(node);
	Link(node, under, under->lastChild);
}

// The nearest list head above, by parent links only; owners are not followed.
GeListNode* GetListHead(const GeListNode* self)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetListHead);
	for (const Node* n = node != nullptr ? node->parent : nullptr; n != nullptr; n = n->parent)
		if (n->kind == NodeKind::ListHead)
			return HandleOf<GeListNode>(const_cast<Node*>(n));
	return nullptr;
}

BaseDocument* GetDocument(const GeListNode* self)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetDocument);
	return node != nullptr ? HandleOf<BaseDocument>(DocumentOf(node)) : nullptr;
}

ostrid::String* GetName(const BaseList2D* self, ostrid::String* result)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetName);
	// A node with no name, or a dead handle, gives a string with no object.
	ReplaceString(result, node != nullptr ? node->name : std::string());
	return result;
}

void SetName(BaseList2D* self, const ostrid::String* name)
{
	if (Node* node = STANDIN_NODE(self, GeListNodeFunctions, SetName))
		node->name = TextOf(name->Object());
}

Bool GetNBit(const GeListNode* self, Int32 bit)
{
	const Node* node = STANDIN_NODE(self, GeListNodeFunctions, GetNBit);
	return node != nullptr && node->numberedBits.count(bit) != 0;
}

// True when the bit changed.
Bool ChangeNBit(GeListNode* self, Int32 bit, Int32 control)
{
	Node* node = STANDIN_NODE(self, GeListNodeFunctions, ChangeNBit);
	if (node == nullptr)
		return false;
	const bool set = node->numberedBits.count(bit) != 0;
	bool wanted = set;
	switch (control)
	{
		case 1:
			wanted = true;
			break;
		case 2:
			wanted = false;
			break;
		case 3:
			wanted = !set;
			break;
		default:
			return false;
	}
	if (wanted)
		node->numberedBits.insert(bit);
	else
		node->numberedBits.erase(bit);
	return wanted != set;
}

// ---- atom arrays ----

struct AtomList
{
	std::vector<HLDAtom*> atoms;
};

AtomArray* AtomArrayAlloc()
{
	void* block = memory::Allocate(sizeof(AtomList), false, &ARRAY_LOCATION);
	return block != nullptr ? reinterpret_cast<AtomArray*>(new (block) AtomList) : nullptr;
}

void AtomArrayFree(AtomArray* array)
{
	auto* list = reinterpret_cast<AtomList*>(array);
	list->~AtomList();
	memory::Release(list);
}

Int32 AtomArrayGetCount(const AtomArray* array)
{
	return static_cast<Int32>(reinterpret_cast<const AtomList*>(array)->atoms.size());
}

HLDAtom* AtomArrayGetIndex(const AtomArray* array, Int32 index)
{
	const auto& atoms = reinterpret_cast<const AtomList*>(array)->atoms;
	// An index out of range gives null.
	return index >= 0 && static_cast<size_t>(index) < atoms.size() ? atoms[static_cast<size_t>(index)] : nullptr;
}

void AtomArrayAppend(AtomArray* array, HLDAtom* atom)
{
	reinterpret_cast<AtomList*>(array)->atoms.push_back(atom);
}

// ---- BaseList2DFunctions ----

void SetAllBits(BaseList2D* self, Int32 bits)
{
	if (Node* node = STANDIN_NODE(self, BaseList2DFunctions, SetAllBits))
		node->bits = bits;
}

Int32 GetAllBits(const BaseList2D* self)
{
	const Node* node = STANDIN_NODE(self, BaseList2DFunctions, GetAllBits);
	return node != nullptr ? node->bits : 0;
}

void Free(BaseList2D* self)
{
	if (Node* node = STANDIN_NODE(self, BaseList2DFunctions, Free))
		FreeNode(node);
}

// Adding merges the given entries in; otherwise the whole container is replaced, and since that
// copies the source's id, the node's own id is put back.
void SetData(BaseList2D* self, const BaseContainer* data, Bool add)
{
	Node* node = STANDIN_NODE(self, BaseList2DFunctions, SetData);
	if (node == nullptr)
		return;
	const Int32 ownId = node->data.id;
	if (add)
		containers::MergeContainer(containers::RecordOf(data), &node->data);
	else if (containers::CopyContainer(containers::RecordOf(data), &node->data))
		node->data.id = ownId;
}

BaseContainer* GetDataInstance(const BaseList2D* self)
{
	Node* node = STANDIN_NODE(self, BaseList2DFunctions, GetDataInstance);
	// A pointer into the node itself, valid as long as the node lives.
	return node != nullptr ? reinterpret_cast<BaseContainer*>(&node->data) : nullptr;
}

NodeData* GetNodeData(const GeListNode* self, Int32)
{
	const Node* node = STANDIN_NODE(self, BaseList2DFunctions, GetNodeData);
	return node != nullptr ? node->nodeData : nullptr;
}

#undef STANDIN_NODE

} // namespace

AtomArray* NewAtomArray()
{
	return AtomArrayAlloc();
}

void AppendAtom(AtomArray* array, HLDAtom* atom)
{
	AtomArrayAppend(array, atom);
}

// Unlike the entry, null is accepted here.
void FreeAtomArray(AtomArray* array)
{
	if (array != nullptr)
		AtomArrayFree(array);
}

std::vector<HLDAtom*> AtomsOf(const AtomArray* array)
{
	// A copy of the handles at the time of the call.
	return array != nullptr ? reinterpret_cast<const AtomList*>(array)->atoms : std::vector<HLDAtom*>{};
}

Node* NewDocument()
{
	// A document is made together with the list head it owns; when the list head cannot be made,
	// the document is released again.
	Node* document = Allocate(NODETYPE_DOCUMENT, NodeKind::Document, {});
	if (document == nullptr)
		return nullptr;
	document->objectHead = Allocate(NODETYPE_LISTHEAD, NodeKind::ListHead, {});
	if (document->objectHead == nullptr)
	{
		Release(document);
		return nullptr;
	}
	document->objectHead->owner = document;
	return document;
}

// Objects also count as INSTANCETYPE_OBJECT, added after the given base types.
Node* NewNode(Int32 type, NodeKind kind, const std::vector<Int32>& baseTypes)
{
	std::vector<Int32> types = baseTypes;
	if (kind == NodeKind::Object)
		types.push_back(INSTANCETYPE_OBJECT);
	return Allocate(type, kind, types);
}

// Detaching first relinks the siblings; then the whole subtree goes.
void FreeNode(Node* node)
{
	if (node == nullptr)
		return;
	Detach(node);
	FreeTree(node);
}

Node* ObjectHead(Node* document)
{
	return document != nullptr ? document->objectHead : nullptr;
}

// The handle is only compared as an address and never read, so a stale or foreign pointer just
// gives null.
Node* NodeOf(const void* handle)
{
	LiveNodes& live = Live();
	std::lock_guard lock(live.mutex);
	auto found = live.nodes.find(static_cast<const Node*>(handle));
	return found != live.nodes.end() ? const_cast<Node*>(*found) : nullptr;
}

UInt64 IdentityOf(const void* handle)
{
	const Node* node = NodeOf(handle);
	return node != nullptr ? node->identity : 0;
}

// Identity 0 never resolves; the node must lie in the given document, and a null document matches
// only nodes outside any document; type 0 accepts any type.
Node* Resolve(UInt64 identity, const void* document, Int32 instanceType)
{
	if (identity == 0)
		return nullptr;
	Node* node = nullptr;
	{
		LiveNodes& live = Live();
		std::lock_guard lock(live.mutex);
		auto found = live.byIdentity.find(identity);
		if (found == live.byIdentity.end())
			return nullptr;
		node = found->second;
	}
	if (DocumentOf(node) != document)
		return nullptr;
	return instanceType == 0 || IsInstanceOf(node, instanceType) ? node : nullptr;
}

// Follows parents, and owners where there is no parent, until a document; null for a node in no
// document.
Node* DocumentOf(const Node* node)
{
	for (const Node* n = node; n != nullptr; n = n->parent != nullptr ? n->parent : n->owner)
		if (n->kind == NodeKind::Document)
			return const_cast<Node*>(n);
	return nullptr;
}

bool IsInstanceOf(const Node* node, Int32 type)
{
	if (node->type == type)
		return true;
	for (Int32 base : node->baseTypes)
		if (base == type)
			return true;
	return false;
}

containers::ContainerRecord* DataOf(Node* node)
{
	return &node->data;
}

Int32 TypeOf(const Node* node)
{
	return node->type;
}

void SetRoute(Node* node, ParameterRoute route)
{
	node->route = std::move(route);
}

bool SendMessage(Node* node, Int32 type, void* data)
{
	return Message(HandleOf<HLDAtom>(node), type, data);
}

void SetBitsOf(Node* node, Int32 bits)
{
	node->bits = bits;
}

Int32 BitsOf(const Node* node)
{
	return node->bits;
}

bool CopyNodeContents(const Node* source, Node* destination)
{
	return CopyContents(source, destination);
}

bool SetParameterOf(Node* node, const DescID* id, const GeData* value)
{
	return SetParameter(HandleOf<HLDAtom>(node), id, value, 0);
}

void SetNodeData(Node* node, NodeData* data)
{
	node->nodeData = data;
}

NodeData* NodeDataOf(const Node* node)
{
	return node->nodeData;
}

ostrid::Int LiveNodeCount()
{
	LiveNodes& live = Live();
	std::lock_guard lock(live.mutex);
	return static_cast<ostrid::Int>(live.nodes.size());
}

Node* FirstChildOf(const Node* node)
{
	return node != nullptr ? node->firstChild : nullptr;
}

// A parent wins over a predecessor: the node becomes its first child; otherwise it goes right
// after the predecessor. Both null is refused by CanInsert.
bool PlaceNode(Node* node, Node* parent, Node* predecessor)
{
	Node* place = parent != nullptr ? parent : predecessor;
	if (node == place || !CanInsert(node, place, "PlaceNode"))
		return false;
	Detach(node);
	if (parent != nullptr)
		Link(node, parent, nullptr);
	else
		Link(node, predecessor->parent, predecessor);
	return true;
}

Extension* ExtensionOf(const Node* node)
{
	return node->extension;
}

void SetExtension(Node* node, Extension* extension)
{
	delete node->extension;
	node->extension = extension;
}

// A list head or document above the node reads as no parent, so top-level objects answer null.
Node* ParentOf(const Node* node)
{
	Node* parent = node->parent;
	return parent != nullptr && parent->kind != NodeKind::ListHead && parent->kind != NodeKind::Document ? parent
																										 : nullptr;
}

Node* NextOf(const Node* node)
{
	return node->next;
}

NodeKind KindOf(const Node* node)
{
	return node->kind;
}

Node* CloneNode(const Node* node)
{
	return CloneTree(node);
}

// A loose node with an owner counts as inside the owner's document for DocumentOf and Resolve.
void SetOwner(Node* node, Node* owner)
{
	node->owner = owner;
}

const std::string& NameOf(const Node* node)
{
	return node->name;
}

void SetNameOf(Node* node, const std::string& name)
{
	node->name = name;
}

} // namespace scene

// Puts this file's functions into the GeListNode and BaseList2D tables; IsInstanceOf goes to
// AtomIsInstanceOf, which takes a handle rather than a node.
void RegisterSceneEntries()
{
	using namespace scene;
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetClone, GetClone);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, CopyTo, CopyTo);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetType, GetType);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, IsInstanceOf, AtomIsInstanceOf);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, Message, Message);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetParameter, GetParameter);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, SetParameter, SetParameter);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetNext, GetNext);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetDown, GetDown);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, InsertUnder, InsertUnder);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, InsertAfter, InsertAfter);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, InsertUnderLast, InsertUnderLast);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetListHead, GetListHead);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetDocument, GetDocument);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetName, GetName);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, SetName, SetName);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, AtomArrayAlloc, AtomArrayAlloc);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, AtomArrayFree, AtomArrayFree);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, AtomArrayGetCount, AtomArrayGetCount);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, AtomArrayGetIndex, AtomArrayGetIndex);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, AtomArrayAppend, AtomArrayAppend);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, GetNBit, GetNBit);
	STANDIN_IMPLEMENT_ENTRY(GeListNodeFunctions, ChangeNBit, ChangeNBit);

	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, SetAllBits, SetAllBits);
	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, GetAllBits, GetAllBits);
	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, SetData, SetData);
	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, GetDataInstance, GetDataInstance);
	STANDIN_IMPLEMENT_ENTRY(BaseList2DFunctions, GetNodeData, GetNodeData);
}

} // namespace standin
