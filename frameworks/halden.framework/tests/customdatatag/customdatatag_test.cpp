// Custom data tags through their library: every wrapper without the library, with its table too short or its entry
// null, and reaching its entry in a table of recorders; the Result operations' illegal-state error at the library's
// source lines; and the texts of 64-byte records, whose references the caller's record gives up whether or not the
// library is there, against the stand-in's tags.
#include "hld_customdatatag.h"

#include "clonestest.h"
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "librarybridge.h"
#include "objects.h"
#include "values.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

namespace
{

using namespace clonestest;
using namespace librarybridge;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;

namespace lib = hld::LibCustomDataTag;

// What the test's entries write into storage they are given to fill.
constexpr Float64 HOST_NUMBER = 2.5;
// Entries write this into Result<Int> out-storage and into fields[2].value of a 64-byte record, so
// the rows expect it in Entry32's and Entry40's answers and at byte 40 of GetRecord64's record.
constexpr Int64 HOST_VALUE = 0x5a5a;

// An argument type with no overload below is left untouched by the recording entry.
template <typename T>
void VisitArgument(T, Call&)
{
}
// A record passed by const pointer has its bytes noted in call.behind, so a row can check the
// record's contents as well as its address.
void VisitArgument(const CustomDataRecord16* record, Call& call)
{
	call.behind = BytesOf(*record);
}
void VisitArgument(const CustomDataRecord32* record, Call& call)
{
	call.behind = BytesOf(*record);
}
// A non-const record pointer is storage the wrapper hands in to be filled; writing HOST_NUMBER
// into one slot gives the host16 and host32 records that Rows expects.
void VisitArgument(CustomDataRecord16* record, Call&)
{
	record->values[1] = HOST_NUMBER;
}
void VisitArgument(CustomDataRecord32* record, Call&)
{
	record->values[3] = HOST_NUMBER;
}
// Result out-storage gets HOST_VALUE, which Entry32 and Entry40 answer through Outcome.
void VisitArgument(ostrid::Result<Int>* result, Call&)
{
	result->value = HOST_VALUE;
}

// Entry 192 owns the references of the copy it is handed: it notes the copy's bytes and gives them up.
void TakeOver(CustomDataRecord64* copy, Call& call)
{
	// The bytes are noted before the texts are reset, so call.behind holds the record as it was
	// passed, references included.
	call.behind = BytesOf(*copy);
	for (Int field = 3; field >= 0; --field)
		copy->fields[field].text.Reset();
}

// Recorder calls Visit for each argument with its entry's offset. SetRecord64 and GetRecord64 both
// take CustomDataRecord64*, so the offset decides between giving the references up and filling
// fields[2].value.
struct Hooks
{
	template <Int Offset, typename T>
	static void Visit(T argument, Call& call)
	{
		if constexpr (Offset == lib::OFFSET_SetRecord64 && std::is_same_v<T, CustomDataRecord64*>)
			TakeOver(argument, call);
		else if constexpr (Offset == lib::OFFSET_GetRecord64 && std::is_same_v<T, CustomDataRecord64*>)
			argument->fields[2].value = HOST_VALUE;
		else
			VisitArgument(argument, call);
	}
};

// The table whose header SetUp puts in place of the library. It has one slot per offset up to
// HIGHEST_OFFSET.
LibraryTable<lib::HIGHEST_OFFSET> g_table;

void FillTable()
{
	// This clears the nulled entries and the cut size left by an earlier failure case.
	g_table = {};
// The macro expands once per library entry and puts at its offset the recorder instantiated for
// that offset and the entry's function type.
#define RECORDING_ENTRY(Library, Offset, Ident, Ret, Params)                                                           \
	g_table.EntryAt(Offset) = reinterpret_cast<void*>(&Recorder<Hooks, Offset, lib::Ident##_Entry::Function>::Record);
	HLD_LIBRARY_ENTRIES_LibCustomDataTag(RECORDING_ENTRY)
#undef RECORDING_ENTRY
}

// This turns a plain number into a typed pointer; the rows compare such pointers only as
// addresses, through W.
template <typename T>
T* Fake(Int address)
{
	return reinterpret_cast<T*>(address);
}

CustomDataTag* const TAG = Fake<CustomDataTag>(0x1000);
BaseObject* const OBJECT = Fake<BaseObject>(0x2000);
void* const POINTER_A = Fake<void>(0x3000);
void* const POINTER_B = Fake<void>(0x3100);
void* const POINTER_C = Fake<void>(0x3200);

// These records live at namespace scope, so their addresses stay fixed. Those addresses are also
// handed to ExpectEntriesReached.
const CustomDataRecord16 RECORD16{{0.5, -1.5}};
const CustomDataRecord32 RECORD32{{1.0, 2.0, 3.0, 4.0}};

// The error word the last Result operation answered.
ostrid::ErrorWord g_error = nullptr;

// Keeps the error word in g_error for the failure checks and answers the value's bytes, or no
// bytes for a void Result.
template <typename T>
Bytes Outcome(const ostrid::Result<T>& result)
{
	g_error = result.error;
	if constexpr (std::is_void_v<T>)
		return {};
	else
		return BytesOf(result.value);
}

// The line of each Result operation's error without the library.
constexpr Int32 TAGS = lib::ID;

// Maps each Result operation's offset to its illegal-state line in lib_customdatatag. Offsets
// missing from the map are expected to leave g_error null.
const std::map<Int, Int> ERROR_LINES = {{24, 40}, {32, 48}, {40, 56}, {64, 80}, {200, 217}, {208, 225}};

// These are named so that BytesOf has an object to read. They are the neutral answers: 0, -1 for
// GetMode, and a null pointer for Entry56.
const Int ZERO = 0;
const Int MINUS_ONE = -1;
void* const NO_POINTER = nullptr;

// Each row gives the name, library, offset, call, bytes expected without an entry, bytes expected
// through the recording entry, recorded arguments and, for a pointer argument, the bytes behind
// it. ANY marks the out-storage the wrapper supplies itself.
std::vector<Row> Rows()
{
	// Converts an address to the Int form in which recorded arguments are compared.
	const auto W = [](const void* pointer) { return reinterpret_cast<Int>(pointer); };
	CustomDataRecord16 host16{};
	host16.values[1] = HOST_NUMBER;
	CustomDataRecord32 host32{};
	host32.values[3] = HOST_NUMBER;
	// Four 16-byte fields make up the record. fields[2] starts at byte 32 and its value at byte
	// 40, which is where HOST_VALUE is copied.
	Bytes zero64(64, 0);
	Bytes host64 = zero64;
	std::memcpy(host64.data() + 40, &HOST_VALUE, sizeof(HOST_VALUE));
	// Free through its entry clears the caller's pointer. Without the entry the pointer stays TAG,
	// the row's neutral bytes.
	CustomDataTag* const noTag = nullptr;
	// Each call builds a fresh record with values 10 to 13, so the argument and the expected bytes
	// come from identical records.
	const auto record64 = [] {
		CustomDataRecord64 record;
		for (Int field = 0; field < 4; ++field)
			record.fields[field].value = 10 + field;
		return record;
	};
	return {
		{"Entry8", TAGS, 8, [] { return CustomDataTag::Entry8(11), Bytes{}; }, {}, {}, {11}},
		{"Free",
		 TAGS,
		 16,
		 [] {
			 // Free takes the pointer by reference; its bytes show whether it was cleared.
			 CustomDataTag* tag = TAG;
			 CustomDataTag::Free(tag);
			 return BytesOf(tag);
		 },
		 BytesOf(TAG),
		 BytesOf(noTag),
		 {ANY}},
		{"Entry24",
		 TAGS,
		 24,
		 [] { return Outcome(CustomDataTag::Entry24(&g_table.EntryAt(8))); },
		 {},
		 {},
		 {ANY, W(&g_table.EntryAt(8))}},
		{"Entry32",
		 TAGS,
		 32,
		 [] { return Outcome(TAG->Entry32()); },
		 BytesOf(ZERO),
		 BytesOf(HOST_VALUE),
		 {W(TAG), ANY}},
		{"Entry40",
		 TAGS,
		 40,
		 [] { return Outcome(TAG->Entry40()); },
		 BytesOf(ZERO),
		 BytesOf(HOST_VALUE),
		 {W(TAG), ANY}},
		{"GetRecordSize",
		 TAGS,
		 48,
		 [] { return BytesOf(TAG->GetRecordSize()); },
		 BytesOf(ZERO),
		 Answered<Int>(48),
		 {W(TAG)}},
		{"Entry56",
		 TAGS,
		 56,
		 [] { return BytesOf(TAG->Entry56(5)); },
		 BytesOf(NO_POINTER),
		 Answered<void*>(56),
		 {W(TAG), 5}},
		{"Entry64", TAGS, 64, [] { return Outcome(TAG->Entry64(9)); }, {}, {}, {W(TAG), ANY, 9}},
		{"GetMode", TAGS, 72, [] { return BytesOf(TAG->GetMode()); }, BytesOf(MINUS_ONE), Answered<Int>(72), {W(TAG)}},
		{"Entry80", TAGS, 80, [] { return BytesOf(TAG->Entry80(3)); }, BytesOf(ZERO), Answered<Int>(80), {W(TAG), 3}},
		{"Entry88", TAGS, 88, [] { return BytesOf(TAG->Entry88(4)); }, BytesOf(ZERO), Answered<Int>(88), {W(TAG), 4}},
		{"Entry96", TAGS, 96, [] { return TAG->Entry96(7, 3), Bytes{}; }, {}, {}, {W(TAG), 7, 3}},
		{"Entry104",
		 TAGS,
		 104,
		 [] { return BytesOf(TAG->Entry104(3, 4)); },
		 BytesOf(ZERO),
		 Answered<Int>(104),
		 {W(TAG), 3, 4}},
		{"Entry112",
		 TAGS,
		 112,
		 [] { return BytesOf(TAG->Entry112(5, 6)); },
		 BytesOf(ZERO),
		 Answered<Int>(112),
		 {W(TAG), 5, 6}},
		{"Entry120", TAGS, 120, [] { return TAG->Entry120(7, 3, 4), Bytes{}; }, {}, {}, {W(TAG), 7, 3, 4}},
		{"GetRecord32",
		 TAGS,
		 128,
		 [] { return BytesOf(TAG->GetRecord32(3)); },
		 BytesOf(CustomDataRecord32{}),
		 BytesOf(host32),
		 {W(TAG), ANY, 3}},
		{"Entry136",
		 TAGS,
		 136,
		 [] { return BytesOf(TAG->Entry136(4)); },
		 BytesOf(CustomDataRecord32{}),
		 BytesOf(host32),
		 {W(TAG), ANY, 4}},
		{"SetRecord32",
		 TAGS,
		 144,
		 [] { return TAG->SetRecord32(RECORD32, 5), Bytes{}; },
		 {},
		 {},
		 {W(TAG), COPY, 5},
		 BytesOf(RECORD32)},
		{"GetRecord16",
		 TAGS,
		 152,
		 [] { return BytesOf(TAG->GetRecord16(3)); },
		 BytesOf(CustomDataRecord16{}),
		 BytesOf(host16),
		 {W(TAG), ANY, 3}},
		{"SetRecord16",
		 TAGS,
		 160,
		 [] { return TAG->SetRecord16(RECORD16, 6), Bytes{}; },
		 {},
		 {},
		 {W(TAG), W(&RECORD16), 6},
		 BytesOf(RECORD16)},
		{"GetCornerRecord16",
		 TAGS,
		 168,
		 [] { return BytesOf(TAG->GetCornerRecord16(3, 2)); },
		 BytesOf(CustomDataRecord16{}),
		 BytesOf(host16),
		 {W(TAG), ANY, 3, 2}},
		{"SetCornerRecord16",
		 TAGS,
		 176,
		 [] { return TAG->SetCornerRecord16(RECORD16, 4, 1), Bytes{}; },
		 {},
		 {},
		 {W(TAG), W(&RECORD16), 4, 1},
		 BytesOf(RECORD16)},
		{"GetRecord64", TAGS, 184, [] { return BytesOf(TAG->GetRecord64(7)); }, zero64, host64, {W(TAG), ANY, 7}},
		{"SetRecord64",
		 TAGS,
		 192,
		 [=] { return TAG->SetRecord64(record64(), 8), Bytes{}; },
		 {},
		 {},
		 {W(TAG), COPY, 8},
		 [&] {
			 // The expected bytes come from a second, identical fresh record, because the
			 // argument's own copy is emptied by TakeOver.
			 const CustomDataRecord64 record = record64();
			 return BytesOf(record);
		 }()},
		{"Entry200",
		 TAGS,
		 200,
		 [] { return Outcome(TAG->Entry200(1, 2, POINTER_A, POINTER_B, POINTER_C)); },
		 {},
		 {},
		 {W(TAG), ANY, 1, 2, W(POINTER_A), W(POINTER_B), W(POINTER_C)}},
		{"Create",
		 TAGS,
		 208,
		 [] {
			 CustomDataTag* made = nullptr;
			 // Mode POLYVERTEX is recorded as 1, the mode labels->GetMode() reports in the records
			 // test.
			 return Outcome(CustomDataTag::Create(OBJECT, 64, CUSTOMDATATAG_MODE::POLYVERTEX, &made));
		 },
		 {},
		 {},
		 {W(OBJECT), ANY, 64, 1, ANY}},
		{"Entry216", TAGS, 216, [] { return TAG->Entry216(), Bytes{}; }, {}, {}, {W(TAG)}},
	};
}

class CustomDataTagTest : public ClonesTest
{
protected:
	void SetUp() override
	{
		// The table is filled before it is substituted. ForgetLibraries then runs, so the next
		// wrapper call goes through the substituted header.
		ClonesTest::SetUp();
		FillTable();
		standin::libraries::Substitute(lib::ID, &g_table.header);
		ForgetLibraries();
		g_calls.clear();
		g_error = nullptr;
	}

	// The illegal-state error of the library's source at `line`.
	static void ExpectIllegalState(ostrid::ErrorWord error, Int line)
	{
		// This is an ASSERT, because the error is dereferenced as an object instance below.
		ASSERT_NE(error, nullptr);
		const auto* object = static_cast<const ostrid::ObjectInstance*>(error);
		EXPECT_EQ(standin::ErrorKindOf(object), standin::ErrorInterfaceOfDeclaration("net.ostrid.error.illegalstate"));
		const ostrid::SourceLocation location = standin::LocationOf(object);
		ASSERT_NE(location.file, nullptr);
		EXPECT_STREQ(location.file, "lib_customdatatag");
		EXPECT_EQ(location.line, line);
	}
};

TEST_F(CustomDataTagTest, WithoutLibraryOrEntryEveryWrapperAnswersItsNeutralValueWithoutACall)
{
	// Each failure case starts from restored libraries and a full table, then takes away one
	// thing. A table cut to offset + 7 leaves the 8-byte slot short by one; for offset 64 the size
	// is 71, but the slot needs 72.
	const auto fail = [](const Row& row, Missing missing) {
		Restore();
		FillTable();
		if (missing == Missing::LIBRARY)
			Withhold(lib::ID);
		else if (missing == Missing::TABLE_TOO_SHORT)
			g_table.header.size = static_cast<Int32>(row.offset + 7);
		else
			g_table.EntryAt(row.offset) = nullptr;
		// Resetting g_error here means failed() sees only the error of the call made under this
		// case.
		ForgetLibraries();
		g_error = nullptr;
	};
	// A Result operation fails with the illegal-state error of its line instead.
	const auto failed = [](const Row& row) {
		const auto line = ERROR_LINES.find(row.offset);
		if (line != ERROR_LINES.end())
			ExpectIllegalState(g_error, line->second);
		else
			EXPECT_EQ(g_error, nullptr);
	};
	ExpectNeutralWithoutEntries(Rows(), fail, failed);
}

TEST_F(CustomDataTagTest, EveryWrapperReachesItsEntryWithItsArgumentsAndAnswersItsResult)
{
	ExpectEntriesReached(Rows(), {reinterpret_cast<Int>(&RECORD16), reinterpret_cast<Int>(&RECORD32)});
	// With every entry present, no Result operation answered an error.
	EXPECT_EQ(g_error, nullptr);
}

TEST_F(CustomDataTagTest, FreeOfNullReachesNoEntry)
{
	CustomDataTag* tag = nullptr;
	CustomDataTag::Free(tag);
	// A null tag is answered before any table lookup, so no call is recorded.
	EXPECT_TRUE(g_calls.empty());
}

// The entry numbers and their lines, written out: the library's source lines belong to its entries.
TEST_F(CustomDataTagTest, EachResultOperationFailsAtItsOwnLineWithoutTheLibrary)
{
	Withhold(lib::ID);
	struct Case
	{
		const char* name;
		std::function<ostrid::ErrorWord()> call;
		Int line;
	};
	// This is checked below: a failed Create leaves the out-pointer null.
	CustomDataTag* made = nullptr;
	const Case cases[] = {
		{"24", [] { return CustomDataTag::Entry24(nullptr).error; }, 40},
		{"32", [] { return TAG->Entry32().error; }, 48},
		{"40", [] { return TAG->Entry40().error; }, 56},
		{"64", [] { return TAG->Entry64(1).error; }, 80},
		{"200", [] { return TAG->Entry200(1, 2, nullptr, nullptr, nullptr).error; }, 217},
		{"208", [&] { return CustomDataTag::Create(OBJECT, 16, CUSTOMDATATAG_MODE::VERTEX, &made).error; }, 225},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ExpectIllegalState(c.call(), c.line);
	}
	EXPECT_EQ(made, nullptr);
	// Wrappers without a Result also answer neutral here: -1 for the mode and zeroed 32- and
	// 64-byte records.
	EXPECT_EQ(TAG->GetMode(), -1);
	EXPECT_EQ(BytesOf(TAG->GetRecord32(0)), Bytes(32, 0));
	EXPECT_EQ(BytesOf(TAG->GetRecord64(0)), Bytes(64, 0));
}

// ---- against the stand-in's tags ----

// A polygon object of one quad, the stand-in's library in place.
class CustomDataRecordsTest : public ClonesTest
{
protected:
	valuestest::OwnedNode _object;

	void SetUp() override
	{
		ClonesTest::SetUp();
		// The object is resized to 4 and 1, and its one polygon's corners are points 0 to 3, so a
		// vertex index and a corner index each run from 0 to 3.
		_object.reset(standin::objects::NewObject(Opolygon));
		ASSERT_TRUE(standin::objects::ResizeGeometry(_object.get(), 4, 1));
		Int32 count = 0;
		auto* polygons = static_cast<CPolygon*>(standin::objects::TagElements(_object.get(), Tpolygon, &count));
		polygons[0] = CPolygon{0, 1, 2, 3};
	}

	void TearDown() override
	{
		// The tags go with the object, so it is released first.
		_object.reset();
		ClonesTest::TearDown();
	}

	BaseObject* Object() { return standin::scene::HandleOf<BaseObject>(_object.get()); }

	// Divides the text object's counter by 16; a counter of 64 reads as 4 references.
	static ostrid::UInt64 References(const ostrid::String& text) { return ostrid::ReadCounter(text.Object()) / 16; }
};

TEST_F(CustomDataRecordsTest, AfterSetRecord64TheCallersRecordHoldsNoReferencesWithOrWithoutTheLibrary)
{
	for (const bool present : {true, false})
	{
		SCOPED_TRACE(present ? "library present" : "library withheld");
		CustomDataTag* tag = nullptr;
		// The tag is created while the library is present, so in both passes there is a tag to set
		// and free.
		ASSERT_TRUE(CustomDataTag::Create(Object(), 64, CUSTOMDATATAG_MODE::POLYVERTEX, &tag).IsOk());
		if (!present)
			Withhold(lib::ID);
		const ostrid::String label("corner");
		const ostrid::String other("other");
		{
			CustomDataRecord64 record;
			for (Int field = 0; field < 4; ++field)
				record.fields[field] = {field == 2 ? other : label, field};
			// label's own reference plus fields 0, 1 and 3; field 2 holds other.
			EXPECT_EQ(References(label), 4u);
			// After the move, each field's text is null whether or not the entry ran.
			tag->SetRecord64(std::move(record), 1);
			for (const CustomDataRecord64::Field& field : record.fields)
				EXPECT_EQ(field.text.Object(), nullptr);
		}
		// Without the library the record's references are only released; with it the tag holds its own.
		EXPECT_EQ(References(label), present ? 4u : 1u);
		// With the library, other has its own reference plus the tag's.
		EXPECT_EQ(References(other), present ? 2u : 1u);
		// Restored before reading and freeing, so GetRecord64 and Free reach the library in both
		// passes.
		Restore();
		if (present)
		{
			// The read copy adds three label references (4 + 3 = 7); they are released when read
			// leaves the block, which brings the count back to 4.
			const CustomDataRecord64 read = tag->GetRecord64(1);
			EXPECT_EQ(read.fields[2].text.Object(), other.Object());
			EXPECT_EQ(read.fields[3].value, 3);
			EXPECT_EQ(References(label), 7u) << "the read record's own references";
		}
		EXPECT_EQ(References(label), present ? 4u : 1u);
		// Free clears the pointer and releases the tag's references, leaving only the test's own.
		CustomDataTag::Free(tag);
		EXPECT_EQ(tag, nullptr);
		EXPECT_EQ(References(label), 1u) << "the freed tag gave its references up";
		EXPECT_EQ(References(other), 1u);
	}
}

// The path a generator takes: weights per vertex, texts per corner, read back per vertex and per corner.
TEST_F(CustomDataRecordsTest, WeightsPerVertexAndTextsPerCornerReadBack)
{
	CustomDataTag* weights = nullptr;
	CustomDataTag* labels = nullptr;
	ASSERT_TRUE(
		CustomDataTag::Create(Object(), sizeof(CustomDataRecord16), CUSTOMDATATAG_MODE::VERTEX, &weights).IsOk());
	ASSERT_TRUE(
		CustomDataTag::Create(Object(), sizeof(CustomDataRecord64), CUSTOMDATATAG_MODE::POLYVERTEX, &labels).IsOk());
	// VERTEX reads back as mode 0 and POLYVERTEX as 1.
	EXPECT_EQ(weights->GetMode(), 0);
	EXPECT_EQ(labels->GetMode(), 1);
	EXPECT_EQ(weights->GetRecordSize(), 16);
	EXPECT_EQ(labels->GetRecordSize(), 64);
	// The weights for vertices 0 to 3 are 0, 0.25, 0.5 and 0.75.
	for (Int32 vertex = 0; vertex < 4; ++vertex)
		weights->SetRecord16(CustomDataRecord16{{0.25 * vertex, 0.0}}, vertex);
	for (Int32 corner = 0; corner < 4; ++corner)
	{
		CustomDataRecord64 record;
		// Each corner's record holds its index both as text and as value.
		record.fields[0] = {ostrid::String(std::to_string(corner).c_str()), corner};
		labels->SetRecord64(std::move(record), corner);
	}
	EXPECT_EQ(weights->GetRecord16(3).values[0], 0.75);
	// Corner 2 of polygon 0 is point 2, whose weight is 0.5.
	EXPECT_EQ(weights->GetCornerRecord16(0, 2).values[0], 0.5) << "a corner of a vertex tag reads its point's";
	EXPECT_EQ(standin::TextOf(labels->GetRecord64(2).fields[0].text.Object()), "2");
	EXPECT_EQ(labels->GetRecord64(2).fields[0].value, 2);
	// The tags go with the object.
}

} // namespace
