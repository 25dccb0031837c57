/*
 * Implements the out-of-line members of the node handles: typed parameter reads and writes by
 * one-level description ids, list insertion, freeing that clears the caller's pointer, bit
 * toggling, naming, links and host entries passed through. Typed getters go through ReadParameter
 * and fall back to the caller's preset when the node has no parameter. Typed setters wrap the
 * value in GeData and go through WriteParameter.
 */
#include "hld_listnode.h"

#include "hld_description.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

Bool HLDAtom::ReadParameter(Int32 id, GeData& value)
{
	value.Free();
	Bool found;
	{
		const DescID descId(DescLevel(id, 0, 0));
		found = GetParameter(descId, value, DESCFLAGS_GET_NONE);
	}
	// Freed again on failure, so a false answer always comes with an empty value, whatever
	// GetParameter left in it.
	if (!found)
		value.Free();
	return found;
}

Bool HLDAtom::WriteParameter(Int32 id, const GeData& value, DESCFLAGS_SET flags)
{
	const DescID descId(DescLevel(id, 0, 0));
	return SetParameter(descId, value, flags);
}

Int32 HLDAtom::GetParameterInt32(Int32 id, Int32 preset)
{
	GeData value;
	return ReadParameter(id, value) ? value.GetInt32() : preset;
}

Bool HLDAtom::GetParameterBool(Int32 id, Bool preset)
{
	GeData value;
	// A Bool parameter is read as an integer, and any nonzero value counts as true.
	return ReadParameter(id, value) ? value.GetInt32() != 0 : preset;
}

Float HLDAtom::GetParameterFloat(Int32 id, Float preset)
{
	GeData value;
	return ReadParameter(id, value) ? value.GetFloat() : preset;
}

Bool HLDAtom::SetParameterInt32(Int32 id, Int32 value, DESCFLAGS_SET flags)
{
	return WriteParameter(id, GeData(value), flags);
}

Bool HLDAtom::SetParameterBool(Int32 id, Bool value, DESCFLAGS_SET flags)
{
	return WriteParameter(id, GeData(value), flags);
}

Bool HLDAtom::SetParameterFloat(Int32 id, Float value, DESCFLAGS_SET flags)
{
	return WriteParameter(id, GeData(value), flags);
}

void* HLDAtom::QueryMessage1054802(Int32 value)
{
	// The pointer starts null, so a message that no receiver fills answers null.
	MessagePointerRecord query{value, nullptr};
	Message(MSG_1054802, &query);
	return query.pointer;
}

void GeListNode::InsertNode(GeListNode* node, GeListNode* predecessor, GeListNode* parent)
{
	if (node == nullptr)
		return;
	if (parent != nullptr)
		hld::GeListNodeFunctions::InsertUnder(node, parent);
	else
		hld::GeListNodeFunctions::InsertAfter(node, predecessor != nullptr ? predecessor : this);
}

void BaseList2D::Free(BaseList2D*& node)
{
	if (node == nullptr)
		return;
	hld::BaseList2DFunctions::Free(node);
	// Cleared after the host frees the node, so the caller's pointer cannot reach it again.
	node = nullptr;
}

void BaseList2D::ToggleBit(Int32 mask)
{
	const Int32 bits = GetAllBits();
	// Example: bits 0b0110 with mask 0b0011 share bit 0b0010, so both mask bits clear and the
	// result is 0b0100. Bits 0b0100 share none, so the result is 0b0111.
	SetAllBits((bits & mask) != 0 ? bits & ~mask : bits | mask);
}

ostrid::String BaseList2D::GetName() const
{
	ostrid::String name;
	hld::GeListNodeFunctions::GetName(this, &name);
	return name;
}

void BaseList2D::SetLinkParameter(Int32 id, Int32 dataType, HLDAtomGoal* atom)
{
	if (dataType != DATATYPE_1001073 || atom == nullptr)
		return;
	// The atom is placed after this node before the link is stored. Without a container, the atom
	// stays placed but unlinked.
	hld::GeListNodeFunctions::InsertAfter(static_cast<GeListNode*>(atom), this);
	if (BaseContainer* data = GetDataInstance())
		data->SetLink(id, atom);
}

namespace
{

const CustomDataType* CustomData2117(const BaseList2D* node)
{
	const BaseContainer* data = node != nullptr ? node->GetDataInstance() : nullptr;
	return data != nullptr ? data->GetCustomDataType(NODE_CUSTOMDATA_2117, DATATYPE_200000275) : nullptr;
}

} // namespace

Bool BaseList2D::CompareCustomData2117(const BaseList2D* a, const BaseList2D* b)
{
	return hld::GeneralFunctions::CompareCustomData(CustomData2117(a), CustomData2117(b));
}

void* BaseList2D::Entry13Value(Int32 value)
{
	// Hands the host the address of its one local value with count 1. The flagged variant differs
	// only in its first argument.
	return hld::BaseList2DFunctions::Entry13(0, &value, 1);
}

void* BaseList2D::Entry13ValueFlagged(Int32 value)
{
	return hld::BaseList2DFunctions::Entry13(0x40000000, &value, 1);
}

void* BaseList2D::Entry13Values(const Int32* values, Int32 count)
{
	return hld::BaseList2DFunctions::Entry13(0, values, count);
}

void AtomArray::Free(AtomArray*& array)
{
	if (array == nullptr)
		return;
	hld::GeListNodeFunctions::AtomArrayFree(array);
	array = nullptr;
}
