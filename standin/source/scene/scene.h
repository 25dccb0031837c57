// The host's scene: one node model for documents, objects, tags and plug-in nodes.
//
// A node has a type, the instance types it answers to, a name, a container of parameters, a word of bits and
// numbered bits, its place in a tree (parent, siblings, children) and an identity that is never reused. A document
// owns the list head under which its top-level objects lie; a node lies in the document it finally hangs under. The
// node's address is the handle plug-ins hold; the host refuses handles of nodes that are no longer alive.
//
// Parameters go to the node's route first (a plug-in node's GetDParameter and SetDParameter, or a test's): when it
// answers false the access fails, when it sets the PARAM flag it has done the work itself; otherwise the host reads
// or writes the container entry of the id's first level.
#pragma once

#include "containers.h"
#include "hld_ids.h"

#include <functional>
#include <string>
#include <vector>

namespace standin::scene
{

using ostrid::Int32;
using ostrid::UInt64;

enum class NodeKind
{
	Document,
	Object,
	Tag,
	PluginNode,
	ListHead,
};

// Node types the host chooses; objects also answer to the object instance type (INSTANCETYPE_OBJECT).
inline constexpr Int32 NODETYPE_DOCUMENT = 1000900;
inline constexpr Int32 NODETYPE_LISTHEAD = 1000901;

// The flags a route sets when it produced or stored the value itself.
inline constexpr Int32 DESCFLAGS_GET_PARAM_GET = 2;
inline constexpr Int32 DESCFLAGS_SET_PARAM_SET = 2;

struct Node;

struct ParameterRoute
{
	std::function<bool(Node* node, const DescID* id, GeData* value, Int32* flags)> get;
	std::function<bool(Node* node, const DescID* id, const GeData* value, Int32* flags)> set;
	// Without one, every message is answered true.
	std::function<bool(Node* node, Int32 type, void* data)> message;
};

// New nodes belong to the caller until inserted; null when memory is short. A document comes with its list head.
Node* NewDocument();
Node* NewNode(Int32 type, NodeKind kind, const std::vector<Int32>& baseTypes = {});
// Frees the node, everything below it and what it owns; it leaves its list first.
void FreeNode(Node* node);

// The list head under which a document's top-level objects lie.
Node* ObjectHead(Node* document);

template <typename T>
T* HandleOf(Node* node)
{
	return reinterpret_cast<T*>(node);
}
// The live node of a handle; null for anything else.
Node* NodeOf(const void* handle);
// 0 for a handle that is not a live node.
UInt64 IdentityOf(const void* handle);
// The live node of an identity when it lies in `document` (null: in no document) and answers to the instance type
// (0: any); null otherwise.
Node* Resolve(UInt64 identity, const void* document, Int32 instanceType);
// The document a node lies in (a document lies in itself); null for none.
Node* DocumentOf(const Node* node);
bool IsInstanceOf(const Node* node, Int32 type);
containers::ContainerRecord* DataOf(Node* node);
Int32 TypeOf(const Node* node);

void SetRoute(Node* node, ParameterRoute route);
// What a plug-in's call of HLDAtom::Message or SetParameter on the node does: through its route first, then (for a
// parameter the route left) into its container.
bool SendMessage(Node* node, Int32 type, void* data);
bool SetParameterOf(Node* node, const DescID* id, const GeData* value);
// What the host's CopyTo copies of a node: its name, container, state and what lies below it; false when memory is
// short. Plug-in data is the caller's to copy.
bool CopyNodeContents(const Node* source, Node* destination);
// A node's bits (BaseList2D::GetAllBits); bit value 2 marks an active object.
inline constexpr Int32 BIT_ACTIVE = 2;
void SetBitsOf(Node* node, Int32 bits);
Int32 BitsOf(const Node* node);
void SetNodeData(Node* node, NodeData* data);
// Null for a node without plug-in data.
NodeData* NodeDataOf(const Node* node);

// Nodes alive now.
ostrid::Int LiveNodeCount();

// The first child of a node; null for none.
Node* FirstChildOf(const Node* node);
// Moves `node` below `parent` as its first child, or after `predecessor` when no parent is given; false, with nothing
// moved, when the place is refused.
bool PlaceNode(Node* node, Node* parent, Node* predecessor);

// State a kind of node keeps beside the common node: an object's placement, tags and cache, a tag's elements. The
// node owns it: it goes with the node and is copied with it.
struct Extension
{
	virtual ~Extension() = default;
	// The state for `copy`, a new copy of the node; null when memory is short.
	virtual Extension* Clone(Node* copy) const = 0;
};
Extension* ExtensionOf(const Node* node);
// Takes `extension` and frees the one the node had.
void SetExtension(Node* node, Extension* extension);

// The node's place: its parent (null at the top of a document's list and for loose nodes), children and siblings.
Node* ParentOf(const Node* node);
Node* NextOf(const Node* node);
NodeKind KindOf(const Node* node);
// A copy of the node with everything below it, with identities of its own; null when memory is short.
Node* CloneNode(const Node* node);
// Places a node that lies in no list beside its owner, so it finds the owner's document (tags beside objects).
void SetOwner(Node* node, Node* owner);
const std::string& NameOf(const Node* node);
void SetNameOf(Node* node, const std::string& name);

// Atom arrays the host fills for a plug-in (a command's result); the plug-in frees them. Null when memory is short.
AtomArray* NewAtomArray();
void AppendAtom(AtomArray* array, HLDAtom* atom);
// Nothing for null.
void FreeAtomArray(AtomArray* array);
// The atoms of an array a plug-in handed over.
std::vector<HLDAtom*> AtomsOf(const AtomArray* array);

} // namespace standin::scene
