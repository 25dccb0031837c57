/*
 * Plays the host's n-gon library. A translation object lives in host memory and carries a live
 * marker; Init binds it to a polygon object, AddNgon gathers n-gon records, and Commit hands them
 * to the object's store. The reader entries ignore translations and look the records up straight
 * from the object. Each translation handle goes through TranslationOf before use, so a freed or
 * foreign pointer is refused. Init must come before AddNgon and Commit, since both refuse a
 * translation with no bound object.
 */
#include "ngons.h"

#include "libraries.h"
#include "memory.h"
#include "objects.h"
#include "scene.h"

#include <new>
#include <utility>

namespace standin
{

namespace ngons
{

namespace
{

namespace LibNgon = hld::LibNgon;
using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

// Passed as the source location of every translation block taken from memory::Allocate.
const ostrid::SourceLocation NGON_LOCATION{"stand-in n-gons", 0, nullptr};

// Marks a live translation, so a stray handle is refused instead of read as one.
constexpr ostrid::UInt32 LIVE = 0x6e90e5e7;

// The state behind an NgonTranslation handle: the bound polygon node and the n-gons gathered since
// the last Init.
struct Translation
{
	// Wiped by Free before the destructor runs, so a later check of the same block does not find
	// the marker.
	ostrid::UInt32 live = LIVE;
	scene::Node* object = nullptr;
	std::vector<objects::NgonRecord> collected;
};

// Offsets logged by the recording entries; Calls returns it and Reset empties it.
std::vector<Int> g_calls;

// Hands the check to libraries::LiveObject with the entry's offset and name, and gives null for
// anything that is not a live translation.
Translation* TranslationOf(NgonTranslation* handle, Int offset, const char* function)
{
	return libraries::LiveObject<Translation>(handle, LIVE, "LibNgon", offset, function);
}

// The polygon object behind a handle, with its point and polygon counts; null for anything else.
scene::Node* PolygonObjectOf(const BaseObject* handle, Int32* points, Int32* polygons)
{
	// Only an object node of type Opolygon counts; for any other handle the counts are left as
	// they were.
	scene::Node* node = scene::NodeOf(handle);
	if (node == nullptr || scene::KindOf(node) != scene::NodeKind::Object || scene::TypeOf(node) != Opolygon)
		return nullptr;
	*points = 0;
	*polygons = 0;
	// A missing point or polygon tag counts as zero elements, so such an object accepts no index
	// in AddNgon.
	if (objects::TagElements(node, Tpoint, points) == nullptr)
		*points = 0;
	if (objects::TagElements(node, Tpolygon, polygons) == nullptr)
		*polygons = 0;
	return node;
}

// The object's n-gon at `index`; null when there is none.
const objects::NgonRecord* NgonAt(const BaseObject* handle, Int32 index)
{
	Int32 points = 0;
	Int32 polygons = 0;
	// The counts are unused here; the call serves to refuse handles that are not polygon objects
	// before the record store is read.
	const scene::Node* node = PolygonObjectOf(handle, &points, &polygons);
	if (node == nullptr || index < 0)
		return nullptr;
	const std::vector<objects::NgonRecord>& ngons = objects::NgonsOf(node);
	// Example: with 2 records, index 1 gives the second and index 2 gives null.
	return static_cast<size_t>(index) < ngons.size() ? &ngons[static_cast<size_t>(index)] : nullptr;
}

// True when each of the first `count` indices lies in [0, limit); true for a count of 0.
bool AllBelow(const Int32* indices, Int count, Int32 limit)
{
	for (Int i = 0; i < count; ++i)
		if (indices[i] < 0 || indices[i] >= limit)
			return false;
	return true;
}

// ---- the library's entries ----

NgonTranslation* Alloc()
{
	void* block = memory::Allocate(sizeof(Translation), false, &NGON_LOCATION);
	return block != nullptr ? reinterpret_cast<NgonTranslation*>(new (block) Translation) : nullptr;
}

void Free(NgonTranslation** copy, NgonTranslation*)
{
	if (copy == nullptr)
		return;
	// On success the caller's variable is set to null, so a second Free through it passes nullptr
	// and is refused.
	Translation* translation = TranslationOf(*copy, LibNgon::OFFSET_Free, "Free");
	if (translation == nullptr)
		return;
	translation->live = 0;
	translation->~Translation();
	memory::Release(translation);
	*copy = nullptr;
}

Bool Init(NgonTranslation* handle, BaseObject* object)
{
	Translation* translation = TranslationOf(handle, LibNgon::OFFSET_Init, "Init");
	Int32 points = 0;
	Int32 polygons = 0;
	// Both handles are checked before either is changed; on failure the translation keeps its
	// earlier binding and records.
	scene::Node* node = PolygonObjectOf(object, &points, &polygons);
	if (translation == nullptr || node == nullptr)
		return false;
	// Rebinding drops every record gathered before, committed or not.
	translation->object = node;
	translation->collected.clear();
	return true;
}

Bool AddNgon(NgonTranslation* handle, const Int32* outline, Int outlineCount, const Int32* polygons, Int polygonCount)
{
	Translation* translation = TranslationOf(handle, LibNgon::OFFSET_AddNgon, "AddNgon");
	if (translation == nullptr || translation->object == nullptr || scene::NodeOf(translation->object) == nullptr)
		return false;
	Int32 pointLimit = 0;
	Int32 polygonLimit = 0;
	// The limits are read from the object now, not at Init, so indices are tested against its
	// current point and polygon counts.
	if (PolygonObjectOf(scene::HandleOf<BaseObject>(translation->object), &pointLimit, &polygonLimit) == nullptr)
		return false;
	// Example: with 4 points and 2 polygons, outline {0,1,2,3} with polygons {0,1} is kept;
	// outline {0,1} (under 3 points) or polygon index 2 is refused and nothing is stored.
	if (outline == nullptr || outlineCount < 3 || polygons == nullptr || polygonCount < 1
		|| !AllBelow(outline, outlineCount, pointLimit) || !AllBelow(polygons, polygonCount, polygonLimit))
		return false;
	translation->collected.push_back(
		{std::vector<Int32>(outline, outline + outlineCount), std::vector<Int32>(polygons, polygons + polygonCount)});
	return true;
}

Bool Commit(NgonTranslation* handle)
{
	Translation* translation = TranslationOf(handle, LibNgon::OFFSET_Commit, "Commit");
	if (translation == nullptr || translation->object == nullptr || scene::NodeOf(translation->object) == nullptr)
		return false;
	// The collected list is not cleared here, so further AddNgon calls followed by another Commit
	// hand over the earlier records along with the new ones.
	return objects::SetNgons(translation->object, translation->collected);
}

Int32 GetNgonCount(const BaseObject* object)
{
	Int32 points = 0;
	Int32 polygons = 0;
	const scene::Node* node = PolygonObjectOf(object, &points, &polygons);
	// A handle that is not a polygon object gives 0, the same as an object without n-gons.
	return node != nullptr ? static_cast<Int32>(objects::NgonsOf(node).size()) : 0;
}

// The size of a list of the object's n-gon at `ngon`, and the index at `position` in it (`none` out of range).
using NgonList = std::vector<Int32> objects::NgonRecord::*;

// The pointer-to-member picks the list, so one routine serves both the outline and the polygon
// list.
Int32 ListLength(const BaseObject* object, Int32 ngon, NgonList list)
{
	const objects::NgonRecord* found = NgonAt(object, ngon);
	return found != nullptr ? static_cast<Int32>((found->*list).size()) : 0;
}

Int32 ListIndex(const BaseObject* object, Int32 ngon, Int32 position, NgonList list, Int32 none)
{
	const objects::NgonRecord* found = NgonAt(object, ngon);
	// A missing n-gon, a negative position and a position past the end all give `none`.
	if (found == nullptr || position < 0 || static_cast<size_t>(position) >= (found->*list).size())
		return none;
	return (found->*list)[static_cast<size_t>(position)];
}

Int32 GetOutlineLength(const BaseObject* object, Int32 ngon)
{
	return ListLength(object, ngon, &objects::NgonRecord::outline);
}

Int32 GetOutlinePoint(const BaseObject* object, Int32 ngon, Int32 position)
{
	return ListIndex(object, ngon, position, &objects::NgonRecord::outline, -1);
}

Int32 GetPolygonCount(const BaseObject* object, Int32 ngon)
{
	return ListLength(object, ngon, &objects::NgonRecord::polygons);
}

Int32 GetPolygon(const BaseObject* object, Int32 ngon, Int32 position)
{
	return ListIndex(object, ngon, position, &objects::NgonRecord::polygons, 0);
}

} // namespace

const std::vector<Int>& Calls()
{
	return g_calls;
}

void Reset()
{
	g_calls.clear();
}

} // namespace ngons

void RegisterNgonEntries()
{
	using namespace ngons;
	// The host libraries must be installed before entries can be set into them.
	libraries::InstallHostLibraries();
	// Every entry records its call; the ones the host plays are registered over them.
#define STANDIN_RECORDED_NGON_ENTRY(Library, Offset, Ident, Ret, Params)                                               \
	libraries::SetLibraryEntry(                                                                                        \
		::hld::Library::ID, Offset,                                                                                    \
		reinterpret_cast<void*>(                                                                                       \
			&libraries::RecordedEntry<&g_calls, Offset, ::hld::Library::Ident##_Entry::Function>::Answer));
	// Expands once for each LibNgon entry, installing a RecordedEntry that logs its offset to
	// g_calls.
	HLD_LIBRARY_ENTRIES_LibNgon(STANDIN_RECORDED_NGON_ENTRY)
#undef STANDIN_RECORDED_NGON_ENTRY
		STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, Alloc, ngons::Alloc);
	// Each played entry replaces the recording one at its offset, so calls to it are not logged in
	// g_calls.
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, Free, ngons::Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, Init, ngons::Init);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, AddNgon, ngons::AddNgon);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, Commit, ngons::Commit);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, GetNgonCount, ngons::GetNgonCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, GetOutlineLength, ngons::GetOutlineLength);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, GetOutlinePoint, ngons::GetOutlinePoint);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, GetPolygonCount, ngons::GetPolygonCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibNgon, GetPolygon, ngons::GetPolygon);
}

} // namespace standin
