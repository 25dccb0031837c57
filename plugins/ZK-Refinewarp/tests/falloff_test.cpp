// The falloff and selection-conversion bridges of the 14000 build, against a host table of the test's own
// (classichost.h) with library tables of the test's own: every wrapper's answer without its library, its table too
// short or its entry null, and what reaches the entry when it is there; the falloff data record's defaults; and the
// registration of a falloff class with its record and class object.
#include "classichost.h"
#include "hld_falloff.h"
#include "hld_memory.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_selectionhelper.h"
#include "librarybridge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;

namespace
{

using namespace classichost;
using namespace librarybridge;

// What the test's entries write into storage they are given to fill.
constexpr Vector64 HOST_OFFSET{7.0, 8.0, 9.0};
// The word an output-record entry writes into word528, so Entry56's answer differs from a default
// FalloffDataRecord only when the entry was reached.
constexpr Int HOST_WORD528 = 77;
constexpr Float64 HOST_WEIGHT = 0.75;

// Arguments passed by value leave the call untouched; the overloads below catch the pointer
// parameters, since a non-template exact match wins over this template.
template <typename T>
void VisitArgument(T, Call&)
{
}
// Keeps the bytes the matrix pointer points at during the call, so a row marked COPY can check
// that the entry saw MATRIX's contents.
void VisitArgument(const Matrix64* matrix, Call& call)
{
	call.behind = BytesOf(*matrix);
}
void VisitArgument(const FalloffDataRecord* record, Call& call)
{
	call.behind = BytesOf(*record);
}
// Entry80's words reach the entry as an untyped pointer; reading them as Words16 lets the row
// compare them with WORDS.
void VisitArgument(const void* words, Call& call)
{
	call.behind = BytesOf(*static_cast<const FalloffSampler::Words16*>(words));
}
void VisitArgument(const Vector64* position, Call& call)
{
	call.behind = BytesOf(*position);
}
// Output storage: the entry writes HOST_OFFSET into it, so Entry40 answers hostMatrix instead of
// the default-constructed Matrix64 it answers when no entry is reached.
void VisitArgument(Matrix64* matrix, Call&)
{
	matrix->off = HOST_OFFSET;
}
void VisitArgument(FalloffDataRecord* record, Call&)
{
	record->word528 = HOST_WORD528;
}
// Sample's weight output: with the entry reached it becomes 0.75, otherwise it keeps whatever the
// caller put there.
void VisitArgument(Float64* weight, Call&)
{
	*weight = HOST_WEIGHT;
}
// A Free entry sees the handle behind the address; it leaves it there, so clearing the caller's is the bridge's.
void VisitArgument(FalloffSampler** handle, Call& call)
{
	call.behind = BytesOf(*handle);
}
// Same as the falloff handle: Converter Free's entry sees the converter address behind the handle
// it is given.
void VisitArgument(SelectionConverter** handle, Call& call)
{
	call.behind = BytesOf(*handle);
}

// The hook Recorder calls for each argument of an entry; it ignores the offset, so every entry
// treats its arguments alike by type.
struct Hooks
{
	template <Int Offset, typename T>
	static void Visit(T argument, Call& call)
	{
		VisitArgument(argument, call);
	}
};

// Each table is sized up to its library's highest offset; FillTables puts a recording entry at
// every offset the library lists.
LibraryTable<hld::LibFalloff::HIGHEST_OFFSET> g_falloffs;
LibraryTable<hld::LibSelectionHelper::HIGHEST_OFFSET> g_converters;

// Resets both tables first, because a test may have nulled an entry or shortened a header, and
// then stores the Recorder for each entry's own function type at its offset.
void FillTables()
{
	g_falloffs = {};
	g_converters = {};
#define RECORDING_ENTRY(Table, Library, Offset, Ident)                                                                 \
	Table.EntryAt(Offset) =                                                                                            \
		reinterpret_cast<void*>(&Recorder<Hooks, Offset, hld::Library::Ident##_Entry::Function>::Record);
// Adapts the entry-list macro's five arguments; Ret and Params go unused because the entry's
// Function type already carries the signature.
#define FALLOFF_ENTRY(Library, Offset, Ident, Ret, Params) RECORDING_ENTRY(g_falloffs, Library, Offset, Ident)
#define CONVERTER_ENTRY(Library, Offset, Ident, Ret, Params) RECORDING_ENTRY(g_converters, Library, Offset, Ident)
	HLD_LIBRARY_ENTRIES_LibFalloff(FALLOFF_ENTRY);
	HLD_LIBRARY_ENTRIES_LibSelectionHelper(CONVERTER_ENTRY);
#undef CONVERTER_ENTRY
#undef FALLOFF_ENTRY
#undef RECORDING_ENTRY
}

// Clears every cached library lookup, so the next wrapper call looks in g_host again and sees a
// library that was removed or shortened after an earlier call.
void ForgetLibraries()
{
	hld::LibFalloff::cache = nullptr;
	hld::LibSelectionHelper::cache = nullptr;
	hld::LibDescription::cache = nullptr;
}

// Makes a pointer of type T from a plain number, so each handle below is a distinct, recognisable
// word among the recorded arguments.
template <typename T>
T* Fake(Int address)
{
	return reinterpret_cast<T*>(address);
}

FalloffSampler* const FALLOFF = Fake<FalloffSampler>(0x1000);
FalloffSampler* const OTHER_FALLOFF = Fake<FalloffSampler>(0x1100);
BaseContainer* const CONTAINER = Fake<BaseContainer>(0x2000);
BaseDocument* const DOCUMENT = Fake<BaseDocument>(0x3000);
BaseObject* const OBJECT = Fake<BaseObject>(0x4000);
Description* const DESCRIPTION = Fake<Description>(0x5000);
BaseDraw* const DRAW = Fake<BaseDraw>(0x6000);
BaseDrawHelp* const DRAW_HELP = Fake<BaseDrawHelp>(0x7000);
HandleInfo* const HANDLE_INFO = Fake<HandleInfo>(0x8000);
SelectionConverter* const CONVERTER = Fake<SelectionConverter>(0x9000);
BaseSelect* const SELECTION = Fake<BaseSelect>(0xa000);

// Records the wrappers pass on: a copy of each must reach the entry, not the caller's own.
const Matrix64 MATRIX{{1.0, 2.0, 3.0}, {0.0, 2.0, 0.0}, {-2.0, 0.0, 0.0}, {0.0, 0.0, 4.0}};
// Two fields are moved off their defaults, so a record reaching the entry can be told apart from a
// default-constructed one.
const FalloffDataRecord RECORD = [] {
	FalloffDataRecord record;
	record.word240 = 240;
	record.float520 = -5.5;
	return record;
}();
const FalloffSampler::Words16 WORDS{21, 22};
const Vector64 POSITION{0.5, -1.5, 2.5};

constexpr Int32 FALLOFFS = hld::LibFalloff::ID;
constexpr Int32 CONVERTERS = hld::LibSelectionHelper::ID;

const Bool NO = false;
const Int ZERO = 0;
const Int32 ZERO32 = 0;
// Sample's weight starts here; with no entry reached the row expects false and the weight still
// 0.25.
const Float64 UNTOUCHED = 0.25;

// Judging by the tests below, each row gives the wrapper's name, its library and offset, a call,
// the bytes answered without an entry, the bytes answered with one, the words the entry must
// receive (ANY matches any word, COPY a pointer to a copy), and the bytes a COPY pointer must
// point at.
std::vector<Row> Rows()
{
	// Turns a pointer into the word the recorder keeps, so pointer arguments compare with recorded
	// words.
	const auto W = [](const void* pointer) { return reinterpret_cast<Int>(pointer); };
	// What Entry40 answers once its entry has written HOST_OFFSET into a default matrix;
	// hostRecord is the same for Entry56 and word528.
	Matrix64 hostMatrix;
	hostMatrix.off = HOST_OFFSET;
	FalloffDataRecord hostRecord;
	hostRecord.word528 = HOST_WORD528;
	// Typed null pointers, so BytesOf gives pointer-sized zero bytes as the neutral answer of
	// Alloc and the cleared handle of Free.
	FalloffSampler* const noFalloff = nullptr;
	SelectionConverter* const noConverter = nullptr;
	return {
		{"Entry8",
		 FALLOFFS,
		 8,
		 [] { return BytesOf(FalloffSampler::Entry8(11)); },
		 BytesOf(ZERO),
		 Answered<Int>(8),
		 {11}},
		{"Entry16",
		 FALLOFFS,
		 16,
		 [] {
			 // A void wrapper answers nothing either way, so only the argument 12 is checked.
			 FalloffSampler::Entry16(12);
			 return Bytes{};
		 },
		 {},
		 {},
		 {12}},
		{"GetDirtyCount",
		 FALLOFFS,
		 24,
		 [] { return BytesOf(FALLOFF->GetDirtyCount(CONTAINER)); },
		 BytesOf(ZERO32),
		 Answered<Int32>(24),
		 {W(FALLOFF), W(CONTAINER)}},
		{"Entry32",
		 FALLOFFS,
		 32,
		 [] {
			 // The matrix goes by reference, but the entry gets a pointer to a copy: its slot is
			 // COPY and the bytes behind it must equal MATRIX.
			 FALLOFF->Entry32(MATRIX);
			 return Bytes{};
		 },
		 {},
		 {},
		 {W(FALLOFF), COPY},
		 BytesOf(MATRIX)},
		{"Entry40",
		 FALLOFFS,
		 40,
		 [] { return BytesOf(FALLOFF->Entry40()); },
		 BytesOf(Matrix64{}),
		 BytesOf(hostMatrix),
		 {ANY, W(FALLOFF)}},
		{"Entry48",
		 FALLOFFS,
		 48,
		 [] {
			 // The record goes by reference like the matrix; Entry56 below returns a record
			 // through a leading storage pointer, hence its ANY slot.
			 FALLOFF->Entry48(RECORD);
			 return Bytes{};
		 },
		 {},
		 {},
		 {W(FALLOFF), COPY},
		 BytesOf(RECORD)},
		{"Entry56",
		 FALLOFFS,
		 56,
		 [] { return BytesOf(FALLOFF->Entry56()); },
		 BytesOf(FalloffDataRecord{}),
		 BytesOf(hostRecord),
		 {ANY, W(FALLOFF)}},
		{"SetFalloffType",
		 FALLOFFS,
		 64,
		 [] { return BytesOf(FALLOFF->SetFalloffType(1019543, CONTAINER)); },
		 BytesOf(NO),
		 Answered<Bool>(64),
		 {W(FALLOFF), 1019543, W(CONTAINER)}},
		{"Entry72",
		 FALLOFFS,
		 72,
		 [] { return BytesOf(FALLOFF->Entry72()); },
		 BytesOf(ZERO),
		 Answered<Int>(72),
		 {W(FALLOFF)}},
		{"Entry80",
		 FALLOFFS,
		 80,
		 [] {
			 // The words are passed as a COPY pointer followed by the plain count 23.
			 FALLOFF->Entry80(WORDS, 23);
			 return Bytes{};
		 },
		 {},
		 {},
		 {W(FALLOFF), COPY, 23},
		 BytesOf(WORDS)},
		{"InitFromContainer",
		 FALLOFFS,
		 88,
		 [] { return BytesOf(FALLOFF->InitFromContainer(CONTAINER, DOCUMENT, OBJECT)); },
		 BytesOf(NO),
		 Answered<Bool>(88),
		 {W(FALLOFF), W(CONTAINER), W(DOCUMENT), W(OBJECT)}},
		{"Sample",
		 FALLOFFS,
		 96,
		 [] {
			 // Sample is the only row that expects a caller's own address, W(&POSITION), rather
			 // than COPY; the weight slot is ANY because it holds the address of this local.
			 Float64 weight = UNTOUCHED;
			 const Bool sampled = FALLOFF->Sample(POSITION, &weight, 1, 0);
			 return BytesOf(sampled, weight);
		 },
		 BytesOf(NO, UNTOUCHED),
		 BytesOf(Answer<Bool>(96), HOST_WEIGHT),
		 {W(FALLOFF), W(&POSITION), ANY, 1, 0},
		 BytesOf(POSITION)},
		{"AddToDescription",
		 FALLOFFS,
		 104,
		 [] { return BytesOf(FALLOFF->AddToDescription(DESCRIPTION, CONTAINER)); },
		 BytesOf(NO),
		 Answered<Bool>(104),
		 {W(FALLOFF), W(DESCRIPTION), W(CONTAINER)}},
		{"Entry112",
		 FALLOFFS,
		 112,
		 [] { return BytesOf(FalloffSampler::Entry112(31, -32, 33, 34)); },
		 BytesOf(ZERO),
		 Answered<Int>(112),
		 {31, -32, 33, 34}},
		{"GetHandleCount",
		 FALLOFFS,
		 120,
		 [] { return BytesOf(FALLOFF->GetHandleCount(CONTAINER)); },
		 BytesOf(ZERO32),
		 Answered<Int32>(120),
		 {W(FALLOFF), W(CONTAINER)}},
		{"Draw",
		 FALLOFFS,
		 144,
		 [] { return BytesOf(FALLOFF->Draw(DRAW, DRAW_HELP, 4, CONTAINER)); },
		 BytesOf(ZERO32),
		 Answered<Int32>(144),
		 {W(FALLOFF), W(DRAW), W(DRAW_HELP), 4, W(CONTAINER)}},
		{"CopyTo",
		 FALLOFFS,
		 152,
		 [] { return BytesOf(FALLOFF->CopyTo(OTHER_FALLOFF)); },
		 BytesOf(NO),
		 Answered<Bool>(152),
		 {W(FALLOFF), W(OTHER_FALLOFF)}},
		{"Alloc",
		 FALLOFFS,
		 160,
		 [] { return BytesOf(FalloffSampler::Alloc()); },
		 BytesOf(noFalloff),
		 Answered<FalloffSampler*>(160),
		 {}},
		{"Free",
		 FALLOFFS,
		 168,
		 [] {
			 // Free takes the handle by reference: with no entry it stays 0x1000; with the entry
			 // reached, the bridge clears it after the entry has seen 0x1000 behind the address.
			 FalloffSampler* falloff = FALLOFF;
			 FalloffSampler::Free(falloff);
			 return BytesOf(falloff);
		 },
		 BytesOf(FALLOFF),
		 BytesOf(noFalloff),
		 {COPY},
		 BytesOf(FALLOFF)},
		{"Entry176",
		 FALLOFFS,
		 176,
		 [] {
			 // The negative -43 has to reach the entry unchanged as a word, like the others.
			 FALLOFF->Entry176(41, 42, -43, 44, 45);
			 return Bytes{};
		 },
		 {},
		 {},
		 {W(FALLOFF), 41, 42, -43, 44, 45}},
		{"GetHandle",
		 FALLOFFS,
		 184,
		 [] { return BytesOf(FALLOFF->GetHandle(5, CONTAINER, HANDLE_INFO)); },
		 BytesOf(NO),
		 Answered<Bool>(184),
		 {W(FALLOFF), 5, W(CONTAINER), W(HANDLE_INFO)}},
		{"SetHandle",
		 FALLOFFS,
		 192,
		 [] { return BytesOf(FALLOFF->SetHandle(6, POSITION, CONTAINER, HANDLE_INFO)); },
		 BytesOf(NO),
		 Answered<Bool>(192),
		 {W(FALLOFF), 6, COPY, W(CONTAINER), W(HANDLE_INFO)},
		 BytesOf(POSITION)},

		{"Converter Entry8",
		 CONVERTERS,
		 8,
		 [] { return BytesOf(SelectionConverter::Entry8(51, 52, 53)); },
		 BytesOf(ZERO),
		 Answered<Int>(8),
		 {51, 52, 53}},
		{"Convert",
		 CONVERTERS,
		 16,
		 [] { return BytesOf(CONVERTER->Convert(SELECTION, 5, OBJECT)); },
		 BytesOf(NO),
		 Answered<Bool>(16),
		 {W(CONVERTER), W(SELECTION), 5, W(OBJECT)}},
		{"Converter Entry24",
		 CONVERTERS,
		 24,
		 [] { return BytesOf(SelectionConverter::Entry24(54)); },
		 BytesOf(ZERO),
		 Answered<Int>(24),
		 {54}},
		{"Converter Entry32",
		 CONVERTERS,
		 32,
		 [] { return BytesOf(SelectionConverter::Entry32(55)); },
		 BytesOf(ZERO),
		 Answered<Int>(32),
		 {55}},
		{"GetResult",
		 CONVERTERS,
		 40,
		 [] { return BytesOf(CONVERTER->GetResult()); },
		 BytesOf(static_cast<BaseSelect*>(nullptr)),
		 Answered<BaseSelect*>(40),
		 {W(CONVERTER)}},
		{"Converter Alloc",
		 CONVERTERS,
		 48,
		 [] { return BytesOf(SelectionConverter::Alloc()); },
		 BytesOf(noConverter),
		 Answered<SelectionConverter*>(48),
		 {}},
		{"Converter Free",
		 CONVERTERS,
		 56,
		 [] {
			 SelectionConverter* converter = CONVERTER;
			 SelectionConverter::Free(converter);
			 return BytesOf(converter);
		 },
		 BytesOf(CONVERTER),
		 BytesOf(noConverter),
		 {COPY},
		 BytesOf(CONVERTER)},
	};
}

// Each test starts from an empty host, full tables installed under both library ids, no cached
// lookups and no recorded calls, with the OS table bound last.
class LibraryBridge : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_host = Host{};
		FillTables();
		Install();
		ForgetLibraries();
		g_calls.clear();
		// Binds the wrappers to a table built for HLD_API_VERSION; the wrappers are called only
		// after this.
		hld::InitOS(&_table.hldos);
	}

