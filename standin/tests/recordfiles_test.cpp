// The host's record files through their own interface: every record kind back as written, reads that fail leave
// their target and poison what follows, chunks that contain a reader's mistakes, links numbered in a document and
// resolved after loading, files cut or spoilt at any byte, and memory running out at any allocation.
#include "linklists.h"
#include "recordfiles.h"

#include "hld_basefile.h"
#include "hld_hyperfile.h"
#include "filenodes.h"
#include "hosttest.h"
#include "memory.h"
#include "outputtargets.h"
#include "scene.h"
#include "tables.h"
#include "values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace
{

using namespace standin;
using containers::ContainerRecord;
using containers::LinkRecord;
using containers::TimeRecord;
using containers::ValueRecord;
using containers::VectorRecord;
using ostrid::Int32;
using ostrid::Int64;
using recordfiles::RecordFile;

// Every file here is written and read with this ident; a file opened with any other ident is
// refused.
constexpr Int32 IDENT = 0x48464c31;

// Lets unique_ptr release a file through RecordFile::Free, which also runs Close on a file left
// open.
struct FileDeleter
{
	void operator()(RecordFile* file) const { RecordFile::Free(file); }
};
using OwnedFile = std::unique_ptr<RecordFile, FileDeleter>;

// Constructs a container record with an id and flushes it when it goes out of scope. Copying is
// deleted so that each record is flushed once.
struct ContainerOwner
{
	ContainerRecord record{};
	explicit ContainerOwner(Int32 id = 0) { containers::ConstructContainer(&record, id); }
	~ContainerOwner() { containers::FlushContainer(&record); }
	ContainerOwner(const ContainerOwner&) = delete;
	ContainerOwner& operator=(const ContainerOwner&) = delete;
	ContainerRecord* operator->() { return &record; }
	ContainerRecord* get() { return &record; }
};

struct NodeDeleter
{
	void operator()(scene::Node* node) const { scene::FreeNode(node); }
};
using OwnedNode = std::unique_ptr<scene::Node, NodeDeleter>;

class RecordFileTest : public standin::testing::HostTest
{
protected:
	// The bytes of a memory file after `write` wrote its records.
	template <typename F>
	std::vector<unsigned char> Written(F write)
	{
		// OpenMemory given only an ident opens a memory file for writing. Close must succeed
		// before Bytes returns what was written.
		OwnedFile file(RecordFile::New());
		EXPECT_TRUE(file->OpenMemory(IDENT));
		write(*file);
		EXPECT_TRUE(file->Close());
		return file->Bytes();
	}

	// OpenMemory given bytes opens them for reading. The function is static because it uses no
	// fixture state.
	static OwnedFile Reading(const std::vector<unsigned char>& bytes, Int32 ident = IDENT)
	{
		OwnedFile file(RecordFile::New());
		EXPECT_TRUE(file->OpenMemory(ident, bytes.data(), static_cast<ostrid::Int>(bytes.size())));
		return file;
	}
};

// The payload holds the value's bytes inline, so size must not be larger than the payload.
ValueRecord Plain(Int32 type, const void* bytes, size_t size)
{
	ValueRecord value{type, 0, 0};
	std::memcpy(&value.payload, bytes, size);
	return value;
}

// The payload holds the address of a record kept elsewhere, such as a time, a vector, a filename
// or a sub-container.
ValueRecord Boxed(Int32 type, const void* box)
{
	return ValueRecord{type, 0, reinterpret_cast<uintptr_t>(box)};
}

// A container holding every kind of value a container of the host can hold in a file, a sub-container included.
void FillEveryKind(ContainerRecord* container)
{
	const Int32 number = -7;
	const Int64 wide = INT64_MIN + 3;
	const double real = -0.0;
	const TimeRecord time{5, 24};
	const VectorRecord vector{1.5, -2, 1e300};
	// Entry 8 is a value with every field zero.
	const ValueRecord empty{};
	const ValueRecord numberValue = Plain(containers::VALUE_INT32, &number, sizeof(number));
	const ValueRecord timeValue = Boxed(containers::VALUE_TIME, &time);
	const ValueRecord vectorValue = Boxed(containers::VALUE_VECTOR, &vector);
	ASSERT_TRUE(containers::SetValue(container, 1, &numberValue));
	ValueRecord value{};
	containers::MakeInt64Value(&value, wide);
	ASSERT_TRUE(containers::SetValue(container, 2, &value));
	value = Plain(containers::VALUE_FLOAT, &real, sizeof(real));
	ASSERT_TRUE(containers::SetValue(container, 3, &value));
	ASSERT_TRUE(containers::SetValue(container, 4, &timeValue));
	ASSERT_TRUE(containers::SetValue(container, 5, &vectorValue));
	ASSERT_TRUE(containers::MakeStringValue(&value, "Grüße, 東京 \xF0\x9F\x8C\x8A"));
	ASSERT_TRUE(containers::SetValue(container, 6, &value));
	containers::FreeValue(&value);
	FilenameObject* name = MakeFilenameObject("/tmp/ä/file.hld");
	value = Boxed(containers::VALUE_FILENAME, name);
	ASSERT_TRUE(containers::SetValue(container, 7, &value));
	containers::FreeValue(&value);
	ASSERT_TRUE(containers::SetValue(container, 8, &empty));
	// Entry 9 nests two levels deep: sub (id 42) holds deeper (id 43), which holds an empty string
	// at 9. Deeper is set into sub before sub is set into the container.
	ContainerOwner sub(42);
	ASSERT_TRUE(containers::SetValue(sub.get(), 1, &numberValue));
	ContainerOwner deeper(43);
	ASSERT_TRUE(containers::MakeStringValue(&value, ""));
	ASSERT_TRUE(containers::SetValue(deeper.get(), 9, &value));
	containers::FreeValue(&value);
	value = Boxed(containers::VALUE_CONTAINER, deeper.get());
	ASSERT_TRUE(containers::SetValue(sub.get(), 2, &value));
	value = Boxed(containers::VALUE_CONTAINER, sub.get());
	ASSERT_TRUE(containers::SetValue(container, 9, &value));
}

// Every kind is written and then read back in the same order, because a read of another kind
// fails.
TEST_F(RecordFileTest, EveryKindOfRecordReadsBackAsWritten)
{
	ContainerOwner every(1000);
	FillEveryKind(every.get());
	// A NaN with payload bits; the test checks that these exact bits come back.
	const double nan = std::bit_cast<double>(UINT64_C(0x7ff4000000000123));
	const std::vector<unsigned char> bytes = Written([&](RecordFile& file) {
		EXPECT_TRUE(file.WriteInt32(INT32_MIN));
		EXPECT_TRUE(file.WriteInt64(INT64_MAX));
		EXPECT_TRUE(file.WriteFloat(-0.0));
		EXPECT_TRUE(file.WriteFloat(nan));
		EXPECT_TRUE(file.WriteBool(true));
		EXPECT_TRUE(file.WriteString("Ünïcødé ✓"));
		EXPECT_TRUE(file.WriteFilename("/a b/c.hld"));
		EXPECT_TRUE(file.WriteTime({3, 30}));
		EXPECT_TRUE(file.WriteVector({1, 2, 3}));
		EXPECT_TRUE(file.WriteContainer(every.get()));
	});
	OwnedFile file = Reading(bytes);
	Int32 number = 0;
	Int64 wide = 0;
	// Starting at 1 rather than 0 means a -0.0 read back can be told apart from an untouched
	// target.
	double real = 1, other = 0;
	bool flag = false;
	std::string text, path;
	TimeRecord time{};
	VectorRecord vector{};
	// Starts with id 5, not 1000, so the read must set the id.
	ContainerOwner read(5);
	EXPECT_TRUE(file->ReadInt32(&number));
	EXPECT_TRUE(file->ReadInt64(&wide));
	EXPECT_TRUE(file->ReadFloat(&real));
	EXPECT_TRUE(file->ReadFloat(&other));
	EXPECT_TRUE(file->ReadBool(&flag));
	EXPECT_TRUE(file->ReadString(&text));
	EXPECT_TRUE(file->ReadFilename(&path));
	EXPECT_TRUE(file->ReadTime(&time));
	EXPECT_TRUE(file->ReadVector(&vector));
	EXPECT_TRUE(file->ReadContainer(read.get(), true));
	EXPECT_EQ(number, INT32_MIN);
	EXPECT_EQ(wide, INT64_MAX);
	EXPECT_TRUE(std::signbit(real) && real == 0.0) << "the sign of zero is kept";
	EXPECT_EQ(std::bit_cast<uint64_t>(other), UINT64_C(0x7ff4000000000123)) << "the NaN's bits are kept";
	EXPECT_TRUE(flag);
	EXPECT_EQ(text, "Ünïcødé ✓");
	EXPECT_EQ(path, "/a b/c.hld");
	EXPECT_EQ(time.numerator, 3);
	EXPECT_EQ(time.denominator, 30);
	EXPECT_EQ(vector.z, 3);
	EXPECT_TRUE(containers::ContainersEqual(read.get(), every.get()));
	const ValueRecord* zero = containers::FindValue(read.get(), 3);
	ASSERT_NE(zero, nullptr);
	// 0x8000000000000000 is -0.0 as a double's bits: the sign bit and nothing else.
	EXPECT_EQ(zero->payload, UINT64_C(0x8000000000000000)) << "negative zero inside a container";
	EXPECT_FALSE(file->ReadInt32(&number)) << "past the end";
	EXPECT_TRUE(file->Close());
}

// An Int32 stands where an Int64 is asked for: the read fails, leaves its target and poisons the
// file, so later reads of the right kind fail too.
TEST_F(RecordFileTest, AFailedReadLeavesItsTargetAndFailsEveryLaterRead)
{
	const std::vector<unsigned char> bytes = Written([](RecordFile& file) {
		EXPECT_TRUE(file.WriteInt32(5));
		EXPECT_TRUE(file.WriteInt64(6));
	});
	OwnedFile file = Reading(bytes);
	Int64 wide = 99;
	double real = 98;
	EXPECT_FALSE(file->ReadInt64(&wide)) << "an Int32 stands there";
	EXPECT_EQ(wide, 99);
	EXPECT_FALSE(file->ReadFloat(&real));
	EXPECT_EQ(real, 98);
	Int32 number = 97;
	EXPECT_FALSE(file->ReadInt32(&number)) << "the file failed before";
	EXPECT_EQ(number, 97);
	EXPECT_TRUE(file->Failed());

	ContainerOwner kept(3);
	const Int32 value = 1;
	const ValueRecord entry = Plain(containers::VALUE_INT32, &value, sizeof(value));
	ASSERT_TRUE(containers::SetValue(kept.get(), 8, &entry));
	// Assigning a new file frees the failed one. The first record is an Int32, so reading a
	// container fails and leaves kept with its id 3 and its one entry.
	file = Reading(bytes);
	EXPECT_FALSE(file->ReadContainer(kept.get(), true));
	EXPECT_EQ(kept->id, 3);
	EXPECT_EQ(containers::EntryCount(kept.get()), 1);
}

// A MEMORY record holds its bytes as given, an empty one included. A reader names the byte count it wants: a record
// of another count, one cut short or one whose count does not fit fails like a read of the wrong kind, leaves the
// target as it was and fails what follows, in its chunk only.
TEST_F(RecordFileTest, MemoryRecordsReadBackOnlyAtTheirOwnSize)
{
	// The bytes include the lowest and highest values and both sides of the sign boundary, so no
	// byte is changed on the way.
	const unsigned char block[] = {0x00, 0xff, 0x10, 0x80, 0x7f};
	const std::vector<unsigned char> bytes = Written([&](RecordFile& file) {
		EXPECT_TRUE(file.WriteMemory(block, sizeof(block)));
		EXPECT_TRUE(file.WriteMemory(nullptr, 0));
		// Refused writes leave nothing in the file and do not fail it, so the Int32 that follows
		// is still written.
		EXPECT_FALSE(file.WriteMemory(block, -1)) << "a negative size";
		EXPECT_FALSE(file.WriteMemory(nullptr, 3)) << "no bytes";
		EXPECT_FALSE(file.Failed()) << "the file goes on";
		EXPECT_TRUE(file.WriteInt32(9));
	});
	// The kind, the Int64 count and the bytes themselves.
	const std::vector<unsigned char> first = {0x80, 5, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xff, 0x10, 0x80, 0x7f};
	// Records start after a 12-byte header. The first record is 14 bytes: one kind byte, the
	// eight-byte count 5 with its low byte first, then the five bytes.
	ASSERT_GE(bytes.size(), 12 + first.size());
	EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 12, bytes.begin() + 12 + 14), first);
	{
		OwnedFile file = Reading(bytes);
		unsigned char read[5] = {};
		Int32 after = 0;
		EXPECT_TRUE(file->ReadMemory(read, 5));
		EXPECT_EQ(std::memcmp(read, block, 5), 0);
		EXPECT_TRUE(file->ReadMemory(nullptr, 0));
		EXPECT_TRUE(file->ReadInt32(&after));
		EXPECT_EQ(after, 9);
	}

	// The record holds 5 bytes; asking for 4, 6 or 0 fails. The six-byte buffer of 1s shows that
	// nothing was copied.
	const struct Mismatch
	{
		const char* name;
		ostrid::Int asked;
	} mismatches[] = {{"fewer bytes asked", 4}, {"more bytes asked", 6}, {"none asked", 0}};
	for (const Mismatch& m : mismatches)
	{
		SCOPED_TRACE(m.name);
		OwnedFile file = Reading(bytes);
		unsigned char read[6] = {1, 1, 1, 1, 1, 1};
		EXPECT_FALSE(file->ReadMemory(read, m.asked));
		EXPECT_TRUE(std::all_of(std::begin(read), std::end(read), [](unsigned char b) { return b == 1; }));
		EXPECT_TRUE(file->Failed());
		EXPECT_FALSE(file->ReadMemory(read, 5)) << "the file failed before";
	}

	// The byte count rewritten: past the end of the file (asked for as it claims), negative, huge; and the file cut
	// inside the bytes.
	const auto withCount = [&](Int64 count) {
		std::vector<unsigned char> spoilt = bytes;
		std::memcpy(spoilt.data() + 13, &count, sizeof(count));
		return spoilt;
	};
	// The whole file's size is more than the bytes left after the count, so a record claiming it
	// runs past the end.
	const auto pastTheEnd = static_cast<ostrid::Int>(bytes.size());
	const struct Corrupt
	{
		const char* name;
		std::vector<unsigned char> bytes;
		ostrid::Int asked;
	} corrupt[] = {
		{"a count past the end", withCount(pastTheEnd), pastTheEnd},
		{"a negative count", withCount(-5), 5},
		{"a huge count", withCount(INT64_MAX), 5},
		{"cut inside the bytes", {bytes.begin(), bytes.begin() + 12 + 11}, 5},
	};
	for (const Corrupt& c : corrupt)
	{
		SCOPED_TRACE(c.name);
		OwnedFile file = Reading(c.bytes);
		std::vector<unsigned char> read(static_cast<size_t>(c.asked), 1);
		EXPECT_FALSE(file->ReadMemory(read.data(), c.asked));
		EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](unsigned char b) { return b == 1; }));
		EXPECT_FALSE(file->ReadMemory(read.data(), 5)) << "the file failed before";
	}

	// Inside a chunk a wrong size spoils the rest of the chunk only.
	const std::vector<unsigned char> chunked = Written([&](RecordFile& file) {
		EXPECT_TRUE(file.BeginChunk());
		EXPECT_TRUE(file.WriteMemory(block, sizeof(block)));
		EXPECT_TRUE(file.WriteInt32(1));
		EXPECT_TRUE(file.EndChunk());
		EXPECT_TRUE(file.WriteMemory(block, 2));
	});
	OwnedFile file = Reading(chunked);
	unsigned char read[5] = {};
	Int32 inside = 0;
	ASSERT_TRUE(file->EnterChunk());
	// Asking for 3 bytes of the 5 fails the chunk, so the Int32 inside fails too. Leaving the
	// chunk still succeeds, and the record after it reads.
	EXPECT_FALSE(file->ReadMemory(read, 3));
	EXPECT_FALSE(file->ReadInt32(&inside));
	EXPECT_TRUE(file->LeaveChunk());
	EXPECT_TRUE(file->ReadMemory(read, 2));
	EXPECT_EQ(std::memcmp(read, block, 2), 0);
}

