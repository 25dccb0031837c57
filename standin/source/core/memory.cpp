#include "memory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace standin::memory
{

namespace
{

constexpr ostrid::UInt64 LIVE_TAG = 0x4c495645424c4f43ULL;  // marks a header of a live block
constexpr ostrid::UInt64 FREED_TAG = 0x4652454544424c4bULL; // marks one that was released

// Header in front of every block. Live blocks are chained in a list, so that tracking costs no allocation of its
// own; the counter word the framework sees at address - 8 comes last. The location's file name is the host's own
// copy (see FileNames): its text may live in a library that is unloaded before the leak check reads it. The header
// is kept to 64 bytes, so that a small block with its header stays among the sizes the C runtime recycles fastest.
struct alignas(16) Header
{
	Header* previous;
	Header* next;
	Int size;
	Int line;
	ostrid::UInt64 tag;
	const char* file;
	ostrid::UInt64 unused;
	ostrid::UInt64 counter;
};
static_assert(sizeof(Header) == 64);
static_assert(offsetof(Header, counter) == sizeof(Header) - 8);

// Bare file names kept longer than any library: every location's name is copied once, on its first allocation, and
// each header points at the copy. Names are cut to this many characters.
constexpr size_t FILE_NAME_LIMIT = 47;

// Large blocks that were released are kept for the next allocation of about their size, as a host's pools would
// keep them: a generator that rebuilds its object on every pass then writes into memory it already has instead of
// having the system map fresh pages for every array. A kept block is no live block: it is out of the counts and the
// list, and its header is marked freed. Under the address sanitizer nothing is kept, so that it still sees every
// use of a released block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KEEPING = false;
#else
constexpr bool KEEPING = true;
#endif
constexpr size_t KEPT_BLOCKS = 8;
constexpr size_t KEPT_MINIMUM = size_t{1} << 20;   // smaller blocks go straight back to the system allocator
constexpr size_t KEPT_TOTAL = size_t{512} << 20;   // at most this many bytes kept in all

struct KeptBlock
{
	Header* header = nullptr;
	size_t capacity = 0; // bytes of the system block, header included
};

// The lock around the allocator's state. Every allocation and release takes it, and holds it only for a few list
// and count updates and the C runtime's call, so a waiting thread spins (yielding its time slice) rather than
// sleeping in the kernel; taken alone it costs one atomic exchange, a fraction of a system mutex.
class SpinLock
{
public:
	void lock()
	{
		while (_held.exchange(true, std::memory_order_acquire))
			while (_held.load(std::memory_order_relaxed))
				std::this_thread::yield();
	}
	void unlock() { _held.store(false, std::memory_order_release); }

private:
	std::atomic<bool> _held{false};
};

struct State
{
	SpinLock mutex;
	std::array<KeptBlock, KEPT_BLOCKS> kept{};
	size_t keptBytes = 0;
	Header live{}; // the list's anchor: live.next is the most recent block
	Int blocks = 0;
	Int bytes = 0;
	Int allocations = 0;
	Int failAt = 0;
	bool failFromThereOn = false;
	Int sizeLimit = 0;
	Int refused = 0;
	Int badReleases = 0;
	std::unordered_set<std::string_view> fileNames; // views of copies that are never freed

	State() { live.previous = live.next = &live; }
};

State& state()
{
	static State* s = new State; // outlives every static destructor of a loaded library
	return *s;
}

bool ShouldFail(State& s, Int size)
{
	++s.allocations;
	if (s.sizeLimit > 0 && size > s.sizeLimit)
	{
		++s.refused;
		return true;
	}
	if (s.failAt == 0 || s.allocations != s.failAt)
		return false;
	s.failAt = s.failFromThereOn ? s.allocations + 1 : 0;
	++s.refused;
	return true;
}

Header* HeaderOf(const void* block)
{
	return reinterpret_cast<Header*>(const_cast<void*>(block)) - 1;
}

// A pointer this allocator handed out and has not taken back.
Header* LiveHeader(const void* block)
{
	if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(Header) != 0)
		return nullptr;
	Header* header = HeaderOf(block);
	return header->tag == LIVE_TAG ? header : nullptr;
}

// The host's copy of a location's bare file name (after the last '/', else after the last '\\', cut to the limit).
// Every allocation names its location, so the path is searched with the library's string routines rather than
// character by character. A name that cannot be copied reads "?".
const char* FileNameOf(State& s, const char* path)
{
	const size_t length = std::strlen(path);
	const char* bare = path;
	if (const void* slash = memrchr(path, '/', length); slash != nullptr)
		bare = static_cast<const char*>(slash) + 1;
	else if (const void* backslash = memrchr(path, '\\', length); backslash != nullptr)
		bare = static_cast<const char*>(backslash) + 1;
	const std::string_view name(bare, std::min(length - static_cast<size_t>(bare - path), FILE_NAME_LIMIT));
	if (const auto found = s.fileNames.find(name); found != s.fileNames.end())
		return found->data();
	char* copy = static_cast<char*>(std::malloc(name.size() + 1));
	if (copy == nullptr)
		return "?";
	std::memcpy(copy, name.data(), name.size());
	copy[name.size()] = 0;
	s.fileNames.insert(std::string_view(copy, name.size()));
	return copy;
}

// `file` is the host's copy of the name (FileNameOf).
void Link(State& s, Header* header, Int size, Int line, const char* file)
{
	header->size = size;
	header->line = line;
	header->tag = LIVE_TAG;
	header->file = file;
	header->next = s.live.next;
	header->previous = &s.live;
	s.live.next->previous = header;
	s.live.next = header;
	++s.blocks;
	s.bytes += size;
}

void Unlink(State& s, Header* header)
{
	header->previous->next = header->next;
	header->next->previous = header->previous;
	header->tag = FREED_TAG;
	--s.blocks;
	s.bytes -= header->size;
}

// A kept block of exactly `total` bytes, header included, taken out of the kept ones; null for none. Only exact
// sizes are reused, so a block's size always tells its capacity.
Header* TakeKept(State& s, size_t total)
{
	if (!KEEPING || total < KEPT_MINIMUM)
		return nullptr;
	for (size_t k = 0; k < s.kept.size() && s.kept[k].header != nullptr; ++k)
	{
		if (s.kept[k].capacity != total)
			continue;
		Header* header = s.kept[k].header;
		s.keptBytes -= total;
		for (size_t next = k + 1; next < s.kept.size(); ++next)
			s.kept[next - 1] = s.kept[next];
		s.kept.back() = KeptBlock{};
		return header;
	}
	return nullptr;
}

// Keeps a released block when it is large and there is room, or gives it back to the system.
void Discard(State& s, Header* header, size_t capacity)
{
	if (KEEPING && capacity >= KEPT_MINIMUM && capacity <= KEPT_TOTAL)
	{
		// Room is made by dropping the oldest kept blocks, which sit at the front.
		size_t used = 0;
		for (const KeptBlock& block : s.kept)
			used += block.header != nullptr ? 1 : 0;
		while (used > 0 && (used == s.kept.size() || s.keptBytes + capacity > KEPT_TOTAL))
		{
			std::free(s.kept[0].header);
			s.keptBytes -= s.kept[0].capacity;
			for (size_t k = 1; k < s.kept.size(); ++k)
				s.kept[k - 1] = s.kept[k];
			s.kept.back() = KeptBlock{};
			--used;
		}
		// Kept blocks are packed at the front, oldest first.
		size_t slot = 0;
		while (slot < s.kept.size() && s.kept[slot].header != nullptr)
			++slot;
		if (slot < s.kept.size())
		{
			s.kept[slot] = KeptBlock{header, capacity};
			s.keptBytes += capacity;
			return;
		}
	}
	std::free(header);
}

void ReportBadRelease(State& s, const void* block)
{
	++s.badReleases;
	std::fprintf(stderr, "stand-in: free of a pointer the host did not allocate (%p)\n", block);
}

} // namespace

