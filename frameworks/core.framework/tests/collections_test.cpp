/*
 * Checks the core collections against models and counts: the growth arithmetic helpers, BaseArray
 * with plain and counted elements, InlineBufferArray moving between its inline storage and the
 * heap, and HashMap's iteration order, doubling, copying and running out of memory. CollectionTest
 * zeroes Tracked::live before each test and expects it back at zero afterwards, so an element
 * leaked or destroyed twice fails the test. Allocation failures are forced with
 * memory::FailAllocation and observed through memory::Live and memory::AllocationCount. Several
 * tests run the same edits on a collection and on a std::vector or std::string and compare the two
 * after each step.
 */
#include "ostrid/collections.h"

#include "hosttest.h"
#include "texts.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
using texts::Text;
namespace memory = standin::memory;

// The largest Int, the edge at which every growth formula below must refuse rather than wrap.
constexpr Int MAX_INT = std::numeric_limits<Int>::max();
constexpr auto NONE = COLLECTION_RESIZE_FLAGS::NONE;
constexpr auto FIT = COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE;
constexpr auto SHRINK = COLLECTION_RESIZE_FLAGS::ON_SHRINK_FIT_TO_SIZE;

// An element with constructors and a destructor of its own that counts the live ones, so that an element destroyed
// too few or too many times shows.
struct Tracked
{
	// Tracked objects constructed minus those destroyed. It is shared by all tests and zeroed by
	// CollectionTest::SetUp.
	static inline Int live = 0;
	Int value;

	Tracked() : Tracked(0) {}
	Tracked(Int v) : value(v) { ++live; }
	Tracked(const Tracked& other) : value(other.value) { ++live; }
	Tracked(Tracked&& other) noexcept : value(other.value)
	{
		// A moved-from element reads -1, so reading a slot that was moved out of shows up in the
		// value comparisons.
		other.value = -1;
		++live;
	}
	// Assignments leave live alone, since they neither make nor destroy an object.
	Tracked& operator=(const Tracked& other) = default;
	Tracked& operator=(Tracked&& other) noexcept
	{
		value = other.value;
		other.value = -1;
		return *this;
	}
	~Tracked() { --live; }
};

// Overloads that let Values read Int64 and Tracked elements alike.
Int ValueOf(Int64 element)
{
	return element;
}
Int ValueOf(const Tracked& element)
{
	return element.value;
}

// Copies the values in iteration order into a vector, for comparison with a model.
template <typename ARRAY>
std::vector<Int> Values(const ARRAY& array)
{
	std::vector<Int> values;
	for (const auto& element : array)
		values.push_back(ValueOf(element));
	return values;
}

// Consecutive values; Iota(3, 2) is {3, 4}.
std::vector<Int> Iota(Int from, Int count)
{
	std::vector<Int> values(static_cast<size_t>(count));
	for (Int k = 0; k < count; ++k)
		values[static_cast<size_t>(k)] = from + k;
	return values;
}

// Appends 0 to count - 1 as the array's element type. A failed ASSERT returns from this helper
// only, not from the calling test.
template <typename ARRAY>
void Fill(ARRAY& array, Int count)
{
	for (Int k = 0; k < count; ++k)
		ASSERT_NE(array.Append(typename ARRAY::ValueType(k)), nullptr);
}

class CollectionTest : public BoundTest
{
protected:
	void SetUp() override
	{
		BoundTest::SetUp();
		Tracked::live = 0;
	}
	void TearDown() override
	{
		// Every Tracked made by a test is local to it, so none may be alive by teardown.
		EXPECT_EQ(Tracked::live, 0) << "elements left alive or destroyed twice";
		BoundTest::TearDown();
	}
};

// ---- growth arithmetic ----

TEST(CollectionGrowth, ArithmeticThatWouldOverflowAsksForNoBlock)
{
	// Each case gives the arguments of AppendCapacity with a chunk of 16, and the capacity it must
	// answer, -1 meaning no block. MAX_INT - 15 is the largest multiple of 16 at or below MAX_INT,
	// which makes it the largest unfitted request that can still be rounded up.
	struct Case
	{
		const char* name;
		Int capacity;
		Int count;
		Int n;
		Bool fit;
		Int expected;
	} appendCases[] = {
		{"count + n wraps", 16, 16, MAX_INT - 8, false, -1},
		{"(capacity + n) * 3 wraps", 16, 16, MAX_INT / 3, false, -1},
		{"rounding up to the chunk wraps", 0, 0, MAX_INT - 3, false, -1},
		{"exact fit has no rounding to wrap", 0, 0, MAX_INT - 3, true, MAX_INT - 3},
		{"exact fit past the top", 5, 5, MAX_INT - 4, true, -1},
		{"negative request", 16, 16, -1, false, -1},
		{"largest request that fits", 0, 0, MAX_INT - 15, false, MAX_INT - 15},
	};
	for (const Case& c : appendCases)
		EXPECT_EQ(collections::AppendCapacity(c.capacity, c.count, c.n, 16, c.fit), c.expected) << c.name;

	// InsertCapacity must refuse when either the count or the request is large enough to wrap its
	// sum or its growth product. BlockBytes accepts MAX_INT / 8 elements of 8 bytes but not one
	// more.
	EXPECT_EQ(collections::InsertCapacity(MAX_INT / 3, 1, 16), -1);
	EXPECT_EQ(collections::InsertCapacity(1, MAX_INT, 16), -1);
	EXPECT_EQ(collections::BlockBytes(MAX_INT / 8 + 1, 8), -1);
	EXPECT_EQ(collections::BlockBytes(MAX_INT / 8, 8), MAX_INT / 8 * 8);
}

// ---- BaseArray ----

using Int64Array = BaseArray<Int64>;

