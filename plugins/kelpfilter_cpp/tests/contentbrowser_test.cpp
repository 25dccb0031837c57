// The content browser library bridge of the 19000 build, against a host table of the test's own (classichost.h) and
// a content browser library of the test's own whose nodes are counted: every wrapper's answer without the library,
// without a sub-table and with its entry null; the node-reference helpers' counts; the location's construction and
// destruction; and the node-information object's member table.
#include "classichost.h"
#include "hld_classicmemory.h"
#include "hld_contentbrowser.h"
#include "hld_pmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::String;

namespace
{

using namespace classichost;
namespace cb = hld::LibContentBrowser;

// A call that reached the library: the sub-table's pointer offset (0 for the table itself), the entry's offset and
// its first argument.
struct Call
{
	Int table;
	Int offset;
	const void* first;
	// Defaulted equality lets the tests compare whole logs of calls against an expected vector in
	// one assertion.
	bool operator==(const Call&) const = default;
};
// Every fake entry appends here before doing anything else. An empty log after a wrapper call
// therefore shows that the wrapper reached no entry at all. SetUp clears the log, and each case
// clears it again before it runs.
std::vector<Call> g_calls;

// The library's nodes and their reference counts.
std::array<char, 4> g_nodeStorage;
// Distinct addresses inside g_nodeStorage stand for distinct nodes. The fakes only compare and
// count them and never read through them, and indices 0 to 3 fit the storage.
BrowserNode* Node(int index)
{
	return reinterpret_cast<BrowserNode*>(&g_nodeStorage[static_cast<size_t>(index)]);
}
// Each node's reference balance. HandOut and Retain add one and Release takes one away, and
// operator[] starts an unseen node at 0. TearDown requires every entry to be back at 0.
std::map<BrowserNode*, int> g_counts;

// The node an entry hands out, counted once for the caller.
BrowserNode* HandOut(BrowserNode* node)
{
	++g_counts[node];
	return node;
}

// Recorded as table 0, offset 8, which matches Fill storing Retain at slot 1 (8 / 8). Release
// below uses offset 16, which is slot 2.
void Retain(BrowserNode* node)
{
	g_calls.push_back({0, 8, node});
	++g_counts[node];
}

void Release(BrowserNode* node)
{
	g_calls.push_back({0, 16, node});
	--g_counts[node];
}

// Only index 0 has a root. Any other index returns null without counting, which is the case
// GetBrowserRootNode(&missing, 1) relies on.
BrowserNode* RootNode(Int32 index)
{
	g_calls.push_back({cb::Globals::POINTER_OFFSET, 8, nullptr});
	return index == 0 ? HandOut(Node(0)) : nullptr;
}

// Always hands out Node(1), whatever the parent is.
BrowserNode* ChildNode(BrowserNode* node)
{
	g_calls.push_back({cb::Navigation::POINTER_OFFSET, 8, node});
	return HandOut(Node(1));
}

// There is never a next node, so a walk from the child ends at once.
BrowserNode* NextNode(BrowserNode* node)
{
	g_calls.push_back({cb::Navigation::POINTER_OFFSET, 16, node});
	return nullptr;
}

// Answers 3 for any node, which is the value the tests expect whenever the entry is reached.
Int32 TypeCode(BrowserNode* node)
{
	g_calls.push_back({cb::NodeInfo::POINTER_OFFSET, 32, node});
	return 3;
}

// g_host.text.at throws std::out_of_range for a String the host does not know, so the wrapper must
// pass a host-registered string. With flag 1 the text becomes "Object Preset 1".
void TypeName(BrowserNode* node, String* holder, Int32 flag)
{
	g_calls.push_back({cb::NodeInfo::POINTER_OFFSET, 144, node});
	g_host.text.at(holder) = "Object Preset " + std::to_string(flag);
}

// Names only Node(0), and only when the flag equals 0x80000000 read as Int32. Any other call
// answers false and leaves out untouched, which gives the empty type name in the formatting test.
Bool NodeName(BrowserNode* node, Int32 flag, String* out)
{
	g_calls.push_back({cb::NodeInfo::POINTER_OFFSET, 40, node});
	if (flag != static_cast<Int32>(0x80000000u) || node != Node(0))
		return false;
	g_host.text.at(out) = "Material";
	return true;
}

// Wraps the name in angle brackets, so "Material" from NodeName becomes "<Material>".
void FormatName(BrowserNode* node, const String* name, String* out)
{
	g_calls.push_back({cb::NodeFunctions::POINTER_OFFSET, 32, node});
	g_host.text.at(out) = "<" + g_host.text.at(name) + ">";
}

// Logs the location rather than the node. It answers 7 for Node(0) and 0 otherwise, and the
// location test checks that 7 reaches the caller's result.
Int32 NodeUrl(BrowserNode* node, BrowserUrl* url, Int32)
{
	g_calls.push_back({cb::NodeInfo::POINTER_OFFSET, 56, url});
	return node == Node(0) ? 7 : 0;
}

// The member table last passed to CreateNode. The node-information test calls its positions
// directly through this pointer.
void* const* g_memberTable = nullptr;
// Hands out Node(2) counted once, so each successful CreateBrowserNode leaves the caller holding
// one reference to clear.
BrowserNode* CreateNode(SDKBrowserContentNodeInfo* info, void* const* table)
{
	g_calls.push_back({cb::NodeInfo::POINTER_OFFSET, 0, info});
	g_memberTable = table;
	return HandOut(Node(2));
}

// Both nodes are counted once for the caller, who must clear both before TearDown.
Bool NodePair(void*, BrowserNode** first, BrowserNode** second)
{
	g_calls.push_back({cb::Globals::POINTER_OFFSET, 136, nullptr});
	*first = HandOut(Node(1));
	*second = HandOut(Node(2));
	return true;
}

// The location entries only log, apart from UrlString. The location test checks their offsets: 0
// on construction, 24 on copy and 8 on destruction.
void UrlInit(BrowserUrl* url)
{
	g_calls.push_back({cb::Location::POINTER_OFFSET, 0, url});
}

void UrlFree(BrowserUrl* url)
{
	g_calls.push_back({cb::Location::POINTER_OFFSET, 8, url});
}

void UrlCopy(BrowserUrl* url, const BrowserUrl*)
{
	g_calls.push_back({cb::Location::POINTER_OFFSET, 24, url});
}

void UrlString(const BrowserUrl* url, String* out)
{
	g_calls.push_back({cb::Location::POINTER_OFFSET, 56, url});
	// Every location spells the same text, so the test can check that the string reached the
	// caller.
	g_host.text.at(out) = "preset://a";
}

// The library: its table (header, retain, release, five sub-table pointers) and the sub-tables, each as long as its
// rows reach.
struct Library
{
	// Offsets are in bytes and slots are 8 bytes wide, so the entry at offset N lives in slot N /
	// 8. One extra slot makes room for the highest sub-table pointer.
	std::array<void*, cb::HIGHEST_OFFSET / 8 + 1> table{};
	// Keyed by a sub-table's pointer offset. Each vector's data pointer is stored in the table
	// slot for that offset.
	std::map<Int, std::vector<void*>> subTables;

