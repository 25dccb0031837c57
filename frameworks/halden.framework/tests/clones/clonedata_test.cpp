// Clone data through its library: the host format of the views, what every wrapper answers without
// the library, and the stand-in's records seen through the wrappers: views that alias them, deep copies, memory
// sizes, files written and read back, files that lie, and memory running short.
#include "hld_clonedata.h"
#include "hld_filename.h"
#include "hld_hyperfile.h"

#include "bridgetest.h"
#include "clonedata.h"
#include "clonestest.h"
#include "recordfiles.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace
{

using namespace clonestest;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;

namespace clonedata = standin::clonedata;
namespace clonedatalib = hld::LibCloneData;

constexpr Int32 POSITIONS = CLONEARRAY_MATRIX;
constexpr Int32 COLORS = 40000001;
constexpr Int32 WEIGHTS = 40000002;
constexpr Int32 INDICES = 40000003;

// Each view type must match a fixed layout: the data pointer at offset 0 and the default element
// at 8, with the count right after the default. A default smaller than 8 bytes is padded, so count
// sits at 16 and the size is 24. A Vector64 default takes 24 bytes, putting count at 32. A
// Matrix64 default takes 96 bytes, so count is at 8 + 96 = 104 and the size is 112.
TEST(CloneArrayView, LayoutIsTheHosts)
{
	struct Case
	{
		const char* kind;
		size_t size;
		size_t defaultAt;
		size_t countAt;
	} cases[] = {
		{"Bool", sizeof(CloneArrayView<ostrid::Bool>), offsetof(CloneArrayView<ostrid::Bool>, defaultElement),
		 offsetof(CloneArrayView<ostrid::Bool>, count)},
		{"Char", sizeof(CloneArrayView<ostrid::Char>), offsetof(CloneArrayView<ostrid::Char>, defaultElement),
		 offsetof(CloneArrayView<ostrid::Char>, count)},
		{"UChar", sizeof(CloneArrayView<ostrid::UChar>), offsetof(CloneArrayView<ostrid::UChar>, defaultElement),
		 offsetof(CloneArrayView<ostrid::UChar>, count)},
		{"Int32", sizeof(CloneArrayView<Int32>), offsetof(CloneArrayView<Int32>, defaultElement),
		 offsetof(CloneArrayView<Int32>, count)},
		{"UInt32", sizeof(CloneArrayView<ostrid::UInt32>), offsetof(CloneArrayView<ostrid::UInt32>, defaultElement),
		 offsetof(CloneArrayView<ostrid::UInt32>, count)},
		{"Int64", sizeof(CloneArrayView<Int64>), offsetof(CloneArrayView<Int64>, defaultElement),
		 offsetof(CloneArrayView<Int64>, count)},
		{"Float64", sizeof(CloneArrayView<ostrid::Float64>), offsetof(CloneArrayView<ostrid::Float64>, defaultElement),
		 offsetof(CloneArrayView<ostrid::Float64>, count)},
		{"Vector64", sizeof(CloneArrayView<Vector64>), offsetof(CloneArrayView<Vector64>, defaultElement),
		 offsetof(CloneArrayView<Vector64>, count)},
		{"Matrix64", sizeof(CloneArrayView<Matrix64>), offsetof(CloneArrayView<Matrix64>, defaultElement),
		 offsetof(CloneArrayView<Matrix64>, count)},
	};
	// The rows follow the order of `cases`, and each row is {size, default offset, count offset}.
	const size_t expected[][3] = {{24, 8, 16}, {24, 8, 16}, {24, 8, 16}, {24, 8, 16},  {24, 8, 16},
								  {24, 8, 16}, {24, 8, 16}, {40, 8, 32}, {112, 8, 104}};
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		SCOPED_TRACE(cases[i].kind);
		EXPECT_EQ(cases[i].size, expected[i][0]);
		EXPECT_EQ(cases[i].defaultAt, expected[i][1]);
		EXPECT_EQ(cases[i].countAt, expected[i][2]);
		// The data pointer's offset is checked on the Int32 view only.
		EXPECT_EQ(offsetof(CloneArrayView<Int32>, data), 0u);
	}
}

// Any index outside [0, count) hands back the view's own default element, even at the Int64
// extremes, so no read or write ever leaves the array.
TEST(CloneArrayView, ElementsOutsideTheArrayAreTheViewsDefault)
{
	Int32 elements[] = {10, 11, 12};
	// The constructor's argument becomes defaultElement, here -1.
	CloneArrayView<Int32> view(-1);
	view.data = elements;
	view.count = 3;
	EXPECT_EQ(view[0], 10);
	EXPECT_EQ(view[2], 12);
	for (const Int64 j : {Int64{-1}, Int64{3}, std::numeric_limits<Int64>::max(), std::numeric_limits<Int64>::min()})
		EXPECT_EQ(view[j], -1) << j;
	// Index 7 is past count 3, so the write lands in defaultElement. A later out-of-range read at
	// -3 then sees 99, and the array itself stays untouched.
	view[7] = 99;
	EXPECT_EQ(view[-3], 99) << "a write out of range goes to the default";
	EXPECT_EQ(elements[2], 12);
	// With no data pointer, every index falls to the default, even though count is still 3.
	view.data = nullptr;
	EXPECT_EQ(view[0], 99) << "no array: every index is the default";
}