TEST_F(RecordFileTest, OpeningChecksModeHeaderAndIdent)
{
	std::vector<unsigned char> bytes = Written([](RecordFile& file) { EXPECT_TRUE(file.WriteInt32(1)); });
	OwnedFile file(RecordFile::New());
	EXPECT_FALSE(file->OpenMemory(IDENT + 1, bytes.data(), static_cast<ostrid::Int>(bytes.size())))
		<< "another ident";
	// 11 bytes is one short of the 12-byte header.
	EXPECT_FALSE(file->OpenMemory(IDENT, bytes.data(), 11)) << "a cut header";
	// Byte 4 is the format, which the listing shows as format 1. It is set back to 1 before the
	// magic is spoilt, so only one thing is wrong in each check.
	bytes[4] = 2;
	EXPECT_FALSE(file->OpenMemory(IDENT, bytes.data(), static_cast<ostrid::Int>(bytes.size()))) << "another format";
	bytes[4] = 1;
	bytes[0] = 'X';
	EXPECT_FALSE(file->OpenMemory(IDENT, bytes.data(), static_cast<ostrid::Int>(bytes.size()))) << "no magic";
	EXPECT_FALSE(file->IsOpen());
	const std::string path = (std::filesystem::temp_directory_path() / "hld_recordfile_modes.hld").string();
	// Only read and write are accepted. Every other mode is refused without creating anything at
	// the path.
	for (Int32 mode : {FILEOPEN_APPEND, FILEOPEN_READWRITE, FILEOPEN_READ_NOCACHE, FILEOPEN_SHAREDREAD,
					   FILEOPEN_SHAREDWRITE})
		EXPECT_FALSE(file->Open(IDENT, path, mode)) << "mode " << mode;
	EXPECT_FALSE(std::filesystem::exists(path));
	EXPECT_FALSE(file->Close()) << "nothing was open";
}