TEST_F(CollectionTest, BaseArrayCapacityFollowsTheAppendInsertAndFitRules)
{
	// Each case runs its steps on a new array and names the capacity and count it must end with.
	// Without a fit flag, capacities are rounded up to a multiple of 16; a single append to an
	// empty array gives 16.
	struct Case
	{
		const char* name;
		std::function<void(Int64Array&)> steps;
		Int capacity;
		Int count;
	} cases[] = {
		{"one append to an empty array", [](Int64Array& a) { a.Append(1); }, 16, 1},
		{"twenty appended at once", [](Int64Array& a) { a.AppendBlock(Iota(0, 20).data(), 20); }, 32, 20},
		{"append to a full block of 16 grows from the capacity: 25 rounded up",
		 [](Int64Array& a) {
			 Fill(a, 16);
			 a.Append(16);
		 },
		 32, 17},
		{"insert into a full block of 16 grows from the count: 25 rounded up",
		 [](Int64Array& a) {
			 Fill(a, 16);
			 a.InsertDefault(0, 1);
		 },
		 32, 17},
		{"append beyond a reserve grows from the capacity: (48 + 20) * 3 / 2 = 102",
		 [](Int64Array& a) {
			 a.EnsureCapacity(48, FIT);
			 Fill(a, 40);
			 a.AppendBlock(Iota(0, 20).data(), 20);
		 },
		 112, 60},
		{"insert beyond a reserve grows from the count: (40 + 20) * 3 / 2 = 90",
		 [](Int64Array& a) {
			 a.EnsureCapacity(48, FIT);
			 Fill(a, 40);
			 a.InsertBlock(3, Iota(0, 20).data(), 20);
		 },
		 96, 60},
		{"resize with the fit flag from 5 by 3",
		 [](Int64Array& a) {
			 a.Resize(5, FIT);
			 a.Resize(8, FIT);
		 },
		 8, 8},
		{"resize without the fit flag reserves", [](Int64Array& a) { a.Resize(20, NONE); }, 32, 20},
		{"the default resize fits", [](Int64Array& a) { a.Resize(20); }, 20, 20},
		{"shrinking keeps the block",
		 [](Int64Array& a) {
			 Fill(a, 20);
			 a.Resize(3, NONE);
		 },
		 32, 3},
		{"shrinking with the fit flag fits the block",
		 [](Int64Array& a) {
			 Fill(a, 20);
			 a.Resize(3, SHRINK);
		 },
		 3, 3},
		{"a capacity hint below the count fits nothing and fails",
		 [](Int64Array& a) {
			 Fill(a, 20);
			 EXPECT_FALSE(a.EnsureCapacity(10, SHRINK));
		 },
		 32, 20},
		{"a capacity hint at the count with the shrink flag fits",
		 [](Int64Array& a) {
			 Fill(a, 20);
			 EXPECT_TRUE(a.EnsureCapacity(20, SHRINK));
		 },
		 20, 20},
	};
	for (const Case& c : cases)
	{
		Int64Array array;
		c.steps(array);
		EXPECT_EQ(array.GetCapacity(), c.capacity) << c.name;
		EXPECT_EQ(array.GetCount(), c.count) << c.name;
	}
}

// Fitting to zero must give the block back: the live block count returns to its earlier value and
// GetFirst reads null. The array must still take appends afterwards.
TEST_F(CollectionTest, BaseArrayFreesItsBlockWhenFittedToNothing)
{
	const memory::Counts before = memory::Live();
	Int64Array array;
	Fill(array, 20);
	EXPECT_EQ(memory::Live().blocks, before.blocks + 1);
	ASSERT_TRUE(array.Resize(0, SHRINK));
	EXPECT_EQ(array.GetCapacity(), 0);
	EXPECT_EQ(array.GetFirst(), nullptr);
	EXPECT_EQ(memory::Live().blocks, before.blocks);
	EXPECT_NE(array.Append(7), nullptr) << "the array grows again after giving its block back";
}

// Both element kinds: plain data moved as bytes by the host's Realloc, and objects moved one by one into a new block.
template <typename T>
class CollectionArrayElements : public CollectionTest
{
};
using ElementKinds = ::testing::Types<Int64, Tracked>;
// Each typed test runs once with Int64 and once with Tracked elements.
TYPED_TEST_SUITE(CollectionArrayElements, ElementKinds);

