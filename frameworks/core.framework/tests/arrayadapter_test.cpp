// The method tables of arrays handed to the host, read the way the host reads them: entry k at index k - 44 from the
// adapter's table pointer. Every table is checked, the two string conversions use and the one of a transcoding's
// source.
#include "ostrid/arrayadapter.h"

#include "datatypes.h"
#include "hosttest.h"
#include "values.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// Entry k of an adapter as the host finds it, at the index the caller spells out.
template <typename F>
F EntryAt(const ArrayAdapter* adapter, Int entry, Int index)
{
	// The methods pointer sits just past the last of 44 entries, so entry 0 is methods[-44] and
	// entry 43 is methods[-1]. Each caller spells out both numbers, and this check makes sure they
	// agree before the entry is read.
	EXPECT_EQ(index, entry - 44);
	return reinterpret_cast<F>(adapter->methods[index]);
}

// The element type T is Char for InlineBufferArray and Utf32Char for the two UTF-32 kinds, so one
// fixture serves arrays of 1- and multi-byte elements alike.
template <typename ARRAY>
class AdapterTest : public BoundTest
{
protected:
	using T = typename ARRAY::ValueType;

	// Flush comes first so the array holds only the given characters, whatever an earlier case
	// left. Each char is widened to the element type, so 'a' becomes 97 in a UTF-32 array.
	static void Fill(ARRAY& array, const char* text)
	{
		array.Flush();
		for (const char* c = text; *c != 0; ++c)
			array.Append(static_cast<T>(*c));
	}

	// Narrows each element back to one char, which is enough for the ASCII test data. A zero
	// element becomes '\0' inside the std::string, so case 5 compares against an explicit length
	// of 3.
	static std::string Text(const ARRAY& array)
	{
		std::string text;
		for (const T& element : array)
			text += static_cast<char>(element);
		return text;
	}

	// A null error word means success. Otherwise the error's kind name lets the tests compare with
	// plain strings.
	static std::string ErrorKind(ErrorWord error)
	{
		return error != nullptr ? standin::ErrorKindOf(static_cast<const ObjectInstance*>(error)) : "no error";
	}
};

using ArrayKinds = ::testing::Types<InlineBufferArray, BaseArray<Utf32Char>, InlineBufferArrayOf<Utf32Char, 1024>>;
// Every typed test runs three times: a Char array, a UTF-32 BaseArray, and a UTF-32 array with a
// 1024-element inline buffer.
TYPED_TEST_SUITE(AdapterTest, ArrayKinds);

