// The renderer of render effects against a lens of the test's own, registered with a 15000 record: what Execute is
// handed and what the host answers through the render rows of the 15000 table, every pixel's ray asked once, shading
// and the PNG image.
#include "containers.h"
#include "hld_generations.h"
#include "hld_ids.h"
#include "hldos_generations.h"
#include "hosttest.h"
#include "memory.h"
#include "pngimage.h"
#include "registry.h"
#include "render.h"
#include "scenefile.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace standin::render
{
namespace
{

using ostrid::Int32;

// Registers three plug-in records at generation 15000 (two render effects whose lens answers
// differ, and one with the same bytes registered as an object), builds Effects from them, and
// checks Render, ShadeRay, the scene-file builder's effect steps and the PNG codec. The lens
// entries are plain functions the host calls, so they report into the fixture's Seen through the
// global g_seen, which SetUp points at _seen, and count messages in g_messages. ExpectAsked must
// run before every Render, because CreateLensRay indexes the per-pixel counters it allocates. Each
// test reads Seen and the returned Outcome and Image after Render returns.
constexpr int TEST_LIBRARY = 2401;
constexpr Int32 LENS_ID = 1240001;
constexpr Int32 QUIET_ID = 1240002;
constexpr Int32 OBJECT_ID = 1240003;

// What the lens saw at the start of the render, and how often each pixel was asked for.
struct Seen
{
	// The render kind, read from bytes 4 to 7 of the call record; the first test expects 4.
	Int32 kind = -1;
	bool camera = false;
	Matrix64 matrix;
	// Starts true, so the test's EXPECT_FALSE can only pass once ExecuteLens has actually asked
	// the host and written false.
	bool otherConstantAnswered = true;
	// -1 stays when the host's settings hold no float under id 5008 or 5009.
	double width = -1.0;
	double height = -1.0;
	int executes = 0;
	// One counter per pixel at index y * askedWidth + x; atomic because rows may be spread over
	// several threads.
	std::unique_ptr<std::atomic<int>[]> asked;
	int askedWidth = 0;
	// Counts calls with a fractional or negative coordinate, or with x at or past askedWidth.
	std::atomic<int> offPixel{0};
	// The lens allocates a host block for every pixel of column 1.
	bool allocates = false;
};
// Set in SetUp and cleared in TearDown; the lens entries dereference it, so they may only run
// while a RenderTest is active.
Seen* g_seen = nullptr;

// The node data of the test's lens: a tag word, so that the entries see their own instance.
struct Lens
{
	// InitLens succeeds only on data that still carries this word, i.e. data made by AllocLens.
	int tag = 0x1e45;
};

NodeData* AllocLens()
{
	// The host reaches this through the record's allocator slot; DestroyLens deletes the same
	// pointer as a Lens.
	return reinterpret_cast<NodeData*>(new Lens());
}
void DestroyLens(NodeData* data)
{
	delete reinterpret_cast<Lens*>(data);
}
ostrid::Bool InitLens(NodeData* data, GeListNode*)
{
	return reinterpret_cast<Lens*>(data)->tag == 0x1e45;
}
void FreeLens(NodeData*, GeListNode*)
{
}
// Parameters are the host's to store, but the lens refuses the Float 13; it counts the messages it gets.
ostrid::Bool GetLensParameter(NodeData*, GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&)
{
	// Reports success without writing the value.
	return true;
}
ostrid::Bool SetLensParameter(NodeData*, GeListNode*, const DescID&, const GeData& value, DESCFLAGS_SET&)
{
	// Reads the GeData as the host's value record; the payload bytes are copied into a double
	// whatever the type, but the number only counts when the type is VALUE_FLOAT.
	const containers::ValueRecord* record = containers::RecordOf(&value);
	double number = 0.0;
	std::memcpy(&number, &record->payload, sizeof(number));
	// Only a float equal to 13.0 is refused; an int 13 or any other float is accepted.
	return record->type != containers::VALUE_FLOAT || number != 13.0;
}
// Atomic because the host may deliver messages from any thread; the scene test resets it to 0
// before the edit it measures.
std::atomic<int> g_messages{0};
ostrid::Bool LensMessage(NodeData*, GeListNode*, Int32, void*)
{
	++g_messages;
	return true;
}
Int32 CustomLens(NodeData*, GeListNode*)
{
	// A nonzero answer marks the effect as making the camera rays; NoLens's 0 makes Render refuse
	// the QUIET_ID effect.
	return 1024;
}
Int32 NoLens(NodeData*, GeListNode*)
{
	return 0;
}

// The table is built once per instantiation and looked up by row; the caller must name the entry's
// true signature, since the pointer is cast blindly.
template <typename Entry>
Entry RenderEntry(ostrid::Int entry)
{
	static HostTable table(15000);
	return reinterpret_cast<Entry>(table.Entry("RenderFunctions", entry));
}

// Reads the call record as the plug-in does, and asks the host for the ray camera and the render settings.
Int32 ExecuteLens(NodeData*, GeListNode*, void* call)
{
	// The record is read by byte offset: kind at 4, the volume pointer at 48 and the render-data
	// pointer at 88.
	const auto* bytes = static_cast<const unsigned char*>(call);
	void* volume = nullptr;
	void* renderData = nullptr;
	std::memcpy(&g_seen->kind, bytes + 4, sizeof(Int32));
	std::memcpy(&volume, bytes + 48, sizeof(volume));
	std::memcpy(&renderData, bytes + 88, sizeof(renderData));
	// Row 18 answers the ray camera and row 55 fills a container with the render settings.
	const auto getRayCamera = RenderEntry<void* (*)(void*, Int32)>(18);
	const auto getRenderData = RenderEntry<BaseContainer* (*)(void*, BaseContainer*)>(55);
	if (const void* camera = getRayCamera(volume, 2))
	{
		g_seen->camera = true;
		// 96 bytes are twelve doubles, the four vectors that settings.camera is given in the first
		// test.
		std::memcpy(&g_seen->matrix, camera, 96);
	}
	// Asked with constant 1; the first test expects no answer for it.
	g_seen->otherConstantAnswered = getRayCamera(volume, 1) != nullptr;
	containers::ContainerRecord settings{};
	containers::ConstructContainer(&settings, 0);
	BaseContainer* answered = getRenderData(renderData, reinterpret_cast<BaseContainer*>(&settings));
	// The host hands back the container it was given.
	EXPECT_EQ(answered, reinterpret_cast<BaseContainer*>(&settings));
	// Width and height come as floats under ids 5008 and 5009; a missing entry or another type
	// leaves -1.
	for (auto [id, value] : {std::pair{5008, &g_seen->width}, {5009, &g_seen->height}})
		if (const containers::ValueRecord* found = containers::FindValue(&settings, id);
			found != nullptr && found->type == containers::VALUE_FLOAT)
			std::memcpy(value, &found->payload, sizeof(double));
	// Releases the container's entries before the local record goes out of scope.
	containers::FlushContainer(&settings);
	// Counts starts; the refusal cases expect it to stay 0.
	++g_seen->executes;
	return 0;
}

// Column 0 looks nowhere; every other pixel looks along +x, from an origin that names the pixel.
void CreateLensRay(NodeData*, GeListNode*, void* ray, double x, double y)
{
	// For width 7, pixel (2, 1) lands in counter 1 * 7 + 2 = 9.
	if (x != std::floor(x) || y != std::floor(y) || x < 0 || y < 0 || x >= g_seen->askedWidth)
		++g_seen->offPixel;
	else
		++g_seen->asked[static_cast<size_t>(y) * static_cast<size_t>(g_seen->askedWidth) + static_cast<size_t>(x)];
	// One host block per row, released at once, so Outcome.allocations counts calls rather than
	// leaked blocks; a 5 x 9 render gives 9.
	if (g_seen->allocates && x == 1.0)
		memory::Release(memory::Allocate(16, false, nullptr));
	// Column 0's zero direction gives one zero-direction ray per row: 29 for a height of 29.
	Ray written{{x, y, 0.5}, x == 0.0 ? Vector64{} : Vector64{1.0, 0.0, 0.0}};
	std::memcpy(ray, &written, sizeof(written));
}

template <typename T>
void Put(std::vector<unsigned char>& record, ostrid::Int offset, T value)
{
	// Writes the value's raw bytes, here function pointers, at the given byte offset.
	std::memcpy(record.data() + offset, &value, sizeof(value));
}

// A render-effect record in the 15000 layout: the long node part, then the renderer's entries.
std::vector<unsigned char> EffectRecord(bool customLens, size_t size = 576)
{
	// Filled at full 576 bytes so every offset below fits, then cut to size; a size of 575 drops
	// only the last byte.
	std::vector<unsigned char> record(576, 0);
	const hld::generations::Generation& generation = *hld::generations::GenerationAtFloor(15000);
	Put(record, 8, &DestroyLens);
	// The allocator slot and node-method slots come from generation 15000's layout rather than
	// fixed numbers.
	Put(record, generation.nodePart.allocator, &AllocLens);
	Put(record, hld::generations::NodeMethodOffset(generation, 0), &InitLens);
	Put(record, hld::generations::NodeMethodOffset(generation, 1), &FreeLens);
	Put(record, hld::generations::NodeMethodOffset(generation, 5), &LensMessage);
	Put(record, hld::generations::NodeMethodOffset(generation, 9), &GetLensParameter);
	Put(record, hld::generations::NodeMethodOffset(generation, 10), &SetLensParameter);
	// Bytes 344, 352 and 424 hold the renderer's lens answer, Execute and ray creation.
	Put(record, 344, customLens ? &CustomLens : &NoLens);
	Put(record, 352, &ExecuteLens);
	Put(record, 424, &CreateLensRay);
	record.resize(size);
	return record;
}

class RenderTest : public testing::HostTest
{
protected:
	void SetUp() override
	{
		HostTest::SetUp();
		g_seen = &_seen;
		// Registrations are made while TEST_LIBRARY is current at generation 15000; the current
		// library is reset to 0 right after.
		registry::SetCurrentLibrary(TEST_LIBRARY, 15000);
		Register(PLUGINTYPE_VIDEOPOST, LENS_ID, EffectRecord(true));
		Register(PLUGINTYPE_VIDEOPOST, QUIET_ID, EffectRecord(false));
		Register(PLUGINTYPE_OBJECT, OBJECT_ID, EffectRecord(true));
		registry::SetCurrentLibrary(0);
		_document = scene::NewDocument();
		ASSERT_NE(_document, nullptr);
	}

	void TearDown() override
	{
		// Effects are destroyed first, while the document they were made with still exists, then
		// the library whose records they came from is dropped.
		_effects.clear();
		scene::FreeNode(_document);
		registry::DropLibrary(TEST_LIBRARY);
		g_seen = nullptr;
		HostTest::TearDown();
	}

	static void Register(Int32 type, Int32 id, std::vector<unsigned char> record)
	{
		static HostTable table(15000);
		const auto registerPlugin =
			reinterpret_cast<hld::api15000::GeneralFunctions::RegisterPlugin_Entry::Function>(
				table.Entry("GeneralFunctions", 45));
		// Calls the host's register row with generation 15000, type, id, a null pointer and the
		// record bytes with their size.
		ASSERT_TRUE(registerPlugin(15000, type, id, nullptr, record.data(), static_cast<Int32>(record.size())));
	}

	const Effect* Make(Int32 id)
	{
		std::string error;
		// EXPECT rather than ASSERT: on failure a null effect is still stored and returned, and
		// the error text is printed.
		std::unique_ptr<Effect> effect = Effect::Create(id, _document, &error);
		EXPECT_NE(effect, nullptr) << error;
		// Kept in _effects so the returned pointer lives until TearDown.
		_effects.push_back(std::move(effect));
		return _effects.back().get();
	}

	void ExpectAsked(int width, int height)
	{
		_seen.askedWidth = width;
		// A fresh array starts every counter at zero, so calling this before each Render resets
		// the counts of the previous one.
		_seen.asked = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
	}

	Seen _seen;
	scene::Node* _document = nullptr;
	std::vector<std::unique_ptr<Effect>> _effects;
};

TEST_F(RenderTest, ExecuteIsHandedTheRenderStartWithItsCameraAndSize)
{
	const Effect* lens = Make(LENS_ID);
	Settings settings;
	settings.width = 7;
	settings.height = 3;
	settings.camera = {{10.0, 20.0, 30.0}, {0.0, 0.0, -1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}};
	ExpectAsked(7, 3);
	Image image;
	Outcome outcome;
	std::string error;
	// Empty braces give no triangles and no listed pixels.
	ASSERT_TRUE(Render({lens}, settings, {}, {}, &image, &outcome, &error)) << error;
	EXPECT_EQ(_seen.executes, 1);
	EXPECT_EQ(_seen.kind, 4);
	ASSERT_TRUE(_seen.camera);
	// The host must pass the camera through unchanged.
	EXPECT_EQ(_seen.matrix, settings.camera);
	EXPECT_FALSE(_seen.otherConstantAnswered);
	EXPECT_EQ(_seen.width, 7.0);
	EXPECT_EQ(_seen.height, 3.0);
}

TEST_F(RenderTest, TheRenderRowsAnswerNothingOutsideARunningRender)
{
	const auto getRayCamera = RenderEntry<void* (*)(void*, Int32)>(18);
	const auto getRenderData = RenderEntry<BaseContainer* (*)(void*, BaseContainer*)>(55);
	Matrix64 stranger;
	// Outside a render the camera row answers nothing, even for a non-null volume.
	EXPECT_EQ(getRayCamera(nullptr, 2), nullptr);
	EXPECT_EQ(getRayCamera(&stranger, 2), nullptr);
	containers::ContainerRecord settings{};
	containers::ConstructContainer(&settings, 0);
	EXPECT_EQ(getRenderData(&stranger, reinterpret_cast<BaseContainer*>(&settings)),
			  reinterpret_cast<BaseContainer*>(&settings));
	// The container comes back untouched, and a null container gives null.
	EXPECT_EQ(containers::EntryCount(&settings), 0);
	EXPECT_EQ(getRenderData(nullptr, nullptr), nullptr);
}

// Every pixel is asked for exactly once, at whole-number coordinates, whatever the number of threads the rows are
// spread over; zero directions are counted and black, the others shaded.
TEST_F(RenderTest, EveryPixelIsAskedOnceOverAnyNumberOfThreads)
{
	const Effect* lens = Make(LENS_ID);
	// 64 threads exceed the 29 rows, so some threads get no row.
	for (int threads : {1, 3, 8, 64})
	{
		SCOPED_TRACE(threads);
		Settings settings;
		settings.width = 37;
		settings.height = 29;
		settings.shade = Shade::DIRECTION;
		settings.threads = threads;
		ExpectAsked(37, 29);
		Image image;
		Outcome outcome;
		std::string error;
		ASSERT_TRUE(Render({lens}, settings, {}, {}, &image, &outcome, &error)) << error;
		EXPECT_EQ(_seen.offPixel, 0);
		for (int i = 0; i < 37 * 29; ++i)
			ASSERT_EQ(_seen.asked[static_cast<size_t>(i)], 1) << "pixel " << i % 37 << ", " << i / 37;
		EXPECT_EQ(outcome.rays, 37 * 29);
		EXPECT_EQ(outcome.zeroDirections, 29);
		ASSERT_EQ(image.rgb.size(), 37u * 29u * 3u);
		for (int y = 0; y < 29; ++y)
		{
			const std::uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * 37 * 3;
			// Column 0 is black; column 1's direction (1, 0, 0) shades to ((1+1)/2, (0+1)/2,
			// (0+1)/2) = (1, 0.5, 0.5), written as 255, 128, 128.
			EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{0, 0, 0, 255, 128, 128})) << "row " << y;
		}
	}
}

