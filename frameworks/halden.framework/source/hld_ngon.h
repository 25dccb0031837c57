// N-gons: polygons of more than four corners that the host keeps on top of a polygon object's quads and triangles.
// Ngon holds one as point indices grouped into outlines, NgonEdge and NgonEdgeList describe its border by the sides of
// the polygons it covers, and NgonTranslation and NgonLib reach the host's n-gon library. Without the library, or
// without the entry called, every library member answers its neutral value and changes nothing.
#pragma once

#include "hld_baseobject.h"
#include "hld_matrix.h"
#include "hld_vector.h"
#include "hldlibraries.h"

#include <cstddef>

// An n-gon as point indices grouped into outlines: outline 0 is the outer one, outline k starts after the points of
// outlines 0 to k-1. Both arrays come from the framework allocator; an empty Ngon has null arrays and zero counts.
// An operation that cannot allocate makes the out-of-memory error current and leaves the Ngon empty.
struct Ngon
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	Int32* points = nullptr;   // point indices, outline after outline
	Int32* segments = nullptr; // the length of each outline
	Int32 count = 0;		   // points
	Int32 segcount = 0;		   // outlines

	Ngon() = default;
	// A triangle (c equal to d) gives the points a, b, c as one outline of 3, a quad a, b, c, d as one of 4.
	explicit Ngon(const CPolygon& polygon);
	Ngon(const Ngon& other);
	Ngon& operator=(const Ngon& other);
	~Ngon() { Free(); }

	// Room for `pointCount` points and, when `segmentCount` is not 0, that many outline lengths; the old arrays go.
	// False for fewer than 1 point.
	Bool Alloc(Int32 pointCount, Int32 segmentCount);
	void Free();
	// A copy of `source`; a null or empty source gives an empty Ngon and true. Copying itself keeps the data.
	Bool CopyFrom(const Ngon* source);
	// `pointCount` points from `pointArray`, outlined by `segmentArray` when it and `segmentCount` are given, else as
	// one outline of all points. A null array or fewer than 1 point gives an empty Ngon and true. The arrays may be
	// this Ngon's own.
	Bool Set(Int32 pointCount, Int32 segmentCount, const Int32* pointArray, const Int32* segmentArray);

	// Twice the signed area of outline `segment` seen in the n-gon's own plane: positive when it winds the way the
	// outer outline's normal turns. Outline 0 rebuilds `frame` (the inverse of the plane's frame); any other outline
	// reads the frame an earlier call for outline 0 left there. An outline that does not exist or has fewer than 3
	// points gives 0 and leaves `frame` untouched.
	ostrid::Float64 GetWinding(Int32 segment, const Vector64* positions, Matrix64* frame) const;
};
static_assert(sizeof(Ngon) == 24);
static_assert(offsetof(Ngon, segments) == 8 && offsetof(Ngon, count) == 16 && offsetof(Ngon, segcount) == 20);

// One word of an n-gon's border: bits 0-1 the side of a polygon (0: a-b, 1: b-c, 2: c-d, 3: d-a), bits 2-28 the
// polygon, and three flags.
struct NgonEdge
{
	using Int32 = ostrid::Int32;
	using UInt32 = ostrid::UInt32;

	static constexpr UInt32 OUTLINE_END = 0x20000000; // the word ends an outline
	static constexpr UInt32 NO_EDGE = 0x40000000;	  // the word names only the polygon, no side
	static constexpr UInt32 REPEATED = 0x80000000;	  // an earlier word of the list names the same polygon
	static constexpr UInt32 POLYGON_MASK = 0x7ffffff;
	static constexpr Int32 KEEP = 2147483647; // as polygon or side: keep the present value

	UInt32 word = 0;

	Int32 GetPolygon() const { return static_cast<Int32>(word >> 2 & POLYGON_MASK); }
	Int32 GetSide() const { return static_cast<Int32>(word & 3); }
	ostrid::Bool IsOutlineEnd() const { return (word & OUTLINE_END) != 0; }
	ostrid::Bool IsNoEdge() const { return (word & NO_EDGE) != 0; }
	ostrid::Bool IsRepeated() const { return (word & REPEATED) != 0; }

	// The two corners of the word's side in `polygons`; KEEP for both when the word names no edge.
	void GetPoints(const CPolygon* polygons, Int32* first, Int32* second) const;
	// Names `polygon` and `side` (KEEP keeps either). Side -1 names the polygon without a side. A polygon beyond 27
	// bits, or a side below -1 or above 3, leaves the word as it is.
	void Set(Int32 polygon, Int32 side);
};
static_assert(sizeof(NgonEdge) == 4);

// An n-gon's border as edge words in outline order.
struct NgonEdgeList
{
	using Int32 = ostrid::Int32;

	NgonEdge* edges = nullptr;
	Int32 count = 0;

	// The normalised sum of the normals of the polygons named first (without REPEATED).
	Vector64 GetNormal(const Vector64* positions, const CPolygon* polygons) const;
	// The box around the corners of the polygons named first; both zero when there is none.
	void GetBoundingBox(const Vector64* positions, const CPolygon* polygons, Vector64* centre,
						Vector64* halfSize) const;
	Int32 GetOutlineCount() const;
	// The words from `start` up to and including the next outline end; -1 when there is none or `start` lies beyond.
	Int32 GetOutlineLength(Int32 start) const;
	// The position of the first word naming `polygon`; -1 when none does.
	Int32 FindPolygon(Int32 polygon) const;
	// 0 to 255: the sides (bit 1 << side) of `polygon` that no word names; 255 for an empty list.
	Int32 GetOpenSides(Int32 polygon) const;
	Int32 GetEdgeCount() const;	   // words that name an edge
	Int32 GetPolygonCount() const; // words without REPEATED
	// Sets REPEATED on every word whose polygon an earlier word names, and clears it on the others.
	void MarkRepeats();
};
static_assert(sizeof(NgonEdgeList) == 16);