TEST_F(RecordFileTest, ARealFileIsWrittenAtCloseAndReadBack)
{
	const std::filesystem::path directory = std::filesystem::temp_directory_path() / "hld_recordfile_real";
	std::filesystem::create_directories(directory);
	const std::string path = (directory / "saved.hld").string();
	OwnedFile file(RecordFile::New());
	ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_WRITE));
	EXPECT_TRUE(file->WriteString("kept"));
	EXPECT_TRUE(file->Close());
	ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_READ));
	std::string text;
	EXPECT_TRUE(file->ReadString(&text));
	EXPECT_EQ(text, "kept");
	EXPECT_TRUE(file->Close());
	// The same file opened with another ident is refused.
	EXPECT_FALSE(file->Open(IDENT + 1, path, FILEOPEN_READ));

	// Writing fails when the folder is missing, and reading fails when the file is missing.
	EXPECT_FALSE(file->Open(IDENT, (directory / "none" / "x.hld").string(), FILEOPEN_WRITE));
	EXPECT_FALSE(file->Open(IDENT, (directory / "absent.hld").string(), FILEOPEN_READ));
	std::filesystem::remove_all(directory);
}

// A record file is read only from a regular file of at most 1 GB, and what is not one is refused at once, the reason
// naming the file: by Open, and by the listing, which says it.
TEST_F(RecordFileTest, OnlyARegularFileOfAtMostAGigabyteIsRead)
{
	using filenodes::Node;
	filenodes::Folder folder;
	using filenodes::Case;
	// An existing empty file is refused as no record file. Size -1 makes no node at all, so the
	// name is missing.
	const Case cases[] = {
		{"empty.hld", Node::EMPTY, 0, ""},
		{"over.hld", Node::SPARSE, (std::int64_t{1} << 30) + 1,
		 ": it is 1073741825 bytes, more than the 1 GB a record file may be"},
		{"far_over.hld", Node::SPARSE, std::int64_t{3} << 30, ": it is 3 GB, more than the 1 GB a record file may be"},
		{"fifo.hld", Node::FIFO, 0, ": it is a FIFO, not a regular file"},
		{"folder.hld", Node::DIRECTORY, 0, ": it is a directory, not a regular file"},
		{"link.hld", Node::LINK_TO_FIFO, 0, ": it is a FIFO, not a regular file"},
		{"missing.hld", Node::EMPTY, -1, ": No such file or directory"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string path = folder / c.name;
		if (c.size >= 0)
			filenodes::Make(path, c.node, c.size);
		OwnedFile file(RecordFile::New());
		EXPECT_FALSE(file->Open(IDENT, path, FILEOPEN_READ));
		EXPECT_FALSE(file->IsOpen());
		std::string out, error;
		EXPECT_FALSE(recordfiles::Dump(path, &out, &error));
		EXPECT_EQ(error, c.reason.empty() ? "not a record file" : "cannot read " + path + c.reason);
	}
}

// A directory of the test's own, removed with all it holds.
class RecordFileOnDiskTest : public RecordFileTest
{
protected:
	void SetUp() override
	{
		RecordFileTest::SetUp();
		std::string pattern = (std::filesystem::temp_directory_path() / "hld_recordfile_XXXXXX").string();
		// mkdtemp replaces the XXXXXX in place and creates a folder no other run shares, which is
		// why it needs the string's writable data.
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		directory = pattern;
	}
	void TearDown() override
	{
		std::filesystem::remove_all(directory);
		RecordFileTest::TearDown();
	}

	std::vector<std::string> Listing() const
	{
		std::vector<std::string> names;
		for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory))
			names.push_back(entry.path().filename().string());
		// Sorting makes comparisons independent of the order the directory yields its entries.
		std::sort(names.begin(), names.end());
		return names;
	}

	std::filesystem::path directory;
};