	void TearDown() override
	{
		ForgetLibraries();
		// Every block taken through the host must have been freed and every string released by the
		// end of the test.
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
	}

	static void Install()
	{
		g_host.libraries[FALLOFFS] = &g_falloffs.header;
		g_host.libraries[CONVERTERS] = &g_converters.header;
	}

	Table _table{HLD_API_VERSION};
};

// For each row and each way of missing, the callback rebuilds the tables and takes out only the
// library, the table's length up to the entry, or the entry itself.
TEST_F(LibraryBridge, WithoutLibraryOrEntryEveryWrapperAnswersItsNeutralValueWithoutACall)
{
	ExpectNeutralWithoutEntries(Rows(), [](const Row& row, Missing missing) {
		FillTables();
		Install();
		hld::HLDLibrary& header = row.library == FALLOFFS ? g_falloffs.header : g_converters.header;
		if (missing == Missing::LIBRARY)
			g_host.libraries.erase(row.library);
		else if (missing == Missing::TABLE_TOO_SHORT)
			header.size = static_cast<Int32>(row.offset + 7);
		else if (row.library == FALLOFFS)
			g_falloffs.EntryAt(row.offset) = nullptr;
		else
			g_converters.EntryAt(row.offset) = nullptr;
		// Without this, a lookup cached before the change would still be used and hide it.
		ForgetLibraries();
	});
}