// A script of edits run on the array and on a plain vector side by side; after every step both must agree.
TYPED_TEST(CollectionArrayElements, EditsKeepTheElementsInOrder)
{
	enum class OP
	{
		APPEND,
		APPEND_BLOCK,
		INSERT,
		INSERT_BLOCK,
		INSERT_DEFAULT,
		ERASE,
		SWAP_ERASE,
		RESIZE,
		FIT,
	};
	constexpr Int END = MAX_INT;
	struct Step
	{
		const char* name;
		OP op;
		Int index; // counted from the end when negative
		Int n;
	} steps[] = {
		{"append across the first growth", OP::APPEND, 0, 20},
		{"insert at the front", OP::INSERT, 0, 1},
		{"insert in the middle", OP::INSERT, 10, 1},
		{"insert a block at the end", OP::INSERT_BLOCK, END, 3},
		{"insert zeroed elements", OP::INSERT_DEFAULT, 5, 4},
		{"erase in the middle", OP::ERASE, 3, 2},
		{"erase at the end", OP::ERASE, -2, 2},
		{"swap-erase at the front", OP::SWAP_ERASE, 0, 3},
		{"swap-erase overlapping the tail", OP::SWAP_ERASE, -4, 3},
		{"resize smaller", OP::RESIZE, 0, 9},
		{"resize larger", OP::RESIZE, 0, 14},
		{"fit to size", OP::FIT, 0, 0},
		{"append a block across another growth", OP::APPEND_BLOCK, 0, 40},
		{"insert a block that grows the array", OP::INSERT_BLOCK, 7, 50},
	};

	BaseArray<TypeParam> array;
	std::vector<Int> model;
	// Each new element gets a value not used before. Starting at 100 keeps new values apart from
	// the zeros that InsertDefault and Resize add.
	Int next = 100;
	for (const Step& step : steps)
	{
		const Int count = static_cast<Int>(model.size());
		// Resolves the step's index against the count before the edit. END becomes the count, and
		// with 19 elements an index of -2 becomes 17.
		const Int index = step.index == END ? count : step.index < 0 ? count + step.index : step.index;
		const auto at = model.begin() + index;
		Bool done = true;
		switch (step.op)
		{
			case OP::APPEND:
				for (Int k = 0; k < step.n; ++k, ++next)
				{
					done = done && array.Append(TypeParam(next)) != nullptr;
					model.push_back(next);
				}
				break;
			case OP::APPEND_BLOCK:
			case OP::INSERT_BLOCK:
			{
				std::vector<TypeParam> block;
				for (Int k = 0; k < step.n; ++k)
					block.emplace_back(next + k);
				const std::vector<Int> values = Iota(next, step.n);
				next += step.n;
				if (step.op == OP::APPEND_BLOCK)
				{
					done = array.AppendBlock(block.data(), step.n);
					model.insert(model.end(), values.begin(), values.end());
				}
				else
				{
					done = array.InsertBlock(index, block.data(), step.n);
					model.insert(at, values.begin(), values.end());
				}
				break;
			}
			case OP::INSERT:
				done = array.Insert(index, TypeParam(next)) == array.GetFirst() + index;
				model.insert(at, next++);
				break;
			case OP::INSERT_DEFAULT:
				done = array.InsertDefault(index, step.n) == array.GetFirst() + index;
				model.insert(at, static_cast<size_t>(step.n), 0);
				break;
			case OP::ERASE:
				done = array.Erase(index, step.n);
				model.erase(at, at + step.n);
				break;
			case OP::SWAP_ERASE:
				done = array.SwapErase(index, step.n);
				// SwapErase fills the gap from the tail. When the tail overlaps the erased range
				// (count - n < index + n), the model simply erases; otherwise it copies the last n
				// values into the gap and drops them. With 20 elements, index 0 and n 3, the
				// values at 17, 18 and 19 move to 0, 1 and 2.
				if (count - step.n < index + step.n)
					model.erase(at, at + step.n);
				else
				{
					std::copy(model.end() - step.n, model.end(), at);
					model.resize(model.size() - static_cast<size_t>(step.n));
				}
				break;
			case OP::RESIZE:
				done = array.Resize(step.n, NONE);
				model.resize(static_cast<size_t>(step.n), 0);
				break;
			case OP::FIT:
				// The model is unchanged here; the array must end with its capacity equal to its
				// count.
				done = array.ShrinkToFit() && array.GetCapacity() == count;
				break;
		}
		EXPECT_TRUE(done) << step.name;
		EXPECT_EQ(Values(array), model) << step.name;
		// For Tracked, live must equal the count after every step. This catches an element that an
		// erase, a resize or a shrink left undestroyed.
		if constexpr (std::is_same_v<TypeParam, Tracked>)
		{
			EXPECT_EQ(Tracked::live, array.GetCount()) << step.name;
		}
	}
}

// Values taken from the array itself are read after the gap has opened and the block has moved.
TYPED_TEST(CollectionArrayElements, ValuesFromTheArrayItselfSurviveGrowthAndShifting)
{
	BaseArray<TypeParam> array;
	Fill(array, 16);
	// At capacity 16 the next append must move the block, so array[3] refers into the block being
	// replaced.
	ASSERT_EQ(array.GetCapacity(), 16);
	std::vector<Int> model = Iota(0, 16);

	ASSERT_NE(array.Append(array[3]), nullptr) << "appending moves the block";
	model.push_back(3);
	EXPECT_EQ(Values(array), model);

	// The source covers indices 1 to 12, across the insertion point 2. The model copies its source
	// before inserting, so the array must match the values as they were before the gap opened.
	ASSERT_TRUE(array.InsertBlock(2, &array[1], 12)) << "a source straddling the insertion point, no growth";
	std::vector<Int> source(model.begin() + 1, model.begin() + 13);
	model.insert(model.begin() + 2, source.begin(), source.end());
	EXPECT_EQ(Values(array), model);

	// Ensures the next insert of 20 needs a larger block, so the source moves along with the
	// block.
	ASSERT_GT(array.GetCount() + 20, array.GetCapacity());
	ASSERT_TRUE(array.InsertBlock(5, &array[0], 20)) << "a straddling source while the block moves";
	source.assign(model.begin(), model.begin() + 20);
	model.insert(model.begin() + 5, source.begin(), source.end());
	EXPECT_EQ(Values(array), model);

	// Inserting the last element at the front shifts that very element before it would be read.
	ASSERT_NE(array.Insert(0, array[array.GetCount() - 1]), nullptr);
	model.insert(model.begin(), model.back());
	EXPECT_EQ(Values(array), model);
}

TYPED_TEST(CollectionArrayElements, RangesOutsideTheElementsAreRefusedAndChangeNothing)
{
	BaseArray<TypeParam> array;
	Fill(array, 5);
	const TypeParam value(9);
	// Each of these must fail: inserts past the count or at a negative index, an InsertDefault of
	// zero elements, erases that reach past the end or have a negative count, an overlong
	// SwapErase and a negative Resize. The five values stay as they were.
	EXPECT_EQ(array.Insert(6, value), nullptr);
	EXPECT_EQ(array.Insert(-1, value), nullptr);
	EXPECT_EQ(array.InsertDefault(2, 0), nullptr);
	EXPECT_FALSE(array.InsertBlock(6, &value, 1));
	EXPECT_FALSE(array.Erase(6, 0));
	EXPECT_FALSE(array.Erase(4, 2));
	EXPECT_FALSE(array.Erase(0, -1));
	EXPECT_FALSE(array.SwapErase(3, 3));
	EXPECT_FALSE(array.Resize(-1));
	EXPECT_EQ(Values(array), Iota(0, 5));

	EXPECT_TRUE(array.Erase(5, 0)) << "nothing at the end is there to erase";
	EXPECT_EQ(array.Insert(5, value), array.GetFirst() + 5) << "inserting at the count appends";
}

