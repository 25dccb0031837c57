// The Spherecam library as the 15000 host drives it: an effect node made through its registration takes the defaults,
// answers the enabling of its parameters, and at the start of each render takes the snapshot its rays are made from
// (parameters, image size and camera); any other call, or a render that cannot answer its camera or its settings,
// leaves the last snapshot. With every allocation of start, registration and the effect's allocation failing in turn,
// nothing leaks or crashes.
#include "containers.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "loader.h"
#include "memory.h"
#include "render.h"
#include "scene.h"
#include "spherecam_lens.h"
#include "spherecam_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef SPHERECAM_LIBRARY
#error "SPHERECAM_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int32;

constexpr Int32 SPHERECAM_ID = 1036331;
constexpr Float64 THIRTY_DEGREES = 0.5235987755982988;

using enum spherecam::Parameter;

// A camera turned a quarter about y and moved, so that a snapshot that missed it shows.
Matrix64 TurnedCamera()
{
	Matrix64 camera;
	camera.off = Vector64{10.0, -20.0, 30.0};
	camera.v1 = Vector64{0.0, 0.0, -1.0};
	camera.v3 = Vector64{1.0, 0.0, 0.0};
	return camera;
}

class SpherecamLibrary : public ::testing::Test
{
protected:
	void SetUp() override
	{
		LoadOptions options;
		options.apiVersion = 15000;
		std::string error;
		library = Library::Open(SPHERECAM_LIBRARY, options, &error);
		ASSERT_NE(library, nullptr) << error;
		ASSERT_TRUE(library->Start(&error)) << error;
		document = scene::NewDocument();
		ASSERT_NE(document, nullptr);
		effect = render::Effect::Create(SPHERECAM_ID, document, &error);
		ASSERT_NE(effect, nullptr) << error;
	}

	void TearDown() override
	{
		effect.reset();
		if (document != nullptr)
			scene::FreeNode(document);
		if (library != nullptr)
		{
			const LeakReport leaks = library->Unload();
			EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		}
	}

	const containers::ValueRecord* Value(Int32 id) const
	{
		return containers::FindValue(scene::DataOf(effect->Node()), id);
	}

	void SetInt(Int32 id, Int32 number)
	{
		containers::ValueRecord value{containers::VALUE_INT32, 0, 0};
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(effect->Node()), id, &value));
	}

	void SetFloat(Int32 id, Float64 number)
	{
		containers::ValueRecord value{containers::VALUE_FLOAT, 0, 0};
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(effect->Node()), id, &value));
	}

	// What the host asks when it shows the parameter: its enabling, through the record.
	bool Enabled(Int32 id) const
	{
		DescLevel level{id, 0, 0};
		struct
		{
			DescLevel* levels;
			Int32 depth;
			Int32 reserved;
		} record{&level, 1, 0};
		static_assert(sizeof(record) == hld::DESCID_RECORD_SIZE);
		alignas(16) const unsigned char value[sizeof(GeData)] = {};
		return effect->Instance().GetDEnabling(
			scene::HandleOf<GeListNode>(effect->Node()), *reinterpret_cast<const DescID*>(&record),
			*reinterpret_cast<const GeData*>(value), static_cast<DESCFLAGS_ENABLE>(0), nullptr);
	}

	// Renders a small image through the effect and answers the rays of the listed pixels.
	std::vector<render::Ray> Render(const Matrix64& camera, const std::vector<std::pair<Int32, Int32>>& pixels)
	{
		render::Settings settings;
		settings.width = WIDTH;
		settings.height = HEIGHT;
		settings.shade = render::Shade::DIRECTION;
		settings.camera = camera;
		settings.threads = 1;
		render::Image image;
		render::Outcome outcome;
		std::string error;
		EXPECT_TRUE(render::Render({effect.get()}, settings, {}, pixels, &image, &outcome, &error)) << error;
		return outcome.listed;
	}

	// The rays the effect gives now, without a render starting.
	std::vector<render::Ray> Rays(const std::vector<std::pair<Int32, Int32>>& pixels) const
	{
		std::vector<render::Ray> rays;
		for (const auto& [x, y] : pixels)
		{
			render::Ray ray{};
			effect->CreateRay(&ray, x, y);
			rays.push_back(ray);
		}
		return rays;
	}

	// Execute with a call record of the test's own: the call's kind, and a volume data and a render that no running
	// render owns (the host answers neither a camera nor settings for them), or none.
	Int32 ExecuteOutsideARender(Int32 kind, bool withVolumeData, bool withRender)
	{
		alignas(8) unsigned char call[96] = {};
		alignas(8) static unsigned char stranger[64] = {};
		void* volume = withVolumeData ? stranger : nullptr;
		void* render = withRender ? stranger : nullptr;
		std::memcpy(call + 4, &kind, sizeof(kind));
		std::memcpy(call + 48, &volume, sizeof(volume));
		std::memcpy(call + 88, &render, sizeof(render));
		return effect->Execute(call);
	}

	static constexpr Int32 WIDTH = 48;
	static constexpr Int32 HEIGHT = 24;

	std::unique_ptr<Library> library;
	scene::Node* document = nullptr;
	std::unique_ptr<render::Effect> effect;
};