TEST_F(LibraryBridge, EveryWrapperReachesItsEntryWithItsArgumentsAndAnswersItsResult)
{
	// Addresses of the records the rows pass by reference, handed over so that the recorded words
	// can be checked against them.
	ExpectEntriesReached(Rows(), {reinterpret_cast<Int>(&MATRIX), reinterpret_cast<Int>(&RECORD),
								  reinterpret_cast<Int>(&WORDS), reinterpret_cast<Int>(&POSITION)});
}

// A null destination or a null handle answers false or does nothing before any entry is reached,
// and Free leaves a null handle null.
TEST_F(LibraryBridge, NullHandlesReachNoEntry)
{
	EXPECT_FALSE(FALLOFF->CopyTo(nullptr));
	FalloffSampler* falloff = nullptr;
	FalloffSampler::Free(falloff);
	SelectionConverter* converter = nullptr;
	SelectionConverter::Free(converter);
	EXPECT_TRUE(g_calls.empty());
	EXPECT_EQ(falloff, nullptr);
	EXPECT_EQ(converter, nullptr);
}

// The record's defaults, written out field by field from the host's layout; every other byte is zero.
TEST(FalloffDataRecordDefaults, HoldIdentitiesUnitsAndZeroElsewhere)
{
	// A Matrix64 is off followed by v1, v2 and v3, three doubles each, so its diagonal lies at 24,
	// 56 and 88 bytes; identity(96) puts 1.0 at 120, 152 and 184.
	Bytes expected(536, 0);
	const auto put = [&](Int offset, const auto& value) {
		std::memcpy(expected.data() + offset, &value, sizeof value);
	};
	const auto identity = [&](Int offset) {
		put(offset + 24, 1.0);
		put(offset + 56, 1.0);
		put(offset + 88, 1.0);
	};
	identity(0);
	identity(96);
	// Doubles of 1.0; the two Int 1 values at 248 and 496 are words, not doubles.
	for (const Int offset : {192, 200, 208, 216, 224, 232, 480, 488, 504, 512, 520})
		put(offset, 1.0);
	put(248, Int{1});
	identity(256);
	identity(352);
	put(496, Int{1});

	EXPECT_EQ(BytesOf(FalloffDataRecord{}), expected);
}