	// Rebuilds the whole library from scratch, so a shortfall applied to one case cannot leak into
	// the next.
	void Fill()
	{
		table.fill(nullptr);
		// The header records the table's byte size. The "table too short" shortfall lowers this
		// size to Globals' pointer offset, after which every wrapper is expected to call nothing.
		const hld::HLDLibrary header{1, static_cast<Int32>(sizeof table)};
		std::memcpy(table.data(), &header, sizeof header);
		table[1] = reinterpret_cast<void*>(&Retain);
		table[2] = reinterpret_cast<void*>(&Release);
// For each sub-table the list names, this makes a null-filled vector with one slot per 8 bytes up
// to its highest offset, then points the table slot at that vector.
#define TEST_SUBTABLE(Library, Sub, PointerOffset, Highest)                                                          \
	subTables[PointerOffset].assign((Highest) / 8 + 1, nullptr);                                                     \
	table[(PointerOffset) / 8] = subTables[PointerOffset].data();
		HLD_LIBRARY_SUBTABLES_LibContentBrowser(TEST_SUBTABLE)
#undef TEST_SUBTABLE
		Set(cb::Globals::POINTER_OFFSET, 8, &RootNode);
		Set(cb::Globals::POINTER_OFFSET, 136, &NodePair);
		Set(cb::Navigation::POINTER_OFFSET, 8, &ChildNode);
		Set(cb::Navigation::POINTER_OFFSET, 16, &NextNode);
		Set(cb::NodeInfo::POINTER_OFFSET, 0, &CreateNode);
		Set(cb::NodeInfo::POINTER_OFFSET, 32, &TypeCode);
		Set(cb::NodeInfo::POINTER_OFFSET, 40, &NodeName);
		Set(cb::NodeInfo::POINTER_OFFSET, 56, &NodeUrl);
		Set(cb::NodeInfo::POINTER_OFFSET, 144, &TypeName);
		Set(cb::NodeFunctions::POINTER_OFFSET, 32, &FormatName);
		Set(cb::Location::POINTER_OFFSET, 0, &UrlInit);
		Set(cb::Location::POINTER_OFFSET, 8, &UrlFree);
		Set(cb::Location::POINTER_OFFSET, 24, &UrlCopy);
		Set(cb::Location::POINTER_OFFSET, 56, &UrlString);
	}

