/*
 * Keeps a selection of non-negative indices as a sorted array of inclusive segments, with at least
 * one unselected index between neighbours, grown by Reserve. Plug-ins reach it through the
 * BaseSelectFunctions entries, which check each handle with SelectionOf and report a trap when it
 * fails. The host reaches it through NewSelection, Select, Assign and the readers, which cast
 * without checking, so callers must pass live handles. RegisterSelectionEntries binds the entries
 * into the tables, with CopyTo and GetCount in the 14000 generation.
 */
#include "selections.h"

#include "hld_baseselect.h"
#include "hldos_generations.h"
#include "memory.h"
#include "tables.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace standin::selections
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::UChar;

namespace
{

// Labels passed with each allocation: the selection record, its segment array and ToArray's byte
// array.
const ostrid::SourceLocation SELECTION_LOCATION{"stand-in selection", 0, nullptr};
const ostrid::SourceLocation SEGMENTS_LOCATION{"stand-in selection segments", 0, nullptr};
const ostrid::SourceLocation ARRAY_LOCATION{"stand-in selection array", 0, nullptr};

// Marks a live selection, so a stray handle traps instead of being read as one.
constexpr ostrid::UInt32 LIVE = 0x5e1ec7ed;

// An inclusive range with first <= last.
struct Segment
{
	Int32 first;
	Int32 last;
};

// Only the first count segments are in use, and count <= capacity; NewSelection sets only live, so
// count, capacity and segments start as Allocate leaves them.
struct Selection
{
	ostrid::UInt32 live;
	Int32 count;
	Int32 capacity;
	Segment* segments;
};

// Null is tested first and ownership before the live mark, so the mark is only read from memory
// the allocator handed out.
Selection* SelectionOf(const BaseSelect* handle, ostrid::Int entry, const char* function)
{
	auto* selection = reinterpret_cast<Selection*>(const_cast<BaseSelect*>(handle));
	if (selection == nullptr || !memory::Owns(selection) || selection->live != LIVE)
	{
		ReportTrap("BaseSelectFunctions", entry, std::string(function) + " on a handle that is no live selection");
		return nullptr;
	}
	return selection;
}

// The first segment whose last index is not below `index`.
Segment* FirstReaching(Selection* selection, Int32 index)
{
	// Works because the segments are sorted and their last values rise; with {1-2, 4-6}, index 5
	// and index 3 both give 4-6, and index 9 gives the end.
	return std::lower_bound(selection->segments, selection->segments + selection->count, index,
							[](const Segment& s, Int32 i) { return s.last < i; });
}

// Grows to at least count and at least double, so capacity 4 asked for 5 becomes 8; on failure the
// old array and capacity stay.
bool Reserve(Selection* selection, Int32 count)
{
	if (count <= selection->capacity)
		return true;
	const Int32 capacity = std::max(count, selection->capacity * 2);
	void* grown = memory::Reallocate(selection->segments, static_cast<Int>(capacity) * Int(sizeof(Segment)),
									 &SEGMENTS_LOCATION);
	if (grown == nullptr)
		return false;
	selection->segments = static_cast<Segment*>(grown);
	selection->capacity = capacity;
	return true;
}

// Returns true when the index is already selected, and false for a negative index or when there is
// no memory.
bool Add(Selection* selection, Int32 index)
{
	if (index < 0)
		return false;
	Segment* at = FirstReaching(selection, index);
	Segment* end = selection->segments + selection->count;
	if (at != end && at->first <= index)
		return true;
	// The segment before `at` ends just below the index.
	const bool joinsBefore = at != selection->segments && (at - 1)->last == index - 1;
	// The max test keeps index + 1 from overflowing.
	const bool joinsAfter = at != end && index < std::numeric_limits<Int32>::max() && at->first == index + 1;
	// The index fills the gap between two segments: {1-2, 4-6} plus 3 becomes {1-6}, and `at` is
	// removed.
	if (joinsBefore && joinsAfter)
	{
		(at - 1)->last = at->last;
		std::memmove(at, at + 1, static_cast<size_t>(end - at - 1) * sizeof(Segment));
		--selection->count;
	}
	else if (joinsBefore)
		(at - 1)->last = index;
	else if (joinsAfter)
		at->first = index;
	else
	{
		// The offset is kept because Reserve may move the array, so `at` is rebuilt from it.
		const auto position = at - selection->segments;
		if (!Reserve(selection, selection->count + 1))
			return false;
		at = selection->segments + position;
		std::memmove(at + 1, at, static_cast<size_t>(selection->count - position) * sizeof(Segment));
		*at = {index, index};
		++selection->count;
	}
	return true;
}

// Frees the array rather than only zeroing count, so capacity is 0 again.
void Clear(Selection* selection)
{
	memory::Release(selection->segments);
	selection->segments = nullptr;
	selection->count = 0;
	selection->capacity = 0;
}

// ---- BaseSelectFunctions ----

BaseSelect* Alloc()
{
	return NewSelection();
}

// A null handle is ignored silently; a non-null stray handle traps and is not freed.
void Free(BaseSelect* handle)
{
	if (handle != nullptr && SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_Free, "Free") != nullptr)
		FreeSelection(handle);
}