// ---- falloff class registration ----

// Overrides whose answers tell which slot a record entry reached.
class Probe : public FalloffData
{
public:
	// The slot number of each override reached, in call order.
	static inline std::vector<int> slots;

	Bool Operation1(Int, Int, Int) override { return Note(1, false); }
	Bool Operation2(Int, Int, Int) override { return Note(2, false); }
	void Sample(Int, Int, Int, Float64*) override { Note(3, 0); }
	void Operation4(Int, Int, Int) override { Note(4, 0); }
	Int Operation5(Int, Int, Int) override { return Note(5, 5); }
	Bool Operation6(Int, Int, Int) override { return Note(6, false); }
	Int Operation7(Int, Int, Int) override { return Note(7, 7); }
	void Operation8(Int, Int, Int) override { Note(8, 0); }
	void Operation9(Int, Int, Int) override { Note(9, 0); }
	Bool Operation10(Int, Int, Int) override { return Note(10, false); }
	Bool Operation11(Int, Int, Int) override { return Note(11, false); }

private:
	template <typename T>
	static T Note(int slot, T result)
	{
		slots.push_back(slot);
		return result;
	}
};

// No overrides, so every record entry reaches FalloffData's own defaults.
class Plain : public FalloffData
{
};

constexpr Int32 FALLOFF_ID = 1029001;
const ostrid::SourceLocation TEST_LOCATION = OSTRID_FRAMEWORK_LOCATION("falloff_test.cpp", 1);

