/*
 * Tests the id word that pairs a text with a 64-bit summary, and the Id holder built on it. The
 * word packs the text length from bit 44 up, an owned bit at bit 43 and the low 43 bits of the
 * hash h = h * 31 + byte. Equality ignores the owned bit and compares the text itself. An Id
 * either borrows the caller's text or copies it into a counted block. The standin::memory counters
 * report the blocks, fail allocations on request and expose the reference counters, so each test
 * checks both the Id's fields and what was allocated or released.
 */
#include "ostrid/id.h"
#include "ostrid/refcount.h"

#include "hosttest.h"

#include <string>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// One text and the word expected for it; name labels the row when a check fails.
struct WordCase
{
	const char* name;
	std::string text;
	UInt64 word;
};

// Words worked out by hand from the hash recurrence h = h * 31 + byte over unsigned bytes.
const WordCase WORD_CASES[] = {
	{"empty", "", 0},
	{"one byte", "a", (1ULL << 44) | 97},
	{"three bytes", "abc", 0x300000017862ULL},
	{"seven bytes", "handler", 0x7016294b574aULL},
	{"bytes above 127", "\xff\x80", (2ULL << 44) | (255 * 31 + 128)},
	{"a unit's bare name", "register.cpp", 0xc7339a248fd8ULL},
};

// Covers empty text (word 0), one and several bytes, bytes read as unsigned, and a null pointer,
// which gives 0 just as empty text does. For "abc": ((97*31)+98)*31+99 = 96354 = 0x17862, and
// length 3 placed at bit 44 gives 0x300000017862. The bytes 0xff,0x80 count as 255*31+128 = 8033,
// not as negative values.
TEST(IdWord, MatchesTheHashRecurrenceForATableOfTexts)
{
	for (const WordCase& c : WORD_CASES)
		EXPECT_EQ(IdWordOf(c.text.c_str()), c.word) << c.name;
	EXPECT_EQ(IdWordOf(nullptr), 0u);
}

// 5000 bytes of 0xc3 push the hash far beyond 43 bits, so only its low bits survive under
// ID_HASH_MASK. The length 5000 still reads back above bit 44, and a borrowed word leaves the
// owned bit clear.
TEST(IdWord, LongTextKeepsItsLengthAndTheLow43BitsOfTheHash)
{
	const std::string text(5000, '\xc3');
	// The reference hash uses the same recurrence in UInt64, which wraps modulo 2^64, so only the
	// masked low bits are compared.
	UInt64 hash = 0;
	for (unsigned char c : text)
		hash = hash * 31 + c;
	const UInt64 word = IdWordOf(text.c_str());
	EXPECT_EQ(word >> 44, 5000u);
	EXPECT_EQ(word & ID_OWNED_BIT, 0u);
	EXPECT_EQ(word & ID_HASH_MASK, hash & ID_HASH_MASK);
	EXPECT_EQ(IdWordOf("thirteen byte") >> 44, 13u);
}

