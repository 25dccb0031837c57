// Record files through the bridge's HyperFile against the stand-in's codec over memory files: values back as written,
// bit for bit; a read of the wrong kind that leaves its target; the free that clears the caller's pointer; the ident
// a file is read under; and selections as records, with the mends of their reader and writer.
#include "hld_basecontainer.h"
#include "hld_baseselect.h"
#include "hld_basetime.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_hyperfile.h"

#include "bridgetest.h"
#include "recordfiles.h"
#include "scene.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{

using bridgetest::BridgeTest;
using bridgetest::PatchedTable;
using bridgetest::ScratchDirectory;
using ostrid::Int32;
using ostrid::Int64;
using standin::recordfiles::RecordFile;

// Every memory file in this file is opened under this ident for both writing and reading; the last
// file test shows that a read under another ident (IDENT + 1) is refused.
constexpr Int32 IDENT = 0x53454c31;
// Registered below with a size of 16 bytes, which is the size of the two Int64 values that the
// custom test reinterprets as its payload.
constexpr Int32 CUSTOM_TYPE = 1029001;

using Bytes = std::vector<unsigned char>;

class HyperFileTest : public BridgeTest
{
protected:
	// The bytes of a memory file after `write` wrote its records through the bridge.
	static Bytes Written(const std::function<void(HyperFile*)>& write)
	{
		// The bytes are taken only after Close. A failed open or close is reported through EXPECT,
		// but whatever bytes the file holds are still returned.
		RecordFile* file = RecordFile::New();
		EXPECT_TRUE(file->OpenMemory(IDENT));
		write(file->Handle());
		EXPECT_TRUE(file->Close());
		Bytes bytes = file->Bytes();
		RecordFile::Free(file);
		return bytes;
	}

	// Hands `read` a memory file of the bytes.
	static void Read(const Bytes& bytes, const std::function<void(HyperFile*)>& read)
	{
		RecordFile* file = RecordFile::New();
		// This is an ASSERT inside a void helper, so a memory file that will not open returns from
		// Read before `read` is called, and none of that case's checks run.
		ASSERT_TRUE(file->OpenMemory(IDENT, bytes.data(), static_cast<ostrid::Int>(bytes.size())));
		read(file->Handle());
		RecordFile::Free(file);
	}
};

uint64_t Bits(double value)
{
	return std::bit_cast<uint64_t>(value);
}

