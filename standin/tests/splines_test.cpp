// Spline evaluation against curves whose points and lengths are known in closed form.
#include "splines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{

using namespace standin::splines;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = std::numbers::pi;

constexpr Interpolation LINEAR = Interpolation::LINEAR;
constexpr Interpolation CUBIC = Interpolation::CUBIC;
constexpr Interpolation AKIMA = Interpolation::AKIMA;
constexpr Interpolation BSPLINE = Interpolation::BSPLINE;
constexpr Interpolation BEZIER = Interpolation::BEZIER;

std::string Name(Interpolation interpolation)
{
	static const char* const NAMES[] = {"LINEAR", "CUBIC", "AKIMA", "BSPLINE", "BEZIER"};
	return NAMES[static_cast<int>(interpolation)];
}

double Distance(Vector64 a, Vector64 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

#define EXPECT_POINT_NEAR(actual, expected, tolerance)                                                                 \
	EXPECT_LE(Distance(actual, expected), tolerance)                                                                  \
		<< "(" << (actual).x << ", " << (actual).y << ", " << (actual).z << ") against (" << (expected).x << ", "     \
		<< (expected).y << ", " << (expected).z << ")"

Spline Make(std::vector<Vector64> points, Interpolation interpolation, bool closed = false)
{
	return Spline{std::move(points), {}, interpolation, closed};
}

// Arc length from 0 to t as the sum of many short chords: independent of the integration under test, and within
// about 1e-8 of the true length for the gently bent curves used here.
double ChordLength(const Spline& spline, double t, int chords = 20000)
{
	double length = 0.0;
	Vector64 previous = PointAt(spline, 0.0);
	for (int k = 1; k <= chords; ++k)
	{
		const Vector64 point = PointAt(spline, t * k / chords);
		length += Distance(previous, point);
		previous = point;
	}
	return length;
}

// A circle of radius r in the xy plane as four Bezier spans with the usual handle length.
Spline BezierCircle(double r, bool closed)
{
	const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1.0) * r;
	Spline circle{{}, {}, BEZIER, closed};
	for (int i = 0; i < 4; ++i)
	{
		const double angle = i * PI / 2;
		const Vector64 along{-std::sin(angle) * k, std::cos(angle) * k, 0.0};
		circle.points.push_back({std::cos(angle) * r, std::sin(angle) * r, 0.0});
		circle.tangents.push_back({along * -1.0, along});
	}
	return circle;
}

TEST(SplineTest, EvenlySpacedPointsOnALineGiveTheLineAtEvenSpeedWithEveryInterpolation)
{
	const Vector64 step{1.0, 2.0, 2.0}; // length 3
	std::vector<Vector64> points;
	for (int i = 0; i < 5; ++i)
		points.push_back(step * i);
	for (Interpolation interpolation : {LINEAR, CUBIC, AKIMA, BSPLINE, BEZIER})
	{
		SCOPED_TRACE(Name(interpolation));
		Spline line = Make(points, interpolation);
		if (interpolation == BEZIER)
			line.tangents.assign(points.size(), Tangent{step * (-1.0 / 3.0), step * (1.0 / 3.0)});
		for (double t : {0.0, 0.1, 0.25, 0.37, 0.5, 0.8, 1.0})
			EXPECT_POINT_NEAR(PointAt(line, t), step * (4 * t), 1e-12) << "t " << t;
		EXPECT_NEAR(Length(line), 12.0, 1e-12);
		LengthTable table;
		ASSERT_TRUE(table.Init(line));
		EXPECT_NEAR(table.Total(), 12.0, 1e-12);
		for (double u : {0.1, 0.3, 0.65, 0.9})
			EXPECT_NEAR(table.UniformToNatural(u), u, 1e-12);
	}
}