// An export that fails midway keeps the previous file byte for byte and leaves no temporary; one that succeeds
// replaces it, keeping its mode.
TEST_F(RecordFileOnDiskTest, AFailedExportKeepsThePreviousFile)
{
	const std::string path = (directory / "anim_00005.rvx").string();
	const std::string previous = "HLRF previous export \x00\x01\xff";
	std::ofstream(path, std::ios::binary) << previous;
	// An unusual mode, so the test can check that a successful replace keeps it.
	std::filesystem::permissions(path, static_cast<std::filesystem::perms>(0640));
	const auto read = [&] {
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	};
	// Large enough that writing it must allocate, so FailAllocation(1) makes that write fail.
	const std::vector<unsigned char> large(4096, 0x5a);
	struct Case
	{
		const char* name;
		std::function<bool(RecordFile&)> spoil; // writes some records, then fails the export; false if it could not
	};
	const Case cases[] = {
		{"a chunk left open", [](RecordFile& file) { return file.WriteInt32(5) && file.BeginChunk(); }},
		{"memory short for a record",
		 [&](RecordFile& file) {
			 const bool written = file.WriteString("frames");
			 memory::FailAllocation(1);
			 const bool failed = !file.WriteMemory(large.data(), static_cast<ostrid::Int>(large.size()));
			 memory::FailAllocation(0);
			 // After the failed record, the next write fails too: the file is spoilt and its Close
			 // must fail.
			 return written && failed && !file.WriteInt32(1);
		 }},
	};
	for (const Case& row : cases)
	{
		SCOPED_TRACE(row.name);
		OwnedFile file(RecordFile::New());
		ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_WRITE));
		EXPECT_EQ(read(), previous) << "nothing reaches the path before Close";
		EXPECT_TRUE(row.spoil(*file));
		EXPECT_FALSE(file->Close());
		EXPECT_EQ(read(), previous);
		// Only the target remains in the folder, so the temporary was removed after the failed
		// Close.
		EXPECT_EQ(Listing(), std::vector<std::string>{"anim_00005.rvx"});
	}

	// Freed with a chunk still open: the Close inside Free fails, and only the temporary goes.
	RecordFile* freed = RecordFile::New();
	ASSERT_TRUE(freed->Open(IDENT, path, FILEOPEN_WRITE));
	ASSERT_TRUE(freed->BeginChunk());
	RecordFile::Free(freed);
	EXPECT_EQ(read(), previous) << "an unfinished file freed keeps the previous one";
	EXPECT_EQ(Listing(), std::vector<std::string>{"anim_00005.rvx"});

	// A successful export replaces the file under the same single name and keeps its 0640 mode.
	OwnedFile file(RecordFile::New());
	ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_WRITE));
	EXPECT_TRUE(file->WriteString("new"));
	EXPECT_TRUE(file->Close());
	EXPECT_EQ(Listing(), std::vector<std::string>{"anim_00005.rvx"});
	EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(0640));
	ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_READ));
	std::string text;
	EXPECT_TRUE(file->ReadString(&text));
	EXPECT_EQ(text, "new");
	EXPECT_TRUE(file->Close());
}

