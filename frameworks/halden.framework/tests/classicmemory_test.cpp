// The classic allocation of the bridge-only builds against a host table of the test's own and a watched C heap. The
// host hands out blocks with -1 in the word in front of each, as a start-up block has: where a block goes back must
// not depend on that word. Every test ends with both heaps empty and no block given to a heap that did not make it.
#include "hld_classicmemory.h"

#include "hldos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hld
{
// hld_main stores the host table here in a library; the tests store theirs.
HLDOS* t_HLDOS = nullptr;
} // namespace hld

namespace
{

namespace memory = hld::classicmemory;
using ostrid::Char;
using ostrid::Int;
using ostrid::Int32;

// Byte that fresh C-heap memory is filled with, so a block that reads as cleared was cleared by
// the allocation under test and not by malloc.
constexpr unsigned char UNCLEARED = 0xcd;

// Reads the Int stored in the 8 bytes just before a block's start, where the classic allocation
// and the host both keep a word of their own.
Int FrontWord(const void* block)
{
	Int word = 0;
	std::memcpy(&word, static_cast<const char*>(block) - 8, sizeof word);
	return word;
}

// Blocks of one heap: the bytes each took, what was given back that the heap never made, and the n-th allocation made
// to fail.
struct Heap
{
	std::mutex lock;
	std::map<void*, std::size_t> live;
	int foreign = 0;
	// A countdown. Each Fails call lowers it once it is positive, so 2 lets the first allocation
	// through and fails the second.
	int failIn = 0; // 0: none fails; 1: the next allocation fails

	// True only on the call that takes the count from 1 to 0. The count then stays 0, so a heap
	// fails at most once per setting.
	bool Fails() { return failIn > 0 && --failIn == 0; }

	// A zero-byte request still takes one byte, so every block has its own address to key in live.
	// The size recorded is the one asked for.
	void* Make(std::size_t bytes)
	{
		void* block = std::malloc(bytes == 0 ? 1 : bytes);
		std::memset(block, UNCLEARED, bytes);
		live[block] = bytes;
		return block;
	}

	// A block this heap did not make is counted as foreign and left untouched. The entry is erased
	// before realloc because the block may move, and any grown tail is filled with UNCLEARED like
	// fresh memory.
	void* Resize(void* block, std::size_t bytes)
	{
		auto found = live.find(block);
		if (found == live.end())
		{
			++foreign;
			return nullptr;
		}
		const std::size_t old = found->second;
		live.erase(found);
		auto* resized = static_cast<unsigned char*>(std::realloc(block, bytes));
		if (bytes > old)
			std::memset(resized + old, UNCLEARED, bytes - old);
		live[resized] = bytes;
		return resized;
	}