TEST(SplineTest, APolylineRunsItsSpansByEqualParameterAndClosesBackToItsStart)
{
	// Spans of lengths 3, 4 and 3, and 4 more for the closing span.
	const std::vector<Vector64> corners{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}};
	struct Case
	{
		bool closed;
		double t;
		Vector64 expected;
	} cases[] = {
		{false, 0.0, {0, 0, 0}},  {false, 1.0 / 6, {1.5, 0, 0}}, {false, 1.0 / 3, {3, 0, 0}},
		{false, 0.5, {3, 2, 0}},  {false, 1.0, {0, 4, 0}},       {true, 0.25, {3, 0, 0}},
		{true, 0.75, {0, 4, 0}},  {true, 7.0 / 8, {0, 2, 0}},    {true, 1.0, {0, 0, 0}},
	};
	for (const Case& c : cases)
		EXPECT_POINT_NEAR(PointAt(Make(corners, LINEAR, c.closed), c.t), c.expected, 1e-12)
			<< (c.closed ? "closed" : "open") << " t " << c.t;
	EXPECT_NEAR(Length(Make(corners, LINEAR, false)), 10.0, 1e-12);
	EXPECT_NEAR(Length(Make(corners, LINEAR, true)), 14.0, 1e-12);
}

TEST(SplineTest, InterpolatingCurvesPassThroughEveryPointOpenAndClosed)
{
	const std::vector<Vector64> points{{0, 0, 0}, {2, 1, -1}, {2.5, 3, 0}, {-1, 4, 2}, {-3, 1, 1}};
	for (Interpolation interpolation : {LINEAR, CUBIC, AKIMA, BEZIER})
		for (bool closed : {false, true})
		{
			SCOPED_TRACE(Name(interpolation) + (closed ? " closed" : " open"));
			Spline spline = Make(points, interpolation, closed);
			if (interpolation == BEZIER)
				for (std::size_t i = 0; i < points.size(); ++i)
					spline.tangents.push_back({{-0.5, 0.2 * i, 0.1}, {0.7, -0.3, 0.2 * i}});
			const double spans = closed ? 5.0 : 4.0;
			for (std::size_t i = 0; i < points.size(); ++i)
				EXPECT_POINT_NEAR(PointAt(spline, i / spans), points[i], 1e-12) << "point " << i;
			EXPECT_POINT_NEAR(PointAt(spline, 1.0), closed ? points.front() : points.back(), 1e-12);
		}
}

TEST(SplineTest, ABSplinePassesNearItsInnerPointsAndIsPinnedToTheEndsOfAnOpenCurve)
{
	const std::vector<Vector64> points{{0, 0, 0}, {2, 1, -1}, {2.5, 3, 0}, {-1, 4, 2}, {-3, 1, 1}};
	const Spline open = Make(points, BSPLINE, false);
	EXPECT_EQ(PointAt(open, 0.0).x, 0.0);
	EXPECT_EQ(PointAt(open, 0.0).y, 0.0);
	EXPECT_EQ(PointAt(open, 1.0).x, -3.0);
	EXPECT_EQ(PointAt(open, 1.0).y, 1.0);
	EXPECT_EQ(PointAt(open, 1.0).z, 1.0);
	// At a joint the uniform cubic B-spline sits at (previous + 4 point + next) / 6.
	for (std::size_t i = 1; i + 1 < points.size(); ++i)
		EXPECT_POINT_NEAR(PointAt(open, i / 4.0),
						  (points[i - 1] + points[i] * 4.0 + points[i + 1]) * (1.0 / 6.0), 1e-12)
			<< "point " << i;
	// The first span is shaped by a point mirrored through the start: its middle (a + 23 b + 23 c + d) / 48, with
	// a = 2 p0 - p1, b = p0, c = p1, d = p2, is (25 p0 + 22 p1 + p2) / 48.
	const Vector64 middle = (points[0] * 25.0 + points[1] * 22.0 + points[2]) * (1.0 / 48);
	EXPECT_POINT_NEAR(PointAt(open, 1.0 / 8), middle, 1e-12);
}

