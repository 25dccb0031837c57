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

inline ostrid::Float64 Dot(const Vector64& a, const Vector64& b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector64 Cross(const Vector64& a, const Vector64& b)
{
	return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