void* Allocate(Int size, bool clear, const ostrid::SourceLocation* location)
{
	if (size < 0)
		return nullptr;
	State& s = state();
	std::lock_guard lock(s.mutex);
	if (ShouldFail(s, size))
		return nullptr;
	const size_t total = sizeof(Header) + static_cast<size_t>(size);
	auto* header = TakeKept(s, total);
	if (header != nullptr)
	{
		if (clear)
			std::memset(header + 1, 0, static_cast<size_t>(size));
	}
	else
	{
		header = static_cast<Header*>(clear ? std::calloc(1, total) : std::malloc(total));
		if (header == nullptr)
		{
			++s.refused;
			return nullptr;
		}
	}
	header->counter = 0;
	Link(s, header, size, location != nullptr ? location->line : 0,
		 FileNameOf(s, location != nullptr && location->file != nullptr ? location->file : "?"));
	return header + 1;
}

void* Reallocate(void* block, Int size, const ostrid::SourceLocation* location)
{
	if (block == nullptr)
		return Allocate(size, false, location);
	State& s = state();
	std::lock_guard lock(s.mutex);
	Header* old = LiveHeader(block);
	if (old == nullptr)
	{
		ReportBadRelease(s, block);
		return nullptr;
	}
	if (size < 0 || ShouldFail(s, size))
		return nullptr;
	// Without a location of its own the block keeps the one it was allocated at, name as the host holds it; a block
	// that cannot be moved stays as it was, location included.
	const Int line = location != nullptr ? location->line : old->line;
	const char* file =
		location == nullptr ? old->file : FileNameOf(s, location->file != nullptr ? location->file : "?");
	Unlink(s, old);
	auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + static_cast<size_t>(size)));
	if (header == nullptr)
	{
		Link(s, old, old->size, old->line, old->file);
		++s.refused;
		return nullptr;
	}
	Link(s, header, size, line, file);
	return header + 1;
}

