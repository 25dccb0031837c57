// The lens against rays worked out by hand from the projection formulas. Unless a case says otherwise the camera
// sits at (1, 2, 3) with the identity axes, the eyes are 6.5 apart (3.25 each way), the perpendicular offset is 6.5
// and both poles merge by cosine from 30 degrees with power 1.
#include "spherecam_lens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace spherecam;

constexpr Float64 PI = 3.141592653589793;
constexpr Float64 DEG30 = PI / 6.0;
constexpr Float64 R2 = 0.7071067811865476;   // 1 / sqrt(2), cos 45 degrees
constexpr Float64 S3 = 0.8660254037844386;   // sqrt(3) / 2
constexpr Float64 R15 = 0.816496580927726;   // 1 / sqrt(1.5)
constexpr Float64 R3 = 0.5773502691896258;   // 1 / sqrt(3)
constexpr Float64 NEAR = 1e-12;

SpherecamLens BaseLens()
{
	SpherecamLens lens;
	lens.camera.off = {1.0, 2.0, 3.0};
	lens.eyeSeparation = 6.5;
	lens.perpendicularOffset = 6.5;
	lens.topMerging = MERGING_COSINE;
	lens.topAngle = DEG30;
	lens.topPower = 1.0;
	lens.bottomMerging = MERGING_COSINE;
	lens.bottomLimit = -DEG30;
	lens.bottomPower = 1.0;
	lens.cubeMapping = MAPPING_CORRECTED;
	return lens;
}

// The camera turned a quarter about its up axis: it looks along -x of the world.
Matrix64 YawedCamera()
{
	Matrix64 m;
	m.off = {1.0, 2.0, 3.0};
	m.v1 = {0.0, 0.0, -1.0};
	m.v2 = {0.0, 1.0, 0.0};
	m.v3 = {1.0, 0.0, 0.0};
	return m;
}

void ExpectNear(const Vector64& actual, const Vector64& expected, const std::string& what)
{
	EXPECT_NEAR(actual.x, expected.x, NEAR) << what;
	EXPECT_NEAR(actual.y, expected.y, NEAR) << what;
	EXPECT_NEAR(actual.z, expected.z, NEAR) << what;
}

struct RayCase
{
	const char* name;
	Int32 projection;
	Int32 stereo;
	Int32 mapping;
	Float64 width;
	Float64 height;
	Float64 x;
	Float64 y;
	Vector64 origin;
	Vector64 direction;
	Int32 topMerging = MERGING_COSINE;
	Int32 bottomMerging = MERGING_COSINE;
	Float64 power = 1.0;
	bool yawed = false;
	Int32 eyeSwap = 0;
};

