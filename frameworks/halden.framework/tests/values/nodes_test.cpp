// Nodes through the bridge and the stand-in's node model: places in the tree, documents, bits, names, parameters
// routed through the node's own handlers, messages, atom arrays and copies.
#include "hld_baselink.h"
#include "hld_description.h"
#include "hld_listnode.h"

#include "bridgetest.h"
#include "containers.h"
#include "valuestest.h"

#include <functional>

namespace
{

using namespace valuestest;
using ostrid::Int32;

class NodeTest : public ValuesTest
{
protected:
	// An object for the tree it is inserted into to own.
	static BaseList2D* NewObject()
	{
		// The node is not owned by the caller; it is meant to be inserted into a tree that then
		// owns it.
		return scene::HandleOf<BaseList2D>(scene::NewNode(5100, scene::NodeKind::Object));
	}

	// The children of a node, first to last.
	static std::vector<GeListNode*> Children(const GeListNode* parent)
	{
		std::vector<GeListNode*> children;
		// Walks the first child and then each next sibling until null, so the order is the order
		// in the list.
		for (GeListNode* child = parent->GetDown(); child != nullptr; child = child->GetNext())
			children.push_back(child);
		return children;
	}
};

TEST_F(NodeTest, InsertNodePlacesTheNodeByParentPredecessorOrItself)
{
	struct Case
	{
		const char* name;
		bool withPredecessor;
		bool withParent;
		// Order under the parent after the insertion: indices into {a, b, inserted}.
		std::vector<int> order;
	} cases[] = {
		{"parent: first child", true, true, {2, 0, 1}},
		{"predecessor: after it", true, false, {0, 1, 2}},
		{"neither: after this node", false, false, {0, 2, 1}},
	};
	// With a, b under the parent, the insertion lands as follows. Given a parent, it becomes the
	// first child: {inserted, a, b}. Given only a predecessor b, it goes after b: {a, b,
	// inserted}. Given neither, it goes after a, the node called on: {a, inserted, b}.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const OwnedNode parent = LooseObject();
		BaseList2D* a = NewObject();
		BaseList2D* b = NewObject();
		a->InsertUnderLast(Handle(parent));
		b->InsertUnderLast(Handle(parent));
		BaseList2D* inserted = NewObject();

		// The predecessor is ignored when a parent is given, as the first case shows.
		a->InsertNode(inserted, c.withPredecessor ? b : nullptr, c.withParent ? Handle(parent) : nullptr);
		const GeListNode* nodes[] = {a, b, inserted};
		std::vector<GeListNode*> expected;
		for (int index : c.order)
			expected.push_back(const_cast<GeListNode*>(nodes[index]));
		EXPECT_EQ(Children(Handle(parent)), expected);
	}
}

TEST_F(NodeTest, InsertNodeWithoutANodeDoesNothing)
{
	const OwnedNode parent = LooseObject();
	const OwnedNode child = LooseObject();
	Handle(child)->InsertUnderLast(Handle(parent));
	// A null node leaves the single existing child as it was.
	Handle(child)->InsertNode(nullptr, nullptr, Handle(parent));
	EXPECT_EQ(Children(Handle(parent)).size(), 1u);
}

TEST_F(NodeTest, ANodeLiesInTheDocumentItHangsUnder)
{
	const OwnedNode document = Document();
	BaseList2D* top = ObjectIn(document);
	BaseList2D* child = NewObject();
	child->InsertUnderLast(top);
	const OwnedNode loose = LooseObject();

	EXPECT_EQ(top->GetDocument(), Handle<BaseDocument>(document));
	EXPECT_EQ(child->GetDocument(), Handle<BaseDocument>(document));
	// A document reports itself as its own document.
	EXPECT_EQ(Handle(document)->GetDocument(), Handle<BaseDocument>(document));
	EXPECT_EQ(Handle(loose)->GetDocument(), nullptr);

	GeListNode* head = top->GetListHead();
	ASSERT_NE(head, nullptr);
	EXPECT_EQ(child->GetListHead(), head);
	// Inserting under the list head adopts the loose node into the document after the existing
	// object.
	Handle(loose)->InsertUnderLast(head);
	EXPECT_EQ(Children(head), (std::vector<GeListNode*>{top, Handle(loose)}));
	EXPECT_EQ(Handle(loose)->GetDocument(), Handle<BaseDocument>(document));
}