// The host's n-gons of a polygon object are replaced through a translation object: bind it to the object, add each
// n-gon with its outline and the polygons it covers, commit, free. Owned by whoever allocated it.
class NgonTranslation
{
public:
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	NgonTranslation() = delete;
	~NgonTranslation() = delete;

	// Null without the library.
	static NgonTranslation* Alloc() { return hld::LibNgon::Alloc(); }
	// Frees the translation and clears `translation`; without the library `translation` stays as it was.
	static void Free(NgonTranslation*& translation);

	// Binds the translation to `object`, dropping what it collected.
	Bool Init(BaseObject* object) { return hld::LibNgon::Init(this, object); }
	// Adds an n-gon: its outline's point indices and the polygons it covers.
	Bool AddNgon(const Int32* outline, Int32 outlineCount, const Int32* polygons, Int32 polygonCount)
	{
		return hld::LibNgon::AddNgon(this, outline, outlineCount, polygons, polygonCount);
	}
	// Makes the n-gons added since Init the object's n-gons.
	Bool Commit() { return hld::LibNgon::Commit(this); }
};

// The readers of the n-gons a polygon object holds, and the library's other entries passed through.
namespace NgonLib
{

using ostrid::Int;
using ostrid::Int32;

// 0 without the library.
inline Int32 GetNgonCount(const BaseObject* object)
{
	return hld::LibNgon::GetNgonCount(object);
}
inline Int32 GetOutlineLength(const BaseObject* object, Int32 ngon)
{
	return hld::LibNgon::GetOutlineLength(object, ngon);
}
// The point index at `position` of the n-gon's outline; -1 without the library.
Int32 GetOutlinePoint(const BaseObject* object, Int32 ngon, Int32 position);
inline Int32 GetPolygonCount(const BaseObject* object, Int32 ngon)
{
	return hld::LibNgon::GetPolygonCount(object, ngon);
}
inline Int32 GetPolygon(const BaseObject* object, Int32 ngon, Int32 position)
{
	return hld::LibNgon::GetPolygon(object, ngon, position);
}

inline Int Entry24(void** a, Int b)
{
	return hld::LibNgon::Entry24(a, b);
}
inline Int Entry40(void* a, Int b, Int c, Int d)
{
	return hld::LibNgon::Entry40(a, b, c, d);
}
inline Int Entry48(void* a, Int b)
{
	return hld::LibNgon::Entry48(a, b);
}
inline Int Entry56(void* a, Int b)
{
	return hld::LibNgon::Entry56(a, b);
}
inline Int Entry64(void* a, Int32 b)
{
	return hld::LibNgon::Entry64(a, b);
}
inline Int Entry72(void* a)
{
	return hld::LibNgon::Entry72(a);
}
inline void Entry112(void* a, Int b)
{
	hld::LibNgon::Entry112(a, b);
}
inline void Entry120(void* a, Int b)
{
	hld::LibNgon::Entry120(a, b);
}
inline Int Entry128(void* a, Int b)
{
	return hld::LibNgon::Entry128(a, b);
}
inline void Entry136(void* a, Int32 b)
{
	hld::LibNgon::Entry136(a, b);
}
inline Int Entry144(void* a)
{
	return hld::LibNgon::Entry144(a);
}
inline Int Entry152(void* a)
{
	return hld::LibNgon::Entry152(a);
}
inline void Entry160(void* a)
{
	hld::LibNgon::Entry160(a);
}
inline void Entry168(void* a)
{
	hld::LibNgon::Entry168(a);
}
inline void Entry176(void* a)
{
	hld::LibNgon::Entry176(a);
}
inline Int Entry184(void* a, Int32 b, ostrid::Bool c)
{
	return hld::LibNgon::Entry184(a, b, c);
}
inline Int Entry192(void* a, Int b, Int32 c)
{
	return hld::LibNgon::Entry192(a, b, c);
}
inline void Entry200(void* a, Int32 b, Int c, Int d, Int e, Int f)
{
	hld::LibNgon::Entry200(a, b, c, d, e, f);
}
inline Int Entry208(void* a, Int32 b, Int c, Int32 d)
{
	return hld::LibNgon::Entry208(a, b, c, d);
}
inline Int Entry216(Int a, Int b, Int32 c)
{
	return hld::LibNgon::Entry216(a, b, c);
}
inline Int Entry232(void* a, Int b, Int c)
{
	return hld::LibNgon::Entry232(a, b, c);
}
inline Int Entry240(void* a, Int b)
{
	return hld::LibNgon::Entry240(a, b);
}
inline Int Entry248(void* a, Int b, Int c)
{
	return hld::LibNgon::Entry248(a, b, c);
}
// -1 without the library.
Int Entry256(void* a, Int b, Int c, Int d, Int e, Int f, Int g);
// -1 without the library.
Int Entry264(void* a, Int b, Int c, Int d, Int e, Int f, Int g);
inline void Entry288(void* a, Int b)
{
	hld::LibNgon::Entry288(a, b);
}
inline Int Entry296(void* a, Int32 b, Int c)
{
	return hld::LibNgon::Entry296(a, b, c);
}
inline Int Entry304(void* a, Int32 b, Int c, Int32 d)
{
	return hld::LibNgon::Entry304(a, b, c, d);
}

} // namespace NgonLib