TEST(SpherecamLens, ReferenceRays)
{
	const std::vector<RayCase> cases = {
		// Equirectangular, 360 x 180: u = x / 360 turns the view by -2 pi u, v = y / 180 tilts it from the top.
		{"mono ahead", 0, 0, 3, 360, 180, 0, 90, {1, 2, 3}, {0, 0, -1}},
		{"mono quarter turn", 0, 0, 3, 360, 180, 90, 90, {1, 2, 3}, {-1, 0, 0}},
		{"mono 45 up", 0, 0, 3, 360, 180, 0, 45, {1, 2, 3}, {0, R2, -R2}},
		{"both eyes, upper half is the first eye at the horizon", 0, 1, 3, 360, 180, 0, 45, {4.25, 2, 3}, {0, 0, -1}},
		{"both eyes, lower half is the second eye", 0, 1, 3, 360, 180, 0, 135, {-2.25, 2, 3}, {0, 0, -1}},
		{"both eyes, eye offset turns with the longitude", 0, 1, 3, 360, 180, 90, 45, {1, 2, -0.25}, {-1, 0, 0}},
		{"first eye", 0, 2, 3, 360, 180, 0, 90, {4.25, 2, 3}, {0, 0, -1}},
		{"second eye", 0, 3, 3, 360, 180, 0, 90, {-2.25, 2, 3}, {0, 0, -1}},
		{"eye swap negates the offset", 0, 2, 3, 360, 180, 0, 90, {-2.25, 2, 3}, {0, 0, -1}, 2, 2, 1.0, false, 1},
		// At 60 degrees up (y = 30): cosine merging cos(1.5 * 30 degrees), squared for power 2, linear 1/2.
		{"60 up, cosine", 0, 2, 3, 360, 180, 0, 30, {1 + 3.25 * R2, 2, 3}, {0, S3, -0.5}},
		{"60 up, cosine power 2", 0, 2, 3, 360, 180, 0, 30, {2.625, 2, 3}, {0, S3, -0.5}, 2, 2, 2.0},
		{"60 up, linear", 0, 2, 3, 360, 180, 0, 30, {2.625, 2, 3}, {0, S3, -0.5}, 1, 1},
		{"60 up, no merging", 0, 2, 3, 360, 180, 0, 30, {4.25, 2, 3}, {0, S3, -0.5}, 0, 0},
		{"60 down, cosine", 0, 3, 3, 360, 180, 0, 150, {1 - 3.25 * R2, 2, 3}, {0, -S3, -0.5}},
		{"60 down, linear", 0, 3, 3, 360, 180, 0, 150, {-0.625, 2, 3}, {0, -S3, -0.5}, 1, 1},
		{"north pole, linear merges fully", 0, 2, 3, 360, 180, 0, 0, {1, 2, 3}, {0, 1, 0}, 1, 1},
		{"mono equirectangular ignores stereo", 3, 1, 3, 360, 180, 0, 45, {1, 2, 3}, {0, R2, -R2}},
		{"yawed camera, eye offset stays in world axes", 0, 2, 3, 360, 180, 0, 90, {4.25, 2, 3}, {-1, 0, 0}, 2, 2,
			1.0, true},
		// Cube strip, 6 faces of 100 pixels; pixel centres at a = 74.5, y = 24.5 give p = 0.5, q = -0.5.
		{"face 0", 1, 0, 1, 600, 100, 74.5, 24.5, {1, 2, 3}, {R15, 0.5 * R15, 0.5 * R15}},
		{"face 1", 1, 0, 1, 600, 100, 174.5, 24.5, {1, 2, 3}, {-R15, 0.5 * R15, -0.5 * R15}},
		{"face 2", 1, 0, 1, 600, 100, 274.5, 24.5, {1, 2, 3}, {0.5 * R15, R15, 0.5 * R15}},
		{"face 3", 1, 0, 1, 600, 100, 374.5, 24.5, {1, 2, 3}, {0.5 * R15, -R15, -0.5 * R15}},
		{"face 4", 1, 0, 1, 600, 100, 474.5, 24.5, {1, 2, 3}, {0.5 * R15, 0.5 * R15, -R15}},
		{"face 5", 1, 0, 1, 600, 100, 574.5, 24.5, {1, 2, 3}, {-0.5 * R15, 0.5 * R15, R15}},
		{"mono strip, percent mapping samples the pixel centre", 1, 0, 0, 600, 100, 374.5, 24.5, {1, 2, 3},
			{0.5 * R15, -R15, -0.5 * R15}},
		{"second strip, percent mapping without the half pixel", 2, 0, 0, 600, 100, 374.5, 24.5, {1, 2, 3},
			{0.49 / std::sqrt(1.5002), -1 / std::sqrt(1.5002), -0.51 / std::sqrt(1.5002)}},
		{"edge to edge reaches the corner", 2, 0, 2, 600, 100, 99, 0, {1, 2, 3}, {R3, R3, R3}},
		{"corrected mapping moves the last centre to the edge", 1, 0, 3, 600, 100, 99, 49.5, {1, 2, 3},
			{R2, 0, R2}},
		// Both eyes side by side, 12 faces of 100 pixels; looking along +x the longitude is pi/2.
		{"both eyes, face 0 is the first eye", 1, 1, 1, 1200, 100, 49.5, 49.5, {7.5, 2, 6.25}, {1, 0, 0}},
		{"both eyes, face 6 is the second eye", 1, 1, 1, 1200, 100, 649.5, 49.5, {7.5, 2, -0.25}, {1, 0, 0}},
		{"first eye, face 4 looks ahead", 1, 2, 1, 600, 100, 449.5, 49.5, {4.25, 2, -3.5}, {0, 0, -1}},
		{"second strip keeps only the perpendicular offset", 2, 1, 1, 1200, 100, 649.5, 49.5, {7.5, 2, 3},
			{1, 0, 0}},
		{"second strip, face 4", 2, 1, 1, 1200, 100, 449.5, 49.5, {1, 2, -3.5}, {0, 0, -1}},
		{"yawed camera, cube eye offset follows the view", 1, 2, 1, 600, 100, 449.5, 49.5, {-5.5, 2, -0.25},
			{-1, 0, 0}, 2, 2, 1.0, true},
		{"unknown projection", 7, 1, 1, 600, 100, 449.5, 49.5, {1, 2, 3}, {0, 0, 0}},
	};
	for (const RayCase& c : cases)
	{
		SpherecamLens lens = BaseLens();
		lens.projection = c.projection;
		lens.stereo = c.stereo;
		lens.cubeMapping = c.mapping;
		lens.width = c.width;
		lens.height = c.height;
		lens.topMerging = c.topMerging;
		lens.bottomMerging = c.bottomMerging;
		lens.topPower = lens.bottomPower = c.power;
		lens.eyeSwap = c.eyeSwap;
		if (c.yawed)
			lens.camera = YawedCamera();
		LensRay ray;
		lens.CreateRay(ray, c.x, c.y);
		ExpectNear(ray.p, c.origin, std::string(c.name) + ": origin");
		ExpectNear(ray.v, c.direction, std::string(c.name) + ": direction");
	}
}

