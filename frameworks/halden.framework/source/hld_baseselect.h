// Selections: the host's sets of non-negative element indices (points, polygons or polygon edges of an object), kept
// as runs of consecutive indices that the host calls segments.
#pragma once

#include "hldos.h"

class HyperFile;

class BaseSelect
{
public:
	BaseSelect() = delete;
	~BaseSelect() = delete;

	// A new empty selection the caller owns; null when the host has none.
	static BaseSelect* Alloc() { return hld::BaseSelectFunctions::Alloc(); }
	// Hands the selection to the host, null included, and clears the pointer.
	static void Free(BaseSelect*& selection);

	ostrid::Int32 GetSegments() const { return hld::BaseSelectFunctions::GetSegments(this); }
	ostrid::Bool Select(ostrid::Int32 index) { return hld::BaseSelectFunctions::Select(this, index); }
	void DeselectAll() { hld::BaseSelectFunctions::DeselectAll(this); }
	ostrid::Bool IsSelected(ostrid::Int32 index) const { return hld::BaseSelectFunctions::IsSelected(this, index); }
	// One byte per index below `count`, non-zero where the index is selected, in a host array the caller frees with
	// the framework's memory free; null on failure.
	ostrid::UChar* ToArray(ostrid::Int32 count) const { return hld::BaseSelectFunctions::ToArray(this, count); }
	// The first and last index of a segment, the last limited to `largest`; false for a segment to skip.
	ostrid::Bool GetRange(ostrid::Int32 segment, ostrid::Int32 largest, ostrid::Int32* first,
						  ostrid::Int32* last) const
	{
		return hld::BaseSelectFunctions::GetRange(this, segment, largest, first, last);
	}

	// The host's second record of this family; freed and cleared like a selection.
	static void* AllocSecond() { return hld::BaseSelectFunctions::AllocSecond(); }
	static void FreeSecond(void*& record);
};

// A selection as records of a file, each an Int32: the version 0, the segment count n, then the first and last index
// of each segment. A segment the host refuses to give is written as (0, -1), so that the count stays right.
ostrid::Bool WriteBaseSelect(BaseSelect* selection, HyperFile* file);
// Reads such records into the selection, answering true whatever it read. A version that cannot be read or is
// negative leaves the selection as it was; otherwise the selection is cleared and takes the segments read, in order,
// up to the first record that cannot be read. A segment with a negative first index is skipped, and one whose last
// index lies before its first selects nothing.
ostrid::Bool ReadBaseSelect(BaseSelect* selection, HyperFile* file);