	// An unknown block is counted, not freed, so a block sent to the wrong heap shows up in
	// TearDown instead of corrupting memory.
	void Release(void* block)
	{
		auto found = live.find(block);
		if (found == live.end())
		{
			++foreign;
			return;
		}
		live.erase(found);
		std::free(block);
	}
};

Heap g_cHeap;
Heap g_hostHeap;
std::vector<std::string> g_hostCalls; // "AllocClear size file line", "Realloc size", "Free", "destroy"

// The C heap the classic allocation is given through ReplaceCHeap in SetUp. The failure check
// comes before Make, so a failed call leaves nothing in live.
void* CAllocate(std::size_t bytes)
{
	std::lock_guard<std::mutex> lock(g_cHeap.lock);
	return g_cHeap.Fails() ? nullptr : g_cHeap.Make(bytes);
}

// A null block is a plain allocation, as with realloc.
void* CReallocate(void* block, std::size_t bytes)
{
	std::lock_guard<std::mutex> lock(g_cHeap.lock);
	if (g_cHeap.Fails())
		return nullptr;
	return block == nullptr ? g_cHeap.Make(bytes) : g_cHeap.Resize(block, bytes);
}

void CRelease(void* block)
{
	std::lock_guard<std::mutex> lock(g_cHeap.lock);
	if (block != nullptr)
		g_cHeap.Release(block);
}

// The host puts a word of its own in front of each block, and that word is -1.
void* HostAllocClear(Int size, const Char* file, Int32 line)
{
	// Each call is logged before the failure check, so even a refused allocation appears in
	// g_hostCalls.
	std::lock_guard<std::mutex> lock(g_hostHeap.lock);
	g_hostCalls.push_back("AllocClear " + std::to_string(size) + " " + file + " " + std::to_string(line));
	if (g_hostHeap.Fails())
		return nullptr;
	// The heap keys the base, which has 8 extra bytes for the host's front word.
	auto* base = static_cast<char*>(g_hostHeap.Make(static_cast<std::size_t>(size) + 8));
	// All-ones bytes, which FrontWord reads as -1.
	std::memset(base, 0xff, 8);
	std::memset(base + 8, 0, static_cast<std::size_t>(size));
	return base + 8;
}

void* HostRealloc(void* block, Int size)
{
	std::lock_guard<std::mutex> lock(g_hostHeap.lock);
	g_hostCalls.push_back("Realloc " + std::to_string(size));
	if (g_hostHeap.Fails())
		return nullptr;
	// The caller holds a pointer 8 bytes past the base the heap keyed, so it steps back. A block
	// the host never made comes back null and counts as foreign.
	auto* base =
		static_cast<char*>(g_hostHeap.Resize(static_cast<char*>(block) - 8, static_cast<std::size_t>(size) + 8));
	return base == nullptr ? nullptr : base + 8;
}

void HostFree(void* block)
{
	std::lock_guard<std::mutex> lock(g_hostHeap.lock);
	g_hostCalls.push_back("Free");
	g_hostHeap.Release(static_cast<char*>(block) - 8);
}

// Start-up blocks are 8 bytes past the base the C heap recorded, so the lookup is made at block -
// 8.
bool OnCHeap(const void* block)
{
	const auto found = g_cHeap.live.find(const_cast<char*>(static_cast<const char*>(block) - 8));
	return found != g_cHeap.live.end();
}

bool OnHostHeap(const void* block)
{
	return g_hostHeap.live.count(const_cast<char*>(static_cast<const char*>(block) - 8)) == 1;
}

// The bytes the C heap gave for a start-up block.
std::size_t CBytes(const void* block)
{
	// Throws if the block is not on the C heap, so it is used only where OnCHeap has been
	// asserted.
	return g_cHeap.live.at(const_cast<char*>(static_cast<const char*>(block) - 8));
}

// Byte i gets i + 1, so a copy made at the wrong offset, or not made at all, fails Filled.
void Fill(void* block, Int size)
{
	for (Int i = 0; i < size; ++i)
		static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(i + 1);
}

// The first size bytes hold what Fill wrote.
bool Filled(const void* block, Int size)
{
	for (Int i = 0; i < size; ++i)
		if (static_cast<const unsigned char*>(block)[i] != static_cast<unsigned char>(i + 1))
			return false;
	return true;
}

bool Cleared(const void* block, Int size)
{
	for (Int i = 0; i < size; ++i)
		if (static_cast<const unsigned char*>(block)[i] != 0)
			return false;
	return true;
}

class ClassicMemory : public ::testing::Test
{
protected:
	// Only entries 48 to 50 of the general table are filled. The table is not stored yet, so
	// allocation starts on the C heap. The heap it replaces is kept so TearDown can restore it.
	void SetUp() override
	{
		general[48] = reinterpret_cast<void*>(&HostAllocClear);
		general[49] = reinterpret_cast<void*>(&HostRealloc);
		general[50] = reinterpret_cast<void*>(&HostFree);
		table.version = 15000;
		table.GeneralFunctions = general.data();
		previous = memory::ReplaceCHeap({&CAllocate, &CReallocate, &CRelease});
		hld::t_HLDOS = nullptr;
		g_cHeap.failIn = 0;
		g_hostHeap.failIn = 0;
		g_hostCalls.clear();
	}

	// The C heap is restored first. The maps and counters are then cleared, so a failure here does
	// not carry into the next test.
	void TearDown() override
	{
		memory::ReplaceCHeap(previous);
		hld::t_HLDOS = nullptr;
		EXPECT_TRUE(g_cHeap.live.empty()) << g_cHeap.live.size() << " blocks left on the C heap";
		EXPECT_TRUE(g_hostHeap.live.empty()) << g_hostHeap.live.size() << " blocks left on the host heap";
		EXPECT_EQ(g_cHeap.foreign, 0) << "the C heap was given blocks it did not make";
		EXPECT_EQ(g_hostHeap.foreign, 0) << "the host was given blocks it did not make";
		g_cHeap.live.clear();
		g_hostHeap.live.clear();
		g_cHeap.foreign = 0;
		g_hostHeap.foreign = 0;
	}

