// The 360-degree lens: the ray of a pixel from the settings a render snapshot holds. Plain values in, a ray out;
// nothing here calls the host or allocates, so the renderer may ask for rays from several threads at once.
#pragma once

#include "hld_matrix.h"

namespace spherecam
{

using ostrid::Float64;
using ostrid::Int32;

// The ray handed back to the renderer: origin, then unit direction.
struct LensRay
{
	Vector64 p;
	Vector64 v;
};
static_assert(sizeof(LensRay) == 48);

// Projections, stereo layouts and pole merging kinds as the settings number them.
enum : Int32
{
	PROJECTION_EQUIRECTANGULAR = 0,
	PROJECTION_CUBE_STRIP = 1,
	PROJECTION_CUBE_STRIP_PERPENDICULAR = 2,
	PROJECTION_MONO_EQUIRECTANGULAR = 3,

	STEREO_MONO = 0,
	STEREO_BOTH = 1,
	STEREO_FIRST_EYE = 2,
	STEREO_SECOND_EYE = 3,

	MERGING_NONE = 0,
	MERGING_LINEAR = 1,
	MERGING_COSINE = 2,

	MAPPING_PERCENT = 0,
	MAPPING_CENTRES = 1,
	MAPPING_EDGES = 2,
	MAPPING_CORRECTED = 3,
};

// The lens settings of one render and the computation of its rays. The fields are filled before the render starts
// and stay fixed while rays are asked for.
class SpherecamLens
{
public:
	Float64 width = 0.0;
	Float64 height = 0.0;
	Matrix64 camera;
	Float64 eyeSeparation = 0.0;
	Float64 perpendicularOffset = 0.0;
	Int32 eyeSwap = 0;
	Int32 projection = 0;
	Int32 stereo = 0;
	Int32 topMerging = 0;
	Float64 topAngle = 0.0;
	Float64 topPower = 0.0;
	Int32 bottomMerging = 0;
	Float64 bottomLimit = 0.0;  // a latitude, so negative for a limit below the horizon
	Float64 bottomPower = 0.0;
	Int32 cubeMapping = 0;

	SpherecamLens() = default;
	SpherecamLens(const SpherecamLens&) = default;
	SpherecamLens& operator=(const SpherecamLens&) = default;
	virtual ~SpherecamLens() = default;

	// The ray through pixel position (x, y).
	void CreateRay(LensRay& ray, Float64 x, Float64 y) const;

	// The signed eye offset of the pixel at normalised (u, v); for both eyes in one image the split coordinate is
	// rewritten to the position inside its half.
	Float64 GetStereoOffset(Float64& u, Float64& v) const;

	// Latitude, eye vector (world axes) and unnormalised world direction of the equirectangular projection.
	void CalculateODSTopBottom(Float64 x, Float64 y, Float64 u, Float64 v, Float64 offset, Float64& latitude,
		Vector64& eye, Vector64& direction) const;

	// The same for the cube-face strip. A face size of zero, or a position off the twelve faces, gives the zero
	// direction.
	void CalculateCubicLeftRight(Float64 x, Float64 y, Float64 u, Float64 v, Float64 offset, Float64& latitude,
		Vector64& eye, Vector64& direction) const;
	void CalculateNVCubicLeftRight(Float64 x, Float64 y, Float64 u, Float64 v, Float64 offset, Float64& latitude,
		Vector64& eye, Vector64& direction) const;

	// How much of the horizontal eye offset remains at the latitude: 1 away from the poles, fading toward them.
	Float64 GetPoleMergingFactor(Float64 latitude) const;

	// Maps a fraction of a face in [0, 1] to a face coordinate in [-1, 1]; a derived lens may map differently.
	virtual Float64 ConvertPercent(Float64 t) const;
};

}  // namespace spherecam