// Each class object the allocators made, with the record and info they were called with.
struct Allocation
{
	FalloffRegistration* record;
	FalloffDataAllocator stored; // the record's allocator word at the call
	Int32 info;
	FalloffData* object;
};
std::vector<Allocation> g_allocations;

// The block comes from hld::memory, so the host tracks it and TearDown's block check catches a
// class object that is never destroyed.
template <typename T>
FalloffData* NewClass(FalloffRegistration* record, Int32 info)
{
	void* block = hld::memory::AllocClear(static_cast<Int>(sizeof(T)), TEST_LOCATION);
	FalloffData* object = block != nullptr ? ::new (block) T : nullptr;
	// The allocator word read here shows whether the record already held the allocator when the
	// object was made.
	g_allocations.push_back({record, record != nullptr ? record->allocator : nullptr, info, object});
	return object;
}

// An allocator that never makes an object; the registration must then register nothing.
FalloffData* NoClass(FalloffRegistration* record, Int32 info)
{
	g_allocations.push_back({record, record != nullptr ? record->allocator : nullptr, info, nullptr});
	return nullptr;
}

// Adds the description library to the base fixture and forgets the allocations and slots of
// earlier tests.
class FalloffRegistrationTest : public LibraryBridge
{
protected:
	void SetUp() override
	{
		LibraryBridge::SetUp();
		g_host.libraries[hld::LibDescription::ID] = &g_descriptionTable.header;
		g_allocations.clear();
		Probe::slots.clear();
	}