// The reference the snapshot is compared with: the lens with the fields the render's settings give.
spherecam::SpherecamLens ReferenceLens(const Matrix64& camera)
{
	spherecam::SpherecamLens lens;
	lens.width = 48.0;
	lens.height = 24.0;
	lens.camera = camera;
	return lens;
}

// The lens of a render with the effect's defaults: both eyes, merging toward both poles.
spherecam::SpherecamLens DefaultLens(const Matrix64& camera)
{
	spherecam::SpherecamLens lens = ReferenceLens(camera);
	lens.stereo = 1;
	lens.cubeMapping = 3;
	lens.eyeSeparation = 6.5;
	lens.perpendicularOffset = 6.5;
	lens.topMerging = lens.bottomMerging = 2;
	lens.topAngle = THIRTY_DEGREES;
	lens.bottomLimit = -THIRTY_DEGREES;
	lens.topPower = lens.bottomPower = 1.0;
	return lens;
}

void ExpectSameRays(const std::vector<render::Ray>& rays, const spherecam::SpherecamLens& lens,
					const std::vector<std::pair<Int32, Int32>>& pixels)
{
	ASSERT_EQ(rays.size(), pixels.size());
	for (size_t i = 0; i < pixels.size(); ++i)
	{
		spherecam::LensRay expected{};
		lens.CreateRay(expected, pixels[i].first, pixels[i].second);
		SCOPED_TRACE("pixel " + std::to_string(pixels[i].first) + ", " + std::to_string(pixels[i].second));
		EXPECT_EQ(rays[i].origin.x, expected.p.x);
		EXPECT_EQ(rays[i].origin.y, expected.p.y);
		EXPECT_EQ(rays[i].origin.z, expected.p.z);
		EXPECT_EQ(rays[i].direction.x, expected.v.x);
		EXPECT_EQ(rays[i].direction.y, expected.v.y);
		EXPECT_EQ(rays[i].direction.z, expected.v.z);
	}
}

void ExpectSameRays(const std::vector<render::Ray>& a, const std::vector<render::Ray>& b)
{
	ASSERT_EQ(a.size(), b.size());
	for (size_t i = 0; i < a.size(); ++i)
		EXPECT_EQ(0, std::memcmp(&a[i], &b[i], sizeof(render::Ray))) << "ray " << i;
}

const std::vector<std::pair<Int32, Int32>> PIXELS = {{0, 0}, {5, 2}, {13, 7}, {24, 11}, {30, 12}, {47, 23}, {40, 18}};

TEST_F(SpherecamLibrary, InitWritesTheDefaultOfEveryParameter)
{
	struct Case
	{
		Int32 id;
		containers::ValueType type;
		Float64 value;
	} cases[] = {
		{EYE_SEPARATION, containers::VALUE_FLOAT, 6.5},
		{PROJECTION, containers::VALUE_INT32, 0},
		{STEREO, containers::VALUE_INT32, 1},
		{TOP_MERGING, containers::VALUE_INT32, 2},
		{TOP_ANGLE, containers::VALUE_FLOAT, THIRTY_DEGREES},
		{TOP_POWER, containers::VALUE_FLOAT, 1.0},
		{BOTTOM_MERGING, containers::VALUE_INT32, 2},
		{BOTTOM_ANGLE, containers::VALUE_FLOAT, THIRTY_DEGREES},
		{BOTTOM_POWER, containers::VALUE_FLOAT, 1.0},
		{CUBE_MAPPING, containers::VALUE_INT32, 3},
		{PERPENDICULAR_OFFSET, containers::VALUE_FLOAT, 6.5},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.id);
		const containers::ValueRecord* value = Value(c.id);
		ASSERT_NE(value, nullptr);
		ASSERT_EQ(value->type, c.type);
		if (c.type == containers::VALUE_FLOAT)
		{
			Float64 number = 0.0;
			std::memcpy(&number, &value->payload, sizeof(number));
			EXPECT_EQ(number, c.value);
		}
		else
		{
			Int32 number = -1;
			std::memcpy(&number, &value->payload, sizeof(number));
			EXPECT_EQ(number, static_cast<Int32>(c.value));
		}
	}
	// The switch nothing reads is written false.
	const containers::ValueRecord* unused = Value(UNUSED_SWITCH);
	ASSERT_NE(unused, nullptr);
	Int32 flag = -1;
	std::memcpy(&flag, &unused->payload, sizeof(flag));
	EXPECT_EQ(flag, 0);
}

