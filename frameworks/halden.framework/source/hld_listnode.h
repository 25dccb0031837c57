// Nodes as plug-ins hold them: handles of host nodes. Every atom has a type, answers messages and parameters by
// description id; a list node has a place in a list or tree and a document; a named list element has a name, a
// container of parameters and a word of bits. Atom arrays are the host's lists of atoms.
#pragma once

#include "hld_basecontainer.h"
#include "hld_ids.h"
#include "hldos.h"

enum NBITCONTROL : ostrid::Int32
{
	NBITCONTROL_SET = 1,
	NBITCONTROL_CLEAR = 2,
	NBITCONTROL_TOGGLE = 3,
};

enum DESCFLAGS_GET : ostrid::Int32
{
	DESCFLAGS_GET_NONE = 0,
	// Set by a node data's GetDParameter that produced the value itself.
	DESCFLAGS_GET_PARAM_GET = 2,
};

enum DESCFLAGS_SET : ostrid::Int32
{
	DESCFLAGS_SET_NONE = 0,
	// Set by a node data's SetDParameter that stored the value itself.
	DESCFLAGS_SET_PARAM_SET = 2,
	DESCFLAGS_SET_USERINTERACTION = 4,
	DESCFLAGS_SET_DONTCHECKMINMAX = 8,
	DESCFLAGS_SET_FORCESET = 128,
};

class HLDAtom
{
public:
	HLDAtom() = delete;
	~HLDAtom() = delete;

	// A new node that the caller owns; null on failure.
	HLDAtom* GetClone(COPYFLAGS flags, AliasTrans* translator) const
	{
		return hld::GeListNodeFunctions::GetClone(this, flags, translator);
	}
	ostrid::Bool CopyTo(HLDAtom* destination, COPYFLAGS flags, AliasTrans* translator) const
	{
		return hld::GeListNodeFunctions::CopyTo(this, destination, flags, translator);
	}
	ostrid::Int32 GetType() const { return hld::GeListNodeFunctions::GetType(this); }
	ostrid::Bool IsInstanceOf(ostrid::Int32 type) const { return hld::GeListNodeFunctions::IsInstanceOf(this, type); }
	ostrid::Bool Message(ostrid::Int32 type, void* data = nullptr)
	{
		return hld::GeListNodeFunctions::Message(this, type, data);
	}

	ostrid::Bool GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags)
	{
		return hld::GeListNodeFunctions::GetParameter(this, &id, &value, flags);
	}
	ostrid::Bool SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags)
	{
		return hld::GeListNodeFunctions::SetParameter(this, &id, &value, flags);
	}

	// Parameters by a one-level id: the default when the node has no such parameter. Writers answer the node's Bool.
	ostrid::Int32 GetParameterInt32(ostrid::Int32 id, ostrid::Int32 preset);
	ostrid::Bool GetParameterBool(ostrid::Int32 id, ostrid::Bool preset);
	ostrid::Float GetParameterFloat(ostrid::Int32 id, ostrid::Float preset);
	ostrid::Bool SetParameterInt32(ostrid::Int32 id, ostrid::Int32 value,
								   DESCFLAGS_SET flags = DESCFLAGS_SET_DONTCHECKMINMAX);
	ostrid::Bool SetParameterBool(ostrid::Int32 id, ostrid::Bool value,
								  DESCFLAGS_SET flags = DESCFLAGS_SET_DONTCHECKMINMAX);
	ostrid::Bool SetParameterFloat(ostrid::Int32 id, ostrid::Float value,
								   DESCFLAGS_SET flags = DESCFLAGS_SET_DONTCHECKMINMAX);
	// Reads a parameter into `value` (released first); false, with `value` empty, when the node has none.
	ostrid::Bool ReadParameter(ostrid::Int32 id, GeData& value);
	ostrid::Bool WriteParameter(ostrid::Int32 id, const GeData& value, DESCFLAGS_SET flags);

	// Sends message 1054802 with the value and answers the pointer the receiver wrote (null when none did).
	void* QueryMessage1054802(ostrid::Int32 value);
};

// The record of the messages that hand a receiver a value and a pointer, or ask it for a pointer.
struct MessagePointerRecord
{
	ostrid::Int32 value = 0;
	void* pointer = nullptr;
};

// An atom a link can point to.
class HLDAtomGoal : public HLDAtom
{
public:
	HLDAtomGoal() = delete;
	~HLDAtomGoal() = delete;
};

class GeListNode : public HLDAtomGoal
{
public:
	GeListNode() = delete;
	~GeListNode() = delete;

	GeListNode* GetNext() const { return hld::GeListNodeFunctions::GetNext(this); }
	GeListNode* GetDown() const { return hld::GeListNodeFunctions::GetDown(this); }
	// The head of the list this node lies in; the nodes of the list are its children.
	GeListNode* GetListHead() const { return hld::GeListNodeFunctions::GetListHead(this); }
	void InsertUnderLast(GeListNode* parent) { hld::GeListNodeFunctions::InsertUnderLast(this, parent); }
	// Inserts `node` as the first child of `parent` when one is given, else after `predecessor`, else after this node.
	void InsertNode(GeListNode* node, GeListNode* predecessor, GeListNode* parent);