TYPED_TEST(CollectionArrayElements, FailedGrowthLeavesTheArrayAsItWas)
{
	BaseArray<TypeParam> array;
	Fill(array, 16);
	const TypeParam* block = array.GetFirst();
	const auto unchanged = [&](const char* what) {
		EXPECT_EQ(array.GetFirst(), block) << what;
		EXPECT_EQ(array.GetCapacity(), 16) << what;
		EXPECT_EQ(Values(array), Iota(0, 16)) << what;
	};

	// FailAllocation(n) makes the n-th allocation from then on fail, as the HashMap tests also use
	// it. With 1, the growth's own allocation fails, and the block, capacity and values must stay
	// unchanged.
	memory::FailAllocation(1);
	EXPECT_EQ(array.Append(TypeParam(99)), nullptr);
	unchanged("append");
	memory::FailAllocation(1);
	EXPECT_EQ(array.InsertDefault(0, 1), nullptr);
	unchanged("insert");
	memory::FailAllocation(1);
	EXPECT_FALSE(array.Resize(40));
	unchanged("resize");
	memory::FailAllocation(1);
	EXPECT_FALSE(array.EnsureCapacity(100));
	unchanged("capacity hint");

	BaseArray<TypeParam> longer;
	Fill(longer, 40);
	memory::FailAllocation(1);
	// Copying 40 elements needs a larger block; when that fails, the target keeps its 16 elements.
	const Result<void> copied = array.CopyFrom(longer);
	EXPECT_TRUE(copied.IsError());
	unchanged("copy");

	// One more element grows the capacity to 32, and the erase brings the count back to 16. A
	// fitted shrink would then need a new block, so when it fails the capacity stays 32 and the
	// block stays put.
	Fill(array, 1);
	ASSERT_TRUE(array.Erase(16));
	block = array.GetFirst();
	memory::FailAllocation(1);
	EXPECT_FALSE(array.ShrinkToFit());
	EXPECT_EQ(array.GetCapacity(), 32);
	EXPECT_EQ(array.GetFirst(), block);
	EXPECT_EQ(Values(array), Iota(0, 16));
}

TYPED_TEST(CollectionArrayElements, CopyMakesAnIndependentArrayAndCopyingItselfChangesNothing)
{
	BaseArray<TypeParam> source;
	Fill(source, 20);
	BaseArray<TypeParam> target;
	Fill(target, 3);
	ASSERT_TRUE(target.CopyFrom(source).IsOk());
	EXPECT_EQ(Values(target), Iota(0, 20));
	EXPECT_NE(target.GetFirst(), source.GetFirst());

	BaseArray<TypeParam>& alias = target;
	// Copying from an alias of itself must leave the values as they are.
	ASSERT_TRUE(target.CopyFrom(alias).IsOk());
	EXPECT_EQ(Values(target), Iota(0, 20));

	// Moving leaves the source with count and capacity zero.
	BaseArray<TypeParam> moved(std::move(target));
	EXPECT_EQ(target.GetCount(), 0);
	EXPECT_EQ(target.GetCapacity(), 0);
	EXPECT_EQ(Values(moved), Iota(0, 20));
}

TEST_F(CollectionTest, BaseArrayDestroysTheElementsItRemoves)
{
	// Each case removes from ten elements, and live must drop to exactly what remains.
	// SwapErase(6, 3) overlaps the tail and leaves seven.
	struct Case
	{
		const char* name;
		std::function<void(BaseArray<Tracked>&)> remove;
		Int remaining;
	} cases[] = {
		{"resize smaller", [](BaseArray<Tracked>& a) { a.Resize(4, NONE); }, 4},
		{"resize smaller, fitting", [](BaseArray<Tracked>& a) { a.Resize(4, SHRINK); }, 4},
		{"flush", [](BaseArray<Tracked>& a) { a.Flush(); }, 0},
		{"erase", [](BaseArray<Tracked>& a) { a.Erase(2, 3); }, 7},
		{"swap-erase", [](BaseArray<Tracked>& a) { a.SwapErase(1, 2); }, 8},
		{"swap-erase overlapping the tail", [](BaseArray<Tracked>& a) { a.SwapErase(6, 3); }, 7},
		{"reset", [](BaseArray<Tracked>& a) { a.Reset(); }, 0},
		{"copy over it", [](BaseArray<Tracked>& a) {
			 BaseArray<Tracked> two;
			 Fill(two, 2);
			 ASSERT_TRUE(a.CopyFrom(two).IsOk());
		 }, 2},
	};
	for (const Case& c : cases)
	{
		BaseArray<Tracked> array;
		Fill(array, 10);
		c.remove(array);
		EXPECT_EQ(array.GetCount(), c.remaining) << c.name;
		EXPECT_EQ(Tracked::live, c.remaining) << c.name;
	}
}

// Counts the calls that reach the host allocator and remembers where they said they came from.
struct CountingAllocator
{
	static inline Int allocs = 0;
	static inline Int reallocs = 0;
	static inline Int frees = 0;
	static inline const Char* file = nullptr;

	// Each call is counted and then passed on to DefaultAllocator. file keeps the location given
	// by the last Alloc or Realloc.
	static void* Alloc(Int size, const SourceLocation& location)
	{
		++allocs;
		file = location.file;
		return DefaultAllocator::Alloc(size, location);
	}
	static void* Realloc(void* block, Int size, const SourceLocation& location)
	{
		++reallocs;
		file = location.file;
		return DefaultAllocator::Realloc(block, size, location);
	}
	static void Free(void* block)
	{
		++frees;
		DefaultAllocator::Free(block);
	}
};

