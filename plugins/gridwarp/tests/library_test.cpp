// The Gridwarp library started by the stand-in's loader as the host starts it: the deformer's registration, and the
// warning when the host refuses it.
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "hld_objectplugin.h"
#include "documents.h"
#include "evaluation.h"
#include "hostconsole.h"
#include "objects.h"
#include "scene.h"
#include "loader.h"
#include "registry.h"

#include "librarytest.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

using namespace standin;

constexpr int DEFORMER_ID = 1040414;
const std::string WARNING = "Failed to register Gridwarp object deformer. Please notify the developer.";

bool Printed(const std::string& text)
{
	const std::vector<std::string> lines = console::Lines();
	return std::any_of(lines.begin(), lines.end(),
					   [&](const std::string& line) { return line.find(text) != std::string::npos; });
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
		std::unique_ptr<Library> library = Open();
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
			ASSERT_GE(registration->record.size(), sizeof(OBJECTPLUGIN));
			OBJECTPLUGIN record;
			std::memcpy(&record, registration->record.data(), sizeof record);
			EXPECT_EQ(record.node.info, 0x801) << "a modifier that is a point object";
			EXPECT_NE(record.ModifyObject, nullptr);
			EXPECT_EQ(record.GetVirtualObjects, nullptr);
		}
		ExpectCleanUnload(std::move(library));
	}
}

TEST_F(GridwarpLibraryTest, APolygonObjectBendsUnderTheCageInADeformerPass)
{
	std::unique_ptr<Library> library = Open();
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

} // namespace
