/*
 * Tests the counter word that sits in front of each counted object: dropping references,
 * writability in place, persistent counters, copy-on-write through MakeWritable, and balance when
 * many threads add and drop at once. The first group uses FakeKind. Its blocks put a UInt64
 * counter directly before the int handed out as the object, so the counter functions work on
 * values the test wrote itself. Its Copy and NewEmpty can be made to fail through failCopies.
 * CounterWordTest resets that flag and the freed list before each test and deletes every made
 * block after it. The second group runs a real host string on eight threads.
 */
#include "ostrid/refcount.h"
#include "ostrid/string.h"

#include "hosttest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace ostrid;

// Counted objects of a kind whose copy can be made to fail.
struct Block
{
	// The counter sits directly before the int that Make hands out, so functions given that int
	// pointer read and change this field.
	UInt64 counter;
	int value;
};

struct FakeKind
{
	// When set, Copy and NewEmpty answer nullptr, as a kind whose allocation failed would.
	static inline bool failCopies = false;
	// Every block Make creates is kept here so TearDown can delete it. Release never deletes, so
	// objects stay readable after their last drop.
	static inline std::vector<Block*> made;
	// Objects whose last reference Release dropped, in order; tests check it to see that nothing
	// was freed.
	static inline std::vector<void*> freed;

	static void* Make(int value, UInt64 counter)
	{
		Block* block = new Block{counter, value};
		made.push_back(block);
		return &block->value;
	}
	static void* Copy(const void* shared)
	{
		// The copy starts at counter 0. The tests expect REFERENCE_UNIT on it afterwards, so its
		// first reference comes from MakeWritable, not from here.
		return failCopies ? nullptr : Make(*static_cast<const int*>(shared), 0);
	}
	static void* NewEmpty() { return failCopies ? nullptr : Make(0, 0); }
	static void Release(void* object)
	{
		if (DropReference(object))
			freed.push_back(object);
	}
};

class CounterWordTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FakeKind::failCopies = false;
		FakeKind::freed.clear();
	}
	void TearDown() override
	{
		for (Block* block : FakeKind::made)
			delete block;
		FakeKind::made.clear();
	}
};

TEST_F(CounterWordTest, ReleaseFreesOnlyAtTheLastReference)
{
	struct Case
	{
		UInt64 before;
		bool frees;
		UInt64 after;
	} cases[] = {{16, true, 0}, {23, true, 7}, {31, true, 15}, {32, false, 16}, {48, false, 32}};
	for (const Case& c : cases)
	{
		void* object = FakeKind::Make(1, c.before);
		EXPECT_EQ(DropReference(object), c.frees) << c.before;
		EXPECT_EQ(ReadCounter(object), c.after) << c.before;
	}
}

TEST_F(CounterWordTest, WritableInPlaceBelow24)
{
	struct Case
	{
		UInt64 counter;
		bool writable;
	} cases[] = {{16, true}, {23, true}, {24, false}, {32, false}, {PERSISTENT_COUNTER, false}};
	for (const Case& c : cases)
		EXPECT_EQ(IsWritableInPlace(FakeKind::Make(1, c.counter)), c.writable) << c.counter;
}

TEST_F(CounterWordTest, AddingAndDroppingKeepsPersistentObjectsAlive)
{
	void* object = FakeKind::Make(1, PERSISTENT_COUNTER);
	AddReference(object);
	EXPECT_FALSE(DropReference(object));
	EXPECT_FALSE(DropReference(object));
	// One add and two drops leave the persistent counter one unit lower, and neither drop reports
	// a last reference.
	EXPECT_EQ(ReadCounter(object), PERSISTENT_COUNTER - REFERENCE_UNIT);
}

TEST_F(CounterWordTest, MakeWritableCopiesASharedObjectAndLeavesTheOtherHolders)
{
	void* shared = FakeKind::Make(42, 2 * REFERENCE_UNIT);
	void* target = shared;
	void* fresh = MakeWritable<FakeKind>(target, false);
	ASSERT_NE(fresh, nullptr);
	EXPECT_NE(fresh, shared);
	EXPECT_EQ(target, fresh);
	EXPECT_EQ(*static_cast<int*>(fresh), 42);
	// Copy gave 0, so this unit is the target's new reference.
	EXPECT_EQ(ReadCounter(fresh), REFERENCE_UNIT);
	EXPECT_EQ(ReadCounter(shared), REFERENCE_UNIT) << "the target's reference to the shared object was released";
	EXPECT_TRUE(FakeKind::freed.empty());
}

TEST_F(CounterWordTest, MakeWritableKeepsAPrivateObject)
{
	void* own = FakeKind::Make(7, 23);
	void* target = own;
	EXPECT_EQ(MakeWritable<FakeKind>(target, false), own);
	EXPECT_EQ(ReadCounter(own), 23u);
}

TEST_F(CounterWordTest, MakeWritableOfNothingMakesAnEmptyObjectWithOneReference)
{
	void* target = nullptr;
	void* fresh = MakeWritable<FakeKind>(target, false);
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(target, fresh);
	EXPECT_EQ(ReadCounter(fresh), REFERENCE_UNIT);
}

TEST_F(CounterWordTest, FailedCopyClearsTheTargetOnlyWhenAsked)
{
	FakeKind::failCopies = true;
	void* shared = FakeKind::Make(5, 2 * REFERENCE_UNIT);

	void* kept = shared;
	// Without clearOnFailure, a failed copy leaves the target on the shared object and its counter
	// at two units.
	EXPECT_EQ(MakeWritable<FakeKind>(kept, false), nullptr);
	EXPECT_EQ(kept, shared);
	EXPECT_EQ(ReadCounter(shared), 2 * REFERENCE_UNIT);

	void* cleared = shared;
	EXPECT_EQ(MakeWritable<FakeKind>(cleared, true), nullptr);
	EXPECT_EQ(cleared, nullptr);
	EXPECT_EQ(ReadCounter(shared), REFERENCE_UNIT) << "the cleared target dropped its reference";
}

} // namespace

namespace
{

// One host string shared by several threads, each adding and releasing references on it as fast as it can: the
// counter word ends where it started, no release ever looks like the last one, and the final one frees the object.
class SharedCounterTest : public standin::testing::BoundTest
{
};

TEST_F(SharedCounterTest, ReferencesAddedAndReleasedOnManyThreadsBalance)
{
	constexpr int THREADS = 8;
	constexpr int ROUNDS = 20000;
	ostrid::String shared("shared between threads");
	const void* object = shared.Object();
	ASSERT_NE(object, nullptr);
	// One reference, held by shared alone, before the threads start.
	ASSERT_EQ(ReadCounter(object), REFERENCE_UNIT);

	std::atomic<int> lastSeen{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < ROUNDS; ++i)
			{
				// Each round holds a copy of shared, so the object has at least two references
				// when DropReference runs. An atomic count can then never report the last one.
				const ostrid::String copy(shared);
				AddReference(object);
				if (DropReference(object))
					++lastSeen;
			}
		});
	for (std::thread& thread : threads)
		thread.join();

	EXPECT_EQ(ReadCounter(object), REFERENCE_UNIT);
	EXPECT_EQ(lastSeen.load(), 0);
	// Snapshot of live blocks, so that Reset must free exactly one: the string object.
	const auto before = standin::memory::Live();
	shared.Reset();
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks - 1) << "the last release frees the string";
}

} // namespace
