// The host side of the patch: what reads the splines and writes the polygon object around the plain mathematics of
// hld_patchloft_surface.h.
#pragma once

#include "hld_baseobject.h"
#include "hld_patchloft_surface.h"
#include "ostrid/errors.h"
#include "ostrid/result.h"

class HierarchyHelp;

namespace patchloft
{

// Makes the error of a kind current with a location in this library and answers its word for a failed result.
ostrid::ErrorWord MakeError(const ostrid::Char* file, ostrid::Int64 line, ostrid::ERROR_TYPE kind);
// The unexpected error, which has no kind of its own among the error types.
ostrid::ErrorWord MakeUnexpectedError(const ostrid::Char* file, ostrid::Int64 line);

inline Vector ToPatch(const Vector64& v)
{
	return Vector{v.x, v.y, v.z};
}

inline Vector64 ToHost(const Vector& v)
{
	return Vector64{v.x, v.y, v.z};
}

// Samples segment 0 of the spline at the uniform parameter t under the matrix; with a length record, t is
// converted to the natural parameter first. The spline and the record must outlive the sampler.
Sampler SplineSampler(const SplineObject* spline, const Matrix64& matrix, SplineLengthData* length);

// Copies the grid into the object's points, polygons (one quad per cell, or two triangles when the object holds
// twice as many polygons) and a UVW tag that is added when missing. A break of the evaluating thread, tested every
// 64 columns, ends the copy early and is no error.
ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const Grid& grid, HierarchyHelp* hh, bool flip);
// The same from the patch's rows, each computed into the object's points as the fill reaches it, with no grid
// between.
ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const PatchRows& rows, HierarchyHelp* hh,
	bool flip);

// A new spline, owned by the caller, of the points that lie farther than `distance` from the last
// point kept; with the tangent test a point also stays when a tangent differs by more than the distance.
ostrid::Result<SplineObject*> CleanUpCurve(const SplineObject* spline, bool tangentTest, ostrid::Float distance);

} // namespace patchloft