TEST_F(SpherecamLibrary, EnablingFollowsProjectionStereoAndMerging)
{
	struct Case
	{
		Int32 projection, stereo, top, bottom;
		std::vector<Int32> disabled;
	} cases[] = {
		{0, 1, 2, 2, {CUBE_MAPPING, PERPENDICULAR_OFFSET}},
		{3,
		 1,
		 1,
		 0,
		 {EYE_SEPARATION, STEREO, STEREO_GROUP, TOP_POWER, BOTTOM_ANGLE, BOTTOM_POWER, CUBE_MAPPING,
		  PERPENDICULAR_OFFSET}},
		{1, 0, 0, 2, {EYE_SEPARATION, TOP_ANGLE, TOP_POWER, CUBE_MAPPING, PERPENDICULAR_OFFSET}},
		{2, 2, 2, 1, {BOTTOM_POWER}},
		{1, 3, 0, 0, {TOP_ANGLE, TOP_POWER, BOTTOM_ANGLE, BOTTOM_POWER}},
	};
	const Int32 ids[] = {
		EYE_SEPARATION, UNUSED_SWITCH,	PROJECTION,	  STEREO,		STEREO_GROUP, TOP_MERGING,			TOP_ANGLE,
		TOP_POWER,		BOTTOM_MERGING, BOTTOM_ANGLE, BOTTOM_POWER, CUBE_MAPPING, PERPENDICULAR_OFFSET, 4711};
	for (const Case& c : cases)
	{
		SetInt(PROJECTION, c.projection);
		SetInt(STEREO, c.stereo);
		SetInt(TOP_MERGING, c.top);
		SetInt(BOTTOM_MERGING, c.bottom);
		for (const Int32 id : ids)
		{
			SCOPED_TRACE("projection " + std::to_string(c.projection) + ", stereo " + std::to_string(c.stereo)
						 + ", merging " + std::to_string(c.top) + " / " + std::to_string(c.bottom) + ": "
						 + std::to_string(id));
			const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
			EXPECT_EQ(Enabled(id), !disabled);
		}
	}
}

TEST_F(SpherecamLibrary, ARenderTakesTheParametersSizeAndCameraItsRaysAreMadeFrom)
{
	struct Case
	{
		const char* name;
		Int32 projection, stereo, mapping;
		Int32 snapshotMapping; // what the rays must be made with
	} cases[] = {
		{"stereo panorama", 0, 1, 3, 3},
		{"mono strip of the first kind maps through ConvertPercent", 1, 0, 2, 0},
		{"mono strip of the second kind keeps its mapping", 2, 0, 1, 1},
		{"stereo strip keeps its mapping", 1, 1, 2, 2},
	};
	const Matrix64 camera = TurnedCamera();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetInt(PROJECTION, c.projection);
		SetInt(STEREO, c.stereo);
		SetInt(CUBE_MAPPING, c.mapping);
		SetFloat(EYE_SEPARATION, 4.0);
		SetFloat(PERPENDICULAR_OFFSET, 3.0);
		SetInt(TOP_MERGING, 1);
		SetFloat(TOP_ANGLE, 0.25);
		SetFloat(TOP_POWER, 3.0);
		SetInt(BOTTOM_MERGING, 2);
		SetFloat(BOTTOM_ANGLE, 0.5);
		SetFloat(BOTTOM_POWER, 2.0);
		spherecam::SpherecamLens lens = ReferenceLens(camera);
		lens.projection = c.projection;
		lens.stereo = c.stereo;
		lens.cubeMapping = c.snapshotMapping;
		lens.eyeSeparation = 4.0;
		lens.perpendicularOffset = 3.0;
		lens.topMerging = 1;
		lens.topAngle = 0.25;
		lens.topPower = 3.0;
		lens.bottomMerging = 2;
		lens.bottomLimit = -0.5; // the bottom angle as a latitude below the horizon
		lens.bottomPower = 2.0;
		ExpectSameRays(Render(camera, PIXELS), lens, PIXELS);
	}
}

