/*
 * Implements n-gon storage and border words. Ngon owns two index arrays from the host allocator,
 * NgonEdge packs a polygon, a side and three flags into one word, and NgonEdgeList reads a border
 * of such words against an object's positions and polygons. CopyFrom and Set fill new arrays
 * before freeing the old ones, so the source may be the Ngon's own data. A failed allocation sets
 * the out-of-memory error. The library members defined here look up their host entry on each call
 * and answer a neutral value when it is missing.
 */
#include "hld_ngon.h"

#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h", &::ostrid::hostif::System::reference.header)

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::UInt32;

namespace
{

constexpr const ostrid::Char* LOCATION_NGON = "frameworks/halden.framework/source/hld_ngon.cpp";
// Every allocation of this file is charged to this one location.
const ostrid::SourceLocation NGON_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_NGON, __LINE__);

Int32* AllocIndices(Int32 count)
{
	// Sizes are multiplied in Int, so a large count cannot overflow Int32. For example, 600
	// million indices ask for 2.4e9 bytes.
	return static_cast<Int32*>(
		ostrid::hostif::System::Alloc(static_cast<Int>(count) * static_cast<Int>(sizeof(Int32)), NGON_LOCATION));
}

void FreeIndices(Int32*& indices)
{
	if (indices != nullptr)
		ostrid::hostif::System::Free(indices);
	// Clearing the pointer lets the failure paths free both slots without checking which of them
	// were allocated.
	indices = nullptr;
}

// Copies of `count` indices (and of `segmentCount` outline lengths when `segmentSource` is given, else one outline of
// all points), made before anything of the Ngon is freed so that the sources may be its own arrays. False, with
// nothing left allocated and the out-of-memory error current, when a block cannot be had.
Bool CopyArrays(Int32 count, const Int32* pointSource, Int32 segmentCount, const Int32* segmentSource, Int32** points,
				Int32** segments)
{
	*points = AllocIndices(count);
	*segments = *points != nullptr ? AllocIndices(segmentCount) : nullptr;
	// The second block is tried only when the first succeeded. Either one failing frees both,
	// because FreeIndices accepts null.
	if (*points == nullptr || *segments == nullptr)
	{
		FreeIndices(*points);
		FreeIndices(*segments);
		(void)ostrid::SetCurrentErrorOfType(NGON_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		return false;
	}
	std::memcpy(*points, pointSource, static_cast<size_t>(count) * sizeof(Int32));
	// Without outline lengths, the single length written is all the points, so segmentCount must
	// be at least 1, as Set passes it.
	if (segmentSource != nullptr)
		std::memcpy(*segments, segmentSource, static_cast<size_t>(segmentCount) * sizeof(Int32));
	else
		(*segments)[0] = count;
	return true;
}

} // namespace

// ---- Ngon ----

Ngon::Ngon(const CPolygon& polygon)
{
	// For a triangle c equals d, so a count of 3 copies only a, b and c.
	const Int32 corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
	(void)Set(polygon.c == polygon.d ? 3 : 4, 0, corners, nullptr);
}

Ngon::Ngon(const Ngon& other)
{
	(void)CopyFrom(&other);
}

Ngon& Ngon::operator=(const Ngon& other)
{
	(void)CopyFrom(&other);
	return *this;
}