// A record file is read back whole, so only a missing name or a regular file (a link to one too) is written; any
// other target is refused at Open and stays what it was, with nothing written to it and no temporary beside it.
class RecordFileTargetTest : public RecordFileOnDiskTest,
							 public ::testing::WithParamInterface<standin::testing::TargetKind>
{
};

// The target kind comes from the parameter. The test skips kinds it cannot make here, and Open
// succeeds exactly for the kinds that get replaced.
TEST_P(RecordFileTargetTest, OnlyAMissingNameOrARegularFileIsWritten)
{
	using standin::testing::OutputTarget;
	OutputTarget target(GetParam(), directory, "saved.hld", "old");
	if (!target.skip.empty())
		GTEST_SKIP() << target.skip;
	std::vector<std::string> before = Listing();
	OwnedFile file(RecordFile::New());
	const bool opened = file->Open(IDENT, target.path.string(), FILEOPEN_WRITE);
	EXPECT_EQ(opened, target.Replaced());
	if (opened)
	{
		EXPECT_TRUE(file->WriteInt32(7));
		EXPECT_TRUE(file->Close());
		// After a replace, the record is read back through the node to check that the value 7
		// reached it.
		ASSERT_TRUE(file->Open(IDENT, target.node.string(), FILEOPEN_READ));
		Int32 value = 0;
		EXPECT_TRUE(file->ReadInt32(&value));
		EXPECT_EQ(value, 7);
		EXPECT_TRUE(file->Close());
		// Only a missing name adds an entry to the folder: the new file.
		if (target.kind == standin::testing::TargetKind::Missing)
			before.push_back("saved.hld");
	}
	EXPECT_EQ(target.NodeType(), target.Replaced() ? S_IFREG : target.MadeType()) << "the node keeps its kind";
	EXPECT_EQ(target.Drain(), "");
	EXPECT_EQ(Listing(), before) << "no temporary is left";
}

// One instance for each target kind, each named after its kind.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordFileTargetTest, ::testing::ValuesIn(standin::testing::ALL_TARGET_KINDS),
						 [](const ::testing::TestParamInfo<standin::testing::TargetKind>& info) {
							 return standin::testing::TestNameOf(info.param);
						 });

// Each reader reads some of its chunk; the record after the chunk reads right whatever it did.
TEST_F(RecordFileTest, LeavingAChunkSkipsWhatItsReaderLeftOrSpoilt)
{
	// An outer chunk holds an Int32 1, an inner chunk with a string, and an Int32 2. An Int64 77
	// follows it, outside the chunk.
	const std::vector<unsigned char> bytes = Written([](RecordFile& file) {
		EXPECT_TRUE(file.BeginChunk());
		EXPECT_TRUE(file.WriteInt32(1));
		EXPECT_TRUE(file.BeginChunk());
		EXPECT_TRUE(file.WriteString("inner"));
		EXPECT_TRUE(file.EndChunk());
		EXPECT_TRUE(file.WriteInt32(2));
		EXPECT_TRUE(file.EndChunk());
		EXPECT_TRUE(file.WriteInt64(77));
	});
	struct Reader
	{
		const char* name;
		std::function<void(RecordFile&)> read;
	};
	const Reader readers[] = {
		{"reads nothing", [](RecordFile&) {}},
		{"reads too little",
		 [](RecordFile& file) {
			 Int32 n = 0;
			 EXPECT_TRUE(file.ReadInt32(&n));
		 }},
		{"reads too much",
		 [](RecordFile& file) {
			 Int32 n = 0;
			 std::string text;
			 EXPECT_TRUE(file.ReadInt32(&n));
			 EXPECT_TRUE(file.EnterChunk());
			 EXPECT_TRUE(file.ReadString(&text));
			 // The inner chunk holds one string, so a second read fails. That failure spoils only
			 // the inner chunk, and the outer chunk goes on after LeaveChunk.
			 EXPECT_FALSE(file.ReadString(&text)) << "past the inner chunk's end";
			 EXPECT_TRUE(file.LeaveChunk());
			 EXPECT_FALSE(file.Failed()) << "the failure stayed in the inner chunk";
			 EXPECT_TRUE(file.ReadInt32(&n));
			 EXPECT_EQ(n, 2);
			 EXPECT_FALSE(file.ReadInt32(&n)) << "past the chunk's end";
		 }},
		{"reads the wrong kind",
		 [](RecordFile& file) {
			 Int64 n = 0;
			 // An Int32 stands first, so reading an Int64 fails the chunk, and every later read in
			 // it fails, entering the inner chunk included.
			 EXPECT_FALSE(file.ReadInt64(&n));
			 Int32 m = 0;
			 EXPECT_FALSE(file.ReadInt32(&m)) << "the chunk failed before";
			 EXPECT_FALSE(file.EnterChunk());
		 }},
	};
	for (const Reader& reader : readers)
	{
		SCOPED_TRACE(reader.name);
		OwnedFile file = Reading(bytes);
		ASSERT_TRUE(file->EnterChunk());
		reader.read(*file);
		// Leaving succeeds whatever the reader did and moves to just past the outer chunk, so 77
		// always reads.
		EXPECT_TRUE(file->LeaveChunk());
		Int64 after = 0;
		EXPECT_TRUE(file->ReadInt64(&after));
		EXPECT_EQ(after, 77);
		EXPECT_FALSE(file->LeaveChunk()) << "no chunk is entered";
	}
}

