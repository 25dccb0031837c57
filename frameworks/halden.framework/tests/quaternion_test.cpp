// Quaternions: interpolation (blend, slerp, squad and the spline through keys), the algebra, and the conversions
// between rotation angles, matrices and quaternions.
#include "hld_quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{

constexpr double PI = std::numbers::pi;
constexpr double DEGREE = PI / 180.0;
// The expected values are written to six decimals.
constexpr double SIX_PLACES = 1e-6;
constexpr double ROUNDING = 1e-12;

Quat Q(double w, double x, double y, double z)
{
	Quat q;
	q.w = w;
	q.v = {x, y, z};
	return q;
}

const Quat IDENTITY = Q(1, 0, 0, 0);

Quat Rz(double angle)
{
	return Quat::FromAxisAngle({0, 0, 1}, angle);
}

double Length(const Quat& q)
{
	return std::sqrt(Quat::Dot(q, q));
}

// The angle of the rotation that takes a to b: the same for q and -q.
double AngleBetween(const Quat& a, const Quat& b)
{
	return 2.0 * std::acos(std::min(1.0, std::abs(Quat::Dot(Quat::Normalize(a), Quat::Normalize(b)))));
}

bool IsFinite(const Quat& q)
{
	return std::isfinite(q.w) && std::isfinite(q.v.x) && std::isfinite(q.v.y) && std::isfinite(q.v.z);
}

std::string Text(const Quat& q)
{
	return "(" + std::to_string(q.w) + ", " + std::to_string(q.v.x) + ", " + std::to_string(q.v.y) + ", "
		   + std::to_string(q.v.z) + ")";
}

void ExpectNear(const Quat& got, const Quat& expected, double tolerance, const std::string& what)
{
	EXPECT_NEAR(got.w, expected.w, tolerance) << what << ": " << Text(got);
	EXPECT_NEAR(got.v.x, expected.v.x, tolerance) << what << ": " << Text(got);
	EXPECT_NEAR(got.v.y, expected.v.y, tolerance) << what << ": " << Text(got);
	EXPECT_NEAR(got.v.z, expected.v.z, tolerance) << what << ": " << Text(got);
}

