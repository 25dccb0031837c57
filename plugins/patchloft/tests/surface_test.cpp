// The patch of four boundary curves: direction and junction checks on the curve ends, grid sizing, the Coons patch of
// the sampled boundary, and the polygons and UV corners of the grid.
#include "hld_patchloft_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using patchloft::CurveEnds;
using patchloft::EndsMet;
using patchloft::GridSize;
using patchloft::Polygon;
using patchloft::PolygonLayout;

// Vectors count as equal when their difference is no longer than 1e-12. sin(π) in double is about
// 1.2e-16, well inside this.
constexpr double kNear = 1e-12;

// A boundary curve as a function of its parameter.
using Curve = std::function<Vector64(double t)>;

std::string Text(const Vector64& v)
{
	return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Fails and prints both vectors when they lie farther apart than kNear.
void ExpectNear(const Vector64& actual, const Vector64& expected, const std::string& what)
{
	EXPECT_LE((actual - expected).GetLength(), kNear) << what << ": " << Text(actual) << " != " << Text(expected);
}

// A straight curve that is Mix(from, to, t) at t, so its ends are its two points.
Curve Line(Vector64 from, Vector64 to)
{
	return [=](double t) { return Mix(from, to, t); };
}

// The same points in reverse order: the new curve at 0 is the old one at 1, so it is drawn
// backwards.
Curve Backwards(Curve curve)
{
	return [=](double t) { return curve(1.0 - t); };
}

// Each curve's ends are its points at parameters 0 and 1, which are all that the direction and
// junction checks look at.
std::array<CurveEnds, 4> EndsOf(const std::array<Curve, 4>& curves)
{
	std::array<CurveEnds, 4> ends;
	for (int k = 0; k < 4; ++k)
		ends[k] = {curves[k](0.0), curves[k](1.0)};
	return ends;
}

// The edges of the unit square in patch orientation: curve 1 bounds v = 0, curve 2 u = 0, curve 3 v = 1, curve 4
// u = 1, with u along x and v along y.
std::array<CurveEnds, 4> SquareEnds(double side = 1.0)
{
	return {{
		{{0, 0, 0}, {side, 0, 0}},
		{{0, 0, 0}, {0, side, 0}},
		{{0, side, 0}, {side, side, 0}},
		{{side, 0, 0}, {side, side, 0}},
	}};
}

// The unit square's ends with some curves drawn backwards and one (unless -1) shifted far from the others.
std::array<CurveEnds, 4> SquareEndsChanged(const std::vector<int>& drawnBackwards, int movedAway)
{
	// Swapping a curve's ends draws it backwards. Moving one curve 10 along z puts all of its ends
	// far beyond the 0.1 tolerance the tests use.
	std::array<CurveEnds, 4> ends = SquareEnds();
	for (int k : drawnBackwards)
		std::swap(ends[k].first, ends[k].last);
	if (movedAway >= 0)
	{
		ends[movedAway].first.z += 10.0;
		ends[movedAway].last.z += 10.0;
	}
	return ends;
}

std::array<Curve, 4> SquareCurves(double side)
{
	const std::array<CurveEnds, 4> ends = SquareEnds(side);
	std::array<Curve, 4> curves;
	for (int k = 0; k < 4; ++k)
		curves[k] = Line(ends[k].first, ends[k].last);
	return curves;
}

// Boundaries of a curved, non-planar patch over the unit square, meeting at corner heights 0, 0, 0, 1. Their Coons
// patch at (u, v) is (u, v, (1 − v)·sin(πu) + uv + u·sin(πv)).
std::array<Curve, 4> CurvedCurves()
{
	using std::numbers::pi;
	// Curve 1 runs from (0, 0, 0) to (1, 0, sin π), curve 2 from (0, 0, 0) to (0, 1, 0), curve 3
	// from (0, 1, 0) to (1, 1, 1), and curve 4 from (1, 0, 0) to (1, 1, 1 + sin π), so all four
	// junctions close.
	return {{
		[](double u) { return Vector64{u, 0, std::sin(pi * u)}; },
		[](double v) { return Vector64{0, v, 0}; },
		[](double u) { return Vector64{u, 1, u}; },
		[](double v) { return Vector64{1, v, v + std::sin(pi * v)}; },
	}};
}

Vector64 CurvedCoons(double u, double v)
{
	using std::numbers::pi;
	// At the centre this gives 0.5 · sin(π/2) + 0.25 + 0.5 · sin(π/2) = 1.25, the value the centre
	// check expects.
	return {u, v, (1.0 - v) * std::sin(pi * u) + u * v + u * std::sin(pi * v)};
}

// The curves sampled as the generator samples them: in patch orientation, curves 1 and 3 at the rows, 2 and 4 at
// the columns.
struct Samples
{
	GridSize size;
	std::array<std::vector<Vector64>, 4> curves;

	patchloft::PatchBoundary Boundary() const
	{
		// The pointers follow the order rows, columns, far rows, far columns, that is curves 1 to
		// 4. They stay valid only while this Samples lives.
		return {size, curves[0].data(), curves[1].data(), curves[2].data(), curves[3].data()};
	}

	// Every column's place, as the fill hands them to the rows.
	std::vector<double> ColumnPlaces() const
	{
		// In a 7-column grid, column j is placed at Fraction(j, 6). The places are computed once
		// and shared by every row.
		std::vector<double> places;
		for (std::int32_t j = 0; j < size.columns; ++j)
			places.push_back(patchloft::Fraction(j, size.columns - 1));
		return places;
	}
};

Samples SampleCurves(const std::array<Curve, 4>& curves, const std::array<bool, 4>& reversed, GridSize size)
{
	Samples samples{size, {}};
	for (int k = 0; k < 4; ++k)
	{
		// Even indices are curves 1 and 3, which take size.rows samples; odd ones take
		// size.columns. CurveParameter turns the fraction round for a reversed curve, so every
		// curve is read in patch orientation.
		const std::int32_t count = k % 2 == 0 ? size.rows : size.columns;
		for (std::int32_t m = 0; m < count; ++m)
			samples.curves[k].push_back(
				curves[k](patchloft::CurveParameter(patchloft::Fraction(m, count - 1), reversed[k])));
	}
	return samples;
}

// What the generator does with four curves: settle their directions from their ends, sample them, build the rows.
struct Patch
{
	patchloft::DirectionCheck directions;
	GridSize size;
	std::vector<Vector64> points;

	// Row i, column j sits at j + i · columns.
	const Vector64& At(std::int32_t i, std::int32_t j) const { return points[j + i * size.columns]; }
};

Patch BuildFrom(const std::array<Curve, 4>& curves, std::int32_t cellsU, std::int32_t cellsV, double tolerance)
{
	// The direction check comes first because its reversed flags decide how each curve is sampled.
	// SizeGrid is dereferenced, so the cell counts must give a grid.
	Patch patch{patchloft::CheckCurvesDirection(EndsOf(curves), tolerance), *patchloft::SizeGrid(cellsU, cellsV), {}};
	const Samples samples = SampleCurves(curves, patch.directions.reversed, patch.size);
	patch.points.resize(static_cast<std::size_t>(patch.size.PointCount()));
	const std::vector<double> places = samples.ColumnPlaces();
	// Each row is computed in one call, into its own slice of the row-major points.
	for (std::int32_t i = 0; i < patch.size.rows; ++i)
		patchloft::PatchPoints(samples.Boundary(), places.data(), i, 0, patch.size.columns,
			&patch.points[i * patch.size.columns]);
	return patch;
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PatchDirectionTest, EachPairIsSettledByWhereItsCurvesMeet)
{
	// Every case gives both curves of its pair their flags: a check after the curves were turned round must not keep
	// a flag an earlier check set.
	struct Case
	{
		std::string name;
		std::vector<int> drawnBackwards; // curves whose ends are swapped
		int movedAway;                   // a curve shifted far from the others, or -1
		std::array<bool, 4> flags;
		EndsMet pair1;
		EndsMet pair2;
	};
	// Pair 1 is curves 1 and 2, which meet at the origin; pair 2 is curves 3 and 4, which meet at
	// (1, 1, 0). Drawing curve 2 backwards puts its last end at the origin, so pair 1 meets
	// first-to-last and only curve 2 is flagged. A curve moved away leaves its pair at none, with
	// no flag on either curve.
	const Case cases[] = {
		{"square", {}, -1, {false, false, false, false}, EndsMet::firstFirst, EndsMet::lastLast},
		{"curve 2 backwards", {1}, -1, {false, true, false, false}, EndsMet::firstLast, EndsMet::lastLast},
		{"curve 1 backwards", {0}, -1, {true, false, false, false}, EndsMet::lastFirst, EndsMet::lastLast},
		{"curves 1 and 2 backwards", {0, 1}, -1, {true, true, false, false}, EndsMet::lastLast, EndsMet::lastLast},
		{"curves 3 and 4 backwards", {2, 3}, -1, {false, false, true, true}, EndsMet::firstFirst, EndsMet::firstFirst},
		{"curve 3 backwards", {2}, -1, {false, false, true, false}, EndsMet::firstFirst, EndsMet::firstLast},
		{"curve 4 backwards", {3}, -1, {false, false, false, true}, EndsMet::firstFirst, EndsMet::lastFirst},
		{"curves 1 and 4 backwards", {0, 3}, -1, {true, false, false, true}, EndsMet::lastFirst, EndsMet::lastFirst},
		{"curve 2 apart", {}, 1, {false, false, false, false}, EndsMet::none, EndsMet::lastLast},
		{"curve 4 apart, curve 3 backwards", {2}, 3, {false, false, false, false}, EndsMet::firstFirst,
			EndsMet::none},
	};
	for (const Case& c : cases)
	{
		const patchloft::DirectionCheck check =
			patchloft::CheckCurvesDirection(SquareEndsChanged(c.drawnBackwards, c.movedAway), 0.1);
		EXPECT_EQ(check.reversed, c.flags) << c.name;
		EXPECT_EQ(check.pairs[0], c.pair1) << c.name;
		EXPECT_EQ(check.pairs[1], c.pair2) << c.name;
		// ok holds only when both pairs were settled.
		EXPECT_EQ(check.ok, c.pair1 != EndsMet::none && c.pair2 != EndsMet::none) << c.name;
	}
}

TEST(PatchDirectionTest, TheConsoleSaysWhichCaseSettledEachPair)
{
	// Curves 1 and 2 are S0 and T0, curves 3 and 4 S1 and T1; every case of both pairs has its own words.
	struct Case
	{
		std::string name;
		std::vector<int> drawnBackwards;
		int movedAway;
		std::string said1;
		std::string said2;
	};
	const Case cases[] = {
		{"square", {}, -1, "S0 and T0 are aligned", "S1 and T1 are aligned"},
		{"curve 2 backwards", {1}, -1, "S0 has been aligned", "S1 and T1 are aligned"},
		{"curve 1 backwards", {0}, -1, "T0 has been aligned", "S1 and T1 are aligned"},
		{"curves 1 and 2 backwards", {0, 1}, -1, "S0 and T0 have been aligned", "S1 and T1 are aligned"},
		{"curves 3 and 4 backwards", {2, 3}, -1, "S0 and T0 are aligned", "S1 and T1 have been aligned"},
		{"curve 3 backwards", {2}, -1, "S0 and T0 are aligned", "S1 has been aligned"},
		{"curve 4 backwards", {3}, -1, "S0 and T0 are aligned", "T1 has been aligned"},
		{"curve 2 apart", {}, 1, "S0 and T0 are not aligned", "S1 and T1 are aligned"},
		{"curve 4 apart", {}, 3, "S0 and T0 are aligned", "S1 and T1 are not aligned"},
	};
	for (const Case& c : cases)
	{
		const patchloft::DirectionCheck check =
			patchloft::CheckCurvesDirection(SquareEndsChanged(c.drawnBackwards, c.movedAway), 0.1);
		// DirectionCaseText answers the line up to and including "[ Tol: ", with words chosen by
		// the pair and its case.
		EXPECT_EQ(patchloft::DirectionCaseText(0, check.pairs[0]), "Patchloft >> " + c.said1 + " [ Tol: ") << c.name;
		EXPECT_EQ(patchloft::DirectionCaseText(1, check.pairs[1]), "Patchloft >> " + c.said2 + " [ Tol: ") << c.name;
	}
}

TEST(PatchDirectionTest, TheFirstCaseInOrderWinsWhenSeveralMeet)
{
	const Vector64 p{0, 0, 0};
	const Vector64 q{1, 0, 0};
	struct Case
	{
		std::string name;
		CurveEnds pairFirst;  // curve 1, or 3
		CurveEnds pairSecond; // curve 2, or 4
		EndsMet pair1;
		EndsMet pair2;
	};
	// When both curves run p → q, first-first and last-last both meet: pair 1 answers firstFirst
	// and pair 2 answers lastLast, so the two pairs check in different orders. When the second
	// curve runs q → p, first-last and last-first both meet, and both pairs answer firstLast.
	const Case cases[] = {
		{"same direction", {p, q}, {p, q}, EndsMet::firstFirst, EndsMet::lastLast},
		{"opposite directions", {p, q}, {q, p}, EndsMet::firstLast, EndsMet::firstLast},
	};
	for (const Case& c : cases)
	{
		const std::array<CurveEnds, 4> ends = {c.pairFirst, c.pairSecond, c.pairFirst, c.pairSecond};
		const patchloft::DirectionCheck check = patchloft::CheckCurvesDirection(ends, 0.1);
		EXPECT_EQ(check.pairs[0], c.pair1) << c.name;
		EXPECT_EQ(check.pairs[1], c.pair2) << c.name;
	}
}

TEST(PatchDirectionTest, EndsMeetOnlyWhenCloserThanTheTolerance)
{
	// Curve 2 half a unit left of the square: its first point is 0.5 from curve 1's, every other end further.
	std::array<CurveEnds, 4> ends = SquareEnds();
	// Curve 2's first end lies exactly 0.5 from curve 1's first end. A tolerance of 0.5 fails and
	// a hair above it passes, so ends must be strictly closer.
	ends[1].first.x = -0.5;
	ends[1].last.x = -0.5;
	EXPECT_EQ(patchloft::CheckCurvesDirection(ends, 0.5).pairs[0], EndsMet::none);
	EXPECT_EQ(patchloft::CheckCurvesDirection(ends, 0.5000001).pairs[0], EndsMet::firstFirst);
	// A tolerance of 0 fails even for ends that coincide. With NaN every comparison is false, so
	// ok is false.
	EXPECT_EQ(patchloft::CheckCurvesDirection(SquareEnds(), 0.0).pairs[0], EndsMet::none);
	EXPECT_FALSE(
		patchloft::CheckCurvesDirection(SquareEnds(), std::numeric_limits<double>::quiet_NaN()).ok);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PatchJunctionTest, EachJunctionFailsWhenItsEndsAreNotCloserThanTheTolerance)
{
	// Junction 0 joins curve 1's start to curve 2's start, junction 1 curve 2's end to curve 3's
	// start, junction 2 the ends of curves 3 and 4, and junction 3 curve 4's start to curve 1's
	// end. Moving one end breaks only its own junction.
	struct Case
	{
		std::string name;
		int curve;
		bool lastEnd;
		double gap;
		std::array<bool, 4> joined;
		std::string said; // the console's line of the open junction
	};
	const Case cases[] = {
		{"closed square", 0, false, 0.0, {true, true, true, true}, ""},
		{"curve 1 start 1.5 off", 0, false, 1.5, {false, true, true, true}, "Curve 1 and 2 are not joined"},
		{"curve 2 end 1.5 off", 1, true, 1.5, {true, false, true, true}, "Curve 2 and 3 are not joined"},
		{"curve 3 end 1.5 off", 2, true, 1.5, {true, true, false, true}, "Curve 3 and 4 are not joined"},
		{"curve 4 start 1.5 off", 3, false, 1.5, {true, true, true, false}, "Curve 4 and 1 are not joined"},
		{"curve 1 end 1.5 off", 0, true, 1.5, {true, true, true, false}, "Curve 4 and 1 are not joined"},
		{"gap equal to the tolerance", 2, false, 1.0, {true, false, true, true}, "Curve 2 and 3 are not joined"},
		{"gap below the tolerance", 2, false, 0.9, {true, true, true, true}, ""},
	};
	for (const Case& c : cases)
	{
		// A square of side 10 checked with tolerance 1: a gap of exactly 1 is not joined, while
		// 0.9 is.
		std::array<CurveEnds, 4> ends = SquareEnds(10.0);
		Vector64& end = c.lastEnd ? ends[c.curve].last : ends[c.curve].first;
		end.z += c.gap;
		// No reversed flags are given, so each curve is taken as drawn.
		const patchloft::JunctionCheck check = patchloft::CheckCurvesJunctions(ends, {}, 1.0);
		EXPECT_EQ(check.joined, c.joined) << c.name;
		EXPECT_EQ(check.ok, c.joined == (std::array<bool, 4>{true, true, true, true})) << c.name;
		for (int junction = 0; junction < 4; ++junction)
		{
			if (!check.joined[junction])
			{
				EXPECT_EQ(patchloft::JunctionFailureText(junction), "Patchloft >> " + c.said + " [ Tol: ") << c.name;
			}
		}
	}
}

TEST(PatchJunctionTest, ReversedCurvesJoinAtTheirOtherEnds)
{
	std::array<CurveEnds, 4> ends = SquareEnds();
	std::swap(ends[1].first, ends[1].last);
	std::swap(ends[2].first, ends[2].last);

	// With curves 2 and 3 drawn backwards and taken as drawn, only curve 4's start still meets
	// curve 1's end.
	const patchloft::JunctionCheck unsettled = patchloft::CheckCurvesJunctions(ends, {}, 0.1);
	EXPECT_EQ(unsettled.joined, (std::array<bool, 4>{false, false, false, true}));
	EXPECT_FALSE(unsettled.ok);

	// The direction check flags curves 2 and 3, and with those flags every junction closes.
	const patchloft::DirectionCheck directions = patchloft::CheckCurvesDirection(ends, 0.1);
	ASSERT_TRUE(directions.ok);
	EXPECT_TRUE(patchloft::CheckCurvesJunctions(ends, directions.reversed, 0.1).ok);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PatchGridTest, CellCountsBecomeRowsAndColumnsThatFitInt32)
{
	constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
	constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
	struct Case
	{
		std::int32_t cellsU;
		std::int32_t cellsV;
		std::optional<GridSize> size;
	};
	// Rows are cellsU + 1 and columns cellsV + 1, and the point count must fit Int32. 46341 ·
	// 46341 passes 2 147 483 647, but 46340 · 46341 does not. Cell counts below 1 give no grid.
	const Case cases[] = {
		{1, 1, GridSize{2, 2}},
		{2, 3, GridSize{3, 4}},
		{3, 2, GridSize{4, 3}},
		{46339, 46340, GridSize{46340, 46341}},       // 2 147 441 940 points
		{1073741822, 1, GridSize{1073741823, 2}}, // 2 147 483 646 points
		{0, 1, std::nullopt},
		{1, 0, std::nullopt},
		{-3, 4, std::nullopt},
		{min, 1, std::nullopt},
		{46340, 46340, std::nullopt},   // 2 147 488 281 points
		{1073741823, 1, std::nullopt}, // 2^31 points
		{max, 1, std::nullopt},         // U + 1 itself overflows
		{1, max, std::nullopt},
		{max, max, std::nullopt},
	};
	for (const Case& c : cases)
	{
		const std::optional<GridSize> size = patchloft::SizeGrid(c.cellsU, c.cellsV);
		EXPECT_EQ(size, c.size) << c.cellsU << " x " << c.cellsV;
		// Products are checked only for small grids, where the test's own multiplication cannot
		// overflow.
		if (size && size->PointCount() < 1000)
		{
			EXPECT_EQ(size->PointCount(), (c.cellsU + 1) * (c.cellsV + 1));
			EXPECT_EQ(size->CellCount(), c.cellsU * c.cellsV);
		}
	}
}

TEST(PatchSurfaceTest, ARowComputedInPiecesIsTheWholeRow)
{
	// The fill computes each row 64 columns at a time; where a piece starts must not change a point.
	const GridSize size = *patchloft::SizeGrid(3, 130);
	const Samples samples = SampleCurves(CurvedCurves(), {}, size);
	const std::vector<double> places = samples.ColumnPlaces();
	for (std::int32_t i = 0; i < size.rows; ++i)
	{
		std::vector<Vector64> whole(static_cast<std::size_t>(size.columns));
		std::vector<Vector64> pieces(static_cast<std::size_t>(size.columns));
		patchloft::PatchPoints(samples.Boundary(), places.data(), i, 0, size.columns, whole.data());
		for (std::int32_t first = 0; first < size.columns; first += 64)
			patchloft::PatchPoints(samples.Boundary(), places.data(), i, first, std::min(64, size.columns - first),
				&pieces[first]);
		// Compared exactly, not within kNear.
		EXPECT_EQ(pieces, whole) << "row " << i;
	}
}

TEST(PatchSurfaceTest, UnitSquareGivesItsCornersAndOneQuad)
{
	const Patch patch = BuildFrom(SquareCurves(1.0), 1, 1, 0.1);
	ASSERT_TRUE(patch.directions.ok);
	const std::vector<Vector64>& points = patch.points;
	ASSERT_EQ(points.size(), 4u);
	// Row-major with rows along x: points 0 and 1 form the row at x = 0, and points 2 and 3 the
	// row at x = 1.
	const Vector64 corners[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
	for (int k = 0; k < 4; ++k)
		ExpectNear(points[k], corners[k], "point " + std::to_string(k));

	const GridSize size = patch.size;
	ASSERT_EQ(patchloft::LayoutForPolygonCount(size, size.CellCount()), PolygonLayout::quads);
	const patchloft::CellPolygons plain = patchloft::PolygonsOfCell(size, 0, 0, false, PolygonLayout::quads);
	const patchloft::CellPolygons flipped = patchloft::PolygonsOfCell(size, 0, 0, true, PolygonLayout::quads);
	EXPECT_EQ(plain.count, 1);
	EXPECT_EQ(plain.first, 0);
	// Without flip the quad runs (0, 0), (1, 0), (1, 1), (0, 1), counter-clockwise seen from +z.
	// Flip reverses the order after the first corner.
	EXPECT_EQ(plain.polygons[0], (Polygon{0, 2, 3, 1}));
	EXPECT_EQ(flipped.polygons[0], (Polygon{0, 1, 3, 2}));
}

TEST(PatchSurfaceTest, TenUnitSquareWithTwoCellsEachWayIsAFiveUnitGrid)
{
	const Patch patch = BuildFrom(SquareCurves(10.0), 2, 2, 1.0);
	ASSERT_TRUE(patch.directions.ok);
	const std::vector<Vector64>& points = patch.points;
	ASSERT_EQ(points.size(), 9u);
	// Point j + 3i lies at (5i, 5j, 0).
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			ExpectNear(points[j + 3 * i], {5.0 * i, 5.0 * j, 0}, "point " + std::to_string(j + 3 * i));
}

TEST(PatchSurfaceTest, CurvedBoundariesGiveTheCoonsPatch)
{
	// Four cells along u and six along v. Each point is compared with CurvedCoons at (i/4, j/6).
	const Patch patch = BuildFrom(CurvedCurves(), 4, 6, 0.1);
	ASSERT_TRUE(patch.directions.ok);
	for (std::int32_t i = 0; i <= 4; ++i)
		for (std::int32_t j = 0; j <= 6; ++j)
			ExpectNear(patch.At(i, j), CurvedCoons(i / 4.0, j / 6.0),
				"point " + std::to_string(i) + ", " + std::to_string(j));
	ExpectNear(patch.At(2, 3), {0.5, 0.5, 1.25}, "centre");
}

TEST(PatchSurfaceTest, CurvesDrawnBackwardsGiveTheSamePatch)
{
	const Patch forward = BuildFrom(CurvedCurves(), 4, 6, 0.1);
	// The sets cover single curves, both curves of one pair, one curve of each pair, and all four.
	const std::vector<std::vector<int>> backwardSets = {{0}, {1}, {2}, {3}, {0, 1}, {2, 3}, {1, 2}, {0, 1, 2, 3}};
	for (const std::vector<int>& backwards : backwardSets)
	{
		std::string what = "backwards:";
		std::array<Curve, 4> curves = CurvedCurves();
		std::array<bool, 4> expectedFlags = {};
		for (int k : backwards)
		{
			curves[k] = Backwards(curves[k]);
			expectedFlags[k] = true;
			what += " " + std::to_string(k + 1);
		}
		const Patch patch = BuildFrom(curves, 4, 6, 0.1);
		EXPECT_TRUE(patch.directions.ok) << what;
		// Exactly the curves drawn backwards must be flagged, and sampling with those flags must
		// give the forward patch point for point.
		EXPECT_EQ(patch.directions.reversed, expectedFlags) << what;
		EXPECT_TRUE(patchloft::CheckCurvesJunctions(EndsOf(curves), patch.directions.reversed, 0.1).ok) << what;
		for (std::size_t k = 0; k < forward.points.size(); ++k)
			ExpectNear(patch.points[k], forward.points[k], what + " point " + std::to_string(k));
	}
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PatchPolygonTest, LayoutFollowsThePolygonCount)
{
	const GridSize size{3, 4}; // 6 cells
	struct Case
	{
		std::int32_t polygonCount;
		std::optional<PolygonLayout> layout;
	};
	// Six cells: 6 polygons are quads, 12 are triangles and 13 still counts as triangles, while
	// 11, 7, 5, 0 and -1 fit no layout.
	const Case cases[] = {
		{6, PolygonLayout::quads},
		{12, PolygonLayout::triangles},
		{13, PolygonLayout::triangles},
		{11, std::nullopt},
		{7, std::nullopt},
		{5, std::nullopt},
		{0, std::nullopt},
		{-1, std::nullopt},
	};
	for (const Case& c : cases)
		EXPECT_EQ(patchloft::LayoutForPolygonCount(size, c.polygonCount), c.layout) << c.polygonCount;
}

TEST(PatchPolygonTest, TrianglesSplitACellAlongTheDiagonalFromItsFirstPoint)
{
	// Cell (1, 2) of a 3 x 4 grid: a = 6, b = 10; it is cell 5, so its triangles are 10 and 11.
	const GridSize size{3, 4};
	struct Case
	{
		bool flip;
		Polygon first;
		Polygon second;
	};
	// Without flip the triangles are a, b, b + 1 and a, b + 1, a + 1, each with its last corner
	// repeated. Flip swaps the two later corners of each.
	const Case cases[] = {
		{false, {6, 10, 11, 11}, {6, 11, 7, 7}},
		{true, {6, 11, 10, 10}, {6, 7, 11, 11}},
	};
	for (const Case& c : cases)
	{
		const patchloft::CellPolygons cell = patchloft::PolygonsOfCell(size, 1, 2, c.flip, PolygonLayout::triangles);
		EXPECT_EQ(cell.first, 10) << "flip " << c.flip;
		EXPECT_EQ(cell.count, 2) << "flip " << c.flip;
		EXPECT_EQ(cell.polygons[0], c.first) << "flip " << c.flip;
		EXPECT_EQ(cell.polygons[1], c.second) << "flip " << c.flip;
	}
}

// Every polygon of a grid, in the order the generator writes them.
std::vector<Polygon> AllPolygons(GridSize size, bool flip, PolygonLayout layout)
{
	// A cell holds one quad or two triangles.
	const std::int32_t count = size.CellCount() * (layout == PolygonLayout::quads ? 1 : 2);
	// Slots start at -1 so that a second write to one is seen, and at() throws for an index
	// outside the list.
	std::vector<Polygon> polygons(count, Polygon{-1, -1, -1, -1});
	for (std::int32_t i = 0; i < size.rows - 1; ++i)
		for (std::int32_t j = 0; j < size.columns - 1; ++j)
		{
			const patchloft::CellPolygons cell = patchloft::PolygonsOfCell(size, i, j, flip, layout);
			for (std::int32_t k = 0; k < cell.count; ++k)
			{
				EXPECT_EQ(polygons.at(cell.first + k).a, -1) << "polygon " << cell.first + k << " written twice";
				polygons.at(cell.first + k) = cell.polygons[k];
			}
		}
	return polygons;
}

TEST(PatchPolygonTest, EveryPointHasOneUVWhicheverTheOrientation)
{
	// Three cells along U and two along V, so that a transposed UV cannot pass for the right one.
	const GridSize size = *patchloft::SizeGrid(3, 2);
	for (const bool flip : {false, true})
		for (const PolygonLayout layout : {PolygonLayout::quads, PolygonLayout::triangles})
		{
			const std::string what = std::string(flip ? "flip " : "") +
				(layout == PolygonLayout::quads ? "quads" : "triangles");
			std::map<std::int32_t, Vector64> uvOfPoint;
			for (const Polygon& polygon : AllPolygons(size, flip, layout))
			{
				// Every polygon of a cell starts at the cell's first point.
				const patchloft::CellPlaces places =
					patchloft::PlacesOfCell(size, polygon.a / size.columns, polygon.a % size.columns);
				const patchloft::PolygonUV uvs = patchloft::PolygonUVs(size, polygon, places);
				std::vector<std::pair<std::int32_t, Vector64>> corners = {
					{polygon.a, uvs.a}, {polygon.b, uvs.b}, {polygon.c, uvs.c}};
				if (layout == PolygonLayout::quads)
					corners.push_back({polygon.d, uvs.d});
				else
					EXPECT_EQ(uvs.d, Vector64{}) << what;
				for (const auto& [point, uv] : corners)
				{
					// emplace keeps the first UV seen for a point, and every later corner naming
					// that point must match it.
					const auto known = uvOfPoint.emplace(point, uv).first;
					EXPECT_EQ(known->second, uv) << what << ": point " << point << " has two UVs";
				}
			}
			// Every one of the 12 points must appear in some polygon.
			ASSERT_EQ(uvOfPoint.size(), static_cast<std::size_t>(size.PointCount())) << what;
			for (const auto& [point, uv] : uvOfPoint)
			{
				// Point p is in row p / 3 and column p % 3, with UV (row / 3, column / 2, 0).
				const std::int32_t i = point / size.columns;
				const std::int32_t j = point % size.columns;
				EXPECT_EQ(uv, (Vector64{i / 3.0, j / 2.0, 0})) << what << ": point " << point;
			}
		}
}

TEST(PatchPolygonTest, FlipTurnsEveryPolygonOver)
{
	// On the flat 10-unit square the polygons face +z without flip and -z with it, triangles as well as quads.
	const Patch patch = BuildFrom(SquareCurves(10.0), 3, 2, 1.0);
	// Three by two cells on the 10-unit square give cells of 10/3 by 5.
	const std::vector<Vector64>& points = patch.points;
	// Twice the signed area in the xy plane, from the shoelace sum over the four corners. A
	// triangle's repeated corner adds a zero term, and a positive sum means counter-clockwise seen
	// from +z.
	const auto facing = [&](const Polygon& polygon) {
		const std::int32_t corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
		double twiceArea = 0.0;
		for (int k = 0; k < 4; ++k)
		{
			const Vector64& p = points[corners[k]];
			const Vector64& q = points[corners[(k + 1) % 4]];
			twiceArea += p.x * q.y - q.x * p.y;
		}
		return twiceArea;
	};
	for (const bool flip : {false, true})
		for (const PolygonLayout layout : {PolygonLayout::quads, PolygonLayout::triangles})
			for (const Polygon& polygon : AllPolygons(patch.size, flip, layout))
			{
				// A triangle covers half a cell, 25/3, so twice its area is about 16.7. The bound
				// of 1 only rules out a wrong sign or a polygon with no area.
				const double area = facing(polygon);
				EXPECT_GT(flip ? -area : area, 1.0) << (flip ? "flip " : "") << "polygon " << polygon.a << " "
													<< polygon.b << " " << polygon.c << " " << polygon.d;
			}
}

} // namespace
