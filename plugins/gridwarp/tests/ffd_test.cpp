// The deformation mathematics: Bernstein values and weights, face normals, the cage box and plane, plane coordinates
// and the weighted sum of the cage points.
#include "hld_gridwarp_ffd.h"

#include "bridgetest.h"
#include "gridwarptest.h"
#include "values.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace gridwarp;

constexpr double kNear = 1e-9;
constexpr double kDefaultAngle = 1.5707963705062866;

// A cage of cx x cy cells of the given size at rest, as the modifier keeps it.
std::vector<Vector64> RestCage(Int32 cx, Int32 cy, double sizeX, double sizeY)
{
	// Rows run along y in the outer loop, so point (i, j) sits at index j × (cx + 1) + i; for cx =
	// cy = 1 and size 200 the order is (-100, -100), (100, -100), (-100, 100), (100, 100), centred
	// on the origin.
	std::vector<Vector64> cage;
	for (Int32 j = 0; j <= cy; ++j)
		for (Int32 i = 0; i <= cx; ++i)
			cage.push_back({(double(i) / cx - 0.5) * sizeX, (double(j) / cy - 0.5) * sizeY, 0.0});
	return cage;
}

// The steps of one deformation with the modifier at the object's placement; the points change in place.
struct Cage
{
	// Cage points in modifier space, in the order RestCage builds them.
	std::vector<Vector64> cage;
	CageSettings settings;
	// Half extents of the cage, handed to the UV step; the tests give (100, 100, 0) for a 200 by
	// 200 cage.
	Vector64 radius;
	Matrix64 objectToModifier;
	// Filled by Run with one record per point, then read back by EvaluateFFD.
	VertexRecords records;

	// The UV weights come from the points carried into modifier space through
	// frame.objectToModifier; if that step fails the macro returns its error at once, so no point
	// moves. EvaluateFFD then gets both the inverse matrix and the matrix itself.
	ostrid::Result<void> Run(std::vector<Vector64>& points)
	{
		CageFrame frame;
		frame.objectToModifier = objectToModifier;
		OSTRID_RETURN_ON_ERROR(EvaluateAndStoreUVWeights(records, points.data(), Int32(points.size()), frame, radius,
														 settings.cellsX, settings.cellsY));
		return EvaluateFFD(points.data(), Int32(points.size()), cage.data(), Int32(cage.size()), records,
						   ~objectToModifier, objectToModifier, settings);
	}
};

using gridwarptest::ILLEGAL_ARGUMENT;
using gridwarptest::KindOf;
using gridwarptest::UNEXPECTED;

// Plain values, but the records' arrays live on the host's heap.
class Bernstein : public bridgetest::BridgeTest
{
};
class VertexNormals : public bridgetest::BridgeTest
{
};
class CagePlane : public bridgetest::BridgeTest
{
};
class Deformation : public bridgetest::BridgeTest
{
};

Cage OneCell()
{
	// The (100, 100) corner is raised to 50; the centre has u = v = 0.5, so that corner weighs 0.5
	// × 0.5 = 0.25 and the centre rises by 12.5, the figure the later tests expect.
	Cage d{RestCage(1, 1, 200, 200), {1, 1, 1, true, kDefaultAngle}, {100, 100, 0}, {}, {}};
	d.cage[3] = {100, 100, 50};
	return d;
}

TEST_F(Bernstein, ValuesBuildTheBinomialFromSinglePrecisionQuotients)
{
	// 4/3 in single precision makes C(4, 3) 4.0000001192092896; t = 0.5 scales it by a power of two only.
	EXPECT_EQ(BernsteinValue(4, 3, 0.5).value * 16.0, 4.0000001192092896);
	// Cases of C(n, k) t^k (1 - t)^(n - k); {0, 0, 0.0}, {3, 0, 0.0} and {3, 3, 1.0} need 0^0
	// taken as 1, and the last case is 3 × 0.75² × 0.25 = 0.421875.
	struct Case
	{
		Int32 n, k;
		double t, expected;
	} cases[] = {
		{0, 0, 0.0, 1.0}, {3, 0, 0.0, 1.0}, {3, 3, 1.0, 1.0}, {2, 1, 0.5, 0.5},
		{1, 0, 2.0, -1.0}, // t is not clamped: the line goes on beyond the cage
		{1, 1, -0.5, -0.5},
		{3, 1, 0.25, 3 * 0.75 * 0.75 * 0.25},
	};
	for (const Case& c : cases)
	{
		const auto value = BernsteinValue(c.n, c.k, c.t);
		EXPECT_TRUE(value.IsOk());
		EXPECT_NEAR(value.value, c.expected, 1e-15) << "B(" << c.n << ", " << c.k << ", " << c.t << ")";
	}
}