void Release(void* block)
{
	if (block == nullptr)
		return;
	State& s = state();
	std::lock_guard lock(s.mutex);
	Header* header = LiveHeader(block);
	if (header == nullptr)
	{
		ReportBadRelease(s, block);
		return;
	}
	Unlink(s, header);
	Discard(s, header, sizeof(Header) + static_cast<size_t>(header->size));
}

Int SizeOf(const void* block)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	const Header* header = LiveHeader(block);
	return header != nullptr ? header->size : -1;
}

bool Owns(const void* block)
{
	return SizeOf(block) >= 0;
}

Counts Live()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return Counts{s.blocks, s.bytes};
}

Int AllocationCount()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.allocations;
}

Int RefusedAllocations()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.refused;
}

void FailAllocation(Int n)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	s.failAt = n > 0 ? s.allocations + n : 0;
	s.failFromThereOn = false;
}

void FailAllocationsFrom(Int n)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	s.failAt = n > 0 ? s.allocations + n : 0;
	s.failFromThereOn = n > 0;
}

void FailAllocationsAbove(Int bytes)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	s.sizeLimit = bytes > 0 ? bytes : 0;
}

std::vector<std::string> DescribeLiveBlocks(Int limit)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	std::vector<std::string> lines;
	for (const Header* header = s.live.next; header != &s.live && static_cast<Int>(lines.size()) < limit;
		 header = header->next)
	{
		char line[128];
		std::snprintf(line, sizeof(line), "%lld bytes from %s(%lld)", static_cast<long long>(header->size),
					  header->file, static_cast<long long>(header->line));
		lines.emplace_back(line);
	}
	return lines;
}

Int BadReleases()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.badReleases;
}

} // namespace standin::memory

// ---- the system interface's allocation methods, and the classic allocation entries ----

#include "dispatch.h"
#include "tables.h"

namespace standin
{

namespace
{

using ostrid::SourceLocation;
using ostrid::Int;

void* SystemAlloc(Int size, const SourceLocation& location)
{
	return memory::Allocate(size, false, &location);
}

void* SystemAllocClear(Int size, const SourceLocation& location)
{
	return memory::Allocate(size, true, &location);
}

void* SystemRealloc(void* block, Int size, const SourceLocation& location)
{
	return memory::Reallocate(block, size, &location);
}

void SystemFree(void* block)
{
	memory::Release(block);
}

Int SystemGetAllocSize(const void* block)
{
	return memory::SizeOf(block);
}

// Runs the destructor, then releases the memory.
void SystemFreeWithDestructor(void* object, ostrid::DestructorCallback destructor)
{
	if (object == nullptr)
		return;
	if (destructor != nullptr)
		destructor(object);
	memory::Release(object);
}

// The classic allocation of the bridge-only generations' table, counted with every other block of the host.
void* ClassicAllocClear(Int size, const ostrid::Char* file, ostrid::Int32 line)
{
	const SourceLocation location{file, line, nullptr};
	return memory::Allocate(size, true, &location);
}

void* ClassicRealloc(void* block, Int size)
{
	return memory::Reallocate(block, size, nullptr);
}

void ClassicFree(void* block)
{
	memory::Release(block);
}

} // namespace

void RegisterClassicMemoryEntries()
{
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, AllocClear, ClassicAllocClear);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, Realloc, ClassicRealloc);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, Free, ClassicFree);
}

void RegisterMemoryMethods()
{
	STANDIN_IMPLEMENT(System, Alloc, SystemAlloc);
	STANDIN_IMPLEMENT(System, AllocClear, SystemAllocClear);
	STANDIN_IMPLEMENT(System, Realloc, SystemRealloc);
	STANDIN_IMPLEMENT(System, Free, SystemFree);
	STANDIN_IMPLEMENT(System, GetAllocSize, SystemGetAllocSize);
	STANDIN_IMPLEMENT(System, FreeWithDestructorI, SystemFreeWithDestructor);
}

} // namespace standin
