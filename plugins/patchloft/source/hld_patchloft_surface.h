// The patch of four boundary curves as plain values: the checks that settle the curves' directions and junctions,
// the points of the bilinearly blended (Coons) surface, and the polygons and UV corners of its grid. Nothing here calls
// the host or allocates: the generator samples the splines into arrays of its own and copies the results into the
// polygon object and its UVW tag.
//
// Orientation: curves 1 and 3 run along U and bound v = 0 and v = 1, curves 2 and 4 run along V and bound u = 0 and
// u = 1; with the reverse flags applied C1(0) = C2(0), C1(1) = C4(0), C3(0) = C2(1) and C3(1) = C4(1). The grid has
// U + 1 rows (row i at u = i / U) of V + 1 points (column j at v = j / V); point (i, j) has the index j + i·(V + 1),
// which is also its index in the polygon object.
#pragma once

#include "hld_vector.h"

#include <array>
#include <optional>

namespace patchloft
{

using ostrid::Float64;
using ostrid::Int32;

// ---------------------------------------------------------------------------------------------------------------
// Directions and junctions, on the curves' end points. Two ends meet when tolerance > distance, so a tolerance of
// 0 (or NaN) never lets them meet.

struct CurveEnds
{
	Vector64 first; // at parameter 0
	Vector64 last;  // at parameter 1
};

// Which ends of a pair met: the first word names the end of curve 1 (or 3), the second that of curve 2 (or 4).
enum class EndsMet
{
	firstFirst,
	firstLast,
	lastFirst,
	lastLast,
	none,
};

struct DirectionCheck
{
	bool ok = false;                   // both pairs found meeting ends
	std::array<bool, 4> reversed = {}; // the flags of curves 1 to 4
	std::array<EndsMet, 2> pairs = {}; // what settled curves 1 and 2, then curves 3 and 4
};

// Settles the reverse flags of curves 1 and 2 from where they meet, then those of curves 3 and 4; both pairs are
// always evaluated. Pair 1 tries first-first, first-last, last-first, last-last; pair 2 tries last-last,
// first-first, first-last, last-first; the first case that meets wins and sets both flags of its pair, whatever an
// earlier check had set. A pair with no meeting ends clears both its flags.
DirectionCheck CheckCurvesDirection(const std::array<CurveEnds, 4>& ends, Float64 tolerance);

struct JunctionCheck
{
	bool ok = false;
	// Curve 1's start to curve 2's start, curve 2's end to curve 3's start, curve 3's end to curve 4's end and
	// curve 4's start to curve 1's end, with each curve's start and end taken in patch orientation.
	std::array<bool, 4> joined = {};
};

JunctionCheck CheckCurvesJunctions(const std::array<CurveEnds, 4>& ends, const std::array<bool, 4>& reversed,
	Float64 tolerance);

// What the console says of each outcome (the builds that print them add the tolerance and "]"): the case that settled
// pair 0 (curves 1 and 2) or pair 1 (curves 3 and 4), and a junction (in the order of JunctionCheck::joined) that
// failed.
const char* DirectionCaseText(int pair, EndsMet met);
const char* JunctionFailureText(int junction);

// ---------------------------------------------------------------------------------------------------------------
// The grid and the surface.

struct GridSize
{
	Int32 rows = 0;    // cells U + 1
	Int32 columns = 0; // cells V + 1

	Int32 PointCount() const { return rows * columns; }
	Int32 CellCount() const { return (rows - 1) * (columns - 1); }
	bool operator==(const GridSize& other) const = default;
};

// Nothing for fewer than one cell in either direction (the surface divides by both counts) and for a point count
// beyond Int32, which the polygon object could not hold or index.
std::optional<GridSize> SizeGrid(Int32 cellsU, Int32 cellsV);

// The place of sample i of n + 1 spread over [0, 1]: i / n, divided rather than stepped, so the last sample lands on 1
// exactly and the boundary rows reproduce the curves' ends.
inline Float64 Fraction(Int32 i, Int32 n)
{
	return static_cast<Float64>(i) / static_cast<Float64>(n);
}

// The parameter at which a curve is sampled for the place t along the patch: a reversed curve runs backwards.
inline Float64 CurveParameter(Float64 t, bool reversed)
{
	return reversed ? 1.0 - t : t;
}

// The boundary curves sampled where the grid meets them, in patch orientation: curves 1 and 3 at every row's
// u = Fraction(i, rows - 1), curves 2 and 4 at every column's v = Fraction(j, columns - 1). The patch's corners are
// the first and last samples of curves 1 and 3.
struct PatchBoundary
{
	GridSize size;
	const Vector64* curve1 = nullptr; // size.rows samples
	const Vector64* curve2 = nullptr; // size.columns samples
	const Vector64* curve3 = nullptr; // size.rows samples
	const Vector64* curve4 = nullptr; // size.columns samples
};

// `count` points of row i from column `first` on into `out`: at (u, v) the ruled surface between curves 1 and 3, plus
// the one between curves 2 and 4, minus the bilinear surface through the corners. `columnPlaces` holds every column's
// v = Fraction(j, columns - 1), divided once for the whole patch rather than once per point.
void PatchPoints(const PatchBoundary& boundary, const Float64* columnPlaces, Int32 i, Int32 first, Int32 count,
	Vector64* out);

// ---------------------------------------------------------------------------------------------------------------
// Polygons and UV corners.

// Point indices; a triangle repeats its third point in d.
struct Polygon
{
	Int32 a = 0;
	Int32 b = 0;
	Int32 c = 0;
	Int32 d = 0;