TEST(SplineTest, ClosedCurvesThroughASquaresCornersAreSymmetric)
{
	// Corners (1, 0), (0, 1), (-1, 0), (0, -1); each span's middle lies on a diagonal at (m, m) up to signs.
	// Catmull-Rom and Akima agree here (all chords alike) and bulge to m = 5/8; the B-spline passes each corner at
	// 2/3 of its distance and the span middles at 11/24.
	const std::vector<Vector64> square{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
	const Vector64 diagonals[] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
	struct Case
	{
		Interpolation interpolation;
		double atCorner;
		double atMiddle;
	} cases[] = {
		{LINEAR, 1.0, 0.5},
		{CUBIC, 1.0, 5.0 / 8},
		{AKIMA, 1.0, 5.0 / 8},
		{BSPLINE, 2.0 / 3, 11.0 / 24},
		{BEZIER, 1.0, 0.5},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(Name(c.interpolation));
		const Spline spline = Make(square, c.interpolation, true);
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_POINT_NEAR(PointAt(spline, i / 4.0), square[i] * c.atCorner, 1e-12) << "corner " << i;
			EXPECT_POINT_NEAR(PointAt(spline, (i + 0.5) / 4), diagonals[i] * c.atMiddle, 1e-12) << "span " << i;
		}
		EXPECT_POINT_NEAR(PointAt(spline, 1.0), PointAt(spline, 0.0), 1e-12);
	}
}

TEST(SplineTest, CurvesThroughPointsOfAParabolaFollowIt)
{
	// y = x^2 at x = 0 to 4. Akima's tangents and its extended end chords are exact for a parabola, so it follows
	// it everywhere; Catmull-Rom is exact on the inner spans, while its end spans take the chord as end tangent.
	std::vector<Vector64> points;
	for (int x = 0; x <= 4; ++x)
		points.push_back({double(x), double(x * x), 0});
	struct Case
	{
		Interpolation interpolation;
		double from;
		double to;
	} cases[] = {{AKIMA, 0.0, 1.0}, {CUBIC, 0.25, 0.75}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(Name(c.interpolation));
		const Spline spline = Make(points, c.interpolation);
		for (int k = 0; k <= 20; ++k)
		{
			const double t = c.from + (c.to - c.from) * k / 20, x = 4 * t;
			EXPECT_POINT_NEAR(PointAt(spline, t), (Vector64{x, x * x, 0}), 1e-12) << "t " << t;
		}
	}
	// Catmull-Rom's first span leaves along the chord to (1, 1), which puts its middle at y = 3/8.
	EXPECT_POINT_NEAR(PointAt(Make(points, CUBIC), 0.125), (Vector64{0.5, 0.375, 0}), 1e-12);
}

TEST(SplineTest, AkimaStaysFlatBesideAStepWhereCatmullRomOvershoots)
{
	// A step from y = 0 to y = 1 between points 2 and 3.
	const std::vector<Vector64> step{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}};
	const Spline akima = Make(step, AKIMA), cubic = Make(step, CUBIC);
	for (int k = 0; k <= 50; ++k)
	{
		const double t = k / 50.0, x = 5 * t;
		const Vector64 point = PointAt(akima, t);
		EXPECT_NEAR(point.x, x, 1e-12) << "t " << t;
		const double s = std::clamp(x - 2, 0.0, 1.0);
		EXPECT_NEAR(point.y, s * s * (3 - 2 * s), 1e-12) << "t " << t;
	}
	EXPECT_LT(PointAt(cubic, 0.3).y, -0.01);
	EXPECT_GT(PointAt(cubic, 0.7).y, 1.01);

	// Where two straight runs meet at a corner the weights say nothing, and the corner takes the mean of its two
	// chords, (1, 1/2): the span before it dips to y = -1/16 at its middle.
	const Spline corner = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}}, AKIMA);
	EXPECT_POINT_NEAR(PointAt(corner, 1.5 / 4), (Vector64{1.5, -1.0 / 16, 0}), 1e-12);

	// The weights are lengths of chord differences, so turning the points turns the curve with them.
	const double c = std::cos(0.5), s = std::sin(0.5);
	auto turn = [&](Vector64 v) { return Vector64{c * v.x - s * v.y, s * v.x + c * v.y, v.z}; };
	std::vector<Vector64> turned;
	for (Vector64 v : step)
		turned.push_back(turn(v));
	const Spline turnedAkima = Make(turned, AKIMA);
	for (double t : {0.1, 0.33, 0.45, 0.5, 0.52, 0.7, 0.95})
		EXPECT_POINT_NEAR(PointAt(turnedAkima, t), turn(PointAt(akima, t)), 1e-12) << "t " << t;
}

