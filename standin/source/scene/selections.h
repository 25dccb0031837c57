// Selections of element indices as the host keeps them: sorted, disjoint runs of consecutive non-negative indices
// (segments), neighbouring runs joined, everything on the host heap so the leak check sees a selection left behind.
#pragma once

#include "ostrid/apibase.h"

#include <vector>

class BaseSelect;

namespace standin::selections
{

using ostrid::Int32;

// A new empty selection; null when memory is short.
BaseSelect* NewSelection();
// Null does nothing.
void FreeSelection(BaseSelect* selection);
// A selection of the same indices; null when memory is short.
BaseSelect* CopySelection(const BaseSelect* selection);

// Whether the handle is a live selection of the host's.
bool IsLive(const BaseSelect* selection);

// The host's own hand on a selection, for building and reading scenes: the selected indices in increasing order,
// and the segments as (first, last) pairs.
std::vector<Int32> Indices(const BaseSelect* selection);
std::vector<std::pair<Int32, Int32>> Segments(const BaseSelect* selection);
// False when memory is short or the index is negative.
bool Select(BaseSelect* selection, Int32 index);
// Selects nothing.
void DeselectAll(BaseSelect* selection);
// Selects exactly the segments, given as Segments answers them: in increasing order, each first <= last, none
// touching the next. False, with the selection unchanged, when they are not or memory is short.
bool Assign(BaseSelect* selection, const std::vector<std::pair<Int32, Int32>>& segments);

} // namespace standin::selections