TEST_F(NodeTest, ToggleBitClearsTheMaskWhenAnyOfItIsSetElseSetsIt)
{
	struct Case
	{
		Int32 bits;
		Int32 mask;
		Int32 expected;
	} cases[] = {{0x2, 0x6, 0x0}, {0x1, 0x6, 0x7}, {0x6, 0x6, 0x0}, {0x0, 0x0, 0x0}};
	const OwnedNode node = LooseObject();
	for (const Case& c : cases)
	{
		Handle(node)->SetAllBits(c.bits);
		Handle(node)->ToggleBit(c.mask);
		EXPECT_EQ(Handle(node)->GetAllBits(), c.expected) << std::hex << c.bits << " ^ " << c.mask;
	}
}

TEST_F(NodeTest, NumberedBitsChangeByControl)
{
	const OwnedNode node = LooseObject();
	GeListNode* n = Handle(node);
	EXPECT_FALSE(n->GetNBit(94));
	// ChangeNBit answers whether the bit changed: setting a bit that is already set answers false.
	// Bit 95 stays clear throughout, so a change to bit 94 touches only that bit.
	EXPECT_TRUE(n->ChangeNBit(94, NBITCONTROL_SET));
	EXPECT_TRUE(n->GetNBit(94));
	EXPECT_FALSE(n->ChangeNBit(94, NBITCONTROL_SET)) << "already set";
	EXPECT_FALSE(n->GetNBit(95));
	EXPECT_TRUE(n->ChangeNBit(94, NBITCONTROL_TOGGLE));
	EXPECT_FALSE(n->GetNBit(94));
	n->ChangeNBit(94, NBITCONTROL_SET);
	EXPECT_TRUE(n->ChangeNBit(94, NBITCONTROL_CLEAR));
	EXPECT_FALSE(n->GetNBit(94));
}

TEST_F(NodeTest, NamesAndTypesAreTheNodes)
{
	const OwnedNode node = LooseObject(5100);
	Handle(node)->SetName(ostrid::String("Patch"));
	EXPECT_EQ(Text(Handle(node)->GetName()), "Patch");
	EXPECT_EQ(Handle(node)->GetType(), 5100);
	EXPECT_TRUE(Handle(node)->IsInstanceOf(5100));
	// A node of type 5100 is also an instance of INSTANCETYPE_OBJECT, but not of the neighbouring
	// type 5101.
	EXPECT_TRUE(Handle(node)->IsInstanceOf(INSTANCETYPE_OBJECT));
	EXPECT_FALSE(Handle(node)->IsInstanceOf(5101));
}

