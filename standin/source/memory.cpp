#include "memory.h"

#include "ostrid/id.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace standin::memory
{

namespace
{

// The location is copied: its text may live in a library that is unloaded before the leak check reads it.
struct BlockInfo
{
	Int size;
	Int line;
	char file[56];
};

// Header in front of every block: the size, then the counter word that the framework sees at address - 8.
struct alignas(16) Header
{
	Int size;
	ostrid::UInt64 counter;
};
static_assert(sizeof(Header) == 16);

struct State
{
	std::mutex mutex;
	std::unordered_map<const void*, BlockInfo> live;
	Int bytes = 0;
	Int allocations = 0;
	Int failAt = 0;
	bool failFromThereOn = false;
	Int badReleases = 0;
};

State& state()
{
	static State* s = new State; // outlives every static destructor of a loaded library
	return *s;
}

bool ShouldFail(State& s)
{
	++s.allocations;
	if (s.failAt == 0)
		return false;
	if (s.allocations == s.failAt)
	{
		if (!s.failFromThereOn)
			s.failAt = 0;
		else
			s.failAt = s.allocations + 1;
		return true;
	}
	return false;
}

void* Track(State& s, Header* header, Int size, const ostrid::SourceLocation* location)
{
	header->size = size;
	header->counter = 0;
	void* block = header + 1;
	BlockInfo& info = s.live[block];
	info.size = size;
	info.line = location != nullptr ? location->line : 0;
	const char* file = location != nullptr && location->file != nullptr ? ostrid::BareFileName(location->file) : "?";
	std::strncpy(info.file, file, sizeof(info.file) - 1);
	info.file[sizeof(info.file) - 1] = 0;
	s.bytes += size;
	return block;
}

} // namespace

void* Allocate(Int size, bool clear, const ostrid::SourceLocation* location)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	if (size < 0 || ShouldFail(s))
		return nullptr;
	const size_t total = sizeof(Header) + static_cast<size_t>(size);
	auto* header = static_cast<Header*>(clear ? std::calloc(1, total) : std::malloc(total));
	if (header == nullptr)
		return nullptr;
	return Track(s, header, size, location);
}

void* Reallocate(void* block, Int size, const ostrid::SourceLocation* location)
{
	if (block == nullptr)
		return Allocate(size, false, location);
	State& s = state();
	std::lock_guard lock(s.mutex);
	auto found = s.live.find(block);
	if (found == s.live.end())
	{
		++s.badReleases;
		return nullptr;
	}
	if (size < 0 || ShouldFail(s))
		return nullptr;
	Header* old = static_cast<Header*>(block) - 1;
	auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + static_cast<size_t>(size)));
	if (header == nullptr)
		return nullptr;
	s.bytes -= found->second.size;
	s.live.erase(found);
	const ostrid::UInt64 counter = header->counter;
	void* moved = Track(s, header, size, location);
	header->counter = counter;
	return moved;
}

void Release(void* block)
{
	if (block == nullptr)
		return;
	State& s = state();
	std::lock_guard lock(s.mutex);
	auto found = s.live.find(block);
	if (found == s.live.end())
	{
		++s.badReleases;
		std::fprintf(stderr, "stand-in: free of a pointer the host did not allocate (%p)\n", block);
		return;
	}
	s.bytes -= found->second.size;
	s.live.erase(found);
	std::free(static_cast<Header*>(block) - 1);
}

Int SizeOf(const void* block)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	auto found = s.live.find(block);
	return found == s.live.end() ? -1 : found->second.size;
}

bool Owns(const void* block)
{
	return SizeOf(block) >= 0;
}

Counts Live()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return Counts{static_cast<Int>(s.live.size()), s.bytes};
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
	for (const auto& [block, info] : s.live)
	{
		if (static_cast<Int>(lines.size()) >= limit)
			break;
		char line[512];
		std::snprintf(line, sizeof(line), "%lld bytes from %s(%lld)", static_cast<long long>(info.size),
					  info.file, static_cast<long long>(info.line));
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
