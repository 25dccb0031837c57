// The host's content browser over a scratch folder: the tree it shows, its locations and type names, the counting of
// nodes, links that lead outside or back up, and folders it refuses; then the same through the library's table, its
// withheld sub-tables and the calls it records.
#include "contentbrowser.h"
#include "hldlibraries.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "libraries.h"
#include "tables.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace standin::testing
{
namespace
{

namespace fs = std::filesystem;
using namespace standin::contentbrowser;

class ContentBrowserTest : public HostTest
{
protected:
	void SetUp() override
	{
		HostTest::SetUp();
		_scratch = fs::temp_directory_path() / ("contentbrowser_test_" + std::to_string(::getpid()));
		fs::remove_all(_scratch);
		_root = _scratch / "content";
		fs::create_directories(_root);
		Reset();
	}
	void TearDown() override
	{
		Reset();
		fs::remove_all(_scratch);
		HostTest::TearDown();
	}

	void File(const std::string& path, const std::string& text)
	{
		fs::create_directories((_root / path).parent_path());
		std::ofstream(_root / path, std::ios::binary) << text;
	}
	void Folder(const std::string& path) { fs::create_directories(_root / path); }

	// A folder of presets: folders, a library, items with type lines of every form, an empty folder.
	void Presets()
	{
		File("studio/scene.hld", "File Preset\nmore\n");
		File("studio/deep/deeper/rig.hld", "  Object Preset \r\n");
		File("user.hldpak/chair.hld", "Object Preset");
		File("user.hldpak/lamp", "\tFile Preset\t\n");
		File("user.hldpak/Archive/old.hldpak/table.hld", "");
		File("Zeta.txt", "\n second line\n");
		Folder("empty");
	}

	void OpenRoot()
	{
		std::string error;
		ASSERT_TRUE(Open(_root.string(), &error)) << error;
	}

	struct Seen
	{
		std::string location;
		Int32 type;
		std::string typeName;
		bool operator==(const Seen&) const = default;
	};

	// Every node, depth first, as a plug-in walks them: roots by index, then first child and next sibling; each node
	// taken is released once the walk is past it.
	std::vector<Seen> Walk()
	{
		std::vector<Seen> seen;
		for (Int32 i = 0;; ++i)
		{
			Node* root = Root(i);
			if (root == nullptr)
				break;
			seen.push_back({Location(*root), TypeCode(*root), TypeName(*root)});
			Below(root, &seen);
			Release(root);
		}
		return seen;
	}
	void Below(Node* node, std::vector<Seen>* seen)
	{
		for (Node* child = FirstChild(node); child != nullptr;)
		{
			seen->push_back({Location(*child), TypeCode(*child), TypeName(*child)});
			Below(child, seen);
			Node* next = NextSibling(child);
			Release(child);
			child = next;
		}
	}

	// The host's tables, the library's among them.
	HostTable _host{23000};
	fs::path _scratch;
	fs::path _root;
};

TEST_F(ContentBrowserTest, ShowsTheFolderInNameOrderWithTypesAndLocations)
{
	Presets();
	OpenRoot();
	const Counts before = Snapshot();
	const std::vector<Seen> expected = {
		// Its first line is empty: so is its type name, not the line after it.
		{"preset://Zeta.txt", TYPE_ITEM, ""},
		{"preset://empty", TYPE_FOLDER, ""},
		{"preset://studio", TYPE_FOLDER, ""},
		{"preset://studio/deep", TYPE_FOLDER, ""},
		{"preset://studio/deep/deeper", TYPE_FOLDER, ""},
		{"preset://studio/deep/deeper/rig.hld", TYPE_ITEM, "Object Preset"},
		{"preset://studio/scene.hld", TYPE_ITEM, "File Preset"},
		{"preset://user.hldpak", TYPE_LIBRARY, ""},
		{"preset://user.hldpak/Archive", TYPE_FOLDER, ""},
		{"preset://user.hldpak/Archive/old.hldpak", TYPE_LIBRARY, ""},
		{"preset://user.hldpak/Archive/old.hldpak/table.hld", TYPE_ITEM, ""},
		{"preset://user.hldpak/chair.hld", TYPE_ITEM, "Object Preset"},
		{"preset://user.hldpak/lamp", TYPE_ITEM, "File Preset"},
	};
	EXPECT_EQ(Walk(), expected);
	std::string error;
	EXPECT_TRUE(CountsBack(before, &error)) << error;
	// The roots are siblings of each other: the last has no next one.
	Node* last = Root(3);
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(NextSibling(last), nullptr);
	EXPECT_EQ(Root(4), nullptr);
	EXPECT_EQ(Root(-1), nullptr);
	Release(last);
}

TEST_F(ContentBrowserTest, AnEmptyFolderOrNoneHasNoRoots)
{
	EXPECT_EQ(Root(0), nullptr);
	OpenRoot();
	EXPECT_TRUE(IsOpen());
	EXPECT_EQ(Root(0), nullptr);
}

TEST_F(ContentBrowserTest, EveryNodeHandedOutIsCountedUntilReleased)
{
	Presets();
	OpenRoot();
	const Counts before = Snapshot();
	Node* studio = Root(2);
	Node* deep = FirstChild(studio);
	Node* scene = NextSibling(deep);
	ASSERT_NE(scene, nullptr);
	EXPECT_EQ(Location(*scene), "preset://studio/scene.hld");
	Retain(scene);
	EXPECT_EQ(RetainCount(studio), 1);
	EXPECT_EQ(RetainCount(scene), 2);

	std::string error;
	EXPECT_FALSE(CountsBack(before, &error));
	EXPECT_NE(error.find("preset://studio"), std::string::npos) << error;
	for (Node* node : {studio, deep, scene, scene})
		Release(node);
	EXPECT_TRUE(CountsBack(before, &error)) << error;

	// A release too many is a fault of its own, and the count does not go below zero.
	Release(deep);
	EXPECT_EQ(RetainCount(deep), 0);
	EXPECT_FALSE(CountsBack(before, &error));
	EXPECT_NE(error.find("released more often"), std::string::npos) << error;
}

TEST_F(ContentBrowserTest, AHandleThatIsNoNodeChangesNothing)
{
	Presets();
	OpenRoot();
	const Counts before = Snapshot();
	int stray = 0;
	Retain(&stray);
	Release(&stray);
	Release(nullptr);
	EXPECT_EQ(FirstChild(&stray), nullptr);
	EXPECT_EQ(NextSibling(nullptr), nullptr);
	EXPECT_EQ(NodeOf(&stray), nullptr);
	std::string error;
	EXPECT_TRUE(CountsBack(before, &error)) << error;
	// A node of a browser that was closed is no node any more.
	Node* root = Root(0);
	Close();
	EXPECT_EQ(NodeOf(root), nullptr);
	EXPECT_EQ(Root(0), nullptr);
}

TEST_F(ContentBrowserTest, FollowsOnlyLinksThatStayInsideAndDoNotLoop)
{
	File("a/item.hld", "Object Preset\n");
	fs::create_directories(_scratch / "outside");
	std::ofstream(_scratch / "outside" / "secret") << "Secret Preset\n";
	fs::create_symlink(_scratch / "outside", _root / "b_outside_folder");
	fs::create_symlink(_scratch / "outside" / "secret", _root / "c_outside_file");
	fs::create_symlink("../..", _root / "a" / "d_up_and_out");
	fs::create_symlink("..", _root / "a" / "e_loop");
	fs::create_symlink("item.hld", _root / "a" / "f_inside_file");
	fs::create_symlink("a", _root / "g_inside_folder");
	fs::create_symlink("nothing", _root / "h_dangling");
	OpenRoot();
	const std::vector<Seen> expected = {
		{"preset://a", TYPE_FOLDER, ""},
		{"preset://a/f_inside_file", TYPE_ITEM, "Object Preset"},
		{"preset://a/item.hld", TYPE_ITEM, "Object Preset"},
		{"preset://g_inside_folder", TYPE_FOLDER, ""},
		{"preset://g_inside_folder/f_inside_file", TYPE_ITEM, "Object Preset"},
		{"preset://g_inside_folder/item.hld", TYPE_ITEM, "Object Preset"},
	};
	EXPECT_EQ(Walk(), expected);
}

TEST_F(ContentBrowserTest, RefusesWhatIsNoFolder)
{
	File("file.hld", "File Preset\n");
	const std::vector<std::tuple<std::string, std::string>> cases = {
		{(_root / "nowhere").string(), "no such folder"},
		{(_root / "file.hld").string(), "not a folder"},
	};
	for (const auto& [path, reason] : cases)
	{
		OpenRoot();
		std::string error;
		EXPECT_FALSE(Open(path, &error)) << path;
		EXPECT_EQ(error, "browser " + path + ": " + reason);
		// The browser that was open before is closed: it has no roots.
		EXPECT_FALSE(IsOpen());
		EXPECT_EQ(Root(0), nullptr);
	}
}

TEST_F(ContentBrowserTest, RefusesLinksThatRepeatAFolderTooOften)
{
	// Each level links twice to the next: 2 to the 12th paths through links that never loop.
	const int levels = 12;
	for (int level = 0; level < levels; ++level)
	{
		Folder("l" + std::to_string(level));
		for (const char* link : {"a", "b"})
			fs::create_symlink("../l" + std::to_string(level + 1), _root / ("l" + std::to_string(level)) / link);
	}
	Folder("l" + std::to_string(levels));
	std::string error;
	EXPECT_FALSE(Open(_root.string(), &error, 1000));
	EXPECT_NE(error.find("more than 1000 files and folders"), std::string::npos) << error;
	EXPECT_EQ(Root(0), nullptr);
}

TEST_F(ContentBrowserTest, RefusesFoldersNestedTooDeep)
{
	std::string path;
	for (int level = 0; level <= MAX_DEPTH; ++level)
		path += (level == 0 ? "" : "/") + std::string("d");
	Folder(path);
	std::string error;
	EXPECT_FALSE(Open(_root.string(), &error));
	EXPECT_NE(error.find("nest deeper than"), std::string::npos) << error;
	EXPECT_EQ(Root(0), nullptr);
}

namespace CB = hld::LibContentBrowser;
using ostrid::Int;

const unsigned char* HostTable()
{
	return reinterpret_cast<const unsigned char*>(libraries::HostTableOf(CB::ID));
}

// The sub-table pointer the host's table holds at `pointerOffset`.
const unsigned char* SubTableAt(Int pointerOffset)
{
	const unsigned char* sub;
	std::memcpy(&sub, HostTable() + pointerOffset, sizeof(sub));
	return sub;
}

template <typename Function>
Function EntryAt(const unsigned char* table, Int offset)
{
	Function function;
	std::memcpy(&function, table + offset, sizeof(function));
	return function;
}

// The function the host's table, or one of its sub-tables, holds for an entry.
#define CB_ENTRY(Ident) (EntryAt<CB::Ident##_Entry::Function>(HostTable(), CB::OFFSET_##Ident))
#define CB_SUBENTRY(Sub, Ident)                                                                                        \
	(EntryAt<CB::Sub::Ident##_Entry::Function>(SubTableAt(CB::Sub::POINTER_OFFSET), CB::Sub::OFFSET_##Ident))

// A String the plug-in holds: one slot.
struct StringSlot
{
	ostrid::StringObject* slot = nullptr;
	~StringSlot()
	{
		if (slot != nullptr)
			ReleaseString(slot);
	}
	ostrid::String* Get() { return reinterpret_cast<ostrid::String*>(&slot); }
	std::string Text() const { return TextOf(slot); }
};

// A location as a plug-in holds one: the library's word, a Filename and a String.
struct Url
{
	std::array<void*, 3> words{};
	BrowserUrl* Get() { return reinterpret_cast<BrowserUrl*>(words.data()); }
};

TEST_F(ContentBrowserTest, ThroughTheTableAPluginWalksNamesAndLocatesNodes)
{
	Presets();
	OpenRoot();
	const Counts before = Snapshot();
	BrowserNode* studio = CB_SUBENTRY(Globals, GetRootNode)(2);
	BrowserNode* deep = CB_SUBENTRY(Navigation, GetChildNode)(studio);
	BrowserNode* scene = CB_SUBENTRY(Navigation, GetNextNode)(deep);
	ASSERT_NE(scene, nullptr);
	EXPECT_EQ(CB_SUBENTRY(Navigation, GetNextNode)(scene), nullptr);
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetTypeCode)(scene), TYPE_ITEM);
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetTypeCode)(deep), TYPE_FOLDER);
	StringSlot typeName;
	CB_SUBENTRY(NodeInfo, GetTypeName)(scene, typeName.Get(), 1);
	EXPECT_EQ(typeName.Text(), "File Preset");

	// A location is empty until the library fills it; a copy holds the same; each frees what it holds.
	Url url;
	Url copy;
	CB_SUBENTRY(Location, Init)(url.Get());
	CB_SUBENTRY(Location, Init)(copy.Get());
	StringSlot text;
	CB_SUBENTRY(Location, GetString)(url.Get(), text.Get());
	EXPECT_EQ(text.Text(), "");
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetUrl)(scene, url.Get(), 0), 1);
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetUrl)(deep, url.Get(), 0), 1); // the second fill frees the first
	CB_SUBENTRY(Location, CopyFrom)(copy.Get(), url.Get());
	CB_SUBENTRY(Location, GetString)(copy.Get(), text.Get());
	EXPECT_EQ(text.Text(), "preset://studio/deep");
	CB_SUBENTRY(Location, Free)(url.Get());
	CB_SUBENTRY(Location, Free)(copy.Get());
	EXPECT_EQ(url.words[0], nullptr);

	std::string error;
	EXPECT_FALSE(CountsBack(before, &error));
	CB_ENTRY(RetainNode)(scene);
	for (BrowserNode* node : {studio, deep, scene, scene})
		CB_ENTRY(ReleaseNode)(node);
	EXPECT_TRUE(CountsBack(before, &error)) << error;
	// HostTest's leak check sees that every location block went.
}

