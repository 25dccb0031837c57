// The host's file system through the bridge: directories listed and created on the real file system, and the two
// directories a plug-in asks the host for.
#include "hld_browsefiles.h"
#include "hld_filename.h"
#include "hld_filesystem.h"

#include "bridgetest.h"

#include <fstream>

namespace
{

using bridgetest::BridgeTest;
using bridgetest::PatchedTable;
using bridgetest::ScratchDirectory;
using bridgetest::Text;

// Each test gets its own scratch directory. In builds a Filename inside that directory, and Touch
// writes a one-character file there.
class FileSystemTest : public BridgeTest
{
protected:
	ScratchDirectory _directory;

	Filename In(const std::string& name) const { return Filename((_directory / name).c_str()); }

	void Touch(const std::string& name) const { std::ofstream(_directory / name) << "x"; }
};

TEST_F(FileSystemTest, BrowseFilesListsADirectory)
{
	// The files are created out of name order, so the expected listing checks that BrowseFiles
	// returns entries sorted by name, with the subdirectory included.
	Touch("frame_0002.rvx");
	Touch("frame_0001.rvx");
	std::filesystem::create_directory(_directory / "sub");

	BrowseFiles* browse = BrowseFiles::Alloc();
	ASSERT_NE(browse, nullptr);
	browse->Init(Filename(_directory.Path().c_str()), 1);
	std::vector<std::string> names;
	while (browse->GetNext())
		names.push_back(Text(browse->GetFilename().GetString()));
	EXPECT_EQ(names, (std::vector<std::string>{"frame_0001.rvx", "frame_0002.rvx", "sub"}));
	// Once the listing is exhausted, further GetNext calls keep returning false instead of
	// starting over.
	EXPECT_FALSE(browse->GetNext()) << "and stays at the end";

	// The same BrowseFiles object can be initialised again. A directory that does not exist gives
	// an empty listing rather than an error.
	browse->Init(In("missing"), 1);
	EXPECT_FALSE(browse->GetNext()) << "a directory that is not there has no entries";
	BrowseFiles::Free(browse);
	// Free takes the pointer by reference and sets it to null.
	EXPECT_EQ(browse, nullptr);
}

TEST_F(FileSystemTest, FileExistsTellsFilesFromDirectories)
{
	Touch("frame.rvx");
	// Each row names an entry, says whether it is asked about as a directory, and gives the
	// expected answer. An empty name means the scratch directory itself, so it exists as a
	// directory but not as a file, and a file asked about as a directory reads as missing.
	struct Case
	{
		const char* name;
		bool directory;
		bool exists;
	} cases[] = {
		{"frame.rvx", false, true}, {"frame.rvx", true, false}, {"", true, true},
		{"", false, false},         {"missing", false, false},  {"missing", true, false},
	};
	for (const Case& c : cases)
	{
		const Filename name = c.name[0] != 0 ? In(c.name) : Filename(_directory.Path().c_str());
		EXPECT_EQ(GeFileExists(name, c.directory), c.exists) << "'" << c.name << "' as directory " << c.directory;
	}
	// A default-constructed, empty Filename is expected to report that nothing exists.
	EXPECT_FALSE(GeFileExists(Filename()));
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveCreatesTheMissingAncestorsOutermostFirst)
{
	std::filesystem::create_directory(_directory / "present");
	// The created list gives, in order, the directories the host records as made. "a/b/c" must
	// create "a" first and "c" last. "present" already exists, so the call succeeds while creating
	// nothing.
	struct Case
	{
		const char* name;
		bool answer;
		std::vector<std::string> created;
	} cases[] = {
		{"present/last", true, {"present/last"}},
		{"a/b/c", true, {"a", "a/b", "a/b/c"}},
		{"present", true, {}},
	};
	for (const Case& c : cases)
	{
		// The record of created directories is cleared before each row, so a row sees only the
		// directories its own call made.
		standin::files::Reset();
		EXPECT_EQ(GeCreateDirectoryRecursive(In(c.name)), c.answer) << c.name;
		std::vector<std::string> expected;
		for (const std::string& name : c.created)
			expected.push_back(_directory / name);
		EXPECT_EQ(standin::files::CreatedDirectories(), expected) << c.name;
		EXPECT_TRUE(std::filesystem::is_directory(_directory / c.name)) << c.name;
	}
	// A bare relative name has no parent to walk up to, so the recursive call fails.
	EXPECT_FALSE(GeCreateDirectoryRecursive(Filename("relative"))) << "a path without a parent";
	EXPECT_FALSE(GeCreateDirectory(In("present"))) << "an existing directory is not created again";
}

// A FileExists entry that reports every path as missing, whatever is asked.
ostrid::Bool SeesNothing(const Filename*, ostrid::Bool)
{
	return false;
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveStopsAtARootItsHostCannotSee)
{
	// The host's table is copied, one entry is patched, and the bridge is re-initialised on the
	// copy, so later calls go through the patch. The patched table must stay alive for as long as
	// those calls run.
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, FileExists, &SeesNothing);
	hld::InitOS(patched.Get());
	// When even the root reads as missing, the walk up has no existing ancestor to stop at, so
	// both the root and a child of it fail.
	EXPECT_FALSE(GeCreateDirectoryRecursive(Filename("/")));
	EXPECT_FALSE(GeCreateDirectoryRecursive(Filename("/nowhere")));
}

TEST_F(FileSystemTest, StartupPathIsTheHostsStartupDirectory)
{
	standin::files::SetStartupPath("/opt/halden/23");
	EXPECT_EQ(Text(GeGetStartupPath().GetString()), "/opt/halden/23");
}

TEST_F(FileSystemTest, PathQueriesAnswerTheHostsDirectoryOfTheKind)
{
	standin::files::SetHostDirectory(3, "/opt/halden/library");
	standin::files::SetHostDirectory(8, "/home/user/halden");
	EXPECT_EQ(Text(GeGetPath(3).GetString()), "/opt/halden/library");
	EXPECT_EQ(Text(GeGetPath8().GetString()), "/home/user/halden");
	// Directory kind 4 was never given to the host, so its path is expected to be empty.
	EXPECT_FALSE(GeGetPath(4).IsPopulated()) << "a kind the host has no directory for";
}

TEST_F(FileSystemTest, PluginPathIsTheDirectoryOfThePathTheHostGave)
{
	EXPECT_FALSE(GeGetPluginPath().IsPopulated()) << "before the host gave a path";

	Filename library("/opt/halden/plugins/reverix/reverix.so");
	// HLDMAIN_INITSYS passes the library path as the last argument. The plug-in path is that
	// path's directory, and it is expected to be empty again after HLDMAIN_END.
	ASSERT_EQ(hld_main(HLDMAIN_INITSYS, _host.Get(), nullptr, &library), 1);
	EXPECT_EQ(Text(GeGetPluginPath().GetString()), "/opt/halden/plugins/reverix");
	EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);

	EXPECT_FALSE(GeGetPluginPath().IsPopulated()) << "after the last end message";
}

} // namespace