class CloneDataTest : public ClonesTest
{
protected:
	// Storage that stands for a record in calls that must never reach a library.
	alignas(8) unsigned char _unreached[16] = {};
	// The zeroed buffer, reinterpreted as a CloneData, gives each wrapper a receiver to call on.
	// The first missing-library test checks afterwards that the buffer is still all zero, so no
	// wrapper wrote through it.
	CloneData* Unreached() { return reinterpret_cast<CloneData*>(_unreached); }

	// A record of three clones with a matrix, an Int32, a Float64 and a Vector64 array, each element telling its
	// array and index apart.
	static CloneData* Filled()
	{
		// Built with the clonedata helpers rather than the wrappers under test. SetCount comes
		// first so that each array added after it is made with three elements, which the loop
		// below fills.
		CloneData* data = clonedata::New();
		EXPECT_TRUE(clonedata::SetCount(data, 3));
		EXPECT_TRUE(clonedata::AddArray(data, POSITIONS, CLONEARRAYTYPE_MATRIX));
		EXPECT_TRUE(clonedata::AddArray(data, INDICES, CLONEARRAYTYPE_INT32));
		EXPECT_TRUE(clonedata::AddArray(data, WEIGHTS, CLONEARRAYTYPE_FLOAT));
		EXPECT_TRUE(clonedata::AddArray(data, COLORS, CLONEARRAYTYPE_VECTOR64));
		// ArrayData gives raw storage, cast here to the element type the array was added with.
		auto* matrices = static_cast<Matrix64*>(clonedata::ArrayData(data, POSITIONS));
		auto* indices = static_cast<Int32*>(clonedata::ArrayData(data, INDICES));
		auto* weights = static_cast<ostrid::Float64*>(clonedata::ArrayData(data, WEIGHTS));
		auto* colors = static_cast<Vector64*>(clonedata::ArrayData(data, COLORS));
		// Every element differs by array and index. For i = 1: off is (1, 2, -1), the index is
		// 101, the weight is 0.25 and the color is (1, 0.5, 1).
		for (int i = 0; i < 3; ++i)
		{
			// Matrix64{} supplies the identity axes; ExpectFilled relies on this when it checks
			// that v2 is (0, 1, 0).
			matrices[i] = Matrix64{};
			matrices[i].off = Vector64(i, 2.0 * i, -1.0);
			indices[i] = 100 + i;
			weights[i] = 0.25 * i;
			colors[i] = Vector64(1.0, 0.5, i);
		}
		return data;
	}

	// Used after each failed operation to show the record is exactly as Filled left it. Count and
	// array count are asserted, so this helper returns early before indexing a record of the wrong
	// shape.
	static void ExpectFilled(const CloneData* data)
	{
		ASSERT_EQ(data->GetCount(), 3);
		ASSERT_EQ(data->GetArrayCount(), 4);
		// No default equals any stored element, so a missing, mistyped or short array fails the
		// element checks instead of passing on its default.
		const auto matrices = data->GetMatrixArray(POSITIONS, Matrix64{});
		const auto indices = data->GetInt32Array(INDICES, -1);
		const auto weights = data->GetFloatArray(WEIGHTS, -1.0);
		const auto colors = data->GetVectorArray(COLORS, Vector64());
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_EQ(matrices[i].off, Vector64(i, 2.0 * i, -1.0));
			EXPECT_EQ(matrices[i].v2, Vector64(0.0, 1.0, 0.0));
			EXPECT_EQ(indices[i], 100 + i);
			EXPECT_EQ(weights[i], 0.25 * i);
			EXPECT_EQ(colors[i], Vector64(1.0, 0.5, i));
		}
	}
};

