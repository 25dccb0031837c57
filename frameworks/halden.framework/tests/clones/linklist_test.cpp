// Object link lists as custom data of containers: inserting, counting and resolving entries through the library, an
// object deleted under a list, containers copied and freed with their lists, memory running short, and the library
// missing.
#include "hld_objectlinklist.h"

#include "clonestest.h"
#include "linklists.h"

#include <functional>

namespace
{

using namespace clonestest;
using ostrid::Int;
using ostrid::Int32;

namespace linklists = standin::linklists;
namespace scene = standin::scene;
namespace linklistlib = hld::LibObjectLinkList;

// Builds BaseContainers whose list under LIST_ID is filled through linklists::Append, then reads
// that list back either directly through ListIn or resolved through linklists::Resolve via
// Entries. SetUp gives each test a fresh document. Object places new objects in that document, so
// entries resolve against Doc(). Allocation failures are armed with
// standin::memory::FailAllocation(n) and disarmed with FailAllocation(0) before the results are
// checked.
constexpr Int32 LIST_ID = 2009;

class LinkListTest : public ClonesTest
{
protected:
	// Object() and Doc() both read this document, so SetUp must fill it before either is called.
	valuestest::OwnedNode _document;

	void SetUp() override
	{
		ClonesTest::SetUp();
		_document = Document();
	}

	// The document and its objects go before the leak check.
	void TearDown() override
	{
		_document.reset();
		ClonesTest::TearDown();
	}

	// Each call adds a new object to _document; the reinterpret_cast takes the handle ObjectIn
	// returns as a BaseObject without conversion.
	BaseObject* Object() { return reinterpret_cast<BaseObject*>(ObjectIn(_document)); }
	BaseDocument* Doc() { return scene::HandleOf<BaseDocument>(_document.get()); }

	// Null until something has been appended under LIST_ID; the list belongs to the container and
	// lives only as long as it does.
	static ObjectLinkList* ListIn(const BaseContainer& container)
	{
		return reinterpret_cast<ObjectLinkList*>(container.GetCustomDataType(LIST_ID, CUSTOMDATATYPE_OBJECTLINKLIST));
	}