TEST_F(CollectionTest, PlainElementsMoveWithReallocUnlessAskedToMoveAsObjects)
{
	struct Counts
	{
		Int allocs;
		Int reallocs;
		Int frees;
	};
	// Takes the array by value, so each call starts a new array with the given allocator.
	// Appending 40 elements passes capacities 16, 32 and 64.
	const auto run = [](auto array) {
		CountingAllocator::allocs = CountingAllocator::reallocs = CountingAllocator::frees = 0;
		Fill(array, 40); // capacities 16, 32, 64
		EXPECT_EQ(Values(array), Iota(0, 40));
		array.Reset();
		return Counts{CountingAllocator::allocs, CountingAllocator::reallocs, CountingAllocator::frees};
	};

	// Plain data with no flags grows by three Reallocs, the first of them from no block at all.
	// The single Free comes from Reset.
	const Counts bytes = run(BaseArray<Int64, 16, BASEARRAYFLAGS::NONE, CountingAllocator>());
	EXPECT_EQ(bytes.allocs, 0);
	EXPECT_EQ(bytes.reallocs, 3);
	EXPECT_EQ(bytes.frees, 1);

	// MOVEANDCOPYOBJECTS makes each growth a fresh Alloc with the elements moved across. Two old
	// blocks are freed while growing and Reset frees the last one, three frees in all.
	const Counts objects = run(BaseArray<Int64, 16, BASEARRAYFLAGS::MOVEANDCOPYOBJECTS, CountingAllocator>());
	EXPECT_EQ(objects.allocs, 3);
	EXPECT_EQ(objects.reallocs, 0);
	EXPECT_EQ(objects.frees, 3);
	EXPECT_STREQ(CountingAllocator::file, "frameworks/core.framework/source/ostrid/basearray");
}

TEST_F(CollectionTest, BaseArrayGrowthThatWouldOverflowAllocatesNothing)
{
	// Each case starts from 16 elements and asks for growth whose arithmetic passes MAX_INT. The
	// allocation count must not move, so the check has to come before any block is requested.
	struct Case
	{
		const char* name;
		std::function<Bool(Int64Array&)> grow;
	} cases[] = {
		{"fitted resize whose byte size wraps", [](Int64Array& a) { return a.Resize(MAX_INT / 8 + 1, FIT); }},
		{"resize whose growth formula wraps", [](Int64Array& a) { return a.Resize(MAX_INT / 2, NONE); }},
		{"insert whose count wraps", [](Int64Array& a) { return a.InsertDefault(0, MAX_INT - 8) != nullptr; }},
		{"insert whose growth formula wraps", [](Int64Array& a) { return a.InsertDefault(0, MAX_INT / 3) != nullptr; }},
		{"capacity hint of the largest Int", [](Int64Array& a) { return a.EnsureCapacity(MAX_INT, FIT); }},
		{"append whose count wraps", [](Int64Array& a) { return a.AppendBlock(a.GetFirst(), MAX_INT - 1); }},
	};
	for (const Case& c : cases)
	{
		Int64Array array;
		Fill(array, 16);
		const Int allocations = memory::AllocationCount();
		EXPECT_FALSE(c.grow(array)) << c.name;
		EXPECT_EQ(memory::AllocationCount(), allocations) << c.name;
		EXPECT_EQ(array.GetCapacity(), 16) << c.name;
		EXPECT_EQ(Values(array), Iota(0, 16)) << c.name;
	}
}

// ---- InlineBufferArray ----

void AppendText(InlineBufferArray& array, Int length, Char from = 'a')
{
	// Cycles through 26 characters starting at from; a 30-character text from 'a' ends in abcd.
	std::string text(static_cast<size_t>(length), 0);
	for (Int k = 0; k < length; ++k)
		text[static_cast<size_t>(k)] = static_cast<Char>(from + k % 26);
	ASSERT_TRUE(array.AppendBlock(text.data(), length));
}

TEST(CollectionInlineBuffer, StorageMovesBetweenTheInlineBufferAndTheHeapByTheTargetCapacity)
{
	// The inline storage holds 2048 characters. An unfitted first growth claims all of it, a
	// fitted size up to 2048 uses it at exactly that capacity, and anything larger goes to a heap
	// block sized by the array rules. GetFirst must never be null, even before anything is stored.
	struct Case
	{
		const char* name;
		std::function<void(InlineBufferArray&)> steps;
		Int capacity;
		Bool inlineInUse;
	} cases[] = {
		{"new", [](InlineBufferArray&) {}, 0, false},
		{"one character claims all of the inline storage", [](InlineBufferArray& a) { a.Append('x'); }, 2048, true},
		{"2048 characters stay inline", [](InlineBufferArray& a) { AppendText(a, 2048); }, 2048, true},
		{"the 2049th grows by the array rule: (2048 + 1) * 3 / 2 rounded up",
		 [](InlineBufferArray& a) {
			 AppendText(a, 2048);
			 a.Append('x');
		 },
		 3088, false},
		{"a fitted line of 50 stays inline at 50", [](InlineBufferArray& a) { a.Resize(50, FIT); }, 50, true},
		{"a fitted line of 2049 gets a heap block of exactly 2049", [](InlineBufferArray& a) { a.Resize(2049, FIT); },
		 2049, false},
		{"an append after a fitted line claims the whole inline storage",
		 [](InlineBufferArray& a) {
			 a.Resize(50, FIT);
			 a.Append('x');
		 },
		 2048, true},
		{"an unfitted resize claims the whole inline storage", [](InlineBufferArray& a) { a.Resize(50, NONE); }, 2048,
		 true},
		{"an insert that fits inline", [](InlineBufferArray& a) { a.InsertDefault(0, 100); }, 2048, true},
		{"an insert past the inline storage grows from the count: 2100 * 3 / 2 rounded up",
		 [](InlineBufferArray& a) {
			 AppendText(a, 2000);
			 a.InsertDefault(10, 100);
		 },
		 3152, false},
		{"a heap text shrunk to 100 moves back inline",
		 [](InlineBufferArray& a) {
			 AppendText(a, 3000);
			 a.Resize(100, SHRINK);
		 },
		 100, true},
		{"a heap text shrunk to 2500 stays on the heap",
		 [](InlineBufferArray& a) {
			 AppendText(a, 3000);
			 a.Resize(2500, SHRINK);
		 },
		 2500, false},
		{"an inline text fitted to nothing gives the storage back",
		 [](InlineBufferArray& a) {
			 AppendText(a, 10);
			 a.Resize(0, SHRINK);
		 },
		 0, false},
		{"reset from the heap returns to the unclaimed inline storage",
		 [](InlineBufferArray& a) {
			 AppendText(a, 3000);
			 a.Reset();
		 },
		 0, false},
	};
	for (const Case& c : cases)
	{
		InlineBufferArray array;
		c.steps(array);
		EXPECT_EQ(array.GetCapacity(), c.capacity) << c.name;
		EXPECT_EQ(array.IsInlineInUse(), c.inlineInUse) << c.name;
		EXPECT_NE(array.GetFirst(), nullptr) << c.name;
	}
}