// The name is cut after the last '/' whenever the path has one, and after the last '\\' only when
// it has none. So "dir/sub\\file.cpp" keeps "sub\\file.cpp", and a path with neither separator
// comes back whole.
TEST(IdWord, BareFileNamePrefersTheLastSlash)
{
	struct Case
	{
		const char* path;
		const char* name;
	} cases[] = {
		{"frameworks/core/register.cpp", "register.cpp"},
		{"C:\\work\\unit.cpp", "unit.cpp"},
		{"dir\\sub/file.cpp", "file.cpp"},
		{"dir/sub\\file.cpp", "sub\\file.cpp"},
		{"plain.cpp", "plain.cpp"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(BareFileName(c.path), c.name) << c.path;
}

// Marking the word owned adds only bit 43: for "handler", 0x7016294b574a becomes 0x7816294b574a.
// The same text compares equal under either word; a different text of the same length does not;
// and a null text never compares equal, even when the words are identical.
TEST(IdEquality, IgnoresOwnershipAndComparesText)
{
	const char first[] = "handler";
	const char second[] = "handler";
	const IdWords borrowed{first, IdWordOf(first, 7, false)};
	const IdWords owned{second, IdWordOf(second, 7, true)};
	EXPECT_EQ(owned.word, 0x7816294b574aULL);
	EXPECT_TRUE(IdEquals(borrowed, owned));
	const IdWords other{"handles", IdWordOf("handles")};
	EXPECT_FALSE(IdEquals(borrowed, other));
	EXPECT_FALSE(IdEquals(borrowed, IdWords{nullptr, borrowed.word}));
}

class IdTest : public BoundTest
{
};

// A copying Init of "handler" makes one block of 7 characters plus the terminator, 8 bytes, with
// one REFERENCE_UNIT on its counter, and it marks the word owned. ReleaseChars drops that
// reference, which frees the block because it was the last holder, and leaves the Id empty with
// word 0.
TEST_F(IdTest, CopyingInitTakesOneCountedBlockOfLengthPlusOne)
{
	Id id;
	ASSERT_TRUE(id.Init("handler", true));
	EXPECT_EQ(id.word, 0x7816294b574aULL);
	EXPECT_EQ(standin::memory::SizeOf(id.characters), 8);
	EXPECT_EQ(ReadCounter(id.characters), REFERENCE_UNIT);
	EXPECT_STREQ(id.characters, "handler");

	const standin::memory::Counts before = standin::memory::Live();
	id.ReleaseChars();
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks - 1);
	EXPECT_EQ(id.characters, nullptr);
	EXPECT_EQ(id.word, 0u);
}

// Empty or null text gives word 0 with no block even when copying is requested, and borrowed text
// keeps the caller's pointer. None of the three Inits allocates anything.
TEST_F(IdTest, EmptyOrBorrowedTextAllocatesNothing)
{
	const auto before = standin::memory::AllocationCount();
	Id id;
	EXPECT_TRUE(id.Init("", true));
	EXPECT_TRUE(id.Init(nullptr, true));
	EXPECT_EQ(id.word, 0u);
	const char text[] = "abc";
	EXPECT_TRUE(id.Init(text, false));
	EXPECT_EQ(id.characters, text);
	EXPECT_EQ(id.word, 0x300000017862ULL);
	EXPECT_EQ(standin::memory::AllocationCount(), before);
}

// Text of ID_MAX_LENGTH + 1 characters is refused in both modes before any allocation. The refusal
// also empties an Id that already held text. Text of exactly ID_MAX_LENGTH characters is accepted.
TEST_F(IdTest, TextLongerThanTheLengthFieldIsRefused)
{
	const std::string tooLong(ID_MAX_LENGTH + 1, 'x');
	Id id;
	ASSERT_TRUE(id.Init("previous", true));
	const auto before = standin::memory::AllocationCount();
	EXPECT_FALSE(id.Init(tooLong.c_str(), true));
	EXPECT_FALSE(id.Init(tooLong.c_str(), false));
	EXPECT_EQ(id.characters, nullptr);
	EXPECT_EQ(id.word, 0u);
	EXPECT_EQ(standin::memory::AllocationCount(), before);

	const std::string longest(ID_MAX_LENGTH, 'x');
	ASSERT_TRUE(id.Init(longest.c_str(), false));
	EXPECT_EQ(id.Length(), ID_MAX_LENGTH);
}

// When the allocation is made to fail, Init and InitFromBlock return false. The Id is left empty,
// and its earlier text is dropped rather than kept.
TEST_F(IdTest, FailedAllocationLeavesTheIdEmpty)
{
	Id id;
	ASSERT_TRUE(id.Init("previous", true));
	standin::memory::FailAllocation(1);
	EXPECT_FALSE(id.Init("handler", true));
	EXPECT_EQ(id.characters, nullptr);
	EXPECT_EQ(id.word, 0u);

	standin::memory::FailAllocation(1);
	EXPECT_FALSE(id.InitFromBlock("handler", 4));
	EXPECT_EQ(id.word, 0u);
}

// The maximum bounds the read, so a block with no terminator can be passed: 3 of its 5 bytes
// become "abc". A zero inside the maximum ends the text early, so "ab\0cd" with a maximum of 5
// gives length 2.
TEST_F(IdTest, InitFromBlockStopsAtTheFirstZeroWithinTheMaximum)
{
	const char block[] = {'a', 'b', 'c', 'd', 'e'};
	Id id;
	ASSERT_TRUE(id.InitFromBlock(block, 3));
	EXPECT_STREQ(id.characters, "abc");
	EXPECT_TRUE(id.IsOwned());
	ASSERT_TRUE(id.InitFromBlock("ab\0cd", 5));
	EXPECT_EQ(id.Length(), 2u);
}

// Assignment adds a reference to the source block and drops one from the target's old block. That
// leaves the source at 2 units and the old block at 1, still held by keeper. Self-assignment
// leaves the count at 2, and Assign(nullptr) drops the target's reference and clears its word.
TEST_F(IdTest, AssignmentMovesOneReferenceBetweenBlocks)
{
	Id source;
	Id target;
	ASSERT_TRUE(source.Init("source", true));
	ASSERT_TRUE(target.Init("target", true));
	Id keeper = target; // a second holder of the target's old block
	ASSERT_EQ(ReadCounter(target.characters), 2 * REFERENCE_UNIT);
	const Char* oldBlock = target.characters;

	target = source;
	EXPECT_EQ(target.characters, source.characters);
	EXPECT_EQ(ReadCounter(source.characters), 2 * REFERENCE_UNIT);
	EXPECT_EQ(ReadCounter(oldBlock), REFERENCE_UNIT);

	target = target;
	EXPECT_EQ(ReadCounter(source.characters), 2 * REFERENCE_UNIT);

	target.Assign(nullptr);
	EXPECT_EQ(target.word, 0u);
	EXPECT_EQ(ReadCounter(source.characters), REFERENCE_UNIT);
}

// SetBlock adopts a block by adding a reference to it and releases the block it held before.
// "first" had only one holder, so its block is freed. Setting the block already held must not
// release it before adding the new reference, and the count stays at 2.
TEST_F(IdTest, SetBlockReleasesTheBlockItHeld)
{
	Id id;
	ASSERT_TRUE(id.Init("first", true));
	Id second;
	ASSERT_TRUE(second.Init("second", true));
	const auto before = standin::memory::Live();

	id.SetBlock(second.characters);
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks - 1) << "the first block is freed";
	EXPECT_EQ(ReadCounter(second.characters), 2 * REFERENCE_UNIT);
	EXPECT_TRUE(id.IsOwned());
	EXPECT_TRUE(IdEquals(id, second));

	id.SetBlock(second.characters);
	EXPECT_EQ(ReadCounter(second.characters), 2 * REFERENCE_UNIT) << "the same block is not released from under itself";
}

} // namespace
