// Objects and tags of the host's scene: placements through the hierarchy, tags with element arrays, point, polygon
// and spline objects, caches, dirty counters and the dependence lists of generators, polygon neighbourhoods.
//
// An object keeps its local matrix; its global matrix is its parents' global matrix applied after it. Its tags lie
// beside it in order. Each object counts its changes per kind (matrix, data, cache): host calls that change it count
// themselves, and an edit of its container counts as a data change when the host next looks. A pass of the
// evaluation ends with EndPass, after which nothing counts as changed until the next change.
#pragma once

#include "hld_ids.h"
#include "hld_matrix.h"
#include "scene.h"

#include <cstddef>
#include <string>
#include <vector>

namespace standin::objects
{

using ostrid::Int32;

// The type of the host's spline objects; polygon and Null objects have the types plug-ins know (Opolygon, Onull).
inline constexpr Int32 OBJECT_SPLINE = 5101;

// Sets one of the object's mode words, as a plug-in's SetMode does; GetMode answers 1 for mode 2 until it is set.
void SetModeWord(scene::Node* object, Int32 mode, Int32 value);

// An object node of the type, with no tags; null when memory is short. Polygons and splines are point objects
// (INSTANCETYPE_POINTOBJECT) by their type, plug-in objects when `pointObject` says so.
scene::Node* NewObject(Int32 type, bool pointObject = false);
// A loose object (one without a parent) answers GetMg with this placement instead of its local matrix: the copy a
// deformer modifies stands where its source stands.
void SetPlacement(scene::Node* object, const Matrix64& placement);
// The generator's cache; the object takes `cache` (null drops it) and counts a cache change.
void SetCache(scene::Node* object, scene::Node* cache);
scene::Node* CacheOf(const scene::Node* object);
// Everything in the object's hierarchy (children, caches) counts as unchanged from here on.
void EndPass(scene::Node* object);
// Whether a generator marked the object as used by it. Touching an object also ends its pending change, as a pass
// does.
bool IsTouched(const scene::Node* object);

// The host's own hand on an object, for building and reading scenes; none of these calls a plug-in.
Matrix64 LocalMatrix(const scene::Node* object);
// Counts a matrix change.
void SetLocalMatrix(scene::Node* object, const Matrix64& matrix);
Matrix64 GlobalMatrix(const scene::Node* object);
// Point and polygon arrays made or resized (polygons < 0 leaves them; a spline gets tangents too); counts a data
// change. False when memory is short or the node is no object.
bool ResizeGeometry(scene::Node* object, Int32 points, Int32 polygons);
// The elements of the object's first tag of the type, with their number; null and 0 without one.
void* TagElements(const scene::Node* object, Int32 tagType, Int32* count);
// The object's tags in order.
std::vector<scene::Node*> TagsOf(const scene::Node* object);
// A new tag of the type with `count` zeroed elements, put after the object's last tag; null when memory is short or
// the node is no object.
scene::Node* AppendTag(scene::Node* object, Int32 tagType, Int32 count);
// What a tag's elements hold besides plain bytes: references the tag owns. `retain` runs on each element a copy of the
// tag takes over, `release` on each element the tag drops (when it is freed or shrunk).
struct ElementKeeping
{
	void (*retain)(void* element);
	void (*release)(void* element);
};
// AppendTag with elements of `elementSize` bytes kept as `keeping` says (null: plain bytes).
scene::Node* AppendKeptTag(scene::Node* object, Int32 tagType, ostrid::Int elementSize, Int32 count,
						   const ElementKeeping* keeping);
// Takes a tag off its object (counting a data change) and frees it; false for a node that is no tag.
bool FreeTag(scene::Node* tag);
// Frees every tag of the object; counts a data change when there was one.
void RemoveTags(scene::Node* object);
// Gives a tag `count` elements, the new ones zero; false, leaving it as it was, when memory is short or the node is
// no tag.
bool ResizeTagElements(scene::Node* tag, Int32 count);
// A tag's elements, their number and the bytes each takes; null and 0 for a node that is no tag or has none.
void* ElementsOfTag(const scene::Node* tag, Int32* count, ostrid::Int* elementSize);
// The object a tag lies on; null for a loose tag or a node that is no tag.
scene::Node* ObjectOfTag(const scene::Node* tag);

// The selections an object keeps: a point object (polygon or spline) its point selection and a second one (entries 59
// and 60) and its polygon selection, every object the polygon-edge selections of entries 104, 105 and 112.
enum class SelectionKind
{
	Point,
	SecondPoint,
	Edge104,
	Edge105,
	Edge112,
	Polygon,
};
inline constexpr size_t SELECTION_KINDS = 6;
bool KeepsSelection(const scene::Node* object, SelectionKind kind);
// The object's selection of the kind, made when first asked for; null when memory is short or the object keeps none
// of that kind.
BaseSelect* Selection(scene::Node* object, SelectionKind kind);
// The selection if it was made; null otherwise.
const BaseSelect* FindSelection(const scene::Node* object, SelectionKind kind);
// The SetDirty calls plug-ins made since the last ResetDirtyMarks, in order: the object's name at the time and the
// flags.
struct DirtyMark
{
	std::string object;
	Int32 flags;
};
const std::vector<DirtyMark>& DirtyMarks();
void ResetDirtyMarks();

// A variable tag of the type with `count` elements, made or resized; false when memory is short.
bool MakeTagElements(scene::Node* object, Int32 tagType, Int32 count);

// An n-gon the host keeps on a polygon object: the point indices of its outline in order, and the polygons it covers.
struct NgonRecord
{
	std::vector<Int32> outline;
	std::vector<Int32> polygons;
	bool operator==(const NgonRecord&) const = default;
};
// The object's n-gons, which go and are copied with it; empty for a node that is no object.
const std::vector<NgonRecord>& NgonsOf(const scene::Node* object);
// Replaces the object's n-gons; false for a node that is no object.
bool SetNgons(scene::Node* object, std::vector<NgonRecord> ngons);

} // namespace standin::objects
