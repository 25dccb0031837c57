// Links resolve by the identity of their node in the document they are asked about: in the node's own document,
// not in another, and not at all once the node is gone.
#include "hld_baselink.h"
#include "hld_listnode.h"

#include "valuestest.h"

#include <functional>

namespace
{

using namespace valuestest;
using ostrid::Int32;

// One way to keep a link to a node and to ask it in a document.
struct LinkWay
{
	// Names the way in SCOPED_TRACE output.
	const char* name;
	// Gives the target to the way's storage: either the BaseLink passed in or entry 7 of the
	// holder container.
	std::function<void(BaseContainer& holder, BaseLink*& link, BaseList2D* target)> set;
	// Resolves the stored target in a document, with an instance type, where 0 stands for any type
	// in the calls below.
	std::function<BaseList2D*(const BaseContainer& holder, const BaseLink* link, const BaseDocument* document,
							  Int32 instanceType)>
		get;
};

const LinkWay LINK_WAYS[] = {
	{"BaseLink", [](BaseContainer&, BaseLink*& link, BaseList2D* target) { link->SetLink(target); },
	 [](const BaseContainer&, const BaseLink* link, const BaseDocument* document, Int32 type) {
		 return link->GetLink(document, type);
	 }},
	{"BaseLink, second resolution", [](BaseContainer&, BaseLink*& link, BaseList2D* target) { link->SetLink(target); },
	 [](const BaseContainer&, const BaseLink* link, const BaseDocument* document, Int32 type) {
		 return link->GetLinkVariant(document, type);
	 }},
	{"copy of a BaseLink",
	 [](BaseContainer&, BaseLink*& link, BaseList2D* target) {
		 BaseLink* original = BaseLink::Alloc();
		 original->SetLink(target);
		 EXPECT_TRUE(original->CopyTo(link, COPYFLAGS_NONE, nullptr));
		 BaseLink::Free(original);
	 },
	 [](const BaseContainer&, const BaseLink* link, const BaseDocument* document, Int32 type) {
		 return link->GetLink(document, type);
	 }},
	{"container entry", [](BaseContainer& holder, BaseLink*&, BaseList2D* target) { holder.SetLink(7, target); },
	 [](const BaseContainer& holder, const BaseLink*, const BaseDocument* document, Int32 type) {
		 return holder.GetLink(7, document, type);
	 }},
	{"value of a container entry",
	 [](BaseContainer& holder, BaseLink*&, BaseList2D* target) { holder.SetLink(7, target); },
	 [](const BaseContainer& holder, const BaseLink*, const BaseDocument* document, Int32 type) {
		 return holder.GetData(7)->GetLink(document, type);
	 }},
};

class LinkTest : public ValuesTest
{
};

TEST_F(LinkTest, ALinkResolvesInItsDocumentOnly)
{
	for (const LinkWay& way : LINK_WAYS)
	{
		SCOPED_TRACE(way.name);
		// Fresh documents are made for each way, so earlier passes cannot affect this one.
		const OwnedNode home = Document();
		const OwnedNode elsewhere = Document();
		BaseList2D* target = ObjectIn(home);
		BaseContainer holder;
		BaseLink* link = BaseLink::Alloc();
		ASSERT_NE(link, nullptr);
		way.set(holder, link, target);

		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(home), 0), target);
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(elsewhere), 0), nullptr);
		// A null document resolves nothing, even though the node exists.
		EXPECT_EQ(way.get(holder, link, nullptr, 0), nullptr) << "the node lies in a document";
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(home), INSTANCETYPE_OBJECT), target);
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(home), 5616), nullptr) << "not of that instance type";

		// Moved to the other document, it resolves there.
		target->InsertUnderLast(scene::HandleOf<GeListNode>(scene::ObjectHead(elsewhere.get())));
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(home), 0), nullptr);
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(elsewhere), 0), target);

		// After the node is freed, the link resolves to null in every document.
		BaseList2D::Free(target);
		EXPECT_EQ(way.get(holder, link, Handle<BaseDocument>(elsewhere), 0), nullptr) << "after the node is freed";
		BaseLink::Free(link);
	}
}

// A node made after another was freed, even in the same memory, is a different node.
TEST_F(LinkTest, ALinkNeverReachesANodeMadeLater)
{
	const OwnedNode document = Document();
	BaseList2D* first = ObjectIn(document);
	BaseContainer holder;
	holder.SetLink(1, first);
	BaseList2D::Free(first);
	// Makes several objects after the free, giving the allocator chances to reuse the freed
	// memory; none of them may be reached by the old link.
	for (int i = 0; i < 8; ++i)
		ObjectIn(document);
	EXPECT_EQ(holder.GetLink(1, Handle<BaseDocument>(document)), nullptr);
}

TEST_F(LinkTest, ALinkToNothingResolvesToNothing)
{
	const OwnedNode document = Document();
	BaseLink* link = BaseLink::Alloc();
	EXPECT_EQ(link->GetLink(Handle<BaseDocument>(document)), nullptr);
	BaseContainer holder;
	// Storing a null target still creates a link entry, which resolves to null with or without a
	// document.
	holder.SetLink(1, nullptr);
	EXPECT_NE(holder.GetBaseLink(1), nullptr) << "an empty link is still a link";
	EXPECT_EQ(holder.GetLink(1, Handle<BaseDocument>(document)), nullptr);
	EXPECT_EQ(holder.GetLink(1, nullptr), nullptr);
	BaseLink::Free(link);
}

TEST_F(LinkTest, ObjectLinksAskForObjects)
{
	const OwnedNode document = Document();
	BaseList2D* object = ObjectIn(document);
	scene::Node* tag = scene::NewNode(5612, scene::NodeKind::Tag);
	// Puts the tag under the object, so that both lie in the document.
	scene::HandleOf<GeListNode>(tag)->InsertUnderLast(object);
	BaseContainer holder;
	holder.SetLink(1, object);
	holder.SetLink(2, scene::HandleOf<BaseList2D>(tag));
	EXPECT_EQ(holder.GetObjectLink(1, Handle<BaseDocument>(document)), object);
	// The tag resolves through GetLink but not through GetObjectLink, which answers only objects.
	EXPECT_EQ(holder.GetObjectLink(2, Handle<BaseDocument>(document)), nullptr);
	EXPECT_EQ(holder.GetLink(2, Handle<BaseDocument>(document)), scene::HandleOf<BaseList2D>(tag));
}

} // namespace