TEST(SplineTest, FourBezierSpansMakeACircle)
{
	const double r = 2.5;
	const Spline circle = BezierCircle(r, true);
	for (int k = 0; k <= 200; ++k)
	{
		const Vector64 point = PointAt(circle, k / 200.0);
		EXPECT_NEAR(std::hypot(point.x, point.y), r, 3e-4 * r) << "t " << k / 200.0;
		EXPECT_EQ(point.z, 0.0);
	}
	EXPECT_NEAR(Length(circle), 2 * PI * r, 1e-3 * r);
	// Without the closing span three quarters remain.
	const Spline arc = BezierCircle(r, false);
	EXPECT_NEAR(Length(arc), 1.5 * PI * r, 1e-3 * r);
	EXPECT_POINT_NEAR(PointAt(arc, 1.0), arc.points.back(), 0.0);
}

TEST(SplineTest, UniformToNaturalTurnsEqualLengthStepsIntoCurveParameters)
{
	// Spans of length 1 and 3: the first quarter of the length is the first half of the parameter.
	const Spline polyline = Make({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, LINEAR);
	LengthTable table;
	ASSERT_TRUE(table.Init(polyline));
	EXPECT_NEAR(table.Total(), 4.0, 1e-12);
	struct Case
	{
		double u;
		double t;
	} cases[] = {{0.0, 0.0}, {0.125, 0.25}, {0.25, 0.5}, {0.5, 2.0 / 3}, {0.75, 5.0 / 6}, {1.0, 1.0}};
	for (const Case& c : cases)
	{
		EXPECT_NEAR(table.UniformToNatural(c.u), c.t, 1e-12) << "u " << c.u;
		EXPECT_NEAR(PointAt(polyline, table.UniformToNatural(c.u)).x, 4 * c.u, 1e-12) << "u " << c.u;
	}
	EXPECT_EQ(table.UniformToNatural(0.0), 0.0);
	EXPECT_EQ(table.UniformToNatural(1.0), 1.0);
	EXPECT_EQ(table.UniformToNatural(-0.5), 0.0);
	EXPECT_EQ(table.UniformToNatural(7.0), 1.0);

	// On curved spans of unequal size, checked against the chord sum of the curve up to the answer.
	for (Interpolation interpolation : {CUBIC, AKIMA, BSPLINE})
	{
		SCOPED_TRACE(Name(interpolation));
		const Spline curve = Make({{0, 0, 0}, {0.5, 0.5, 0}, {4, 1, 0}, {5, 4, 1}, {2, 6, 0}}, interpolation);
		ASSERT_TRUE(table.Init(curve));
		const double total = ChordLength(curve, 1.0);
		EXPECT_NEAR(table.Total(), total, 1e-8 * total);
		EXPECT_NEAR(Length(curve), table.Total(), 1e-12 * total);
		double previous = 0.0;
		for (double u : {0.05, 0.2, 0.37, 0.5, 0.61, 0.9, 0.99})
		{
			const double t = table.UniformToNatural(u);
			EXPECT_GT(t, previous) << "u " << u;
			EXPECT_NEAR(ChordLength(curve, t) / total, u, 1e-8) << "u " << u;
			previous = t;
		}
	}

	// On the circle equal steps in u are equal steps in angle; each quarter and its middle fall on span joints
	// and span middles by symmetry.
	const double r = 2.5;
	ASSERT_TRUE(table.Init(BezierCircle(r, true)));
	for (double u : {0.125, 0.25, 0.5, 0.875})
		EXPECT_NEAR(table.UniformToNatural(u), u, 1e-12) << "u " << u;
	for (int k = 1; k < 16; ++k)
	{
		const Vector64 point = PointAt(BezierCircle(r, true), table.UniformToNatural(k / 16.0));
		const double angle = std::atan2(point.y, point.x);
		EXPECT_NEAR(std::remainder(angle - 2 * PI * k / 16, 2 * PI), 0.0, 1e-4) << "k " << k;
	}
}

TEST(SplineTest, UniformToNaturalCrossesZeroLengthSpansAtTheirStart)
{
	// Spans 0 and 2 have no length; the lengths 0 to 2 lie in span 1, 2 to 4 in span 3.
	const Spline spline = Make({{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {4, 0, 0}}, LINEAR);
	LengthTable table;
	ASSERT_TRUE(table.Init(spline));
	EXPECT_NEAR(table.Total(), 4.0, 1e-12);
	struct Case
	{
		double u;
		double t;
	} cases[] = {{1e-9, 0.25 + 0.5e-9}, {0.25, 0.375}, {0.5, 0.5}, {0.5 + 1e-9, 0.75 + 0.5e-9}, {0.75, 0.875}};
	for (const Case& c : cases)
		EXPECT_NEAR(table.UniformToNatural(c.u), c.t, 1e-12) << "u " << c.u;
}

TEST(SplineTest, TwoPointCurvesAreStraightExceptBezier)
{
	const std::vector<Vector64> ends{{0, 0, 0}, {4, 0, 0}};
	struct Case
	{
		Interpolation interpolation;
		Interpolation effective;
	} cases[] = {
		{LINEAR, LINEAR},   {CUBIC, LINEAR}, {AKIMA, LINEAR}, {BSPLINE, LINEAR},
		{BEZIER, BEZIER},   {static_cast<Interpolation>(7), LINEAR},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(static_cast<int>(c.interpolation));
		Spline spline = Make(ends, c.interpolation);
		spline.tangents = {{{0, 0, 0}, {0, 3, 0}}, {{0, 3, 0}, {0, 0, 0}}};
		EXPECT_EQ(EffectiveInterpolation(spline), c.effective);
		// The handles lift a Bezier's middle by 3/4 of their height; nothing else reads them.
		EXPECT_POINT_NEAR(PointAt(spline, 0.5), (Vector64{2, c.effective == BEZIER ? 2.25 : 0.0, 0}), 1e-12);
		if (c.effective == LINEAR)
		{
			EXPECT_NEAR(Length(spline), 4.0, 1e-12);
		}
	}
	for (Interpolation interpolation : {CUBIC, AKIMA, BSPLINE})
		EXPECT_EQ(EffectiveInterpolation(Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, interpolation)), interpolation);
}

TEST(SplineTest, ShortCurvesAndParametersOutOfRange)
{
	const Vector64 origin{0, 0, 0}, lone{1, 2, 3};
	for (Interpolation interpolation : {LINEAR, CUBIC, AKIMA, BSPLINE, BEZIER})
	{
		SCOPED_TRACE(Name(interpolation));
		const Spline empty = Make({}, interpolation, true), single = Make({lone}, interpolation, true);
		for (double t : {-1.0, 0.0, 0.5, 1.0, NaN})
		{
			EXPECT_POINT_NEAR(PointAt(empty, t), origin, 0.0);
			EXPECT_POINT_NEAR(PointAt(single, t), lone, 0.0);
		}
		EXPECT_EQ(Length(empty), 0.0);
		EXPECT_EQ(Length(single), 0.0);
		LengthTable table;
		EXPECT_FALSE(table.Init(empty));
		EXPECT_EQ(table.UniformToNatural(0.3), 0.3);
		EXPECT_TRUE(table.Init(single));
		EXPECT_EQ(table.UniformToNatural(0.3), 0.3);
	}

	const Spline curve = Make({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 2, 0}}, CUBIC);
	struct Case
	{
		double t;
		double clamped;
	} cases[] = {{-0.5, 0.0}, {-INF, 0.0}, {1.5, 1.0}, {INF, 1.0}};
	for (const Case& c : cases)
		EXPECT_POINT_NEAR(PointAt(curve, c.t), PointAt(curve, c.clamped), 0.0) << "t " << c.t;
	EXPECT_TRUE(std::isnan(PointAt(curve, NaN).x));
	LengthTable table;
	ASSERT_TRUE(table.Init(curve));
	EXPECT_TRUE(std::isnan(table.UniformToNatural(NaN)));
}

