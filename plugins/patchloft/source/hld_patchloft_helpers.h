// The host side of the patch: what samples and cleans the splines and writes the polygon object around the plain
// mathematics of hld_patchloft_surface.h. Memory comes from the host allocator, so a failed allocation is an error.
#pragma once

#include "hld_baseobject.h"
#include "hld_patchloft_surface.h"
#include "ostrid/collections.h"
#include "ostrid/result.h"

class HierarchyHelp;

namespace patchloft
{

// One boundary curve as the patch samples it.
struct CurveSampling
{
	const SplineObject* spline = nullptr;
	Matrix64 matrix;
	SplineLengthData* length = nullptr; // converts the places to natural parameters, when given
	bool reversed = false;
};

// Segment 0 of the curve's spline under its matrix at the `count` places Fraction(k, count - 1) along the patch, each
// turned round for a reversed curve and, with a length record, converted to the natural parameter.
void SampleCurve(const CurveSampling& curve, Int32 count, Vector64* out);

// The patch's boundary sampled into arrays of its own, freed with it.
class BoundarySamples
{
public:
	// Curves 1 and 3 at the rows, curves 2 and 4 at the columns; the out-of-memory error when they do not fit.
	ostrid::Result<void> Sample(GridSize size, const std::array<CurveSampling, 4>& curves);
	PatchBoundary Boundary() const;

private:
	GridSize _size;
	std::array<ostrid::BaseArray<Vector64>, 4> _samples;
};

// Writes the patch into the object's points, polygons (one quad per cell, or two triangles when the object holds
// twice as many polygons) and a UVW tag that is added when missing. A break of the evaluating thread, tested every
// 64 columns, ends the fill early and is no error.
ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const PatchBoundary& boundary, HierarchyHelp* hh,
	bool flip);

// A new spline, owned by the caller, of the points that lie farther than `distance` from the last point kept; with
// the tangent test a point also stays when a tangent differs by more than the distance.
ostrid::Result<SplineObject*> CleanUpCurve(const SplineObject* spline, bool tangentTest, ostrid::Float distance);

// Gives the object a copy of the generator's Phong tag in place of its own; nothing when the generator has none.
void CopyPhongTag(BaseObject* generator, BaseObject* object);

} // namespace patchloft