TEST_F(HyperFileTest, EveryValueReadsBackAsWritten)
{
	// NaN compares unequal to itself, so this case compares bit patterns. That makes the payload
	// bits part of what must come back.
	const double nan = std::bit_cast<double>(UINT64_C(0xfff8000000abcdef));
	struct Case
	{
		const char* name;
		std::function<bool(HyperFile*)> write;
		std::function<void(HyperFile*)> readAndCheck;
	};
	const Case cases[] = {
		{"Int32", [](HyperFile* f) { return f->WriteInt32(-2147483647 - 1); },
		 [](HyperFile* f) {
			 Int32 value = 0;
			 EXPECT_TRUE(f->ReadInt32(&value));
			 // The write side spells INT32_MIN as -2147483647 - 1 because the literal 2147483648
			 // does not fit an Int32.
			 EXPECT_EQ(value, INT32_MIN);
		 }},
		{"Float -0.0", [](HyperFile* f) { return f->WriteFloat(-0.0); },
		 [](HyperFile* f) {
			 // The target starts at 1, so a read that leaves it untouched fails. The bits are
			 // compared because -0.0 == 0.0 holds under ==.
			 double value = 1;
			 EXPECT_TRUE(f->ReadFloat(&value));
			 EXPECT_EQ(Bits(value), Bits(-0.0));
		 }},
		{"Float NaN", [nan](HyperFile* f) { return f->WriteFloat(nan); },
		 [](HyperFile* f) {
			 double value = 0;
			 EXPECT_TRUE(f->ReadFloat(&value));
			 EXPECT_EQ(Bits(value), UINT64_C(0xfff8000000abcdef));
		 }},
		{"Float, 8 bytes", [](HyperFile* f) { return f->WriteFloat(1.0 + 1e-15); },
		 [](HyperFile* f) {
			 // 1.0 + 1e-15 differs from 1.0 only below single precision, so a float record
			 // narrowed to 4 bytes would read back as exactly 1.0 and fail this check.
			 double value = 0;
			 EXPECT_TRUE(f->ReadFloat(&value));
			 EXPECT_EQ(value, 1.0 + 1e-15);
		 }},
		{"Bool", [](HyperFile* f) { return f->WriteBool(true) && f->WriteBool(false); },
		 [](HyperFile* f) {
			 // Each target starts at the opposite of what it should read, so each read has to
			 // overwrite its target.
			 ostrid::Bool first = false, second = true;
			 EXPECT_TRUE(f->ReadBool(&first));
			 EXPECT_TRUE(f->ReadBool(&second));
			 EXPECT_TRUE(first);
			 EXPECT_FALSE(second);
		 }},
		{"Int64", [](HyperFile* f) { return f->WriteInt64(INT64_MIN + 1); },
		 [](HyperFile* f) {
			 // INT64_MIN + 1 uses the top bit and nearly every low bit, so any narrowing or sign
			 // loss changes the value.
			 Int64 value = 0;
			 EXPECT_TRUE(f->ReadInt64(&value));
			 EXPECT_EQ(value, INT64_MIN + 1);
		 }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case gets a fresh file, so one case's records can never be read by another case's
		// checks.
		const Bytes bytes = Written([&](HyperFile* f) { EXPECT_TRUE(c.write(f)); });
		Read(bytes, c.readAndCheck);
	}
}

TEST_F(HyperFileTest, AContainerOfEveryKindReadsBackAndItsLinkEmptyWithoutADocument)
{
	// The object is placed in a real document so that the link written at id 9 has a live target
	// while it is written.
	standin::scene::Node* document = standin::scene::NewDocument();
	standin::scene::Node* object =
		standin::scene::NewNode(Onull, standin::scene::NodeKind::Object, {INSTANCETYPE_OBJECT});
	ASSERT_TRUE(standin::scene::PlaceNode(object, standin::scene::ObjectHead(document), nullptr));
	{
		BaseContainer inner(77);
		inner.SetString(1, ostrid::String("ü"));
		BaseContainer every(5);
		every.SetInt32(1, -3);
		every.SetFloat(2, -0.0);
		every.SetInt64(3, INT64_MAX);
		every.SetString(4, ostrid::String("Grüße, 東京"));
		every.SetFilename(5, Filename("/scènes/a.scn"));
		every.SetTime(6, BaseTime(3, 25));
		every.SetVector(7, Vector64{1, -2, 3.5});
		every.SetContainer(8, inner);
		every.SetLink(9, standin::scene::HandleOf<HLDAtomGoal>(object));

		const Bytes bytes = Written([&](HyperFile* f) { EXPECT_TRUE(f->WriteContainer(&every)); });
		Read(bytes, [&](HyperFile* f) {
			// Entry 100 is planted before the read. With the flush flag set, ReadContainer must
			// drop it (type 0) instead of merging the file's entries over it.
			BaseContainer read(1);
			read.SetInt32(100, 1);
			EXPECT_TRUE(f->ReadContainer(&read, true));
			EXPECT_EQ(read.GetData(100)->GetType(), 0) << "flushed first";
			EXPECT_EQ(read.GetData(9)->GetType(), 133) << "still a link";
			EXPECT_EQ(read.GetLink(9, standin::scene::HandleOf<BaseDocument>(document)), nullptr);
			// The link read back resolves to null in the document, so the written container's link
			// is cleared before the == comparison.
			every.SetLink(9, nullptr);
			EXPECT_TRUE(read == every);
			// == would accept 0.0 here, so the sign of the stored -0.0 is checked by its bits.
			EXPECT_EQ(Bits(read.GetFloat(2, 1)), Bits(-0.0));
			EXPECT_EQ(bridgetest::Text(read.GetString(4)), "Grüße, 東京");
		});
	}
	standin::scene::FreeNode(document);
}

TEST_F(HyperFileTest, AReadOfAnotherKindFailsAndLeavesItsTarget)
{
	const Bytes bytes = Written([](HyperFile* f) {
		EXPECT_TRUE(f->WriteInt32(7));
		EXPECT_TRUE(f->WriteFloat(2.5));
	});
	Read(bytes, [](HyperFile* f) {
		Int64 wide = 41;
		double real = 42;
		BaseContainer container(3);
		container.SetInt32(1, 9);
		// The first record is an Int32, so this Int64 read fails. From then on the file stays
		// failed: the next ReadFloat fails even though a float record follows, and no target
		// changes.
		EXPECT_FALSE(f->ReadInt64(&wide));
		EXPECT_EQ(wide, 41);
		EXPECT_FALSE(f->ReadFloat(&real)) << "the file failed at its first record";
		EXPECT_EQ(real, 42);
		EXPECT_FALSE(f->ReadContainer(&container, true));
		EXPECT_EQ(container.GetInt32(1), 9);
	});
}

TEST_F(HyperFileTest, AValueOfACustomTypeMakesWriteContainerWriteNothing)
{
	// Both this registration and the value below use 16 bytes: two Int64s reinterpreted as the
	// custom payload.
	standin::containers::RegisterCustomDataKind(CUSTOM_TYPE, 16);
	const Int64 bytes[2] = {1, 2};
	BaseContainer holder(1);
	holder.SetInt32(1, 5);
	{
		GeData custom;
		custom.SetCustomDataType(CUSTOM_TYPE, *reinterpret_cast<const CustomDataType*>(bytes));
		holder.SetData(2, custom);
	}
	const Bytes plain = Written([](HyperFile* f) { EXPECT_TRUE(f->WriteInt32(1)); });
	const Bytes refused = Written([&](HyperFile* f) {
		EXPECT_FALSE(f->WriteContainer(&holder));
		EXPECT_TRUE(f->WriteInt32(1));
	});
	// The refused WriteContainer must leave no bytes at all, so that file must equal one that
	// holds only the single Int32 record.
	EXPECT_EQ(refused, plain);
}

// Set by RecordingFree to the exact address the bridge handed to the host, so the test can compare
// it with the caller's variable.
HyperFile** g_freedAddress = nullptr;

void RecordingFree(HyperFile** file)
{
	g_freedAddress = file;
	// The file is still freed through RecordFile::Of, so patching Free does not leak the file.
	RecordFile::Free(RecordFile::Of(*file));
}

TEST_F(HyperFileTest, FreeHandsTheHostTheAddressOfThePointerAndClearsIt)
{
	PatchedTable patched(*_host.Get());
	// Only Free is replaced in a copy of the host table, and InitOS then points the bridge at that
	// copy for the rest of this test.
	PATCH_ENTRY(patched, HyperFileFunctions, Free, &RecordingFree);
	hld::InitOS(patched.Get());
	HyperFile* file = HyperFile::Alloc();
	ASSERT_NE(file, nullptr);
	HyperFile** address = &file;
	// Free takes the caller's pointer variable itself: the host receives &file, and file is null
	// afterwards.
	HyperFile::Free(file);
	EXPECT_EQ(g_freedAddress, address);
	EXPECT_EQ(file, nullptr);
}

TEST_F(HyperFileTest, AFileIsReadOnlyUnderTheIdentItWasWrittenWith)
{
	ScratchDirectory directory;
	const Filename name((directory / "records.hld").c_str());
	HyperFile* file = HyperFile::Alloc();
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_WRITE, FILEDIALOG_NONE));
	EXPECT_TRUE(file->WriteInt32(12));
	EXPECT_TRUE(file->Close());
	// The same HyperFile object is reopened after each refused Open. The two refusals are a read
	// under a different ident and an append.
	EXPECT_FALSE(HyperFile::Open(file, IDENT + 1, name, FILEOPEN_READ, FILEDIALOG_NONE));
	EXPECT_FALSE(HyperFile::Open(file, IDENT, name, FILEOPEN_APPEND, FILEDIALOG_NONE));
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_READ, FILEDIALOG_NONE));
	Int32 value = 0;
	EXPECT_TRUE(file->ReadInt32(&value));
	EXPECT_EQ(value, 12);
	HyperFile::Free(file); // closes it
	// A null file makes Open answer false instead of being passed on.
	EXPECT_FALSE(HyperFile::Open(nullptr, IDENT, name, FILEOPEN_READ, FILEDIALOG_NONE)) << "Alloc gave none";
}