	// The destructors run before the base TearDown, whose block check would otherwise count every
	// accepted class object.
	void TearDown() override
	{
		// The host owns an accepted class object until it destroys it through the record's destructor callback.
		for (const Registration& registration : g_host.registrations)
			if (g_host.accept)
				WordAt<hld::DataTypeClassDestructor>(registration.record,
													 8)(WordAt<FalloffData*>(registration.record, 64));
		LibraryBridge::TearDown();
	}

	// An empty description name means no description is named, so none is registered.
	Bool Register(FalloffDataAllocator allocator, const char* description, Int32 info = 0)
	{
		const ostrid::String name("Shell falloff");
		const ostrid::String descriptionName(description);
		return RegisterFalloff(FALLOFF_ID, name, info, allocator, descriptionName);
	}

	const std::vector<unsigned char>& Record()
	{
		EXPECT_EQ(g_host.registrations.size(), 1u);
		return g_host.registrations.at(0).record;
	}

	// Reads the function word at the offset and calls it with the class object stored at 64 as its
	// first argument.
	template <typename R, typename... P>
	R CallEntry(Int offset, P... arguments)
	{
		const auto entry = WordAt<R (*)(FalloffData*, P...)>(Record(), offset);
		EXPECT_NE(entry, nullptr) << offset;
		return entry(WordAt<FalloffData*>(Record(), 64), arguments...);
	}
};

