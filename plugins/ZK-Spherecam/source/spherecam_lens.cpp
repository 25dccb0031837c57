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

constexpr Float64 INFINITE = std::numeric_limits<Float64>::infinity();

// How far a merging zone's bound on a direction's height is widened: far beyond the rounding between a height and its
// latitude, so that no direction of a zone is ever taken for one outside it.
constexpr Float64 ZONE_MARGIN = 1e-9;

// Between these the sum of two squares neither underflows nor overflows, so a horizontal length from it is exact to
// rounding.
constexpr Float64 LEAST_ACROSS = 1e-150;
constexpr Float64 MOST_ACROSS = 1e150;

bool Merges(Int32 merging)
{
	return merging == MERGING_LINEAR || merging == MERGING_COSINE;
}

// The polar angle of a direction with that height (cosine against the up axis); NaN for the zero direction.
Float64 PolarAngle(Float64 height)
{
	if (height >= 1.0)
		return 0.0;
	if (height <= -1.0)
		return SOUTH_POLE_ANGLE;
	return std::acos(height);
}

}  // namespace

SpherecamLens::Shared SpherecamLens::Derive() const
{
	Shared shared;
	shared.faceSize = std::floor(width / (stereo == STEREO_BOTH ? FACES_BOTH_EYES : FACES_PER_EYE));
	shared.centreScale = 2.0 / shared.faceSize;
	const Float64 lessOne = shared.faceSize - 1.0;
	shared.correction = shared.faceSize * shared.faceSize / (lessOne * lessOne * lessOne);
	// A latitude above the top angle has a height above its sine, one below the bottom limit a height below its sine;
	// the height of the south pole is -1 although its latitude lies a hair below -pi/2.
	shared.topHeight = !Merges(topMerging) || std::isnan(topAngle) || topAngle >= HALF_PI
						   ? INFINITE
						   : std::sin(std::max(topAngle, -HALF_PI)) - ZONE_MARGIN;
	shared.bottomHeight = !Merges(bottomMerging) || std::isnan(bottomLimit)
							  ? -INFINITE
							  : std::sin(std::clamp(bottomLimit, -HALF_PI, HALF_PI)) + ZONE_MARGIN;
	return shared;
}

void SpherecamLens::Settle()
{
	_shared = Derive();
	_settled = true;
}

SpherecamLens::Row SpherecamLens::DeriveRow(Float64 y) const
{
	Row row;
	// An equirectangular image splits its eyes by rows, so the column plays no part here.
	Float64 u = 0.0;
	Float64 v = y / height;
	if (projection == PROJECTION_EQUIRECTANGULAR)
		row.offset = GetStereoOffset(u, v);
	const Float64 latitude = HALF_PI - v * PI;
	row.sinLatitude = std::sin(latitude);
	row.cosLatitude = std::cos(latitude);
	row.merging = GetPoleMergingFactor(latitude);
	return row;
}

void SpherecamLens::CreateRay(LensRay& ray, Float64 x, Float64 y) const
{
	CreateRay(ray, x, y, nullptr);
}

void SpherecamLens::CreateRay(LensRay& ray, Float64 x, Float64 y, const Row* row) const
{
	Vector64 eye;
	Float64 merging = 1.0;
	Vector64 direction;
	Float64 length = 0.0;
	switch (projection)
	{
		case PROJECTION_EQUIRECTANGULAR:
		case PROJECTION_MONO_EQUIRECTANGULAR:
		{
			Row derived;
			const Row& terms = row != nullptr ? *row : (derived = DeriveRow(y));
			const Float64 longitude = -2.0 * PI * (x / width);
			const Float64 sinLongitude = std::sin(longitude);
			const Float64 cosLongitude = std::cos(longitude);
			direction = camera.TransformVector(
				{terms.cosLatitude * sinLongitude, terms.sinLatitude, -terms.cosLatitude * cosLongitude});
			// The eye offset stays in world axes: the camera turns the view, not the eyes' baseline.
			if (stereo != STEREO_MONO)
				eye = {cosLongitude * terms.offset, 0.0, sinLongitude * terms.offset};
			merging = terms.merging;
			length = direction.GetLength();
			break;
		}
		case PROJECTION_CUBE_STRIP:
		case PROJECTION_CUBE_STRIP_PERPENDICULAR:
		{
			Shared derived;
			const Shared& shared = _settled ? _shared : (derived = Derive());
			if (stereo == STEREO_MONO && cubeMapping == MAPPING_PERCENT && projection == PROJECTION_CUBE_STRIP)
			{
				x += 0.5;
				y += 0.5;
			}
			Float64 u = x / width;
			Float64 v = y / height;
			const Float64 offset = projection == PROJECTION_CUBE_STRIP ? GetStereoOffset(u, v) : 0.0;
			Vector64 d;
			FaceDirection(shared, x, y, v, d);
			direction = camera.TransformVector(d);
			length = direction.GetLength();
			if (stereo != STEREO_MONO)
				eye = CubeEye(direction, offset);
			merging = CubeMerging(shared, direction, length);
			break;
		}
		default:
			merging = GetPoleMergingFactor(0.0);
			break;
	}

	// Only the horizontal part of the eye offset fades toward the poles.
	ray.p = {camera.off.x + eye.x * merging, camera.off.y + eye.y, camera.off.z + eye.z * merging};
	ray.v = length == 0.0 ? Vector64{} : direction * (1.0 / length);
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
	const Float64 sinLongitude = std::sin(longitude);
	const Float64 cosLongitude = std::cos(longitude);
	direction = camera.TransformVector({ring * sinLongitude, std::sin(latitude), -ring * cosLongitude});
	if (stereo != STEREO_MONO)
		eye = {cosLongitude * offset, 0.0, sinLongitude * offset};
}