TEST(CollectionInlineBuffer, TextSurvivesEveryMoveBetweenInlineAndHeap)
{
	InlineBufferArray array;
	std::string model;
	const auto append = [&](Int length, Char from) {
		AppendText(array, length, from);
		for (Int k = 0; k < length; ++k)
			model.push_back(static_cast<Char>(from + k % 26));
	};

	append(2000, 'a');
	append(1000, 'A');
	// 3000 characters force a heap block. Shrinking to 1500 then fits inline again, so the text
	// must survive both moves.
	ASSERT_FALSE(array.IsInlineInUse());
	EXPECT_EQ(Text(array), model);

	ASSERT_NE(array.Insert(5, '#'), nullptr);
	model.insert(5, 1, '#');
	ASSERT_TRUE(array.Resize(1500, SHRINK));
	model.resize(1500);
	ASSERT_TRUE(array.IsInlineInUse());
	EXPECT_EQ(Text(array), model);

	ASSERT_TRUE(array.Resize(1600));
	model.resize(1600, 0);
	EXPECT_EQ(Text(array), model) << "grown characters are zero";

	InlineBufferArray copy;
	ASSERT_TRUE(copy.CopyFrom(array).IsOk());
	EXPECT_EQ(Text(copy), model);
	// Once the source has grown past 2048, copying it must put the copy on the heap too.
	append(3000, 'a');
	ASSERT_TRUE(copy.CopyFrom(array).IsOk());
	EXPECT_FALSE(copy.IsInlineInUse());
	EXPECT_EQ(Text(copy), model);
}

TEST(CollectionInlineBuffer, GrowthThatWouldOverflowFailsAndChangesNothing)
{
	struct Case
	{
		const char* name;
		std::function<Bool(InlineBufferArray&)> grow;
	} cases[] = {
		{"resize whose growth formula wraps", [](InlineBufferArray& a) { return a.Resize(MAX_INT, NONE); }},
		{"insert whose count wraps", [](InlineBufferArray& a) { return a.InsertDefault(0, MAX_INT) != nullptr; }},
		{"insert whose growth formula wraps",
		 [](InlineBufferArray& a) { return a.InsertDefault(0, MAX_INT / 3) != nullptr; }},
		{"append whose count wraps", [](InlineBufferArray& a) { return a.AppendBlock(a.GetFirst(), MAX_INT - 5); }},
	};
	for (const Case& c : cases)
	{
		InlineBufferArray array;
		AppendText(array, 10);
		EXPECT_FALSE(c.grow(array)) << c.name;
		// Every refused growth must leave the ten characters in the claimed inline storage of
		// 2048.
		EXPECT_EQ(array.GetCapacity(), 2048) << c.name;
		EXPECT_EQ(Text(array), "abcdefghij") << c.name;
	}
}

// ---- HashMap ----

// Places every key in the bucket of its own value, so that a test knows which keys share a bucket.
struct IdentityHash
{
	static UInt64 GetHashCode(Int64 key) { return static_cast<UInt64>(key); }
	static Bool IsEqual(Int64 a, Int64 b) { return a == b; }
};
using PlacedMap = HashMap<Int64, Int64, IdentityHash>;

// Keys in the map's iteration order.
template <typename MAP>
std::vector<Int64> Keys(const MAP& map)
{
	std::vector<Int64> keys;
	for (const auto& entry : map)
		keys.push_back(entry.GetKey());
	return keys;
}

// Each key maps to ten times itself.
void Put(PlacedMap& map, std::initializer_list<Int64> keys)
{
	for (Int64 key : keys)
		ASSERT_TRUE(map.Set(key, key * 10).IsOk()) << key;
}

TEST_F(CollectionTest, HashMapIteratesBucketsInTheOrderTheyFilledAndEachChainFromItsNewestEntry)
{
	PlacedMap map;
	EXPECT_EQ(map.GetBucketCount(), 0);
	// With 32 buckets, 5, 37 and 69 share bucket 5, and 3 takes bucket 3. Bucket 5 filled first,
	// so it comes first with its chain newest first: 69, 37, 5, then 3.
	Put(map, {5, 37, 3, 69});
	EXPECT_EQ(map.GetBucketCount(), 32);
	EXPECT_EQ(Keys(map), (std::vector<Int64>{69, 37, 5, 3}));

	ASSERT_TRUE(map.Set(37, 1).IsOk());
	EXPECT_EQ(map.GetCount(), 4) << "setting a key again replaces its value";
	EXPECT_EQ(*map.Find(37), 1);
	EXPECT_EQ(map.Find(6), nullptr);
}