// The words the registration writes, by offset; every other byte of the 384 must be zero.
constexpr Int THUNKS[] = {136, 144, 152, 160, 168, 176, 184, 200, 208, 216, 224};

TEST_F(FalloffRegistrationTest, RecordHoldsEachWordAtItsOffsetAndZeroElsewhere)
{
	ASSERT_TRUE(Register(&NewClass<Plain>, "", 0x12345678));
	ASSERT_EQ(g_host.registrations.size(), 1u);
	const Registration& registration = g_host.registrations[0];
	// The record carries the registration's info in its first four bytes, the destructor at 8, the
	// class object at 64 and the allocator at 128.
	EXPECT_EQ(registration.type, 33);
	EXPECT_EQ(registration.id, FALLOFF_ID);
	EXPECT_EQ(registration.name, "Shell falloff");
	ASSERT_EQ(registration.size, 384);
	const Bytes& record = registration.record;

	// The class object is made once, while the record is being filled, with the registration's info.
	ASSERT_EQ(g_allocations.size(), 1u);
	EXPECT_NE(g_allocations[0].record, nullptr);
	EXPECT_EQ(g_allocations[0].stored, &NewClass<Plain>);
	EXPECT_EQ(g_allocations[0].info, 0x12345678);

	EXPECT_EQ(WordAt<Int32>(record, 0), 0x12345678);
	EXPECT_EQ(WordAt<hld::DataTypeClassDestructor>(record, 8), &DestroyBaseData);
	EXPECT_EQ(WordAt<FalloffData*>(record, 64), g_allocations[0].object);
	EXPECT_EQ(WordAt<FalloffDataAllocator>(record, 128), &NewClass<Plain>);
	// Bytes 0 to 3 hold the Int32 info; the three 8-byte words and the thunk words are added next,
	// and every byte not in the set must be zero.
	std::set<Int> written = {0, 1, 2, 3};
	for (const Int offset : {Int{8}, Int{64}, Int{128}})
		for (Int byte = offset; byte < offset + 8; ++byte)
			written.insert(byte);
	for (const Int offset : THUNKS)
	{
		EXPECT_NE(WordAt<void*>(record, offset), nullptr) << offset;
		for (Int byte = offset; byte < offset + 8; ++byte)
			written.insert(byte);
	}
	for (Int byte = 0; byte < 384; ++byte)
		if (written.count(byte) == 0)
		{
			EXPECT_EQ(record[static_cast<std::size_t>(byte)], 0) << "byte " << byte;
		}
}