	// Each pair is an entry's object in document, or null when it no longer resolves there,
	// together with its flags, in list order.
	static std::vector<std::pair<BaseObject*, Int32>> Entries(const BaseContainer& container, BaseDocument* document)
	{
		return linklists::Resolve(&container, LIST_ID, document);
	}
};

TEST_F(LinkListTest, EntriesKeepTheirOrderAndFlagsAndResolveInTheirDocument)
{
	BaseObject* first = Object();
	BaseObject* second = Object();
	BaseContainer container;
	EXPECT_EQ(ListIn(container), nullptr);
	// Append creates the list on first use, which is why ListIn only turns non-null after this
	// line.
	ASSERT_TRUE(linklists::Append(&container, LIST_ID, first, 1));
	ObjectLinkList* list = ListIn(container);
	ASSERT_NE(list, nullptr);
	EXPECT_TRUE(list->InsertObject(second, 4));
	EXPECT_EQ(list->GetObjectCount(), 2);
	EXPECT_EQ(list->ObjectFromIndex(Doc(), 0), first);
	EXPECT_EQ(list->ObjectFromIndex(Doc(), 1), second);
	// Both one below and one past the two entries must answer null.
	for (const Int32 outside : {-1, 2})
		EXPECT_EQ(list->ObjectFromIndex(Doc(), outside), nullptr) << outside;

	// Inserting an object already listed replaces its flags in place: the count stays 2, and first
	// keeps index 0 with flags 7.
	EXPECT_TRUE(list->InsertObject(first, 7)) << "again: same place, new flags";
	EXPECT_EQ(list->GetObjectCount(), 2);
	EXPECT_EQ(Entries(container, Doc()), (std::vector<std::pair<BaseObject*, Int32>>{{first, 7}, {second, 4}}));

	EXPECT_FALSE(list->InsertObject(nullptr, 1));
	// Null and a document are both refused, and neither changes the count.
	EXPECT_FALSE(list->InsertObject(reinterpret_cast<BaseObject*>(Doc()), 1)) << "a document is no object";
	EXPECT_EQ(list->GetObjectCount(), 2);

	// A second document, where the same entry resolves to nothing.
	valuestest::OwnedNode elsewhere = Document();
	EXPECT_EQ(list->ObjectFromIndex(scene::HandleOf<BaseDocument>(elsewhere.get()), 0), nullptr)
		<< "resolved only in the document it lies in";
}

TEST_F(LinkListTest, AnObjectDeletedUnderTheListResolvesToNull)
{
	BaseObject* kept = Object();
	BaseObject* deleted = Object();
	BaseContainer container;
	ASSERT_TRUE(linklists::Append(&container, LIST_ID, deleted, 1));
	ASSERT_TRUE(linklists::Append(&container, LIST_ID, kept, 2));
	// The object is freed while the list still holds its entry.
	scene::FreeNode(scene::NodeOf(deleted));
	// The entry stays, so the count is still 2 and its flags 1 survive, but its object resolves to
	// null.
	EXPECT_EQ(ListIn(container)->GetObjectCount(), 2);
	EXPECT_EQ(ListIn(container)->ObjectFromIndex(Doc(), 0), nullptr);
	EXPECT_EQ(Entries(container, Doc()), (std::vector<std::pair<BaseObject*, Int32>>{{nullptr, 1}, {kept, 2}}));
}

// The copy has entries of its own: what the original gains later is not in it, and each frees its own.
TEST_F(LinkListTest, AContainerCopyCopiesItsListDeeply)
{
	BaseObject* a = Object();
	BaseObject* b = Object();
	// On the heap so it can be deleted while the copy is still read.
	auto* original = new BaseContainer;
	ASSERT_TRUE(linklists::Append(original, LIST_ID, a, 1));
	BaseContainer copy(*original);
	EXPECT_TRUE(copy == *original);
	ASSERT_NE(ListIn(copy), nullptr);
	// Distinct list pointers show that the copy has its own list.
	EXPECT_NE(ListIn(copy), ListIn(*original));

	// A later change to the original must not reach the copy, which then compares unequal.
	ASSERT_TRUE(ListIn(*original)->InsertObject(b, 2));
	EXPECT_EQ(ListIn(copy)->GetObjectCount(), 1);
	EXPECT_FALSE(copy == *original);
	// Deleting the original frees its list; the copy still resolves its entry, so nothing was
	// shared.
	delete original;
	EXPECT_EQ(Entries(copy, Doc()), (std::vector<std::pair<BaseObject*, Int32>>{{a, 1}}));

	BaseContainer assigned;
	// Assignment copies deeply too: flushing the source afterwards leaves the assigned list
	// intact.
	assigned = copy;
	copy.FlushAll();
	EXPECT_EQ(Entries(assigned, Doc()), (std::vector<std::pair<BaseObject*, Int32>>{{a, 1}}));
}

TEST_F(LinkListTest, MemoryRunningShortLeavesTheContainerAsItWas)
{
	BaseObject* a = Object();
	BaseObject* b = Object();
	bool appended = false;
	// n picks which allocation fails, from the first upward, and the loop stops at the first n
	// where both appends succeed, with 31 tries at most.
	for (Int n = 1; !appended && n < 32; ++n)
	{
		SCOPED_TRACE(n);
		BaseContainer container;
		ASSERT_TRUE(linklists::Append(&container, LIST_ID, a, 1));
		// Arms a failure chosen by n; FailAllocation(0) disarms it before Entries allocates.
		standin::memory::FailAllocation(n);
		// The second append goes under id 5 and so builds a second list; && skips it once the
		// first append fails.
		appended = linklists::Append(&container, LIST_ID, b, 2) && linklists::Append(&container, 5, b, 2);
		standin::memory::FailAllocation(0);
		const auto entries = Entries(container, Doc());
		if (!appended)
		{
			// A failed pair leaves one entry, or two when only the append under 5 failed.
			EXPECT_TRUE(entries.size() == 1 || entries.size() == 2);
		}
		// Whatever failed, the entry appended before arming is still first and intact.
		EXPECT_EQ(entries.front(), std::make_pair(a, 1));

		BaseContainer copy;
		standin::memory::FailAllocation(n);
		// A failed CopyTo must leave no half-built list in the target.
		if (!container.CopyTo(&copy, COPYFLAGS_NONE, nullptr))
		{
			EXPECT_EQ(ListIn(copy), nullptr);
		}
		standin::memory::FailAllocation(0);
	}
	// Proves the loop reached an n at which all the appends got through.
	EXPECT_TRUE(appended);
}

TEST_F(LinkListTest, WithoutTheLibraryNothingHappens)
{
	BaseObject* a = Object();
	BaseContainer container;
	ASSERT_TRUE(linklists::Append(&container, LIST_ID, a, 1));
	ObjectLinkList* list = ListIn(container);
	// Free344 receives this copy, which must still equal list afterwards, so nothing was freed or
	// cleared while the library was missing.
	void* pointer = list;
	// The lambda runs once for each way the library can be missing, and every wrapper must give
	// its neutral answer.
	WithEachWayOfMissing(linklistlib::ID, [&] {
		EXPECT_FALSE(list->InsertObject(Object(), 1));
		// 0 even though the list holds one entry, because without the library it cannot be read.
		EXPECT_EQ(list->GetObjectCount(), 0);
		EXPECT_EQ(list->ObjectFromIndex(Doc(), 0), nullptr);
		EXPECT_EQ(list->Entry272(nullptr, nullptr), -1);
		EXPECT_EQ(list->Entry280(0), 0);
		EXPECT_EQ(list->Entry376(), 0);
		ObjectLinkList::Free344(pointer);
		EXPECT_EQ(pointer, list);
	});
	// With the library back, the entry is still there, so nothing done while it was missing
	// changed the list.
	EXPECT_EQ(list->GetObjectCount(), 1);
	EXPECT_EQ(list->Entry272(nullptr, nullptr), -1) << "the host's answer to an entry it gives no role";
}

} // namespace
