// The Gridwarp library started by the stand-in's loader as the host starts it: the deformer's registration, and the
// warning when the host refuses it.
#include "hld_ids.h"
#include "hld_objectplugin.h"
#include "hostconsole.h"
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

} // namespace