Bool Ngon::Alloc(Int32 pointCount, Int32 segmentCount)
{
	Free();
	if (pointCount <= 0)
		return false;
	// A negative outline count is taken as 0: the Ngon gets points only, and segments stays null.
	segmentCount = std::max(segmentCount, 0);
	points = AllocIndices(pointCount);
	if (points != nullptr && segmentCount != 0)
		segments = AllocIndices(segmentCount);
	if (points == nullptr || (segmentCount != 0 && segments == nullptr))
	{
		Free();
		(void)ostrid::SetCurrentErrorOfType(NGON_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		return false;
	}
	// Counts are set only once every block exists, so a failure leaves zero counts that match the
	// null arrays.
	count = pointCount;
	segcount = segmentCount;
	return true;
}

void Ngon::Free()
{
	FreeIndices(points);
	FreeIndices(segments);
	count = 0;
	segcount = 0;
}

Bool Ngon::CopyFrom(const Ngon* source)
{
	// Copying itself returns early, because freeing first would destroy the source.
	if (source == this)
		return true;
	if (source == nullptr || source->points == nullptr || source->count <= 0)
	{
		Free();
		return true;
	}
	// A source without outline lengths is copied without them.
	Int32* newPoints = AllocIndices(source->count);
	// Example: a source with 5 points and segcount 0 copies as 5 points with null segments and
	// segcount 0.
	const bool withSegments = source->segments != nullptr && source->segcount > 0;
	Int32* newSegments = withSegments && newPoints != nullptr ? AllocIndices(source->segcount) : nullptr;
	if (newPoints == nullptr || (withSegments && newSegments == nullptr))
	{
		FreeIndices(newPoints);
		FreeIndices(newSegments);
		Free();
		(void)ostrid::SetCurrentErrorOfType(NGON_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		return false;
	}
	std::memcpy(newPoints, source->points, static_cast<size_t>(source->count) * sizeof(Int32));
	if (withSegments)
		std::memcpy(newSegments, source->segments, static_cast<size_t>(source->segcount) * sizeof(Int32));
	const Int32 newCount = source->count;
	const Int32 newSegcount = withSegments ? source->segcount : 0;
	// The old arrays are released only once the copy is complete.
	Free();
	points = newPoints;
	segments = newSegments;
	count = newCount;
	segcount = newSegcount;
	return true;
}

Bool Ngon::Set(Int32 pointCount, Int32 segmentCount, const Int32* pointArray, const Int32* segmentArray)
{
	if (pointArray == nullptr || pointCount <= 0)
	{
		Free();
		return true;
	}
	// Example: Set(6, 0, pts, nullptr) stores 6 points with segcount 1 and segments[0] = 6.
	const bool outlined = segmentArray != nullptr && segmentCount > 0;
	const Int32 newSegcount = outlined ? segmentCount : 1;
	Int32* newPoints = nullptr;
	Int32* newSegments = nullptr;
	// CopyArrays reads the sources before anything is freed, since they may be this Ngon's own
	// arrays.
	if (!CopyArrays(pointCount, pointArray, newSegcount, outlined ? segmentArray : nullptr, &newPoints, &newSegments))
	{
		Free();
		return false;
	}
	Free();
	points = newPoints;
	segments = newSegments;
	count = pointCount;
	segcount = newSegcount;
	return true;
}

Float64 Ngon::GetWinding(Int32 segment, const Vector64* positions, Matrix64* frame) const
{
	if (segment < 0 || segment >= segcount || segments == nullptr || points == nullptr || positions == nullptr
		|| frame == nullptr)
		return 0.0;
	Int start = 0;
	// The outline starts after the lengths of all earlier outlines. The sum is kept in Int, so
	// large lengths do not overflow.
	for (Int32 k = 0; k < segment; ++k)
		start += segments[k];
	const Int32 length = segments[segment];
	// Example: lengths 4 and 5 with count 8 put outline 1 at points 4 to 8. That runs past the
	// last point, so it gives 0 instead of reading beyond the array.
	if (length < 3 || start < 0 || start + length > count)
		return 0.0;
	const Int32* outline = points + start;

	// Only outline 0 builds the frame. Its normal sums the cross products of a fan of triangles
	// from the first point, so it points the way the outline faces.
	if (segment == 0)
	{
		const Vector64 q0 = positions[outline[0]];
		Vector64 n;
		for (Int32 k = 2; k < length; ++k)
			n = n + Cross(positions[outline[k - 1]] - q0, positions[outline[k]] - q0);
		const Float64 l = n.GetLength();
		const Vector64 u = l != 0.0 ? n * (1.0 / l) : Vector64{};
		Vector64 first;
		Vector64 second;
		// The two in-plane axes come from crossing the unit normal with a world axis that is not
		// its largest component, so the product does not collapse toward zero.
		if (std::abs(n.x) > std::abs(n.y) && std::abs(n.x) > std::abs(n.z))
		{
			first = Cross(Vector64{0.0, 1.0, 0.0}, u);
			second = Cross(u, first);
		}
		else if (std::abs(n.y) > std::abs(n.z))
		{
			first = Cross(u, Vector64{0.0, 0.0, 1.0});
			second = Cross(u, first);
		}
		else
		{
			second = Cross(u, Vector64{1.0, 0.0, 0.0});
			first = Cross(second, u);
		}
		*frame = ~Matrix64{Vector64{}, first, second, u};
	}

	// The frame maps each position into coordinates of the basis (first, second, u), so x and y
	// lie in the n-gon's plane.
	Float64 sum = 0.0;
	const auto planar = [&](Int32 i) { return *frame * positions[outline[i % length]]; };
	for (Int32 i = 0; i < length; ++i)
	{
		const Vector64 p0 = planar(i);
		const Vector64 p1 = planar(i + 1);
		const Vector64 p2 = planar(i + 2);
		// Each term is twice the signed area of three consecutive points, wrapping through i %
		// length. Example: the unit square (0,0), (1,0), (1,1), (0,1) adds 1 per step, for a sum
		// of 4.
		sum += p0.x * (p1.y - p2.y) + p1.x * (p2.y - p0.y) + p2.x * (p0.y - p1.y);
	}
	return sum;
}

// ---- NgonEdge ----

void NgonEdge::GetPoints(const CPolygon* polygons, Int32* first, Int32* second) const
{
	if (IsNoEdge())
	{
		*first = KEEP;
		*second = KEEP;
		return;
	}
	// Side k joins corner k and the next one, wrapping. For a triangle c equals d, so side 2 gives
	// c twice and side 3 joins c to a.
	const CPolygon& polygon = polygons[GetPolygon()];
	const Int32 corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
	*first = corners[GetSide()];
	*second = corners[(GetSide() + 1) % 4];
}

void NgonEdge::Set(Int32 polygon, Int32 side)
{
	// KEEP for both arguments changes nothing, not even the no-edge flag.
	if (polygon == KEEP && side == KEEP)
		return;
	const Int32 newPolygon = polygon == KEEP ? GetPolygon() : polygon;
	// A side of KEEP keeps the word's no-edge state, and -1 makes it a no-edge word.
	const bool noEdge = side == -1 || (side == KEEP && IsNoEdge());
	const Int32 newSide = side == KEEP ? GetSide() : side;
	// Anything wider would spill into the flags.
	if (newPolygon < 0 || static_cast<UInt32>(newPolygon) > POLYGON_MASK)
		return;
	if (!noEdge && (newSide < 0 || newSide > 3))
		return;
	// The outline-end and repeated flags survive, and the polygon goes to bits 2-28. Example:
	// polygon 5 with side 2 gives 5 << 2 | 2 = 22, plus the kept flags.
	if (noEdge)
		word = (word & (OUTLINE_END | REPEATED)) | NO_EDGE | static_cast<UInt32>(newPolygon) << 2;
	else
		word = (word & (OUTLINE_END | REPEATED)) | static_cast<UInt32>(newPolygon) << 2 | static_cast<UInt32>(newSide);
}

// ---- NgonEdgeList ----

Vector64 NgonEdgeList::GetNormal(const Vector64* positions, const CPolygon* polygons) const
{
	Vector64 sum;
	for (Int32 i = 0; i < count; ++i)
	{
		// REPEATED words are skipped, so each polygon counts once when MarkRepeats has set the
		// flags.
		if (edges[i].IsRepeated())
			continue;
		const CPolygon& p = polygons[edges[i].GetPolygon()];
		const Vector64 a = positions[p.a];
		const Vector64 b = positions[p.b];
		const Vector64 c = positions[p.c];
		// A quad's normal is the cross product of its diagonals, b-d and c-a. A triangle's uses
		// its two edges from a.
		sum = sum + (p.c == p.d ? Cross(b - a, c - a) : Cross(b - positions[p.d], c - a));
	}
	return sum.GetNormalized();
}

void NgonEdgeList::GetBoundingBox(const Vector64* positions, const CPolygon* polygons, Vector64* centre,
								  Vector64* halfSize) const
{
	bool any = false;
	Vector64 low;
	Vector64 high;
	const auto take = [&](const Vector64& v) {
		// The first corner seeds both bounds, so an empty list stays distinguishable from a box at
		// the origin.
		if (!any)
		{
			low = high = v;
			any = true;
			return;
		}
		low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
		high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
	};
	for (Int32 i = 0; i < count; ++i)
	{
		if (edges[i].IsRepeated())
			continue;
		const CPolygon& p = polygons[edges[i].GetPolygon()];
		take(positions[p.a]);
		take(positions[p.b]);
		take(positions[p.c]);
		if (p.d != p.c)
			take(positions[p.d]);
	}
	if (!any)
	{
		*centre = Vector64{};
		*halfSize = Vector64{};
		return;
	}
	*centre = (high + low) * 0.5;
	*halfSize = high - *centre;
}

Int32 NgonEdgeList::GetOutlineCount() const
{
	// The count is clamped at 0, so a negative count counts nothing.
	return static_cast<Int32>(
		std::count_if(edges, edges + std::max(count, 0), [](NgonEdge e) { return e.IsOutlineEnd(); }));
}

Int32 NgonEdgeList::GetOutlineLength(Int32 start) const
{
	if (start < 0 || start >= count)
		return -1;
	// Example: with outline ends at words 2 and 5 and count 7, start 3 gives 3 (words 3-5), and
	// start 6 finds no end and gives -1.
	for (Int32 i = start; i < count; ++i)
		if (edges[i].IsOutlineEnd())
			return i - start + 1;
	return -1;
}

Int32 NgonEdgeList::FindPolygon(Int32 polygon) const
{
	if (polygon < 0 || edges == nullptr)
		return -1;
	for (Int32 i = 0; i < count; ++i)
		if (edges[i].GetPolygon() == polygon)
			return i;
	return -1;
}

Int32 NgonEdgeList::GetOpenSides(Int32 polygon) const
{
	// No-edge words are skipped, and sides only reach bits 0-3, so bits 4-7 of the answer are
	// always set. Example: with sides 0 and 2 named, ~5 & 255 gives 250.
	Int32 named = 0;
	for (Int32 i = 0; i < count; ++i)
		if (!edges[i].IsNoEdge() && edges[i].GetPolygon() == polygon)
			named |= 1 << edges[i].GetSide();
	return ~named & 255;
}

Int32 NgonEdgeList::GetEdgeCount() const
{
	return static_cast<Int32>(
		std::count_if(edges, edges + std::max(count, 0), [](NgonEdge e) { return !e.IsNoEdge(); }));
}

Int32 NgonEdgeList::GetPolygonCount() const
{
	return static_cast<Int32>(
		std::count_if(edges, edges + std::max(count, 0), [](NgonEdge e) { return !e.IsRepeated(); }));
}

void NgonEdgeList::MarkRepeats()
{
	// Every flag is cleared first, so the result depends only on the present order. Each unmarked
	// word then marks the later words of its polygon.
	for (Int32 i = 0; i < count; ++i)
		edges[i].word &= ~NgonEdge::REPEATED;
	for (Int32 i = 0; i < count; ++i)
	{
		if (edges[i].IsRepeated())
			continue;
		for (Int32 j = i + 1; j < count; ++j)
			if (edges[j].GetPolygon() == edges[i].GetPolygon())
				edges[j].word |= NgonEdge::REPEATED;
	}
}

// ---- the library ----

void NgonTranslation::Free(NgonTranslation*& translation)
{
	if (translation == nullptr)
		return;
	// The entry is looked up on each call. Without it the pointer keeps its value, and the caller
	// still owns the translation.
	const auto release = hld::LibNgon::Free_Entry::Find();
	if (release == nullptr)
		return;
	// The entry receives the address of a local copy, so whatever it writes there never reaches
	// the caller's pointer, which is cleared here.
	NgonTranslation* copy = translation;
	release(&copy, translation);
	translation = nullptr;
}

namespace NgonLib
{

Int32 GetOutlinePoint(const BaseObject* object, Int32 ngon, Int32 position)
{
	// -1 is the neutral answer when the library lacks the entry.
	if (const auto entry = hld::LibNgon::GetOutlinePoint_Entry::Find())
		return entry(object, ngon, position);
	return -1;
}

Int Entry256(void* a, Int b, Int c, Int d, Int e, Int f, Int g)
{
	if (const auto entry = hld::LibNgon::Entry256_Entry::Find())
		return entry(a, b, c, d, e, f, g);
	return -1;
}

Int Entry264(void* a, Int b, Int c, Int d, Int e, Int f, Int g)
{
	if (const auto entry = hld::LibNgon::Entry264_Entry::Find())
		return entry(a, b, c, d, e, f, g);
	return -1;
}

} // namespace NgonLib
