// The document a scene is built in: when the host cannot allocate it there is none, and nothing is left behind (the
// fixture's leak check ends the test).
#include "documents.h"

#include "hosttest.h"

#include <string>

namespace
{

using namespace standin;

class SceneDocumentTest : public standin::testing::HostTest
{
};

TEST_F(SceneDocumentTest, EachAllocationThatFailsLeavesNoDocument)
{
	int failed = 0;
	for (memory::Int n = 1; n < 100; ++n)
	{
		SCOPED_TRACE(n);
		memory::FailAllocation(n);
		std::string error;
		scene::Node* document = documents::NewSceneDocument(&error);
		memory::FailAllocation(0);
		if (document != nullptr)
		{
			EXPECT_EQ(scene::TypeOf(document), scene::NODETYPE_DOCUMENT);
			EXPECT_NE(scene::ObjectHead(document), nullptr);
			documents::FreeSceneDocument(document);
			break;
		}
		++failed;
		EXPECT_EQ(error, "out of memory");
		EXPECT_EQ(memory::Live().blocks, _before.blocks);
	}
	// The document and its object list; the store of its settings, an entry for each of the four time settings, and
	// for each of the three times a block made and the copy stored.
	EXPECT_EQ(failed, 13);
}

} // namespace