// While the library is missing, every wrapper gives a fixed neutral answer: null, false or zero,
// an empty text, an empty container, or an empty view that still carries the caller's default.
TEST_F(CloneDataTest, WithoutTheLibraryEveryWrapperAnswersItsNeutralValue)
{
	// A shifted matrix is used as the default so a returned view can be told apart from the
	// identity.
	const Matrix64 shifted{Vector64(1, 2, 3)};
	const Vector64 up(0, 1, 0);
	const DescID empty;
	struct Case
	{
		const char* wrapper;
		std::function<bool()> neutral;
	};
	// Each lambda returns true when its wrapper gave the neutral answer. They run inside
	// WithEachWayOfMissing, so each is checked under both ways of missing.
	const Case cases[] = {
		{"Alloc", [] { return CloneData::Alloc() == nullptr; }},
		{"Read", [&] { return !Unreached()->Read(nullptr); }},
		{"Write", [&] { return !Unreached()->Write(nullptr); }},
		{"GetMemorySize", [&] { return Unreached()->GetMemorySize() == 0; }},
		{"GetCount", [&] { return Unreached()->GetCount() == 0; }},
		{"GetArrayCount", [&] { return Unreached()->GetArrayCount() == 0; }},
		{"GetArrayId", [&] { return Unreached()->GetArrayId(0) == 0; }},
		{"GetArrayType", [&] { return Unreached()->GetArrayType(0) == 0; }},
		{"RemoveArray", [&] { return !Unreached()->RemoveArray(POSITIONS); }},
		{"CopyTo", [&] { return !Unreached()->CopyTo(Unreached(), false, -1); }},
		{"GetInt32Array",
		 [&] {
			 const auto v = Unreached()->GetInt32Array(INDICES, 7);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == 7;
		 }},
		{"GetFloatArray",
		 [&] {
			 const auto v = Unreached()->GetFloatArray(WEIGHTS, 0.5);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == 0.5;
		 }},
		{"GetMatrixArray",
		 [&] {
			 const auto v = Unreached()->GetMatrixArray(POSITIONS, shifted);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == shifted;
		 }},
		{"GetVectorArray",
		 [&] {
			 const auto v = Unreached()->GetVectorArray(COLORS, up);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == up;
		 }},
		{"GetUCharArrayByKey",
		 [&] {
			 // The fixture's own address is passed as the key.
			 const auto v = Unreached()->GetUCharArrayByKey(this, 9);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == 9;
		 }},
		{"GetVectorArrayByKey",
		 [&] {
			 const auto v = Unreached()->GetVectorArrayByKey(this, up);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == up;
		 }},
		{"GetInt64ArrayAt",
		 [&] {
			 // By-position views take no default argument, and their default is zero for Int64,
			 // Float64 and Vector64. The Matrix64 case is tested separately and gives the
			 // identity.
			 const auto v = Unreached()->GetInt64ArrayAt(0);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == 0;
		 }},
		{"GetFloatArrayAt",
		 [&] {
			 const auto v = Unreached()->GetFloatArrayAt(0);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == 0.0;
		 }},
		{"GetVectorArrayAt",
		 [&] {
			 const auto v = Unreached()->GetVectorArrayAt(0);
			 return v.data == nullptr && v.count == 0 && v.defaultElement == Vector64();
		 }},
		{"GetArrayDescID", [&] { return Unreached()->GetArrayDescID(0) == empty; }},
		{"GetArrayContainer", [&] { return Unreached()->GetArrayContainer(0) == BaseContainer(); }},
		{"Entry176", [&] { return Unreached()->Entry176() != nullptr; }},
		{"Entry344", [&] { return bridgetest::Text(Unreached()->Entry344(0)).empty(); }},
		{"Entry8", [&] { return Unreached()->Entry8(1) == 0; }},
		{"Entry608", [&] { return Unreached()->Entry608(1, 2.0) == 0; }},
	};
	// Runs every case twice. Once the library is withheld from the registry; once its table states
	// only its 8-byte header, so every entry lies beyond it. Restore follows each run.
	WithEachWayOfMissing(clonedatalib::ID, [&] {
		for (const Case& c : cases)
			EXPECT_TRUE(c.neutral()) << c.wrapper;
		// Void entries make no call: nothing to answer, nothing reached.
		Unreached()->Entry16(1);
		Unreached()->Entry616();
	});
	// The buffer still all zero shows that no wrapper wrote into the storage it was called on.
	EXPECT_TRUE(std::all_of(std::begin(_unreached), std::end(_unreached), [](unsigned char b) { return b == 0; }));
}

// Without the library, the by-position matrix view answers the identity (zero offset, unit axes)
// at every index, including -1 and 2^40.
TEST_F(CloneDataTest, ByIndexMatrixViewWithoutTheLibraryIsTheIdentityEverywhere)
{
	Withhold(clonedatalib::ID);
	const CloneArrayView<Matrix64> view = Unreached()->GetMatrixArrayAt(0);
	const Matrix64 identity{Vector64(0, 0, 0), Vector64(1, 0, 0), Vector64(0, 1, 0), Vector64(0, 0, 1)};
	for (const Int64 j : {Int64{-1}, Int64{0}, Int64{1}, Int64{1} << 40})
		EXPECT_EQ(view[j], identity) << j;
}

// Free takes the pointer by reference and clears it only when the library's free is reached. With
// the library withheld, the pointer stays set and the record stays allocated.
TEST_F(CloneDataTest, FreeClearsThePointerOnlyWhenTheLibraryTakesIt)
{
	CloneData* data = CloneData::Alloc();
	ASSERT_NE(data, nullptr);
	Withhold(clonedatalib::ID);
	CloneData* kept = data;
	CloneData::Free(kept);
	EXPECT_EQ(kept, data) << "without the library the pointer stays";
	// Restore brings the library back, so this second Free releases the record allocated above;
	// without it that record would be left allocated.
	Restore();
	CloneData::Free(kept);
	EXPECT_EQ(kept, nullptr);
	// Freeing a null pointer leaves it null.
	CloneData* none = nullptr;
	CloneData::Free(none);
	EXPECT_EQ(none, nullptr);
}

// Id 40000009 was never added, and WEIGHTS holds Float64 elements. Either way the Int32 view gets
// no data and count 0, and indices 2 and 3 alike give the default 42.
TEST_F(CloneDataTest, AnInt32ViewOfAMissingIdIsTheDefaultForEveryIndex)
{
	CloneData* data = Filled();
	for (const Int32 id : {Int32{40000009}, WEIGHTS})
	{
		SCOPED_TRACE(id == WEIGHTS ? "an array of another type" : "no such array");
		const CloneArrayView<Int32> view = data->GetInt32Array(id, 42);
		EXPECT_EQ(view.data, nullptr);
		EXPECT_EQ(view.count, 0);
		for (const Int64 j : {Int64{-1}, Int64{0}, Int64{2}, Int64{3}, std::numeric_limits<Int64>::max()})
			EXPECT_EQ(view[j], 42) << j;
	}
	CloneData::Free(data);
}