TEST(SplineTest, BadCoordinatesStayInTheSpansThatUseThemAndDoNotHang)
{
	// Only point 5 is bad. No interpolation reads more than two points beyond either end of a span, so spans 0 and 8
	// stay finite, while the span starting at point 5 does not.
	for (double bad : {NaN, INF, -INF})
		for (Interpolation interpolation : {LINEAR, CUBIC, AKIMA, BSPLINE, BEZIER})
			for (bool closed : {false, true})
			{
				SCOPED_TRACE(Name(interpolation) + (closed ? " closed " : " open ") + std::to_string(bad));
				std::vector<Vector64> points;
				for (int i = 0; i < 10; ++i)
					points.push_back({double(i), double(i % 3), 0});
				points[5] = {1, bad, 2};
				const Spline spline = Make(points, interpolation, closed);
				const double spans = closed ? 10 : 9;
				for (double t : {0.0, 0.5 / spans, 8.5 / spans})
				{
					const Vector64 point = PointAt(spline, t);
					EXPECT_TRUE(std::isfinite(point.x + point.y + point.z)) << "t " << t;
				}
				EXPECT_FALSE(std::isfinite(PointAt(spline, 5 / spans).y));
				EXPECT_FALSE(std::isfinite(Length(spline)));
				LengthTable table;
				EXPECT_FALSE(table.Init(spline));
				EXPECT_EQ(table.UniformToNatural(0.4), 0.4);
			}
}