TYPED_TEST(AdapterTest, EachEntryDoesItsJobAtItsNumber)
{
	using T = typename TypeParam::ValueType;
	// The block descriptions of entries 19 and 20 must report this element size as their stride.
	const Int stride = static_cast<Int>(sizeof(T));
	// This is the name that entry 21's data type must carry for this element size.
	const char* elementType = sizeof(T) == 1 ? "char" : "utf32char";
	TypeParam array;
	// The adapter works on array itself: the cases change array directly and read through the
	// adapter, and the reverse, expecting the same elements and addresses.
	AdapterOf<TypeParam> adapter(array);
	ArrayAdapter* a = adapter.Get();
	using Self = ArrayAdapter*;
	using Const = const ArrayAdapter*;
	using FLAGS = COLLECTION_RESIZE_FLAGS;

	// These five entries must be null, so the host finds them empty rather than calling them.
	for (const auto& [entry, index] : {std::pair<Int, Int>{1, -43}, {23, -21}, {24, -20}, {41, -3}, {42, -2}})
		EXPECT_EQ(EntryAt<void*>(a, entry, index), nullptr) << "entry " << entry << " is empty";

	// The name goes to SCOPED_TRACE. All lambdas share array and adapter, so every case that
	// depends on the contents calls Fill first.
	struct Case
	{
		const char* name;
		std::function<void()> check;
	};
	const Case cases[] = {
		{"0 whole block",
		 [&] {
			 this->Fill(array, "abc");
			 ArraySpan span{};
			 // Entry 0 fills the span with the data pointer and the count: "abc" gives the first
			 // element's address and 3.
			 EntryAt<void (*)(Const, ArraySpan*)>(a, 0, -44)(a, &span);
			 EXPECT_EQ(span.data, array.GetFirst());
			 EXPECT_EQ(span.count, 3);
		 }},
		{"2 unsupported",
		 [&] {
			 // Entry 2 answers with the function-not-implemented error. That error also stays
			 // current, so the next line clears it before later cases run.
			 EXPECT_EQ(this->ErrorKind(EntryAt<ErrorWord (*)(Self)>(a, 2, -42)(a)),
					   "net.ostrid.interface.functionnotimplementederror");
			 standin::ClearCurrentErrors();
		 }},
		{"3 resize",
		 [&] {
			 this->Fill(array, "ab");
			 // Growing "ab" to 4 zero-fills the new elements, so array[3] is 0. A negative count
			 // is refused with false and no change.
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, FLAGS)>(a, 3, -41)(a, 4, FLAGS::NONE)));
			 EXPECT_EQ(array.GetCount(), 4);
			 EXPECT_EQ(array[3], T(0));
			 EXPECT_FALSE((EntryAt<Bool (*)(Self, Int, FLAGS)>(a, 3, -41)(a, -1, FLAGS::NONE)));
		 }},
		{"4 capacity hint",
		 [&] {
			 this->Fill(array, "ab");
			 // With FIT_TO_SIZE the capacity becomes exactly 3000 and the count stays 2. A
			 // capacity of 1 under the count of 2 fails with FIT_TO_SIZE but is accepted without
			 // the flag.
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, FLAGS)>(a, 4, -40)(a, 3000, FLAGS::FIT_TO_SIZE)));
			 EXPECT_EQ(array.GetCapacity(), 3000);
			 EXPECT_EQ(array.GetCount(), 2);
			 EXPECT_FALSE((EntryAt<Bool (*)(Self, Int, FLAGS)>(a, 4, -40)(a, 1, FLAGS::FIT_TO_SIZE)))
				 << "a hint below the count cannot be fitted";
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, FLAGS)>(a, 4, -40)(a, 1, FLAGS::NONE)));
		 }},
		{"5 insert one zero",
		 [&] {
			 this->Fill(array, "ab");
			 // Entry 5 inserts one zero element at index 1 and returns its address: "ab" becomes
			 // "a\0b".
			 void* slot = EntryAt<void* (*)(Self, Int)>(a, 5, -39)(a, 1);
			 EXPECT_EQ(slot, array.GetFirst() + 1);
			 EXPECT_EQ(this->Text(array), std::string("a\0b", 3));
		 }},
		{"6 and 7 insert a block, also from the array itself",
		 [&] {
			 this->Fill(array, "ab");
			 const T xy[] = {T('x'), T('y')};
			 // Inserting "xy" at index 1 gives "axyb". Entry 7 then inserts array elements 2 and 3
			 // ("yb") at index 0, giving "ybaxyb", so the source must be read correctly although
			 // it lies in the array being changed. Index 9 past the count of 4 is refused.
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, const void*, Int)>(a, 6, -38)(a, 1, xy, 2)));
			 EXPECT_EQ(this->Text(array), "axyb");
			 EXPECT_TRUE(
				 (EntryAt<Bool (*)(Self, Int, const void*, Int)>(a, 7, -37)(a, 0, array.GetFirst() + 2, 2)));
			 EXPECT_EQ(this->Text(array), "ybaxyb");
			 EXPECT_FALSE((EntryAt<Bool (*)(Self, Int, const void*, Int)>(a, 6, -38)(a, 9, xy, 2)));
		 }},
		{"8 append one zero",
		 [&] {
			 this->Fill(array, "ab");
			 // Appending a zero element returns its address, index 2 of "ab", and the count grows
			 // to 3.
			 EXPECT_EQ(EntryAt<void* (*)(Self)>(a, 8, -36)(a), array.GetFirst() + 2);
			 EXPECT_EQ(array.GetCount(), 3);
		 }},
		{"9 erase",
		 [&] {
			 this->Fill(array, "abcd");
			 // Erasing 2 elements at index 1 turns "abcd" into "ad". The same erase on "ad" would
			 // run past the end and fails.
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, Int)>(a, 9, -35)(a, 1, 2)));
			 EXPECT_EQ(this->Text(array), "ad");
			 EXPECT_FALSE((EntryAt<Bool (*)(Self, Int, Int)>(a, 9, -35)(a, 1, 2)));
		 }},
		{"10 swap-erase",
		 [&] {
			 this->Fill(array, "abcde");
			 // Swap-erase of 1 element at index 0 moves the last element 'e' into the gap: "abcde"
			 // becomes "ebcd".
			 EXPECT_TRUE((EntryAt<Bool (*)(Self, Int, Int)>(a, 10, -34)(a, 0, 1)));
			 EXPECT_EQ(this->Text(array), "ebcd");
		 }},
		{"11 reset",
		 [&] {
			 this->Fill(array, "ab");
			 // Reset frees the storage, so capacity drops to 0. Flush (entry 12) keeps the
			 // capacity.
			 EntryAt<void (*)(Self)>(a, 11, -33)(a);
			 EXPECT_EQ(array.GetCount(), 0);
			 EXPECT_EQ(array.GetCapacity(), 0);
		 }},
		{"12 flush",
		 [&] {
			 this->Fill(array, "ab");
			 const Int capacity = array.GetCapacity();
			 EntryAt<void (*)(Self)>(a, 12, -32)(a);
			 EXPECT_EQ(array.GetCount(), 0);
			 EXPECT_EQ(array.GetCapacity(), capacity);
		 }},
		{"13 copy from an array of the same type",
		 [&] {
			 TypeParam other;
			 this->Fill(other, "xyz");
			 AdapterOf<TypeParam> otherAdapter(other);
			 this->Fill(array, "ab");
			 // Entry 13 replaces the contents, so "ab" becomes "xyz". A null source counts as an
			 // empty array: the target is emptied and no error comes back.
			 EXPECT_EQ((EntryAt<ErrorWord (*)(Self, Const)>(a, 13, -31)(a, otherAdapter.Get())), nullptr);
			 EXPECT_EQ(this->Text(array), "xyz");
			 EXPECT_EQ((EntryAt<ErrorWord (*)(Self, Const)>(a, 13, -31)(a, nullptr)), nullptr);
			 EXPECT_EQ(array.GetCount(), 0) << "a null array is an empty one";
		 }},
		{"14 nothing",
		 [&] {
			 this->Fill(array, "ab");
			 EntryAt<void (*)(Self)>(a, 14, -30)(a);
			 EXPECT_EQ(this->Text(array), "ab");
		 }},
		{"15 memory use",
		 [&] {
			 this->Fill(array, "ab");
			 // The reported memory use is the capacity plus 24.
			 EXPECT_EQ(EntryAt<Int (*)(Const)>(a, 15, -29)(a), array.GetCapacity() + 24);
		 }},
		{"16 count", [&] { EXPECT_EQ(EntryAt<Int (*)(Const)>(a, 16, -28)(a), array.GetCount()); }},
		{"17 and 18 element addresses",
		 [&] {
			 this->Fill(array, "abc");
			 // Valid indices give element addresses. Index 3 (equal to the count) and -1 give null
			 // from either entry.
			 EXPECT_EQ((EntryAt<void* (*)(Self, Int)>(a, 17, -27)(a, 2)), array.GetFirst() + 2);
			 EXPECT_EQ((EntryAt<const void* (*)(Const, Int)>(a, 18, -26)(a, 0)), array.GetFirst());
			 EXPECT_EQ((EntryAt<void* (*)(Self, Int)>(a, 17, -27)(a, 3)), nullptr);
			 EXPECT_EQ((EntryAt<const void* (*)(Const, Int)>(a, 18, -26)(a, -1)), nullptr);
		 }},
		{"19 and 20 block descriptions",
		 [&] {
			 this->Fill(array, "abc");
			 // Both entries describe the whole array as one block: data, count 3, the element
			 // stride, marker 255 and reserved 0.
			 for (const auto& [entry, index] : {std::pair<Int, Int>{19, -25}, {20, -24}})
			 {
				 ArrayBlock block{};
				 EntryAt<void (*)(Self, ArrayBlock*)>(a, entry, index)(a, &block);
				 EXPECT_EQ(block.data, array.GetFirst());
				 EXPECT_EQ(block.count, 3);
				 EXPECT_EQ(block.stride, stride);
				 EXPECT_EQ(block.marker, 255u);
				 EXPECT_EQ(block.reserved, 0u);
			 }
		 }},
		{"21 element type",
		 [&] {
			 EXPECT_EQ(standin::datatypes::NameOf(EntryAt<const DataTypeObject* (*)(Const)>(a, 21, -23)(a)),
					   elementType);
		 }},
		{"22 static null object",
		 [&] {
			 // Entry 22 returns a pointer to a zero element, never null.
			 const void* none = EntryAt<const void* (*)(Const)>(a, 22, -22)(a);
			 ASSERT_NE(none, nullptr);
			 EXPECT_EQ(*static_cast<const T*>(none), T(0));
		 }},
		{"26 capabilities", [&] { EXPECT_EQ(EntryAt<UInt64 (*)(Const)>(a, 26, -18)(a), 112u); }},
		{"33 first index", [&] { EXPECT_EQ(EntryAt<Int (*)(Const)>(a, 33, -11)(a), 0); }},
		{"34 index range",
		 [&] {
			 this->Fill(array, "abc");
			 ArrayRange range{-1, -1};
			 // The range comes back as from 0 to 3 for three elements, the end being the count.
			 EntryAt<void (*)(Const, ArrayRange*)>(a, 34, -10)(a, &range);
			 EXPECT_EQ(range.from, 0);
			 EXPECT_EQ(range.to, 3);
		 }},
		{"35 bytes of positions", [&] { EXPECT_EQ((EntryAt<Int (*)(Const, Int)>(a, 35, -9)(a, 7)), 56); }},
	};
	// SCOPED_TRACE tags any failure with the case name, since all cases run inside this one test.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		c.check();
	}
}