// A container whose sub-container holds a pointer value is refused whole. The file holds only the
// Int32 9 after it, byte for byte as if the container had never been tried.
TEST_F(RecordFileTest, AValueAFileCannotHoldWritesNothing)
{
	ContainerOwner container(1);
	const Int32 number = 3;
	const ValueRecord entry = Plain(containers::VALUE_INT32, &number, sizeof(number));
	ASSERT_TRUE(containers::SetValue(container.get(), 1, &entry));
	ValueRecord pointer{};
	containers::MakePointerValue(&pointer, &pointer);
	ContainerOwner sub(2);
	ASSERT_TRUE(containers::SetValue(sub.get(), 4, &pointer));
	const ValueRecord subValue = Boxed(containers::VALUE_CONTAINER, sub.get());
	ASSERT_TRUE(containers::SetValue(container.get(), 2, &subValue));

	const std::vector<unsigned char> plain = Written([](RecordFile& file) { EXPECT_TRUE(file.WriteInt32(9)); });
	const std::vector<unsigned char> refused = Written([&](RecordFile& file) {
		EXPECT_FALSE(file.WriteContainer(container.get())) << "a pointer, one level down";
		EXPECT_FALSE(file.Failed()) << "the file goes on";
		EXPECT_TRUE(file.WriteInt32(9));
	});
	EXPECT_EQ(refused, plain);
}

class LinkFileTest : public RecordFileTest
{
protected:
	OwnedNode _document;

	void SetUp() override
	{
		RecordFileTest::SetUp();
		_document.reset(scene::NewDocument());
	}

	void TearDown() override
	{
		_document.reset();
		RecordFileTest::TearDown();
	}

	// Makes a null object and places it in the document's object list.
	scene::Node* ObjectIn(scene::Node* document)
	{
		scene::Node* node = scene::NewNode(Onull, scene::NodeKind::Object, {INSTANCETYPE_OBJECT});
		EXPECT_TRUE(scene::PlaceNode(node, scene::ObjectHead(document), nullptr));
		return node;
	}
};

TEST_F(LinkFileTest, LinksTravelAsNumbersInTheDocumentAndResolveAfterLoading)
{
	scene::Node* first = ObjectIn(_document.get());
	scene::Node* second = ObjectIn(_document.get());
	OwnedNode elsewhere(scene::NewDocument());
	scene::Node* outside = ObjectIn(elsewhere.get());
	// Numbers first as 0 and second as 1. Any other node, such as the one in the other document,
	// gets NO_NUMBER.
	const recordfiles::LinkNumbering numbering{_document.get(), [&](scene::Node* node) {
												   return node == first ? 0 : node == second ? 1 : recordfiles::NO_NUMBER;
											   }};
	ContainerOwner holder(1);
	ValueRecord link{};
	ASSERT_TRUE(containers::MakeLinkValue(&link, scene::IdentityOf(second)));
	ASSERT_TRUE(containers::SetValue(holder.get(), 10, &link));
	containers::FreeValue(&link);

	const std::vector<unsigned char> bytes = Written([&](RecordFile& file) {
		file.SetLinkNumbering(&numbering);
		EXPECT_TRUE(file.WriteLink(scene::IdentityOf(first)));
		EXPECT_TRUE(file.WriteLink(scene::IdentityOf(outside)));
		// Link 0 is the empty link; it is written and read back with target 0.
		EXPECT_TRUE(file.WriteLink(0));
		EXPECT_TRUE(file.WriteContainer(holder.get()));
	});

	// The reloaded objects are other nodes: the links find them by number.
	OwnedNode reloaded(scene::NewDocument());
	scene::Node* objects[] = {ObjectIn(reloaded.get()), ObjectIn(reloaded.get())};
	recordfiles::PendingLinks pending;
	OwnedFile file = Reading(bytes);
	file->SetPendingLinks(&pending);
	// Each target starts at 1, so every read must overwrite it.
	LinkRecord links[3] = {{1}, {1}, {1}};
	for (LinkRecord& read : links)
		EXPECT_TRUE(file->ReadLink(&read));
	ContainerOwner read;
	EXPECT_TRUE(file->ReadContainer(read.get(), true));
	// A plug-in copies the container and drops the one it read before the document resolves.
	ContainerOwner copy;
	ASSERT_TRUE(containers::CopyContainer(read.get(), copy.get()));
	containers::FlushContainer(read.get());
	// Two links wait: the first link and the one in the copy. The outside link and the empty link
	// read as 0 and are not pending, and the link in the flushed container no longer waits.
	EXPECT_EQ(pending.Count(), 2u) << "the first link and the copy's";
	// Numbers 0 and 1 map to the reloaded objects and anything else to nothing. Resolving fills
	// each pending link and empties the list.
	pending.Resolve([&](Int32 number) { return number >= 0 && number < 2 ? objects[number] : nullptr; });

	EXPECT_EQ(links[0].target, scene::IdentityOf(objects[0]));
	EXPECT_EQ(links[1].target, 0u) << "its target lies outside the document";
	EXPECT_EQ(links[2].target, 0u);
	const ValueRecord* inside = containers::FindValue(copy.get(), 10);
	ASSERT_NE(inside, nullptr);
	// A link value's payload holds the address of its LinkRecord.
	EXPECT_EQ(reinterpret_cast<const LinkRecord*>(inside->payload)->target, scene::IdentityOf(objects[1]));
	EXPECT_EQ(pending.Count(), 0u);
}

