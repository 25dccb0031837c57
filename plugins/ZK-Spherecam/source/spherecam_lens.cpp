#include "spherecam_lens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace spherecam
{

namespace
{

constexpr Float64 PI = std::numbers::pi;
constexpr Float64 HALF_PI = std::numbers::pi / 2.0;
// The polar angle of a direction straight down: pi as a single-precision value, so the south pole's latitude lies a
// hair below -pi/2. Kept so that rays near the pole match earlier renders.
constexpr Float64 SOUTH_POLE_ANGLE = 3.1415927410125732;

constexpr Int32 FACES_PER_EYE = 6;
constexpr Int32 FACES_BOTH_EYES = 12;

// The fraction 0..1 of a face's pixel span to -1..1 when pixel centres sit half a pixel in from the edges.
Float64 CentreCoordinate(Float64 position, Float64 faceSize)
{
	return (position + 0.5) * (2.0 / faceSize) - 1.0;
}

// Pulls the outermost pixel centres out to the face edges.
Float64 CorrectCoordinate(Float64 c, Float64 faceSize)
{
	return c + std::pow(c, 3.0) * std::pow(faceSize, 2.0) / std::pow(faceSize - 1.0, 3.0);
}

}  // namespace

void SpherecamLens::CreateRay(LensRay& ray, Float64 x, Float64 y) const
{
	if (stereo == STEREO_MONO && cubeMapping == MAPPING_PERCENT && projection == PROJECTION_CUBE_STRIP)
	{
		x += 0.5;
		y += 0.5;
	}
	Float64 u = x / width;
	Float64 v = y / height;

	Float64 offset = 0.0;
	if (projection == PROJECTION_EQUIRECTANGULAR || projection == PROJECTION_CUBE_STRIP)
		offset = GetStereoOffset(u, v);

	Float64 latitude = 0.0;
	Vector64 eye;
	Vector64 direction;
	switch (projection)
	{
		case PROJECTION_EQUIRECTANGULAR:
		case PROJECTION_MONO_EQUIRECTANGULAR:
			CalculateODSTopBottom(x, y, u, v, offset, latitude, eye, direction);
			break;
		case PROJECTION_CUBE_STRIP:
			CalculateCubicLeftRight(x, y, u, v, offset, latitude, eye, direction);
			break;
		case PROJECTION_CUBE_STRIP_PERPENDICULAR:
			CalculateNVCubicLeftRight(x, y, u, v, offset, latitude, eye, direction);
			break;
		default:
			break;
	}

	// Only the horizontal part of the eye offset fades toward the poles.
	const Float64 merging = GetPoleMergingFactor(latitude);
	ray.p = {camera.off.x + eye.x * merging, camera.off.y + eye.y, camera.off.z + eye.z * merging};
	ray.v = direction.GetNormalized();
}

Float64 SpherecamLens::GetStereoOffset(Float64& u, Float64& v) const
{
	const Float64 half = eyeSeparation * 0.5;
	Float64 offset = 0.0;
	switch (stereo)
	{
		case STEREO_BOTH:
		{
			// Equirectangular images stack the eyes, cube strips put them side by side; the first half is the
			// first eye.
			Float64& split = projection == PROJECTION_EQUIRECTANGULAR ? v : u;
			offset = split >= 0.5 ? -half : half;
			Float64 within = split - std::trunc(split * 2.0) * 0.5;
			if (within < 0.0)
				within += 0.5;
			split = within * 2.0;
			break;
		}
		case STEREO_FIRST_EYE:
			offset = half;
			break;
		case STEREO_SECOND_EYE:
			offset = -half;
			break;
		default:
			break;
	}
	return eyeSwap != 0 ? -offset : offset;
}

void SpherecamLens::CalculateODSTopBottom(Float64, Float64, Float64 u, Float64 v, Float64 offset, Float64& latitude,
	Vector64& eye, Vector64& direction) const
{
	latitude = HALF_PI - v * PI;
	const Float64 longitude = -2.0 * PI * u;
	const Float64 ring = std::cos(latitude);
	direction = camera.TransformVector(
		{ring * std::sin(longitude), std::sin(latitude), -ring * std::cos(longitude)});
	// The eye offset stays in world axes: the camera turns the view, not the eyes' baseline.
	if (stereo != STEREO_MONO)
		eye = {std::cos(longitude) * offset, 0.0, std::sin(longitude) * offset};
}

void SpherecamLens::CalculateCubicLeftRight(Float64 x, Float64 y, Float64, Float64 v, Float64 offset,
	Float64& latitude, Vector64& eye, Vector64& direction) const
{
	const Float64 faceSize = std::floor(width / (stereo == STEREO_BOTH ? FACES_BOTH_EYES : FACES_PER_EYE));
	// The face number is taken as an integer only once it is known to be one of the twelve: a face size that is
	// zero, infinite or NaN, or a position off the strip, leaves the direction zero.
	const Float64 faces = x / faceSize;
	const bool onStrip = faceSize > 0.0 && std::isfinite(faceSize) && faces >= 0.0 && faces < FACES_BOTH_EYES;
	const Int32 face = onStrip ? static_cast<Int32>(std::floor(faces)) : -1;

	Vector64 d;
	if (onStrip)
	{
		Float64 across = x - std::trunc(faces) * faceSize;
		if (across < 0.0)
			across += faceSize;

		Float64 p;
		Float64 q;
		switch (cubeMapping)
		{
			case MAPPING_PERCENT:
				p = ConvertPercent(across / faceSize);
				q = ConvertPercent(v);
				break;
			case MAPPING_EDGES:
				p = 2.0 * across / (faceSize - 1.0) - 1.0;
				q = 2.0 * y / (faceSize - 1.0) - 1.0;
				break;
			default:
				p = CentreCoordinate(across, faceSize);
				q = CentreCoordinate(y, faceSize);
				break;
		}
		if (cubeMapping == MAPPING_CORRECTED)
		{
			p = CorrectCoordinate(p, faceSize);
			q = CorrectCoordinate(q, faceSize);
		}

		// Faces 6-11 are the second eye's copies of faces 0-5.
		switch (face % FACES_PER_EYE)
		{
			case 0: d = {1.0, -q, p}; break;
			case 1: d = {-1.0, -q, -p}; break;
			case 2: d = {p, 1.0, -q}; break;
			case 3: d = {p, -1.0, q}; break;
			case 4: d = {p, -q, -1.0}; break;
			default: d = {-p, -q, 1.0}; break;
		}
	}
	direction = camera.TransformVector(d);

	const Float64 longitude = std::atan2(direction.x, -direction.z);
	const Float64 length = std::sqrt(Dot(direction, direction));
	const Float64 c = length > 0.0 ? direction.y / length : std::numeric_limits<Float64>::quiet_NaN();
	Float64 polar;
	if (c >= 1.0)
		polar = 0.0;
	else if (c <= -1.0)
		polar = SOUTH_POLE_ANGLE;
	else
		polar = std::acos(c);
	latitude = HALF_PI - polar;

	if (stereo != STEREO_MONO)
	{
		const Float64 o = perpendicularOffset;
		eye = {std::cos(longitude) * offset + std::sin(longitude) * o, 0.0,
			std::sin(longitude) * offset - std::cos(longitude) * o};
	}
}

void SpherecamLens::CalculateNVCubicLeftRight(Float64 x, Float64 y, Float64 u, Float64 v, Float64 offset,
	Float64& latitude, Vector64& eye, Vector64& direction) const
{
	CalculateCubicLeftRight(x, y, u, v, offset, latitude, eye, direction);
}

Float64 SpherecamLens::GetPoleMergingFactor(Float64 latitude) const
{
	const bool top = latitude > topAngle;
	const bool bottom = !top && latitude < bottomLimit;
	if (top && topMerging == MERGING_LINEAR)
		return (PI - 2.0 * latitude) / (PI - 2.0 * topAngle);
	if (bottom && bottomMerging == MERGING_LINEAR)
		return (2.0 * latitude + PI) / (2.0 * bottomLimit + PI);
	if (top && topMerging == MERGING_COSINE)
		return std::pow(std::max(std::cos(PI / (PI - 2.0 * topAngle) * (latitude - topAngle)), 0.0), topPower);
	if (bottom && bottomMerging == MERGING_COSINE)
		return std::pow(std::max(std::cos(-PI / (2.0 * bottomLimit + PI) * (latitude - bottomLimit)), 0.0),
			bottomPower);
	return 1.0;
}

Float64 SpherecamLens::ConvertPercent(Float64 t) const
{
	return (t - 0.5) * 2.0;
}

}  // namespace spherecam