TEST(SpherecamLens, StereoOffsetPicksTheEyeAndRewritesTheSplitCoordinate)
{
	struct Case
	{
		Int32 projection;
		Int32 stereo;
		Float64 u;
		Float64 v;
		Float64 offset;
		Float64 newU;
		Float64 newV;
	};
	const Case cases[] = {
		{0, 1, 0.3, 0.25, 3.25, 0.3, 0.5},
		{0, 1, 0.3, 0.75, -3.25, 0.3, 0.5},
		{0, 1, 0.3, 0.5, -3.25, 0.3, 0.0},
		{0, 1, 0.3, -0.2, 3.25, 0.3, 0.6},
		{1, 1, 0.25, 0.3, 3.25, 0.5, 0.3},
		{1, 1, 0.75, 0.3, -3.25, 0.5, 0.3},
		{0, 2, 0.75, 0.75, 3.25, 0.75, 0.75},
		{1, 3, 0.25, 0.25, -3.25, 0.25, 0.25},
		{0, 0, 0.25, 0.25, 0.0, 0.25, 0.25},
		{0, 5, 0.25, 0.25, 0.0, 0.25, 0.25},
	};
	for (const Case& c : cases)
	{
		SpherecamLens lens = BaseLens();
		lens.projection = c.projection;
		lens.stereo = c.stereo;
		Float64 u = c.u;
		Float64 v = c.v;
		const Float64 offset = lens.GetStereoOffset(u, v);
		SCOPED_TRACE(testing::Message() << "projection " << c.projection << " stereo " << c.stereo << " at ("
											<< c.u << ", " << c.v << ")");
		EXPECT_EQ(offset, c.offset);
		EXPECT_NEAR(u, c.newU, NEAR);
		EXPECT_NEAR(v, c.newV, NEAR);
	}
}

TEST(SpherecamLens, PoleMergingFactor)
{
	struct Case
	{
		Int32 merging;
		Float64 power;
		Float64 degrees;
		Float64 factor;
	};
	const Case cases[] = {
		{MERGING_COSINE, 1.0, 60, R2},
		{MERGING_COSINE, 1.0, 75, 0.38268343236508984},  // cos 67.5 degrees
		{MERGING_COSINE, 2.0, 60, 0.5},
		{MERGING_COSINE, 1.0, 90, 0.0},
		{MERGING_COSINE, 1.0, 100, 0.0},  // past the pole the cosine turns negative and is held at 0
		{MERGING_COSINE, 1.0, 30, 1.0},   // the zone starts above the angle
		{MERGING_COSINE, 1.0, 0, 1.0},
		{MERGING_COSINE, 1.0, -60, R2},
		{MERGING_COSINE, 1.0, -90, 0.0},
		{MERGING_LINEAR, 1.0, 60, 0.5},
		{MERGING_LINEAR, 1.0, 90, 0.0},
		{MERGING_LINEAR, 1.0, -60, 0.5},
		{MERGING_NONE, 1.0, 60, 1.0},
		{MERGING_NONE, 1.0, -90, 1.0},
	};
	for (const Case& c : cases)
	{
		SpherecamLens lens = BaseLens();
		lens.topMerging = lens.bottomMerging = c.merging;
		lens.topPower = lens.bottomPower = c.power;
		EXPECT_NEAR(lens.GetPoleMergingFactor(c.degrees * PI / 180.0), c.factor, NEAR)
			<< "merging " << c.merging << " power " << c.power << " at " << c.degrees << " degrees";
	}
}

TEST(SpherecamLens, PoleMergingZonesAreIndependent)
{
	SpherecamLens lens = BaseLens();
	lens.topMerging = MERGING_NONE;
	lens.bottomMerging = MERGING_LINEAR;
	lens.bottomLimit = -PI / 3.0;
	EXPECT_EQ(lens.GetPoleMergingFactor(PI / 2.0), 1.0);
	EXPECT_EQ(lens.GetPoleMergingFactor(-DEG30 * 1.5), 1.0);  // above the 60-degree bottom limit
	EXPECT_NEAR(lens.GetPoleMergingFactor(-PI * 5.0 / 12.0), 0.5, NEAR);  // (pi - 5pi/6) / (pi - 2pi/3)
}

