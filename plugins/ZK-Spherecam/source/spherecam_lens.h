// The 360-degree lens: the ray of a pixel from the settings a render snapshot holds. Plain values in, a ray out;
// nothing here calls the host, allocates or keeps anything from one ray for the next, so the renderer may ask for rays
// from several threads at once.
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
// and stay fixed while rays are asked for; Settle then works out once what every ray of the render shares.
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

	// Works out from the fields what all rays share: the cube faces' size and correction and the merging zones'
	// bounds. Call it once the fields are filled and again whenever one changes; a lens never settled works the shared
	// terms out for every ray.
	void Settle();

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

	// What every ray of a render shares, worked out from the fields.
	struct Shared
	{
		Float64 faceSize = 0.0;
		Float64 centreScale = 0.0;  // 2 / face size, for pixel centres
		Float64 correction = 0.0;   // face size^2 / (face size - 1)^3, for the corrected mapping
		// A direction's height (its cosine against the up axis) above `topHeight` or below `bottomHeight` may lie in a
		// merging zone that changes the eye offset; between them the latitude is not needed.
		Float64 topHeight = 0.0;
		Float64 bottomHeight = 0.0;
	};

	// The terms every ray of an equirectangular row shares: its eye offset, its latitude's sine and cosine, its pole
	// merging.
	struct Row
	{
		Float64 offset = 0.0;
		Float64 sinLatitude = 0.0;
		Float64 cosLatitude = 0.0;
		Float64 merging = 1.0;
	};

	// The terms of the equirectangular row at y, as a ray of that row works them out.
	Row DeriveRow(Float64 y) const;
	// The ray through pixel position (x, y), with `row` (when not null) the terms DeriveRow(y) gives: a caller that
	// keeps each row's terms for a render spares every equirectangular ray its latitude. The cube strip ignores it.
	void CreateRay(LensRay& ray, Float64 x, Float64 y, const Row* row) const;

private:
	Shared Derive() const;
	// The direction in camera axes of a pixel of the cube strip; false, with d left zero, off the strip.
	bool FaceDirection(const Shared& shared, Float64 x, Float64 y, Float64 v, Vector64& d) const;
	// The eye offset of the cube strip at the longitude of the world direction D.
	Vector64 CubeEye(const Vector64& D, Float64 offset) const;
	// The merging factor of the cube strip's world direction D of length `length`.
	Float64 CubeMerging(const Shared& shared, const Vector64& D, Float64 length) const;

	Shared _shared;
	bool _settled = false;
};

}  // namespace spherecam