TEST(SplineTest, RepeatedPointsMeasureAndMapWithoutFault)
{
	// A curve standing still: every point the same, and a cubic that stops at a doubled point and goes on.
	for (Interpolation interpolation : {LINEAR, CUBIC, AKIMA, BSPLINE, BEZIER})
	{
		SCOPED_TRACE(Name(interpolation));
		const Spline still = Make({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, interpolation, true);
		EXPECT_EQ(Length(still), 0.0);
		EXPECT_POINT_NEAR(PointAt(still, 0.6), (Vector64{1, 1, 1}), 0.0);
		LengthTable table;
		ASSERT_TRUE(table.Init(still));
		EXPECT_EQ(table.UniformToNatural(0.6), 0.6);
	}

	// Catmull-Rom through a doubled point on a line runs past it and back: x = 1 + s (1 - s)(1 - 2 s) / 2 on the
	// middle span overshoots by sqrt(3) / 36 on either side, adding four times that to the length; the speed
	// drops to zero at each turn.
	const Spline doubled = Make({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, CUBIC);
	const double excursion = std::sqrt(3.0) / 36;
	EXPECT_NEAR(Length(doubled), 2.0 + 4 * excursion, 1e-9);
	LengthTable table;
	ASSERT_TRUE(table.Init(doubled));
	double previous = 0.0;
	for (int k = 1; k < 100; ++k)
	{
		const double t = table.UniformToNatural(k / 100.0);
		EXPECT_GE(t, previous) << "u " << k / 100.0;
		previous = t;
	}
}

} // namespace