	// From here on, new blocks come from the host.
	void StoreTable() { hld::t_HLDOS = &table; }

	std::array<void*, 52> general{};
	hld::HLDOS table{};
	memory::CHeap previous{};
};

using Strings = std::vector<std::string>;

TEST_F(ClassicMemory, BeforeTheTableBlocksComeFromTheCHeapBehindAMinusOneWord)
{
	const struct
	{
		Int size;
		bool clear;
		// 8 bytes for the front word plus the size, with size 0 taken as 1: sizes 0 and 1 give 9,
		// 24 gives 32 and 1000 gives 1008.
		std::size_t bytes; // taken from the C heap
	} cases[] = {{0, true, 9}, {0, false, 9}, {1, true, 9}, {24, true, 32}, {24, false, 32}, {1000, true, 1008}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "size " << c.size << (c.clear ? ", cleared" : ""));
		void* block = c.clear ? memory::AllocClear(c.size, "start.cpp", 5) : memory::Alloc(c.size, "start.cpp", 5);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
		ASSERT_TRUE(OnCHeap(block));
		EXPECT_EQ(CBytes(block), c.bytes);
		// Start-up blocks carry -1 in front, the same as host blocks.
		EXPECT_EQ(FrontWord(block), -1);
		if (c.clear)
		{
			EXPECT_TRUE(Cleared(block, c.size));
		}
		memory::Free(block);
		EXPECT_FALSE(OnCHeap(block));
	}
	EXPECT_EQ(g_hostCalls, Strings{});
}

TEST_F(ClassicMemory, OnceTheTableIsStoredBlocksComeFromTheHostWithFileAndLine)
{
	StoreTable();
	void* cleared = memory::AllocClear(24, "node.cpp", 77);
	// A size of 0 is passed to the host unchanged.
	void* plain = memory::Alloc(0, "path.cpp", 3);
	ASSERT_NE(cleared, nullptr);
	ASSERT_NE(plain, nullptr);
	EXPECT_TRUE(OnHostHeap(cleared));
	EXPECT_TRUE(OnHostHeap(plain));
	EXPECT_TRUE(g_cHeap.live.empty());
	memory::Free(cleared);
	memory::Free(plain);
	EXPECT_EQ(g_hostCalls, (Strings{"AllocClear 24 node.cpp 77", "AllocClear 0 path.cpp 3", "Free", "Free"}));
}

// Host blocks carry -1 in front, like start-up blocks; while start-up blocks are live each block still goes back to
// the heap that made it, whatever order they are freed in.
TEST_F(ClassicMemory, EachBlockGoesBackToItsOwnHeapWhateverItsFrontWord)
{
	std::vector<void*> startup;
	for (Int i = 0; i < 100; ++i)
		startup.push_back(memory::AllocClear(i % 7 * 8, "start.cpp", 1));
	StoreTable();
	std::vector<void*> host;
	for (Int i = 0; i < 100; ++i)
		host.push_back(memory::AllocClear(i % 5 * 8, "later.cpp", 2));
	// Both kinds of block now show -1 in front, so Free cannot tell them apart by that word.
	ASSERT_EQ(FrontWord(host.front()), -1);

	for (std::size_t i = 0; i < 100; ++i)
	{
		// Because 37 and 100 share no factor, i * 37 % 100 visits every index once. The heap that
		// gets its block first alternates with i.
		void* first = i % 2 == 0 ? startup[(i * 37) % 100] : host[(i * 37) % 100];
		void* second = i % 2 == 0 ? host[(i * 37) % 100] : startup[(i * 37) % 100];
		memory::Free(first);
		memory::Free(second);
		EXPECT_FALSE(OnCHeap(startup[(i * 37) % 100]));
		EXPECT_FALSE(OnHostHeap(host[(i * 37) % 100]));
	}
	// Freeing a start-up block must not reach the host.
	EXPECT_EQ(g_hostCalls.size(), 200u); // 100 allocations and 100 frees, none of a start-up block
}

