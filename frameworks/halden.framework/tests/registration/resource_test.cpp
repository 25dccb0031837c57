// Plug-in resources: the resource directory of both library layouts, strings loaded with and without "#"
// parameters, and when the host is asked for the data.
#include "hld_resource.h"

#include "registrationtest.h"
#include "filenodes.h"
#include "files.h"
#include "hld_basecontainer.h"
#include "hld_filename.h"
#include "libraries.h"
#include "registry.h"
#include "resources.h"
#include "values.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using bridgetest::Text;
using registrationtest::RegistrationTest;

// Answers the text of the path held by the Filename's underlying object, so the expectations can
// compare plain std::strings.
std::string PathText(const Filename& name)
{
	return standin::PathOf(name.Object());
}

// Each test in this fixture can load the global `resource` or register files, and the teardown
// undoes both before the base fixture removes the scratch directory and clears path_storage.
class ResourceTest : public RegistrationTest
{
protected:
	void TearDown() override
	{
		// Freeing first keeps a string table loaded by one test from answering GeLoadString in the
		// next one.
		FreeResource();
		standin::files::Reset();
		RegistrationTest::TearDown();
	}

	// The description library replaced by `table`, or the host's own back for null. Library tables go to the host,
	// not to the test's library, so that the host's own stays for good.
	void SubstituteDescriptionLibrary(void* table)
	{
		// The current library is set to 0 for the change, so Substitute and Reinstall act on the
		// host's tables, and it is set back to TEST_LIBRARY right after.
		standin::registry::SetCurrentLibrary(0);
		if (table != nullptr)
			standin::libraries::Substitute(hld::LibDescription::ID, table);
		else
			standin::libraries::Reinstall(hld::LibDescription::ID);
		standin::registry::SetCurrentLibrary(TEST_LIBRARY);
		// Clearing the cached description table makes the next call look the library up again, so
		// it finds the substitute, or the host's own table once more.
		hld::LibDescription::cache.store(nullptr);
	}

	// A resource directory holding a string table.
	std::string StringDirectory(const std::string& name, const std::string& table)
	{
		// Writes <name>/strings.txt and answers the folder, not the file: for "res" that is
		// "<scratch>/res", the path that Init expects.
		WriteFile(name + "/strings.txt", table);
		return Directory() + "/" + name;
	}
};

TEST_F(ResourceTest, TheDirectoryDependsOnWhereThePluginFolderLies)
{
	// `directory` is the exact text GeGetPluginResourcePath must answer, with "" meaning no
	// directory.
	struct Case
	{
		const char* layout;
		const char* library; // null: no path stored
		const char* directory;
	} cases[] = {
		{"folder below plugins", "/start/plugins/patchloft/patchloft.vpm64", "/start/plugins/patchloft/res"},
		{"folder in the start-up directory", "/start/patchloft/patchloft.vpm64", "/start/resource/modules/patchloft"},
		{"every suffix removed", "/start/patchloft/patchloft.x86.vpm64", "/start/resource/modules/patchloft"},
		{"no plug-in path", nullptr, ""},
		{"a plug-in path the plug-in could not keep", "", ""},
	};
	// The start-up path is the root of the second layout: a plug-in folder lying directly in it
	// maps to /start/resource/modules/<folder>. A folder below "plugins" keeps its own res folder.
	standin::files::SetStartupPath("/start");
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.layout);
		// The null case leaves path_storage null, while the "" case stores an empty path. Both
		// must answer "".
		const Filename library(c.library != nullptr ? c.library : "");
		hld::path_storage = c.library != nullptr ? const_cast<Filename*>(&library) : nullptr;
		EXPECT_EQ(PathText(GeGetPluginResourcePath()), c.directory);
		hld::path_storage = nullptr;
	}
}