	// The document the node lies in; null when it lies in none.
	BaseDocument* GetDocument() const { return hld::GeListNodeFunctions::GetDocument(this); }

	ostrid::Bool GetNBit(ostrid::Int32 bit) const { return hld::GeListNodeFunctions::GetNBit(this, bit); }
	ostrid::Bool ChangeNBit(ostrid::Int32 bit, NBITCONTROL control)
	{
		return hld::GeListNodeFunctions::ChangeNBit(this, bit, control);
	}

	// The plug-in's node data of the node; null for a node of the host.
	NodeData* GetNodeData(ostrid::Int32 index = 0) const { return hld::BaseList2DFunctions::GetNodeData(this, index); }
};

class BaseList2D : public GeListNode
{
public:
	BaseList2D() = delete;
	~BaseList2D() = delete;

	// Frees the node with everything below it and clears the pointer; nothing for null.
	static void Free(BaseList2D*& node);

	void SetAllBits(ostrid::Int32 bits) { hld::BaseList2DFunctions::SetAllBits(this, bits); }
	ostrid::Int32 GetAllBits() const { return hld::BaseList2DFunctions::GetAllBits(this); }
	// Clears every bit of the mask when any of them is set, else sets them all.
	void ToggleBit(ostrid::Int32 mask);

	// With `add` the entries are set into the node's container; without, they replace its contents.
	void SetData(const BaseContainer& data, ostrid::Bool add = true)
	{
		hld::BaseList2DFunctions::SetData(this, &data, add);
	}
	BaseContainer* GetDataInstance() { return hld::BaseList2DFunctions::GetDataInstance(this); }
	const BaseContainer* GetDataInstance() const { return hld::BaseList2DFunctions::GetDataInstance(this); }

	ostrid::String GetName() const;
	void SetName(const ostrid::String& name) { hld::GeListNodeFunctions::SetName(this, &name); }

	// For data type 1001073 and a given atom only: places the atom beside this node and links it from the parameter.
	void SetLinkParameter(ostrid::Int32 id, ostrid::Int32 dataType, HLDAtomGoal* atom);

	// The host's comparison of the custom data (type 200000275) the two nodes keep at 2117, a's handed first; a node
	// without such data, or without a container, hands the host null.
	static ostrid::Bool CompareCustomData2117(const BaseList2D* a, const BaseList2D* b);

	// Entry 13 with one value (flags 0, or 0x40000000) or with an array of values.
	static void* Entry13Value(ostrid::Int32 value);
	static void* Entry13ValueFlagged(ostrid::Int32 value);
	static void* Entry13Values(const ostrid::Int32* values, ostrid::Int32 count);
};

class AtomArray
{
public:
	AtomArray() = delete;
	~AtomArray() = delete;

	static AtomArray* Alloc() { return hld::GeListNodeFunctions::AtomArrayAlloc(); }
	// Frees the array (not its atoms) and clears the pointer; nothing for null.
	static void Free(AtomArray*& array);

	ostrid::Int32 GetCount() const { return hld::GeListNodeFunctions::AtomArrayGetCount(this); }
	// Null outside the array.
	HLDAtom* GetIndex(ostrid::Int32 index) const { return hld::GeListNodeFunctions::AtomArrayGetIndex(this, index); }
	void Append(HLDAtom* atom) { hld::GeListNodeFunctions::AtomArrayAppend(this, atom); }
};

namespace hld
{

// Frees a node of any handle kind and clears the caller's pointer; nothing for null.
template <typename T>
void FreeNode(T*& node)
{
	BaseList2D* freed = node;
	node = nullptr;
	BaseList2D::Free(freed);
}

// The free-and-clear members of the host classes no code calls; nothing for null.
inline void FreeUncalledFirst(void*& object)
{
	FreeAndClear<&UncalledClassFunctions::FreeFirst_Entry::Call>(object);
}
inline void FreeUncalledSecond(void*& object)
{
	FreeAndClear<&UncalledClassFunctions::FreeSecond_Entry::Call>(object);
}
inline void FreeDialogSecond(void*& object)
{
	FreeAndClear<&DialogFunctions::FreeSecond_Entry::Call>(object);
}

// A record of two words, either of which entry 45 of the dialog sub-table's second class takes as its second
// argument.
struct WordPair
{
	Int first = 0;
	Int second = 0;
};
inline Int DialogSecondEntry45First(void* object, const WordPair& pair, Int third, Int fourth)
{
	return DialogFunctions::Entry45(object, pair.first, third, fourth);
}
inline Int DialogSecondEntry45Second(void* object, const WordPair& pair, Int third, Int fourth)
{
	return DialogFunctions::Entry45(object, pair.second, third, fourth);
}

} // namespace hld
