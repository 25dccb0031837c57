// Counter words: every host-allocated object carries a 64-bit word right in front of the address the module holds.
// One reference counts 16; the low four bits belong to the host's allocator.
#pragma once

#include "apibase.h"

namespace ostrid
{

inline constexpr UInt64 REFERENCE_UNIT = 16;
// Below this the holder is the only owner and may change the object in place.
inline constexpr UInt64 WRITABLE_LIMIT = 24;
// A release that finds a value below this has dropped the last reference.
inline constexpr UInt64 LAST_REFERENCE_LIMIT = 32;
// Written on objects kept for the module's whole life; never writable, never freed.
inline constexpr UInt64 PERSISTENT_COUNTER = 0x3ffffffffffffff0ULL;

inline UInt64* CounterWordOf(const void* object)
{
	return reinterpret_cast<UInt64*>(const_cast<void*>(object)) - 1;
}

inline UInt64 ReadCounter(const void* object)
{
	return __atomic_load_n(CounterWordOf(object), __ATOMIC_ACQUIRE);
}

inline void AddReference(const void* object)
{
	__atomic_fetch_add(CounterWordOf(object), REFERENCE_UNIT, __ATOMIC_RELAXED);
}

// Drops one reference; true when it was the last one and the caller must free the object.
inline Bool DropReference(const void* object)
{
	return __atomic_fetch_sub(CounterWordOf(object), REFERENCE_UNIT, __ATOMIC_ACQ_REL) < LAST_REFERENCE_LIMIT;
}

inline Bool IsWritableInPlace(const void* object)
{
	return ReadCounter(object) < WRITABLE_LIMIT;
}

// Plain store, only on an object no other thread can see yet.
inline void SetCounter(const void* object, UInt64 value)
{
	*CounterWordOf(object) = value;
}

// Make-writable, the same steps for every counted kind. Kind supplies
//   static void* Copy(const void* shared)   a private copy, or null on failure
//   static void* NewEmpty()                 an empty object for a null reference, or null (none for this kind)
//   static void Release(void* object)       drop one reference, free at the last
// Returns the private object, or null when none could be made; with clearOnFailure the target then becomes null
// and loses its old reference, otherwise it stays as it was.
template <typename Kind>
void* MakeWritable(void*& target, Bool clearOnFailure)
{
	void* current = target;
	if (current != nullptr && IsWritableInPlace(current))
		return current;

	void* fresh = current != nullptr ? Kind::Copy(current) : Kind::NewEmpty();
	if (fresh != nullptr || clearOnFailure)
	{
		if (fresh != nullptr)
			SetCounter(fresh, REFERENCE_UNIT);
		target = fresh;
		if (current != nullptr)
			Kind::Release(current);
	}
	return fresh;
}

} // namespace ostrid