TEST_F(ResourceTest, ParametersReplaceThePlaceholdersInOrder)
{
	// The reader skips the comment line and the blank line. Entry 6 stores its quotes as \"
	// escapes.
	const std::string directory = StringDirectory("res", "// placeholders\n"
														 "1 \"# and #\"\n"
														 "2 \"only #\"\n"
														 "3 \"# then #\"\n"
														 "\n"
														 "4 \"#-#-#-#\"\n"
														 "5 \"no placeholder\"\n"
														 "6 \"say \\\"#\\\"\"\n");
	// This loads the global `resource` that GeLoadString reads from. The fixture's TearDown frees
	// it.
	ASSERT_TRUE(resource.Init(Filename(directory.c_str()), true));
	// As the cases show, more parameters than placeholders give "", while fewer leave the later #
	// marks unchanged. A # that arrives inside a parameter is never substituted again.
	struct Case
	{
		const char* name;
		Int32 id;
		std::vector<std::string> parameters;
		std::string text;
	} cases[] = {
		{"two parameters", 1, {"A", "B"}, "A and B"},
		{"one placeholder too few", 2, {"A", "B"}, ""},
		{"a placeholder inside a parameter stays text", 3, {"x#", "B"}, "x# then B"},
		{"a parameter of placeholders only", 3, {"##", "B"}, "## then B"},
		{"an empty parameter", 1, {"", "B"}, " and B"},
		{"four parameters", 4, {"1", "2", "3", "4"}, "1-2-3-4"},
		{"fewer parameters than placeholders", 4, {"a"}, "a-#-#-#"},
		{"no placeholder at all", 5, {"A"}, ""},
		{"quotes in the table", 6, {"hi"}, "say \"hi\""},
		{"an id the table does not hold", 99, {"A"}, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<String> p;
		for (const std::string& parameter : c.parameters)
			p.emplace_back(parameter.c_str());
		String text;
		// The overload is chosen by the number of parameters, and the default covers four. Every
		// case gives at least one parameter, so p[0] always exists.
		switch (p.size())
		{
			case 1:
				text = GeLoadString(c.id, p[0]);
				break;
			case 2:
				text = GeLoadString(c.id, p[0], p[1]);
				break;
			case 3:
				text = GeLoadString(c.id, p[0], p[1], p[2]);
				break;
			default:
				text = GeLoadString(c.id, p[0], p[1], p[2], p[3]);
		}
		EXPECT_EQ(Text(text), c.text);
	}
	EXPECT_EQ(Text(GeLoadString(1)), "# and #") << "the loaded string is not changed by a substitution";
}

TEST_F(ResourceTest, WithoutDataEveryStringIsTheHostsEmptyOne)
{
	// No string table is loaded, and the list of collected warnings stays empty.
	EXPECT_FALSE(resource.Init(Filename((Directory() + "/missing").c_str()), true));
	EXPECT_TRUE(standin::resources::TakeUnreadable().empty()) << "a missing resource directory is no warning";
	// Without data, GeLoadString answers a reference to the host's single empty string, so the
	// addresses are equal.
	EXPECT_EQ(&GeLoadString(1), &hld::StringFunctions::EmptyString());
	EXPECT_EQ(GeLoadString(1).Object(), nullptr);
	EXPECT_EQ(GeLoadString(1, String("A")).Object(), nullptr);
}

// Once a request has failed, a GeResource does not ask the host again until Free is called. Once a
// request has succeeded, Init keeps answering true.
TEST_F(ResourceTest, TheHostIsAskedOnceUntilTheResourceIsFreed)
{
	const std::string missing = Directory() + "/missing";
	const std::string present = StringDirectory("present", "1 \"loaded\"\n");
	GeResource local;
	EXPECT_FALSE(local.Init(Filename(missing.c_str()), true));
	EXPECT_FALSE(local.Init(Filename(present.c_str()), true)) << "a failed request is not repeated";
	// Neither failed request left an open handle.
	EXPECT_EQ(standin::resources::LiveHandles(), 0);

	local.Free();
	ASSERT_TRUE(local.Init(Filename(present.c_str()), true)) << "after Free the host is asked again";
	EXPECT_EQ(Text(local.LoadString(1)), "loaded");
	// The loaded data stays, so Init answers true even for the missing directory and opens no
	// second handle.
	EXPECT_TRUE(local.Init(Filename(missing.c_str()), true));
	EXPECT_EQ(standin::resources::LiveHandles(), 1);

	local.Free();
	EXPECT_EQ(standin::resources::LiveHandles(), 0);
	// After Free, LoadString falls back to the host's empty string.
	EXPECT_EQ(&local.LoadString(1), &hld::StringFunctions::EmptyString());
}

// Used both at the start of a table, where it is skipped, and at the start of a later line, where
// that line is refused.
#define BYTE_ORDER_MARK "\xEF\xBB\xBF"

// The host's warning is the reader's message: the file, the line and what is wrong with it.
TEST_F(ResourceTest, AStringTableWithAMistakeGivesNoDataAndAWarning)
{
	struct Case
	{
		const char* table;
		std::string warning;
	} cases[] = {
		{"1 unquoted\n", ":1: not <id> \"<text>\""},
		{"// first\n1 \"open\n", ":2: not <id> \"<text>\""},
		{"x \"no id\"\n", ":1: not <id> \"<text>\""},
		{"1 \"one\"\n1 \"twice\"\n", ":2: id 1 given twice"},
		{"1 \"bad escape \\q\"\n", ":1: not <id> \"<text>\""},
		{"1 \"one\"\n" BYTE_ORDER_MARK "2 \"a byte-order mark past the start\"\n", ":2: not <id> \"<text>\""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.table);
		GeResource local;
		// Every case rewrites the strings.txt of the same "broken" folder.
		const std::string directory = StringDirectory("broken", c.table);
		EXPECT_FALSE(local.Init(Filename(directory.c_str()), true));
		EXPECT_EQ(standin::resources::TakeUnreadable(),
				  std::vector<std::string>{directory + "/strings.txt" + c.warning});
	}
}

TEST_F(ResourceTest, AResourceDirectoryWithoutItsStringTableGivesAWarning)
{
	// The folder holds only a bitmap, so strings.txt cannot be opened, and the warning carries the
	// system's message.
	WriteFile("bare/Oicon.tif", "bitmap 1 1 rgb\nffffff\n");
	GeResource local;
	EXPECT_FALSE(local.Init(Filename((Directory() + "/bare").c_str()), true));
	EXPECT_EQ(standin::resources::TakeUnreadable(),
			  std::vector<std::string>{"cannot read " + Directory() + "/bare/strings.txt: No such file or directory"});
}

// A string table is read only from a regular file of at most 16 MB: anything else is refused at once with the host's
// warning naming the file and what is wrong, and the plug-in gets no data. One of exactly 16 MB is read (and its line
// of zero bytes refused).
TEST_F(ResourceTest, AStringTableThatIsNoRegularFileOrTooLargeGivesAWarningAtOnce)
{
	using filenodes::Node;
	using filenodes::Case;
	// For example, "at_limit" is 16 << 20 = 16777216 bytes. It passes the size check, and its
	// first line of zero bytes is refused, while 16777217 bytes is refused before reading.
	const Case cases[] = {
		{"at_limit", Node::SPARSE, std::int64_t{16} << 20, ":1: not <id> \"<text>\""},
		{"over", Node::SPARSE, (std::int64_t{16} << 20) + 1,
		 ": it is 16777217 bytes, more than the 16 MB a string table may be"},
		{"far_over", Node::SPARSE, std::int64_t{5} << 30, ": it is 5 GB, more than the 16 MB a string table may be"},
		{"fifo", Node::FIFO, 0, ": it is a FIFO, not a regular file"},
		{"folder", Node::DIRECTORY, 0, ": it is a directory, not a regular file"},
		{"link", Node::LINK_TO_FIFO, 0, ": it is a FIFO, not a regular file"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string table = Directory() + "/" + c.name + "/strings.txt";
		// Make creates a node of the given kind at the table's path, with the given size for
		// SPARSE.
		filenodes::Make(table, c.node, c.size);
		GeResource local;
		EXPECT_FALSE(local.Init(Filename((Directory() + "/" + c.name).c_str()), true));
		// Only a file that reaches the line reader gets the ":1:" form, with the path right before
		// the line number. A refusal before reading is prefixed "cannot read ".
		const std::string prefix = c.reason.starts_with(":1:") ? table : "cannot read " + table;
		EXPECT_EQ(standin::resources::TakeUnreadable(), std::vector<std::string>{prefix + c.reason});
		// A refused file leaves no handle open.
		EXPECT_EQ(standin::resources::LiveHandles(), 0);
	}
}

TEST_F(ResourceTest, AByteOrderMarkStartingTheStringTableIsNoPartOfIt)
{
	const std::string directory = StringDirectory("marked", BYTE_ORDER_MARK "1 \"first\"\n2 \"second\"\n");
	GeResource local;
	ASSERT_TRUE(local.Init(Filename(directory.c_str()), true));
	EXPECT_EQ(Text(local.LoadString(1)), "first");
	EXPECT_EQ(Text(local.LoadString(2)), "second");
	// The mark at the start gives no warning.
	EXPECT_TRUE(standin::resources::TakeUnreadable().empty());
}

// A description resource in the host's own syntax declares the kind of each value element, by id, as the container
// value type it is stored as: Int32 15, Float 19, vector 24, string 130, file name 131, link 133. The options of an
// element are skipped, however deep, while the elements of containers and groups are read at any depth. A file with a
// mistake declares nothing and says where the mistake is.
TEST_F(ResourceTest, ADescriptionResourceDeclaresTheKindOfEachValueElement)
{
	struct Case
	{
		const char* name;
		const char* text;
		std::map<int, int> kinds;
		// `kinds` maps each id to its container value type. An empty `kinds` together with an
		// error means the file declared nothing.
		std::string error; // after the path; empty when the file is read
	} cases[] = {
		{"every keyword",
		 "CONTAINER Otest\n{\n\tNAME Otest;\n\tINCLUDE Obase;\n\tGROUP ID_OBJECTPROPERTIES\n\t{\n"
		 "\t\tLONG 1101 { CYCLE { 0; 1; } }\n\t\tBOOL 1103 { }\n\t\tREAL 1105 { UNIT DEGREE; MIN 0; }\n"
		 "\t\tVECTOR 1106 { }\n\t\tSTRING 1107 { }\n\t\tLINK 1104 { }\n\t\tFILENAME 1118 { SAVE; }\n"
		 "\t\tBUTTON 1114 { }\n\t\tBITMAPBUTTON 1116 { }\n\t\tSEPARATOR { LINE; }\n"
		 "\t\tBOOL 4000 { } BOOL 4001 { }\n\t}\n}\n",
		 {{1101, 15},
		  {1103, 15},
		  {1105, 19},
		  {1106, 24},
		  {1107, 130},
		  {1104, 133},
		  {1118, 131},
		  {4000, 15},
		  {4001, 15}},
		 ""},
		{"comments",
		 "// LONG 1 { }\nCONTAINER Otest // BOOL 2 { }\n{\n\tREAL 3 {}// VECTOR 4 { }\n\tLINK 5;//}\n}\n",
		 {{3, 19}, {5, 133}},
		 ""},
		{"options of any depth are skipped",
		 "CONTAINER Otest { LONG 1 { CYCLE { 0; LONG 2 { }; } LINK 3; } REAL 4 { } }",
		 {{1, 15}, {4, 19}},
		 ""},
		{"groups of any depth are read",
		 "CONTAINER Otest { GROUP 500 { GROUP { STRING 1 { } } GROUP ID_INNER { BOOL 2; } } VECTOR 3 { } }",
		 {{1, 130}, {2, 15}, {3, 24}},
		 ""},
		{"no elements", "CONTAINER Otest\n{\n\tNAME Otest;\n\tINCLUDE Obase;\n}\n", {}, ""},
		{"a closing brace too many", "CONTAINER Otest\n{\n\tLONG 1 { }\n}\n}\n", {}, ":5: } closes no {"},
		{"a container not closed", "CONTAINER Otest\n{\n\tGROUP\n\t{\n\t\tLONG 1 { }\n}\n", {}, ":2: { is not closed"},
		{"options not closed", "CONTAINER Otest\n{\n}\nLONG 1 { CYCLE { 0; }\n", {}, ":4: { is not closed"},
		{"a keyword without its id",
		 "CONTAINER Otest\n{\n\tLONG 1 { }\n\tBOOL { }\n}\n",
		 {},
		 ":4: BOOL is not followed by its id"},
		{"a named id", "CONTAINER Otest\n{\n\tREAL ID_ANGLE { }\n}\n", {}, ":3: REAL is not followed by its id"},
		{"a keyword at the end", "CONTAINER Otest { }\nLINK", {}, ":2: LINK is not followed by its id"},
		{"an id given twice", "CONTAINER Otest\n{\n\tLONG 7 { }\n\tREAL 7 { }\n}\n", {}, ":4: id 7 given twice"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Every case rewrites the same Otest.res file.
		WriteFile("declared/description/Otest.res", c.text);
		// The map starts with an entry for id 99 that no expectation holds, so each check shows
		// that the reader replaces the map and does not add to it. On failure the map is left
		// empty.
		std::map<int, int> kinds{{99, 15}};
		std::string error;
		// The call answers true exactly when no error is expected.
		EXPECT_EQ(standin::resources::ReadDescriptionKinds(Directory() + "/declared", "Otest", &kinds, &error),
				  c.error.empty());
		EXPECT_EQ(kinds, c.kinds);
		EXPECT_EQ(error, c.error.empty() ? "" : Directory() + "/declared/description/Otest.res" + c.error);
	}
	// A plug-in need not give a description resource, and only .res files are read.
	WriteFile("declared/description/Oother.txt", "1 Int32\n");
	// A name with no .res file counts as no description at all: the call succeeds, empties the map
	// and leaves the error empty.
	std::map<int, int> kinds{{99, 15}};
	std::string error;
	EXPECT_TRUE(standin::resources::ReadDescriptionKinds(Directory() + "/declared", "Oother", &kinds, &error));
	EXPECT_TRUE(kinds.empty());
	EXPECT_EQ(error, "");
}

// The host's menu resource for the menu search: the container the test built, and the name it was asked for.
BaseContainer* g_menu = nullptr;
std::string g_menuName;

// Takes the place of the host's GetMenuResource: it records the menu name asked for and answers
// the container that the test built.
BaseContainer* TestMenuResource(const String* name)
{
	g_menuName = Text(*name);
	return g_menu;
}

TEST_F(ResourceTest, MenuSearchesFindSubMenusByTitleAndCommandsByText)
{
	// `menu` holds `plugins` at id 1, which has the title "Plugins" at id 4, a command and `deep`
	// at id 5. It also holds its own command at id 3 and `other` at id 2.
	BaseContainer deep;
	deep.SetString(3, String("Deep command"));
	BaseContainer plugins;
	plugins.SetString(4, String("Plugins"));
	plugins.SetString(3, String("Probe command"));
	plugins.SetContainer(5, deep);
	BaseContainer other;
	other.SetString(3, String("Other command"));
	BaseContainer menu;
	menu.SetContainer(1, plugins);
	menu.SetString(3, String("Top command"));
	menu.SetContainer(2, other);

	struct Case
	{
		const char* text;
		bool found;
	} cases[] = {
		{"Top command", true},   {"Probe command", true}, {"Deep command", true},
		{"Other command", false}, {"Plugins", false},      {"Top", false},
	};
	// The cases show which entries a search finds. Commands at id 3 are found in the menu and in
	// the containers at ids 1 and 5, but not in the one at id 2. A title is never found, and
	// neither is a partial text.
	for (const Case& c : cases)
		EXPECT_EQ(SearchMenuResource(&menu, String(c.text)), c.found) << c.text;

	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeResourceFunctions, GetMenuResource, &TestMenuResource);
	hld::InitOS(patched.Get());
	g_menu = &menu;
	const GeData* subMenu = SearchPluginSubMenu(String("Plugins"));
	// The plug-in menu searches ask the host for the menu named "M_EDITOR".
	EXPECT_EQ(g_menuName, "M_EDITOR");
	ASSERT_NE(subMenu, nullptr);
	EXPECT_EQ(Text(subMenu->GetContainer()->GetString(3)), "Probe command");
	EXPECT_EQ(SearchPluginSubMenu(String("Top command")), nullptr) << "a command is no sub-menu";

	const GeData* command = SearchPluginMenuResource(String("Top command"));
	ASSERT_NE(command, nullptr);
	EXPECT_EQ(Text(command->GetString()), "Top command");
	// Given a menu, SearchPluginMenuResource also finds a sub-menu by its title, and answers the
	// same entry that SearchPluginSubMenu found.
	EXPECT_EQ(SearchPluginMenuResource(String("Plugins"), &menu), subMenu);
	EXPECT_EQ(SearchPluginMenuResource(String("Deep command")), nullptr) << "only the menu's own entries";
	// Resetting the global and rebinding keep later tests from reaching the patched entry.
	g_menu = nullptr;
	hld::InitOS(_host.Get());
}

// A description library that keeps what Register was given.
struct Registered
{
	Int32 id;
	std::string name;
	void* resource;
};
std::vector<Registered> g_registered;

// Fills the single entry of the library table, so a call to RegisterDescription arrives here. It
// records its arguments and reports success.
Bool RecordDescription(Int32 id, const String* name, void* resourceData)
{
	g_registered.push_back({id, Text(*name), resourceData});
	return true;
}

TEST_F(ResourceTest, RegisterDescriptionPassesTheGlobalResourceUnlessGivenOne)
{
	ASSERT_TRUE(resource.Init(Filename(StringDirectory("res", "1 \"one\"\n").c_str()), true));
	struct
	{
		hld::HLDLibrary header;
		// The header is followed by one entry, the address of RecordDescription.
		void* entries[1];
	} library{{1, 16}, {reinterpret_cast<void*>(&RecordDescription)}};
	g_registered.clear();
	SubstituteDescriptionLibrary(&library);
	// Any pointer other than the global handle will do here. RecordDescription only stores it.
	auto* given = reinterpret_cast<LocalResource*>(&library);
	EXPECT_TRUE(RegisterDescription(1000200, String("Oprobe")));
	EXPECT_TRUE(RegisterDescription(1000201, String("Oother"), given));
	// The host's library is restored before the assertions, because a failing ASSERT would return
	// without restoring it.
	SubstituteDescriptionLibrary(nullptr);

	ASSERT_EQ(g_registered.size(), 2u);
	EXPECT_EQ(g_registered[0].id, 1000200);
	EXPECT_EQ(g_registered[0].name, "Oprobe");
	EXPECT_EQ(g_registered[0].resource, resource.GetHandle());
	EXPECT_EQ(g_registered[1].resource, given);

	// Lookups now report the description library as missing, and the cleared cache forces such a
	// lookup, so RegisterDescription answers false.
	standin::registry::AnswerMissing(hld::LibDescription::ID, REGISTRYTYPE_LIBRARY, true);
	hld::LibDescription::cache.store(nullptr);
	EXPECT_FALSE(RegisterDescription(1000202, String("Omissing")));
	standin::registry::AnswerMissing(hld::LibDescription::ID, REGISTRYTYPE_LIBRARY, false);
}

} // namespace
