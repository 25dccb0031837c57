// The store file's format and place, the file-backed pasteboard on a temporary directory, and output to descriptors.
#include "descriptors.h"
#include "filepasteboard.h"
#include "linuxplatform.h"
#include "outputtargets.h"
#include "storedirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pasteboard_bridge
{
namespace
{

namespace fs = std::filesystem;
using namespace std::string_literals;

// Every copy and lookup in these tests uses this one type, and the expected store bytes below
// spell it as com.adobe.illustrator.aicb.
const std::string_view type = kIllustrationClipboardType;

// The cases fix the order: PASTEBOARD_BRIDGE_STORE is taken as it is, then XDG_RUNTIME_DIR with
// /pasteboard-bridge.store appended, then HOME with /.cache/pasteboard-bridge.store appended. A
// variable set to the empty string counts as unset, and with none of them set the path is empty.
TEST(StorePathTest, FirstSetVariableWins)
{
	const struct
	{
		std::map<std::string, std::string> environment;
		std::string path;
	} cases[] = {
		{{{"PASTEBOARD_BRIDGE_STORE", "/s/store"}, {"XDG_RUNTIME_DIR", "/run/u"}, {"HOME", "/h"}}, "/s/store"},
		{{{"PASTEBOARD_BRIDGE_STORE", ""}, {"XDG_RUNTIME_DIR", "/run/u"}, {"HOME", "/h"}},
		 "/run/u/pasteboard-bridge.store"},
		{{{"XDG_RUNTIME_DIR", ""}, {"HOME", "/h"}}, "/h/.cache/pasteboard-bridge.store"},
		{{{"HOME", ""}}, ""},
		{{}, ""},
	};
	for (const auto& c : cases)
	{
		// The lambda stands in for the environment lookup: a name missing from the case's map
		// gives nullptr, so unset and set-but-empty are two different inputs.
		const std::string path = StorePath([&](const char* name) -> const char* {
			const auto found = c.environment.find(name);
			return found == c.environment.end() ? nullptr : found->second.c_str();
		});
		EXPECT_EQ(path, c.path);
	}
}

TEST(StoreFormatTest, WritesTheLayoutAndReadsItBack)
{
	// A type with a space in it, bytes with newlines, NUL and a non-UTF-8 byte, an empty string.
	const StoreContents contents = {{"a b", "x\ny\0\xff"s}, {"t", ""}};
	// Each entry is written as "<type> <byte count>\n", then its bytes, then a newline. For
	// example, "x\ny\0\xff" counts 5 bytes because the NUL and 0xff are one byte each. The s
	// suffix keeps the NUL in the literal.
	const std::string bytes = FormatStore(contents);
	EXPECT_EQ(bytes, "pasteboard-bridge store 1\na b 5\nx\ny\0\xff\nt 0\n\n"s);
	const ParsedStore parsed = ParseStore(bytes);
	EXPECT_FALSE(parsed.failure);
	EXPECT_EQ(parsed.contents, contents);
	// With no entries, only the header line is left.
	EXPECT_EQ(FormatStore({}), "pasteboard-bridge store 1\n");
}

TEST(StoreFormatTest, RefusesMalformedStores)
{
	const std::string header = "pasteboard-bridge store 1\n";
	// 18446744073709551615 is the largest 64-bit count, so it parses and then fails on the missing
	// bytes. One more than that overflows and is reported as not a number.
	const struct
	{
		std::string bytes;
		std::string failure;
	} cases[] = {
		{"", "does not start with"},
		{"pasteboard-bridge store 2\n", "does not start with"},
		{header + "t 3\nabc", "not as many as its count"},
		{header + "t 3\nab\n", "not as many as its count"},
		{header + "t 2\nabc\n", "not as many as its count"},
		{header + "t 18446744073709551615\nabc\n", "not as many as its count"},
		{header + "t 18446744073709551616\nabc\n", "byte count of t is not a number"},
		{header + "t -1\n\n", "byte count of t is not a number"},
		{header + "t 1x\na\n", "byte count of t is not a number"},
		{header + "t \n\n", "byte count of t is not a number"},
		{header + "t\n\n", "is not \"<type> <byte count>\""},
		{header + " 0\n\n", "is not \"<type> <byte count>\""},
		{header + "t 0", "is not \"<type> <byte count>\""},
		{header + "t 0\n\nt 0\n\n", "t is stored twice"},
	};
	// Only a substring of each failure is checked, so the messages can carry the type and other
	// context around it.
	for (const auto& c : cases)
	{
		const ParsedStore parsed = ParseStore(c.bytes);
		ASSERT_TRUE(parsed.failure) << c.bytes;
		EXPECT_NE(parsed.failure->find(c.failure), std::string::npos) << *parsed.failure;
	}
}

// Adds sparse files and a complete copy sequence to the temporary store fixture.
class FilePasteboardTest : public StoreDirectory
{
protected:
	// A file of `size` bytes that takes no disk.
	static void Sparse(const std::string& path, off_t size)
	{
		// ftruncate on an empty file sets its length without writing data, so 16 MB or more costs
		// no disk space.
		const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		ASSERT_GE(fd, 0);
		EXPECT_EQ(ftruncate(fd, size), 0);
		close(fd);
	}

	// The order is needed: SetString refuses a type that was not declared, and ClearContents after
	// DeclareTypes drops the declaration again, as RefusedWritesLeaveTheStore shows.
	Failure Copy(FilePasteboard& pasteboard, std::string_view text) const
	{
		const std::array<std::string_view, 1> types = {type};
		pasteboard.ClearContents();
		pasteboard.DeclareTypes(types, nullptr);
		return pasteboard.SetString(text, type);
	}
};

TEST_F(FilePasteboardTest, ReadsOnlyUtf8StringsOfTheType)
{
	const struct
	{
		const char* name;
		std::optional<std::string> bytes; // of the store; none: no file
		std::optional<std::string> text;
	} cases[] = {
		{"missing store", std::nullopt, std::nullopt},
		{"no types", FormatStore({}), std::nullopt},
		{"other type only", FormatStore({{"public.text", "hello"}}), std::nullopt},
		{"beside another type", FormatStore({{"public.text", "hello"}, {std::string(type), "grüße"}}), "grüße"},
		{"Latin-1", FormatStore({{std::string(type), "gr\xfc\xdf"}}), std::nullopt},
	};
	// The store is removed before each case so that "missing store" really finds no file. In every
	// case the lookup reports no failure: an absent type and non-UTF-8 bytes give no text, not an
	// error.
	for (const auto& c : cases)
	{
		fs::remove(store);
		if (c.bytes)
			WriteFile(store, *c.bytes);
		FilePasteboard pasteboard(store);
		const StringLookup lookup = pasteboard.StringForType(type);
		EXPECT_FALSE(lookup.failure) << c.name;
		EXPECT_EQ(lookup.text, c.text) << c.name;
	}
}

TEST_F(FilePasteboardTest, UnreadableStoresFail)
{
	const struct
	{
		const char* name;
		std::function<void()> make;
		std::string failure;
	} cases[] = {
		{"malformed", [&] { WriteFile(store, "pasteboard-bridge store 1\nt 9\nshort\n"); },
		 " is malformed: the bytes of t "},
		{"empty", [&] { WriteFile(store, ""); }, " is malformed: it does not start with the line "},
		// A store of the largest size read is read, and one byte more is refused before it is read; the files are
		// sparse.
		{"16 MB", [&] { Sparse(store, 16 << 20); }, " is malformed: it does not start with the line "},
		{"one byte over 16 MB", [&] { Sparse(store, (16 << 20) + 1); },
		 "cannot read the store " + store + ": it is 16777217 bytes, more than the 16 MB a store may be"},
		// Not a regular file: refused at once, a FIFO without waiting for a writer.
		{"a directory", [&] { fs::create_directory(store); },
		 "cannot read the store " + store + ": it is a directory, not a regular file"},
		{"a FIFO", [&] { ASSERT_EQ(mkfifo(store.c_str(), 0600), 0); },
		 "cannot read the store " + store + ": it is a FIFO, not a regular file"},
		{"a link to a FIFO",
		 [&] {
			 // The FIFO sits beside the store and the store path is a link to it, so the lookup
			 // must check what the link points at.
			 ASSERT_EQ(mkfifo((store + ".fifo").c_str(), 0600), 0);
			 fs::create_symlink(store + ".fifo", store);
		 },
		 "cannot read the store " + store + ": it is a FIFO, not a regular file"},
	};
	for (const auto& c : cases)
	{
		// remove_all, not remove, because one case leaves a directory at the store path.
		fs::remove_all(store);
		c.make();
		FilePasteboard pasteboard(store);
		const StringLookup lookup = pasteboard.StringForType(type);
		ASSERT_TRUE(lookup.failure) << c.name;
		EXPECT_NE(lookup.failure->find(c.failure), std::string::npos) << *lookup.failure;
		EXPECT_FALSE(lookup.text);
	}
}

TEST_F(FilePasteboardTest, CopyReplacesTheWholeStoreInAMissingDirectory)
{
	// The cache directory does not exist yet, so the first Copy must create it.
	const std::string nested = (directory / "cache" / "pasteboard-bridge.store").string();
	FilePasteboard pasteboard(nested);
	ASSERT_FALSE(Copy(pasteboard, "first"));
	ASSERT_FALSE(Copy(pasteboard, "grüße ✓"));

	// The second copy replaces the whole file, so "first" is gone. The count 11 is the UTF-8
	// length of "grüße ✓": 2 for g and r, 2 for ü, 2 for ß, 1 for e, 1 for the space and 3 for the
	// check mark.
	EXPECT_EQ(ReadFile(nested), "pasteboard-bridge store 1\ncom.adobe.illustrator.aicb 11\ngrüße ✓\n");
	// The directory that was made is owner-only (0700), and the store is 0600.
	EXPECT_EQ(fs::status(directory / "cache").permissions(), fs::perms::owner_all);
	EXPECT_EQ(fs::status(nested).permissions(), fs::perms::owner_read | fs::perms::owner_write);
	// Only the store is left: no temporary file beside it.
	EXPECT_EQ(std::distance(fs::directory_iterator(directory / "cache"), fs::directory_iterator()), 1);
	// A new pasteboard on the same path reads the copy back from the file alone.
	EXPECT_EQ(FilePasteboard(nested).StringForType(type).text, "grüße ✓");
}

TEST_F(FilePasteboardTest, CopyReplacesAMalformedStore)
{
	WriteFile(store, "not a store");
	FilePasteboard pasteboard(store);
	// A store that cannot be parsed does not block a copy; it is overwritten.
	ASSERT_FALSE(Copy(pasteboard, "x"));
	EXPECT_EQ(ReadFile(store), "pasteboard-bridge store 1\ncom.adobe.illustrator.aicb 1\nx\n");
}

TEST_F(FilePasteboardTest, RefusedWritesLeaveTheStore)
{
	WriteFile(store, FormatStore({{std::string(type), "old"}}));
	const std::string before = ReadFile(store);

	FilePasteboard undeclared(store);
	// No DeclareTypes before SetString, so the write is refused.
	const Failure notDeclared = undeclared.SetString("new", type);
	ASSERT_TRUE(notDeclared);
	EXPECT_NE(notDeclared->find("was not declared"), std::string::npos);

	FilePasteboard cleared(store);
	const std::array<std::string_view, 1> other = {"public.text"};
	cleared.DeclareTypes(other, nullptr);
	// Clearing after declaring undoes the declaration, so the SetString below returns a failure.
	cleared.ClearContents();
	EXPECT_TRUE(cleared.SetString("new", "public.text"));

	// The store's directory is a file: neither made nor written to.
	const std::string blocked = store + "/inner.store";
	// The parent of this path is the regular file at store, so the directory can be neither
	// created nor entered.
	FilePasteboard underFile(blocked);
	const Failure notWritten = Copy(underFile, "new");
	ASSERT_TRUE(notWritten);
	EXPECT_NE(notWritten->find("cannot write the store " + blocked), std::string::npos) << *notWritten;

	// None of the three refused writes touched the original store.
	EXPECT_EQ(ReadFile(store), before);
}

// The store is read back whole, so it is written only as a regular file (a link to one stays and names the new
// store) or where there is none yet; a FIFO, a device or a directory at its path is refused, named, and left as it
// was, with nothing written to it and no temporary beside it.
class StoreTargetTest : public FilePasteboardTest, public testing::WithParamInterface<standin::testing::TargetKind>
{
};

TEST_P(StoreTargetTest, OnlyARegularFileOrNoneIsReplaced)
{
	using standin::testing::TargetKind;
	standin::testing::OutputTarget target(GetParam(), storeDirectory, "target.store", FormatStore({{"t", "old"}}));
	// Some target kinds cannot be made in every environment; OutputTarget reports that through
	// skip.
	if (!target.skip.empty())
		GTEST_SKIP() << target.skip;
	// The names are sorted so the comparison does not depend on the order the directory returns
	// them in.
	const auto listing = [&] {
		std::vector<std::string> names;
		for (const fs::directory_entry& entry : fs::directory_iterator(storeDirectory))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	};
	// Taken before the copy. Only a Missing target adds a name, target.store, when it succeeds;
	// any other new name is a leftover temporary.
	std::vector<std::string> before = listing();
	FilePasteboard pasteboard(target.path.string());
	const Failure failure = Copy(pasteboard, "new");
	if (target.Replaced())
	{
		EXPECT_FALSE(failure) << *failure;
		EXPECT_EQ(ReadFile(target.node), "pasteboard-bridge store 1\ncom.adobe.illustrator.aicb 3\nnew\n");
		if (target.kind == TargetKind::Missing)
			before.push_back("target.store");
	}
	else
	{
		// The expected wording follows the kind of node made: S_IFDIR gives "a directory", S_IFCHR
		// gives "a character device", and anything else is taken as "a FIFO".
		const std::string kind = target.MadeType() == S_IFDIR   ? "a directory"
								 : target.MadeType() == S_IFCHR ? "a character device"
																: "a FIFO";
		ASSERT_TRUE(failure);
		EXPECT_EQ(*failure, "cannot write the store " + target.path.string() + ": it is " + kind);
	}
	// A replaced target must now be a regular file. A refused one keeps the type it was made with.
	EXPECT_EQ(target.NodeType(), target.Replaced() ? S_IFREG : target.MadeType()) << "the node keeps its kind";
	if (target.kind == TargetKind::LinkToRegular || target.kind == TargetKind::LinkToFifo)
	{
		EXPECT_EQ(target.PathType(), S_IFLNK) << "the link stays";
	}
	EXPECT_EQ(target.Drain(), "");
	EXPECT_EQ(listing(), before) << "no temporary is left";
}

// Each instance is named after its target kind, so a failing kind shows up in the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreTargetTest, testing::ValuesIn(standin::testing::ALL_TARGET_KINDS),
						 [](const testing::TestParamInfo<standin::testing::TargetKind>& info) {
							 return standin::testing::TestNameOf(info.param);
						 });

TEST_F(FilePasteboardTest, NoPlaceForTheStoreFailsBothWays)
{
	// An empty path is what StorePath returns when no variable is set.
	FilePasteboard pasteboard("");
	const StringLookup lookup = pasteboard.StringForType(type);
	ASSERT_TRUE(lookup.failure);
	EXPECT_NE(lookup.failure->find("PASTEBOARD_BRIDGE_STORE"), std::string::npos);
	const Failure failure = Copy(pasteboard, "x");
	ASSERT_TRUE(failure);
	// Reading and writing give the same failure, and it names PASTEBOARD_BRIDGE_STORE.
	EXPECT_EQ(*failure, *lookup.failure);
}

TEST(DescriptorOutputTest, WritesAMebibyteThroughAFullNonBlockingPipe)
{
	std::string text;
	while (text.size() < (1 << 20))
		text += "grüße ✓ " + std::to_string(text.size());
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	// With O_NONBLOCK set, a write to a full pipe returns EAGAIN instead of waiting. Write must
	// keep going until the whole mebibyte is through.
	ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
	std::string received;
	std::thread reader([&] {
		// Read slowly at first, so that the writer finds the pipe full.
		usleep(100000);
		EXPECT_EQ(ReadAll(ends[0], received, text.size()), 0);
	});
	const Failure failure = DescriptorOutput(ends[1]).Write(text);
	// The write end is closed before joining, after Write has returned.
	close(ends[1]);
	reader.join();
	close(ends[0]);
	EXPECT_FALSE(failure);
	EXPECT_TRUE(received == text) << received.size() << " bytes of " << text.size();
}

TEST(DescriptorOutputTest, UnwritableDescriptorsFail)
{
	const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
	ASSERT_GE(full, 0);
	// The duplicate is closed at once, so writes to its number fail with EBADF.
	const int closed = dup(full);
	close(closed);
	const struct
	{
		int fd;
		std::string failure;
	} cases[] = {
		{full, "cannot write to standard output: No space left on device"},
		{closed, "cannot write to standard output: Bad file descriptor"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(DescriptorOutput(c.fd).Write("x"), c.failure);
	close(full);
}

} // namespace
} // namespace pasteboard_bridge