// The reader has no pending list, so even a link to a living object reads back with target 0.
TEST_F(LinkFileTest, WithoutADocumentALinkReadsBackEmpty)
{
	scene::Node* target = ObjectIn(_document.get());
	const std::vector<unsigned char> bytes =
		Written([&](RecordFile& file) { EXPECT_TRUE(file.WriteLink(scene::IdentityOf(target))); });
	OwnedFile file = Reading(bytes);
	LinkRecord link{scene::IdentityOf(target)};
	EXPECT_TRUE(file->ReadLink(&link));
	EXPECT_EQ(link.target, 0u);
}

// An object link list keeps its objects by number and its flags; read in a document, each entry holds the marked
// number until the document's reader resolves it, and without a document it names no object. A cut or spoilt list
// reads false, or reads, and never leaks.
TEST_F(LinkFileTest, LinkListsTravelAsNumbersWithTheirFlags)
{
	// The host's tables, built once, come with the kinds of custom data its areas keep.
	static_cast<void>(standin::ImplementedEntries());
	scene::Node* first = ObjectIn(_document.get());
	scene::Node* second = ObjectIn(_document.get());
	const recordfiles::LinkNumbering numbering{_document.get(), [&](scene::Node* node) {
												   return node == first ? 0 : node == second ? 1 : recordfiles::NO_NUMBER;
											   }};
	ContainerOwner holder(1);
	ValueRecord list{};
	// Entry 2009 holds second with flag 1, an empty entry, and first with flag 6.
	ASSERT_TRUE(linklists::MakeListValue(&list, {{scene::IdentityOf(second), 1}, {0, 0}, {scene::IdentityOf(first), 6}}));
	ASSERT_TRUE(containers::SetValue(holder.get(), 2009, &list));
	containers::FreeValue(&list);
	const std::vector<unsigned char> bytes = Written([&](RecordFile& file) {
		file.SetLinkNumbering(&numbering);
		EXPECT_TRUE(file.WriteContainer(holder.get()));
	});

	const auto readList = [&](bool inDocument) {
		recordfiles::PendingLinks pending;
		OwnedFile file = Reading(bytes);
		if (inDocument)
			file->SetPendingLinks(&pending);
		ContainerOwner read;
		EXPECT_TRUE(file->ReadContainer(read.get(), true));
		std::vector<std::pair<ostrid::UInt64, Int32>> links;
		for (const linklists::Link& link : linklists::LinksOf(containers::FindValue(read.get(), 2009)))
			links.emplace_back(link.identity, link.flags);
		return links;
	};
	// In a document, each numbered identity reads as UNRESOLVED_LINK combined with its number, and
	// the empty entry stays 0. Without a document, every identity reads 0 and the flags are kept.
	const std::vector<std::pair<ostrid::UInt64, Int32>> inDocument = {
		{recordfiles::UNRESOLVED_LINK | 1, 1}, {0, 0}, {recordfiles::UNRESOLVED_LINK | 0, 6}};
	EXPECT_EQ(readList(true), inDocument);
	const std::vector<std::pair<ostrid::UInt64, Int32>> alone = {{0, 1}, {0, 0}, {0, 6}};
	EXPECT_EQ(readList(false), alone);

	// Every cut from just the 12-byte header up to one byte short fails the container read.
	for (size_t length = 12; length < bytes.size(); ++length)
	{
		OwnedFile file = Reading({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
		ContainerOwner read;
		EXPECT_FALSE(file->ReadContainer(read.get(), true)) << length;
	}
	std::vector<unsigned char> lying = bytes;
	// The list's entry count, just after the entry's id and kind: more entries than bytes left.
	const size_t countAt = bytes.size() - 3 * 8 - 4;
	// Given the low-byte-first order the memory record's count showed, this is the count's top
	// byte, making it at least 0x7f000000 entries.
	lying[countAt + 3] = 0x7f;
	OwnedFile file = Reading(lying);
	ContainerOwner read;
	EXPECT_FALSE(file->ReadContainer(read.get(), true));
}

// A file cut short at every byte, and one with every byte spoilt in turn: reads fail or succeed, never more, and the
// listing says what is wrong or lists the file.
TEST_F(RecordFileTest, CutOrSpoiltFilesNeverReadBeyondTheirBytes)
{
	ContainerOwner every(1);
	FillEveryKind(every.get());
	// A chunk holding the container, then a bool and a 5-byte memory record after it.
	const std::vector<unsigned char> bytes = Written([&](RecordFile& file) {
		EXPECT_TRUE(file.BeginChunk());
		EXPECT_TRUE(file.WriteContainer(every.get()));
		EXPECT_TRUE(file.EndChunk());
		EXPECT_TRUE(file.WriteBool(false));
		EXPECT_TRUE(file.WriteMemory("bytes", 5));
	});
	// The results are ignored: each spoilt file must only read or fail. Leaving an entered chunk
	// must still succeed.
	const auto readAll = [](const std::vector<unsigned char>& data) {
		OwnedFile file(RecordFile::New());
		if (!file->OpenMemory(IDENT, data.data(), static_cast<ostrid::Int>(data.size())))
			return;
		ContainerOwner read;
		bool flag = true;
		if (file->EnterChunk())
		{
			static_cast<void>(file->ReadContainer(read.get(), true));
			EXPECT_TRUE(file->LeaveChunk());
		}
		static_cast<void>(file->ReadBool(&flag));
		char block[5] = {};
		static_cast<void>(file->ReadMemory(block, 5));
	};
	const std::string path = (std::filesystem::temp_directory_path() / "hld_recordfile_spoilt.hld").string();
	// The same bytes go through the listing, which must either succeed or give a reason.
	const auto dump = [&](const std::vector<unsigned char>& data) {
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
													 static_cast<std::streamsize>(data.size()));
		std::string out, error;
		const bool listed = recordfiles::Dump(path, &out, &error);
		EXPECT_TRUE(listed || !error.empty());
	};
	// Every cut length, from no bytes at all up to one byte short.
	for (size_t length = 0; length < bytes.size(); ++length)
	{
		const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
		readAll(cut);
		dump(cut);
	}
	// The 12-byte header is left whole so that the record reader is reached. Each later byte takes
	// three values in turn.
	for (size_t at = 12; at < bytes.size(); ++at)
		for (unsigned char spoilt : {0x00, 0x7f, 0xff})
		{
			std::vector<unsigned char> copy = bytes;
			copy[at] = spoilt;
			readAll(copy);
			dump(copy);
		}
	std::filesystem::remove(path);
}

TEST_F(RecordFileTest, TheListingShowsEveryRecordChunksAndContainers)
{
	ContainerOwner holder(7);
	const Int32 number = 12;
	const ValueRecord entry = Plain(containers::VALUE_INT32, &number, sizeof(number));
	ASSERT_TRUE(containers::SetValue(holder.get(), 3, &entry));
	ContainerOwner sub(8);
	ASSERT_TRUE(containers::SetValue(sub.get(), 1, &entry));
	const ValueRecord subValue = Boxed(containers::VALUE_CONTAINER, sub.get());
	ASSERT_TRUE(containers::SetValue(holder.get(), 4, &subValue));
	const std::string path = (std::filesystem::temp_directory_path() / "hld_recordfile_listing.hld").string();
	OwnedFile file(RecordFile::New());
	ASSERT_TRUE(file->Open(IDENT, path, FILEOPEN_WRITE));
	EXPECT_TRUE(file->BeginChunk());
	EXPECT_TRUE(file->WriteString("a \"name\""));
	EXPECT_TRUE(file->EndChunk());
	EXPECT_TRUE(file->WriteContainer(holder.get()));
	EXPECT_TRUE(file->WriteFloat(0.5));
	EXPECT_TRUE(file->WriteLink(0));
	EXPECT_TRUE(file->WriteMemory("abc", 3));
	EXPECT_TRUE(file->Close());
	std::string out, error;
	EXPECT_TRUE(recordfiles::Dump(path, &out, &error)) << error;
	// A nested container's entries are indented two more spaces, and the string's quotes are
	// escaped in the listing.
	EXPECT_EQ(out, "record file, format 1, ident " + std::to_string(IDENT)
					   + "\n"
						 "chunk 13 bytes\n"
						 "  string \"a \\\"name\\\"\"\n"
						 "end of chunk\n"
						 "container id 7, 2 entries\n"
						 "  3: int32 12\n"
						 "  4: container id 8, 1 entries\n"
						 "    1: int32 12\n"
						 "float 0.5\n"
						 "link none\n"
						 "memory 3 bytes\n");
	std::filesystem::remove(path);
}

// Memory runs out at each allocation of writing and then of reading a file in turn: the operation fails, the target
// stays, nothing is left behind.
TEST_F(RecordFileTest, MemoryRunningOutAtAnyAllocationFailsCleanly)
{
	ContainerOwner every(1);
	FillEveryKind(every.get());
	// Close is tried even after a failed write, because it comes before ok in the condition. Only
	// a file whose every step succeeded hands over its bytes.
	const auto write = [&](std::vector<unsigned char>* bytes) {
		RecordFile* file = RecordFile::New();
		bool ok = file != nullptr && file->OpenMemory(IDENT);
		for (int i = 0; ok && i < 4; ++i)
			ok = file->WriteContainer(every.get());
		ok = file != nullptr && file->Close() && ok;
		if (ok)
			*bytes = file->Bytes();
		RecordFile::Free(file);
		return ok;
	};
	std::vector<unsigned char> bytes;
	int failures = 0;
	// n picks which allocation fails. It counts up until writing needs fewer than n allocations
	// and succeeds, and the assertion stops a loop that never ends.
	for (ostrid::Int n = 1;; ++n)
	{
		memory::FailAllocation(n);
		const bool ok = write(&bytes);
		memory::FailAllocation(0);
		if (ok)
			break;
		++failures;
		ASSERT_LT(n, 10000);
	}
	EXPECT_GT(failures, 3) << "the file, its buffer and its growth";

	failures = 0;
	for (ostrid::Int n = 1;; ++n)
	{
		// Starts with id -5 so a failed read shows what it left: the id untouched, or already read
		// as 1.
		ContainerOwner read(-5);
		memory::FailAllocation(n);
		RecordFile* file = RecordFile::New();
		bool ok = file != nullptr && file->OpenMemory(IDENT, bytes.data(), static_cast<ostrid::Int>(bytes.size()));
		for (int i = 0; ok && i < 4; ++i)
			ok = file->ReadContainer(read.get(), false);
		RecordFile::Free(file);
		memory::FailAllocation(0);
		if (ok)
		{
			// Only a read that succeeded has to match the container that was written.
			EXPECT_TRUE(containers::ContainersEqual(read.get(), every.get()));
			break;
		}
		EXPECT_TRUE(read->id == -5 || read->id == 1);
		++failures;
		ASSERT_LT(n, 100000);
	}
	EXPECT_GT(failures, 4);
}

} // namespace