	// Both at() calls throw for an unknown sub-table or an offset past its end, so a mistyped
	// offset fails the test instead of writing outside the vector.
	template <typename F>
	void Set(Int pointerOffset, Int offset, F* function)
	{
		subTables.at(pointerOffset).at(static_cast<size_t>(offset / 8)) = reinterpret_cast<void*>(function);
	}

	// The table's first bytes read as the library header. This pointer is the one registered under
	// cb::ID.
	hld::HLDLibrary* Header() { return reinterpret_cast<hld::HLDLibrary*>(table.data()); }
};
Library g_library;

class ContentBrowserBridge : public ::testing::Test
{
protected:
	// The host table for the 19000 build, which SetUp hands to InitOS.
	Table _table{19000};

	// The host is reset before the library is registered, and InitOS comes last. cb::cache is
	// nulled here, and again whenever the registered library changes, so nothing from an earlier
	// lookup carries over.
	void SetUp() override
	{
		g_host = Host{};
		g_library.Fill();
		g_host.libraries[cb::ID] = g_library.Header();
		cb::cache = nullptr;
		g_calls.clear();
		g_counts.clear();
		g_memberTable = nullptr;
		hld::InitOS(&_table.hldos);
	}

	// A test passes TearDown only if it cleared every node reference it took and destroyed every
	// String and BrowserUrl before its body ended.
	void TearDown() override
	{
		cb::cache = nullptr;
		for (const auto& [node, count] : g_counts)
			EXPECT_EQ(count, 0) << "a node left retained";
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
	}