TEST_F(CloneDataTest, ViewsAliasTheRecord)
{
	CloneData* data = Filled();
	CloneArrayView<ostrid::Float64> weights = data->GetFloatArray(WEIGHTS, -1.0);
	ASSERT_EQ(weights.count, 3);
	// The view's data is the record's own storage, so a write at index 1 shows in ArrayData.
	weights[1] = 8.5;
	EXPECT_EQ(static_cast<ostrid::Float64*>(clonedata::ArrayData(data, WEIGHTS))[1], 8.5);
	// Index 3 equals count 3, so the write goes into this view's copy of the default. A fresh view
	// of the same array gets its own -1 default.
	weights[3] = 9.5;
	EXPECT_EQ(weights.defaultElement, 9.5) << "past the end: the view's own default";
	EXPECT_EQ(data->GetFloatArray(WEIGHTS, -1.0)[3], -1.0) << "and not the record";

	// By position: the arrays in the order they were added, with zero defaults.
	ASSERT_EQ(data->GetArrayId(1), INDICES);
	// The type codes match those added: 15 for the Int32 array at position 1 and 25 for the
	// matrices at position 0. Position 4 is past the four arrays and answers 0.
	EXPECT_EQ(data->GetArrayType(1), 15);
	EXPECT_EQ(data->GetArrayType(0), 25);
	EXPECT_EQ(data->GetArrayType(4), 0);
	// A by-position view aliases the same storage as the by-id helpers.
	EXPECT_EQ(data->GetInt32ArrayAt(1).data, clonedata::ArrayData(data, INDICES));
	// Position 2 holds Float64 weights, so an Int32 view of it comes back empty.
	EXPECT_EQ(data->GetInt32ArrayAt(2).count, 0) << "the Float64 array is not an Int32 array";
	// Index 5 is past count 3, so the zero default comes back.
	EXPECT_EQ(data->GetInt32ArrayAt(1)[5], 0);
	// Position 3 holds Vector64 colors, so the matrix view is empty and gives its identity
	// default, which equals Matrix64{}.
	EXPECT_EQ(data->GetMatrixArrayAt(3)[0], Matrix64{});

	// A Matrix64 default goes as a copy: the library's view holds its own.
	Matrix64 fallback{Vector64(5, 5, 5)};
	const auto none = data->GetMatrixArray(40000009, fallback);
	// The caller's matrix changes after the call, yet the view still answers (5, 5, 5).
	fallback.off = Vector64();
	EXPECT_EQ(none[0].off, Vector64(5, 5, 5));
	CloneData::Free(data);
}

TEST_F(CloneDataTest, MemorySizeIsTheCountTimesTheElementSizes)
{
	CloneData* data = Filled();
	// The memory size is the count times the sum of element sizes: 3 × (96 + 4 + 8 + 24) = 3 × 132
	// = 396.
	EXPECT_EQ(data->GetMemorySize(), 3 * (96 + 4 + 8 + 24));
	EXPECT_TRUE(data->RemoveArray(POSITIONS));
	// A second removal of the same id finds nothing and reports false.
	EXPECT_FALSE(data->RemoveArray(POSITIONS));
	// Without the matrices: 3 × 36 = 108.
	EXPECT_EQ(data->GetMemorySize(), 3 * (4 + 8 + 24));
	// Removal shifts the later arrays down, so INDICES moves from position 1 to 0.
	EXPECT_EQ(data->GetArrayId(0), INDICES);
	// Growing to 5 resizes every array to 5 × 36 = 180 bytes. The first three elements are kept
	// and the new ones are zeroed.
	ASSERT_TRUE(clonedata::SetCount(data, 5));
	EXPECT_EQ(data->GetMemorySize(), 5 * (4 + 8 + 24));
	const auto indices = data->GetInt32Array(INDICES, -1);
	EXPECT_EQ(indices[2], 102) << "kept";
	EXPECT_EQ(indices[4], 0) << "new elements are zero";
	CloneData::Free(data);
}

TEST_F(CloneDataTest, CopyToMakesADeepCopyInPlaceOfTheDestinationsArrays)
{
	CloneData* source = Filled();
	CloneData* destination = CloneData::Alloc();
	// The destination gets an array and a count of its own, so the test can show both are replaced
	// rather than merged.
	ASSERT_TRUE(clonedata::AddArray(destination, 40000077, CLONEARRAYTYPE_FLOAT));
	ASSERT_TRUE(clonedata::SetCount(destination, 9));

	// The copy uses the arguments false and -1.
	ASSERT_TRUE(source->CopyTo(destination, false, -1));
	ExpectFilled(destination);
	// ArrayType answers 0 for an id the record no longer holds.
	EXPECT_EQ(clonedata::ArrayType(destination, 40000077), 0) << "the destination's own arrays are gone";
	// A write through the source after the copy leaves the destination at 100, so the arrays were
	// copied, not shared.
	source->GetInt32Array(INDICES, 0)[0] = -5;
	EXPECT_EQ(destination->GetInt32Array(INDICES, 0)[0], 100) << "no array is shared";
	EXPECT_NE(clonedata::ArrayData(source, COLORS), clonedata::ArrayData(destination, COLORS));
	// Copying a record onto itself reports success.
	EXPECT_TRUE(source->CopyTo(source, false, -1));
	CloneData::Free(source);
	CloneData::Free(destination);
}

