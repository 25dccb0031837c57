// The host's content browser over a scratch folder: the tree it shows, its locations and type names, the counting of
// nodes, links that lead outside or back up, and folders it refuses.
#include "contentbrowser.h"

#include <gtest/gtest.h>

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

class ContentBrowserTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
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

} // namespace
} // namespace standin::testing
