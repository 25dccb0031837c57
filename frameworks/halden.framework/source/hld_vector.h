// The host's vector: three Float64, the record containers, files and the drawing calls exchange.
#pragma once

#include "ostrid/apibase.h"

#include <cstddef>

struct Vector64
{
	ostrid::Float64 x = 0.0;
	ostrid::Float64 y = 0.0;
	ostrid::Float64 z = 0.0;

	ostrid::Bool operator==(const Vector64& other) const = default;
};
static_assert(sizeof(Vector64) == 24);
static_assert(offsetof(Vector64, z) == 16);