TEST_F(SpherecamLibrary, OnlyARenderStartChangesTheSnapshot)
{
	const Matrix64 camera = TurnedCamera();
	const std::vector<render::Ray> rendered = Render(camera, PIXELS);
	// Parameters changed since are taken by the next render start, not by any other call.
	SetInt(PROJECTION, 3);
	for (const Int32 kind : {0, 1, 3, 5, 9})
	{
		SCOPED_TRACE(kind);
		EXPECT_EQ(ExecuteOutsideARender(kind, true, true), 0);
		ExpectSameRays(Rays(PIXELS), rendered);
	}
	// A render start whose volume data answers no camera, or that has no volume data, keeps the camera of the last
	// render; one without a render keeps its image size. The parameters are taken either way.
	for (const bool withVolumeData : {true, false})
	{
		SCOPED_TRACE(withVolumeData ? "volume data without a camera" : "no volume data");
		SetInt(PROJECTION, withVolumeData ? 3 : 0);
		EXPECT_EQ(ExecuteOutsideARender(4, withVolumeData, false), 0);
		spherecam::SpherecamLens lens = DefaultLens(camera);
		lens.projection = withVolumeData ? 3 : 0;
		ExpectSameRays(Rays(PIXELS), lens, PIXELS);
	}
}

// A render keeps the terms of its whole rows; a ray between rows, past the last one or before the first works its row
// out, and every ray equals the lens's own.
TEST_F(SpherecamLibrary, RaysOffTheKeptRowsAreTheLenssOwn)
{
	const Matrix64 camera = TurnedCamera();
	Render(camera, PIXELS);
	const spherecam::SpherecamLens lens = DefaultLens(camera);
	for (const double y : {0.0, 2.5, 11.0, 23.0, 23.25, 24.0, 40.0, -1.0, -0.5})
	{
		SCOPED_TRACE("y " + std::to_string(y));
		render::Ray ray{};
		effect->CreateRay(&ray, 7.0, y);
		spherecam::LensRay expected{};
		lens.CreateRay(expected, 7.0, y);
		EXPECT_EQ(0, std::memcmp(&ray.origin, &expected.p, sizeof(expected.p)));
		EXPECT_EQ(0, std::memcmp(&ray.direction, &expected.v, sizeof(expected.v)));
	}
}

TEST_F(SpherecamLibrary, TheUnusedSwitchChangesNoRay)
{
	const Matrix64 camera = TurnedCamera();
	const std::vector<render::Ray> off = Render(camera, PIXELS);
	SetInt(UNUSED_SWITCH, 1);
	ExpectSameRays(Render(camera, PIXELS), off);
}

} // namespace

namespace
{

// Start, registration, the effect's allocation and its defaults, with each allocation failing in turn.
TEST(SpherecamSweep, EveryFailedAllocationOfStartAndTheEffectIsSurvivedWithoutALeak)
{
	int swept = 0;
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		LoadOptions options;
		options.apiVersion = 15000;
		std::string error;
		std::unique_ptr<Library> library = Library::Open(SPHERECAM_LIBRARY, options, &error);
		ASSERT_NE(library, nullptr) << error;
		const ostrid::Int before = memory::AllocationCount();
		memory::FailAllocation(n);
		if (library->Start(&error))
			if (scene::Node* document = scene::NewDocument())
			{
				std::unique_ptr<render::Effect> effect = render::Effect::Create(SPHERECAM_ID, document, &error);
				effect.reset();
				scene::FreeNode(document);
			}
		library->End();
		const bool reached = memory::AllocationCount() - before >= n;
		memory::FailAllocation(0);
		const LeakReport leaks = library->Unload();
		EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		if (!reached)
			break;
		++swept;
	}
	EXPECT_GT(swept, 0);
}

} // namespace