TEST_F(ClassicMemory, ReallocationKeepsTheContentsOnTheHeapTheBlockBelongsTo)
{
	enum class Origin
	{
		NONE,
		STARTUP,
		HOST
	};
	// clang-format off
	const struct
	{
		const char* name;
		Origin origin;
		bool tableAtRealloc;
		Int oldSize;
		Int newSize;
		// A start-up block reallocated after the table is stored moves to the host. The host gets
		// a fresh AllocClear, not a Realloc, and the old block goes back to the C heap.
		bool onHost; // where the result lies
		// 8 for the front word plus the new size: 40 gives 48, 0 gives 9 and 16 gives 24.
		std::size_t cBytes; // what the C heap gave for a result there
		Strings hostCalls;	// from the reallocation on
	} cases[] = {
		{"start-up block grown before the table", Origin::STARTUP, false, 8, 40, false, 48, {}},
		{"start-up block emptied before the table", Origin::STARTUP, false, 40, 0, false, 9, {}},
		{"start-up block grown after the table moves to the host", Origin::STARTUP, true, 8, 40, true, 0,
			{"AllocClear 40 frameworks/halden.framework/source/hld_classicmemory.cpp"}},
		{"start-up block shrunk after the table moves to the host", Origin::STARTUP, true, 40, 8, true, 0,
			{"AllocClear 8 frameworks/halden.framework/source/hld_classicmemory.cpp"}},
		{"host block", Origin::HOST, true, 8, 40, true, 0, {"Realloc 40"}},
		{"null before the table", Origin::NONE, false, 0, 16, false, 24, {}},
		{"null after the table", Origin::NONE, true, 0, 16, true, 0,
			{"AllocClear 16 frameworks/halden.framework/source/hld_classicmemory.cpp"}},
	};
	// clang-format on
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case starts with no table, since an earlier case may have stored it.
		hld::t_HLDOS = nullptr;
		if (c.origin == Origin::HOST)
			StoreTable();
		void* block = c.origin == Origin::NONE ? nullptr : memory::AllocClear(c.oldSize, "old.cpp", 9);
		// For the null case the size is 0, so nothing is written.
		Fill(block, c.oldSize);
		if (c.tableAtRealloc)
			StoreTable();
		// Only host calls from the reallocation on are compared.
		g_hostCalls.clear();

		void* resized = memory::Realloc(block, c.newSize);
		ASSERT_NE(resized, nullptr);
		EXPECT_TRUE(Filled(resized, std::min(c.oldSize, c.newSize)));
		EXPECT_EQ(OnHostHeap(resized), c.onHost);
		EXPECT_EQ(OnCHeap(resized), !c.onHost);
		if (!c.onHost)
		{
			EXPECT_EQ(CBytes(resized), c.cBytes);
			EXPECT_EQ(FrontWord(resized), -1);
		}
		Strings calls;
		for (const std::string& call : g_hostCalls) // the line of the unit's own location is not pinned
			calls.push_back(
				call.substr(0, call.find(".cpp") == std::string::npos ? call.size() : call.find(".cpp") + 4));
		EXPECT_EQ(calls, c.hostCalls);

		memory::Free(resized);
		// An emptied map here shows the old start-up block was given back to the C heap when its
		// contents moved.
		EXPECT_TRUE(g_cHeap.live.empty());
		EXPECT_TRUE(g_hostHeap.live.empty());
	}
}

int g_destroyed = 0;
bool g_liveWhenDestroyed = false;

// Records whether, when the destructor runs, the block is still on a heap and still holds what
// Fill wrote. This shows destruction comes before release.
void Destroy(void* block)
{
	++g_destroyed;
	g_liveWhenDestroyed = (OnCHeap(block) || OnHostHeap(block)) && Filled(block, 4);
}

TEST_F(ClassicMemory, FreeWithDestructorDestroysTheBlockBeforeItsHeapGetsItBack)
{
	for (bool afterTable : {false, true})
	{
		SCOPED_TRACE(afterTable ? "host block" : "start-up block");
		if (afterTable)
			StoreTable();
		void* block = memory::AllocClear(48, "path.cpp", 4);
		Fill(block, 4);
		g_destroyed = 0;
		g_liveWhenDestroyed = false;
		memory::FreeWithDestructor(block, &Destroy);
		EXPECT_EQ(g_destroyed, 1);
		EXPECT_TRUE(g_liveWhenDestroyed);
		EXPECT_FALSE(OnCHeap(block) || OnHostHeap(block));
	}
}

