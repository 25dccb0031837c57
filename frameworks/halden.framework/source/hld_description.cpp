/*
 * Implements DescLevel matching and the DescID wrapper, whose record is started, copied, compared,
 * walked and freed only through the description library. Each public constructor starts the record
 * with DescIdInit or hands it to a construct entry. The destructor always frees it with
 * DescIdFree. Optional entries are looked up with Find(); when one is absent, the method falls
 * back to a copy, a one-level empty id, or no change. The depth and prefix walks stop at
 * DESCID_MAX_DEPTH even if the library keeps answering levels.
 */
#include "hld_description.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

namespace lib = hld::LibDescription;

namespace
{

// What an id reads as without the library, and past its end.
const DescLevel EMPTY_LEVEL;

} // namespace

Bool DescLevel::operator==(const DescLevel& other) const
{
	if (id != other.id)
		return false;
	// Here the ids are already equal, so {0,5,0} against {0,0,0} is false: the second is empty and
	// the first is not.
	if (IsEmpty() || other.IsEmpty())
		return IsEmpty() && other.IsEmpty();
	// A zero type or creator is a wildcard, so {4,7,0} equals {4,0,9}, but {4,7,0} differs from
	// {4,8,0}.
	if (dtype != 0 && other.dtype != 0 && dtype != other.dtype)
		return false;
	return creator == 0 || other.creator == 0 || creator == other.creator;
}

DescID::DescID()
{
	lib::DescIdInit(this);
}

DescID::DescID(const DescID& source)
{
	// The record must be started before DescIdCopy writes into it.
	lib::DescIdInit(this);
	lib::DescIdCopy(&source, this);
}

DescID::DescID(Int32 id) : DescID(DescLevel(id, 0, 0)) {}

DescID::DescID(const DescLevel& level)
{
	BuildSingle(level);
}

void DescID::BuildSingle(const DescLevel& level)
{
	lib::DescIdInit(this);
	lib::DescIdSetSingle(this, &level);
}

DescID::DescID(const DescLevel& first, const DescLevel& second) : DescID(first)
{
	lib::DescIdPush(this, &second);
}

DescID::DescID(const DescLevel& first, const DescLevel& second, const DescLevel& third) : DescID(first, second)
{
	lib::DescIdPush(this, &third);
}

DescID::DescID(const DescID& source, Int value)
{
	// Find answers null when the loaded library has no such entry, and the id then becomes a plain
	// copy of source.
	if (const auto construct = lib::DescIdConstruct416_Entry::Find())
	{
		construct(this, &source, value);
		return;
	}
	lib::DescIdInit(this);
	lib::DescIdCopy(&source, this);
}

DescID::~DescID()
{
	lib::DescIdFree(this);
}

DescID& DescID::operator=(const DescID& source)
{
	// Self-assignment is skipped, so the library never copies a record onto itself.
	if (this != &source)
		lib::DescIdCopy(&source, this);
	return *this;
}

Bool DescID::operator==(const DescID& other) const
{
	return lib::DescIdCompare(&other, this);
}

const DescLevel& DescID::operator[](Int32 position) const
{
	const DescLevel* level = lib::DescIdGetLevel(this, position);
	// The static empty level keeps the returned reference valid when the library answers null.
	return level != nullptr ? *level : EMPTY_LEVEL;
}

void DescID::SetSingle(const DescLevel& level)
{
	lib::DescIdSetSingle(this, &level);
}

void DescID::PushId(const DescLevel& level)
{
	lib::DescIdPush(this, &level);
}

// A library that never answers a level of id 0 must not keep the walk going: it ends at the deepest id the library
// builds.
Int32 DescID::GetDepth() const
{
	Int32 depth = 0;
	while (depth < hld::DESCID_MAX_DEPTH && (*this)[depth].id != 0)
		++depth;
	return depth;
}

Bool DescID::IsPartOf(const DescID& other, Int32* count) const
{
	Int32 equal = 0;
	while (equal < hld::DESCID_MAX_DEPTH)
	{
		const DescLevel& level = (*this)[equal];
		// The walk stops at this id's first level of id 0 or at the first level that does not
		// match other.
		if (level.id == 0 || other[equal] != level)
			break;
		++equal;
	}
	if (count != nullptr)
		*count = equal;
	// For this = [5,7] and other = [5,7,9], equal is 2 and level 2 has id 0, so the answer is
	// true. For this = [5,8], equal is 1 and level 1 has id 8, so the answer is false and count is
	// 1.
	return equal > 0 && (equal == hld::DESCID_MAX_DEPTH || (*this)[equal].id == 0);
}

// One named result, so that it is built in the caller's storage: a copy would be another round through the
// library.
DescID DescID::Derive224(Int32 value) const
{
	// The Unset record is only zero-filled storage. The fallback BuildSingle starts it through
	// DescIdInit.
	DescID result{Unset{}};
	if (const auto derive = lib::DescIdDerive224_Entry::Find())
		derive(&result, this, value);
	else
		result.BuildSingle(EMPTY_LEVEL);
	return result;
}

DescID DescID::Derive248(Int value) const
{
	DescID result{Unset{}};
	if (const auto derive = lib::DescIdDerive248_Entry::Find())
		derive(this, &result, value);
	else
		result.BuildSingle(DescLevel());
	return result;
}

DescID& DescID::Apply408(Int value)
{
	const auto apply = lib::DescIdEntry408_Entry::Find();
	if (apply == nullptr)
		return *this;
	// The temporary is freed through DescIdFree when the method returns. The caller gets this id
	// back.
	DescID temporary{Unset{}};
	apply(&temporary, this, value);
	return *this;
}

void Description::Free(Description*& description)
{
	if (description == nullptr)
		return;
	// Without a Free entry the pointer is left as it is.
	if (const auto release = lib::Free_Entry::Find())
	{
		release(&description);
		description = nullptr;
	}
}

Bool Description::Entry32(void* pointer, Bool flag)
{
	return pointer != nullptr && lib::Entry32(this, pointer, flag);
}

Bool Description_Register(Int32 pluginId, const ostrid::String& resourceName, LocalResource* resource)
{
	return lib::Register(pluginId, &resourceName, static_cast<void*>(resource));
}

namespace hld
{

void DescriptionEntry368(void** result, Int value)
{
	// Without the entry, a non-null result slot is set to null so the caller never reads an unset
	// pointer.
	if (const auto fill = LibDescription::Entry368_Entry::Find())
		fill(result, value);
	else if (result != nullptr)
		*result = nullptr;
}

} // namespace hld
