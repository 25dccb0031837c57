#include "hld_classicmemory.h"

#include "hldos_generations.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace hld::classicmemory
{

static_assert(generations::THIS_GENERATION.runtime == generations::Runtime::BRIDGE_ONLY,
			  "the classic allocation is the memory of the bridge-only generations");

// The general entries of this build's generation.
namespace host = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions;

namespace
{

// The word in front of a start-up block holds -1, as these builds lay such a block out; nothing reads it to decide
// where a block goes, since a host block can hold -1 there as well. The size a start-up block of n bytes takes from
// the C heap follows.
constexpr Int STARTUP_MARK = -1;
constexpr Int STARTUP_HEADER = 8;
constexpr Int STARTUP_LARGEST = PTRDIFF_MAX - STARTUP_HEADER;

std::size_t StartupBytes(Int size)
{
	return size == 0 ? STARTUP_HEADER + 1 : static_cast<std::size_t>(size + STARTUP_HEADER);
}

// Where the host's report places the blocks Realloc allocates itself (a null block, a start-up block that moves).
constexpr const Char* REALLOC_FILE = "frameworks/halden.framework/source/hld_classicmemory.cpp";

void* CAllocate(std::size_t bytes)
{
	return std::malloc(bytes);
}

void* CReallocate(void* block, std::size_t bytes)
{
	return std::realloc(block, bytes);
}

void CRelease(void* block)
{
	std::free(block);
}

CHeap g_cHeap{&CAllocate, &CReallocate, &CRelease};

// A live start-up block: the address handed out and the size asked for.
struct StartupBlock
{
	std::uintptr_t address;
	Int size;
};

// The live start-up blocks, sorted by address, in an array from the C heap that is given back once it is empty.
std::mutex g_lock;
StartupBlock* g_blocks = nullptr;
Int g_capacity = 0;
std::atomic<Int> g_live{0};

std::uintptr_t AddressOf(const void* block)
{
	return reinterpret_cast<std::uintptr_t>(block);
}

StartupBlock* Position(std::uintptr_t address)
{
	return std::lower_bound(g_blocks, g_blocks + g_live.load(std::memory_order_relaxed), address,
							[](const StartupBlock& entry, std::uintptr_t key) { return entry.address < key; });
}

// The entry of this start-up block, or null; the lock is held.
StartupBlock* Find(const void* block)
{
	StartupBlock* end = g_blocks + g_live.load(std::memory_order_relaxed);
	StartupBlock* entry = Position(AddressOf(block));
	return entry != end && entry->address == AddressOf(block) ? entry : nullptr;
}

// Puts an entry in its place; the set has room for it. The lock is held.
void Place(std::uintptr_t address, Int size)
{
	const Int live = g_live.load(std::memory_order_relaxed);
	StartupBlock* entry = Position(address);
	std::memmove(entry + 1, entry, static_cast<std::size_t>(g_blocks + live - entry) * sizeof(StartupBlock));
	*entry = {address, size};
	g_live.store(live + 1, std::memory_order_release);
}

// Takes an entry out, keeping the set's room. The lock is held.
void Unlink(StartupBlock* entry)
{
	const Int live = g_live.load(std::memory_order_relaxed) - 1;
	std::memmove(entry, entry + 1, static_cast<std::size_t>(g_blocks + live - entry) * sizeof(StartupBlock));
	g_live.store(live, std::memory_order_release);
}

// Notes a start-up block; false when the set cannot grow. The lock is held.
bool Insert(const void* block, Int size)
{
	if (g_live.load(std::memory_order_relaxed) == g_capacity)
	{
		const Int capacity = g_capacity == 0 ? 16 : 2 * g_capacity;
		void* grown = g_cHeap.reallocate(g_blocks, static_cast<std::size_t>(capacity) * sizeof(StartupBlock));
		if (grown == nullptr)
			return false;
		g_blocks = static_cast<StartupBlock*>(grown);
		g_capacity = capacity;
	}
	Place(AddressOf(block), size);
	return true;
}

// Forgets a start-up block, and gives the set back to the C heap once it is empty. The lock is held.
void Remove(StartupBlock* entry)
{
	Unlink(entry);
	if (g_live.load(std::memory_order_relaxed) == 0)
	{
		g_cHeap.release(g_blocks);
		g_blocks = nullptr;
		g_capacity = 0;
	}
}

Char* BaseOf(void* block)
{
	return static_cast<Char*>(block) - STARTUP_HEADER;
}

void* StartupAlloc(Int size, bool clear)
{
	if (size > STARTUP_LARGEST)
		return nullptr;
	Char* base = static_cast<Char*>(g_cHeap.allocate(StartupBytes(size)));
	if (base == nullptr)
		return nullptr;
	std::memcpy(base, &STARTUP_MARK, sizeof STARTUP_MARK);
	Char* block = base + STARTUP_HEADER;
	if (clear)
		std::memset(block, 0, static_cast<std::size_t>(size));
	{
		std::lock_guard<std::mutex> lock(g_lock);
		if (Insert(block, size))
			return block;
	}
	g_cHeap.release(base);
	return nullptr;
}

void* Allocate(Int size, const Char* file, Int32 line, bool clear)
{
	if (size < 0)
		return nullptr;
	if (t_HLDOS == nullptr)
		return StartupAlloc(size, clear);
	return host::AllocClear(size, file, line);
}

// A start-up block resized on the C heap, before the host table is stored; null for any other block, which has no
// owner yet.
void* StartupRealloc(void* block, Int size)
{
	if (size > STARTUP_LARGEST)
		return nullptr;
	std::lock_guard<std::mutex> lock(g_lock);
	StartupBlock* entry = Find(block);
	if (entry == nullptr)
		return nullptr;
	Char* base = static_cast<Char*>(g_cHeap.reallocate(BaseOf(block), StartupBytes(size)));
	if (base == nullptr)
		return nullptr;
	Unlink(entry);
	Place(AddressOf(base + STARTUP_HEADER), size);
	return base + STARTUP_HEADER;
}

// A start-up block moved to the host's heap. The block stays as it was when the host has no memory.
void* MoveToHost(void* block, Int size)
{
	Int oldSize = 0;
	{
		std::lock_guard<std::mutex> lock(g_lock);
		const StartupBlock* entry = Find(block);
		if (entry == nullptr)
			return nullptr;
		oldSize = entry->size;
	}
	void* moved = host::AllocClear(size, REALLOC_FILE, __LINE__);
	if (moved == nullptr)
		return nullptr;
	std::memcpy(moved, block, static_cast<std::size_t>(std::min(oldSize, size)));
	Free(block);
	return moved;
}

bool IsStartupBlock(const void* block)
{
	if (g_live.load(std::memory_order_acquire) == 0)
		return false;
	std::lock_guard<std::mutex> lock(g_lock);
	return Find(block) != nullptr;
}

} // namespace

void* Alloc(Int size, const Char* file, Int32 line)
{
	return Allocate(size, file, line, false);
}

void* AllocClear(Int size, const Char* file, Int32 line)
{
	return Allocate(size, file, line, true);
}

void* Realloc(void* block, Int size)
{
	if (block == nullptr)
		return Allocate(size, REALLOC_FILE, __LINE__, false);
	if (size < 0)
		return nullptr;
	if (t_HLDOS == nullptr)
		return StartupRealloc(block, size);
	if (IsStartupBlock(block))
		return MoveToHost(block, size);
	return host::Realloc(block, size);
}

void Free(void* block)
{
	if (block == nullptr)
		return;
	if (g_live.load(std::memory_order_acquire) != 0)
	{
		std::unique_lock<std::mutex> lock(g_lock);
		if (StartupBlock* entry = Find(block))
		{
			Remove(entry);
			lock.unlock();
			g_cHeap.release(BaseOf(block));
			return;
		}
	}
	if (t_HLDOS != nullptr)
		host::Free(block);
}

void FreeWithDestructor(void* block, ostrid::DestructorCallback destructor)
{
	if (block == nullptr)
		return;
	destructor(block);
	Free(block);
}

CHeap ReplaceCHeap(CHeap heap)
{
	std::lock_guard<std::mutex> lock(g_lock);
	CHeap previous = g_cHeap;
	g_cHeap = heap;
	return previous;
}

} // namespace hld::classicmemory