// The text form and the hash read every element in order; the hash takes a Char sign-extended, so a Char array
// and a UTF-32 array of the same values hash alike.
TYPED_TEST(AdapterTest, TextFormAndHashOfTheElements)
{
	using T = typename TypeParam::ValueType;
	TypeParam array;
	AdapterOf<TypeParam> adapter(array);
	ArrayAdapter* a = adapter.Get();
	using ToString = void (*)(Result<StringObject*>*, const ArrayAdapter*, const FormatStatement*);
	using Hash = UInt64 (*)(const ArrayAdapter*);
	// Entry 29 hands the made String to the caller, so the lambda releases it after reading its
	// text.
	auto text = [&] {
		Result<StringObject*> out;
		EntryAt<ToString>(a, 29, -15)(&out, a, nullptr);
		EXPECT_TRUE(out.IsOk());
		const std::string made = standin::TextOf(out.value);
		standin::ReleaseString(out.value);
		return made;
	};

	// An empty array gives "{}" and hash 0. Char elements print as characters, UTF-32 elements as
	// decimal numbers: 'a' and 'b' give 97 and 98.
	EXPECT_EQ(text(), "{}");
	EXPECT_EQ(EntryAt<Hash>(a, 30, -14)(a), 0u);
	this->Fill(array, "ab");
	EXPECT_EQ(text(), sizeof(T) == 1 ? "{a,b}" : "{97,98}");

	array.Flush();
	// static_cast<T>(-1) is 0xff in a Char array and 0xffffffff in a UTF-32 array. The sign
	// extension makes both cases produce one expected value.
	array.Append(T('A'));
	array.Append(static_cast<T>(-1));
	// 'A': x = 0x41, t = x, u = t ^ ((0x41 ^ 0x8) >> 4) = 0x45, h = 0x45 + 1 - 0 = 70.
	// 0xffffffff: t = 0xffffffff ^ 0xfffff ^ 0xfff = 0xfff00fff, u = t ^ (0xe00e0e00 >> 4) = 0xf1f0ef1f,
	// h = 0xf1f0ef20 - 70 * 0x40a7b892e31b1a47 = 0xf1f0ef20 - 0xaddc782a19692f6a (mod 2^64).
	const UInt64 expected = 0x522387d6d887bfb6ULL;
	EXPECT_EQ(EntryAt<Hash>(a, 30, -14)(a), expected);
	// Entries 30 and 31 must agree on the hash.
	EXPECT_EQ(EntryAt<Hash>(a, 31, -13)(a), expected);

	// This adapter shares the table but has a null array; entry 29 writes it as "nullptr" rather
	// than failing.
	ArrayAdapter none;
	none.methods = a->methods;
	none.array = nullptr;
	Result<StringObject*> out;
	EntryAt<ToString>(a, 29, -15)(&out, &none, nullptr);
	ASSERT_TRUE(out.IsOk());
	EXPECT_EQ(standin::TextOf(out.value), "nullptr");
	standin::ReleaseString(out.value);
}