	bool operator==(const Polygon& other) const = default;
};

struct PolygonUV
{
	Vector64 a;
	Vector64 b;
	Vector64 c;
	Vector64 d;

	bool operator==(const PolygonUV& other) const = default;
};

enum class PolygonLayout
{
	quads,     // one polygon per cell, cell k at k
	triangles, // two per cell, cell k at 2k and 2k + 1
};

// Quads when the object holds exactly one polygon per cell, triangles when it holds at least two; nothing for any
// other count, which would have the fill write beyond the object's polygons.
std::optional<PolygonLayout> LayoutForPolygonCount(GridSize size, Int32 polygonCount);

struct CellPolygons
{
	Int32 first = 0; // index of the first polygon in the object
	Int32 count = 0; // 1 or 2
	std::array<Polygon, 2> polygons = {};
};

// The polygons of the cell whose first corner is point (i, j), for i < rows − 1 and j < columns − 1; each starts at
// that corner. Without flip the quad runs (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1); flip reverses that order.
constexpr CellPolygons PolygonsOfCell(GridSize size, Int32 i, Int32 j, bool flip, PolygonLayout layout)
{
	const Int32 a = j + i * size.columns;
	const Int32 b = j + (i + 1) * size.columns;
	const Int32 cell = j + i * (size.columns - 1);

	CellPolygons cellPolygons;
	if (layout == PolygonLayout::quads)
	{
		cellPolygons.first = cell;
		cellPolygons.count = 1;
		cellPolygons.polygons[0] = flip ? Polygon{a, a + 1, b + 1, b} : Polygon{a, b, b + 1, a + 1};
	}
	else
	{
		cellPolygons.first = 2 * cell;
		cellPolygons.count = 2;
		cellPolygons.polygons[0] = flip ? Polygon{a, b + 1, b, b} : Polygon{a, b, b + 1, b + 1};
		cellPolygons.polygons[1] = flip ? Polygon{a, a + 1, b + 1, b + 1} : Polygon{a, b + 1, a + 1, a + 1};
	}
	return cellPolygons;
}

// The places of a cell's two rows (u) and two columns (v).
struct CellPlaces
{
	std::array<Float64, 2> u = {};
	std::array<Float64, 2> v = {};
};

inline CellPlaces PlacesOfCell(GridSize size, Int32 i, Int32 j)
{
	return {{Fraction(i, size.rows - 1), Fraction(i + 1, size.rows - 1)},
			{Fraction(j, size.columns - 1), Fraction(j + 1, size.columns - 1)}};
}

// Where each corner of a cell's polygon takes its UV from: the cell's row (0 or 1) and column (0 or 1) of the point
// it names, or nothing for the repeated fourth corner of a triangle, which gets zero. Every polygon of a cell starts at
// the cell's first point, so a corner's offset from it says which row and column of the cell it lies in; the picks are
// therefore the same for the polygon in the same place of every cell.
struct CornerPick
{
	Int32 down = 0;
	Int32 right = 0;
	bool zero = false;
};

constexpr std::array<CornerPick, 4> CornerPicks(GridSize size, const Polygon& polygon)
{
	// The corners follow their points rather than their places in the polygon: with flip the points come in the
	// other order, and fixed corner UVs would transpose the texture in every cell.
	const auto pick = [&](Int32 point) {
		const Int32 offset = point - polygon.a;
		const Int32 down = offset >= size.columns ? 1 : 0;
		return CornerPick{down, offset - down * size.columns, false};
	};
	const bool triangle = polygon.c == polygon.d;
	return {pick(polygon.a), pick(polygon.b), pick(polygon.c), triangle ? CornerPick{0, 0, true} : pick(polygon.d)};
}

// The UV a corner picks from the cell's places.
inline Vector64 CornerUV(const CornerPick& pick, const CellPlaces& places)
{
	return pick.zero ? Vector64{} : Vector64{places.u[pick.down], places.v[pick.right], 0.0};
}

// The UV corners of one of the cell's polygons. Each corner takes the UV (u, v, 0) of the point it names, so a point
// shared by several polygons has one UV in every orientation; the repeated fourth corner of a triangle gets zero.
// Made straight as any record of four corners a to d, such as the host's, so that no copy stands between.
template <typename Record = PolygonUV>
Record PolygonUVs(GridSize size, const Polygon& polygon, const CellPlaces& places)
{
	const std::array<CornerPick, 4> picks = CornerPicks(size, polygon);
	return {CornerUV(picks[0], places), CornerUV(picks[1], places), CornerUV(picks[2], places),
		CornerUV(picks[3], places)};
}

} // namespace patchloft
