/*
 * Frees selections and their second records through the host after clearing the caller's pointer,
 * and writes and reads a selection as Int32 file records, one (first, last) pair per segment.
 */
#include "hld_baseselect.h"

#include "hld_hyperfile.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

void BaseSelect::Free(BaseSelect*& selection)
{
	BaseSelect* value = selection;
	selection = nullptr;
	hld::BaseSelectFunctions::Free(value);
}

void BaseSelect::FreeSecond(void*& record)
{
	void* value = record;
	record = nullptr;
	hld::BaseSelectFunctions::FreeSecond(value);
}

ostrid::Bool WriteBaseSelect(BaseSelect* selection, HyperFile* file)
{
	const ostrid::Int32 count = selection->GetSegments();
	if (!file->WriteInt32(0) || !file->WriteInt32(count))
		return false;
	for (ostrid::Int32 segment = 0; segment < count; ++segment)
	{
		ostrid::Int32 first = 0;
		ostrid::Int32 last = -1;
		// The largest Int32 leaves the last index unlimited; a refused segment falls back to (0,
		// -1), which a read selects nothing for.
		if (!selection->GetRange(segment, 2147483647, &first, &last))
		{
			first = 0;
			last = -1;
		}
		if (!file->WriteInt32(first) || !file->WriteInt32(last))
			return false;
	}
	return true;
}

ostrid::Bool ReadBaseSelect(BaseSelect* selection, HyperFile* file)
{
	ostrid::Int32 version = -1;
	if (!file->ReadInt32(&version) || version < 0)
		return true;
	// From here the old selection is gone even if a later record fails; a count of 3 followed by
	// only two readable pairs selects just those two segments.
	selection->DeselectAll();
	ostrid::Int32 count = 0;
	if (!file->ReadInt32(&count))
		return true;
	for (ostrid::Int32 segment = 0; segment < count; ++segment)
	{
		ostrid::Int32 first = 0;
		ostrid::Int32 last = -1;
		if (!file->ReadInt32(&first) || !file->ReadInt32(&last))
			return true;
		if (first < 0)
			continue;
		// Counted in 64 bits: a segment that ends at the largest Int32 ends.
		for (ostrid::Int index = first; index <= last; ++index)
			selection->Select(static_cast<ostrid::Int32>(index));
	}
	return true;
}