TEST_F(Bernstein, WeightsOfOneCellAreTheLinearPairAndEveryDegreeSumsToOne)
{
	// At u = 1.5 the pair becomes -0.5 and 1.5: the weights extrapolate beyond the cell rather
	// than clamp.
	for (double u : {0.0, 0.25, 1.0, 1.5})
	{
		FFDVertexData record;
		record.u = u;
		record.v = 0.5;
		// Degree 1 along u and 4 along v: weights[0] holds the two u weights, weights[1] the five
		// v weights.
		ASSERT_TRUE(EvaluateBernsteinWeights(record, 1, 4).IsOk());
		ASSERT_EQ(record.weights.GetCount(), 2);
		ASSERT_EQ(record.weights[0].GetCount(), 2);
		EXPECT_DOUBLE_EQ(record.weights[0][0], 1.0 - u);
		EXPECT_DOUBLE_EQ(record.weights[0][1], u);
		double sum = 0.0;
		for (double w : record.weights[1])
			sum += w;
		EXPECT_NEAR(sum, 1.0, 1e-6) << "single-precision quotients stay within float rounding";
	}
}

TEST_F(Bernstein, DegreesThatLeaveNoSurfaceFail)
{
	struct Case
	{
		Int32 nx, ny;
		bool ok;
	} cases[] = {{0, 0, false}, {-1, 3, false}, {3, -1, false}, {-2, -2, false}, {0, 2, true}, {2, 0, true}};
	for (const Case& c : cases)
	{
		FFDVertexData record;
		const ostrid::Result<void> result = EvaluateBernsteinWeights(record, c.nx, c.ny);
		EXPECT_EQ(result.IsOk(), c.ok) << c.nx << " x " << c.ny;
		if (!c.ok)
		{
			EXPECT_EQ(KindOf(result), ILLEGAL_ARGUMENT) << c.nx << " x " << c.ny;
		}
		if (c.ok)
		{
			EXPECT_EQ(record.weights[0].GetCount(), c.nx + 1);
			EXPECT_EQ(record.weights[1].GetCount(), c.ny + 1);
		}
	}
}

TEST_F(VertexNormals, TrianglesAddToThreePointsQuadsToFourAndStrayIndicesAreSkipped)
{
	const std::vector<Vector64> points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {5, 5, 5}};
	const std::vector<CPolygon> polygons = {
		{0, 1, 2, 3}, // quad wound +z
		{0, 1, 2, 2}, // triangle wound +z
		{0, 1, 9, 3}, // names a point that is not there
		{-1, 1, 2, 2},
	};
	VertexRecords records;
	ASSERT_TRUE(EvaluateAndStoreVertexNormals(records, points.data(), 5, polygons.data(), 4).IsOk());
	ASSERT_EQ(records.GetCount(), 5);
	// The quad and the triangle each add a unit +z normal to every point they name, once per
	// point, so points 0 to 2 sum to 2, point 3 gets only the quad's 1 and point 4, in no polygon,
	// keeps 0. The sums are not normalised. Both polygons naming a point out of range add nothing,
	// not even to their valid points.
	const double expectedZ[] = {2, 2, 2, 1, 0};
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(records[i].normal.x, 0.0);
		EXPECT_EQ(records[i].normal.y, 0.0);
		EXPECT_DOUBLE_EQ(records[i].normal.z, expectedZ[i]) << "point " << i;
	}
}

TEST_F(VertexNormals, MissingGeometryFails)
{
	const Vector64 points[3] = {};
	const CPolygon polygon{0, 1, 2, 2};
	struct Case
	{
		const char* name;
		const Vector64* points;
		Int32 pointCount;
		const CPolygon* polygons;
		Int32 polygonCount;
	} cases[] = {
		{"no polygons", points, 3, &polygon, 0},
		{"no polygon array", points, 3, nullptr, 1},
		{"no point array", nullptr, 3, &polygon, 1},
		{"no points", points, 0, &polygon, 1},
	};
	for (const Case& c : cases)
	{
		VertexRecords records;
		// Each missing piece on its own makes the call fail.
		EXPECT_TRUE(EvaluateAndStoreVertexNormals(records, c.points, c.pointCount, c.polygons, c.polygonCount).IsError())
			<< c.name;
	}
}