// Slot 8's thunk follows slot 11's, after the zero word; each thunk reaches its own slot's override.
TEST_F(FalloffRegistrationTest, EachThunkReachesTheOverrideOfItsSlot)
{
	// Offset 152 is slot 3, the only thunk with a weight pointer, so it is called with a different
	// signature.
	ASSERT_TRUE(Register(&NewClass<Probe>, ""));
	for (const Int offset : THUNKS)
		if (offset == 152)
			CallEntry<void, Int, Int, Int, Float64*>(offset, 0, 0, 0, nullptr);
		else
			CallEntry<void, Int, Int, Int>(offset, 0, 0, 0);
	EXPECT_EQ(Probe::slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 8}));
}

// Defaults: Bool entries answer true, Int entries 0, void entries return, and Sample writes a
// weight of 1.0.
TEST_F(FalloffRegistrationTest, ClassWithoutOverridesAnswersTheDefaultsThroughTheRecord)
{
	ASSERT_TRUE(Register(&NewClass<Plain>, ""));
	for (const Int offset : {136, 144, 176, 208, 216})
		EXPECT_TRUE((CallEntry<Bool, Int, Int, Int>(offset, 1, 2, 3))) << offset;
	for (const Int offset : {168, 184})
		EXPECT_EQ((CallEntry<Int, Int, Int, Int>(offset, 1, 2, 3)), 0) << offset;
	for (const Int offset : {160, 200, 224})
		CallEntry<void, Int, Int, Int>(offset, 1, 2, 3);
	Float64 weight = 0.25;
	CallEntry<void, Int, Int, Int, Float64*>(152, 1, 2, 3, &weight);
	EXPECT_EQ(weight, 1.0);
	// A null weight pointer has to be accepted by the default Sample.
	CallEntry<void, Int, Int, Int, Float64*>(152, 1, 2, 3, nullptr);
}

// The description is registered first, under the falloff's id, only when it is named; its failure ends the
// registration before a class object is made. A class object the host refuses, or none at all, registers nothing
// and leaves no block behind.
TEST_F(FalloffRegistrationTest, RegistrationFollowsTheDescriptionAndTheClassObject)
{
	// describes and accepts choose the host's answers to the description and to the registration;
	// the counts are what each must leave behind.
	struct Case
	{
		const char* description;
		Bool describes, accepts;
		FalloffDataAllocator allocator;
		size_t descriptions, allocations, registrations;
		Bool result;
	};
	// E.g. the third case: the named description is refused, so no allocation and no registration
	// follow, and the result is false.
	const Case cases[] = {
		{"", true, true, &NewClass<Plain>, 0, 1, 1, true},
		{"Oshellfalloff", true, true, &NewClass<Plain>, 1, 1, 1, true},
		{"Oshellfalloff", false, true, &NewClass<Plain>, 1, 0, 0, false},
		{"Oshellfalloff", true, false, &NewClass<Plain>, 1, 1, 1, false},
		{"", true, true, &NoClass, 0, 1, 0, false},
		{"", true, true, nullptr, 0, 0, 0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.description) + (c.describes ? " described" : " not described")
					 + (c.accepts ? ", accepted" : ", refused") + (c.allocator == &NoClass ? ", no class" : ""));
		// Each case starts from empty host lists so its counts stand alone.
		g_host.registrations.clear();
		g_host.descriptions.clear();
		g_allocations.clear();
		g_host.describes = c.describes;
		g_host.accept = c.accepts;
		EXPECT_EQ(Register(c.allocator, c.description), c.result);
		ASSERT_EQ(g_host.descriptions.size(), c.descriptions);
		if (c.descriptions != 0)
		{
			EXPECT_EQ(g_host.descriptions[0].id, FALLOFF_ID);
			EXPECT_EQ(g_host.descriptions[0].name, c.description);
			EXPECT_EQ(g_host.descriptions[0].resource, nullptr);
		}
		EXPECT_EQ(g_allocations.size(), c.allocations);
		EXPECT_EQ(g_host.registrations.size(), c.registrations);
		// A refused class object must already be destroyed by the registration itself.
		if (!c.accepts)
		{
			EXPECT_TRUE(g_host.blocks.empty()) << "the refused class object is left";
		}
		else if (c.registrations == 1)
			WordAt<hld::DataTypeClassDestructor>(g_host.registrations[0].record,
												 8)(WordAt<FalloffData*>(g_host.registrations[0].record, 64));
		g_host.registrations.clear();
	}
}

} // namespace