TEST_F(RenderTest, HostAllocationsDuringTheRaysAreCounted)
{
	const Effect* lens = Make(LENS_ID);
	for (bool allocates : {false, true})
	{
		Settings settings;
		settings.width = 5;
		settings.height = 9;
		settings.threads = 3;
		ExpectAsked(5, 9);
		_seen.allocates = allocates;
		Image image;
		Outcome outcome;
		std::string error;
		ASSERT_TRUE(Render({lens}, settings, {}, {}, &image, &outcome, &error)) << error;
		EXPECT_EQ(outcome.allocations, allocates ? 9 : 0);
	}
}

TEST_F(RenderTest, ListedPixelsGiveTheRaysTheEffectWrote)
{
	const Effect* lens = Make(LENS_ID);
	Settings settings;
	settings.width = 4;
	settings.height = 2;
	ExpectAsked(4, 2);
	Image image;
	Outcome outcome;
	std::string error;
	// Listed pixels are given as (x, y) and reported back in the listed order: (3, 1) first, then
	// (0, 0).
	ASSERT_TRUE(Render({lens}, settings, {}, {{3, 1}, {0, 0}}, &image, &outcome, &error)) << error;
	ASSERT_EQ(outcome.listed.size(), 2u);
	// The origin is the one CreateLensRay wrote, (x, y, 0.5).
	EXPECT_EQ(outcome.listed[0].origin, (Vector64{3.0, 1.0, 0.5}));
	EXPECT_EQ(outcome.listed[0].direction, (Vector64{1.0, 0.0, 0.0}));
	EXPECT_EQ(outcome.listed[1].direction, Vector64{});
}

