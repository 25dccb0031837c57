// The patch of four boundary curves as plain values: the checks that settle the curves' directions and junctions,
// the grid of the bilinearly blended (Coons) surface, and the polygons and UV corners that the grid becomes.
// Nothing here calls the host: the generator samples the splines through a Sampler and copies the results into the
// polygon object and its UVW tag.
//
// Orientation: curves 1 and 3 run along U and bound v = 0 and v = 1, curves 2 and 4 run along V and bound u = 0 and
// u = 1; with the reverse flags applied C1(0) = C2(0), C1(1) = C4(0), C3(0) = C2(1) and C3(1) = C4(1). The grid has
// U + 1 rows (row i at u = i / U) of V + 1 points (column j at v = j / V).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace patchloft
{

struct Vector
{
	double x = 0.0;
	double y = 0.0;
	double z = 0.0;

	bool operator==(const Vector& other) const = default;
};

Vector operator+(const Vector& a, const Vector& b);
Vector operator-(const Vector& a, const Vector& b);
Vector operator*(double factor, const Vector& v);
double Distance(const Vector& a, const Vector& b);

// A curve's point at the uniform parameter t in [0, 1], already under the curve's matrix. Natural parametrisation
// belongs inside the sampler: it converts t before it evaluates the spline.
using Sampler = std::function<Vector(double t)>;

struct PatchCurve
{
	Sampler sample; // empty when the curve has no spline to sample
	bool reversed = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Directions and junctions, on the curves' end points. Two ends meet when tolerance > distance, so a tolerance of
// 0 (or NaN) never lets them meet.

struct CurveEnds
{
	Vector first; // at parameter 0
	Vector last;  // at parameter 1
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
	std::array<bool, 4> reversed = {}; // the flags of curves 1 to 4 after the check
	std::array<EndsMet, 2> pairs = {}; // what settled curves 1 and 2, then curves 3 and 4
};

// Settles the reverse flags of curves 1 and 2 from where they meet, then those of curves 3 and 4; both pairs are
// always evaluated. Pair 1 tries first-first, first-last, last-first, last-last; pair 2 tries last-last,
// first-first, first-last, last-first; the first case that meets wins and sets both flags of its pair, whatever an
// earlier check had set. A pair with no meeting ends clears both its flags.
DirectionCheck CheckCurvesDirection(const std::array<CurveEnds, 4>& ends, double tolerance);

struct JunctionCheck
{
	bool ok = false;
	// Curve 1's start to curve 2's start, curve 2's end to curve 3's start, curve 3's end to curve 4's end and
	// curve 4's start to curve 1's end, with each curve's start and end taken in patch orientation.
	std::array<bool, 4> joined = {};
};

JunctionCheck CheckCurvesJunctions(const std::array<CurveEnds, 4>& ends, const std::array<bool, 4>& reversed,
	double tolerance);

// ---------------------------------------------------------------------------------------------------------------
// The grid. Its points are row-major with point (i, j) at j + i·columns, which is also the point's index in the
// polygon object, so the generator copies them in order. A std::vector is enough for this internal buffer.

struct GridSize
{
	std::int32_t rows = 0;    // cells U + 1
	std::int32_t columns = 0; // cells V + 1

	std::int32_t PointCount() const { return rows * columns; }
	std::int32_t CellCount() const { return (rows - 1) * (columns - 1); }
	bool operator==(const GridSize& other) const = default;
};

// Nothing for fewer than one cell in either direction (the surface divides by both counts) and for a point count
// beyond Int32, which the polygon object could not hold or index.
std::optional<GridSize> SizeGrid(std::int32_t cellsU, std::int32_t cellsV);

class Grid
{
public:
	// All points zero. Throws std::bad_alloc like any vector; MakeGrid turns that into nothing.
	explicit Grid(GridSize size);

	GridSize Size() const { return _size; }
	Vector& At(std::int32_t i, std::int32_t j) { return _points[Index(i, j)]; }
	const Vector& At(std::int32_t i, std::int32_t j) const { return _points[Index(i, j)]; }
	const std::vector<Vector>& Points() const { return _points; }

private:
	std::size_t Index(std::int32_t i, std::int32_t j) const
	{
		return static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * static_cast<std::size_t>(_size.columns);
	}

	GridSize _size;
	std::vector<Vector> _points;
};

// A zero grid for the cell counts; nothing when SizeGrid refuses them or the memory is not there.
std::optional<Grid> MakeGrid(std::int32_t cellsU, std::int32_t cellsV);

// ---------------------------------------------------------------------------------------------------------------
// The surface: ruled surface of curves 1 and 3, plus ruled surface of curves 2 and 4, minus the bilinear surface of
// the corners of curves 1 and 3.

enum class RuledDirection
{
	u = 0, // curves 1 (A) and 3 (B), sampled at the rows, ruled across the columns
	v = 1, // curves 2 (A) and 4 (B), sampled at the columns, ruled across the rows
};

// Adds (1 − s)·A(t) + s·B(t) into the grid, with t the sample's place along the curves and s its place across;
// a reversed curve is sampled at 1 − t. False, with the grid untouched, when either curve has no sampler.
bool ComputeRuledSurface(Grid& grid, RuledDirection direction, const PatchCurve& a, const PatchCurve& b);

// Subtracts (1 − u)(1 − v)·P00 + u(1 − v)·P10 + (1 − u)v·P01 + uv·P11 from every point, where P00 and P10 are
// curve 1's ends and P01 and P11 curve 3's, each pair swapped when its curve is reversed. False, with the grid
// untouched, when either curve has no sampler.
bool ComputeBilinearInterpSurface(Grid& grid, const PatchCurve& curve1, const PatchCurve& curve3);

// The whole patch into a zero grid from curves 1 to 4; false when any curve has no sampler.
bool BuildPatch(Grid& grid, const std::array<PatchCurve, 4>& curves);

// The same patch one row at a time, for a caller that writes the points straight into a buffer of its own rather
// than through a grid. The curves are sampled once, at the rows and at the columns, when the rows are made; row i
// holds, to the bit, the points BuildPatch puts in row i of a zero grid of the same size.
class PatchRows
{
public:
	// Nothing when any curve has no sampler or the samples do not fit in memory. The samplers are not kept.
	static std::optional<PatchRows> Make(GridSize size, const std::array<PatchCurve, 4>& curves);

	GridSize Size() const { return _size; }
	// Writes the size's column count of points of row i, for 0 <= i < rows.
	void Row(std::int32_t i, Vector* out) const;

private:
	PatchRows() = default;

	GridSize _size;
	std::vector<Vector> _alongU1; // curve 1 at each row
	std::vector<Vector> _alongU3; // curve 3 at each row
	std::vector<Vector> _alongV2; // curve 2 at each column
	std::vector<Vector> _alongV4; // curve 4 at each column
	std::vector<double> _rowFractions;
	std::vector<double> _columnFractions;
	Vector _p00;
	Vector _p10;
	Vector _p01;
	Vector _p11;
};

// ---------------------------------------------------------------------------------------------------------------
// Polygons and UV corners.

// Point indices; a triangle repeats its third point in d.
struct Polygon
{
	std::int32_t a = 0;
	std::int32_t b = 0;
	std::int32_t c = 0;
	std::int32_t d = 0;

	bool operator==(const Polygon& other) const = default;
};

struct PolygonUV
{
	Vector a;
	Vector b;
	Vector c;
	Vector d;

	bool operator==(const PolygonUV& other) const = default;
};

enum class PolygonLayout
{
	quads,     // one polygon per cell, cell k at k
	triangles, // two per cell, cell k at 2k and 2k + 1
};

// Quads when the object holds exactly one polygon per cell, triangles when it holds at least two; nothing for any
// other count, which would have the fill write beyond the object's polygons.
std::optional<PolygonLayout> LayoutForPolygonCount(GridSize size, std::int32_t polygonCount);

struct CellPolygons
{
	std::int32_t first = 0; // index of the first polygon in the object
	std::int32_t count = 0; // 1 or 2
	std::array<Polygon, 2> polygons = {};
};

// The polygons of the cell whose first corner is point (i, j), for i < rows − 1 and j < columns − 1. Without flip
// the quad runs (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1); flip reverses that order.
CellPolygons PolygonsOfCell(GridSize size, std::int32_t i, std::int32_t j, bool flip, PolygonLayout layout);

// The UV of point (i, j) of the grid, by its index: (i / (rows − 1), j / (columns − 1), 0).
Vector PointUV(GridSize size, std::int32_t pointIndex);

// Each corner takes the UV of the point it names, so a point shared by several polygons has one UV in every
// orientation; the repeated fourth corner of a triangle gets zero.
PolygonUV PolygonUVs(GridSize size, const Polygon& polygon);

} // namespace patchloft