// A cube strip of 100-pixel-high faces.
SpherecamLens CubeLens(Int32 stereo, Int32 mapping, Float64 width)
{
	SpherecamLens lens = BaseLens();
	lens.projection = PROJECTION_CUBE_STRIP;
	lens.stereo = stereo;
	lens.cubeMapping = mapping;
	lens.width = width;
	lens.height = 100;
	return lens;
}

struct CubeHit
{
	Float64 latitude = 0.0;
	Vector64 eye;
	Vector64 direction;
};

CubeHit Cube(const SpherecamLens& lens, Float64 x, Float64 y, Float64 offset)
{
	CubeHit hit;
	lens.CalculateCubicLeftRight(x, y, x / lens.width, y / lens.height, offset, hit.latitude, hit.eye, hit.direction);
	return hit;
}

TEST(SpherecamLens, FaceNumberNotSplitCoordinatePicksTheFace)
{
	const SpherecamLens lens = CubeLens(STEREO_BOTH, MAPPING_CENTRES, 1200);

	// x = 650 is 50 pixels into face 6, the second eye's copy of face 0: along +x, p = 50.5 / 50 - 1.
	Float64 u = 650.0 / 1200.0;
	Float64 v = 49.5 / 100.0;
	EXPECT_EQ(lens.GetStereoOffset(u, v), -3.25);
	const CubeHit second = Cube(lens, 650, 49.5, -3.25);
	ExpectNear(second.direction, {1.0, 0.0, 0.01}, "face 6");
	const CubeHit first = Cube(lens, 50, 49.5, 3.25);
	EXPECT_EQ(second.direction, first.direction);

	// Same longitude atan2(1, -0.01) for both; only the sign of the eye offset differs.
	const Float64 sinL = 1.0 / std::sqrt(1.0001);
	const Float64 cosL = -0.01 / std::sqrt(1.0001);
	ExpectNear(second.eye, {cosL * -3.25 + sinL * 6.5, 0.0, sinL * -3.25 - cosL * 6.5}, "face 6 eye");
	ExpectNear(first.eye, {cosL * 3.25 + sinL * 6.5, 0.0, sinL * 3.25 - cosL * 6.5}, "face 0 eye");
}

TEST(SpherecamLens, CorrectedMappingReachesTheFaceEdgeExactly)
{
	const SpherecamLens lens = CubeLens(STEREO_MONO, MAPPING_CORRECTED, 600);
	// The last pixel centre of a 100-pixel face is p = 0.99; 0.99 + 0.99^3 * 100^2 / 99^3 is 1.
	const CubeHit hit = Cube(lens, 99, 49.5, 0.0);
	EXPECT_EQ(hit.direction.z, 1.0);
	EXPECT_EQ(hit.direction.y, 0.0);
	EXPECT_EQ(Cube(lens, 0, 49.5, 0.0).direction.z, -1.0);
}

TEST(SpherecamLens, PixelsPastTheLastFace)
{
	// Twelve faces of floor(1250 / 12) = 104 pixels end at 1248: the last two columns see nothing.
	SpherecamLens lens = CubeLens(STEREO_BOTH, MAPPING_CENTRES, 1250);
	LensRay ray;
	lens.CreateRay(ray, 1247, 50);
	EXPECT_NE(ray.v, Vector64{});
	lens.CreateRay(ray, 1248, 50);
	EXPECT_EQ(ray.v, Vector64{});
	lens.CreateRay(ray, 1249, 50);
	EXPECT_EQ(ray.v, Vector64{});

	// Six faces of 108 pixels end at 648; the columns past them repeat face 0, centre included.
	lens = CubeLens(STEREO_FIRST_EYE, MAPPING_CENTRES, 650);
	LensRay repeated;
	lens.CreateRay(ray, 10, 53.5);
	lens.CreateRay(repeated, 658, 53.5);
	EXPECT_EQ(repeated.v, ray.v);
	lens.CreateRay(repeated, 648 + 53.5, 53.5);
	ExpectNear(repeated.v, {1, 0, 0}, "centre of the repeated face 0");
}

