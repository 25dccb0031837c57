// The memory of the bridge-only builds (host generations 14000 to 19000): they carry no core framework, so every block
// comes from the classic allocation of the host table (general entries AllocClear, Realloc and Free).
//
// Until hld_main has stored the host table (static initialisers, for one), there is no host to ask: a block then
// comes from the C runtime heap, n + 8 bytes (9 when n is 0) with -1 in the first word and the caller's bytes behind
// it. Such start-up blocks are noted in a lock-protected set, and the set alone decides where a block goes back: a host
// block may hold -1 in the word in front of it as well, and the word in front of a host block is not ours to read.
//
// Every function may be called from any thread. The host's entries are called with the lock released.
#pragma once

#include "ostrid/apibase.h"
#include "ostrid/hosttypes.h"

#include <cstddef>

namespace hld::classicmemory
{

using ostrid::Char;
using ostrid::Int;
using ostrid::Int32;

// A block of size bytes, or null when there is no memory or the size is negative. The contents are unspecified (the
// host clears every block it hands out; a start-up block is left as the C heap gives it). File and line name the
// caller for the host's memory report.
void* Alloc(Int size, const Char* file, Int32 line);

// As Alloc, with the block zero-filled.
void* AllocClear(Int size, const Char* file, Int32 line);

// The block resized to size bytes, its contents kept up to the smaller size; a null block is allocated. On failure
// (null, or a negative size) the block is left as it was. A start-up block reallocated once the host table is stored
// moves to the host's heap: from then on every new block is the host's, and the start-up set drains.
void* Realloc(void* block, Int size);

// Gives a block back to the heap it came from; null does nothing. Before the host table is stored, a block that is not
// a start-up block has no owner to go to and is left alone.
void Free(void* block);

// Runs the destructor on the block, then frees it; null does nothing (the destructor is not run). Node data and the
// plug-in path record go this way.
void FreeWithDestructor(void* block, ostrid::DestructorCallback destructor);

// The C runtime heap the start-up blocks and their set come from.
struct CHeap
{
	void* (*allocate)(std::size_t bytes);
	void* (*reallocate)(void* block, std::size_t bytes);
	void (*release)(void* block);
};

// Puts another C heap in place of the current one and answers the one it replaced; tests watch and fail the C heap
// through it. Only while no start-up block is live.
CHeap ReplaceCHeap(CHeap heap);

} // namespace hld::classicmemory
