/*
 * Keeps the host's weak references in one registry behind a mutex: a map from each watched object
 * to the caller words pointing at it, and a map from each word back to its object. Link and Unlink
 * keep the two maps in step. Add, Move and Copy relink a word, Remove unlinks it and zeroes it,
 * and ClearAllWeakReferences zeroes every word of an object that goes. Registration hands these
 * functions to the host's weak-reference service table.
 */
#include "weakrefs.h"

#include "dispatch.h"

#include <map>
#include <mutex>
#include <set>

namespace standin::weakrefs
{

using namespace ostrid;

namespace
{

struct Registry
{
	std::mutex mutex;
	// Mirrors byWeak: every word in an object's set has a byWeak entry naming that object.
	std::map<const void*, std::set<void**>> byObject;
	std::map<void**, const void*> byWeak;
	// Set by RefuseNextClear; the next clear consumes it.
	bool refuseNextClear = false;

	// Callers hold the mutex.
	void Unlink(void** weak)
	{
		auto found = byWeak.find(weak);
		if (found == byWeak.end())
			return;
		// Needs no end check, because a word in byWeak is always in its object's set.
		auto watched = byObject.find(found->second);
		watched->second.erase(weak);
		// An object with no words left loses its entry, so CountOf answers 0.
		if (watched->second.empty())
			byObject.erase(watched);
		byWeak.erase(found);
	}

	void Link(void** weak, const void* object)
	{
		// A word is relinked, not added twice; a null object leaves the word null and
		// unregistered.
		Unlink(weak);
		*weak = const_cast<void*>(object);
		if (object == nullptr)
			return;
		byObject[object].insert(weak);
		byWeak[weak] = object;
	}
};

Registry& registry()
{
	// Never deleted.
	static Registry* r = new Registry; // weak references may outlive the static destructors of a library
	return *r;
}

Bool HasWeakReferences(const void* object)
{
	return CountOf(object) != 0;
}

ErrorWord AddWeakReference(void* weak, const void* object)
{
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	r.Link(static_cast<void**>(weak), object);
	return nullptr;
}

void RemoveWeakReference(void* weak)
{
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	r.Unlink(static_cast<void**>(weak));
	*static_cast<void**>(weak) = nullptr;
}

void MoveWeakReference(Result<void>* out, void* destination, void* source)
{
	*out = {};
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	auto* from = static_cast<void**>(source);
	// Read before unlinking, since Unlink and the zeroing lose it; source ends null.
	const void* object = *from;
	r.Unlink(from);
	*from = nullptr;
	r.Link(static_cast<void**>(destination), object);
}

void CopyWeakReference(Result<void>* out, void* destination, const void* source)
{
	*out = {};
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	// The source stays registered, and both words now watch the object.
	r.Link(static_cast<void**>(destination), *static_cast<void* const*>(source));
}

Bool ClearAllWeakReferences(void* object)
{
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	if (r.refuseNextClear)
	{
		r.refuseNextClear = false;
		return false;
	}
	auto watched = r.byObject.find(object);
	if (watched == r.byObject.end())
		return true;
	for (void** weak : watched->second)
	{
		*weak = nullptr;
		// Only byWeak is erased inside the loop, so iterating the set stays valid.
		r.byWeak.erase(weak);
	}
	r.byObject.erase(watched);
	return true;
}

} // namespace

std::size_t CountOf(const void* object)
{
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	auto watched = r.byObject.find(object);
	return watched != r.byObject.end() ? watched->second.size() : 0;
}

void RefuseNextClear()
{
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	r.refuseNextClear = true;
}

} // namespace standin::weakrefs

namespace standin
{

void RegisterWeakReferenceMethods()
{
	using namespace weakrefs;
	STANDIN_IMPLEMENT(WeakRefServices, HasWeakReferences, HasWeakReferences);
	STANDIN_IMPLEMENT(WeakRefServices, AddWeakReference, AddWeakReference);
	STANDIN_IMPLEMENT(WeakRefServices, RemoveWeakReference, RemoveWeakReference);
	STANDIN_IMPLEMENT(WeakRefServices, MoveWeakReference, MoveWeakReference);
	STANDIN_IMPLEMENT(WeakRefServices, CopyWeakReference, CopyWeakReference);
	STANDIN_IMPLEMENT(WeakRefServices, ClearAllWeakReferences, ClearAllWeakReferences);
}

} // namespace standin
