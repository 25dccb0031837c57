#include "hld_quaternion.h"

#include "hldos.h"

#include <cmath>
#include <numbers>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

namespace
{

using ostrid::Float64;

constexpr Float64 PI = std::numbers::pi;
// Slerp interpolates linearly when 1 - cos of the angle between its ends is at most this.
constexpr Float64 SLERP_LINEAR = 1e-5;
// Below this length of its projection on the x-z plane the third axis counts as vertical.
constexpr Float64 VERTICAL_AXIS = 1e-5;

Quat Make(Float64 w, const Vector64& v)
{
	Quat q;
	q.w = w;
	q.v = v;
	return q;
}

// wa a + wb b.
Quat Weighted(const Quat& a, Float64 wa, const Quat& b, Float64 wb)
{
	return Make(wa * a.w + wb * b.w, a.v * wa + b.v * wb);
}

// asin and acos with arguments outside -1 .. 1 (rounding of unit vectors) taken at the nearest end.
Float64 ClampedAsin(Float64 u)
{
	if (u >= 1.0)
		return 0.5 * PI;
	if (u <= -1.0)
		return -0.5 * PI;
	return std::asin(u);
}

Float64 ClampedAcos(Float64 k)
{
	if (k >= 1.0)
		return 0.0;
	if (k <= -1.0)
		return PI;
	return std::acos(k);
}

// The same rotation as p with a scalar part of at least 0: its logarithm then measures the short way round.
Quat ShortArc(const Quat& p)
{
	return p.w < 0.0 ? Quat::Scale(p, -1.0) : p;
}

// The cubic through p1 (t = 0) and p2 (t = 1) leaving p1 along (p2 - p0) / 2.
Float64 Cubic(Float64 p0, Float64 p1, Float64 p2, Float64 t)
{
	const Float64 a = 1.5 * p1 - 0.5 * p0 - p2;
	const Float64 b = p0 - 2.5 * p1 + 1.5 * p2;
	const Float64 c = 0.5 * (p2 - p0);
	return ((a * t + b) * t + c) * t + p1;
}

} // namespace

Quat Quat::Blend(const Quat& a, const Quat& b, Float64 t)
{
	const Float64 s = 1.0 - t;
	const Float64 d = Dot(a, b);
	const Float64 c = std::sqrt(4.0 * s * t * d * d + (s - t) * (s - t));
	const Float64 k = (s + t + c) * c;
	// Halfway between two quaternions at right angles c, and with it k, is 0: the plain weights s and t are then the
	// right ones, and normalising finishes the blend.
	Float64 wa = s;
	Float64 wb = t;
	if (k > 0.0)
	{
		wa = std::sqrt((s - t + c) * s / k);
		wb = std::sqrt((t - s + c) * t / k);
	}
	return Normalize(Weighted(a, wa, b, d >= 0.0 ? wb : -wb));
}

Quat Quat::Slerp(const Quat& a, const Quat& b, Float64 t)
{
	Float64 d = Dot(a, b);
	Float64 sign = 1.0;
	if (d < 0.0)
	{
		sign = -1.0;
		d = -d;
	}
	Float64 wa = 1.0 - t;
	Float64 wb = t;
	if (1.0 - d > SLERP_LINEAR)
	{
		const Float64 angle = ClampedAcos(d);
		const Float64 sine = std::sin(angle);
		wa = std::sin((1.0 - t) * angle) / sine;
		wb = std::sin(t * angle) / sine;
	}
	return Weighted(a, wa, b, sign * wb);
}

Quat Quat::Squad(const Quat& q0, const Quat& q1, const Quat& q2, const Quat& q3, Float64 t)
{
	return Slerp(Slerp(q0, q3, t), Slerp(q1, q2, t), 2.0 * t * (1.0 - t));
}

Quat Quat::SplineInterpolate(const Quat& q0, const Quat& q1, const Quat& q2, const Quat& q3, Float64 t)
{
	return Squad(q1, SquadControlPoint(q0, q1, q2), SquadControlPoint(q1, q2, q3), q2, t);
}

Quat Quat::CubicInterpolate(const Quat& q0, const Quat& q1, const Quat& q2, Float64 t)
{
	const Float64 smooth = t < 0.0 ? 0.0 : t >= 1.0 ? 1.0 : (3.0 - 2.0 * t) * t * t;
	return Make(Cubic(q0.w, q1.w, q2.w, smooth),
				{Cubic(q0.v.x, q1.v.x, q2.v.x, t), Cubic(q0.v.y, q1.v.y, q2.v.y, t), Cubic(q0.v.z, q1.v.z, q2.v.z, t)});
}

Quat Quat::Normalize(const Quat& q)
{
	const Float64 length = std::sqrt(Dot(q, q));
	if (length == 0.0)
		return q;
	return Make(q.w / length, {q.v.x / length, q.v.y / length, q.v.z / length});
}

