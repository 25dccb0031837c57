// Weak references: the host watches objects for the module and clears the weak references to one when it goes. A
// weak reference is a word of the caller's storage that the host keeps pointing at the object, or null.
#pragma once

#include "interfaces.h"

namespace ostrid::WeakRefServices
{

inline ErrorWord AddWeakReference(void* weak, const void* object)
{
	return hostif::WeakRefServices::AddWeakReference(weak, object);
}

// Before binding, a start-up placeholder that does nothing holds this slot.
inline void RemoveWeakReference(void* weak)
{
	hostif::WeakRefServices::RemoveWeakReference(weak);
}

inline ErrorWord MoveWeakReference(void* destination, void* source)
{
	Result<void> result;
	hostif::WeakRefServices::MoveWeakReference(&result, destination, source);
	return result.error;
}

inline ErrorWord CopyWeakReference(void* destination, const void* source)
{
	Result<void> result;
	hostif::WeakRefServices::CopyWeakReference(&result, destination, source);
	return result.error;
}

// Clears every weak reference to the object; true when the object may be freed now.
inline Bool ClearAllWeakReferences(void* object)
{
	return hostif::WeakRefServices::ClearAllWeakReferences(object);
}

// Releases an object that may be weakly referenced, made in a block of the system interface's Alloc: only once the
// host has cleared the weak references are its members destroyed and its block freed. The caller's pointer becomes
// null either way.
template <typename T>
void FreeWeaklyReferenced(T*& object)
{
	T* taken = object;
	object = nullptr;
	if (taken != nullptr && ClearAllWeakReferences(taken))
	{
		taken->~T();
		hostif::System::Free(taken);
	}
}

} // namespace ostrid::WeakRefServices
