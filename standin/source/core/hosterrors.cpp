/*
 * Keeps the host's shared error objects, each thread's current error and the interned ids. Shared
 * errors, one per declaration id, are made through the ErrorObjects maker that SetErrorObjects
 * installs, and are kept for the process. Each thread's current error holds one host reference; it
 * is replaced through the two SetCurrentError methods and released wholesale by
 * ClearCurrentErrors. Interned ids are allocated blocks, one per id text, holding a copy of the
 * text and counted by references. RegisterErrorMethods puts four System methods into the interface
 * table.
 */
#include "hosterrors.h"

#include "dispatch.h"
#include "memory.h"
#include "ostrid/refcount.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace standin
{

using namespace ostrid;

namespace
{

// The release store and acquire loads ensure that a thread which sees the pointer also sees the
// object it points to.
std::atomic<const ErrorObjects*> g_objects{nullptr};

// The error objects' maker. The values install it when their methods are registered, as the host's interfaces are
// built: an error asked for before then builds them first.
const ErrorObjects& Objects()
{
	const ErrorObjects* objects = g_objects.load(std::memory_order_acquire);
	if (objects == nullptr)
	{
		// Building the interfaces runs the areas' registrations, which install the maker; the
		// second load picks it up.
		HostInterfaces();
		objects = g_objects.load(std::memory_order_acquire);
	}
	return *objects;
}

} // namespace

void SetErrorObjects(const ErrorObjects* objects)
{
	g_objects.store(objects, std::memory_order_release);
}

// A shared error object per kind, kept for the life of the process; its counter word stays persistent.
const ObjectInstance* SharedError(const std::string& declarationId)
{
	static std::mutex mutex;
	static auto* objects = new std::map<std::string, ObjectInstance*>; // never destroyed, as the objects
	std::lock_guard lock(mutex);
	// Taking a reference to the map slot makes lookup and insertion one step. A failed make leaves
	// null in the slot, so the next request tries again.
	ObjectInstance*& object = (*objects)[declarationId];
	if (object == nullptr)
	{
		object = Objects().makeShared(declarationId);
		if (object == nullptr)
			return nullptr;
	}
	return object;
}

ErrorWord HostUnresolvedError()
{
	// The const_cast is needed only because ErrorWord holds a non-const pointer; every call
	// answers the same shared object.
	return const_cast<ObjectInstance*>(SharedError("net.ostrid.error.unresolved"));
}

namespace
{

// The calling thread's current error; the host keeps one reference to it.
struct CurrentErrors
{
	std::mutex mutex;
	std::unordered_map<std::thread::id, const ObjectInstance*> byThread;
};
CurrentErrors& currentErrors()
{
	static CurrentErrors* c = new CurrentErrors;
	return *c;
}

// A null error becomes the unresolved error. The new error gains its reference before the swap,
// and the previous one is released after the lock is dropped, so release never runs under the
// mutex.
ErrorWord MakeCurrent(const ObjectInstance* error)
{
	if (error == nullptr)
		error = static_cast<const ObjectInstance*>(HostUnresolvedError());
	AddReference(error);
	CurrentErrors& c = currentErrors();
	const ObjectInstance* previous = nullptr;
	{
		std::lock_guard lock(c.mutex);
		const ObjectInstance*& slot = c.byThread[std::this_thread::get_id()];
		previous = slot;
		slot = error;
	}
	Objects().release(previous);
	return const_cast<ObjectInstance*>(error);
}

} // namespace

ErrorWord HostOutOfMemoryError()
{
	return MakeCurrent(SharedError("net.ostrid.error.outofmemory"));
}

namespace
{

ErrorWord SetCurrentErrorShared(const ObjectInstance* error)
{
	return MakeCurrent(error);
}

// Takes over the caller's reference: MakeCurrent adds its own, then the caller's is released and
// their pointer nulled, leaving the count as before. A null pointer or null *error makes the
// unresolved error current.
ErrorWord SetCurrentErrorOwned(ObjectInstance** error)
{
	ObjectInstance* taken = error != nullptr ? *error : nullptr;
	ErrorWord word = MakeCurrent(taken);
	if (taken != nullptr)
	{
		*error = nullptr;
		Objects().release(taken);
	}
	return word;
}

struct InternedIds
{
	std::mutex mutex;
	std::map<std::string, InternedIdBlock*> byText;
};
InternedIds& internedIds()
{
	static InternedIds* i = new InternedIds;
	return *i;
}

// The map is keyed by text, so the block is found by a linear search. The block's entry is erased
// before its memory is released.
void PrivateFreeInternedId(InternedIdBlock* block)
{
	if (block == nullptr)
		return;
	InternedIds& interned = internedIds();
	std::lock_guard lock(interned.mutex);
	for (auto it = interned.byText.begin(); it != interned.byText.end(); ++it)
	{
		if (it->second == block)
		{
			interned.byText.erase(it);
			break;
		}
	}
	memory::Release(block);
}

} // namespace

// Example: the first request for "a.b" allocates sizeof(InternedIdBlock)+4 bytes, the header
// followed by "a.b" and its terminator, and points block->id at that copy. Later requests for the
// same text find that block and only add a reference. On allocation failure, the empty slot made
// by operator[] is erased so a later call retries, and out-of-memory becomes the current error.
void PrivateGetInternedId(Result<InternedIdBlock*>* out, const IdWords& id)
{
	*out = {};
	InternedIds& interned = internedIds();
	const std::string text = TextOfId(id);
	std::lock_guard lock(interned.mutex);
	InternedIdBlock*& block = interned.byText[text];
	if (block == nullptr)
	{
		SourceLocation location{"stand-in interned id", 0, nullptr};
		void* memory = memory::Allocate(static_cast<Int>(sizeof(InternedIdBlock) + text.size() + 1), false, &location);
		if (memory == nullptr)
		{
			interned.byText.erase(text);
			out->error = HostOutOfMemoryError();
			return;
		}
		block = static_cast<InternedIdBlock*>(memory);
		Char* characters = reinterpret_cast<Char*>(block + 1);
		std::memcpy(characters, text.c_str(), text.size() + 1);
		block->id = IdWords{characters, IdWordOf(characters, text.size(), false)};
	}
	AddReference(block);
	out->value = block;
}

std::string TextOfId(const IdWords& id)
{
	// Null characters read as an empty text.
	return id.characters != nullptr ? std::string(id.characters, id.Length()) : std::string();
}

void ReleaseInternedId(InternedIdBlock* block)
{
	// The block is freed, and dropped from the map, once DropReference answers true.
	if (block != nullptr && DropReference(block))
		PrivateFreeInternedId(block);
}

void ClearCurrentErrors()
{
	CurrentErrors& c = currentErrors();
	std::unordered_map<std::thread::id, const ObjectInstance*> taken;
	{
		std::lock_guard lock(c.mutex);
		// The whole map is swapped out under the lock and released outside it; afterwards no
		// thread has a current error.
		taken.swap(c.byThread);
	}
	for (auto& [thread, error] : taken)
		Objects().release(error);
}

const ObjectInstance* CurrentError()
{
	// No reference is added; the pointer stays valid only while it remains this thread's current
	// error.
	CurrentErrors& c = currentErrors();
	std::lock_guard lock(c.mutex);
	auto found = c.byThread.find(std::this_thread::get_id());
	return found != c.byThread.end() ? found->second : nullptr;
}

void RegisterErrorMethods()
{
	// Each registration needs System already present in the interface map, as it is once
	// BuildInterfaces has added every interface and is running the areas' registerMethods.
	STANDIN_IMPLEMENT(System, SetCurrentErrorShared, SetCurrentErrorShared);
	STANDIN_IMPLEMENT(System, SetCurrentErrorOwned, SetCurrentErrorOwned);
	STANDIN_IMPLEMENT(System, PrivateGetInternedId, PrivateGetInternedId);
	STANDIN_IMPLEMENT(System, PrivateFreeInternedId, PrivateFreeInternedId);
}

} // namespace standin
