/*
 * Implements the containers' out-of-line members as forwards to the host's container table.
 * Construction hands the host an own id and an optional source to copy, destruction flushes
 * through the host, and assignment is the host's copy. The typed look-ups check for an absent
 * entry before reading it, and the clamps read a value, bound it and write it back.
 * BrowseContainer keeps a host cursor that each step replaces, with null marking that nothing is
 * left.
 */
#include "hld_basecontainer.h"

#include <algorithm>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

BaseContainer::BaseContainer()
{
	hld::BaseContainerFunctions::Construct(this, -1, nullptr);
}

BaseContainer::BaseContainer(Int32 id)
{
	hld::BaseContainerFunctions::Construct(this, id, nullptr);
}

BaseContainer::BaseContainer(const BaseContainer& source)
{
	hld::BaseContainerFunctions::Construct(this, -1, &source);
}

BaseContainer::~BaseContainer()
{
	hld::BaseContainerFunctions::FlushAll(this);
}

void BaseContainer::FlushAll()
{
	hld::BaseContainerFunctions::FlushAll(this);
}

BaseContainer& BaseContainer::operator=(const BaseContainer& source)
{
	// The copy's boolean answer is dropped: assignment answers this container whatever the host
	// reports.
	source.CopyTo(this, COPYFLAGS_NONE, nullptr);
	return *this;
}

Bool BaseContainer::operator==(const BaseContainer& other) const
{
	return hld::BaseContainerFunctions::Compare(this, &other);
}

Bool BaseContainer::operator!=(const BaseContainer& other) const
{
	return !hld::BaseContainerFunctions::Compare(this, &other);
}

BaseList2D* BaseContainer::GetObjectLink(Int32 id, const BaseDocument* document) const
{
	return GetLink(id, document, INSTANCETYPE_OBJECT);
}

BaseList2D* BaseContainer::GetLink5702(Int32 id, const BaseDocument* document) const
{
	return GetLink(id, document, INSTANCETYPE_5702);
}

// The host may answer an absent id with null rather than an empty value; neither may be read through.
BaseLink* BaseContainer::GetBaseLink(Int32 id) const
{
	const GeData* value = GetData(id);
	return value != nullptr ? value->GetBaseLink() : nullptr;
}

CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 type) const
{
	const GeData* value = GetData(id);
	return value != nullptr ? value->GetCustomDataType(type) : nullptr;
}

Int32 BaseContainer::GetType(Int32 id) const
{
	const GeData* value = GetDataPointer(id);
	return value != nullptr ? value->GetType() : GEDATATYPE_NONE;
}

namespace
{

// The lower bound first, so that with min above max the result is max.
Float Clamp(Float value, Float min, Float max)
{
	return std::min(max, std::max(min, value));
}

} // namespace

void BaseContainer::ClampFloat(Int32 id, Float min, Float max)
{
	// An absent entry reads as 0.0, so ClampFloat(id, 2, 5) on an empty container stores 2.
	SetFloat(id, Clamp(GetFloat(id, 0.0), min, max));
}

void BaseContainer::ClampVector(Int32 id, const Vector64& min, const Vector64& max)
{
	const Vector64 value = GetVector(id, Vector64());
	// Each axis is clamped on its own: a value of (-1, 3, 9) with min (0, 0, 0) and max (5, 5, 5)
	// stores (0, 3, 5).
	SetVector(id, Vector64{Clamp(value.x, min.x, max.x), Clamp(value.y, min.y, max.y), Clamp(value.z, min.z, max.z)});
}

BrowseContainer::BrowseContainer(const BaseContainer* container) : _container(container), _position(nullptr)
{
	Reset();
}

void BrowseContainer::Reset()
{
	// The starting step passes no outputs and no cursor and keeps only the cursor the host
	// answers; null then means there is nothing to deliver.
	_position = _container != nullptr
					? hld::BaseContainerFunctions::BrowseStep(_container, nullptr, nullptr, nullptr)
					: nullptr;
}

Bool BrowseContainer::GetNext(Int32* id, GeData** value)
{
	if (_position == nullptr)
		return false;
	// Each step fills the outputs from the current cursor and answers the following one. The entry
	// whose step makes the cursor null is still delivered, so false comes only on the call after
	// it.
	_position = hld::BaseContainerFunctions::BrowseStep(_container, id, value, _position);
	return true;
}
