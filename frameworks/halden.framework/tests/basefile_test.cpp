// Byte-stream files: values written through the wrappers and read back from the real file, and files whose contents
// were cut short or damaged, which must fail without decoding what was never read and without losing memory.
#include "hld_basefile.h"
#include "hld_filename.h"
#include "hld_vector.h"

#include "bridgetest.h"
#include "memory.h"
#include "values.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace
{

using bridgetest::BridgeTest;
using bridgetest::PatchedTable;
using bridgetest::ScratchDirectory;
using bridgetest::Text;
using Bytes = std::vector<unsigned char>;

// Reads the whole file back as raw bytes, with no newline translation, so a test can compare
// exactly what the wrappers wrote; an empty file gives an empty vector.
Bytes ReadRaw(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with exactly these bytes, so a test can hand-build a string record,
// including damaged ones.
void WriteRaw(const std::string& path, const Bytes& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A count as a string record holds it (Motorola order, the default of Open).
Bytes Count(std::int32_t count)
{
	// Going through an unsigned word keeps the shifts well defined for negative counts: Count(-5)
	// is the word 0xFFFFFFFB, written ff ff ff fb, high byte first.
	const auto word = static_cast<std::uint32_t>(count);
	return {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
			static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
}

// Concatenates by taking the first operand by value, so Count(3) + Bytes{'a', 'b', 'c'} is a new
// seven-byte vector and neither argument changes.
Bytes operator+(Bytes first, const Bytes& second)
{
	first.insert(first.end(), second.begin(), second.end());
	return first;
}

// Three floats compared member by member through the defaulted operator==, the shape ReadVector32
// fills here.
struct Vector32
{
	float x, y, z;
	bool operator==(const Vector32&) const = default;
};

// Twelve doubles whose defaulted operator== compares the array element by element, so one wrong
// value read back fails the check.
struct Matrix64
{
	double values[12];
	bool operator==(const Matrix64&) const = default;
};

// A host file for the length of one test.
class File
{
public:
	// Allocates on construction and frees on destruction, so every way out of a test, including a
	// failed ASSERT, releases the host file; copying is deleted so the pointer is freed only once.
	File() : _file(BaseFile::Alloc()) {}
	~File() { BaseFile::Free(_file); }
	File(const File&) = delete;
	File& operator=(const File&) = delete;

	BaseFile* operator->() const { return _file; }
	BaseFile* Get() const { return _file; }

private:
	BaseFile* _file;
};

class BaseFileTest : public BridgeTest
{
protected:
	// Paths are made with operator/ on this directory, so each test's files stay apart from other
	// tests.
	ScratchDirectory _directory;

	// Reads one string record from a file of these bytes into a String that held "old".
	struct StringRead
	{
		bool answer;
		std::string text;
		FILEERROR error;
		ostrid::Int allocations; // made by the read
	};
	// The target String starts as "old" so a failed read can be seen to leave it alone;
	// allocations are counted only around ReadString, so writing the bytes and opening the file
	// are not included.
	StringRead ReadStringFrom(const Bytes& bytes)
	{
		const std::string path = _directory / "record";
		WriteRaw(path, bytes);
		File file;
		EXPECT_TRUE(file->Open(Filename(path.c_str())));
		ostrid::String text("old");
		const ostrid::Int before = standin::memory::AllocationCount();
		const bool answer = file->ReadString(&text);
		const ostrid::Int allocations = standin::memory::AllocationCount() - before;
		return {answer, Text(text), file->GetError(), allocations};
	}
};

// Each byte order writes the same values and reads them back; "values" is reused, so the second
// pass overwrites the first file.
TEST_F(BaseFileTest, ValuesWrittenReadBackInEitherByteOrder)
{
	struct Order
	{
		BYTEORDER order;
		Bytes int32Bytes;
	} orders[] = {
		{BYTEORDER_V_MOTOROLA, {0x01, 0x02, 0x03, 0x04}},
		{BYTEORDER_V_INTEL, {0x04, 0x03, 0x02, 0x01}},
	};
	const Vector64 vector64{1.5, -2.5, 3.25};
	const Vector32 vector32{0.5f, 1.0f, -8.0f};
	const Matrix64 matrix{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
	for (const Order& o : orders)
	{
		const std::string path = _directory / "values";
		{
			// The writing File lives in its own block, so it is closed and freed before the file
			// is read raw and opened again.
			File file;
			ASSERT_TRUE(file->Open(Filename(path.c_str()), FILEOPEN_WRITE, FILEDIALOG_NONE, o.order));
			EXPECT_TRUE(file->WriteInt32(0x01020304));
			EXPECT_TRUE(file->WriteChar(-5));
			EXPECT_TRUE(file->WriteUChar(200));
			EXPECT_TRUE(file->WriteInt16(-1234));
			EXPECT_TRUE(file->WriteUInt16(54321));
			EXPECT_TRUE(file->WriteUInt32(4000000000u));
			EXPECT_TRUE(file->WriteInt64(-123456789012345));
			EXPECT_TRUE(file->WriteUInt64(0xfedcba9876543210ull));
			EXPECT_TRUE(file->WriteFloat32(0.75f));
			EXPECT_TRUE(file->WriteFloat64(-2.125));
			EXPECT_TRUE(file->WriteBool(true));
			EXPECT_TRUE(file->WriteBool(false));
			EXPECT_TRUE(file->WriteString(ostrid::String("Grüße ✓")));
			EXPECT_TRUE(file->WriteString(ostrid::String()));
			EXPECT_TRUE(file->WriteFilename(Filename("/cache/frame_0001.rvx")));
			EXPECT_TRUE(file->WriteVector64(vector64));
			EXPECT_TRUE(file->WriteVector32(vector32));
			EXPECT_TRUE(file->WriteMatrix64(matrix));
			EXPECT_TRUE(file->Close());
		}
		const Bytes written = ReadRaw(path);
		ASSERT_GE(written.size(), 4u);
		// The first value written is the Int32 0x01020304, so its four bytes show the byte order:
		// 01 02 03 04 for Motorola and the reverse for Intel.
		EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), o.int32Bytes) << o.order;

		File file;
		ASSERT_TRUE(file->Open(Filename(path.c_str()), FILEOPEN_READ, FILEDIALOG_NONE, o.order));
		ostrid::Int32 int32 = 0;
		ostrid::Char character = 0;
		ostrid::UChar byte = 0;
		ostrid::Int16 int16 = 0;
		ostrid::UInt16 uint16 = 0;
		ostrid::UInt32 uint32 = 0;
		ostrid::Int64 int64 = 0;
		ostrid::UInt64 uint64 = 0;
		ostrid::Float32 float32 = 0;
		ostrid::Float64 float64 = 0;
		// Targets start at values other than the expected ones (no is true, empty holds "not
		// empty"), so a read that reports success without storing is caught.
		ostrid::Bool yes = false;
		ostrid::Bool no = true;
		ostrid::String text;
		ostrid::String empty("not empty");
		Filename name;
		Vector64 readVector64;
		Vector32 readVector32{};
		Matrix64 readMatrix{};
		// The && chain stops at the first read that fails, so a failure leaves the rest of the
		// targets at their starting values.
		EXPECT_TRUE(file->ReadInt32(&int32) && file->ReadChar(&character) && file->ReadUChar(&byte)
					&& file->ReadInt16(&int16) && file->ReadUInt16(&uint16) && file->ReadUInt32(&uint32)
					&& file->ReadInt64(&int64) && file->ReadUInt64(&uint64) && file->ReadFloat32(&float32)
					&& file->ReadFloat64(&float64) && file->ReadBool(&yes) && file->ReadBool(&no)
					&& file->ReadString(&text) && file->ReadString(&empty) && file->ReadFilename(&name)
					&& file->ReadVector64(&readVector64) && file->ReadVector32(&readVector32)
					&& file->ReadMatrix64(&readMatrix))
			<< o.order;
		EXPECT_EQ(int32, 0x01020304);
		EXPECT_EQ(character, -5);
		EXPECT_EQ(byte, 200);
		EXPECT_EQ(int16, -1234);
		EXPECT_EQ(uint16, 54321);
		EXPECT_EQ(uint32, 4000000000u);
		EXPECT_EQ(int64, -123456789012345);
		EXPECT_EQ(uint64, 0xfedcba9876543210ull);
		EXPECT_EQ(float32, 0.75f);
		EXPECT_EQ(float64, -2.125);
		EXPECT_TRUE(yes);
		EXPECT_FALSE(no);
		EXPECT_EQ(Text(text), "Grüße ✓");
		EXPECT_EQ(Text(empty), "");
		EXPECT_EQ(Text(name.GetString()), "/cache/frame_0001.rvx");
		EXPECT_EQ(readVector64, vector64);
		EXPECT_EQ(readVector32, vector32);
		EXPECT_EQ(readMatrix, matrix);
		ostrid::Char past = 0;
		// Every written value has been consumed, so one more byte is past the end and the read
		// must fail.
		EXPECT_FALSE(file->ReadChar(&past)) << "the end of the file";
	}
}

TEST_F(BaseFileTest, AnEmptyStringIsWrittenWithItsZeroAndACountOfZeroReadsEmpty)
{
	const std::string path = _directory / "empty";
	{
		File file;
		ASSERT_TRUE(file->Open(Filename(path.c_str()), FILEOPEN_WRITE));
		EXPECT_TRUE(file->WriteString(ostrid::String()));
	}
	// An empty string is written as a count of 1 followed by a single zero byte, so the count
	// includes the terminator; a bare count of 0 is also read back as empty.
	EXPECT_EQ(ReadRaw(path), Count(1) + Bytes{0});

	const StringRead read = ReadStringFrom(Count(0));
	EXPECT_TRUE(read.answer);
	EXPECT_EQ(read.text, "");
	EXPECT_EQ(read.error, FILEERROR_NONE);
}

TEST_F(BaseFileTest, DamagedStringRecordsFailAndLeaveTheTarget)
{
	struct Case
	{
		const char* name;
		Bytes bytes;
		FILEERROR error;
		bool refusedBeforeAllocating;
	} cases[] = {
		{"negative count", Count(-5) + Bytes{'a', 'b', 'c', 0}, FILEERROR_WRONG_VALUE, true},
		{"count beyond the end of the file", Count(1000) + Bytes{'a', 'b', 'c', 0}, FILEERROR_WRONG_VALUE, true},
		{"largest count", Count(0x7fffffff) + Bytes{'a', 'b'}, FILEERROR_WRONG_VALUE, true},
		{"no terminating zero", Count(3) + Bytes{'a', 'b', 'c'}, FILEERROR_WRONG_VALUE, false},
		{"not UTF-8", Count(3) + Bytes{0xff, 0xfe, 0}, FILEERROR_WRONG_VALUE, false},
		{"count cut short", Bytes{0, 0}, FILEERROR_READ, true},
		{"empty file", Bytes{}, FILEERROR_READ, true},
	};
	// The first three cases and the two cut-short ones are refused from the count alone, with
	// nothing allocated; a missing zero or bytes that are not UTF-8 are only found after the text
	// has been read into memory.
	for (const Case& c : cases)
	{
		const StringRead read = ReadStringFrom(c.bytes);
		EXPECT_FALSE(read.answer) << c.name;
		EXPECT_EQ(read.text, "old") << c.name;
		EXPECT_EQ(read.error, c.error) << c.name;
		if (c.refusedBeforeAllocating)
		{
			EXPECT_EQ(read.allocations, 0) << c.name << ": refused before allocating";
		}
	}
}

// Replaces GetLength so the file reports -1, an unknown length, and a count can no longer be
// checked against the size of the file.
ostrid::Int64 UnknownLength(BaseFile*)
{
	return -1;
}

TEST_F(BaseFileTest, OnAStreamOfUnknownLengthShortReadsAndAbsurdCountsFail)
{
	// A patched copy of the host table is installed with InitOS, so the bridge calls UnknownLength
	// instead of the host entry.
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, BaseFileFunctions, GetLength, &UnknownLength);
	hld::InitOS(patched.Get());

	// With no length to compare against, a count of 10 is accepted, and the read then runs out
	// after three bytes; this is reported as FILEERROR_READ, not as a wrong value.
	const StringRead read = ReadStringFrom(Count(10) + Bytes{'a', 'b', 'c'});
	EXPECT_FALSE(read.answer) << "seven of the ten bytes were never read";
	EXPECT_EQ(read.text, "old");
	EXPECT_EQ(read.error, FILEERROR_READ);

	// Even without a length, the largest count is refused as a wrong value before any memory is
	// taken for it.
	const StringRead absurd = ReadStringFrom(Count(0x7fffffff) + Bytes{'a', 0});
	EXPECT_FALSE(absurd.answer);
	EXPECT_EQ(absurd.error, FILEERROR_WRONG_VALUE);
	EXPECT_EQ(absurd.allocations, 0) << "a count beyond any plausible record is refused before allocating";
}

TEST_F(BaseFileTest, WithoutMemoryForTheTextTheReadFailsAsOutOfMemory)
{
	const std::string path = _directory / "record";
	WriteRaw(path, Count(4) + Bytes{'a', 'b', 'c', 0});
	File file;
	ASSERT_TRUE(file->Open(Filename(path.c_str())));
	ostrid::String text("old");
	// The allocation failure is set only around ReadString and is cleared before the checks, so
	// the checks themselves allocate normally.
	standin::memory::FailAllocation(1);
	EXPECT_FALSE(file->ReadString(&text));
	standin::memory::FailAllocation(0);
	EXPECT_EQ(file->GetError(), FILEERROR_OUTOFMEMORY);
	EXPECT_EQ(Text(text), "old");
	// Running out of memory also leaves a current error of the out-of-memory kind, besides the
	// file's own error code.
	ASSERT_NE(standin::CurrentError(), nullptr);
	EXPECT_EQ(standin::ErrorKindOf(standin::CurrentError()), "net.ostrid.interface.outofmemoryerror");
}

TEST_F(BaseFileTest, TextWithoutAUtf8FormIsNotWritten)
{
	const std::string path = _directory / "record";
	// A lone UTF-32 unit 0xD800 is a surrogate with no UTF-8 form, so it cannot be converted for
	// writing.
	const ostrid::String lone = ostrid::String::Adopt(standin::MakeStringFromUtf32(std::u32string(1, static_cast<char32_t>(0xd800))));
	{
		File file;
		ASSERT_TRUE(file->Open(Filename(path.c_str()), FILEOPEN_WRITE));
		EXPECT_FALSE(file->WriteString(lone));
		EXPECT_EQ(file->GetError(), FILEERROR_OUTOFMEMORY);
	}
	// The conversion fails before anything is written, so the file stays empty.
	EXPECT_TRUE(ReadRaw(path).empty()) << "neither the count nor the bytes";
}

TEST_F(BaseFileTest, ValuesCutShortLeaveTheirTargets)
{
	const std::string path = _directory / "cut";
	// Sixteen bytes hold two of the three doubles of a Vector64, so the vector read fails and the
	// vector keeps 7, 8, 9; the next ReadBool fails as well and leaves flag true.
	WriteRaw(path, Bytes(16, 0x3f));
	File file;
	ASSERT_TRUE(file->Open(Filename(path.c_str())));
	Vector64 vector{7, 8, 9};
	EXPECT_FALSE(file->ReadVector64(&vector)) << "two of three values";
	EXPECT_EQ(vector, (Vector64{7, 8, 9}));
	ostrid::Bool flag = true;
	EXPECT_FALSE(file->ReadBool(&flag));
	EXPECT_TRUE(flag);

	WriteRaw(path, Bytes{0x02});
	File other;
	ASSERT_TRUE(other->Open(Filename(path.c_str())));
	flag = false;
	// A bool is one byte, and any value other than 0, here 0x02, reads as true.
	EXPECT_TRUE(other->ReadBool(&flag)) << "any byte but 0 is true";
	EXPECT_TRUE(flag);
}

TEST_F(BaseFileTest, OpeningAMissingFileFailsAndFreeClearsThePointer)
{
	// Uses raw Alloc and Free instead of File, so the test can check that Free nulls the caller's
	// pointer and that a second Free on that null pointer is accepted.
	BaseFile* file = BaseFile::Alloc();
	ASSERT_NE(file, nullptr);
	EXPECT_FALSE(file->Open(Filename((_directory / "missing").c_str())));
	EXPECT_EQ(file->GetError(), FILEERROR_OPEN);
	BaseFile::Free(file);
	EXPECT_EQ(file, nullptr);
	BaseFile::Free(file);
}

} // namespace