Quat Quat::Multiply(const Quat& a, const Quat& b)
{
	return Make(a.w * b.w - ::Dot(a.v, b.v), b.v * a.w + a.v * b.w + Cross(a.v, b.v));
}

Quat Quat::Scale(const Quat& q, Float64 s)
{
	return Make(q.w * s, q.v * s);
}

Quat Quat::Add(const Quat& a, const Quat& b)
{
	return Make(a.w + b.w, a.v + b.v);
}

Quat Quat::Subtract(const Quat& a, const Quat& b)
{
	return Make(a.w - b.w, a.v - b.v);
}

Quat Quat::NegateScalar(const Quat& q)
{
	return Make(-q.w, q.v);
}

Float64 Quat::Dot(const Quat& a, const Quat& b)
{
	return a.w * b.w + ::Dot(a.v, b.v);
}

Quat Quat::Derivative(const Quat& q, const Vector64& omega)
{
	return Make(-0.5 * ::Dot(omega, q.v), (omega * q.w + Cross(q.v, omega)) * 0.5);
}

Quat Quat::Log(const Quat& q)
{
	const Float64 length = q.v.GetLength();
	if (length > 0.0)
		return Make(0.0, q.v * (std::atan2(length, q.w) / length));
	return Make(0.0, {});
}

Quat Quat::Exp(const Quat& q)
{
	const Float64 length = q.v.GetLength();
	const Float64 f = length > 0.0 ? std::sin(length) / length : 1.0;
	return Make(std::cos(length), q.v * f);
}

Quat Quat::SquadControlPoint(const Quat& previous, const Quat& q, const Quat& next)
{
	// q and -q are the same rotation, and so are the steps to the neighbours; of each step the form with w >= 0 has
	// the logarithm of the short way round. The other one would put the control point far off both neighbours.
	const Quat inverse = NegateScalar(q);
	const Quat toNext = ShortArc(Multiply(inverse, next));
	const Quat toPrevious = ShortArc(Multiply(inverse, previous));
	return Multiply(q, Exp(Scale(Add(Log(toNext), Log(toPrevious)), -0.25)));
}

Quat Quat::FromAxisAngle(const Vector64& axis, Float64 angle)
{
	return Make(std::cos(0.5 * angle), axis.GetNormalized() * std::sin(0.5 * angle));
}

Quat Quat::FromRotationAngles(const Vector64& angles)
{
	const Quat heading = FromAxisAngle({0.0, 1.0, 0.0}, angles.x);
	const Quat pitch = FromAxisAngle({1.0, 0.0, 0.0}, angles.y);
	const Quat bank = FromAxisAngle({0.0, 0.0, 1.0}, angles.z);
	return Multiply(Multiply(bank, pitch), heading);
}

Vector64 MatrixToRotationAngles(const Matrix64& m)
{
	return AxesToRotationAngles(m.v1, m.v2, m.v3);
}

Matrix64 RotationAnglesToMatrix(const Vector64& angles)
{
	const Float64 sh = std::sin(angles.x);
	const Float64 ch = std::cos(angles.x);
	const Float64 sp = std::sin(angles.y);
	const Float64 cp = std::cos(angles.y);
	const Float64 sb = std::sin(angles.z);
	const Float64 cb = std::cos(angles.z);
	Matrix64 m;
	m.v1 = {cb * ch - sb * sp * sh, -sb * cp, sb * sp * ch + cb * sh};
	m.v2 = {cb * sp * sh + sb * ch, cb * cp, sb * sh - cb * sp * ch};
	m.v3 = {-cp * sh, sp, cp * ch};
	return m;
}

Vector64 AxesToRotationAngles(const Vector64& v1, const Vector64&, const Vector64& v3)
{
	const Vector64 n = v1.GetNormalized();
	const Float64 l = std::sqrt(v3.x * v3.x + v3.z * v3.z);
	Float64 heading = 0.0;
	Float64 pitch = 0.0;
	Float64 bank = 0.0;
	if (l >= VERTICAL_AXIS)
	{
		const Float64 u = v3.x / l;
		heading = v3.z <= 0.0 ? ClampedAsin(u) + PI : 0.0 - ClampedAsin(u);
		if (heading < 0.0)
			heading += 2.0 * PI;
		pitch = std::atan(v3.y / l);
		bank = ClampedAcos(std::cos(heading) * n.x + std::sin(heading) * n.z);
		if (v1.y > 0.0)
			bank = 2.0 * PI - bank;
	}
	else
	{
		// The heading and the bank turn about the same axis: the bank takes the whole turn.
		bank = ClampedAcos(n.x);
		if (v3.y <= 0.0)
		{
			pitch = -0.5 * PI;
			if (v1.z > 0.0)
				bank = 2.0 * PI - bank;
		}
		else
		{
			pitch = 0.5 * PI;
			if (v1.z < 0.0)
				bank = 2.0 * PI - bank;
		}
	}
	if (bank > PI)
		bank -= 2.0 * PI;
	return {heading, pitch, bank};
}