TEST_F(CloneDataTest, TheStandInRecordRefusesWhatItCannotHold)
{
	CloneData* data = Filled();
	// An id already holding another type is refused. The same id with its own type succeeds
	// without adding a second array: ExpectFilled below still sees four.
	EXPECT_FALSE(clonedata::AddArray(data, INDICES, CLONEARRAYTYPE_FLOAT)) << "the id holds another type";
	EXPECT_TRUE(clonedata::AddArray(data, INDICES, CLONEARRAYTYPE_INT32)) << "already there";
	EXPECT_FALSE(clonedata::AddArray(data, 40000010, 99)) << "unknown type";
	EXPECT_FALSE(clonedata::SetCount(data, -1));
	// Int64 max / 8 clones of 96-byte matrices would need about 1.1 × 10^20 bytes, past what Int64
	// can hold, so the count is refused.
	EXPECT_FALSE(clonedata::SetCount(data, std::numeric_limits<Int64>::max() / 8));
	// None of the refused calls changed the record.
	ExpectFilled(data);
	struct Size
	{
		Int32 type;
		Int64 bytes;
	} sizes[] = {{3, 24}, {23, 24}, {15, 4}, {19, 8}, {25, 96}, {0, 0}, {99, 0}};
	for (const Size& s : sizes)
		EXPECT_EQ(clonedata::ElementSize(s.type), s.bytes) << s.type;
	CloneData::Free(data);

	// Without arrays the count is still one an array could be made for.
	CloneData* empty = clonedata::New();
	EXPECT_FALSE(clonedata::SetCount(empty, std::numeric_limits<Int64>::max()));
	// The refused count left the count at 0, so a matrix array can still be added, with no
	// elements.
	EXPECT_TRUE(clonedata::AddArray(empty, POSITIONS, CLONEARRAYTYPE_MATRIX));
	EXPECT_EQ(empty->GetCount(), 0);
	CloneData::Free(empty);
}

// Each allocation in turn fails: the operation reports it and the record stays as it was; nothing leaks.
TEST_F(CloneDataTest, MemoryRunningShortLeavesRecordsAsTheyWere)
{
	// Filled once and used as the copy source on every pass.
	CloneData* source = Filled();
	const struct Operation
	{
		const char* name;
		std::function<bool(CloneData* target)> run;
		bool changesTarget;
	} operations[] = {
		{"CopyTo", [&](CloneData* target) { return source->CopyTo(target, false, -1); }, true},
		{"SetCount", [](CloneData* target) { return clonedata::SetCount(target, 40); }, true},
		{"AddArray", [](CloneData* target) { return clonedata::AddArray(target, 40000020, CLONEARRAYTYPE_VECTOR); },
		 true},
		{"New",
		 [](CloneData*) {
			 // New fails only by returning null, and the record it makes is deleted at once.
			 CloneData* made = clonedata::New();
			 clonedata::Delete(made);
			 return made != nullptr;
		 },
		 false},
	};
	for (const Operation& operation : operations)
	{
		SCOPED_TRACE(operation.name);
		bool succeeded = false;
		// Pass n fails allocation n. The loop stops at the first pass that succeeds, which means
		// every earlier failure point was reached and handled; 63 passes at most.
		for (Int n = 1; !succeeded && n < 64; ++n)
		{
			// The target is built before FailAllocation, so its own allocations are never the ones
			// that fail.
			CloneData* target = Filled();
			standin::memory::FailAllocation(n);
			succeeded = operation.run(target);
			// Failing is turned off before ExpectFilled and Free, which must not be the calls that
			// fail.
			standin::memory::FailAllocation(0);
			// Only a failed run must leave the target as Filled; a successful one changed it on
			// purpose.
			if (!succeeded)
				ExpectFilled(target);
			CloneData::Free(target);
		}
		EXPECT_TRUE(succeeded);
	}
	CloneData::Free(source);
}

class CloneDataFileTest : public CloneDataTest
{
protected:
	// The ident every file here is opened with, for writing and reading alike;
	// TheFileLayoutIsFixed shows where it lands in the header.
	static constexpr Int32 IDENT = 0x434c4e44;
	// Holds the on-disk file of the round-trip test.
	bridgetest::ScratchDirectory _directory;

	// A record file in memory with what `write` puts in it.
	static std::vector<unsigned char> Written(const std::function<void(standin::recordfiles::RecordFile*)>& write)
	{
		standin::recordfiles::RecordFile* file = standin::recordfiles::RecordFile::New();
		EXPECT_TRUE(file->OpenMemory(IDENT));
		write(file);
		EXPECT_TRUE(file->Close());
		// The bytes are copied out after Close and before the file is freed, since the vector
		// outlives it.
		std::vector<unsigned char> bytes = file->Bytes();
		standin::recordfiles::RecordFile::Free(file);
		return bytes;
	}

	// Reads `data` from bytes; false also when the bytes do not open as a file.
	static bool ReadFrom(CloneData* data, const std::vector<unsigned char>& bytes)
	{
		standin::recordfiles::RecordFile* file = standin::recordfiles::RecordFile::New();
		// The && means Read runs only when the bytes open as a file, so false can come from either
		// step.
		const bool read =
			file->OpenMemory(IDENT, bytes.data(), static_cast<Int>(bytes.size())) && data->Read(file->Handle());
		standin::recordfiles::RecordFile::Free(file);
		return read;
	}
};

