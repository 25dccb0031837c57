// Fixtures for tests of values, nodes, links and host libraries: the program's own records bound by the stand-in
// host, whose HLDOS table the bridge reaches through t_HLDOS, and nodes made on the host's side.
#pragma once

#include "hld_listnode.h"
#include "hld_pmain.h"
#include "hldlibraries.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "libraries.h"
#include "registry.h"
#include "scene.h"
#include "tables.h"

#include <memory>
#include <string>
#include <vector>

namespace valuestest
{

namespace scene = standin::scene;

// A node the test owns until the end of its scope.
struct NodeDeleter
{
	void operator()(scene::Node* node) const { scene::FreeNode(node); }
};
using OwnedNode = std::unique_ptr<scene::Node, NodeDeleter>;

class ValuesTest : public standin::testing::BoundTest
{
protected:
	standin::HostTable _host{23000};

	void SetUp() override
	{
		BoundTest::SetUp();
		hld::InitOS(_host.Get());
		ForgetLibraries();
	}

	void TearDown() override
	{
		ForgetLibraries();
		for (const hld::Int32 id : LibraryIds())
		{
			standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, false);
			standin::libraries::RestoreSize(id);
			standin::libraries::Reinstall(id);
		}
		hld::t_HLDOS = nullptr;
		standin::ClearCurrentErrors();
		BoundTest::TearDown();
	}

	// Every library cache back to empty, as at load: each test finds its libraries afresh.
	static void ForgetLibraries()
	{
#define VALUESTEST_FORGET(Name, Id, Highest) hld::Name::cache.store(nullptr);
		HLD_LIBRARIES(VALUESTEST_FORGET)
#undef VALUESTEST_FORGET
	}

	static std::vector<hld::Int32> LibraryIds()
	{
#define VALUESTEST_ID(Name, Id, Highest) hld::Name::ID,
		return {HLD_LIBRARIES(VALUESTEST_ID)};
#undef VALUESTEST_ID
	}

	static OwnedNode Document() { return OwnedNode(scene::NewDocument()); }

	// An object at the end of a document's top-level objects.
	static BaseList2D* ObjectIn(const OwnedNode& document, ostrid::Int32 type = 5100)
	{
		scene::Node* object = scene::NewNode(type, scene::NodeKind::Object);
		auto* handle = scene::HandleOf<BaseList2D>(object);
		handle->InsertUnderLast(scene::HandleOf<GeListNode>(scene::ObjectHead(document.get())));
		return handle;
	}

	static OwnedNode LooseObject(ostrid::Int32 type = 5100)
	{
		return OwnedNode(scene::NewNode(type, scene::NodeKind::Object));
	}

	template <typename T = BaseList2D>
	static T* Handle(const OwnedNode& node)
	{
		return scene::HandleOf<T>(node.get());
	}
};

// The text of a framework String.
inline std::string Text(const ostrid::String& text)
{
	return standin::TextOf(text.Object());
}

} // namespace valuestest
