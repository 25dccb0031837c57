/*
 * Keeps plug-in registrations and registry entries in the lists of one Kept value; every reader
 * and writer takes its mutex. Each registration and entry records the library that was current
 * when it was made, so DropLibrary can take back all of one library's items. It gathers that
 * library's nodes and owned class objects under the lock, erases its registrations and entries,
 * and then frees what it gathered after the lock is released. Entries marked with AnswerMissing
 * stay held, but NextEntry skips them.
 */
#include "registry.h"

#include "hld_baseplugin.h"
#include "hld_general.h"
#include "tables.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <set>

namespace standin
{

namespace registry
{

namespace
{

// An (id, type) pair the host answers as missing; the defaulted comparison orders by id, then
// type, so the set can key on it.
struct HiddenEntry
{
	int id;
	int type;
	auto operator<=>(const HiddenEntry&) const = default;
};

std::set<HiddenEntry> g_missing;
std::atomic<void (*)(scene::Node*)> g_freeNode{nullptr};

} // namespace

Kept& State()
{
	static Kept kept;
	return kept;
}

bool Answers(const Entry& entry)
{
	return g_missing.count(HiddenEntry{entry.id, entry.type}) == 0;
}

void SetNodeRelease(void (*freeNode)(scene::Node* node))
{
	// Release pairs with the acquire in DropLibrary, so a thread dropping a library sees the
	// stored function.
	g_freeNode.store(freeNode, std::memory_order_release);
}

std::vector<Registration> All()
{
	std::lock_guard lock(State().mutex);
	return {State().registrations.begin(), State().registrations.end()};
}

const Registration* Find(int type, int id)
{
	std::lock_guard lock(State().mutex);
	for (const Registration& r : State().registrations)
		if (r.type == type && r.id == id)
			return &r;
	return nullptr;
}

void SetCurrentLibrary(int library, int apiVersion)
{
	std::lock_guard lock(State().mutex);
	State().currentLibrary = library;
	State().currentApiVersion = apiVersion;
}

bool HasNodePart(int type)
{
	return type == PLUGINTYPE_NODE || type == PLUGINTYPE_OBJECT || type == PLUGINTYPE_SCENEHOOK
		   || type == PLUGINTYPE_VIDEOPOST;
}

const hld::generations::Generation& RecordGeneration(const Registration& registration)
{
	return ServedGeneration(registration.tableVersion);
}

namespace
{

// The class object of a data type or command registration with the destructor callback that frees it: the host owns
// the object from the registration on. Both are null for other registrations.
struct OwnedClass
{
	void (*destructor)(BaseData*) = nullptr;
	BaseData* object = nullptr;
};

// Copies two pointer-sized values out of the record's bytes: the destructor at offset 8 and the
// class object at offset 64. Only data type and command records qualify; a record shorter than 64
// plus a pointer (72 bytes with 8-byte pointers) yields both null.
OwnedClass OwnedClassOf(const Registration& r)
{
	constexpr size_t DESTRUCTOR = 8;
	constexpr size_t CLASS_OBJECT = 64;
	OwnedClass owned;
	if ((r.type != PLUGINTYPE_CUSTOMDATATYPE && r.type != PLUGINTYPE_RESOURCEDATATYPE && r.type != PLUGINTYPE_COMMAND)
		|| r.record.size() < CLASS_OBJECT + sizeof(void*))
		return owned;
	std::memcpy(&owned.destructor, r.record.data() + DESTRUCTOR, sizeof(owned.destructor));
	std::memcpy(&owned.object, r.record.data() + CLASS_OBJECT, sizeof(owned.object));
	return owned;
}

} // namespace

void DropLibrary(int library)
{
	std::vector<scene::Node*> nodes;
	std::vector<OwnedClass> classes;
	{
		std::lock_guard lock(State().mutex);
		for (const Registration& r : State().registrations)
		{
			if (r.library != library)
				continue;
			if (r.node != nullptr)
				nodes.push_back(r.node);
			if (const OwnedClass owned = OwnedClassOf(r); owned.destructor != nullptr && owned.object != nullptr)
				classes.push_back(owned);
		}
		// erase_if on a list unlinks only the matching elements, so handles to other registrations
		// and entries stay valid.
		std::erase_if(State().registrations, [&](const Registration& r) { return r.library == library; });
		std::erase_if(State().entries, [&](const Entry& e) { return e.library == library; });
	}
	// Only the registry's entries make nodes, and they install how one is freed first.
	for (scene::Node* node : nodes)
		g_freeNode.load(std::memory_order_acquire)(node);
	// Outside the lock: the library's destructors may call the host.
	for (const OwnedClass& owned : classes)
		owned.destructor(owned.object);
}

void RefuseRegistrations(bool refuse)
{
	std::lock_guard lock(State().mutex);
	State().refuse = refuse;
}

void RefuseRegistrationsOf(int id)
{
	std::lock_guard lock(State().mutex);
	State().refusedId = id;
}

std::vector<Entry> Entries()
{
	std::lock_guard lock(State().mutex);
	return {State().entries.begin(), State().entries.end()};
}

bool AddEntryOf(int library, int id, int type, void* data)
{
	std::lock_guard lock(State().mutex);
	// Duplicates are refused by id and type alone, whatever library added the existing entry.
	for (const Entry& e : State().entries)
		if (e.id == id && e.type == type)
			return false;
	State().entries.push_back(Entry{id, type, data, library});
	return true;
}

bool AddEntry(int id, int type, void* data)
{
	return AddEntryOf(0, id, type, data);
}

bool RemoveEntry(int id, int type)
{
	std::lock_guard lock(State().mutex);
	return std::erase_if(State().entries, [&](const Entry& e) { return e.id == id && e.type == type; }) != 0;
}

// Finds the handle by address, then walks on to the next entry of the same type that is not marked
// missing. Answers true with *next null when none follows, and false only when the handle is not a
// held entry.
bool NextEntry(const void* handle, void** next)
{
	std::lock_guard lock(State().mutex);
	auto it =
		std::find_if(State().entries.begin(), State().entries.end(), [&](const Entry& e) { return &e == handle; });
	if (it == State().entries.end())
		return false;
	*next = nullptr;
	const int type = it->type;
	for (++it; it != State().entries.end(); ++it)
		if (it->type == type && Answers(*it))
		{
			*next = &*it;
			break;
		}
	return true;
}

void AnswerMissing(int id, int type, bool missing)
{
	std::lock_guard lock(State().mutex);
	if (missing)
		g_missing.insert(HiddenEntry{id, type});
	else
		g_missing.erase(HiddenEntry{id, type});
}

} // namespace registry

} // namespace standin