void ExpectNear(const Vector64& got, const Vector64& expected, double tolerance, const std::string& what)
{
	EXPECT_NEAR(got.x, expected.x, tolerance) << what;
	EXPECT_NEAR(got.y, expected.y, tolerance) << what;
	EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

TEST(QuaternionTest, InterpolationAndLogarithmsGiveTheKnownValues)
{
	const Quat z180 = Q(0, 0, 0, 1);
	const Quat q = Quat::FromAxisAngle({1, 2, 3}, 0.7);
	const Quat minusQ = Quat::Scale(q, -1.0);
	const Quat qValue = Q(0.939373, 0.091643, 0.183287, 0.274930);
	struct Case
	{
		const char* what;
		Quat got;
		Quat expected;
	} cases[] = {
		// The blend's weights follow the angle less than a slerp's: a quarter of the way is 18.4 degrees, not 22.5.
		{"blend to Rz(90) at 0.25", Quat::Blend(IDENTITY, Rz(PI / 2), 0.25), Q(0.987087, 0, 0, 0.160182)},
		{"blend to Rz(90) at 0.5", Quat::Blend(IDENTITY, Rz(PI / 2), 0.5), Rz(PI / 4)},
		{"blend to Rz(180) at 0.25", Quat::Blend(IDENTITY, z180, 0.25), IDENTITY},
		{"blend to Rz(180) at 0.5", Quat::Blend(IDENTITY, z180, 0.5), Q(0.707107, 0, 0, 0.707107)},
		{"blend to Rz(180) at 0.75", Quat::Blend(IDENTITY, z180, 0.75), z180},
		// The dot product of these two is 6e-17 rather than 0.
		{"blend to Ry(180) at 0.5", Quat::Blend(IDENTITY, Quat::FromAxisAngle({0, 1, 0}, PI), 0.5),
		 Q(0.707107, 0, 0.707107, 0)},
		{"FromAxisAngle ((1, 2, 3), 0.7)", q, qValue},
		{"blend of q and q at 0.3", Quat::Blend(q, q, 0.3), qValue},
		{"blend of q and -q at 0.3", Quat::Blend(q, minusQ, 0.3), qValue},
		{"blend of q and -q at 0.5", Quat::Blend(q, minusQ, 0.5), qValue},
		{"blend of -q and q at 0.5", Quat::Blend(minusQ, q, 0.5), Quat::Scale(qValue, -1.0)},
		{"slerp to Rz(0.01) at 0.5", Quat::Slerp(IDENTITY, Rz(0.01), 0.5), Rz(0.005)},
		{"slerp to Rz(180) at 0.5", Quat::Slerp(IDENTITY, z180, 0.5), Rz(PI / 2)},
		{"slerp to -Rz(90) at 0.5", Quat::Slerp(IDENTITY, Quat::Scale(Rz(PI / 2), -1.0), 0.5), Rz(PI / 4)},
		{"log of the identity", Quat::Log(IDENTITY), Q(0, 0, 0, 0)},
		{"exp of zero", Quat::Exp(Q(0, 0, 0, 0)), IDENTITY},
		{"log of Rz(90)", Quat::Log(Rz(PI / 2)), Q(0, 0, 0, PI / 4)},
		{"exp of log of q", Quat::Exp(Quat::Log(q)), qValue},
		// Keys 10, 10, 20, 30 degrees: halfway between the second and third lies 14.375 degrees.
		{"spline through Rz(10, 10, 20, 30) at 0.5",
		 Quat::SplineInterpolate(Rz(10 * DEGREE), Rz(10 * DEGREE), Rz(20 * DEGREE), Rz(30 * DEGREE), 0.5),
		 Rz(14.375 * DEGREE)},
	};
	for (const Case& c : cases)
		ExpectNear(c.got, c.expected, SIX_PLACES, c.what);
}

TEST(QuaternionTest, SlerpOfNearlyEqualEndsIsLinearAndNotNormalised)
{
	const Quat linear = Quat::Slerp(IDENTITY, Rz(0.001), 0.5);
	ExpectNear(linear, Quat::Scale(Quat::Add(IDENTITY, Rz(0.001)), 0.5), ROUNDING, "linear halfway");
	EXPECT_NEAR(Length(linear), 0.99999997, 5e-9);
	EXPECT_LT(Length(linear), 1.0 - 1e-8);
	// Just past the threshold the weights are spherical and the length stays 1.
	EXPECT_NEAR(Length(Quat::Slerp(IDENTITY, Rz(0.01), 0.5)), 1.0, ROUNDING);
	ExpectNear(Quat::Slerp(Rz(0.3), Rz(1.1), 0.0), Rz(0.3), ROUNDING, "slerp at 0");
	ExpectNear(Quat::Slerp(Rz(0.3), Rz(1.1), 1.0), Rz(1.1), ROUNDING, "slerp at 1");
}

// Every blend comes out a unit quaternion on the short arc between its ends, whatever the angle between them; at
// right angles the weights' denominator is 0 halfway.
TEST(QuaternionTest, BlendIsAFiniteUnitQuaternionOnTheShortArcForEveryT)
{
	const Quat q = Quat::FromAxisAngle({1, 2, 3}, 0.7);
	const struct
	{
		const char* what;
		Quat a;
		Quat b;
	} pairs[] = {
		{"I and (0, 0, 0, 1)", IDENTITY, Q(0, 0, 0, 1)},
		{"(0, 1, 0, 0) and (0, 0, 1, 0)", Q(0, 1, 0, 0), Q(0, 0, 1, 0)},
		{"q and q turned 180 degrees", q, Quat::Multiply(q, Quat::FromAxisAngle({3, -1, 0.5}, PI))},
		{"I and Rz(90)", IDENTITY, Rz(PI / 2)},
		{"Rz(10 deg) and -Rz(170 deg)", Rz(10 * DEGREE), Quat::Scale(Rz(170 * DEGREE), -1.0)},
		{"q and 2.5 q", q, Quat::Scale(q, 2.5)},
	};
	for (const auto& pair : pairs)
	{
		const double total = AngleBetween(pair.a, pair.b);
		for (int step = 0; step <= 100; ++step)
		{
			const double t = step / 100.0;
			const Quat r = Quat::Blend(pair.a, pair.b, t);
			const std::string what = std::string(pair.what) + " at t = " + std::to_string(t);
			ASSERT_TRUE(IsFinite(r)) << what;
			EXPECT_NEAR(Length(r), 1.0, ROUNDING) << what;
			EXPECT_NEAR(AngleBetween(pair.a, r) + AngleBetween(r, pair.b), total, 1e-6) << what;
		}
		ExpectNear(Quat::Blend(pair.a, pair.b, 0.0), Quat::Normalize(pair.a), ROUNDING, pair.what);
		EXPECT_NEAR(AngleBetween(Quat::Blend(pair.a, pair.b, 1.0), pair.b), 0.0, 1e-6) << pair.what;
	}
}

TEST(QuaternionTest, BlendOfAQuaternionWithItselfIsItNormalised)
{
	const Quat q = Q(0.5, -1.0, 2.0, 0.25);
	const Quat unit = Quat::Scale(q, 1.0 / Length(q));
	for (double t : {-0.5, 0.0, 0.1, 0.5, 0.9, 1.0, 1.5})
		ExpectNear(Quat::Blend(q, q, t), unit, ROUNDING, "t = " + std::to_string(t));
}

// A control point lies near its key; the spline through keys a few degrees apart stays between them. Taking the
// logarithms the long way round would put control points over 80 degrees off keys 20 degrees apart.
TEST(QuaternionTest, SplineControlPointsTakeTheShortArc)
{
	const Quat q = Quat::FromAxisAngle({1, 2, 3}, 0.7);
	const Quat turn = Quat::FromAxisAngle({0, 1, 1}, 20 * DEGREE);
	const Quat next = Quat::Multiply(q, turn);
	const Quat previous = Quat::Multiply(q, Quat::NegateScalar(turn));
	// Keys evenly spaced about q: its own control point is q.
	EXPECT_NEAR(AngleBetween(Quat::SquadControlPoint(previous, q, next), q), 0.0, 1e-9);
	// Either sign of either neighbour is the same rotation and gives the same control point.
	const Quat control = Quat::SquadControlPoint(Rz(0), Rz(20 * DEGREE), Rz(60 * DEGREE));
	EXPECT_LT(AngleBetween(control, Rz(20 * DEGREE)), 10 * DEGREE);
	for (const Quat& other : {Quat::SquadControlPoint(Quat::Scale(Rz(0), -1.0), Rz(20 * DEGREE), Rz(60 * DEGREE)),
							  Quat::SquadControlPoint(Rz(0), Rz(20 * DEGREE), Quat::Scale(Rz(60 * DEGREE), -1.0))})
		EXPECT_NEAR(AngleBetween(other, control), 0.0, 1e-9);

	const struct
	{
		const char* what;
		Quat keys[4];
		double from;
		double to;
	} splines[] = {
		{"Rz(10, 10, 20, 30)", {Rz(10 * DEGREE), Rz(10 * DEGREE), Rz(20 * DEGREE), Rz(30 * DEGREE)}, 10, 20},
		{"Rz(0, 20, 40, 60)", {Rz(0), Rz(20 * DEGREE), Rz(40 * DEGREE), Rz(60 * DEGREE)}, 20, 40},
		{"Rz(0, -20, 40, -60) with signs flipped",
		 {Rz(0), Quat::Scale(Rz(20 * DEGREE), -1.0), Rz(40 * DEGREE), Quat::Scale(Rz(60 * DEGREE), -1.0)},
		 20,
		 40},
	};
	for (const auto& spline : splines)
		for (int step = 0; step <= 20; ++step)
		{
			const double t = step / 20.0;
			const Quat r = Quat::SplineInterpolate(spline.keys[0], spline.keys[1], spline.keys[2], spline.keys[3], t);
			const double angle = AngleBetween(IDENTITY, r) / DEGREE;
			const std::string what = std::string(spline.what) + " at t = " + std::to_string(t);
			EXPECT_GE(angle, spline.from - 1e-6) << what;
			EXPECT_LE(angle, spline.to + 1e-6) << what;
			EXPECT_NEAR(AngleBetween(Rz(angle * DEGREE), r), 0.0, 1e-6) << what;
		}
}

TEST(QuaternionTest, SquadBlendsTheOuterAndInnerSlerps)
{
	const Quat q0 = Rz(0.0);
	const Quat q1 = Quat::FromAxisAngle({1, 0, 0}, 0.4);
	const Quat q2 = Quat::FromAxisAngle({0, 1, 0}, 0.8);
	const Quat q3 = Rz(1.2);
	ExpectNear(Quat::Squad(q0, q1, q2, q3, 0.0), q0, ROUNDING, "t = 0");
	ExpectNear(Quat::Squad(q0, q1, q2, q3, 1.0), q3, ROUNDING, "t = 1");
	// Halfway the inner pair weighs 2 t (1 - t) = 0.5.
	ExpectNear(Quat::Squad(q0, q1, q2, q3, 0.5), Quat::Slerp(Quat::Slerp(q0, q3, 0.5), Quat::Slerp(q1, q2, 0.5), 0.5),
			   ROUNDING, "t = 0.5");
}

// Components 0, 0, 1 for q0, q1, q2 give -t^3 + 1.5 t^2 + 0.5 t; the scalar part runs it over the smoothstep of t,
// which stops at 0 and 1 where t leaves 0 .. 1.
TEST(QuaternionTest, CubicInterpolationRunsTheScalarPartOverTheSmoothstep)
{
	const Quat zero = Q(0, 0, 0, 0);
	const Quat one = Q(1, 1, 1, 1);
	const auto cubic = [](double t) { return ((-t + 1.5) * t + 0.5) * t; };
	for (double t : {-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.5})
	{
		const double smooth = t < 0.0 ? 0.0 : t >= 1.0 ? 1.0 : (3.0 - 2.0 * t) * t * t;
		const double x = cubic(t);
		ExpectNear(Quat::CubicInterpolate(zero, zero, one, t), Q(cubic(smooth), x, x, x), ROUNDING,
				   "t = " + std::to_string(t));
	}
	ExpectNear(Quat::CubicInterpolate(zero, zero, one, 0.25), Q(0.110931396484375, 0.203125, 0.203125, 0.203125),
			   ROUNDING, "t = 0.25 by hand");
	const Quat q0 = Q(0.3, -0.2, 0.5, 0.1);
	const Quat q1 = Q(0.9, 0.1, -0.3, 0.2);
	const Quat q2 = Q(-0.4, 0.7, 0.2, -0.6);
	ExpectNear(Quat::CubicInterpolate(q0, q1, q2, 0.0), q1, ROUNDING, "from q1");
	ExpectNear(Quat::CubicInterpolate(q0, q1, q2, 1.0), q2, ROUNDING, "to q2");
}

TEST(QuaternionTest, AlgebraOnPlainValues)
{
	const Quat a = Q(1, 2, 3, 4);
	const Quat b = Q(-0.5, 0.25, 2, -1);
	struct Case
	{
		const char* what;
		Quat got;
		Quat expected;
	} cases[] = {
		// Hamilton's rules: i j = k, j i = -k, i i = -1.
		{"i j", Quat::Multiply(Q(0, 1, 0, 0), Q(0, 0, 1, 0)), Q(0, 0, 0, 1)},
		{"j i", Quat::Multiply(Q(0, 0, 1, 0), Q(0, 1, 0, 0)), Q(0, 0, 0, -1)},
		{"i i", Quat::Multiply(Q(0, 1, 0, 0), Q(0, 1, 0, 0)), Q(-1, 0, 0, 0)},
		{"a b", Quat::Multiply(a, b), Q(-3, -11.75, 3.5, 0.25)},
		{"a + b", Quat::Add(a, b), Q(0.5, 2.25, 5, 3)},
		{"a - b", Quat::Subtract(a, b), Q(1.5, 1.75, 1, 5)},
		{"3 a", Quat::Scale(a, 3), Q(3, 6, 9, 12)},
		{"negated scalar", Quat::NegateScalar(a), Q(-1, 2, 3, 4)},
		{"normalised", Quat::Normalize(Q(0, 3, 0, 4)), Q(0, 0.6, 0, 0.8)},
		{"zero normalised", Quat::Normalize(Q(0, 0, 0, 0)), Q(0, 0, 0, 0)},
		{"zero axis", Quat::FromAxisAngle({0, 0, 0}, 1.0), Q(std::cos(0.5), 0, 0, 0)},
		{"axis of any length", Quat::FromAxisAngle({0, 0, 7}, PI / 2), Rz(PI / 2)},
	};
	for (const Case& c : cases)
		ExpectNear(c.got, c.expected, ROUNDING, c.what);
	EXPECT_DOUBLE_EQ(Quat::Dot(a, b), 2.0);
}

// The derivative of q turning at omega: q (t) = q FromAxisAngle (omega, |omega| t), differentiated at t = 0.
TEST(QuaternionTest, DerivativeMatchesTheRateOfTheTurningQuaternion)
{
	const Quat q = Quat::FromAxisAngle({1, 2, 3}, 0.7);
	for (const Vector64& omega : {Vector64{0, 0, 2}, Vector64{-1.5, 0.5, 0.25}})
	{
		const double h = 1e-6;
		const auto at = [&](double t) { return Quat::Multiply(q, Quat::FromAxisAngle(omega, omega.GetLength() * t)); };
		const Quat difference = Quat::Scale(Quat::Subtract(at(h), at(-h)), 0.5 / h);
		ExpectNear(Quat::Derivative(q, omega), difference, 1e-8, "omega " + std::to_string(omega.x));
	}
}

// The matrix of a set of angles turns a vector as the inverse of their quaternion does: q^-1 (0, v) q, with
// q^-1 = -NegateScalar (q) for a unit q.
TEST(QuaternionTest, RotationAnglesGiveTheSameTurnAsMatrixAndAsQuaternion)
{
	const Vector64 angleSets[] = {{0.3, 0.2, -0.4}, {2.5, -1.1, 0.9}, {-0.3, 1.4, 3.0}, {0, 0, 0.5}, {0.7, 0, 0}};
	const Vector64 vectors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, -2, 3}};
	for (const Vector64& angles : angleSets)
	{
		const Matrix64 m = RotationAnglesToMatrix(angles);
		EXPECT_EQ(m.off, Vector64{});
		const Quat q = Quat::FromRotationAngles(angles);
		EXPECT_NEAR(Length(q), 1.0, ROUNDING);
		const Quat inverse = Quat::Scale(Quat::NegateScalar(q), -1.0);
		for (const Vector64& v : vectors)
		{
			const Quat turned = Quat::Multiply(Quat::Multiply(inverse, Q(0, v.x, v.y, v.z)), q);
			const std::string what = "angles (" + std::to_string(angles.x) + ", " + std::to_string(angles.y) + ", "
									 + std::to_string(angles.z) + ")";
			EXPECT_NEAR(turned.w, 0.0, ROUNDING) << what;
			ExpectNear(turned.v, m.TransformVector(v), ROUNDING, what);
		}
	}
}