TEST_F(ContentBrowserTest, AStrayNodeIsAnsweredNeutrallyAndReported)
{
	Presets();
	OpenRoot();
	int stray = 0;
	BrowserNode* node = reinterpret_cast<BrowserNode*>(&stray);
	Url url;
	CB_SUBENTRY(Location, Init)(url.Get());
	StringSlot typeName;
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetTypeCode)(node), 0);
	CB_SUBENTRY(NodeInfo, GetTypeName)(node, typeName.Get(), 1);
	EXPECT_EQ(CB_SUBENTRY(NodeInfo, GetUrl)(node, url.Get(), 0), 0);
	EXPECT_EQ(CB_SUBENTRY(Navigation, GetChildNode)(node), nullptr);
	CB_ENTRY(ReleaseNode)(node);
	EXPECT_EQ(typeName.Text(), "");
	EXPECT_EQ(url.words[0], nullptr);
	EXPECT_EQ(Traps().size(), 5u);
	ClearTraps();
	// A null node is no fault: there is simply none.
	EXPECT_EQ(CB_SUBENTRY(Navigation, GetNextNode)(nullptr), nullptr);
	EXPECT_TRUE(Traps().empty());
}

TEST_F(ContentBrowserTest, AWithheldSubTableIsANullPointerUntilReset)
{
	const std::vector<std::tuple<SubTable, Int>> tables = {
		{SubTable::Globals, CB::Globals::POINTER_OFFSET},
		{SubTable::Location, CB::Location::POINTER_OFFSET},
		{SubTable::Navigation, CB::Navigation::POINTER_OFFSET},
		{SubTable::NodeInformation, CB::NodeInfo::POINTER_OFFSET},
		{SubTable::Further, CB::NodeFunctions::POINTER_OFFSET},
	};
	for (const auto& [table, offset] : tables)
	{
		Withhold(table);
		for (const auto& [other, otherOffset] : tables)
			EXPECT_EQ(SubTableAt(otherOffset) == nullptr, other == table) << otherOffset << " with " << offset;
		EXPECT_TRUE(Withheld(table));
		Reset();
		EXPECT_NE(SubTableAt(offset), nullptr) << offset;
	}
}

TEST_F(ContentBrowserTest, UnplayedEntriesAndTheDispatcherRecordTheirCalls)
{
	void* handle = nullptr;
	EXPECT_EQ(CB_SUBENTRY(Globals, Dispatch)(nullptr, &handle, 14, 1, 2, 3), 0);
	EXPECT_EQ(CB_SUBENTRY(Navigation, Entry40)(nullptr, 0, 0, 0), 0);
	EXPECT_EQ(CB_SUBENTRY(NodeFunctions, Entry104)(nullptr, 0, 0), nullptr);
	StringSlot name;
	EXPECT_FALSE(CB_SUBENTRY(NodeInfo, Entry40)(nullptr, 0x80000000, name.Get()));
	const std::vector<std::tuple<std::string, long long, long long>> expected = {
		{"globals", 128, 14}, {"navigation", 40, 0}, {"further", 104, 0}, {"nodeinfo", 40, 0}};
	std::vector<std::tuple<std::string, long long, long long>> calls;
	for (const Call& call : Calls())
		calls.emplace_back(call.table, call.offset, call.selector);
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(handle, nullptr);
}

} // namespace
} // namespace standin::testing
