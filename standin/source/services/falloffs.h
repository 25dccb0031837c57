// The host's falloff library (1019541): falloff objects that weigh points in space by a shape standing at an object's
// placement, their parameters kept in a container of the object that owns the falloff.
//
// A falloff is a sphere (FALLOFF_SPHERE, the default) or a box (FALLOFF_BOX). Its size is the sphere's radius or the
// box's three half-sizes, and its falloff fraction f (0 to 1) the outer part of the size over which the weight fades:
// a point whose distance d from the centre, as a fraction of the size (the box: the largest |local coordinate| /
// half-size of its three axes), is at most 1 - f weighs 1, one at 1 or beyond weighs 0, one between them
// (1 - d) / f. With f = 0 the edge is hard: a point exactly at the size still weighs 1. A size of 0 or less weighs
// nothing anywhere.
//
// The falloff's type is the one its owner's container holds (FALLOFF_TYPE), so that a type the user sets takes effect;
// SetFalloffType sets the one it has while the container holds none (or none it knows). Its size and fraction, and
// its placement (the owner's global matrix), are taken from the container and the object when InitFromContainer
// runs. Its dirty count moves whenever the type or a parameter in the container differs from the last time the count
// was asked. It has one handle per size axis, along that axis of the owner, that sets the size in the container. Draw
// records the call and, in the object pass, draws the shape's outline into the view in the owner's space: a sphere's
// three great circles (in the xy, yz and zx planes) or a box's twelve edges, each call marked as the falloff's.
//
// Every entry answers its neutral value (0, false, null, nothing) for a null falloff, container or output, an unknown
// type or a handle index out of range; a handle that is no live falloff is also reported as a trap.
#pragma once

#include "hld_matrix.h"
#include "hldlibraries.h"

#include <vector>

namespace standin::falloffs
{

using ostrid::Float64;
using ostrid::Int32;

// The falloff's type, as its owner's description and container name it.
inline constexpr Int32 FALLOFF_TYPE = 5105;
inline constexpr Int32 FALLOFF_SPHERE = 1019543;
inline constexpr Int32 FALLOFF_BOX = 1019544;

// The falloff's parameters in its owner's container (Float each).
inline constexpr Int32 FALLOFF_RADIUS = 5106;	  // the sphere's radius; 1 when absent
inline constexpr Int32 FALLOFF_HALFSIZE_X = 5107; // the box's half-sizes along x, y and z; 1 each when absent
inline constexpr Int32 FALLOFF_HALFSIZE_Y = 5108;
inline constexpr Int32 FALLOFF_HALFSIZE_Z = 5109;
inline constexpr Int32 FALLOFF_FRACTION = 5110; // the falloff fraction f, clamped to 0 .. 1; 0 when absent

struct Shape
{
	Int32 type = FALLOFF_SPHERE;
	Float64 radius = 1.0;
	Vector64 halfSize{1.0, 1.0, 1.0};
	Float64 fraction = 0.0;
};

// The shape's weight at a point given in the shape's own space (its centre at the origin, its axes the box's).
Float64 Weight(const Shape& shape, const Vector64& local);

// A Draw call the library received.
struct DrawCall
{
	const FalloffSampler* falloff;
	Int32 pass;
	Int32 type;
};
// The Draw calls since the last Reset, in order.
const std::vector<DrawCall>& Draws();
void Reset();

} // namespace standin::falloffs
