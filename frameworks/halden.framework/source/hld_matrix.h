// The host's affine matrix: an offset and three axes, mapping p to off + v1 p.x + v2 p.y + v3 p.z. Objects keep
// their placement in it and files store it in this order.
#pragma once

#include "hld_vector.h"

struct Matrix64
{
	Vector64 off;
	Vector64 v1{1.0, 0.0, 0.0};
	Vector64 v2{0.0, 1.0, 0.0};
	Vector64 v3{0.0, 0.0, 1.0};

	ostrid::Bool operator==(const Matrix64& other) const = default;

	Vector64 operator*(const Vector64& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
	// Applies only the 3 x 3 part: directions, not points.
	Vector64 TransformVector(const Vector64& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
	// This applied after `other`.
	Matrix64 operator*(const Matrix64& other) const
	{
		return {*this * other.off, TransformVector(other.v1), TransformVector(other.v2), TransformVector(other.v3)};
	}
	// The same placement with unit axes: the scale taken out. A zero axis stays zero.
	Matrix64 GetNormalized() const { return {off, v1.GetNormalized(), v2.GetNormalized(), v3.GetNormalized()}; }
};
static_assert(sizeof(Matrix64) == 96);
static_assert(offsetof(Matrix64, v1) == 24 && offsetof(Matrix64, v3) == 72);

// The inverse placement; a singular matrix (determinant exactly 0) answers the identity.
inline Matrix64 operator~(const Matrix64& m)
{
	const Vector64 c1 = Cross(m.v2, m.v3);
	const ostrid::Float64 determinant = Dot(m.v1, c1);
	if (determinant == 0.0)
		return Matrix64{};
	const ostrid::Float64 r = 1.0 / determinant;
	// Rows of the inverse are the cofactor vectors; transposed into axes.
	const Vector64 r1 = c1 * r;
	const Vector64 r2 = Cross(m.v3, m.v1) * r;
	const Vector64 r3 = Cross(m.v1, m.v2) * r;
	Matrix64 inverse{{}, {r1.x, r2.x, r3.x}, {r1.y, r2.y, r3.y}, {r1.z, r2.z, r3.z}};
	inverse.off = -inverse.TransformVector(m.off);
	return inverse;
}