	// Throws if the String is not one the host knows.
	std::string Text(const String& string) { return g_host.text.at(&string); }
};

// ---- without the library, a sub-table or an entry ----

// The ways the library can fall short of an entry: each leaves every wrapper at its neutral answer.
struct Shortfall
{
	const char* name;
	std::function<void()> apply;
};

// Each shortfall cuts the library off at a different level: the registration, the header's size,
// the sub-table pointers, or the entries. Each one is applied after a fresh Fill.
const Shortfall SHORTFALLS[] = {
	{"no library", [] { g_host.libraries.erase(cb::ID); }},
	{"a table too short for the sub-table pointers",
	 [] { g_library.Header()->size = static_cast<Int32>(cb::Globals::POINTER_OFFSET); }},
	{"every sub-table withheld",
	 [] {
		 // Only the table slots are nulled and the vectors stay intact, so the next Fill restores
		 // everything.
		 for (auto& [pointerOffset, sub] : g_library.subTables)
			 g_library.table[static_cast<size_t>(pointerOffset / 8)] = nullptr;
	 }},
	{"every entry of every sub-table null",
	 [] {
		 for (auto& [pointerOffset, sub] : g_library.subTables)
			 std::fill(sub.begin(), sub.end(), nullptr);
	 }},
};

// 4 shortfalls times 11 wrappers gives 44 runs. Every run starts from a full library and a cleared
// log.
TEST_F(ContentBrowserBridge, WithoutTheLibraryASubTableOrAnEntryEveryWrapperAnswersNeutrallyAndCallsNothing)
{
	struct Case
	{
		const char* name;
		std::function<void()> run;
	};
	const Case cases[] = {
		{"GetBrowserRootNode", [] {
			 BrowserNodeRef holder = nullptr;
			 GetBrowserRootNode(&holder, 0);
			 EXPECT_EQ(holder, nullptr);
		 }},
		{"GetBrowserChildNode", [] {
			 BrowserNodeRef holder = nullptr;
			 GetBrowserChildNode(Node(0), &holder);
			 EXPECT_EQ(holder, nullptr);
		 }},
		{"GetBrowserNextNode", [] {
			 BrowserNodeRef holder = nullptr;
			 GetBrowserNextNode(Node(0), &holder);
			 EXPECT_EQ(holder, nullptr);
		 }},
		{"GetBrowserNodeTypeCode", [] { EXPECT_EQ(GetBrowserNodeTypeCode(Node(0)), 0); }},
		{"GetBrowserNodeTypeName", [] {
			 String name;
			 GetBrowserNodeTypeName(Node(0), &name, 1);
			 EXPECT_TRUE(name.IsEmpty());
		 }},
		{"GetBrowserNodeUrl", [] {
			 BrowserUrl url;
			 // Seeded non-zero, so the expected 0 shows the wrapper wrote the result instead of
			 // leaving it alone.
			 Int32 result = 5;
			 GetBrowserNodeUrl(Node(0), &url, 0, &result);
			 EXPECT_EQ(result, 0);
			 EXPECT_TRUE(url.GetString().IsEmpty());
		 }},
		{"BrowserUrl copy, assignment and comparison", [] {
			 BrowserUrl a;
			 BrowserUrl b(a);
			 b = a;
			 EXPECT_TRUE(a == b);
		 }},
		{"CreateBrowserNode", [] {
			 BrowserNodeRef holder = nullptr;
			 CreateBrowserNode(&holder, nullptr);
			 EXPECT_EQ(holder, nullptr);
		 }},
		{"GetBrowserNodePair", [] {
			 BrowserNodeRef first = nullptr, second = nullptr;
			 EXPECT_FALSE(GetBrowserNodePair(nullptr, &first, &second));
			 EXPECT_EQ(first, nullptr);
			 EXPECT_EQ(second, nullptr);
		 }},
		{"GetBrowserNode", [] {
			 BrowserNodeRef holder = nullptr;
			 GetBrowserNode<cb::NodeFunctions::Entry48_Entry>(&holder);
			 EXPECT_EQ(holder, nullptr);
		 }},
		{"QueryBrowserNode", [] { EXPECT_EQ(QueryBrowserNode(Node(0), BROWSER_NODE_QUERY_IDS[0]), 0); }},
	};
	for (const Shortfall& shortfall : SHORTFALLS)
		for (const Case& c : cases)
		{
			SCOPED_TRACE(std::string(shortfall.name) + ": " + c.name);
			// Rebuild, re-register and reset the cache before applying the shortfall. The log is
			// cleared only afterwards, so that only the wrapper's own calls are judged.
			g_library.Fill();
			g_host.libraries[cb::ID] = g_library.Header();
			cb::cache = nullptr;
			shortfall.apply();
			g_calls.clear();
			c.run();
			// This must hold even in the "entries null" shortfall, where Retain and Release are
			// still in the table.
			EXPECT_TRUE(g_calls.empty());
		}
}

// Only Navigation's slot is nulled. The log then holds TypeCode's call alone, which proves the
// child lookup reached nothing while NodeInfo still answered.
TEST_F(ContentBrowserBridge, OneSubTableWithheldLeavesTheOthersReachable)
{
	g_library.table[cb::Navigation::POINTER_OFFSET / 8] = nullptr;
	BrowserNodeRef holder = nullptr;
	GetBrowserChildNode(Node(0), &holder);
	EXPECT_EQ(holder, nullptr);
	EXPECT_EQ(GetBrowserNodeTypeCode(Node(0)), 3);
	EXPECT_EQ(g_calls, (std::vector<Call>{{cb::NodeInfo::POINTER_OFFSET, 32, Node(0)}}));
}

// ---- node references ----

TEST_F(ContentBrowserBridge, ReferenceHelpersRetainAndReleaseAsEachPromises)
{
	using Helper = void (*)(BrowserNodeRef*, BrowserNode*);
	struct Case
	{
		const char* name;
		Helper helper;
		BrowserNode* held; // holding one reference before the call
		BrowserNode* source;
		BrowserNode* after;
		int heldCount, sourceCount; // references of the old and the new node after the call
	};
	// Take the Assign case as an example. Node(1) is held at count 1 and Node(0) is the source.
	// Afterwards the holder has Node(0) at count 1 while Node(1) stays at 1, unreleased. In "Set
	// over itself" the count must end where it began.
	const Case cases[] = {
		{"Copy stores and retains", &CopyBrowserNodeRef, nullptr, Node(0), Node(0), 0, 1},
		{"Copy of null stores null", &CopyBrowserNodeRef, nullptr, nullptr, nullptr, 0, 0},
		{"Assign does not release the held node", &AssignBrowserNodeRef, Node(1), Node(0), Node(0), 1, 1},
		{"Set releases the held node", &SetBrowserNodeRef, Node(1), Node(0), Node(0), 0, 1},
		{"Set of null releases and clears", &SetBrowserNodeRef, Node(1), nullptr, nullptr, 0, 0},
		{"Set over itself keeps it", &SetBrowserNodeRef, Node(0), Node(0), Node(0), 1, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case starts from an empty count map. The held node alone is seeded at 1, which
		// stands for the reference the holder already has.
		g_counts.clear();
		if (c.held != nullptr)
			g_counts[c.held] = 1;
		BrowserNodeRef holder = c.held;
		c.helper(&holder, c.source);
		EXPECT_EQ(holder, c.after);
		if (c.held != nullptr)
		{
			EXPECT_EQ(g_counts[c.held], c.heldCount);
		}
		// When the source is the held node, heldCount alone covers it.
		if (c.source != nullptr && c.source != c.held)
		{
			EXPECT_EQ(g_counts[c.source], c.sourceCount);
		}
		// Cleared because cases such as Assign deliberately leave counts above zero, which
		// TearDown would otherwise report.
		g_counts.clear();
	}

	g_counts[Node(0)] = 1;
	BrowserNodeRef holder = Node(0);
	ClearBrowserNodeRef(&holder);
	EXPECT_EQ(holder, nullptr);
	EXPECT_EQ(g_counts[Node(0)], 0);
	g_calls.clear();
	// Clearing an already null holder must not reach Release.
	ClearBrowserNodeRef(&holder);
	EXPECT_TRUE(g_calls.empty()) << "a null holder releases nothing";
}

// Navigation leaves the holder with the one reference the entry counted, so Node(0) sits at 1
// after the root lookup.
TEST_F(ContentBrowserBridge, NavigationHoldsOneReferenceAndReleasesTheEntrysOwn)
{
	BrowserNodeRef root = nullptr;
	GetBrowserRootNode(&root, 0);
	ASSERT_EQ(root, Node(0));
	EXPECT_EQ(g_counts[Node(0)], 1);

	BrowserNodeRef child = nullptr;
	GetBrowserChildNode(root, &child);
	EXPECT_EQ(child, Node(1));
	EXPECT_EQ(g_counts[Node(1)], 1);
	// The next sibling of the child replaces it in the same holder: none, so the child is released.
	GetBrowserNextNode(child, &child);
	EXPECT_EQ(child, nullptr);
	EXPECT_EQ(g_counts[Node(1)], 0);

	BrowserNodeRef missing = nullptr;
	GetBrowserRootNode(&missing, 1);
	EXPECT_EQ(missing, nullptr);

	BrowserNodeRef first = nullptr, second = nullptr;
	// Node(1) is counted again here, after the earlier release brought it to 0.
	EXPECT_TRUE(GetBrowserNodePair(nullptr, &first, &second));
	EXPECT_EQ(g_counts[Node(1)], 1);
	EXPECT_EQ(g_counts[Node(2)], 1);

	EXPECT_EQ(GetBrowserNodeTypeCode(root), 3);
	String name;
	GetBrowserNodeTypeName(root, &name, 1);
	EXPECT_EQ(Text(name), "Object Preset 1");

	// These three clears bring every count back to 0 for TearDown.
	ClearBrowserNodeRef(&root);
	ClearBrowserNodeRef(&first);
	ClearBrowserNodeRef(&second);
}

// ---- locations ----

TEST_F(ContentBrowserBridge, ALocationIsInitialisedAndFreedByTheLibraryOnlyWhenItIsThere)
{
	{
		BrowserUrl url;
		// Constructing a location calls UrlInit with the location's own address.
		EXPECT_EQ(g_calls, (std::vector<Call>{{cb::Location::POINTER_OFFSET, 0, &url}}));
		Int32 result = 0;
		GetBrowserNodeUrl(Node(0), &url, 0, &result);
		EXPECT_EQ(result, 7);
		GetBrowserNodeUrl(Node(0), &url, 0);
		EXPECT_EQ(Text(url.GetString()), "preset://a");
		g_calls.clear();
		// A copy is initialised first and then copied into, and both calls carry the copy's
		// address.
		BrowserUrl copy(url);
		EXPECT_EQ(g_calls, (std::vector<Call>{{cb::Location::POINTER_OFFSET, 0, &copy},
											  {cb::Location::POINTER_OFFSET, 24, &copy}}));
		g_calls.clear();
	}
	// Destroyed in reverse order of construction.
	EXPECT_EQ(g_calls.size(), 2u);
	for (const Call& call : g_calls)
		EXPECT_EQ(call.offset, 8);

	// Without the library nothing reaches the library, but any host-side construction the location
	// made must still be matched by a destruction.
	g_host.libraries.erase(cb::ID);
	cb::cache = nullptr;
	g_calls.clear();
	{
		BrowserUrl url;
	}
	EXPECT_TRUE(g_calls.empty());
	EXPECT_EQ(std::count(g_host.calls.begin(), g_host.calls.end(), "Filename Destruct"),
			  std::count(g_host.calls.begin(), g_host.calls.end(), "Filename Construct"));
}

// ---- the node-information object ----

class Info : public SDKBrowserContentNodeInfo
{
public:
	// The destructor raises the flag, so a test can see that a destructor callback or Free
	// actually ran ~Info.
	explicit Info(bool* destroyed) : _destroyed(destroyed) {}
	~Info() override { *_destroyed = true; }
	// Each override answers a distinct value, so the test can tell which slot a member-table
	// position reaches.
	Int Slot2(Int a, Int, Int) override { return a + 2; }
	Int Slot3(Int, Int, Int) override { return 3; }
	Int Slot4(Int, Int, Int) override { return 4; }
	Int Slot6(Int, Int, Int) override { return 6; }
	Int Slot7(Int, Int, Int) override { return 7; }
	Int Slot8(Int, Int, Int) override { return 8; }
	Int Slot9(Int, Int, Int) override { return 9; }
	Int Slot10(Int a, Int b, Int c) override { return a + b + c + 10; }

private:
	bool* _destroyed;
};

// An Info in a block of the host's, as the library frees it.
Info* NewInfo(bool* destroyed)
{
	// The block comes from the host, so TearDown's empty-blocks check confirms that destruction
	// gave it back.
	void* block = hld::classicmemory::AllocClear(sizeof(Info), __FILE__, __LINE__);
	return new (block) Info(destroyed);
}

TEST_F(ContentBrowserBridge, TheNodeInformationMemberTableIsBuiltOnceAndAnswersForEachSlot)
{
	bool destroyed = false;
	Info* info = NewInfo(&destroyed);
	BrowserNodeRef node = nullptr;
	CreateBrowserNode(&node, info);
	ASSERT_EQ(node, Node(2));
	EXPECT_EQ(g_counts[Node(2)], 1);
	ASSERT_NE(g_memberTable, nullptr);
	void* const* first = g_memberTable;
	BrowserNodeRef again = nullptr;
	// A second node over the same object must reuse the member table pointer captured the first
	// time.
	CreateBrowserNode(&again, info);
	EXPECT_EQ(g_memberTable, first) << "the table is built once";
	ClearBrowserNodeRef(&again);

	using Answer = Int32 (*)(SDKBrowserContentNodeInfo*);
	using Held = Int32 (*)(SDKBrowserContentNodeInfo*, BrowserNodeRef*);
	using Words = Int (*)(SDKBrowserContentNodeInfo*, Int, Int, Int);
	// Calls a position as a function taking only the object.
	const auto answer = [&](int position) { return reinterpret_cast<Answer>(first[position])(info); };
	// Positions: 0 the destructor callback, 1-4 slots 1-4, 5-15 slots 6-16.
	EXPECT_EQ(answer(10), -1);
	EXPECT_EQ(answer(11), static_cast<Int32>(0x80000001u));
	EXPECT_EQ(answer(12), static_cast<Int32>(0x80000010u));
	EXPECT_EQ(answer(15), static_cast<Int32>(0x80000008u));
	// Position 2 is slot 2, which returns a + 2, so 5 gives 7. Position 9 is slot 10, which
	// returns 1 + 2 + 3 + 10 = 16.
	EXPECT_EQ(reinterpret_cast<Words>(first[2])(info, 5, 0, 0), 7);
	EXPECT_EQ(reinterpret_cast<Words>(first[9])(info, 1, 2, 3), 16);
	// Positions 13 and 14 take a held reference. Copying raises Node(2) to 2, and the call must
	// null the holder and bring the count back to 1.
	for (const auto& [position, expected] : {std::pair{13, 0x80000002u}, std::pair{14, 0x80000004u}})
	{
		BrowserNodeRef held = nullptr;
		CopyBrowserNodeRef(&held, node);
		EXPECT_EQ(reinterpret_cast<Held>(first[position])(info, &held), static_cast<Int32>(expected));
		EXPECT_EQ(held, nullptr);
		EXPECT_EQ(g_counts[Node(2)], 1) << "the held reference is released";
	}
	ClearBrowserNodeRef(&node);

	// The destructor callback destroys the object and gives its block back.
	reinterpret_cast<void (*)(SDKBrowserContentNodeInfo*)>(first[0])(info);
	EXPECT_TRUE(destroyed);
}

// Init succeeds for any node, but only Node(0) gets a name. That name reaches FormatName and
// becomes "<Material>", while the other cases give an empty string.
TEST_F(ContentBrowserBridge, TheTypeNameIsFormattedOnlyForANodeTheLibraryNames)
{
	struct Case
	{
		const char* name;
		BrowserNode* node;
		std::string expected;
	};
	const Case cases[] = {
		{"named node", Node(0), "<Material>"},
		{"node without a name", Node(1), ""},
		{"no node", nullptr, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		bool destroyed = false;
		Info* info = NewInfo(&destroyed);
		if (c.node != nullptr)
		{
			EXPECT_TRUE(info->Init(c.node));
		}
		EXPECT_EQ(Text(info->GetTypeName()), c.expected);
		info->Free();
		EXPECT_TRUE(destroyed);
	}
}

// ---- the preview dialog ----

// What the host and the library saw of a preview dialog, in order: the window made and freed, and each dispatch with
// its selector and words.
struct PreviewEvent
{
	std::string what;
	Int32 selector;
	Int a, b, c;
	bool operator==(const PreviewEvent&) const = default;
};
// Host dialog functions and Dispatch write to one log, which keeps their relative order.
std::vector<PreviewEvent> g_preview;
// Used only for their addresses, which stand for the window and the library's handle.
char g_window;
char g_previewHandle;
const void* g_dispatchedDialog;

// The selector -1 marks events that come from the host rather than from Dispatch.
void* AllocWindow(hld::DialogMessageCallback, void*)
{
	g_preview.push_back({"window", -1, 0, 0, 0});
	return &g_window;
}

void FreeWindow(void* window)
{
	EXPECT_EQ(window, &g_window);
	g_preview.push_back({"window freed", -1, 0, 0, 0});
}

// The library hands out its handle when the dialog is made and answers each selector with itself plus 100.
Int Dispatch(void* dialog, void** handle, Int32 selector, Int a, Int b, Int c)
{
	g_dispatchedDialog = dialog;
	// The handle slot is written at selector 0 and must still hold it at every later selector. The
	// bridge therefore has to keep the slot alive between calls.
	if (selector == 0)
		*handle = &g_previewHandle;
	else
		EXPECT_EQ(*handle, &g_previewHandle) << "selector " << selector;
	g_preview.push_back({"dispatch", selector, a, b, c});
	// Answers the selector plus 100, so Message's 18 comes back as 118.
	return selector + 100;
}

class PreviewDialog : public ContentBrowserBridge
{
protected:
	// The host's dialog function table: allocation first, then freeing. SetUp installs it.
	std::array<void*, 2> _dialogs{reinterpret_cast<void*>(&AllocWindow), reinterpret_cast<void*>(&FreeWindow)};
	// The slots only pass a container's address on: storage of the size of one stands in for it.
	alignas(16) std::array<char, 64> _messageStorage{};
	alignas(16) std::array<char, 64> _resultStorage{};
	const BaseContainer& _msg = *reinterpret_cast<const BaseContainer*>(_messageStorage.data());
	BaseContainer& _result = *reinterpret_cast<BaseContainer*>(_resultStorage.data());

	void SetUp() override
	{
		ContentBrowserBridge::SetUp();
		_table.hldos.DialogFunctions = _dialogs.data();
		// The dispatch entry exists only in this fixture's library.
		g_library.Set(cb::Globals::POINTER_OFFSET, 128, &Dispatch);
		g_preview.clear();
		g_dispatchedDialog = nullptr;
	}

	// The word form in which Dispatch receives a container's address.
	static Int Word(const void* pointer) { return reinterpret_cast<Int>(pointer); }
};

TEST_F(PreviewDialog, TheLibraryHearsOfTheDialogAfterTheWindowIsMadeAndBeforeItIsFreed)
{
	{
		SDKBrowserPreviewDialog dialog;
		EXPECT_EQ(dialog.Get(), &g_window);
		EXPECT_EQ(dialog.GetPreviewHandle(), &g_previewHandle);
		// The library is handed the dialog object itself, not the window.
		EXPECT_EQ(g_dispatchedDialog, static_cast<void*>(&dialog));
	}
	const std::vector<PreviewEvent> expected = {
		{"window", -1, 0, 0, 0}, {"dispatch", 0, 0, 0, 0}, {"dispatch", 1, 0, 0, 0}, {"window freed", -1, 0, 0, 0}};
	EXPECT_EQ(g_preview, expected);
}

// BuildLayout answers 1 although Dispatch returned 110, so the truth of the answer is what is
// expected there. Calls that return nothing are given -1, while Message passes Dispatch's 118
// through.
TEST_F(PreviewDialog, EachDialogCallGoesToTheLibraryWithItsSelectorAndArguments)
{
	struct Case
	{
		const char* name;
		std::function<Int(SDKBrowserPreviewDialog&)> call;
		Int32 selector;
		Int a, b;
		Int answer;
	};
	const Int msg = Word(&_msg);
	const Int result = Word(&_result);
	const Case cases[] = {
		{"BuildLayout", [](auto& d) { return d.BuildLayout(); }, 10, 0, 0, 1},
		{"FillValues", [](auto& d) { return d.FillValues(); }, 11, 0, 0, 1},
		{"HandleCoreMessage", [&](auto& d) { return d.HandleCoreMessage(7, _msg); }, 12, 7, msg, 1},
		{"HandleCommand", [&](auto& d) { return d.HandleCommand(9, _msg); }, 14, 9, msg, 1},
		{"QueryClose", [](auto& d) { return d.QueryClose(); }, 15, 0, 0, 1},
		{"HandleTimer", [&](auto& d) { return (d.HandleTimer(_msg), Int{-1}); }, 16, msg, 0, -1},
		{"WindowDestroyed", [](auto& d) { return (d.WindowDestroyed(), Int{-1}); }, 17, 0, 0, -1},
		{"Message", [&](auto& d) { return d.Message(_msg, _result); }, 18, msg, result, 118},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The log is cleared after construction, so only the call's own dispatch is left, and its
		// third word is always 0.
		SDKBrowserPreviewDialog dialog;
		g_preview.clear();
		EXPECT_EQ(c.call(dialog), c.answer);
		ASSERT_EQ(g_preview.size(), 1u);
		const PreviewEvent& event = g_preview[0];
		EXPECT_EQ(event.selector, c.selector);
		EXPECT_EQ(event.a, c.a);
		EXPECT_EQ(event.b, c.b);
		EXPECT_EQ(event.c, 0);
	}
}

// Only selectors 2 to 9 and 19 are passed on. For example, 5 answers 105 and is logged, while 10
// answers 0 and logs nothing.
TEST_F(PreviewDialog, OnlyTheFurtherSelectorsCanBeSent)
{
	SDKBrowserPreviewDialog dialog;
	for (Int32 selector : {-1, 0, 1, 2, 5, 9, 10, 14, 18, 19, 20})
	{
		SCOPED_TRACE(selector);
		g_preview.clear();
		const bool further = (selector >= 2 && selector <= 9) || selector == 19;
		EXPECT_EQ(dialog.Send(selector, 3, 4, 5), further ? selector + 100 : 0);
		const std::vector<PreviewEvent> expected = {{"dispatch", selector, 3, 4, 5}};
		EXPECT_EQ(g_preview, further ? expected : std::vector<PreviewEvent>{});
	}
}

// SetUp is re-run for each shortfall to restore the library and Dispatch. The window is still made
// and freed, while the handle stays null and every call answers zero.
TEST_F(PreviewDialog, WithoutTheLibraryTheWindowStillComesAndGoesAndEveryCallAnswersZero)
{
	for (const Shortfall& shortfall : SHORTFALLS)
	{
		SCOPED_TRACE(shortfall.name);
		SetUp();
		shortfall.apply();
		{
			SDKBrowserPreviewDialog dialog;
			EXPECT_EQ(dialog.GetPreviewHandle(), nullptr);
			EXPECT_FALSE(dialog.BuildLayout());
			EXPECT_FALSE(dialog.QueryClose());
			EXPECT_EQ(dialog.Message(_msg, _result), 0);
			EXPECT_EQ(dialog.Send(2), 0);
		}
		const std::vector<PreviewEvent> expected = {{"window", -1, 0, 0, 0}, {"window freed", -1, 0, 0, 0}};
		EXPECT_EQ(g_preview, expected);
	}
}

} // namespace