TEST_F(CollectionTest, HashMapDoublesPastTenSixteenthsOfItsBucketsAndRehashesChainByChain)
{
	PlacedMap map;
	// k and k + 32 share bucket k, which puts twenty entries in ten buckets.
	for (Int64 k = 0; k < 10; ++k)
		Put(map, {k, k + 32});
	EXPECT_EQ(map.GetCount(), 20);
	EXPECT_EQ(map.GetBucketCount(), 32) << "20 entries are the threshold of 32 buckets";

	Put(map, {64}); // bucket 0 now holds 64, 32, 0
	EXPECT_EQ(map.GetBucketCount(), 64);

	// The old buckets are walked in index order, each chain from its head, and every entry goes to the head of its
	// new bucket: 64 and 0 meet again in bucket 0 (0 now first), 32 + k goes to bucket 32 + k before k refills k.
	std::vector<Int64> expected{0, 64, 32};
	for (Int64 k = 1; k < 10; ++k)
	{
		expected.push_back(32 + k);
		expected.push_back(k);
	}
	EXPECT_EQ(Keys(map), expected);
	for (Int64 key : expected)
		EXPECT_EQ(*map.Find(key), key * 10) << key;

	// At 64 buckets the threshold is 64 * 10 / 16 = 40 entries, so the 41st entry doubles the
	// table to 128.
	for (Int64 k = 100; map.GetCount() < 41; ++k)
		Put(map, {k});
	EXPECT_EQ(map.GetBucketCount(), 128) << "the 41st entry passes the threshold of 64 buckets";
}

TEST_F(CollectionTest, HashMapCopyHoldsTheSameEntriesWithEveryChainReversed)
{
	PlacedMap map;
	// 35 shares bucket 3 with 3, so that bucket iterates 35 and then 3.
	Put(map, {5, 37, 3, 69, 35});
	ASSERT_EQ(Keys(map), (std::vector<Int64>{69, 37, 5, 35, 3}));

	// The copy walks the source in iteration order and puts each entry at the head of its chain.
	// Bucket order is kept, but each chain is reversed, so 69, 37, 5 becomes 5, 37, 69.
	PlacedMap copy(map);
	EXPECT_EQ(Keys(copy), (std::vector<Int64>{5, 37, 69, 3, 35}));
	for (Int64 key : {5, 37, 3, 69, 35})
		EXPECT_EQ(*copy.Find(key), key * 10);

	PlacedMap target;
	Put(target, {1, 2});
	target = map;
	EXPECT_EQ(Keys(target), Keys(copy)) << "assignment drops the old entries";

	PlacedMap& alias = map;
	map = alias;
	EXPECT_EQ(Keys(map), (std::vector<Int64>{69, 37, 5, 35, 3})) << "assigning a map to itself keeps it";
	// Copying and self-assignment must not write to the console.
	EXPECT_TRUE(standin::console::Lines().empty());
}

TEST_F(CollectionTest, HashMapInsertThatRunsOutOfMemoryReportsItAndChangesNothing)
{
	PlacedMap map;
	// The first Set has to allocate the bucket array; when that fails, the map is left with no
	// buckets.
	memory::FailAllocation(1);
	Result<Int64*> set = map.Set(1, 10);
	EXPECT_TRUE(set.IsError()) << "no bucket array";
	EXPECT_EQ(map.GetBucketCount(), 0);

	Put(map, {1, 2});
	// With buckets in place, Set(33) needs only its entry's block, and failing that leaves the two
	// entries as they were.
	memory::FailAllocation(1);
	set = map.Set(33, 330);
	EXPECT_TRUE(set.IsError()) << "no entry";
	EXPECT_EQ(map.GetCount(), 2);
	EXPECT_EQ(map.Find(33), nullptr);
	EXPECT_EQ(Keys(map), (std::vector<Int64>{1, 2}));
}

TEST_F(CollectionTest, HashMapInsertStandsWhenTheDoublingAfterItFailsAndTheNextInsertDoubles)
{
	PlacedMap map;
	// Twenty entries bring 32 buckets to the threshold, so the next insert allocates an entry and
	// then tries to double.
	for (Int64 k = 0; k < 20; ++k)
		Put(map, {k * 3});
	memory::FailAllocation(2); // the entry gets its block, the doubling does not
	const Result<Int64*> set = map.Set(1000, 7);
	ASSERT_TRUE(set.IsOk());
	EXPECT_EQ(*set.value, 7);
	EXPECT_EQ(map.GetCount(), 21);
	EXPECT_EQ(map.GetBucketCount(), 32);
	EXPECT_EQ(Keys(map).size(), 21u);
	EXPECT_EQ(*map.Find(1000), 7);

	// The next insert tries the doubling again and succeeds, and every earlier entry must still be
	// found.
	Put(map, {1001});
	EXPECT_EQ(map.GetBucketCount(), 64);
	for (Int64 k = 0; k < 20; ++k)
		EXPECT_NE(map.Find(k * 3), nullptr) << k * 3;
	EXPECT_NE(map.Find(1000), nullptr);
	EXPECT_EQ(Keys(map).size(), 22u);
}

TEST_F(CollectionTest, HashMapCopyThatRunsOutOfMemoryReportsItAndLeavesAnEmptyMap)
{
	PlacedMap map;
	Put(map, {1, 2, 3, 4});
	PlacedMap target;
	Put(target, {9});

	// The copy's third allocation fails: the target's old entry is gone and the target ends empty.
	memory::FailAllocation(3);
	EXPECT_TRUE(target.CopyFrom(map).IsError());
	EXPECT_EQ(target.GetCount(), 0);
	EXPECT_TRUE(Keys(target).empty());

	memory::FailAllocation(3);
	PlacedMap copy(map);
	EXPECT_EQ(copy.GetCount(), 0);
	// One line for two failures: CopyFrom handed its error back in its result, while the
	// constructor, which has no result, reports on the console.
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("outofmemoryerror [objectbase1.h(443)]"), std::string::npos) << lines[0];

	ASSERT_TRUE(target.CopyFrom(map).IsOk()) << "a map left empty takes a later copy";
	EXPECT_EQ(target.GetCount(), 4);
}