TEST_F(RenderTest, RefusedRenders)
{
	const Effect* lens = Make(LENS_ID);
	const Effect* quiet = Make(QUIET_ID);
	struct Case
	{
		const char* name;
		std::vector<const Effect*> effects;
		Int32 width;
		Int32 height;
		std::vector<std::pair<Int32, Int32>> listed;
		const char* error;
	};
	// 16384 x 16384 passes the per-side check but gives 268435456 pixels, four times the limit.
	const Case cases[] = {
		{"zero width", {lens}, 0, 4, {}, "each side is from 1 to 16384"},
		{"negative height", {lens}, 4, -1, {}, "each side is from 1 to 16384"},
		{"a side too long", {lens}, 16385, 1, {}, "each side is from 1 to 16384"},
		{"too many pixels", {lens}, 16384, 16384, {}, "at most 67108864 pixels"},
		{"no effect", {}, 4, 4, {}, "no render effect"},
		{"no custom lens", {quiet}, 4, 4, {}, "makes the camera rays"},
		{"listed pixel outside", {lens}, 4, 4, {{4, 0}}, "[4, 0] lies outside the 4 x 4 image"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Settings settings;
		settings.width = c.width;
		settings.height = c.height;
		Image image;
		Outcome outcome;
		std::string error;
		EXPECT_FALSE(Render(c.effects, settings, {}, c.listed, &image, &outcome, &error));
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
		// No refused render reaches Execute, so no counter array is needed here.
		EXPECT_EQ(_seen.executes, 0);
	}
}

TEST_F(RenderTest, OnlyARenderEffectRegistrationMakesAnEffect)
{
	registry::SetCurrentLibrary(TEST_LIBRARY, 15000);
	// One byte short of the 576 the renderer's entries need.
	Register(PLUGINTYPE_VIDEOPOST, 1240004, EffectRecord(true, 575));
	registry::SetCurrentLibrary(0);
	// An unknown id, an id registered with another plug-in type, and a record that is too short.
	const std::pair<Int32, const char*> cases[] = {
		{1249999, "no render effect is registered with id 1249999"},
		{OBJECT_ID, "plug-in 1240003 is registered as type 5, not as a render effect (type 8)"},
		{1240004, "holds 575 bytes, less than 576"},
	};
	for (const auto& [id, message] : cases)
	{
		std::string error;
		EXPECT_EQ(Effect::Create(id, _document, &error), nullptr);
		EXPECT_NE(error.find(message), std::string::npos) << error;
	}
}

// A scene's render effects: made by plug-in id with their parameters, changed by name through their node data, freed
// by name, and kept when the document's objects are found again.
TEST_F(RenderTest, SceneEffectsAreBuiltSetAndDeletedByName)
{
	evaluation::Evaluator evaluator(_document);
	scenefile::Builder builder(evaluator, _document);
	std::string error;
	ASSERT_TRUE(builder.Build(nlohmann::json::parse(R"([{"name": "floor", "type": "null"}])"), &error)) << error;
	// Parameter ids are JSON keys; a bare number or a typed object such as {"int": 3} gives the
	// value.
	ASSERT_TRUE(builder.BuildEffects(nlohmann::json::parse(R"([
		{"name": "lens", "type": 1240001, "parameters": {"1005": {"int": 3}, "1001": 2.5}},
		{"name": "quiet", "type": 1240002}])"), &error)) << error;
	ASSERT_EQ(builder.Effects().size(), 2u);
	scene::Node* lens = builder.Find("lens");
	ASSERT_EQ(lens, builder.Effects()[0]->Node());
	const auto value = [&](Int32 id) { return containers::FindValue(scene::DataOf(lens), id); };
	ASSERT_NE(value(1005), nullptr);
	EXPECT_EQ(value(1005)->type, containers::VALUE_INT32);
	EXPECT_EQ(static_cast<Int32>(value(1005)->payload), 3);

	g_messages = 0;
	// 1005 is stored, while 1001 = 13 is refused by SetLensParameter and keeps 2.5.
	ASSERT_TRUE(builder.Set(nlohmann::json::parse(R"({"object": "lens", "parameters": {"1005": 1, "1001": 13}})"), &error))
		<< error;
	EXPECT_EQ(static_cast<Int32>(value(1005)->payload), 1);
	EXPECT_EQ(value(1001)->payload, std::bit_cast<ostrid::UInt64>(2.5));
	const auto refused = builder.TakeRefused();
	ASSERT_EQ(refused.size(), 1u);
	EXPECT_EQ(refused[0].second, "1001");
	EXPECT_EQ(g_messages, 2) << "the edit announced, then the one change that was stored";

	EXPECT_FALSE(builder.Set(nlohmann::json::parse(R"({"object": "lens", "matrix": {}})"), &error));
	EXPECT_EQ(error, "lens: a set step changes the parameters of a render effect, not \"matrix\"");
	// Effect names share one namespace with the scene's objects.
	EXPECT_FALSE(builder.BuildEffects(nlohmann::json::parse(R"([{"name": "floor", "type": 1240001}])"), &error));
	EXPECT_EQ(error, "two objects are named \"floor\"");

	// The effect node survives reindexing under the same name.
	builder.Reindex();
	EXPECT_EQ(builder.Find("lens"), lens);
	ASSERT_TRUE(builder.Delete("lens", &error)) << error;
	EXPECT_EQ(builder.Find("lens"), nullptr);
	ASSERT_EQ(builder.Effects().size(), 1u);
	EXPECT_EQ(builder.Effects()[0]->Node(), builder.Find("quiet"));
	builder.Clear();
}

// From the room's centre, each axis leaves through its own wall; a triangle in front hides the wall, one behind the
// camera does not. Rays a little off the axis miss the grid; rays along it meet grid lines.
TEST(ShadeRay, RoomWallsGridAndTriangles)
{
	const Vector64 centre{100.0, -50.0, 20.0};
	// A slight tilt keeps rays away from the grid lines that axis-aligned rays meet.
	const double off = 0.05;
	// A face-on triangle 200 units along +x that the +x ray from centre passes through; behind is
	// its mirror on the -x side.
	const Triangle ahead{{centre.x + 200.0, centre.y - 100.0, centre.z - 100.0},
						 {centre.x + 200.0, centre.y + 100.0, centre.z - 100.0},
						 {centre.x + 200.0, centre.y, centre.z + 100.0}};
	const Triangle behind{{centre.x - 200.0, centre.y - 100.0, centre.z - 100.0},
						  {centre.x - 200.0, centre.y + 100.0, centre.z - 100.0},
						  {centre.x - 200.0, centre.y, centre.z + 100.0}};
	struct Case
	{
		const char* name;
		Vector64 direction;
		std::vector<Triangle> triangles;
		Vector64 colour;
	};
	// A wall shows 1.0 in its own channels and 0.3 in the others; on a grid line each channel is
	// scaled by 0.3, so 1.0 becomes 0.3 and 0.3 becomes 0.09.
	const Case cases[] = {
		{"+x red", {1.0, off, off}, {}, {1.0, 0.3, 0.3}},
		{"-x cyan", {-1.0, off, off}, {}, {0.3, 1.0, 1.0}},
		{"+y green", {off, 1.0, off}, {}, {0.3, 1.0, 0.3}},
		{"-y magenta", {off, -1.0, off}, {}, {1.0, 0.3, 1.0}},
		{"+z blue", {off, off, 1.0}, {}, {0.3, 0.3, 1.0}},
		{"-z yellow", {off, off, -1.0}, {}, {1.0, 1.0, 0.3}},
		{"+x on the grid", {1.0, 0.0, 0.0}, {}, {0.3, 0.09, 0.09}},
		{"+x unnormalised", {2.0, 2 * off, 2 * off}, {}, {1.0, 0.3, 0.3}},
		{"a triangle ahead, face on", {1.0, 0.0, 0.0}, {behind, ahead}, {0.85, 0.85, 0.8}},
		{"a triangle behind", {1.0, off, off}, {behind}, {1.0, 0.3, 0.3}},
		{"zero direction", {}, {ahead}, {}},
		{"NaN direction", {std::nan(""), 1.0, 0.0}, {}, {}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const Vector64 colour = ShadeRay({centre, c.direction}, Shade::ROOM, centre, c.triangles);
		EXPECT_NEAR(colour.x, c.colour.x, 1e-12);
		EXPECT_NEAR(colour.y, c.colour.y, 1e-12);
		EXPECT_NEAR(colour.z, c.colour.z, 1e-12);
	}
}

TEST(ShadeRay, DirectionShowsHalfThePlusOne)
{
	// Each component maps to (d + 1) / 2: (-1, 0, 0.5) gives (0, 0.5, 0.75).
	EXPECT_EQ(ShadeRay({{}, {-1.0, 0.0, 0.5}}, Shade::DIRECTION, {}, {}), (Vector64{0.0, 0.5, 0.75}));
	EXPECT_EQ(ShadeRay({{}, {}}, Shade::DIRECTION, {}, {}), Vector64{});
}

TEST(PngImage, RoundTripAndRefusals)
{
	// A 5 x 3 RGB image of 45 bytes; i * 17 wraps at 256, so byte 16 holds 272 - 256 = 16.
	std::vector<std::uint8_t> rgb(5 * 3 * 3);
	for (size_t i = 0; i < rgb.size(); ++i)
		rgb[i] = static_cast<std::uint8_t>(i * 17);
	std::string bytes;
	std::string error;
	ASSERT_TRUE(png::Encode(rgb.data(), 5, 3, &bytes, &error)) << error;
	png::Pixels pixels;
	ASSERT_TRUE(png::Decode(bytes, &pixels, &error)) << error;
	EXPECT_EQ(pixels.width, 5);
	EXPECT_EQ(pixels.height, 3);
	EXPECT_EQ(pixels.rgb, rgb);

	// A zero width is refused.
	EXPECT_FALSE(png::Encode(rgb.data(), 0, 3, &bytes, &error));
	EXPECT_FALSE(png::Decode("not a picture", &pixels, &error));
	EXPECT_EQ(error, "not a PNG file");
	// Half of a valid file fails with an error carrying the "PNG: " prefix.
	std::string cut = bytes.substr(0, bytes.size() / 2);
	EXPECT_FALSE(png::Decode(cut, &pixels, &error));
	EXPECT_NE(error.find("PNG: "), std::string::npos) << error;
}

} // namespace
} // namespace standin::render
