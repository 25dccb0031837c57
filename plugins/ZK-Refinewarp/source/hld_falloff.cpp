/*
 * Out-of-line members of the falloff wrappers. The sampler's copy refuses a null destination, and
 * its two by-value entries return a default-built matrix or record when the library lacks them. A
 * plug-in's own falloff class gets neutral defaults. Its registration fills the host's 384-byte
 * record, gets the class object from the allocator and hands the record to the host.
 */
#include "hld_falloff.h"

#include "hld_general.h"
#include "hld_resource.h"

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

Bool FalloffSampler::CopyTo(FalloffSampler* destination)
{
	// A null destination is refused here, so the library is never asked to copy into nothing.
	if (destination == nullptr)
		return false;
	return hld::LibFalloff::CopyTo(this, destination);
}

Matrix64 FalloffSampler::Entry40()
{
	Matrix64 matrix;
	// Find gives null when the library or this entry is missing; the default-built matrix is then
	// returned as it is.
	if (const auto entry = hld::LibFalloff::Entry40_Entry::Find())
		entry(&matrix, this);
	return matrix;
}

FalloffDataRecord FalloffSampler::Entry56()
{
	FalloffDataRecord record;
	// The record starts at the host defaults set by its member initializers and comes back
	// unchanged when the entry is missing.
	if (const auto entry = hld::LibFalloff::Entry56_Entry::Find())
		entry(&record, this);
	return record;
}

Bool FalloffData::Operation1(Int, Int, Int)
{
	return true;
}

Bool FalloffData::Operation2(Int, Int, Int)
{
	return true;
}

void FalloffData::Sample(Int, Int, Int, ostrid::Float64* weight)
{
	if (weight != nullptr)
		*weight = 1.0;
}

void FalloffData::Operation4(Int, Int, Int)
{
}

Int FalloffData::Operation5(Int, Int, Int)
{
	return 0;
}

Bool FalloffData::Operation6(Int, Int, Int)
{
	return true;
}

Int FalloffData::Operation7(Int, Int, Int)
{
	return 0;
}

void FalloffData::Operation8(Int, Int, Int)
{
}

void FalloffData::Operation9(Int, Int, Int)
{
}

Bool FalloffData::Operation10(Int, Int, Int)
{
	return true;
}

Bool FalloffData::Operation11(Int, Int, Int)
{
	return true;
}

Bool RegisterFalloff(Int32 id, const ostrid::String& name, Int32 info, FalloffDataAllocator allocator,
					 const ostrid::String& descriptionName)
{
	// The description is registered before the allocator runs, so a failed description leaves
	// nothing to undo.
	if (!descriptionName.IsEmpty() && !RegisterDescription(id, descriptionName, nullptr))
		return false;
	if (allocator == nullptr)
		return false;

	FalloffRegistration record{};
	record.allocator = allocator;
	// The allocator sees the record being filled, with only the allocator field set and every
	// other byte zero from the value-initialization.
	record.classObject = allocator(&record, info);
	if (record.classObject == nullptr)
		return false;
	record.info = info;
	record.destructor = &DestroyBaseData;
// Each thunk field is set to the TypeThunk of the member of the same name, head list, zero word,
// then tail list, which is the order the layout asserts in the header check.
#define HLD_FILL_FALLOFF_ENTRY(Offset, Method, Ret, Params) record.Method = &hld::TypeThunk<&FalloffData::Method>::Call;
	HLD_FALLOFF_ENTRIES_HEAD(HLD_FILL_FALLOFF_ENTRY)
	record.zeroWord = nullptr;
	HLD_FALLOFF_ENTRIES_TAIL(HLD_FILL_FALLOFF_ENTRY)
#undef HLD_FILL_FALLOFF_ENTRY
	FalloffData* const object = record.classObject;
	// The host gets the record's address and its size; on refusal the class object is destroyed
	// here with the same callback the record names.
	if (GeRegisterPlugin(PLUGINTYPE_FALLOFF, id, name, &record, static_cast<Int32>(sizeof(record))))
		return true;
	DestroyBaseData(object);
	return false;
}