TEST_F(CollectionTest, HashMapDestroysTheValuesItRemoves)
{
	HashMap<Int64, Tracked, IdentityHash> map;
	for (Int64 key : {5, 37, 3, 69, 8})
		ASSERT_TRUE(map.Set(key, Tracked(key)).IsOk());
	// Setting key 3 again replaces its value. The old Tracked and the temporary are destroyed, so
	// live stays at five.
	ASSERT_TRUE(map.Set(3, Tracked(33)).IsOk());
	EXPECT_EQ(Tracked::live, 5);

	EXPECT_TRUE(map.Erase(37));
	EXPECT_TRUE(map.Erase(3)) << "empties bucket 3, second in the non-empty table";
	EXPECT_FALSE(map.Erase(3));
	EXPECT_FALSE(map.Erase(101));
	EXPECT_EQ(Tracked::live, 3);
	// Buckets filled in the order 5, 3, 8. Erasing 37 leaves 69 and 5 in bucket 5, and the emptied
	// bucket 3 drops out of the order.
	EXPECT_EQ(Keys(map), (std::vector<Int64>{69, 5, 8}));

	ASSERT_TRUE(map.Set(35, Tracked(35)).IsOk());
	EXPECT_EQ(Keys(map), (std::vector<Int64>{69, 5, 8, 35})) << "a bucket that fills again goes to the end";
	EXPECT_TRUE(map.Erase(8)) << "bucket 8 was moved up the table when bucket 3 emptied";
	EXPECT_EQ(Keys(map), (std::vector<Int64>{69, 5, 35}));

	map.Clear();
	EXPECT_EQ(Tracked::live, 0);
	EXPECT_EQ(map.GetCount(), 0);
	EXPECT_EQ(map.GetBucketCount(), 32) << "clearing keeps the buckets";
	EXPECT_TRUE(Keys(map).empty());
	ASSERT_TRUE(map.Set(4, Tracked(4)).IsOk());
	EXPECT_EQ(Keys(map), (std::vector<Int64>{4}));
}

TEST_F(CollectionTest, HashMapOnTheHostHeapIsFreedThroughItsDestructorCallback)
{
	using TextMap = HashMap<const Char*, Int64>;
	TextMap* map = TextMap::Create();
	ASSERT_NE(map, nullptr);
	ASSERT_TRUE(map->Set("alpha", 1).IsOk());
	ASSERT_TRUE(map->Set("beta", 2).IsOk());
	// Free takes the pointer by reference and must leave it null.
	TextMap::Free(map);
	EXPECT_EQ(map, nullptr);

	// Create reports running out of memory on the console and answers null.
	memory::FailAllocation(1);
	EXPECT_EQ(TextMap::Create(), nullptr);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("outofmemoryerror [objectbase1.h(443)]"), std::string::npos) << lines[0];
}

TEST(CollectionHashMapKeys, TextKeysHashTheirUnsignedBytesAndCompareByText)
{
	// Expected hashes follow h = h * 31 + byte from zero, with bytes taken as unsigned. Null and
	// empty text both hash to 0, and bytes above 127 add their unsigned value.
	struct Case
	{
		const char* text;
		UInt64 hash;
	} cases[] = {
		{nullptr, 0},
		{"", 0},
		{"a", 97},
		{"abc", (97 * 31 + 98) * 31 + 99},
		{"\xff\x80", 255 * 31 + 128},
	};
	for (const Case& c : cases)
		EXPECT_EQ(TextHash(c.text), c.hash) << (c.text != nullptr ? c.text : "null");

	UInt64 wrapped = 0;
	const std::string longText(40, 'z');
	for (char c : longText)
		wrapped = wrapped * 31 + static_cast<unsigned char>(c);
	EXPECT_EQ(TextHash(longText.c_str()), wrapped) << "wraps at 64 bits with no mask";

	// A null text compares equal to the empty text.
	EXPECT_TRUE(DefaultCompare::IsEqual(nullptr, ""));
	EXPECT_FALSE(DefaultCompare::IsEqual("ab", "abc"));
}

TEST_F(CollectionTest, HashMapFindsATextKeyByItsTextWhereverItLies)
{
	HashMap<const Char*, Int64> map;
	ASSERT_TRUE(map.Set("width", 4).IsOk());
	ASSERT_TRUE(map.Set(nullptr, 1).IsOk());
	// The key is looked up through a separate buffer, so lookup must compare text, not pointers.
	const std::string width = "width";
	ASSERT_NE(map.Find(width.c_str()), nullptr);
	EXPECT_EQ(*map.Find(width.c_str()), 4);
	ASSERT_NE(map.Find(""), nullptr) << "a null key is the empty text";
	EXPECT_EQ(*map.Find(""), 1);
	EXPECT_EQ(map.Find("widt"), nullptr);
	// Setting an equal text replaces the value, so the count stays at the width key plus the null
	// key.
	ASSERT_TRUE(map.Set(width.c_str(), 8).IsOk());
	EXPECT_EQ(map.GetCount(), 2);
}

// Integer keys that share their low bits must still spread over the buckets, which the low bits of the hash pick.
TEST(CollectionHashMapKeys, IntegerKeysWithEqualLowBitsSpreadOverTheBuckets)
{
	constexpr Int KEYS = 1000;
	constexpr UInt64 MASK = 2047;
	std::vector<UInt64> hashes;
	std::vector<bool> used(MASK + 1);
	for (Int64 k = 0; k < KEYS; ++k)
	{
		// Shifting by 20 gives every key twenty zero low bits. The hash must still spread the keys
		// over the low 11 bits, which index 2048 buckets.
		const UInt64 hash = DefaultCompare::GetHashCode(k << 20);
		hashes.push_back(hash);
		used[hash & MASK] = true;
	}
	// Uniform hashing fills about 790 of 2048 buckets with 1000 keys.
	EXPECT_GT(std::count(used.begin(), used.end(), true), 700);
	std::sort(hashes.begin(), hashes.end());
	EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "distinct keys, distinct hashes";
}

} // namespace