TEST_F(ClassicMemory, NullAndUnknownBlocksAreLeftAlone)
{
	char notABlock[16] = {};
	g_destroyed = 0;
	memory::Free(nullptr);
	memory::FreeWithDestructor(nullptr, &Destroy);
	// The 8 bytes before this pointer are inside the array, so reading a front word stays in
	// bounds. TearDown checks that the C heap was not handed this address.
	memory::Free(notABlock + 8); // no host to give it to yet
	EXPECT_EQ(memory::Realloc(notABlock + 8, 16), nullptr);
	StoreTable();
	// Null is still not passed on after the table is stored, since HostFree would log the call.
	memory::Free(nullptr);
	memory::FreeWithDestructor(nullptr, &Destroy);
	EXPECT_EQ(g_destroyed, 0);
	EXPECT_EQ(g_hostCalls, Strings{});
}

TEST_F(ClassicMemory, AFailedAllocationAnswersNullAndKeepsNothing)
{
	const struct
	{
		const char* name;
		bool table;
		int cFailIn;
		int hostFailIn;
		Int size;
	} cases[] = {
		{"C heap without memory", false, 1, 0, 16},
		{"no room to note the block", false, 2, 0, 16},
		{"host without memory", true, 0, 1, 16},
		{"negative size before the table", false, 0, 0, -1},
		{"negative size after the table", true, 0, 0, -1},
		{"size beyond any heap before the table", false, 0, 0, INT64_MAX},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		hld::t_HLDOS = c.table ? &table : nullptr;
		g_cHeap.failIn = c.cFailIn;
		g_hostHeap.failIn = c.hostFailIn;
		g_hostCalls.clear();
		EXPECT_EQ(memory::AllocClear(c.size, "fail.cpp", 1), nullptr);
		EXPECT_TRUE(g_cHeap.live.empty());
		EXPECT_TRUE(g_hostHeap.live.empty());
		// A negative size must be refused before any host call, since HostAllocClear logs even
		// calls that fail.
		if (c.size < 0)
		{
			EXPECT_EQ(g_hostCalls, Strings{});
		}
	}
}

TEST_F(ClassicMemory, AFailedReallocationLeavesTheBlockAsItWas)
{
	const struct
	{
		const char* name;
		bool startup;
		bool tableAtRealloc;
		int cFailIn;
		int hostFailIn;
		Int newSize;
	} cases[] = {
		{"C heap without memory", true, false, 1, 0, 64},
		{"host without memory for a start-up block", true, true, 0, 1, 64},
		{"host without memory for its own block", false, true, 0, 1, 64},
		{"negative size", true, false, 0, 0, -1},
		{"size beyond any heap before the table", true, false, 0, 0, INT64_MAX},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		// A host block is made with the table stored from the start.
		hld::t_HLDOS = c.startup ? nullptr : &table;
		void* block = memory::AllocClear(16, "old.cpp", 1);
		Fill(block, 16);
		if (c.tableAtRealloc)
			StoreTable();
		g_cHeap.failIn = c.cFailIn;
		g_hostHeap.failIn = c.hostFailIn;

		// A failed reallocation answers null, and the block keeps its contents and its heap.
		ASSERT_EQ(memory::Realloc(block, c.newSize), nullptr);
		EXPECT_TRUE(Filled(block, 16));
		EXPECT_EQ(OnCHeap(block), c.startup);
		EXPECT_EQ(OnHostHeap(block), !c.startup);
		memory::Free(block);
		EXPECT_TRUE(g_cHeap.live.empty());
		EXPECT_TRUE(g_hostHeap.live.empty());
	}
}

// The table is never stored here, so every block of the four threads is a start-up block noted by
// the classic allocation at the same time.
TEST_F(ClassicMemory, StartUpBlocksOfSeveralThreadsAreEachNotedAndGivenBack)
{
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([t] {
			std::vector<void*> blocks;
			for (int i = 0; i < 300; ++i)
			{
				// Sizes run from 0 to 12. The thread number stands in as the line.
				blocks.push_back(memory::Alloc(i % 13, "thread.cpp", t));
				if (i % 3 == 2)
					blocks.back() = memory::Realloc(blocks.back(), 24);
				if (i % 4 == 3)
				{
					// For i = 4k + 3 this frees slot 2k + 1, a distinct slot each time and one
					// already filled. The slot is set to null, so the final loop's Free passes it
					// harmlessly.
					memory::Free(blocks[static_cast<std::size_t>(i / 2)]);
					blocks[static_cast<std::size_t>(i / 2)] = nullptr;
				}
			}
			for (void* block : blocks)
				memory::Free(block);
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(g_hostCalls, Strings{});
}

} // namespace