// A table like the framework's with one entry replaced, as another array the host might hand over.
struct ForeignTable
{
	// The entries are a copy of the 44 entries before model->methods, so vector index k is entry
	// k.
	std::vector<void*> entries;
	ForeignTable(const ArrayAdapter* model, Int entry, void* replacement)
		: entries(model->methods - 44, model->methods)
	{
		entries[static_cast<size_t>(entry)] = replacement;
	}
	// Returns the pointer just past entry 43, where an adapter's methods pointer must point.
	void* const* End() const { return entries.data() + 44; }
};

// Reports no capabilities; stored as entry 26 to make an array that cannot be compared.
UInt64 NoCapabilities(const ArrayAdapter*)
{
	return 0;
}

TYPED_TEST(AdapterTest, EqualityWantsTheSameCountTypeAndElements)
{
	using Equal = Bool (*)(const ArrayAdapter*, ArrayAdapter*);
	TypeParam array;
	TypeParam same;
	TypeParam other;
	InlineBufferArray chars;
	BaseArray<Utf32Char> wide;
	this->Fill(array, "abc");
	this->Fill(same, "abc");
	this->Fill(other, "abd");
	for (Char c : std::string("abc"))
	{
		chars.Append(c);
		wide.Append(static_cast<Utf32Char>(c));
	}
	TypeParam empty;
	AdapterOf<TypeParam> a(array), s(same), o(other), e(empty);
	AdapterOf<InlineBufferArray> c(chars);
	AdapterOf<BaseArray<Utf32Char>> w(wide);
	// Equality is read from a's table only, then applied to adapters of every kind.
	const Equal equal = EntryAt<Equal>(a.Get(), 32, -12);
	const Bool isChar = sizeof(typename TypeParam::ValueType) == 1;

	EXPECT_TRUE(equal(a.Get(), a.Get()));
	EXPECT_TRUE(equal(a.Get(), s.Get()));
	EXPECT_FALSE(equal(a.Get(), o.Get()));
	EXPECT_FALSE(equal(a.Get(), e.Get()));
	// Only the element type matters, not the array class: both UTF-32 kinds compare equal to wide,
	// and only the Char kind to chars.
	EXPECT_EQ(equal(a.Get(), c.Get()), isChar) << "the element types must match";
	EXPECT_EQ(equal(a.Get(), w.Get()), !isChar) << "the element types must match";
	EXPECT_FALSE(equal(a.Get(), nullptr));
	// A null array is only equal to an empty one, so "abc" against null is false.
	EXPECT_TRUE(equal(e.Get(), nullptr)) << "a null array equals an empty one";

	// An array that does not say it can be compared is not equal to anything.
	const ForeignTable foreign(s.Get(), 26, reinterpret_cast<void*>(&NoCapabilities));
	// This adapter has same's elements and table except entry 26. Equality must still fail.
	ArrayAdapter uncomparable;
	uncomparable.methods = foreign.End();
	uncomparable.array = &same;
	EXPECT_FALSE(equal(a.Get(), &uncomparable));
	// Walking the other's blocks leaves its iteration where it stood.
	EXPECT_EQ(s.Get()->outer.GetCount(), 0);
}

