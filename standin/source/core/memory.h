// The host allocator: every block has a counter word right in front of the address handed out (holding no reference
// when fresh), and the host keeps count of live blocks and bytes so that a test can check for leaks.
#pragma once

#include "ostrid/apibase.h"
#include "ostrid/sourcelocation.h"

#include <string>
#include <vector>

namespace standin::memory
{

using ostrid::Int;

void* Allocate(Int size, bool clear, const ostrid::SourceLocation* location);
void* Reallocate(void* block, Int size, const ostrid::SourceLocation* location);
// Frees a block of this allocator; a pointer it did not hand out is reported and left alone.
void Release(void* block);
// The size asked for, or -1 for a pointer this allocator did not hand out.
Int SizeOf(const void* block);
bool Owns(const void* block);

struct Counts
{
	Int blocks = 0;
	Int bytes = 0;
};
Counts Live();

// Allocations made so far (successful or failed).
Int AllocationCount();

// Allocations refused so far: those made to fail and those the system could not make. Lets a caller whose work
// failed tell a shortage of memory from other causes.
Int RefusedAllocations();

// The n-th allocation from now fails (1: the next one); 0 disarms.
void FailAllocation(Int n);
// Every allocation from the n-th on fails, until disarmed with FailAllocation(0).
void FailAllocationsFrom(Int n);
// Every allocation (or reallocation) of more than `bytes` fails, until lifted with 0: bounds the memory a test lets
// its code take, so that work which should never start fails at once rather than running long.
void FailAllocationsAbove(Int bytes);

// One line per live block: size and the location it was allocated at.
std::vector<std::string> DescribeLiveBlocks(Int limit);

// Pointers handed to Release that were not live blocks.
Int BadReleases();

} // namespace standin::memory