TEST(SpherecamLens, SouthPoleKeepsTheSinglePrecisionAngle)
{
	SpherecamLens lens = CubeLens(STEREO_FIRST_EYE, MAPPING_CENTRES, 600);

	// Face 3's centre looks straight down; the latitude is a hair below -pi/2.
	const CubeHit down = Cube(lens, 349.5, 49.5, 3.25);
	EXPECT_EQ(down.latitude, 1.5707963267948966 - 3.1415927410125732);
	EXPECT_LT(down.latitude, -PI / 2.0);
	// Straight up is exactly pi/2.
	EXPECT_EQ(Cube(lens, 249.5, 49.5, 3.25).latitude, 1.5707963267948966);

	// Linear merging therefore leaves a tiny negative factor at the south pole rather than 0.
	lens.bottomMerging = MERGING_LINEAR;
	const Float64 factor = lens.GetPoleMergingFactor(down.latitude);
	EXPECT_LT(factor, 0.0);
	EXPECT_NEAR(factor, (2.0 * down.latitude + PI) / (PI - 2.0 * DEG30), 1e-20);
}

TEST(SpherecamLens, DerivedLensReplacesThePercentMapping)
{
	struct CentredLens : SpherecamLens
	{
		Float64 ConvertPercent(Float64) const override { return 0.0; }
	};
	CentredLens lens;
	static_cast<SpherecamLens&>(lens) = BaseLens();
	lens.projection = PROJECTION_CUBE_STRIP_PERPENDICULAR;
	lens.cubeMapping = MAPPING_PERCENT;
	lens.width = 600;
	lens.height = 100;
	LensRay ray;
	lens.CreateRay(ray, 410, 10);  // face 4, off its centre
	ExpectNear(ray.v, {0, 0, -1}, "every pixel of the face maps to its centre");
	EXPECT_EQ(BaseLens().ConvertPercent(0.75), 0.5);
}

// The lens's rays as the projection formulas state them, written out one step after another with no shortcut: the
// reference a faster lens must stay within 1e-12 of.
struct ReferenceLens
{
	const SpherecamLens& lens;

	Float64 StereoOffset(Float64& u, Float64& v) const
	{
		const Float64 h = lens.eyeSeparation * 0.5;
		Float64 e = 0.0;
		if (lens.stereo == STEREO_BOTH)
		{
			Float64& c = lens.projection == PROJECTION_EQUIRECTANGULAR ? v : u;
			e = c >= 0.5 ? -h : h;
			Float64 w = c - std::trunc(2.0 * c) * 0.5;
			if (w < 0.0)
				w += 0.5;
			c = w * 2.0;
		}
		else if (lens.stereo == STEREO_FIRST_EYE)
			e = h;
		else if (lens.stereo == STEREO_SECOND_EYE)
			e = -h;
		return lens.eyeSwap != 0 ? -e : e;
	}

	Float64 Merging(Float64 latitude) const
	{
		const Float64 a = lens.topAngle;
		const Float64 b = lens.bottomLimit;
		const bool top = latitude > a;
		const bool bottom = !top && latitude < b;
		if (top && lens.topMerging == MERGING_LINEAR)
			return (PI - 2.0 * latitude) / (PI - 2.0 * a);
		if (bottom && lens.bottomMerging == MERGING_LINEAR)
			return (2.0 * latitude + PI) / (2.0 * b + PI);
		if (top && lens.topMerging == MERGING_COSINE)
			return std::pow(std::max(std::cos(PI / (PI - 2.0 * a) * (latitude - a)), 0.0), lens.topPower);
		if (bottom && lens.bottomMerging == MERGING_COSINE)
			return std::pow(std::max(std::cos(-PI / (2.0 * b + PI) * (latitude - b)), 0.0), lens.bottomPower);
		return 1.0;
	}