TEST_F(CloneDataFileTest, ARecordWrittenToDiskReadsBackWhole)
{
	CloneData* written = Filled();
	const Filename name((_directory.Path() + "/clones.rec").c_str());
	HyperFile* file = HyperFile::Alloc();
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_WRITE, FILEDIALOG_NONE));
	EXPECT_TRUE(written->Write(file));
	// An Int32 written after the record and read back below shows that Read consumes exactly the
	// record's bytes.
	EXPECT_TRUE(file->WriteInt32(77)) << "the file goes on after the record";
	EXPECT_TRUE(file->Close());

	CloneData* read = Filled();
	// The target starts with Filled's four arrays at count 0. After Read, ExpectFilled sees
	// exactly four arrays and three clones, so reading replaced what was there instead of adding
	// to it.
	clonedata::SetCount(read, 0);
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_READ, FILEDIALOG_NONE));
	ASSERT_TRUE(read->Read(file));
	Int32 after = 0;
	EXPECT_TRUE(file->ReadInt32(&after));
	EXPECT_EQ(after, 77);
	HyperFile::Free(file);
	ExpectFilled(read);
	EXPECT_EQ(read->GetArrayId(3), COLORS) << "the arrays keep their order";
	// Reading from a null file reports false.
	EXPECT_FALSE(read->Read(nullptr));
	CloneData::Free(written);
	CloneData::Free(read);
}

TEST_F(CloneDataFileTest, EveryArrayKindSurvivesTheFile)
{
	CloneData* written = clonedata::New();
	// Ten type codes; 21 is the Bool kind, as in the layout test.
	const Int32 types[] = {3, 11, 12, 15, 16, 17, 19, 21, 23, 25};
	ASSERT_TRUE(clonedata::SetCount(written, 2));
	for (const Int32 type : types)
	{
		ASSERT_TRUE(clonedata::AddArray(written, 40000000 + type, type));
		auto* bytes = static_cast<unsigned char*>(clonedata::ArrayData(written, 40000000 + type));
		// Two clones, so each array holds 2 × size bytes.
		const Int64 size = clonedata::ElementSize(type);
		// Bytes every kind can hold: 1 for Bool, otherwise a pattern of the type's own.
		for (Int64 b = 0; b < 2 * size; ++b)
			bytes[b] = static_cast<unsigned char>(type == 21 ? 1 : (type * 7 + b) & 0x3f);
	}
	const auto bytes =
		Written([&](standin::recordfiles::RecordFile* file) { EXPECT_TRUE(written->Write(file->Handle())); });
	CloneData* read = clonedata::New();
	ASSERT_TRUE(ReadFrom(read, bytes));
	ASSERT_EQ(read->GetCount(), 2);
	for (const Int32 type : types)
	{
		SCOPED_TRACE(type);
		ASSERT_EQ(clonedata::ArrayType(read, 40000000 + type), type);
		// The arrays are compared byte for byte, over the two clones' elements.
		EXPECT_EQ(std::memcmp(clonedata::ArrayData(read, 40000000 + type),
							  clonedata::ArrayData(written, 40000000 + type),
							  static_cast<size_t>(2 * clonedata::ElementSize(type))),
				  0);
	}
	CloneData::Free(written);
	CloneData::Free(read);
}