Int32 GetSegments(const BaseSelect* handle)
{
	const Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_GetSegments, "GetSegments");
	// A bad handle counts as 0 segments.
	return selection != nullptr ? selection->count : 0;
}

Bool SelectEntry(BaseSelect* handle, Int32 index)
{
	Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_Select, "Select");
	// False for a bad handle, a negative index or no memory.
	return selection != nullptr && Add(selection, index);
}

void DeselectAllEntry(BaseSelect* handle)
{
	if (Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_DeselectAll, "DeselectAll"))
		Clear(selection);
}

Bool IsSelected(const BaseSelect* handle, Int32 index)
{
	Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_IsSelected, "IsSelected");
	if (selection == nullptr || index < 0)
		return false;
	const Segment* at = FirstReaching(selection, index);
	return at != selection->segments + selection->count && at->first <= index;
}

// The 14000 table's copy: the destination's segments become the source's, or stay as they were when there is no
// memory for them.
Bool CopyTo(const BaseSelect* source, BaseSelect* destination)
{
	const Selection* from = SelectionOf(source, hld::api14000::BaseSelectFunctions::ENTRY_CopyTo, "CopyTo");
	Selection* to = SelectionOf(destination, hld::api14000::BaseSelectFunctions::ENTRY_CopyTo, "CopyTo");
	if (from == nullptr || to == nullptr)
		return false;
	// Copying a selection onto itself is already done, and it keeps memcpy from overlapping.
	if (from == to)
		return true;
	if (!Reserve(to, from->count))
		return false;
	if (from->count > 0)
		std::memcpy(to->segments, from->segments, static_cast<size_t>(from->count) * sizeof(Segment));
	to->count = from->count;
	return true;
}

// The 14000 table's count of selected indices.
Int32 GetCount(const BaseSelect* handle)
{
	const Selection* selection = SelectionOf(handle, hld::api14000::BaseSelectFunctions::ENTRY_GetCount, "GetCount");
	if (selection == nullptr)
		return 0;
	// Sums in Int and clamps, so {1-2, 4-6} gives 5 and a total past Int32 max gives Int32 max.
	Int count = 0;
	for (Int32 i = 0; i < selection->count; ++i)
		count += Int(selection->segments[i].last) - selection->segments[i].first + 1;
	return static_cast<Int32>(std::min<Int>(count, std::numeric_limits<Int32>::max()));
}

// Returns count bytes, 1 for each selected index below count; at least one byte is allocated, so
// count 0 still yields a buffer.
UChar* ToArray(const BaseSelect* handle, Int32 count)
{
	const Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_ToArray, "ToArray");
	if (selection == nullptr || count < 0)
		return nullptr;
	auto* bytes = static_cast<UChar*>(memory::Allocate(std::max<Int>(count, 1), true, &ARRAY_LOCATION));
	if (bytes == nullptr)
		return nullptr;
	for (Int32 s = 0; s < selection->count; ++s)
	{
		const Segment& segment = selection->segments[s];
		// The segments are sorted, so none after this one can reach below count.
		if (segment.first >= count)
			break;
		// Clips a segment that runs past the array; with count 5, segment 4-6 marks only index 4.
		const Int32 last = std::min(segment.last, count - 1);
		std::memset(bytes + segment.first, 1, static_cast<size_t>(last - segment.first + 1));
	}
	return bytes;
}

// A segment wholly past `largest` is skipped; one that reaches past it ends at `largest`.
Bool GetRange(const BaseSelect* handle, Int32 segment, Int32 largest, Int32* first, Int32* last)
{
	const Selection* selection = SelectionOf(handle, hld::BaseSelectFunctions::ENTRY_GetRange, "GetRange");
	if (selection == nullptr || segment < 0 || segment >= selection->count)
		return false;
	const Segment& s = selection->segments[segment];
	if (s.first > largest)
		return false;
	*first = s.first;
	*last = std::min(s.last, largest);
	return true;
}

} // namespace

