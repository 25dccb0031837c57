/*
 * Tracks every block the host allocates for plug-ins by putting a 96-byte header in front of it
 * and linking that header into one list anchored in a process-wide State. Live block and byte
 * counts, the listing of live blocks, and the test of whether a pointer was handed out all come
 * from these headers. For tests, allocation can be made to fail on a chosen attempt. The system
 * interface's allocation methods at the end route to Allocate, Reallocate, Release and SizeOf, and
 * each of these takes the single State mutex.
 */
#include "memory.h"

#include "ostrid/id.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin::memory
{

namespace
{

constexpr ostrid::UInt64 LIVE_TAG = 0x4c495645424c4f43ULL;  // marks a header of a live block
constexpr ostrid::UInt64 FREED_TAG = 0x4652454544424c4bULL; // marks one that was released

// Header in front of every block. Live blocks are chained in a list, so that tracking costs no allocation of its
// own; the counter word the framework sees at address - 8 comes last. The location is copied: its text may live in
// a library that is unloaded before the leak check reads it.
struct alignas(16) Header
{
	Header* previous;
	Header* next;
	Int size;
	Int line;
	ostrid::UInt64 tag;
	char file[48];
	ostrid::UInt64 counter;
};
// 96 is a multiple of 16, so the pointer handed out after the header keeps the alignment of the
// block it came from; LiveHeader's alignment test relies on this.
static_assert(sizeof(Header) == 96);
static_assert(offsetof(Header, counter) == sizeof(Header) - 8);

struct State
{
	std::mutex mutex;
	Header live{}; // the list's anchor: live.next is the most recent block
	Int blocks = 0;
	Int bytes = 0;
	Int allocations = 0;
	// failAt is the attempt number that fails, counted over all attempts so far; 0 turns failing
	// off. failFromThereOn makes every later attempt fail as well.
	Int failAt = 0;
	bool failFromThereOn = false;
	Int badReleases = 0;

	State() { live.previous = live.next = &live; }
};

State& state()
{
	static State* s = new State; // outlives every static destructor of a loaded library
	return *s;
}

// Every attempt is counted, including failed ones. Example: with allocations at 10,
// FailAllocation(3) sets failAt to 13, so the 13th attempt fails and failAt drops to 0. When
// failing from there on, failAt moves to 14 instead, and each later call moves it one step
// further.
bool ShouldFail(State& s)
{
	++s.allocations;
	if (s.failAt == 0 || s.allocations != s.failAt)
		return false;
	s.failAt = s.failFromThereOn ? s.allocations + 1 : 0;
	return true;
}

Header* HeaderOf(const void* block)
{
	return reinterpret_cast<Header*>(const_cast<void*>(block)) - 1;
}

// A pointer this allocator handed out and has not taken back.
Header* LiveHeader(const void* block)
{
	// A misaligned pointer is refused before its header is read. Otherwise the tag decides, so a
	// released block, whose tag is FREED_TAG, does not count as live.
	if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(Header) != 0)
		return nullptr;
	Header* header = HeaderOf(block);
	return header->tag == LIVE_TAG ? header : nullptr;
}

void Link(State& s, Header* header, Int size, const ostrid::SourceLocation* location)
{
	header->size = size;
	header->line = location != nullptr ? location->line : 0;
	header->tag = LIVE_TAG;
	const char* file = location != nullptr && location->file != nullptr ? ostrid::BareFileName(location->file) : "?";
	const size_t length = strnlen(file, sizeof(header->file) - 1);
	std::memcpy(header->file, file, length);
	header->file[length] = 0;
	// New blocks go right after the anchor, so DescribeLiveBlocks lists the most recent block
	// first.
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
	// The FREED tag makes LiveHeader reject this pointer afterwards, so a second release is
	// counted as a bad release.
	header->tag = FREED_TAG;
	--s.blocks;
	s.bytes -= header->size;
}

void ReportBadRelease(State& s, const void* block)
{
	++s.badReleases;
	std::fprintf(stderr, "stand-in: free of a pointer the host did not allocate (%p)\n", block);
}

} // namespace

void* Allocate(Int size, bool clear, const ostrid::SourceLocation* location)
{
	// A negative size fails without counting as an allocation attempt.
	if (size < 0)
		return nullptr;
	State& s = state();
	std::lock_guard lock(s.mutex);
	if (ShouldFail(s))
		return nullptr;
	const size_t total = sizeof(Header) + static_cast<size_t>(size);
	auto* header = static_cast<Header*>(clear ? std::calloc(1, total) : std::malloc(total));
	if (header == nullptr)
		return nullptr;
	header->counter = 0;
	Link(s, header, size, location);
	return header + 1;
}

void* Reallocate(void* block, Int size, const ostrid::SourceLocation* location)
{
	// A null block behaves like Allocate and counts one attempt there.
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
	// A negative size or an injected failure returns null and leaves the old block linked and
	// untouched.
	if (size < 0 || ShouldFail(s))
		return nullptr;
	// The header is unlinked before realloc because realloc may move it, which would leave its
	// neighbours pointing at the old address. If realloc fails, the header is linked back with its
	// old size.
	Unlink(s, old);
	auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + static_cast<size_t>(size)));
	if (header == nullptr)
	{
		Link(s, old, old->size, location);
		return nullptr;
	}
	Link(s, header, size, location);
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
		// A pointer that is unknown or already released is counted and reported, and never passed
		// to free.
		ReportBadRelease(s, block);
		return;
	}
	Unlink(s, header);
	std::free(header);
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

void FailAllocation(Int n)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	// n counts from the next attempt: n = 1 fails the very next allocation, and n <= 0 turns
	// failing off.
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

std::vector<std::string> DescribeLiveBlocks(Int limit)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	std::vector<std::string> lines;
	// The walk starts at the most recent block and stops after limit lines. Anything too long for
	// the 128-byte line is truncated.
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

// ---- the system interface's allocation methods ----

#include "dispatch.h"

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
	// With a null destructor, only the memory is released.
	if (destructor != nullptr)
		destructor(object);
	memory::Release(object);
}

} // namespace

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