TYPED_TEST(AdapterTest, BlockIterationKeepsTheOuterPositionsBeyondItsInlineTen)
{
	using Block = ErrorWord (*)(ArrayAdapter*, ArrayBlock*);
	using FromIndex = ErrorWord (*)(ArrayAdapter*, Int, ArrayBlock*);
	using Next = void (*)(ArrayAdapter*, ArrayBlock*);
	using Pop = Bool (*)(ArrayAdapter*);
	using SetPosition = void (*)(ArrayAdapter*, Int);
	TypeParam array;
	this->Fill(array, "abcdefghijklmnop");
	AdapterOf<TypeParam> adapter(array);
	ArrayAdapter* a = adapter.Get();
	const Block first = EntryAt<Block>(a, 36, -8);
	const Next next = EntryAt<Next>(a, 37, -7);
	const FromIndex fromIndex = EntryAt<FromIndex>(a, 38, -6);
	const Pop pop = EntryAt<Pop>(a, 39, -5);
	const SetPosition setPosition = EntryAt<SetPosition>(a, 40, -4);

	// The whole array is one block; then there is no more.
	ArrayBlock block{};
	// The whole 16-element array comes back as a single block.
	ASSERT_EQ(first(a, &block), nullptr);
	EXPECT_EQ(block.data, array.GetFirst());
	EXPECT_EQ(block.count, 16);
	// Next after the only block gives count 0. The first pop closes the iteration; the second
	// finds none open.
	next(a, &block);
	EXPECT_EQ(block.count, 0);
	ASSERT_TRUE(pop(a));
	EXPECT_FALSE(pop(a));

	// Twelve iterations, each nested in the one before and moved to a position of its own; keeping the eleventh
	// outer position takes a block of the host.
	const auto live = standin::memory::Live().blocks;
	for (Int level = 1; level <= 12; ++level)
	{
		// Opening at index level gives a block starting at element level, with 16 - level
		// elements.
		ASSERT_EQ(fromIndex(a, level, &block), nullptr) << "level " << level;
		EXPECT_EQ(block.data, array.GetFirst() + level);
		EXPECT_EQ(block.count, 16 - level);
		// Each iteration gets its own position, level - 1, so the later pops can tell which
		// iteration they returned to.
		setPosition(a, level - 1);
		// Ten outer positions fit inline. The eleventh, kept at level 11, takes one host block,
		// which level 12 still uses.
		EXPECT_EQ(standin::memory::Live().blocks, live + (level > 10 ? 1 : 0)) << "level " << level;
	}
	EXPECT_EQ(a->outer.GetCapacity(), 20);

	// An outer position that cannot be kept fails the new iteration and leaves the current one as it stood.
	standin::memory::FailAllocationsFrom(1);
	for (Int level = 13; level <= 20; ++level)
		ASSERT_EQ(first(a, &block), nullptr);
	EXPECT_EQ(this->ErrorKind(first(a, &block)), "net.ostrid.interface.outofmemoryerror");
	standin::memory::FailAllocation(0);
	standin::ClearCurrentErrors();
	// The failed open wrote an empty block but left the outer count at 20 and the position at 16,
	// where the twentieth iteration stood.
	EXPECT_EQ(block.count, 0);
	EXPECT_EQ(a->outer.GetCount(), 20);
	EXPECT_EQ(a->position, 16);
	for (Int level = 20; level >= 13; --level)
		ASSERT_TRUE(pop(a));

	// Each pop returns to the iteration around, where it stood.
	for (Int level = 12; level >= 1; --level)
	{
		// After popping back to an iteration set to position level - 1, next continues from there:
		// 16 - (level - 1) elements.
		next(a, &block);
		EXPECT_EQ(block.count, 16 - (level - 1)) << "level " << level;
		ASSERT_TRUE(pop(a));
	}
	EXPECT_FALSE(pop(a));

	// Index 17 is past the 16 elements and is refused as an illegal argument. No outer position is
	// left behind, so the count stays 0.
	EXPECT_EQ(this->ErrorKind(fromIndex(a, 17, &block)), "net.ostrid.interface.illegalargumenterror");
	standin::ClearCurrentErrors();
	EXPECT_EQ(a->outer.GetCount(), 0);
}