BaseSelect* NewSelection()
{
	auto* selection = static_cast<Selection*>(memory::Allocate(sizeof(Selection), true, &SELECTION_LOCATION));
	if (selection == nullptr)
		return nullptr;
	selection->live = LIVE;
	return reinterpret_cast<BaseSelect*>(selection);
}

void FreeSelection(BaseSelect* handle)
{
	if (handle == nullptr)
		return;
	// The mark is cleared before release, so the handle no longer passes the live check.
	auto* selection = reinterpret_cast<Selection*>(handle);
	Clear(selection);
	selection->live = 0;
	memory::Release(selection);
}

// The source is not checked; when the copy's array cannot be reserved, the new selection is freed
// and null returned.
BaseSelect* CopySelection(const BaseSelect* handle)
{
	const auto* source = reinterpret_cast<const Selection*>(handle);
	BaseSelect* copyHandle = NewSelection();
	if (copyHandle == nullptr)
		return nullptr;
	auto* copy = reinterpret_cast<Selection*>(copyHandle);
	if (!Reserve(copy, source->count))
	{
		FreeSelection(copyHandle);
		return nullptr;
	}
	if (source->count > 0)
		std::memcpy(copy->segments, source->segments, static_cast<size_t>(source->count) * sizeof(Segment));
	copy->count = source->count;
	return copyHandle;
}

// The same test as SelectionOf, without reporting a trap.
bool IsLive(const BaseSelect* handle)
{
	const auto* selection = reinterpret_cast<const Selection*>(handle);
	return selection != nullptr && memory::Owns(selection) && selection->live == LIVE;
}

std::vector<std::pair<Int32, Int32>> Segments(const BaseSelect* handle)
{
	const auto* selection = reinterpret_cast<const Selection*>(handle);
	std::vector<std::pair<Int32, Int32>> segments;
	for (Int32 s = 0; s < selection->count; ++s)
		segments.emplace_back(selection->segments[s].first, selection->segments[s].last);
	return segments;
}

// The loop counter is Int, so a segment ending at Int32 max does not overflow on the last
// increment.
std::vector<Int32> Indices(const BaseSelect* handle)
{
	std::vector<Int32> indices;
	for (const auto& [first, last] : Segments(handle))
		for (Int index = first; index <= last; ++index)
			indices.push_back(static_cast<Int32>(index));
	return indices;
}

bool Select(BaseSelect* handle, Int32 index)
{
	return Add(reinterpret_cast<Selection*>(handle), index);
}

void DeselectAll(BaseSelect* handle)
{
	Clear(reinterpret_cast<Selection*>(handle));
}

// Checks every segment before touching the selection: {0-2, 4-5} is taken, while {0-2, 3-5} is
// refused because 3 <= 2 + 1 would make neighbours touch.
bool Assign(BaseSelect* handle, const std::vector<std::pair<Int32, Int32>>& segments)
{
	for (size_t s = 0; s < segments.size(); ++s)
	{
		const auto [first, last] = segments[s];
		if (first < 0 || last < first || (s > 0 && Int{first} <= Int{segments[s - 1].second} + 1))
			return false;
	}
	if (segments.size() > static_cast<size_t>(std::numeric_limits<Int32>::max()))
		return false;
	auto* selection = reinterpret_cast<Selection*>(handle);
	const auto count = static_cast<Int32>(segments.size());
	// On failure the selection keeps its old segments.
	if (!Reserve(selection, count))
		return false;
	for (Int32 s = 0; s < count; ++s)
		selection->segments[s] = {segments[static_cast<size_t>(s)].first, segments[static_cast<size_t>(s)].second};
	selection->count = count;
	return true;
}

} // namespace standin::selections

namespace standin
{

// The second name is the local function; Select and DeselectAll bind to the checking entry
// versions, not the host-side ones.
void RegisterSelectionEntries()
{
	using namespace selections;
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, GetSegments, GetSegments);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, Select, SelectEntry);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, DeselectAll, DeselectAllEntry);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, IsSelected, IsSelected);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, ToArray, ToArray);
	STANDIN_IMPLEMENT_ENTRY(BaseSelectFunctions, GetRange, GetRange);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(14000, BaseSelectFunctions, CopyTo, CopyTo);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(14000, BaseSelectFunctions, GetCount, GetCount);
}

} // namespace standin
