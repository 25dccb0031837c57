// Quaternions for rotations, interpolation between them and the usual algebra, and the conversions between rotation
// angles (heading, pitch, bank in radians, kept in a Vector64 as x, y, z), matrix axes and quaternions. Plain values
// and plain functions: nothing here calls the host.
#pragma once

#include "hld_matrix.h"
#include "hld_vector.h"

#include <cstddef>

// w is the scalar part, v = (x, y, z) the vector part; products are Hamilton products. A fresh value is w = 0,
// v = (1, 0, 0); every operation sets all four components.
struct Quat
{
	ostrid::Float64 w = 0.0;
	Vector64 v{1.0, 0.0, 0.0};

	ostrid::Bool operator==(const Quat& other) const = default;

	// A unit quaternion on the short arc from a (t = 0) to b (t = 1), halfway the same as a normalised lerp. It is not
	// a slerp: a quarter of the way from the identity to a quarter turn lies 18.4 degrees along, not 22.5.
	static Quat Blend(const Quat& a, const Quat& b, ostrid::Float64 t);
	// Spherical interpolation along the short arc; nearly equal quaternions are interpolated linearly. The result
	// is not normalised.
	static Quat Slerp(const Quat& a, const Quat& b, ostrid::Float64 t);
	// Slerp (Slerp (q0, q3, t), Slerp (q1, q2, t), 2t (1 - t)).
	static Quat Squad(const Quat& q0, const Quat& q1, const Quat& q2, const Quat& q3, ostrid::Float64 t);
	// The squad from q1 (t = 0) to q2 (t = 1), its control points taken from the neighbours q0 and q3.
	static Quat SplineInterpolate(const Quat& q0, const Quat& q1, const Quat& q2, const Quat& q3, ostrid::Float64 t);
	// A cubic through q1 (t = 0) and q2 (t = 1) with the neighbours q0 and q2 setting its tangent at q1; the scalar
	// part runs the same cubic over the smoothstep of t (clamped to 0 .. 1).
	static Quat CubicInterpolate(const Quat& q0, const Quat& q1, const Quat& q2, ostrid::Float64 t);

	// q over its four-component length; a zero quaternion stays zero.
	static Quat Normalize(const Quat& q);
	static Quat Multiply(const Quat& a, const Quat& b);
	static Quat Scale(const Quat& q, ostrid::Float64 s);
	static Quat Add(const Quat& a, const Quat& b);
	static Quat Subtract(const Quat& a, const Quat& b);
	// (-w, x, y, z): the inverse of a unit quaternion up to sign, which a rotation does not see.
	static Quat NegateScalar(const Quat& q);
	static ostrid::Float64 Dot(const Quat& a, const Quat& b);
	// The rate of change of q turning at the angular velocity omega: 0.5 q (0, omega).
	static Quat Derivative(const Quat& q, const Vector64& omega);
	// (0, v atan2 (|v|, w) / |v|); zero when v is zero.
	static Quat Log(const Quat& q);
	// (cos |v|, v sin (|v|) / |v|); (1, 0, 0, 0) when v is zero.
	static Quat Exp(const Quat& q);
	// The squad control point at q between its neighbours, from the logarithms of the short-arc steps to them.
	static Quat SquadControlPoint(const Quat& previous, const Quat& q, const Quat& next);

	// The rotation by angle about axis (any length; a zero axis gives a zero vector part).
	static Quat FromAxisAngle(const Vector64& axis, ostrid::Float64 angle);
	// The product qZ (bank) qX (pitch) qY (heading) of the rotations about the three axes.
	static Quat FromRotationAngles(const Vector64& angles);
};
static_assert(sizeof(Quat) == 32);
static_assert(offsetof(Quat, w) == 0 && offsetof(Quat, v) == 8);

// The rotation angles of a matrix's axes; see AxesToRotationAngles.
Vector64 MatrixToRotationAngles(const Matrix64& m);
// The rotation matrix of heading, pitch and bank, with offset 0.
Matrix64 RotationAnglesToMatrix(const Vector64& angles);
// Heading, pitch and bank of three axes, heading in 0 .. 2 pi, bank in -pi .. pi. With the third axis nearly
// vertical the heading is 0 and the bank takes the whole turn about it.
Vector64 AxesToRotationAngles(const Vector64& v1, const Vector64& v2, const Vector64& v3);