TYPED_TEST(AdapterTest, CopiesAreAdaptersOfTheirOwnAndGoWithTheirArray)
{
	using Copy = void (*)(Result<ArrayAdapter*>*, const ArrayAdapter*);
	using MakeWritable = void (*)(Result<ArrayAdapter*>*, ArrayAdapter*);
	using Free = void (*)(ArrayAdapter*);
	using Equal = Bool (*)(const ArrayAdapter*, ArrayAdapter*);
	TypeParam array;
	// Longer than any inline storage, so that the copy's array holds a block of its own.
	this->Fill(array, std::string(3000, 'q').c_str());
	AdapterOf<TypeParam> adapter(array);
	ArrayAdapter* a = adapter.Get();
	const Copy copy = EntryAt<Copy>(a, 28, -16);
	const MakeWritable makeWritable = EntryAt<MakeWritable>(a, 27, -17);
	const Free free = EntryAt<Free>(a, 43, -1);
	const Equal equal = EntryAt<Equal>(a, 32, -12);

	Result<ArrayAdapter*> writable;
	// An adapter with a single holder is writable as it is, so the same pointer comes back.
	makeWritable(&writable, a);
	EXPECT_EQ(writable.value, a) << "the framework's adapter has one holder";

	Result<ArrayAdapter*> copied;
	copy(&copied, a);
	ASSERT_TRUE(copied.IsOk());
	ASSERT_NE(copied.value, a);
	// The copy is a new adapter over a new array, equal to the original element by element.
	EXPECT_NE(copied.value->array, a->array);
	EXPECT_TRUE(equal(a, copied.value));
	// A copy that is shared is copied again when it is to change.
	AddReference(copied.value);
	makeWritable(&writable, copied.value);
	ASSERT_TRUE(writable.IsOk());
	EXPECT_NE(writable.value, copied.value);
	free(writable.value);
	free(copied.value);

	// Every allocation of a copy failing in turn: the out-of-memory error and nothing left behind.
	const Int start = standin::memory::AllocationCount();
	copy(&copied, a);
	const Int allocations = standin::memory::AllocationCount() - start;
	free(copied.value);
	for (Int n = 1; n <= allocations; ++n)
	{
		const auto live = standin::memory::Live();
		standin::memory::FailAllocation(n);
		copy(&copied, a);
		standin::memory::FailAllocation(0);
		EXPECT_EQ(this->ErrorKind(copied.error), "net.ostrid.interface.outofmemoryerror") << "allocation " << n;
		EXPECT_EQ(copied.value, nullptr);
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "allocation " << n;
	}
}