// The whole file a small record makes, byte for byte: any change of its layout fails here.
TEST_F(CloneDataFileTest, TheFileLayoutIsFixed)
{
	CloneData* data = clonedata::New();
	ASSERT_TRUE(clonedata::SetCount(data, 2));
	ASSERT_TRUE(clonedata::AddArray(data, INDICES, CLONEARRAYTYPE_INT32));
	ASSERT_TRUE(clonedata::AddArray(data, POSITIONS, CLONEARRAYTYPE_MATRIX));
	// Type 21 makes a Bool array of two flags.
	ASSERT_TRUE(clonedata::AddArray(data, 40000004, 21));
	auto* indices = static_cast<Int32*>(clonedata::ArrayData(data, INDICES));
	auto* matrices = static_cast<Matrix64*>(clonedata::ArrayData(data, POSITIONS));
	auto* flags = static_cast<ostrid::Bool*>(clonedata::ArrayData(data, 40000004));
	indices[0] = 7;
	indices[1] = -2;
	// Only the offset is given, so the axes stay the identity, as the table shows for clone 0.
	matrices[0] = Matrix64{Vector64(2, 0, -1)};
	matrices[1] = Matrix64{Vector64(0, 0.5, 4), Vector64(0, 1, 0), Vector64(-1, 0, 0), Vector64(0, 0, 1)};
	flags[0] = true;
	flags[1] = false;
	const auto bytes =
		Written([&](standin::recordfiles::RecordFile* file) { EXPECT_TRUE(data->Write(file->Handle())); });
	CloneData::Free(data);

	// The 278 covers every byte after the chunk length: 19 for the record's format, count and
	// array count, 27 for the Int32 array (5 + 5 + 9 + 8), 211 for the matrices (5 + 5 + 9 + 192)
	// and 21 for the flags (5 + 5 + 9 + 2).
	const std::vector<unsigned char> expected = {
		0x48, 0x4c, 0x52, 0x46,		// "HLRF"
		1, 0, 0, 0,					// file format 1
		0x44, 0x4e, 0x4c, 0x43,		// ident
		1, 0x16, 1, 0, 0,			// a chunk of 278 bytes
		15, 1, 0, 0, 0,				// INT32 record format 1
		17, 2, 0, 0, 0, 0, 0, 0, 0, // INT64 2 clones
		15, 3, 0, 0, 0,				// INT32 3 arrays
		// the Int32 array
		15, 0x03, 0x5a, 0x62, 0x02,	 // INT32 id 40000003
		15, 15, 0, 0, 0,			 // INT32 type 15
		128, 8, 0, 0, 0, 0, 0, 0, 0, // MEMORY of 8 bytes
		7, 0, 0, 0,					 // 7
		0xfe, 0xff, 0xff, 0xff,		 // -2
		// the Matrix64 array
		15, 0x00, 0x5a, 0x62, 0x02,	   // INT32 id 40000000
		15, 25, 0, 0, 0,			   // INT32 type 25
		128, 192, 0, 0, 0, 0, 0, 0, 0, // MEMORY of 192 bytes
		0, 0, 0, 0, 0, 0, 0, 0x40,	   // clone 0: offset 2,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0,
		0, 0, 0, 0, 0, 0, 0xf0, 0xbf,  //   -1
		0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  //   v1 1,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0
		0, 0, 0, 0, 0, 0, 0, 0,		   //   v2 0,
		0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  //   1,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0
		0, 0, 0, 0, 0, 0, 0, 0,		   //   v3 0,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0,
		0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  //   1
		0, 0, 0, 0, 0, 0, 0, 0,		   // clone 1: offset 0,
		0, 0, 0, 0, 0, 0, 0xe0, 0x3f,  //   0.5,
		0, 0, 0, 0, 0, 0, 0x10, 0x40,  //   4
		0, 0, 0, 0, 0, 0, 0, 0,		   //   v1 0,
		0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  //   1,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0
		0, 0, 0, 0, 0, 0, 0xf0, 0xbf,  //   v2 -1,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0
		0, 0, 0, 0, 0, 0, 0, 0,		   //   v3 0,
		0, 0, 0, 0, 0, 0, 0, 0,		   //   0,
		0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  //   1
		// the Bool array
		15, 0x04, 0x5a, 0x62, 0x02,	 // INT32 id 40000004
		15, 21, 0, 0, 0,			 // INT32 type 21
		128, 2, 0, 0, 0, 0, 0, 0, 0, // MEMORY of 2 bytes
		1, 0,						 // true, false
	};
	EXPECT_EQ(bytes, expected);

	// And the reader takes exactly this layout.
	CloneData* read = clonedata::New();
	// The table itself is read back, not the written bytes, so the reader is held to this exact
	// layout too.
	ASSERT_TRUE(ReadFrom(read, expected));
	EXPECT_EQ(read->GetInt32Array(INDICES, 0)[1], -2);
	EXPECT_EQ(read->GetMatrixArray(POSITIONS, Matrix64{})[1].v2, Vector64(-1, 0, 0));
	EXPECT_EQ(read->GetMatrixArray(POSITIONS, Matrix64{})[0].off, Vector64(2, 0, -1));
	EXPECT_TRUE(read->GetBoolArray(40000004, false)[0]);
	EXPECT_FALSE(read->GetBoolArray(40000004, true)[1]);
	CloneData::Free(read);
}