TEST_F(NodeTest, SetLinkParameterActsOnlyOnItsDataTypeWithAnAtom)
{
	const OwnedNode document = Document();
	BaseList2D* owner = ObjectIn(document);
	struct Case
	{
		const char* name;
		Int32 dataType;
		bool withAtom;
		bool linked;
	} cases[] = {
		{"link data type with an atom", DATATYPE_1001073, true, true},
		{"another data type", DATATYPE_1001073 + 1, true, false},
		{"no atom", DATATYPE_1001073, false, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		OwnedNode atom = LooseObject();
		// Clears the container so that each case sees only its own parameter.
		owner->GetDataInstance()->FlushAll();
		owner->SetLinkParameter(1000, c.dataType, c.withAtom ? Handle(atom) : nullptr);
		EXPECT_EQ(owner->GetDataInstance()->GetType(1000) != GEDATATYPE_NONE, c.linked);
		if (!c.linked)
		{
			EXPECT_EQ(Handle(atom)->GetDocument(), nullptr) << "the atom stays where it was";
			continue;
		}
		// When linked, the atom becomes the owner's next sibling in the document, and the stored
		// link resolves to it there.
		EXPECT_EQ(owner->GetNext(), Handle(atom)) << "placed beside the node";
		EXPECT_EQ(owner->GetDataInstance()->GetLink(1000, Handle<BaseDocument>(document)), Handle(atom));
		atom.release(); // the document owns it now
	}
}

TEST_F(NodeTest, FreeAndClearMembersClearThePointerAndIgnoreNull)
{
	// Free takes the pointer by reference, clears it, and ignores a null pointer, as each repeated
	// Free below expects.
	BaseList2D* node = NewObject();
	BaseList2D::Free(node);
	EXPECT_EQ(node, nullptr);
	BaseList2D::Free(node);
	EXPECT_EQ(node, nullptr);

	AtomArray* array = AtomArray::Alloc();
	ASSERT_NE(array, nullptr);
	AtomArray::Free(array);
	EXPECT_EQ(array, nullptr);
	AtomArray::Free(array);

	BaseLink* link = BaseLink::Alloc();
	ASSERT_NE(link, nullptr);
	BaseLink::Free(link);
	EXPECT_EQ(link, nullptr);
	BaseLink::Free(link);
	EXPECT_EQ(link, nullptr);
}

TEST_F(NodeTest, FreeingANodeFreesItsBranchAndLeavesItsList)
{
	const OwnedNode document = Document();
	BaseList2D* first = ObjectIn(document);
	BaseList2D* second = ObjectIn(document);
	BaseList2D* grandchild = NewObject();
	grandchild->InsertUnderLast(first);
	const ostrid::Int live = scene::LiveNodeCount();

	BaseList2D::Free(first);
	// Freeing first removes it and its grandchild, two nodes in all, and leaves second as the only
	// object in the list.
	EXPECT_EQ(scene::LiveNodeCount(), live - 2);
	EXPECT_EQ(Children(second->GetListHead()), (std::vector<GeListNode*>{second}));
}

TEST_F(NodeTest, AtomArraysKeepTheirAtomsInOrder)
{
	const OwnedNode a = LooseObject();
	const OwnedNode b = LooseObject();
	AtomArray* array = AtomArray::Alloc();
	ASSERT_NE(array, nullptr);
	EXPECT_EQ(array->GetCount(), 0);
	array->Append(Handle(a));
	array->Append(Handle(b));
	EXPECT_EQ(array->GetCount(), 2);
	EXPECT_EQ(array->GetIndex(0), Handle(a));
	EXPECT_EQ(array->GetIndex(1), Handle(b));
	// Indices past the end, and negative indices, answer null.
	EXPECT_EQ(array->GetIndex(2), nullptr);
	EXPECT_EQ(array->GetIndex(-1), nullptr);
	AtomArray::Free(array);
}

TEST_F(NodeTest, AQueryMessageAnswersWhatTheReceiverWrote)
{
	const OwnedNode node = LooseObject();
	// Static, so that the capture-free lambda can return its address.
	static int answer = 0;
	scene::ParameterRoute route;
	// Reads the message data as a value followed by a result pointer, and writes the result only
	// for the query type with value 3.
	route.message = [](scene::Node*, Int32 type, void* data) {
		struct Query
		{
			Int32 value;
			void* result;
		};
		auto* query = static_cast<Query*>(data);
		if (type == MSG_1054802 && query->value == 3)
			query->result = &answer;
		return true;
	};
	scene::SetRoute(node.get(), route);
	EXPECT_EQ(Handle(node)->QueryMessage1054802(3), &answer);
	EXPECT_EQ(Handle(node)->QueryMessage1054802(4), nullptr) << "the receiver wrote nothing";
}

// ---- parameters ----

// What the node's own handlers did, and what they answer.
struct Handlers
{
	bool answer = true;
	bool handled = false;
	Int32 ownValue = 0;
	int gets = 0;
	int sets = 0;
	Int32 firstLevel = 0;
	Int32 flagsSeen = -1;
};

// Builds a route whose get and set lambdas record each call in h: the first level of the id and
// the flags they were given. When h->handled is set, the lambdas also do the work themselves and
// raise the flag that says so. Their return value is h->answer.
scene::ParameterRoute RouteTo(Handlers* h)
{
	scene::ParameterRoute route;
	route.get = [h](scene::Node*, const DescID* id, GeData* value, Int32* flags) {
		++h->gets;
		h->firstLevel = (*id)[0].id;
		h->flagsSeen = *flags;
		if (h->handled)
		{
			value->SetInt32(h->ownValue);
			*flags |= DESCFLAGS_GET_PARAM_GET;
		}
		return h->answer;
	};
	route.set = [h](scene::Node*, const DescID* id, const GeData* value, Int32* flags) {
		++h->sets;
		h->firstLevel = (*id)[0].id;
		h->flagsSeen = *flags;
		if (h->handled)
		{
			h->ownValue = value->GetInt32();
			*flags |= DESCFLAGS_SET_PARAM_SET;
		}
		return h->answer;
	};
	return route;
}

TEST_F(NodeTest, ParametersGoThroughTheNodesHandlersFirst)
{
	struct Case
	{
		const char* name;
		bool answer;
		bool handled;
		Int32 read;
		Int32 stored; // in the container after writing 9
		bool written;
	} cases[] = {
		{"handlers leave it to the host", true, false, 5, 9, true},
		{"handlers do it themselves", true, true, 77, 5, true},
		{"handlers refuse", false, false, -1, 5, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const OwnedNode node = LooseObject();
		Handle(node)->GetDataInstance()->SetInt32(1000, 5);
		Handlers handlers;
		handlers.answer = c.answer;
		handlers.handled = c.handled;
		handlers.ownValue = 77;
		scene::SetRoute(node.get(), RouteTo(&handlers));

		EXPECT_EQ(Handle(node)->GetParameterInt32(1000, -1), c.read);
		EXPECT_EQ(handlers.gets, 1);
		EXPECT_EQ(handlers.firstLevel, 1000);
		// The handlers are called exactly once per access, with the id's first level and with the
		// get flags empty. On writes the flags ask for no min/max check.
		EXPECT_EQ(handlers.flagsSeen, DESCFLAGS_GET_NONE);

		EXPECT_EQ(Handle(node)->SetParameterInt32(1000, 9), c.written);
		EXPECT_EQ(handlers.sets, 1);
		EXPECT_EQ(handlers.flagsSeen, DESCFLAGS_SET_DONTCHECKMINMAX);
		EXPECT_EQ(Handle(node)->GetDataInstance()->GetInt32(1000, -1), c.stored);
	}
}

TEST_F(NodeTest, AParameterTheNodeLacksReadsAsTheDefault)
{
	const OwnedNode node = LooseObject();
	Handle(node)->GetDataInstance()->SetFloat(2, 0.5);
	// A parameter that is missing reads as the given default, while one stored in the container is
	// read back.
	EXPECT_EQ(Handle(node)->GetParameterInt32(1, 4), 4);
	EXPECT_EQ(Handle(node)->GetParameterFloat(2, 0.0), 0.5);
	EXPECT_TRUE(Handle(node)->SetParameterBool(3, true));
	EXPECT_TRUE(Handle(node)->GetParameterBool(3, false));
	// A Bool parameter is stored in the container as INT32.
	EXPECT_EQ(Handle(node)->GetDataInstance()->GetType(3), GEDATATYPE_INT32);

	// Starts from a filled value so that the failed read is seen to clear it.
	GeData value(Int32(8));
	EXPECT_FALSE(Handle(node)->ReadParameter(1, value));
	EXPECT_EQ(value.GetType(), GEDATATYPE_NONE) << "a failed read leaves no value behind";
}

// ---- custom data ----

// The host's comparison as the test answers it: the two data it was handed, in order.
std::vector<const CustomDataType*> g_compared;
bool g_comparison = false;

ostrid::Bool CompareRecorded(const CustomDataType* a, const CustomDataType* b)
{
	// Records the two data pointers in the order the host received them, and answers the preset
	// result.
	g_compared = {a, b};
	return g_comparison;
}

// Sets custom data of `type` at `id` in the node's container.
void SetCustomData(BaseList2D* node, Int32 id, Int32 type, ostrid::Int64 value)
{
	// Two Int64 make 16 bytes, the size registered for both kinds at the start of the comparison
	// test.
	const ostrid::Int64 bytes[2] = {value, value};
	GeData data;
	data.SetCustomDataType(type, *reinterpret_cast<const CustomDataType*>(bytes));
	node->GetDataInstance()->SetData(id, data);
}

TEST_F(NodeTest, CompareCustomData2117HandsTheHostEachNodesDataInOrder)
{
	standin::containers::RegisterCustomDataKind(DATATYPE_200000275, 16);
	standin::containers::RegisterCustomDataKind(DATATYPE_200000275 + 1, 16);
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, CompareCustomData, &CompareRecorded);
	hld::InitOS(patched.Get());

	const OwnedNode a = LooseObject();
	const OwnedNode b = LooseObject();
	const OwnedNode bare = LooseObject();
	const OwnedNode otherType = LooseObject();
	const OwnedNode otherId = LooseObject();
	SetCustomData(Handle(a), NODE_CUSTOMDATA_2117, DATATYPE_200000275, 1);
	SetCustomData(Handle(b), NODE_CUSTOMDATA_2117, DATATYPE_200000275, 2);
	SetCustomData(Handle(otherType), NODE_CUSTOMDATA_2117, DATATYPE_200000275 + 1, 3);
	SetCustomData(Handle(otherId), NODE_CUSTOMDATA_2117 + 1, DATATYPE_200000275, 4);
	const auto dataOf = [](const OwnedNode& node) {
		return Handle(node)->GetDataInstance()->GetCustomDataType(NODE_CUSTOMDATA_2117, DATATYPE_200000275);
	};
	ASSERT_NE(dataOf(a), nullptr);
	ASSERT_NE(dataOf(b), nullptr);

	struct Case
	{
		const char* name;
		const BaseList2D* first;
		const BaseList2D* second;
		std::vector<const CustomDataType*> handed;
		bool answer;
	} cases[] = {
		{"a, then b", Handle(a), Handle(b), {dataOf(a), dataOf(b)}, true},
		{"b, then a", Handle(b), Handle(a), {dataOf(b), dataOf(a)}, false},
		{"a node without data", Handle(a), Handle(bare), {dataOf(a), nullptr}, true},
		{"data of another type", Handle(otherType), Handle(b), {nullptr, dataOf(b)}, false},
		{"data under another id", Handle(otherId), Handle(a), {nullptr, dataOf(a)}, true},
		{"no node", nullptr, Handle(a), {nullptr, dataOf(a)}, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_compared.clear();
		g_comparison = c.answer;
		EXPECT_EQ(BaseList2D::CompareCustomData2117(c.first, c.second), c.answer) << "the host's answer";
		EXPECT_EQ(g_compared, c.handed);
	}
	hld::InitOS(_host.Get());
}

// ---- copies ----

TEST_F(NodeTest, AClonedNodeCarriesItsContentsAndBranchUnderAnIdentityOfItsOwn)
{
	const OwnedNode document = Document();
	BaseList2D* source = ObjectIn(document);
	source->SetName(ostrid::String("source"));
	source->GetDataInstance()->SetInt32(1, 1);
	source->SetAllBits(0x4);
	source->ChangeNBit(94, NBITCONTROL_SET);
	BaseList2D* child = NewObject();
	child->InsertUnderLast(source);
	BaseContainer* data = source->GetDataInstance();
	data->SetLink(2, source);

	// OwnedNode takes the clone over, so the test frees it.
	OwnedNode clone(scene::NodeOf(source->GetClone(COPYFLAGS_NONE, nullptr)));
	ASSERT_NE(clone, nullptr);
	BaseList2D* copy = Handle(clone);
	EXPECT_NE(copy, source);
	EXPECT_EQ(Text(copy->GetName()), "source");
	EXPECT_EQ(copy->GetDataInstance()->GetInt32(1, 0), 1);
	EXPECT_EQ(copy->GetAllBits(), 0x4);
	EXPECT_TRUE(copy->GetNBit(94));
	ASSERT_EQ(Children(copy).size(), 1u);
	// The branch is copied as new nodes, not shared with the source.
	EXPECT_NE(Children(copy)[0], child);
	EXPECT_EQ(copy->GetDocument(), nullptr) << "a clone lies in no document until inserted";

	// Changing the copy's container leaves the source's container as it was.
	copy->GetDataInstance()->SetInt32(1, 2);
	EXPECT_EQ(source->GetDataInstance()->GetInt32(1, 0), 1);
	EXPECT_EQ(copy->GetDataInstance()->GetLink(2, Handle<BaseDocument>(document)), source)
		<< "a copied link still names the node it named";
}

TEST_F(NodeTest, CopyToReplacesTheDestinationsContents)
{
	const OwnedNode from = Document();
	const OwnedNode to = Document();
	BaseList2D* object = ObjectIn(from);
	object->SetName(ostrid::String("kept"));
	ObjectIn(to)->SetName(ostrid::String("replaced"));

	ASSERT_TRUE(Handle(from)->CopyTo(Handle(to), COPYFLAGS_NONE, nullptr));
	// The destination document's previous object, named "replaced", is gone. Its single object is
	// a new node named "kept", not the source's object.
	const std::vector<GeListNode*> objects = Children(scene::HandleOf<GeListNode>(scene::ObjectHead(to.get())));
	ASSERT_EQ(objects.size(), 1u);
	EXPECT_EQ(Text(static_cast<BaseList2D*>(objects[0])->GetName()), "kept");
	EXPECT_NE(objects[0], object);

	const OwnedNode other = LooseObject(5101);
	// Copying fails between nodes of different types.
	EXPECT_FALSE(object->CopyTo(Handle(other), COPYFLAGS_NONE, nullptr)) << "nodes of different types";
}

} // namespace
