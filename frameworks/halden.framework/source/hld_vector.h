// The host's vector: three Float64, the record containers, files and the drawing calls exchange.
#pragma once

#include "ostrid/apibase.h"

#include <cmath>
#include <cstddef>

struct Vector64
{
	ostrid::Float64 x = 0.0;
	ostrid::Float64 y = 0.0;
	ostrid::Float64 z = 0.0;

	ostrid::Bool operator==(const Vector64& other) const = default;

	Vector64 operator+(const Vector64& o) const { return {x + o.x, y + o.y, z + o.z}; }
	Vector64 operator-(const Vector64& o) const { return {x - o.x, y - o.y, z - o.z}; }
	Vector64 operator-() const { return {-x, -y, -z}; }
	Vector64 operator*(ostrid::Float64 s) const { return {x * s, y * s, z * s}; }
	ostrid::Float64 GetLength() const { return std::sqrt(x * x + y * y + z * z); }
	// A zero vector stays zero rather than becoming not-a-number.
	Vector64 GetNormalized() const
	{
		const ostrid::Float64 length = GetLength();
		return length == 0.0 ? Vector64{} : *this * (1.0 / length);
	}
};
static_assert(sizeof(Vector64) == 24);
static_assert(offsetof(Vector64, z) == 16);

// A point in single precision, as the host's point drawing takes them.
struct Vector32
{
	ostrid::Float32 x = 0.0f;
	ostrid::Float32 y = 0.0f;
	ostrid::Float32 z = 0.0f;

	ostrid::Bool operator==(const Vector32& other) const = default;
};
static_assert(sizeof(Vector32) == 12);

inline ostrid::Float64 Dot(const Vector64& a, const Vector64& b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector64 Cross(const Vector64& a, const Vector64& b)
{
	return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point a fraction t of the way from a to b: a at 0, b at 1.
inline Vector64 Mix(const Vector64& a, const Vector64& b, ostrid::Float64 t)
{
	return a * (1.0 - t) + b * t;
}

// The bilinear blend of four corners: p00 at (0, 0), p10 at (1, 0), p01 at (0, 1), p11 at (1, 1).
inline Vector64 Bilinear(const Vector64& p00, const Vector64& p10, const Vector64& p01, const Vector64& p11,
						 ostrid::Float64 u, ostrid::Float64 v)
{
	return Mix(Mix(p00, p10, u), Mix(p01, p11, u), v);
}