TEST_F(CagePlane, TheFirstPlaneWithTwoPositiveExtentsWins)
{
	struct Case
	{
		Vector64 radius;
		Vector64 u, v, n;
	} cases[] = {
		{{1, 2, 3}, {2, 0, 0}, {0, 4, 0}, {0, 0, 8}},
		{{0, 2, 3}, {0, 0, 6}, {0, 4, 0}, {-24, 0, 0}},
		{{1, 0, 3}, {2, 0, 0}, {0, 0, 6}, {0, -12, 0}},
	};
	// u and v are the full extents (maximum - minimum) of the two axes chosen and n = u × v; with
	// radius (0, 2, 3) x has no extent, so u is the z extent (0, 0, 6), v the y extent (0, 4, 0)
	// and n = (0·0 - 6·4, 0, 0) = (-24, 0, 0).
	for (const Case& c : cases)
	{
		Vector64 minimum, maximum, u, v, n;
		ASSERT_TRUE(ComputeCageBounds(minimum, maximum, c.radius).IsOk());
		EXPECT_EQ(maximum, c.radius);
		EXPECT_EQ(minimum, -c.radius);
		ASSERT_TRUE(ComputePlaneAxes(u, v, n, minimum, maximum).IsOk());
		EXPECT_EQ(u, c.u);
		EXPECT_EQ(v, c.v);
		EXPECT_EQ(n, c.n);
	}
	Vector64 minimum, maximum, u, v, n;
	EXPECT_TRUE(ComputeCageBounds(minimum, maximum, {}).IsError()) << "a radius of zero is no box";
	// A box with only one positive extent is accepted; only the plane step refuses it.
	ASSERT_TRUE(ComputeCageBounds(minimum, maximum, {0, 0, 5}).IsOk());
	EXPECT_TRUE(ComputePlaneAxes(u, v, n, minimum, maximum).IsError()) << "a line is no plane";
}