	LensRay Ray(Float64 x, Float64 y) const
	{
		if (lens.stereo == STEREO_MONO && lens.cubeMapping == MAPPING_PERCENT && lens.projection == PROJECTION_CUBE_STRIP)
		{
			x += 0.5;
			y += 0.5;
		}
		Float64 u = x / lens.width;
		Float64 v = y / lens.height;
		const Int32 projection = lens.projection;
		const Float64 e = projection == 0 || projection == 1 ? StereoOffset(u, v) : 0.0;
		const Matrix64& m = lens.camera;
		Float64 latitude = 0.0;
		Vector64 eye;
		Vector64 d;
		if (projection == 0 || projection == 3)
		{
			latitude = PI / 2.0 - v * PI;
			const Float64 l = -2.0 * PI * u;
			d = m.v1 * (std::cos(latitude) * std::sin(l)) + m.v2 * std::sin(latitude)
				+ m.v3 * (-std::cos(latitude) * std::cos(l));
			if (lens.stereo != STEREO_MONO)
				eye = {std::cos(l) * e, 0.0, std::sin(l) * e};
		}
		else if (projection == 1 || projection == 2)
		{
			const Float64 s = std::floor(lens.width / (lens.stereo == STEREO_BOTH ? 12 : 6));
			const Float64 k = std::floor(x / s);
			Vector64 f;
			if (s > 0.0 && k >= 0.0 && k < 12.0)
			{
				Float64 a = x - std::trunc(x / s) * s;
				if (a < 0.0)
					a += s;
				Float64 p;
				Float64 q;
				if (lens.cubeMapping == MAPPING_PERCENT)
				{
					p = (a / s - 0.5) * 2.0;
					q = (v - 0.5) * 2.0;
				}
				else if (lens.cubeMapping == MAPPING_EDGES)
				{
					p = 2.0 * a / (s - 1.0) - 1.0;
					q = 2.0 * y / (s - 1.0) - 1.0;
				}
				else
				{
					p = (a + 0.5) * (2.0 / s) - 1.0;
					q = (y + 0.5) * (2.0 / s) - 1.0;
				}
				if (lens.cubeMapping == MAPPING_CORRECTED)
				{
					p += std::pow(p, 3.0) * std::pow(s, 2.0) / std::pow(s - 1.0, 3.0);
					q += std::pow(q, 3.0) * std::pow(s, 2.0) / std::pow(s - 1.0, 3.0);
				}
				const Vector64 faces[6] = {{1, -q, p}, {-1, -q, -p}, {p, 1, -q}, {p, -1, q}, {p, -q, -1}, {-p, -q, 1}};
				f = faces[static_cast<Int32>(k) % 6];
			}
			d = m.v1 * f.x + m.v2 * f.y + m.v3 * f.z;
			const Float64 l = std::atan2(d.x, -d.z);
			const Float64 c = d.y / d.GetLength();
			const Float64 t = c >= 1.0 ? 0.0 : c <= -1.0 ? 3.1415927410125732 : std::acos(c);
			latitude = 1.5707963267948966 - t;
			if (lens.stereo != STEREO_MONO)
			{
				const Float64 o = lens.perpendicularOffset;
				eye = {std::cos(l) * e + std::sin(l) * o, 0.0, std::sin(l) * e - std::cos(l) * o};
			}
		}
		const Float64 merging = Merging(latitude);
		return {{m.off.x + eye.x * merging, m.off.y + eye.y, m.off.z + eye.z * merging}, d.GetNormalized()};
	}
};

// Pole merging, eye swap and offsets, varied together so that each setting meets the others.
struct MergingSetting
{
	const char* name;
	Int32 topMerging;
	Float64 topAngle;
	Float64 topPower;
	Int32 bottomMerging;
	Float64 bottomLimit;
	Float64 bottomPower;
	Float64 perpendicularOffset;
	Int32 eyeSwap;

	void ApplyTo(SpherecamLens& lens) const
	{
		lens.topMerging = topMerging;
		lens.topAngle = topAngle;
		lens.topPower = topPower;
		lens.bottomMerging = bottomMerging;
		lens.bottomLimit = bottomLimit;
		lens.bottomPower = bottomPower;
		lens.perpendicularOffset = perpendicularOffset;
		lens.eyeSwap = eyeSwap;
	}
};
const MergingSetting MERGING_SETTINGS[] = {
	{"cosine from 30 degrees", MERGING_COSINE, DEG30, 1.0, MERGING_COSINE, -DEG30, 1.0, 6.5, 0},
	{"cosine power 2.5 on top, linear below, negative perpendicular offset", MERGING_COSINE, DEG30, 2.5,
		MERGING_LINEAR, -DEG30, 1.0, -3.0, 0},
	{"linear, no perpendicular offset", MERGING_LINEAR, PI / 4.0, 1.0, MERGING_LINEAR, -PI / 8.0, 1.0, 0.0, 0},
	{"none, eyes swapped", MERGING_NONE, DEG30, 1.0, MERGING_NONE, -DEG30, 1.0, 6.5, 1},
	{"none on top, cosine power 0.5 from 10 degrees down", MERGING_NONE, PI / 3.0, 1.0, MERGING_COSINE,
		-PI / 18.0, 0.5, 2.0, 0},
};

// The camera at (1, 2, 3) with the identity axes, and with axes turned, skewed and scaled, so that the projection's
// direction is turned and its length changes.
Matrix64 TestCamera(bool skewed)
{
	Matrix64 m;
	m.off = {1.0, 2.0, 3.0};
	if (skewed)
	{
		m.v1 = {1.2, 0.3, -0.5};
		m.v2 = {-0.2, 0.9, 0.4};
		m.v3 = {0.4, -0.3, 1.1};
	}
	return m;
}