// ---- selections ----

std::vector<Int32> Selected(const BaseSelect* selection)
{
	// A segment that GetRange refuses is skipped; first 0 and last -1 would add nothing anyway.
	std::vector<Int32> indices;
	for (Int32 segment = 0; segment < selection->GetSegments(); ++segment)
	{
		Int32 first = 0, last = -1;
		if (!selection->GetRange(segment, 2147483647, &first, &last))
			continue;
		// index is an Int64 so that ++ past a last of 2147483647 cannot overflow. The 64 cap keeps
		// a runaway segment from flooding the vector.
		for (Int64 index = first; index <= last && indices.size() < 64; ++index)
			indices.push_back(static_cast<Int32>(index));
	}
	return indices;
}

std::vector<Int32> RecordsOf(const Bytes& bytes)
{
	std::vector<Int32> records;
	RecordFile* file = RecordFile::New();
	EXPECT_TRUE(file->OpenMemory(IDENT, bytes.data(), static_cast<ostrid::Int>(bytes.size())));
	// Reading stops at the first failed ReadInt32, whether the file has ended or the next record
	// is not an Int32.
	for (Int32 value = 0; file->ReadInt32(&value);)
		records.push_back(value);
	RecordFile::Free(file);
	return records;
}

TEST_F(HyperFileTest, SelectionRecordsBackAndForth)
{
	struct Case
	{
		const char* name;
		std::vector<Int32> before;  // what the target holds
		std::vector<Int32> records; // the file's Int32 records
		std::vector<Int32> after;
	};
	// The record layout is a version, a segment count, then first/last pairs. For "two segments",
	// {0, 2, 0, 2, 10, 12} is version 0 with two pairs, 0-2 and 10-12, giving 0, 1, 2, 10, 11, 12.
	// A backwards pair such as 7-3 adds nothing. A negative version or no records at all leave the
	// target untouched. A count that has been read clears the target, even when the pairs are cut
	// short. A pair with a negative first index is dropped.
	const Case cases[] = {
		{"empty", {4}, {0, 0}, {}},
		{"two segments", {}, {0, 2, 0, 2, 10, 12}, {0, 1, 2, 10, 11, 12}},
		{"one index, then one backwards", {}, {0, 2, 5, 5, 7, 3}, {5}},
		{"a negative version", {4, 5}, {-1, 1, 0, 9}, {4, 5}},
		{"no version at all", {4}, {}, {4}},
		{"cut after the count", {4}, {0, 3}, {}},
		{"cut inside a segment", {}, {0, 2, 1, 2, 8}, {1, 2}},
		{"a negative first index", {}, {0, 2, -5, 1, 3, 3}, {3}},
		{"up to the largest index", {},
		 {0, 1, 2147483640, 2147483647},
		 {2147483640, 2147483641, 2147483642, 2147483643, 2147483644, 2147483645, 2147483646, 2147483647}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		BaseSelect* selection = BaseSelect::Alloc();
		for (Int32 index : c.before)
			selection->Select(index);
		const Bytes bytes = Written([&](HyperFile* f) {
			for (Int32 record : c.records)
				EXPECT_TRUE(f->WriteInt32(record));
		});
		// ReadBaseSelect is expected to answer true in every case, even for truncated or rejected
		// records.
		Read(bytes, [&](HyperFile* f) { EXPECT_TRUE(ReadBaseSelect(selection, f)); });
		EXPECT_EQ(Selected(selection), c.after);
		BaseSelect::Free(selection);
	}

	BaseSelect* selection = BaseSelect::Alloc();
	for (Int32 index : {0, 1, 2, 10, 11, 12})
		selection->Select(index);
	const Bytes written = Written([&](HyperFile* f) { EXPECT_TRUE(WriteBaseSelect(selection, f)); });
	// Writing mirrors the layout: version 0, the count 2, then the pairs 0-2 and 10-12. An empty
	// selection writes just {0, 0}.
	EXPECT_EQ(RecordsOf(written), (std::vector<Int32>{0, 2, 0, 2, 10, 12}));
	BaseSelect::Free(selection);
	selection = BaseSelect::Alloc();
	EXPECT_EQ(RecordsOf(Written([&](HyperFile* f) { EXPECT_TRUE(WriteBaseSelect(selection, f)); })),
			  (std::vector<Int32>{0, 0}));
	BaseSelect::Free(selection);
}

// Segment 1 is refused. Any other segment n reports the range n*10 to n*10+1.
ostrid::Bool RefuseSecondSegment(const BaseSelect*, Int32 segment, Int32, Int32* first, Int32* last)
{
	if (segment == 1)
		return false;
	*first = segment * 10;
	*last = segment * 10 + 1;
	return true;
}

Int32 ThreeSegments(const BaseSelect*)
{
	return 3;
}

TEST_F(HyperFileTest, ASegmentTheHostRefusesIsWrittenEmpty)
{
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, BaseSelectFunctions, GetRange, &RefuseSecondSegment);
	PATCH_ENTRY(patched, BaseSelectFunctions, GetSegments, &ThreeSegments);
	hld::InitOS(patched.Get());
	BaseSelect* selection = BaseSelect::Alloc();
	const Bytes written = Written([&](HyperFile* f) { EXPECT_TRUE(WriteBaseSelect(selection, f)); });
	// Segment 0 writes 0-1 and segment 2 writes 20-21. The refused segment 1 is written as 0, -1,
	// a backwards pair that the reader adds nothing for.
	EXPECT_EQ(RecordsOf(written), (std::vector<Int32>{0, 3, 0, 1, 0, -1, 20, 21}));
	BaseSelect::Free(selection);
}

} // namespace
