// The free-form deformation of Gridwarp as plain functions over plain values: per-point plane coordinates and
// Bernstein weights with respect to the cage box, and the weighted sum of the cage points. The host-facing side
// (GridwarpModifier::ModifyObject) gathers the arrays and matrices and calls these in order.
#pragma once

#include "hld_baseobject.h"
#include "hld_matrix.h"
#include "ostrid/collections.h"
#include "ostrid/result.h"

namespace gridwarp
{

using ostrid::Float64;
using ostrid::Int32;

// Where the deformer's failures are stamped: the lines its users quote in reports.
inline constexpr const ostrid::Char* OBJECTDATA = "hld_gridwarp_objectdata";

// One record per point of the deformed object: the u- and v-weights (two lists), the plane coordinates and the sum
// of the unit normals of the polygons around the point.
struct FFDVertexData
{
	ostrid::BaseArray<ostrid::BaseArray<Float64>> weights;
	Float64 u = 0.0;
	Float64 v = 0.0;
	Vector64 normal;
};

using VertexRecords = ostrid::BaseArray<FFDVertexData>;

// The cage's box, plane and placement as one call sees them.
struct CageFrame
{
	Matrix64 objectToModifier;
	Vector64 minimum;
	Vector64 maximum;
	Vector64 axisU;
	Vector64 axisV;
	Vector64 normal;
};

// What the evaluation needs of the modifier's settings and cage.
struct CageSettings
{
	Int32 cellsX = 0;
	Int32 cellsY = 0;
	Int32 mode = 0;          // 1: only points with (u, v) in the unit square move
	ostrid::Bool restrict = false; // limit by the angle between a point's normal and the cage normal
	Float64 angle = 0.0;     // radians
	// Whether a record without its two weight lists fails the pass; when not, such a record's point stays.
	ostrid::Bool checkWeightLists = true;
};

// C(n, k) (1 - t)^(n - k) t^k; the binomial is built from single-precision quotients multiplied into a double. t is
// not clamped. Never fails.
ostrid::Result<Float64> BernsteinValue(Int32 n, Int32 k, Float64 t);

// The record's two weight lists at its (u, v) for degrees nx and ny. Illegal argument when both are 0 or either is
// negative.
ostrid::Result<void> EvaluateBernsteinWeights(FFDVertexData& record, Int32 nx, Int32 ny);

// The records sized to the points, each with the sum of the unit face normals of the polygons around it. Polygons
// that name a point outside the array are skipped.
ostrid::Result<void> EvaluateAndStoreVertexNormals(VertexRecords& records, const Vector64* points, Int32 pointCount,
												   const CPolygon* polygons, Int32 polygonCount);

// The box of a cage of the given radius, centred on the modifier's origin; a zero radius is an unexpected error.
ostrid::Result<void> ComputeCageBounds(Vector64& minimum, Vector64& maximum, const Vector64& radius);

// The cage plane's two edges and their normal from the box's positive extents (xy, then zy, then xz).
ostrid::Result<void> ComputePlaneAxes(Vector64& axisU, Vector64& axisV, Vector64& normal, const Vector64& minimum,
									  const Vector64& maximum);

// Fills the frame's box and axes from the radius (the placement is the caller's), then each point's (u, v) and
// weights. Sizes the records to the points.
ostrid::Result<void> EvaluateAndStoreUVWeights(VertexRecords& records, const Vector64* points, Int32 pointCount,
											   CageFrame& frame, const Vector64& radius, Int32 cellsX, Int32 cellsY);

// Whether the normal test keeps a point of this normal (a sum of face normals, any length; zero for none) in place:
// the cosine of its angle to the cage normal (a unit vector) is below `limit`.
inline ostrid::Bool TurnedAway(const Vector64& normal, const Vector64& cageNormal, Float64 limit)
{
	return limit > Dot(normal.GetNormalized(), cageNormal);
}

// Moves the points onto the surface the cage spans. `cage` must hold (cellsX + 1) (cellsY + 1) points.
ostrid::Result<void> EvaluateFFD(Vector64* points, Int32 pointCount, const Vector64* cage, Int32 cageCount,
								 const VertexRecords& records, const Matrix64& modifierToObject,
								 const Matrix64& objectToModifier, const CageSettings& settings);

// Whether `cage` holds the (cellsX + 1) (cellsY + 1) points the counts ask for: an unexpected error when not.
ostrid::Result<void> CheckCage(const Vector64* cage, Int32 cageCount, Int32 cellsX, Int32 cellsY);

// The number of points of a cage of cx x cy cells; -1 for negative counts or a count beyond Int32.
ostrid::Int64 CagePointCount(Int32 cellsX, Int32 cellsY);

} // namespace gridwarp