bool SpherecamLens::FaceDirection(const Shared& shared, Float64 x, Float64 y, Float64 v, Vector64& d) const
{
	// The face number is taken as an integer only once it is known to be one of the twelve: a face size that is
	// zero, infinite or NaN, or a position off the strip, leaves the direction zero.
	const Float64 faceSize = shared.faceSize;
	const Float64 faces = x / faceSize;
	if (!(faceSize > 0.0 && std::isfinite(faceSize) && faces >= 0.0 && faces < FACES_BOTH_EYES))
		return false;
	const Int32 face = static_cast<Int32>(faces);
	Float64 across = x - face * faceSize;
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
			// Pixel centres sit half a pixel in from the face's edges.
			p = (across + 0.5) * shared.centreScale - 1.0;
			q = (y + 0.5) * shared.centreScale - 1.0;
			break;
	}
	if (cubeMapping == MAPPING_CORRECTED)
	{
		// Pulls the outermost pixel centres out to the face edges.
		p += p * p * p * shared.correction;
		q += q * q * q * shared.correction;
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
	return true;
}

Vector64 SpherecamLens::CubeEye(const Vector64& D, Float64 offset) const
{
	// The longitude is atan2(D.x, -D.z); its cosine and sine are the horizontal direction's parts. Straight up or
	// down, and for lengths whose squares leave the range, the angle itself decides, signs of zero included.
	const Float64 across = std::sqrt(D.x * D.x + D.z * D.z);
	Float64 cosLongitude;
	Float64 sinLongitude;
	if (across > LEAST_ACROSS && across < MOST_ACROSS)
	{
		const Float64 inverse = 1.0 / across;
		cosLongitude = -D.z * inverse;
		sinLongitude = D.x * inverse;
	}
	else
	{
		const Float64 longitude = std::atan2(D.x, -D.z);
		cosLongitude = std::cos(longitude);
		sinLongitude = std::sin(longitude);
	}
	const Float64 o = perpendicularOffset;
	return {cosLongitude * offset + sinLongitude * o, 0.0, sinLongitude * offset - cosLongitude * o};
}

Float64 SpherecamLens::CubeMerging(const Shared& shared, const Vector64& D, Float64 length) const
{
	const Float64 height = length > 0.0 ? D.y / length : std::numeric_limits<Float64>::quiet_NaN();
	// Outside both zones the factor is 1 and the latitude is not needed; the zero direction's NaN lies outside too.
	if (!(height > shared.topHeight) && !(height < shared.bottomHeight))
		return 1.0;
	return GetPoleMergingFactor(HALF_PI - PolarAngle(height));
}

void SpherecamLens::CalculateCubicLeftRight(Float64 x, Float64 y, Float64, Float64 v, Float64 offset,
	Float64& latitude, Vector64& eye, Vector64& direction) const
{
	const Shared shared = _settled ? _shared : Derive();
	Vector64 d;
	FaceDirection(shared, x, y, v, d);
	direction = camera.TransformVector(d);
	const Float64 length = direction.GetLength();
	latitude = HALF_PI - PolarAngle(length > 0.0 ? direction.y / length : std::numeric_limits<Float64>::quiet_NaN());
	if (stereo != STEREO_MONO)
		eye = CubeEye(direction, offset);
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
	// A power of 1, the default, leaves the cosine as it is.
	if (top && topMerging == MERGING_COSINE)
	{
		const Float64 c = std::max(std::cos(PI / (PI - 2.0 * topAngle) * (latitude - topAngle)), 0.0);
		return topPower == 1.0 ? c : std::pow(c, topPower);
	}
	if (bottom && bottomMerging == MERGING_COSINE)
	{
		const Float64 c = std::max(std::cos(-PI / (2.0 * bottomLimit + PI) * (latitude - bottomLimit)), 0.0);
		return bottomPower == 1.0 ? c : std::pow(c, bottomPower);
	}
	return 1.0;
}

Float64 SpherecamLens::ConvertPercent(Float64 t) const
{
	return (t - 0.5) * 2.0;
}

}  // namespace spherecam