// Files whose counts and codes lie about what follows: each reads false, the record keeps what it held and
// nothing stays allocated.
TEST_F(CloneDataFileTest, AFileThatLiesReadsFalseAndChangesNothing)
{
	using standin::recordfiles::RecordFile;
	// Writes a chunk in the record's own order (version, clone count, array count) and lets `rest`
	// write the arrays, so each case can lie in one field.
	const auto record = [](Int32 version, Int64 count, Int32 arrays, const std::function<void(RecordFile*)>& rest) {
		return Written([&](RecordFile* file) {
			file->BeginChunk();
			file->WriteInt32(version);
			file->WriteInt64(count);
			file->WriteInt32(arrays);
			rest(file);
			file->EndChunk();
		});
	};
	// An array whose MEMORY holds `bytes` bytes, each 1.
	const auto array = [](Int32 id, Int32 type, Int bytes) {
		return [=](RecordFile* file) {
			const std::vector<unsigned char> elements(static_cast<size_t>(bytes), 1);
			file->WriteInt32(id);
			file->WriteInt32(type);
			file->WriteMemory(elements.data(), bytes);
		};
	};
	// Writes no arrays.
	const auto nothing = [](RecordFile*) {};
	// A record of two Int32 clones, with the MEMORY's Int64 byte count (just before the last 8 bytes) or the chunk's
	// length (after the 12-byte header and the START kind) rewritten.
	const auto sound = record(1, 2, 1, array(40000000, 15, 8));
	// Copies the sound bytes and overwrites sizeof(value) bytes at `at`.
	const auto rewritten = [&](size_t at, auto value) {
		std::vector<unsigned char> bytes = sound;
		std::memcpy(bytes.data() + at, &value, sizeof(value));
		return bytes;
	};
	// The last 8 bytes are the elements, and the 8 before them are the MEMORY's byte count.
	const size_t byteCountAt = sound.size() - 8 - 8;
	const size_t chunkLengthAt = 12 + 1;
	// The stated length of the sound chunk. With 19 bytes of record header and 27 of array, the
	// file is 12 + 5 + 46 = 63 bytes, and 63 - 13 - 4 = 46.
	const auto chunkLength = static_cast<ostrid::UInt32>(sound.size() - chunkLengthAt - 4);
	const struct Case
	{
		const char* name;
		std::vector<unsigned char> bytes;
	} cases[] = {
		{"a huge clone count", record(1, Int64{1} << 50, 1, array(40000000, 15, 8))},
		{"a count one too large", record(1, 3, 1, array(40000000, 15, 8))},
		{"a huge array count", record(1, 0, 0x7fffffff, nothing)},
		{"an array count too large", record(1, 0, 3, array(40000000, 15, 0))},
		{"a negative clone count", record(1, -2, 0, nothing)},
		{"a negative array count", record(1, 0, -1, nothing)},
		{"an unknown type", record(1, 1, 1, array(40000000, 99, 1))},
		{"a MEMORY larger than the count", record(1, 2, 1, array(40000000, 15, 12))},
		{"a MEMORY smaller than the count", record(1, 2, 1,
												   [&](RecordFile* file) {
													   array(40000000, 15, 4)(file);
													   file->WriteInt64(0); // room enough for the count's 8 bytes
												   })},
		{"a huge MEMORY byte count", rewritten(byteCountAt, std::numeric_limits<Int64>::max())},
		{"a negative MEMORY byte count", rewritten(byteCountAt, Int64{-8})},
		{"a MEMORY cut by its chunk", rewritten(chunkLengthAt, static_cast<ostrid::UInt32>(chunkLength - 3))},
		{"a Bool that is not 0 or 1", record(1, 2, 1,
											 [](RecordFile* file) {
												 // The second flag is 2.
												 const unsigned char flags[] = {1, 2};
												 file->WriteInt32(40000000);
												 file->WriteInt32(21);
												 file->WriteMemory(flags, 2);
											 })},
		{"an id given twice", record(1, 1, 2,
									 [&](RecordFile* file) {
										 array(40000000, 15, 4)(file);
										 array(40000000, 15, 4)(file);
									 })},
		{"another version", record(2, 0, 0, nothing)},
		{"elements as records of their own", record(1, 1, 1,
													[](RecordFile* file) {
														file->WriteInt32(40000000);
														file->WriteInt32(15);
														file->WriteInt32(5);
													})},
		{"no chunk", Written([](RecordFile* file) { file->WriteInt32(1); })},
	};
	{
		// The sound record the rewritten ones come from reads.
		CloneData* read = clonedata::New();
		EXPECT_TRUE(ReadFrom(read, sound));
		// Each element is four bytes of 1, which is 0x01010101.
		EXPECT_EQ(read->GetInt32Array(40000000, 0)[1], 0x01010101);
		CloneData::Free(read);
	}
	CloneData* data = Filled();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Live blocks are counted before and after each read, so a failed read must have freed
		// everything it allocated.
		const standin::memory::Counts before = standin::memory::Live();
		EXPECT_FALSE(ReadFrom(data, c.bytes));
		EXPECT_EQ(standin::memory::Live().blocks, before.blocks);
		ExpectFilled(data);
	}

	// A sound file cut short at every length.
	const auto whole = Written([&](RecordFile* file) { EXPECT_TRUE(data->Write(file->Handle())); });
	// The cuts fall at 1, 8, 15 and so on, up to just short of the whole file.
	for (size_t cut = 1; cut < whole.size(); cut += 7)
	{
		SCOPED_TRACE(cut);
		CloneData* read = clonedata::New();
		const std::vector<unsigned char> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
		EXPECT_FALSE(ReadFrom(read, part));
		// A record that was empty before a failed read stays empty.
		EXPECT_EQ(read->GetArrayCount(), 0);
		CloneData::Free(read);
	}
	CloneData::Free(data);
}

TEST_F(CloneDataFileTest, MemoryRunningShortWhileReadingLeavesTheRecordAsItWas)
{
	CloneData* source = Filled();
	const auto bytes = Written([&](standin::recordfiles::RecordFile* file) { source->Write(file->Handle()); });
	// One memory file is reopened on the same bytes each pass.
	standin::recordfiles::RecordFile* file = standin::recordfiles::RecordFile::New();
	bool read = false;
	for (Int n = 1; !read && n < 64; ++n)
	{
		SCOPED_TRACE(n);
		CloneData* target = clonedata::New();
		// The file is opened before failing starts, so only Read's own allocations are failed.
		ASSERT_TRUE(file->OpenMemory(IDENT, bytes.data(), static_cast<Int>(bytes.size())));
		standin::memory::FailAllocation(n);
		read = target->Read(file->Handle());
		standin::memory::FailAllocation(0);
		// Closing each pass lets the next OpenMemory start fresh.
		file->Close();
		// A successful read yields the whole record; a failed one leaves the new record with no
		// arrays.
		if (read)
			ExpectFilled(target);
		else
			EXPECT_EQ(target->GetArrayCount(), 0);
		CloneData::Free(target);
	}
	EXPECT_TRUE(read);
	standin::recordfiles::RecordFile::Free(file);
	CloneData::Free(source);
}

} // namespace