TEST_F(Deformation, TheCageTurnedAboutZBendsInItsOwnSpace)
{
	Cage d = OneCell();
	// The modifier turned 90 degrees about z: object (0, 50) lies at modifier (50, 0).
	const Matrix64 turned{{}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
	d.objectToModifier = ~turned;
	std::vector<Vector64> points = {{0, 50, 0}};
	ASSERT_TRUE(d.Run(points).IsOk());
	// u = (50 + 100) / 200 = 0.75 and v = 0.5, so the raised corner weighs 0.375 and lifts the
	// point by 0.375 × 50 = 18.75; the turn leaves z alone, so the lift shows unchanged in object
	// z.
	EXPECT_NEAR((points[0] - Vector64{0, 50, 18.75}).GetLength(), 0.0, kNear) << points[0].z;
}

TEST_F(Deformation, DefaultCageWithOneRaisedPoint)
{
	Cage d{RestCage(3, 3, 200, 200), {3, 3, 1, true, kDefaultAngle}, {100, 100, 0}, {}, {}};
	// Index 5 is row 1, column 1 of the 4 by 4 grid, at (-100/3, -100/3).
	d.cage[5].z = 30;
	std::vector<Vector64> points = {{-100.0 / 3, -100.0 / 3, 0}, {0, 0, 0}, {-100, 100, 0}};
	ASSERT_TRUE(d.Run(points).IsOk());
	// The first point sits on that cage point with u = v = 1/3: B(3, 1, 1/3) = 3 × 1/3 × (2/3)² =
	// 4/9, so it rises by (4/9)² × 30 ≈ 5.926; at the centre B(3, 1, 0.5) = 0.375 and 0.375² × 30
	// = 4.21875. The looser tolerances leave room for the single-precision binomials.
	EXPECT_NEAR(points[0].z, 5.925925925925926, 1e-5);
	EXPECT_NEAR(points[1].z, 4.21875, 1e-6);
	EXPECT_NEAR((points[2] - Vector64{-100, 100, 0}).GetLength(), 0.0, kNear) << "a corner follows its cage point";
}

TEST_F(Deformation, TheNormalLimitLeavesPointsFacingAway)
{
	struct Case
	{
		const char* name;
		bool restrict;
		double angle;
		Vector64 normal;
		bool moves;
	} cases[] = {
		{"a zero normal passes the default angle", true, kDefaultAngle, {}, true},
		{"along the plane passes the default angle", true, kDefaultAngle, {1, 0, 0}, true},
		{"facing away stays", true, kDefaultAngle, {0, 0, -1}, false},
		{"facing away moves without the limit", false, kDefaultAngle, {0, 0, -1}, true},
		{"tilted beyond a small angle stays", true, 0.1, {1, 0, 1}, false},
		{"within a small angle moves", true, 0.1, {0, 0.01, 1}, true},
	};
	// Each case puts the record's normal in by hand after the UV step, so only the angle test
	// decides whether the centre rises its 12.5; (1, 0, 1) lies 45 degrees off +z, well above 0.1,
	// while (0, 0.01, 1) lies about 0.01 off.
	for (const Case& c : cases)
	{
		Cage d = OneCell();
		d.settings.restrict = c.restrict;
		d.settings.angle = c.angle;
		std::vector<Vector64> points = {{0, 0, 0}};
		CageFrame frame;
		ASSERT_TRUE(EvaluateAndStoreUVWeights(d.records, points.data(), 1, frame, d.radius, 1, 1).IsOk());
		d.records[0].normal = c.normal;
		ASSERT_TRUE(EvaluateFFD(points.data(), 1, d.cage.data(), 4, d.records, {}, {}, d.settings).IsOk());
		EXPECT_EQ(points[0].z, c.moves ? 12.5 : 0.0) << c.name;
	}
}

TEST_F(Deformation, ACageOrRecordsThatDoNotFitTheCountsFailBeforeAnyPointMoves)
{
	struct Case
	{
		const char* name;
		Int32 cageCount;
		Int32 cellsX;
		Int32 cellsY;
	} cases[] = {
		{"a point deleted from the cage", 3, 1, 1},
		{"counts read larger than the cage", 4, 3, 3},
		{"negative counts", 4, -3, -3},
	};
	// One by one cells need 4 cage points and three by three need 16; each mismatch must fail with
	// the point still at the origin.
	for (const Case& c : cases)
	{
		Cage d = OneCell();
		std::vector<Vector64> points = {{0, 0, 0}};
		CageFrame frame;
		ASSERT_TRUE(EvaluateAndStoreUVWeights(d.records, points.data(), 1, frame, d.radius, 1, 1).IsOk());
		d.settings.cellsX = c.cellsX;
		d.settings.cellsY = c.cellsY;
		EXPECT_TRUE(EvaluateFFD(points.data(), 1, d.cage.data(), c.cageCount, d.records, {}, {}, d.settings).IsError())
			<< c.name;
		EXPECT_EQ(points[0], (Vector64{0, 0, 0})) << c.name;
	}

	Cage d = OneCell();
	std::vector<Vector64> points = {{0, 0, 0}};
	// An empty record list for one point, and a record without weight lists, fail the same way.
	VertexRecords none;
	EXPECT_TRUE(EvaluateFFD(points.data(), 1, d.cage.data(), 4, none, {}, {}, d.settings).IsError()) << "no records";
	VertexRecords unweighted;
	ASSERT_TRUE(unweighted.Resize(1));
	EXPECT_TRUE(EvaluateFFD(points.data(), 1, d.cage.data(), 4, unweighted, {}, {}, d.settings).IsError())
		<< "records without their two weight lists";
	EXPECT_EQ(points[0], (Vector64{0, 0, 0}));
}

// A record whose weight lists are not the two of the cage's counts fails the pass while the lists are checked (the
// builds from 20004 on); unchecked (the 17000 build) its point stays where it is and the others move.
TEST_F(Deformation, ARecordWithoutItsWeightListsFailsOrIsPassedOver)
{
	for (const bool check : {true, false})
	{
		SCOPED_TRACE(check ? "checked" : "unchecked");
		Cage d = OneCell();
		d.settings.checkWeightLists = check;
		std::vector<Vector64> points = {{0, 0, 0}, {0, 0, 0}};
		CageFrame frame;
		ASSERT_TRUE(EvaluateAndStoreUVWeights(d.records, points.data(), 2, frame, d.radius, 1, 1).IsOk());
		// Record 0 loses its weight lists while record 1 keeps them.
		d.records[0].weights.Reset();
		const ostrid::Result<void> evaluated =
			EvaluateFFD(points.data(), 2, d.cage.data(), 4, d.records, {}, {}, d.settings);
		if (check)
			EXPECT_EQ(KindOf(evaluated), UNEXPECTED);
		else
			EXPECT_TRUE(evaluated.IsOk());
		EXPECT_EQ(points[0].z, 0.0);
		// When checked, the error comes before point 1 moves, so it stays at 0; unchecked, it
		// rises by 12.5.
		EXPECT_EQ(points[1].z, check ? 0.0 : 12.5);
	}
}

TEST_F(Deformation, PlaneCoordinatesThatCannotBeSolvedFail)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		const char* name;
		Vector64 radius;
	} cases[] = {
		{"a cage so large that the determinant overflows", {1e200, 1e200, 0}},
		{"a radius that is not a number", {nan, nan, 0}},
		{"a radius of zero", {0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		Cage d = OneCell();
		d.radius = c.radius;
		std::vector<Vector64> points = {{0, 0, 0}};
		// Each case fails with the unexpected kind and leaves the point where it was.
		EXPECT_EQ(KindOf(d.Run(points)), UNEXPECTED) << c.name;
		EXPECT_EQ(points[0], (Vector64{0, 0, 0})) << c.name;
	}
	Cage d = OneCell();
	std::vector<Vector64> none;
	// An empty point list is an error of the same kind, not a pass that does nothing.
	EXPECT_EQ(KindOf(d.Run(none)), UNEXPECTED) << "an object without points";
}

} // namespace
