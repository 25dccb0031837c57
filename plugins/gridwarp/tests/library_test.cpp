// The Gridwarp library started by the stand-in's loader as the host starts it: the deformer's registration, and the
// warning when the host refuses it; the default normal angle and the reset button of the generation's build. The
// program is built for the library of each generation it names.
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "bitmaps.h"
#include "documents.h"
#include "evaluation.h"
#include "hostconsole.h"
#include "objects.h"
#include "scene.h"
#include "loader.h"
#include "registry.h"

#include "containers.h"
#include "librarytest.h"
#include "scenelibrarytest.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace standin;

constexpr int DEFORMER_ID = 1040414;
const std::string WARNING = "Failed to register Gridwarp object deformer. Please notify the developer.";

// The host API version the library is given: the floor of the generation it is built for.
constexpr int API_VERSION = TEST_API_VERSION;
// The 17000 library prints a refused registration as a plain line through the host and says nothing of a failed
// reset; the others write console lines.
constexpr bool CLASSIC = API_VERSION == 17000;
// Where the object record holds ModifyObject, GetVirtualObjects 8 bytes before it: the 17000 record has its object
// entries a word further on.
constexpr size_t MODIFY_OBJECT = CLASSIC ? 0x170 : 0x168;

bool Printed(const std::string& text)
{
	const std::vector<std::string> lines = console::Lines();
	return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
		return CLASSIC ? line == text + "\n" : line.find(text) != std::string::npos;
	});
}

LoadOptions AtThisGeneration()
{
	LoadOptions options;
	options.apiVersion = API_VERSION;
	return options;
}

class GridwarpLibraryTest : public standin::testing::LibraryTest
{
};

TEST_F(GridwarpLibraryTest, TheStartRegistersADeformerWithPointsOrWarnsWhenRefused)
{
	struct Case
	{
		const char* name;
		bool refuse;
	} cases[] = {{"accepted", false}, {"refused", true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		console::Clear();
		std::unique_ptr<Library> library = Open(AtThisGeneration());
		ASSERT_NE(library, nullptr);
		registry::RefuseRegistrationsOf(c.refuse ? DEFORMER_ID : 0);
		EXPECT_EQ(library->Initialise(), 1);
		EXPECT_EQ(library->Send(2), c.refuse ? 0 : 1);
		registry::RefuseRegistrationsOf(0);
		const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, DEFORMER_ID);
		EXPECT_EQ(registration == nullptr, c.refuse);
		EXPECT_EQ(Printed(WARNING), c.refuse);
		if (registration != nullptr)
		{
			EXPECT_EQ(registration->name, "Gridwarp");
			ASSERT_EQ(registration->record.size(), 576u);
			const auto word = [&](size_t offset) {
				std::uint64_t value = 0;
				std::memcpy(&value, registration->record.data() + offset, sizeof value);
				return value;
			};
			EXPECT_EQ(static_cast<std::uint32_t>(word(0)), 0x801u) << "a modifier that is a point object";
			EXPECT_NE(word(MODIFY_OBJECT), 0u);
			EXPECT_EQ(word(MODIFY_OBJECT - 8), 0u) << "no GetVirtualObjects";
			// The icon is the deformer's own, of Patchloft's size: not Patchloft's checker of blue and white cells,
			// which the library once carried.
			const auto* icon = reinterpret_cast<const BaseBitmap*>(
				word(static_cast<size_t>(registry::RecordGeneration(*registration).nodePart.icon)));
			ASSERT_NE(icon, nullptr);
			const bitmaps::Image image = bitmaps::ImageOf(icon);
			EXPECT_EQ(image.width, 4);
			EXPECT_EQ(image.height, 4);
			const std::vector<std::uint32_t> patchloftChecker = {
				0x3a7bd5ff, 0xf0f0f0ff, 0x3a7bd5ff, 0xf0f0f0ff, 0xf0f0f0ff, 0x3a7bd5ff, 0xf0f0f0ff, 0x3a7bd5ff,
				0x3a7bd5ff, 0xf0f0f0ff, 0x3a7bd5ff, 0xf0f0f0ff, 0xf0f0f0ff, 0x3a7bd5ff, 0xf0f0f0ff, 0x3a7bd5ff};
			EXPECT_NE(image.pixels, patchloftChecker);
		}
		ExpectCleanUnload(std::move(library));
	}
}