// The named-tuple description comes from the host once per table.
const void* g_namedTuple = reinterpret_cast<const void*>(0x5a);
// Counts calls to the replacement, so the test can see how often the host is asked.
int g_namedTupleCalls = 0;
const void* CountedNamedTupleMembers(const DataTypeObject*)
{
	++g_namedTupleCalls;
	return g_namedTuple;
}

TYPED_TEST(AdapterTest, NamedTupleMembersAreAskedOnce)
{
	using Members = const void* (*)(const ArrayAdapter*);
	// Replaces the host's bound function in the data-type table; it is restored at the end so
	// later tests see the bound one.
	void*& slot = hostif::DataTypeLib::table[hostif::DataTypeLib::SLOT_PrivateGetNamedTupleMembers];
	void* const bound = slot;
	slot = reinterpret_cast<void*>(&CountedNamedTupleMembers);
	g_namedTupleCalls = 0;
	TypeParam array;
	AdapterOf<TypeParam> adapter(array);
	const Members members = EntryAt<Members>(adapter.Get(), 25, -19);
	// The second call must be answered from the value kept after the first, so the counter stays
	// at 1.
	EXPECT_EQ(members(adapter.Get()), g_namedTuple);
	EXPECT_EQ(members(adapter.Get()), g_namedTuple);
	EXPECT_EQ(g_namedTupleCalls, 1);
	slot = bound;
}

} // namespace