// Worst distance between the lens's ray and the reference's over a grid of positions that covers the image, a few
// positions off it and positions between pixels, asked of the lens as it is and of a settled copy, row after row as
// a renderer asks.
Float64 WorstDeviation(const SpherecamLens& lens, Int32 columns, Int32 rows, std::string* where)
{
	const ReferenceLens reference{lens};
	SpherecamLens settled = lens;
	settled.Settle();
	Float64 worst = 0.0;
	const auto check = [&](Float64 x, Float64 y) {
		const LensRay expected = reference.Ray(x, y);
		for (const SpherecamLens* asked : {&lens, static_cast<const SpherecamLens*>(&settled)})
		{
			LensRay ray;
			asked->CreateRay(ray, x, y);
			const Float64 components[] = {ray.p.x - expected.p.x, ray.p.y - expected.p.y, ray.p.z - expected.p.z,
				ray.v.x - expected.v.x, ray.v.y - expected.v.y, ray.v.z - expected.v.z};
			for (const Float64 difference : components)
			{
				const Float64 size =
					std::isnan(difference) ? std::numeric_limits<Float64>::infinity() : std::abs(difference);
				if (size > worst)
				{
					worst = size;
					*where = std::string(asked == &settled ? "settled " : "") + "(" + std::to_string(x) + ", "
							 + std::to_string(y) + ")";
				}
			}
		}
	};
	for (Int32 row = 0; row < rows; ++row)
	{
		const Float64 y = std::floor(lens.height * row / rows);
		for (Int32 column = 0; column < columns; ++column)
			check(std::floor(lens.width * column / columns), y);
		check(-1.0, y);
		check(lens.width - 1.0, y);
		check(lens.width + 3.0, y);
		check(lens.width * 0.37 + 0.25, y + 0.75);
	}
	check(lens.width * 0.5, lens.height - 1.0);
	return worst;
}

TEST(SpherecamLens, PanoramaRaysFollowTheFormulas)
{
	for (const Int32 projection : {PROJECTION_EQUIRECTANGULAR, PROJECTION_MONO_EQUIRECTANGULAR})
		for (const Int32 stereo : {STEREO_MONO, STEREO_BOTH, STEREO_FIRST_EYE, STEREO_SECOND_EYE})
			for (const MergingSetting& setting : MERGING_SETTINGS)
				for (const bool skewed : {false, true})
					for (const Float64 size : {180.0, 2048.0})
					{
						SpherecamLens lens = BaseLens();
						lens.projection = projection;
						lens.stereo = stereo;
						lens.width = 2.0 * size;
						lens.height = size;
						setting.ApplyTo(lens);
						lens.camera = TestCamera(skewed);
						std::string where;
						EXPECT_LE(WorstDeviation(lens, 37, 45, &where), 1e-12)
							<< "projection " << projection << " stereo " << stereo << ", " << setting.name
							<< (skewed ? ", skewed camera" : "") << ", height " << size << ", worst at " << where;
					}
}

TEST(SpherecamLens, CubeStripRaysFollowTheFormulas)
{
	for (const Int32 projection : {PROJECTION_CUBE_STRIP, PROJECTION_CUBE_STRIP_PERPENDICULAR})
		for (const Int32 stereo : {STEREO_MONO, STEREO_BOTH, STEREO_FIRST_EYE, STEREO_SECOND_EYE})
			for (const Int32 mapping : {Int32{MAPPING_PERCENT}, Int32{MAPPING_CENTRES}, Int32{MAPPING_EDGES}, Int32{MAPPING_CORRECTED}, Int32{7}})
				for (const MergingSetting& setting : MERGING_SETTINGS)
					for (const bool skewed : {false, true})
						// Faces of 100 and of 101 pixels (an odd size puts pixels on the poles), and a strip that
						// leaves columns past its last face.
						for (const Float64 face : {100.0, 101.0, 104.25})
						{
							SpherecamLens lens = BaseLens();
							lens.projection = projection;
							lens.stereo = stereo;
							lens.cubeMapping = mapping;
							lens.width = std::ceil(face * (stereo == STEREO_BOTH ? 12 : 6));
							lens.height = std::floor(face);
							setting.ApplyTo(lens);
							lens.camera = TestCamera(skewed);
							std::string where;
							EXPECT_LE(WorstDeviation(lens, 31, 15, &where), 1e-12)
								<< "projection " << projection << " stereo " << stereo << " mapping " << mapping
								<< ", " << setting.name << (skewed ? ", skewed camera" : "") << ", width "
								<< lens.width << ", worst at " << where;
						}
}