TEST_F(GridwarpLibraryTest, APolygonObjectBendsUnderTheCageInADeformerPass)
{
	std::unique_ptr<Library> library = Open(AtThisGeneration());
	ASSERT_NE(library, nullptr);
	ASSERT_EQ(library->Initialise(), 1);
	ASSERT_EQ(library->Send(2), 1);
	std::string error;
	scene::Node* document = documents::NewSceneDocument(&error);
	ASSERT_NE(document, nullptr) << error;
	{
		evaluation::Evaluator evaluator(document);
		// One quad wound toward the cage, from the cage point (1, 1) of the default cage to its centre.
		scene::Node* plane = objects::NewObject(Opolygon);
		ASSERT_TRUE(objects::ResizeGeometry(plane, 4, 1));
		ostrid::Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(plane, Tpoint, &count));
		const double third = 100.0 / 3;
		points[0] = {-third, -third, 0};
		points[1] = {0, -third, 0};
		points[2] = {0, 0, 0};
		points[3] = {-third, 0, 0};
		*static_cast<CPolygon*>(objects::TagElements(plane, Tpolygon, &count)) = {0, 1, 2, 3};
		scene::PlaceNode(plane, scene::ObjectHead(document), nullptr);
		scene::Node* warp = evaluator.NewPluginObject(DEFORMER_ID, &error);
		ASSERT_NE(warp, nullptr) << error;
		scene::PlaceNode(warp, plane, nullptr);
		auto* cage = static_cast<Vector64*>(objects::TagElements(warp, Tpoint, &count));
		ASSERT_EQ(count, 16) << "the default cage of 3 x 3 cells";
		cage[5].z = 30;

		const std::vector<evaluation::Outcome> outcomes = evaluator.Evaluate();
		const auto deformed = std::find_if(outcomes.begin(), outcomes.end(), [&](const evaluation::Outcome& o) {
			return o.object == plane && o.role == evaluation::Role::Deformed;
		});
		ASSERT_NE(deformed, outcomes.end());
		ASSERT_NE(deformed->geometry, nullptr);
		const auto* moved = static_cast<const Vector64*>(objects::TagElements(deformed->geometry, Tpoint, &count));
		ASSERT_EQ(count, 4);
		EXPECT_NEAR(moved[0].z, 5.925925925925926, 1e-6);
		EXPECT_NEAR(moved[2].z, 4.21875, 1e-6);
		EXPECT_EQ(moved[2].x, 0.0);
		EXPECT_EQ(points[2].z, 0.0) << "the object itself keeps its points";
		evaluator.Delete(plane);
	}
	documents::FreeSceneDocument(document);
	ExpectCleanUnload(std::move(library));
}

constexpr char LIBRARY[] = TEST_PLUGIN_PATH;
using GridwarpScene = standin::testing::SceneLibraryTest<LIBRARY, API_VERSION>;

std::vector<Vector64> CageOf(const scene::Node* warp)
{
	ostrid::Int32 count = 0;
	const auto* points = static_cast<const Vector64*>(objects::TagElements(warp, Tpoint, &count));
	return points == nullptr ? std::vector<Vector64>{} : std::vector<Vector64>(points, points + count);
}

// The 17000 build's normal angle defaults to the double pi/2; the others keep pi/2 rounded to single precision.
TEST_F(GridwarpScene, TheNormalAngleDefaultsToThisGenerationsHalfPi)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(R"([{"name": "warp", "type": 1040414}])"), &error)) << error;
	const containers::ValueRecord* angle =
		containers::FindValue(scene::DataOf(scene.builder->Find("warp")), 1007);
	ASSERT_NE(angle, nullptr);
	EXPECT_EQ(angle->type, containers::VALUE_FLOAT);
	EXPECT_EQ(std::bit_cast<double>(angle->payload), CLASSIC ? 1.5707963267948966 : 1.5707963705062866);
}

// The reset button on cages that fit their counts and that do not: only a cage it wrote back to rest answers true.
// The 17000 build sends the update whatever happened and prints nothing; the others send it only after writing and
// say on the console why they did not.
TEST_F(GridwarpScene, TheResetAnswersWhetherItPutTheCageBackAtRest)
{
	const double third = 100.0 / 3;
	struct Case
	{
		const char* name;
		const char* points; // the cage the scene gives the deformer of 3 x 3 cells, size 200 x 200
		bool written;
	} cases[] = {
		{"a moved cage of 16 points",
		 R"([[-100, -100, 0], [-33.3, -100, 0], [33.3, -100, 0], [100, -100, 0], [-100, -33.3, 0], [-50, -40, 30],
		     [33.3, -33.3, 0], [100, -33.3, 0], [-100, 33.3, 0], [-33.3, 33.3, 0], [33.3, 33.3, -20], [100, 33.3, 0],
		     [-100, 100, 0], [-33.3, 100, 0], [33.3, 100, 0], [100, 100, 0]])",
		 true},
		{"four points", "[[-100, -100, 0], [100, -100, 0], [-100, 100, 0], [100, 100, 5]]", false},
		{"no points", "[]", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		nlohmann::json objects = nlohmann::json::parse(R"([{"name": "warp", "type": 1040414}])");
		objects[0]["points"] = nlohmann::json::parse(c.points);
		ASSERT_TRUE(scene.Build(objects, &error)) << error;
		scene::Node* warp = scene.builder->Find("warp");
		const std::vector<Vector64> before = CageOf(warp);
		scene.evaluator->TakeMessages();
		console::Clear();
		ASSERT_TRUE(scene.builder->Command(nlohmann::json::parse(R"({"object": "warp", "id": 1005})"), &error))
			<< error;

		std::vector<std::pair<ostrid::Int32, bool>> messages;
		for (const evaluation::SentMessage& message : scene.evaluator->TakeMessages())
			messages.emplace_back(message.type, message.answer);
		std::vector<std::pair<ostrid::Int32, bool>> expected = {{16, true}};
		if (c.written || CLASSIC)
			expected.emplace_back(5, true);
		expected.emplace_back(18, c.written);
		EXPECT_EQ(messages, expected);

		const bool said = Printed("Error on ResetCagePoints: net.ostrid.interface.unexpectederror");
		EXPECT_EQ(said, !c.written && !CLASSIC);
		const std::vector<Vector64> after = CageOf(warp);
		if (c.written)
		{
			ASSERT_EQ(after.size(), 16u);
			EXPECT_NEAR(after[5].x, -third, 1e-12);
			EXPECT_NEAR(after[5].y, -third, 1e-12);
			EXPECT_NEAR(after[10].x, third, 1e-12);
			EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](const Vector64& p) { return p.z == 0.0; }));
		}
		else
			EXPECT_EQ(after, before) << "nothing written";
		scene.Close();
		ClearCurrentErrors();
	}
}

} // namespace
