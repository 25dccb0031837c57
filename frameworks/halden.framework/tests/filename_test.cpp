// File names: values over a host object, copied through the host, taken apart and joined by it.
#include "hld_filename.h"

#include "bridgetest.h"
#include "memory.h"

#include <memory>

namespace
{

using bridgetest::BridgeTest;
using bridgetest::Text;

using FilenameTest = BridgeTest;

TEST_F(FilenameTest, PathsComeApartIntoDirectoryFileAndSuffix)
{
	// Each row pairs a path with the directory, file and suffix the test expects. "scene.tar.gz"
	// has no slash, so its directory is empty and only the text after the last dot, "gz", is the
	// suffix. "/home/.config" is expected to have no suffix even though it contains a dot, and
	// "/frame" keeps "/" as its directory.
	struct Case
	{
		const char* path;
		const char* directory;
		const char* file;
		const char* suffix;
	} cases[] = {
		{"/data/cache/frame_0001.rvx", "/data/cache", "frame_0001.rvx", "rvx"},
		{"scene.tar.gz", "", "scene.tar.gz", "gz"},
		{"/home/.config", "/home", ".config", ""},
		{"/frame", "/", "frame", ""},
		{"", "", "", ""},
	};
	for (const Case& c : cases)
	{
		const Filename name(c.path);
		// IsPopulated is expected to be true exactly when the path has at least one character, so
		// the empty row must read as unpopulated.
		EXPECT_EQ(name.IsPopulated(), c.path[0] != 0) << c.path;
		EXPECT_EQ(Text(name.GetString()), c.path);
		EXPECT_EQ(Text(name.GetDirectory().GetString()), c.directory) << c.path;
		EXPECT_EQ(Text(name.GetFileString()), c.file) << c.path;
		EXPECT_EQ(Text(name.GetSuffix()), c.suffix) << c.path;
	}
}

TEST_F(FilenameTest, SuffixesAreReplacedClearedAndCompared)
{
	// SetSuffix replaces only the last suffix, or appends one when there is none, and an empty new
	// suffix removes the last one: "/cache/scene.tar.gz" becomes "/cache/scene.tar".
	// ClearSuffixComplete strips every suffix and gives "/cache/scene". The "/v1.2/frame" row
	// shows that a dot in a directory name is not a suffix.
	struct Case
	{
		const char* path;
		const char* newSuffix;
		const char* withNewSuffix;
		const char* withoutSuffixes;
	} cases[] = {
		{"/cache/frame.rvx", "hld", "/cache/frame.hld", "/cache/frame"},
		{"/cache/frame", "hld", "/cache/frame.hld", "/cache/frame"},
		{"/cache/scene.tar.gz", "", "/cache/scene.tar", "/cache/scene"},
		{"/v1.2/frame", "rvx", "/v1.2/frame.rvx", "/v1.2/frame"},
	};
	for (const Case& c : cases)
	{
		Filename name(c.path);
		name.SetSuffix(ostrid::String(c.newSuffix));
		EXPECT_EQ(Text(name.GetString()), c.withNewSuffix) << c.path;
		// A second value is built from the original path so that ClearSuffixComplete works on the
		// untouched text and not on what SetSuffix just wrote.
		Filename cleared(c.path);
		cleared.ClearSuffixComplete();
		EXPECT_EQ(Text(cleared.GetString()), c.withoutSuffixes) << c.path;
	}
	// CheckSuffix is expected to ignore case ("RVX" matches "rvx"), to match the whole suffix
	// ("rv" fails) and to answer false when the name has no suffix.
	const Filename frame("/cache/frame.RVX");
	EXPECT_TRUE(frame.CheckSuffix(ostrid::String("rvx")));
	EXPECT_FALSE(frame.CheckSuffix(ostrid::String("rv")));
	EXPECT_FALSE(Filename("/cache/frame").CheckSuffix(ostrid::String("rvx")));
}

TEST_F(FilenameTest, ValuesAreCopiedJoinedAndCompared)
{
	const Filename directory("/cache");
	const Filename file(ostrid::String("frame.rvx"));
	const Filename joined = directory + file;
	EXPECT_EQ(Text(joined.GetString()), "/cache/frame.rvx");
	EXPECT_EQ(Text(directory.GetString()), "/cache") << "the operands stay as they were";
	EXPECT_EQ(Text(file.GetString()), "frame.rvx");

	// The trailing slash here must not double the separator, so that += gives the same text as
	// directory + file above.
	Filename appended("/cache/");
	appended += file;
	EXPECT_TRUE(appended == joined);
	EXPECT_FALSE(appended != joined);
	EXPECT_TRUE(appended != directory);

	Filename copy = joined;
	// The test compares host object pointers: a copy must own its own object, otherwise SetString
	// on the copy would also change joined.
	EXPECT_NE(copy.Object(), joined.Object()) << "a copy has a host object of its own";
	copy.SetString(ostrid::String("/other"));
	EXPECT_EQ(Text(joined.GetString()), "/cache/frame.rvx");

	Filename assigned;
	assigned = joined;
	EXPECT_TRUE(assigned == joined);
	Filename target;
	// CopyTo writes into an existing value; the result is read back through its String conversion.
	joined.CopyTo(&target);
	EXPECT_EQ(Text(ostrid::String(target)), "/cache/frame.rvx");
}

TEST_F(FilenameTest, SharingValuesHoldOneObjectUntilTheLastGoes)
{
	auto original = std::make_unique<Filename>("/cache/frame.rvx");
	// SHARE::OBJECT makes both values refer to one host object, so destroying the original must
	// leave the object alive for shared.
	const Filename shared(*original, Filename::SHARE::OBJECT);
	EXPECT_EQ(shared.Object(), original->Object());
	original.reset();
	EXPECT_EQ(Text(shared.GetString()), "/cache/frame.rvx") << "the other holder keeps the text";
}

TEST_F(FilenameTest, AValueTheHostCouldNotMakeReadsEmpty)
{
	// Allocation failure is switched on only around the construction and off again before the
	// checks. The value then has no host object, and its accessors are expected to read as empty
	// instead of failing.
	standin::memory::FailAllocation(1);
	{
		const Filename name;
		standin::memory::FailAllocation(0);
		EXPECT_EQ(name.Object(), nullptr);
		EXPECT_FALSE(name.IsPopulated());
		EXPECT_EQ(Text(name.GetString()), "");
	}
}

TEST_F(FilenameTest, FileSelectHoldsTheUsersChoice)
{
	// Two answers are scripted. The first dialog gets a path; the second gets an empty answer,
	// which counts as no choice, so FileSelect returns false and the name is left unpopulated.
	standin::files::ScriptFileSelections({"/cache/frame.rvx", ""});
	Filename chosen;
	EXPECT_TRUE(chosen.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, ostrid::String("Load cache")));
	EXPECT_EQ(Text(chosen.GetString()), "/cache/frame.rvx");
	EXPECT_FALSE(chosen.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_DIRECTORY, ostrid::String("Cache folder")));
	EXPECT_FALSE(chosen.IsPopulated()) << "nothing chosen";

	// The host records every dialog request, so the test can check that the title, type and flags
	// reached it unchanged.
	const std::vector<standin::files::FileSelection> asked = standin::files::FileSelections();
	ASSERT_EQ(asked.size(), 2u);
	EXPECT_EQ(asked[0].title, "Load cache");
	EXPECT_EQ(asked[0].type, FILESELECTTYPE_SCENES);
	EXPECT_EQ(asked[1].flags, FILESELECT_DIRECTORY);
}

} // namespace