// The face centres of an odd face size look exactly along the axes, straight up and down included, where the
// longitude of the eye offset rests on the signs of zero.
TEST(SpherecamLens, RaysAlongTheCubeAxesFollowTheFormulas)
{
	for (const Int32 stereo : {STEREO_BOTH, STEREO_FIRST_EYE})
		for (const bool skewed : {false, true})
			for (const MergingSetting& setting : MERGING_SETTINGS)
			{
				SCOPED_TRACE(testing::Message() << "stereo " << stereo << ", " << setting.name
												<< (skewed ? ", skewed camera" : ""));
				SpherecamLens lens = BaseLens();
				setting.ApplyTo(lens);
				lens.projection = PROJECTION_CUBE_STRIP;
				lens.stereo = stereo;
				lens.cubeMapping = MAPPING_EDGES;
				lens.width = 101.0 * (stereo == STEREO_BOTH ? 12 : 6);
				lens.height = 101.0;
				lens.camera = TestCamera(skewed);
				const ReferenceLens reference{lens};
				for (Int32 face = 0; face < (stereo == STEREO_BOTH ? 12 : 6); ++face)
				{
					const Float64 x = face * 101.0 + 50.0;
					LensRay ray;
					lens.CreateRay(ray, x, 50.0);
					const LensRay expected = reference.Ray(x, 50.0);
					ExpectNear(ray.p, expected.p, "origin of face " + std::to_string(face));
					ExpectNear(ray.v, expected.v, "direction of face " + std::to_string(face));
				}
			}
}

// Rays of two settled lenses asked for in turn, from this thread and from another, and a lens settled again after a
// change, each follow their own settings.
TEST(SpherecamLens, SettledLensesKeepTheirOwnRows)
{
	SpherecamLens first = BaseLens();
	first.stereo = STEREO_BOTH;
	first.width = 360;
	first.height = 180;
	first.Settle();
	SpherecamLens second = first;
	second.eyeSeparation = 2.0;
	second.topAngle = PI / 4.0;
	second.camera = TestCamera(true);
	second.Settle();

	const auto expectReference = [](const SpherecamLens& lens, Float64 x, Float64 y, const std::string& what) {
		LensRay ray;
		lens.CreateRay(ray, x, y);
		const LensRay expected = ReferenceLens{lens}.Ray(x, y);
		ExpectNear(ray.p, expected.p, what + ": origin");
		ExpectNear(ray.v, expected.v, what + ": direction");
	};
	for (const Float64 y : {20.0, 20.0, 21.0, 150.0})
		for (const Float64 x : {0.0, 100.0})
		{
			const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
			expectReference(first, x, y, "first" + at);
			expectReference(second, x, y, "second" + at);
			std::thread([&] { expectReference(second, x, y, "second from another thread" + at); }).join();
			expectReference(second, x + 1.0, y, "second after the other thread" + at);
		}

	first.eyeSeparation = 10.0;
	first.topMerging = MERGING_LINEAR;
	first.Settle();
	expectReference(first, 100.0, 20.0, "first settled again");
}

// None of these may convert a float that does not fit into the face number: the test target checks float-to-int
// conversions and stops at the first bad one.
TEST(SpherecamLens, PositionsOffTheStripGiveTheZeroDirection)
{
	const Float64 nan = std::numeric_limits<Float64>::quiet_NaN();
	const Float64 inf = std::numeric_limits<Float64>::infinity();
	struct Case
	{
		const char* name;
		Int32 stereo;
		Float64 width;
		Float64 x;
	};
	const Case cases[] = {
		{"zero width", 0, 0, 0},
		{"narrower than the faces", 1, 11, 5},
		{"left of the strip", 0, 600, -1},
		{"far left", 0, 600, -1e300},
		{"right of twelve faces", 0, 600, 1200},
		{"far right", 1, 1200, 1e300},
		{"NaN position", 1, 1200, nan},
		{"infinite position", 0, 600, inf},
		{"negative infinite position", 0, 600, -inf},
		{"NaN width", 0, nan, 10},
		{"infinite width", 1, inf, 10},
		{"negative width", 0, -600, 10},
	};
	for (const Case& c : cases)
	{
		for (const Int32 projection : {PROJECTION_CUBE_STRIP, PROJECTION_CUBE_STRIP_PERPENDICULAR})
		{
			SpherecamLens lens = CubeLens(c.stereo, MAPPING_CENTRES, c.width);
			lens.projection = projection;
			LensRay ray;
			lens.CreateRay(ray, c.x, 50);
			SCOPED_TRACE(testing::Message() << c.name << ", projection " << projection);
			EXPECT_EQ(ray.v, Vector64{});
			EXPECT_EQ(ray.p.y, 2.0);
		}
	}
}

}  // namespace