TEST(QuaternionTest, AxesGiveBackTheirRotationAngles)
{
	struct Case
	{
		const char* what;
		Vector64 angles;
		Vector64 expected;
	} cases[] = {
		{"plain", {0.3, 0.2, -0.4}, {0.3, 0.2, -0.4}},
		{"negative heading", {-0.3, 0.2, 0.1}, {2 * PI - 0.3, 0.2, 0.1}},
		{"heading beyond a quarter turn", {2.5, -1.1, 0.9}, {2.5, -1.1, 0.9}},
		{"bank beyond a quarter turn", {4.0, 0.5, -2.8}, {4.0, 0.5, -2.8}},
		{"pitch straight up", {0.3, PI / 2, 0.2}, {0, PI / 2, 0.5}},
		{"pitch straight down", {0.3, -PI / 2, 0.2}, {0, -PI / 2, -0.1}},
		{"pitch straight up, bank the other way", {0.3, PI / 2, -0.6}, {0, PI / 2, -0.3}},
		{"pitch straight down, bank the other way", {-0.3, -PI / 2, 0.2}, {0, -PI / 2, 0.5}},
		{"identity", {0, 0, 0}, {0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		const Matrix64 m = RotationAnglesToMatrix(c.angles);
		ExpectNear(AxesToRotationAngles(m.v1, m.v2, m.v3), c.expected, 1e-9, c.what);
		// Scaled axes and an offset do not change the angles.
		Matrix64 scaled = m;
		scaled.off = {5, -6, 7};
		scaled.v1 = m.v1 * 3.0;
		scaled.v2 = m.v2 * 0.5;
		scaled.v3 = m.v3 * 2.0;
		ExpectNear(MatrixToRotationAngles(scaled), c.expected, 1e-9, std::string(c.what) + ", scaled");
	}
	const Vector64 identity = AxesToRotationAngles({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
	EXPECT_EQ(identity, Vector64{});
}

} // namespace
