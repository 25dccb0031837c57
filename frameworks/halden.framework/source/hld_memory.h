// The host allocator of this build's generation, for bridge code that every generation carries: the core's in the
// builds with the core framework, the classic allocation of the host table in the bridge-only ones.
#pragma once

#include "hld_classicmemory.h"
#include "hld_generations.h"
#include "ostrid/interfaces.h"
#include "ostrid/sourcelocation.h"

namespace hld::memory
{

inline constexpr bool CLASSIC = generations::THIS_GENERATION.runtime == generations::Runtime::BRIDGE_ONLY;

// A zero-filled block charged to `location`, or null when the host has no memory.
inline void* AllocClear(ostrid::Int size, const ostrid::SourceLocation& location)
{
	if constexpr (CLASSIC)
		return classicmemory::AllocClear(size, location.file, static_cast<ostrid::Int32>(location.line));
	else
		return ostrid::hostif::System::AllocClear(size, location);
}

// Runs the destructor on the block, then frees it; null does nothing.
inline void FreeWithDestructor(void* block, ostrid::DestructorCallback destructor)
{
	if constexpr (CLASSIC)
		classicmemory::FreeWithDestructor(block, destructor);
	else
		ostrid::hostif::System::FreeWithDestructorI(block, destructor);
}

} // namespace hld::memory
