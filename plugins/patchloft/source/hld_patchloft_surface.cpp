#include "hld_patchloft_surface.h"

#include "ostrid/module.h"

#include <cmath>
#include <limits>
#include <new>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace patchloft
{

Vector operator+(const Vector& a, const Vector& b)
{
	return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector operator-(const Vector& a, const Vector& b)
{
	return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector operator*(double factor, const Vector& v)
{
	return {factor * v.x, factor * v.y, factor * v.z};
}

double Distance(const Vector& a, const Vector& b)
{
	const Vector d = a - b;
	return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

namespace
{

bool Meet(const Vector& a, const Vector& b, double tolerance)
{
	return tolerance > Distance(a, b);
}

// Where a curve starts and ends once its reverse flag is applied.
Vector Start(const CurveEnds& ends, bool reversed)
{
	return reversed ? ends.last : ends.first;
}

Vector End(const CurveEnds& ends, bool reversed)
{
	return reversed ? ends.first : ends.last;
}

// The samples along and across a ruled surface: i / n for i = 0 .. n. Divided rather than stepped, so the last
// sample lands on 1 exactly and the boundary rows reproduce the curves' ends.
double Fraction(std::int32_t i, std::int32_t n)
{
	return static_cast<double>(i) / static_cast<double>(n);
}

Vector Sample(const PatchCurve& curve, double t)
{
	return curve.sample(curve.reversed ? 1.0 - t : t);
}

} // namespace

namespace
{

struct PairDirections
{
	EndsMet met = EndsMet::none;
	std::array<bool, 2> reversed = {};
};

// The first case in `order` whose ends meet, and the reverse flags it gives the pair: a curve is reversed when it
// meets its partner with the end other than the one at their shared corner (the last ends when `cornerAtLast`, else
// the first). Every case sets both flags, so a pair settled before is settled afresh however it has been turned since;
// no case clears both.
PairDirections SettlePair(const CurveEnds& first, const CurveEnds& second, const std::array<EndsMet, 4>& order,
	bool cornerAtLast, double tolerance)
{
	for (const EndsMet met : order)
	{
		const bool firstAtLast = met == EndsMet::lastFirst || met == EndsMet::lastLast;
		const bool secondAtLast = met == EndsMet::firstLast || met == EndsMet::lastLast;
		if (Meet(firstAtLast ? first.last : first.first, secondAtLast ? second.last : second.first, tolerance))
			return {met, {firstAtLast != cornerAtLast, secondAtLast != cornerAtLast}};
	}
	return {};
}

} // namespace

DirectionCheck CheckCurvesDirection(const std::array<CurveEnds, 4>& ends, double tolerance)
{
	// Curves 1 and 2 share the first corner, curves 3 and 4 the far one.
	const PairDirections pair1 = SettlePair(ends[0], ends[1],
		{EndsMet::firstFirst, EndsMet::firstLast, EndsMet::lastFirst, EndsMet::lastLast}, false, tolerance);
	const PairDirections pair2 = SettlePair(ends[2], ends[3],
		{EndsMet::lastLast, EndsMet::firstFirst, EndsMet::firstLast, EndsMet::lastFirst}, true, tolerance);

	DirectionCheck check;
	check.pairs = {pair1.met, pair2.met};
	check.reversed = {pair1.reversed[0], pair1.reversed[1], pair2.reversed[0], pair2.reversed[1]};
	check.ok = pair1.met != EndsMet::none && pair2.met != EndsMet::none;
	return check;
}

JunctionCheck CheckCurvesJunctions(const std::array<CurveEnds, 4>& ends, const std::array<bool, 4>& reversed,
	double tolerance)
{
	const auto start = [&](int curve) { return Start(ends[curve], reversed[curve]); };
	const auto end = [&](int curve) { return End(ends[curve], reversed[curve]); };

	JunctionCheck check;
	check.joined[0] = Meet(start(0), start(1), tolerance);
	check.joined[1] = Meet(end(1), start(2), tolerance);
	check.joined[2] = Meet(end(2), end(3), tolerance);
	check.joined[3] = Meet(start(3), end(0), tolerance);
	check.ok = check.joined[0] && check.joined[1] && check.joined[2] && check.joined[3];
	return check;
}

std::optional<GridSize> SizeGrid(std::int32_t cellsU, std::int32_t cellsV)
{
	if (cellsU < 1 || cellsV < 1)
		return std::nullopt;
	const std::int64_t rows = static_cast<std::int64_t>(cellsU) + 1;
	const std::int64_t columns = static_cast<std::int64_t>(cellsV) + 1;
	if (rows * columns > std::numeric_limits<std::int32_t>::max())
		return std::nullopt;
	return GridSize{static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns)};
}

Grid::Grid(GridSize size) : _size(size), _points(static_cast<std::size_t>(size.PointCount()))
{
}

std::optional<Grid> MakeGrid(std::int32_t cellsU, std::int32_t cellsV)
{
	const std::optional<GridSize> size = SizeGrid(cellsU, cellsV);
	if (!size)
		return std::nullopt;
	try
	{
		return Grid(*size);
	}
	catch (const std::bad_alloc&)
	{
		return std::nullopt;
	}
}

bool ComputeRuledSurface(Grid& grid, RuledDirection direction, const PatchCurve& a, const PatchCurve& b)
{
	if (!a.sample || !b.sample)
		return false;

	const GridSize size = grid.Size();
	const bool alongRows = direction == RuledDirection::u;
	const std::int32_t samples = alongRows ? size.rows - 1 : size.columns - 1;
	const std::int32_t steps = alongRows ? size.columns - 1 : size.rows - 1;
	for (std::int32_t j = 0; j <= samples; ++j)
	{
		const double t = Fraction(j, samples);
		const Vector pa = Sample(a, t);
		const Vector pb = Sample(b, t);
		for (std::int32_t k = 0; k <= steps; ++k)
		{
			const double s = Fraction(k, steps);
			Vector& point = alongRows ? grid.At(j, k) : grid.At(k, j);
			point = point + ((1.0 - s) * pa + s * pb);
		}
	}
	return true;
}

bool ComputeBilinearInterpSurface(Grid& grid, const PatchCurve& curve1, const PatchCurve& curve3)
{
	if (!curve1.sample || !curve3.sample)
		return false;

	const Vector p00 = Sample(curve1, 0.0);
	const Vector p10 = Sample(curve1, 1.0);
	const Vector p01 = Sample(curve3, 0.0);
	const Vector p11 = Sample(curve3, 1.0);

	const GridSize size = grid.Size();
	for (std::int32_t i = 0; i < size.rows; ++i)
	{
		const double u = Fraction(i, size.rows - 1);
		for (std::int32_t j = 0; j < size.columns; ++j)
		{
			const double v = Fraction(j, size.columns - 1);
			const Vector corners =
				(1.0 - u) * (1.0 - v) * p00 + u * (1.0 - v) * p10 + (1.0 - u) * v * p01 + u * v * p11;
			grid.At(i, j) = grid.At(i, j) - corners;
		}
	}
	return true;
}

bool BuildPatch(Grid& grid, const std::array<PatchCurve, 4>& curves)
{
	for (const PatchCurve& curve : curves)
		if (!curve.sample)
			return false;
	const GridSize size = grid.Size();
	if (const std::optional<PatchRows> rows = PatchRows::Make(size, curves))
	{
		// The grid starts at zero, which the rows assume.
		for (std::int32_t i = 0; i < size.rows; ++i)
			rows->Row(i, &grid.At(i, 0));
		return true;
	}
	ComputeRuledSurface(grid, RuledDirection::u, curves[0], curves[2]);
	ComputeRuledSurface(grid, RuledDirection::v, curves[1], curves[3]);
	return ComputeBilinearInterpSurface(grid, curves[0], curves[2]);
}

std::optional<PatchRows> PatchRows::Make(GridSize size, const std::array<PatchCurve, 4>& curves)
{
	for (const PatchCurve& curve : curves)
		if (!curve.sample)
			return std::nullopt;
	if (size.rows < 2 || size.columns < 2)
		return std::nullopt;
	PatchRows rows;
	rows._size = size;
	try
	{
		const auto rowCount = static_cast<std::size_t>(size.rows);
		const auto columnCount = static_cast<std::size_t>(size.columns);
		rows._alongU1.resize(rowCount);
		rows._alongU3.resize(rowCount);
		rows._alongV2.resize(columnCount);
		rows._alongV4.resize(columnCount);
		rows._rowFractions.resize(rowCount);
		rows._columnFractions.resize(columnCount);
	}
	catch (const std::bad_alloc&)
	{
		return std::nullopt;
	}
	// Sampled in the order the ruled and bilinear passes sample them.
	for (std::int32_t i = 0; i < size.rows; ++i)
	{
		const double t = Fraction(i, size.rows - 1);
		rows._rowFractions[static_cast<std::size_t>(i)] = t;
		rows._alongU1[static_cast<std::size_t>(i)] = Sample(curves[0], t);
		rows._alongU3[static_cast<std::size_t>(i)] = Sample(curves[2], t);
	}
	for (std::int32_t j = 0; j < size.columns; ++j)
	{
		const double t = Fraction(j, size.columns - 1);
		rows._columnFractions[static_cast<std::size_t>(j)] = t;
		rows._alongV2[static_cast<std::size_t>(j)] = Sample(curves[1], t);
		rows._alongV4[static_cast<std::size_t>(j)] = Sample(curves[3], t);
	}
	rows._p00 = Sample(curves[0], 0.0);
	rows._p10 = Sample(curves[0], 1.0);
	rows._p01 = Sample(curves[2], 0.0);
	rows._p11 = Sample(curves[2], 1.0);
	return rows;
}

void PatchRows::Row(std::int32_t i, Vector* out) const
{
	// The three passes of BuildPatch in one, each term computed as its pass computes it and added in the same
	// order onto the zero the grid starts at.
	const auto row = static_cast<std::size_t>(i);
	const double u = _rowFractions[row];
	const Vector& pa = _alongU1[row];
	const Vector& pb = _alongU3[row];
	const auto columns = static_cast<std::size_t>(_size.columns);
	for (std::size_t j = 0; j < columns; ++j)
	{
		const double v = _columnFractions[j];
		Vector point{};
		point = point + ((1.0 - v) * pa + v * pb);
		point = point + ((1.0 - u) * _alongV2[j] + u * _alongV4[j]);
		const Vector corners =
			(1.0 - u) * (1.0 - v) * _p00 + u * (1.0 - v) * _p10 + (1.0 - u) * v * _p01 + u * v * _p11;
		out[j] = point - corners;
	}
}

std::optional<PolygonLayout> LayoutForPolygonCount(GridSize size, std::int32_t polygonCount)
{
	const std::int64_t cells = size.CellCount();
	if (polygonCount == cells)
		return PolygonLayout::quads;
	if (polygonCount >= 2 * cells)
		return PolygonLayout::triangles;
	return std::nullopt;
}

CellPolygons PolygonsOfCell(GridSize size, std::int32_t i, std::int32_t j, bool flip, PolygonLayout layout)
{
	const std::int32_t a = j + i * size.columns;
	const std::int32_t b = j + (i + 1) * size.columns;
	const std::int32_t cell = j + i * (size.columns - 1);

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

Vector PointUV(GridSize size, std::int32_t pointIndex)
{
	const std::int32_t i = pointIndex / size.columns;
	const std::int32_t j = pointIndex % size.columns;
	return {Fraction(i, size.rows - 1), Fraction(j, size.columns - 1), 0.0};
}

PolygonUV PolygonUVs(GridSize size, const Polygon& polygon)
{
	// The corners follow their points rather than their places in the polygon: with flip the points come in the
	// other order, and fixed corner UVs would transpose the texture in every cell.
	const bool triangle = polygon.c == polygon.d;
	return {
		PointUV(size, polygon.a),
		PointUV(size, polygon.b),
		PointUV(size, polygon.c),
		triangle ? Vector{} : PointUV(size, polygon.d),
	};
}

} // namespace patchloft
