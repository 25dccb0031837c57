/*
 * Keeps the host's record of plug-in registrations and registry entries in two lists guarded by
 * one mutex, and serves them to plug-ins through the general function entries that
 * RegisterRegistryEntries installs. SetCurrentLibrary is called first for a library being loaded,
 * so each registration and entry it makes afterwards is stamped with that library and with the
 * table version it was given. DropLibrary later erases everything stamped with a library, then
 * frees its scene hook nodes and the class objects the host took over. A plug-in's handle is the
 * address of its list element, or for a scene hook the handle of a node made on its first lookup.
 * AnswerMissing hides entries from lookups without removing them.
 */
#include "registry.h"

#include "bitmaps.h"
#include "hld_baseplugin.h"
#include "hld_general.h"
#include "hoststrings.h"
#include "scene.h"
#include "tables.h"
#include "trace.h"

#include <algorithm>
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

// An id and type pair that lookups treat as absent; the defaulted comparison orders by id, then by
// type, so the pair can key a std::set.
struct HiddenEntry
{
	int id;
	int type;
	auto operator<=>(const HiddenEntry&) const = default;
};

// Lists, so that the handles the host gives out stay valid while other elements come and go.
std::mutex g_mutex;
// Each element owns a copy of the record the plug-in passed, so pointers into it (record data,
// dataType) stay valid until DropLibrary erases the element.
std::list<Registration> g_registrations;
// The handle a plug-in gets for an entry is the address of its element here.
std::list<Entry> g_entries;
// Pairs set by AnswerMissing: their entries stay in g_entries, but RegistryFind, RegistryGetFirst
// and NextEntry skip them.
std::set<HiddenEntry> g_missing;
// Copied into every registration and into every entry added through RegistryAdd; 0 until
// SetCurrentLibrary is called.
int g_currentLibrary = 0;
int g_currentApiVersion = HLD_API_VERSION;
// When set, every registration fails.
bool g_refuse = false;
// One id whose registration is refused; 0 refuses none, since the check skips id 0.
int g_refusedId = 0;

// Reads g_missing without locking, so the caller must already hold g_mutex.
bool Answers(const Entry& entry)
{
	return g_missing.count(HiddenEntry{entry.id, entry.type}) == 0;
}

} // namespace

// Returns copies, so the caller can read them after the lock is released.
std::vector<Registration> All()
{
	std::lock_guard lock(g_mutex);
	return {g_registrations.begin(), g_registrations.end()};
}

// The pointer is into the list and is read after the lock is released; it stays valid only until
// DropLibrary erases that registration.
const Registration* Find(int type, int id)
{
	std::lock_guard lock(g_mutex);
	for (const Registration& r : g_registrations)
		if (r.type == type && r.id == id)
			return &r;
	return nullptr;
}

// Must come before the library's registrations, since RegisterPlugin copies both values into each
// new registration.
void SetCurrentLibrary(int library, int apiVersion)
{
	std::lock_guard lock(g_mutex);
	g_currentLibrary = library;
	g_currentApiVersion = apiVersion;
}

bool HasNodePart(int type)
{
	return type == PLUGINTYPE_NODE || type == PLUGINTYPE_OBJECT || type == PLUGINTYPE_SCENEHOOK
		   || type == PLUGINTYPE_VIDEOPOST;
}

// The generation follows the table version the registering library was given, not the API version
// it passed.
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

// Reads two pointers from fixed byte offsets of the record copy: the destructor at 8 and the
// object at 64. A record shorter than 64 plus a pointer's size (72 bytes with 8-byte pointers)
// gives nulls, so it is never read past its end; memcpy avoids any alignment demand on the byte
// vector.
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

// Collects and erases under the lock, then frees: once erased, no lookup can return a registration
// whose node or class object is being freed.
void DropLibrary(int library)
{
	std::vector<scene::Node*> nodes;
	std::vector<OwnedClass> classes;
	{
		std::lock_guard lock(g_mutex);
		for (const Registration& r : g_registrations)
		{
			if (r.library != library)
				continue;
			if (r.node != nullptr)
				nodes.push_back(r.node);
			if (const OwnedClass owned = OwnedClassOf(r); owned.destructor != nullptr && owned.object != nullptr)
				classes.push_back(owned);
		}
		// Erasing ends every handle and record pointer given out for these registrations; the data
		// type entries that point into them are erased in the same locked step.
		std::erase_if(g_registrations, [&](const Registration& r) { return r.library == library; });
		std::erase_if(g_entries, [&](const Entry& e) { return e.library == library; });
	}
	for (scene::Node* node : nodes)
		scene::FreeNode(node);
	// Outside the lock: the library's destructors may call the host.
	for (const OwnedClass& owned : classes)
		owned.destructor(owned.object);
}

void RefuseRegistrations(bool refuse)
{
	std::lock_guard lock(g_mutex);
	g_refuse = refuse;
}

// Replaces any id set before; 0 turns the refusal off.
void RefuseRegistrationsOf(int id)
{
	std::lock_guard lock(g_mutex);
	g_refusedId = id;
}

std::vector<Entry> Entries()
{
	std::lock_guard lock(g_mutex);
	return {g_entries.begin(), g_entries.end()};
}

namespace
{

// A second entry with the same id and type is refused with false, and the first stays in place.
bool AddEntryOf(int library, int id, int type, void* data)
{
	std::lock_guard lock(g_mutex);
	for (const Entry& e : g_entries)
		if (e.id == id && e.type == type)
			return false;
	g_entries.push_back(Entry{id, type, data, library});
	return true;
}

} // namespace

// Stamped with library 0, so only DropLibrary(0) removes such an entry.
bool AddEntry(int id, int type, void* data)
{
	return AddEntryOf(0, id, type, data);
}

bool RemoveEntry(int id, int type)
{
	std::lock_guard lock(g_mutex);
	return std::erase_if(g_entries, [&](const Entry& e) { return e.id == id && e.type == type; }) != 0;
}

// False means the handle is not in the list; true with *next null means no later entry of its type
// answers. The starting handle itself may be a hidden one.
bool NextEntry(const void* handle, void** next)
{
	std::lock_guard lock(g_mutex);
	auto it = std::find_if(g_entries.begin(), g_entries.end(), [&](const Entry& e) { return &e == handle; });
	if (it == g_entries.end())
		return false;
	*next = nullptr;
	const int type = it->type;
	for (++it; it != g_entries.end(); ++it)
		if (it->type == type && Answers(*it))
		{
			*next = &*it;
			break;
		}
	return true;
}

// Inserting a pair twice or erasing one that is not there has no effect.
void AnswerMissing(int id, int type, bool missing)
{
	std::lock_guard lock(g_mutex);
	if (missing)
		g_missing.insert(HiddenEntry{id, type});
	else
		g_missing.erase(HiddenEntry{id, type});
}

} // namespace registry

namespace
{

using ostrid::Int32;

// A plug-in id is unique in the host: a second registration of an id is refused.
ostrid::Bool RegisterPlugin(Int32 apiVersion, Int32 type, Int32 id, const ostrid::String* name, void* record,
							Int32 recordSize)
{
	// A null name is registered as an empty one.
	const std::string text = name != nullptr ? TextOf(name->Object()) : std::string();
	trace::Log("host: GeRegisterPlugin(api %d, type %d, id %d, \"%s\", %d bytes)", apiVersion, type, id, text.c_str(),
			   recordSize);
	std::lock_guard lock(registry::g_mutex);
	// Checked after the trace line, so refused calls still show in the trace.
	if (registry::g_refuse || (id != 0 && id == registry::g_refusedId) || record == nullptr || recordSize <= 0)
		return false;
	// Ids are unique whatever the type: the same id under another type is refused too.
	for (const registry::Registration& r : registry::g_registrations)
		if (r.id == id)
			return false;
	registry::Registration& r = registry::g_registrations.emplace_back();
	r.apiVersion = apiVersion;
	// apiVersion is what the plug-in passed, while tableVersion is set by SetCurrentLibrary;
	// RecordGeneration goes by the latter.
	r.tableVersion = registry::g_currentApiVersion;
	r.type = type;
	r.id = id;
	r.name = text;
	r.record.resize(static_cast<size_t>(recordSize));
	std::memcpy(r.record.data(), record, static_cast<size_t>(recordSize));
	bitmaps::KeepRecordIcon(registry::RecordGeneration(r), type, id, r.record);
	r.library = registry::g_currentLibrary;
	if (type == PLUGINTYPE_CUSTOMDATATYPE)
	{
		// dataType points into the record copy, which is not resized again, and the entry points
		// to dataType in a list element, so both stay valid as long as the registration does.
		r.dataType = registry::Registration::DataType{id, 0, r.record.data()};
		registry::g_entries.push_back(registry::Entry{id, REGISTRYTYPE_DATATYPE, &r.dataType, r.library});
	}
	return true;
}

// The registration of the generations that put the floor in front: a floor that is not the generation of the table
// the library was given means a library built for another host, whose record the host would misread.
ostrid::Bool RegisterClassicPlugin(Int32 floor, Int32 type, Int32 id, const ostrid::String* name, void* record,
								   Int32 recordSize)
{
	// The lock is released before RegisterPlugin is called, because that function takes the same
	// non-recursive mutex.
	int tableVersion = 0;
	{
		std::lock_guard lock(registry::g_mutex);
		tableVersion = registry::g_currentApiVersion;
	}
	// The floor expected is that of the generation served for the version set by
	// SetCurrentLibrary; a plug-in passing any other value is refused before anything is kept.
	const Int32 served = ServedGeneration(tableVersion).floor;
	if (floor != served)
	{
		std::fprintf(stderr,
					 "stand-in: registration of plug-in %d refused: it names API floor %d, but its library was given "
					 "the table of host API %d, whose floor is %d\n",
					 id, floor, tableVersion, served);
		return false;
	}
	// The checked floor is kept as the registration's API version.
	return RegisterPlugin(floor, type, id, name, record, recordSize);
}

// The kept record of a registered custom data type.
void* FindDataTypeRegistration(Int32 id)
{
	// The record pointer is used after the lock is released and lasts as long as the registration.
	std::lock_guard lock(registry::g_mutex);
	for (registry::Registration& r : registry::g_registrations)
		if (r.type == PLUGINTYPE_CUSTOMDATATYPE && r.id == id)
			return r.record.data();
	return nullptr;
}

// A scene hook is answered as its registration's node, so that the plug-in reaches the registration's container as
// that of any list element; other plug-ins are answered as the registration itself.
HostPlugin* FindPlugin(Int32 id, Int32 type)
{
	std::lock_guard lock(registry::g_mutex);
	for (registry::Registration& r : registry::g_registrations)
	{
		if (r.id != id || r.type != type)
			continue;
		if (type != PLUGINTYPE_SCENEHOOK)
			return reinterpret_cast<HostPlugin*>(&r);
		// The node is made once, on the first lookup, and kept on the registration, so later
		// lookups return the same handle; DropLibrary frees it.
		if (r.node == nullptr)
			r.node = scene::NewNode(id, scene::NodeKind::PluginNode);
		return scene::HandleOf<HostPlugin>(r.node);
	}
	return nullptr;
}

// Accepts both kinds of handle FindPlugin gives out: a registration's address or its node's
// handle.
registry::Registration* RegistrationOf(HostPlugin* plugin)
{
	std::lock_guard lock(registry::g_mutex);
	for (registry::Registration& r : registry::g_registrations)
		if (reinterpret_cast<HostPlugin*>(&r) == plugin || scene::HandleOf<HostPlugin>(r.node) == plugin)
			return &r;
	return nullptr;
}

void* GetPluginRecord(HostPlugin* plugin)
{
	registry::Registration* r = plugin != nullptr ? RegistrationOf(plugin) : nullptr;
	return r != nullptr ? r->record.data() : nullptr;
}

// The info flags lead the node part of every registration record.
Int32 GetPluginInfo(HostPlugin* plugin)
{
	const registry::Registration* r = plugin != nullptr ? RegistrationOf(plugin) : nullptr;
	// A record shorter than an Int32 has no flags and gives 0.
	if (r == nullptr || r->record.size() < sizeof(Int32))
		return 0;
	Int32 info;
	std::memcpy(&info, r->record.data(), sizeof(info));
	return info;
}

ostrid::Bool RegistryAdd(Int32 id, Int32 type, void* data)
{
	trace::Log("host: RegistryAdd(id %d, type %d, %p)", id, type, data);
	// The current library is read under the lock, and the lock is released before AddEntryOf takes
	// it again.
	int library;
	{
		std::lock_guard lock(registry::g_mutex);
		library = registry::g_currentLibrary;
	}
	return registry::AddEntryOf(library, id, type, data);
}

// The handle is the element's address, so two handles are equal only when they name the same
// entry.
Registry* HandleOf(registry::Entry& entry)
{
	return reinterpret_cast<Registry*>(&entry);
}

Registry* RegistryFind(Int32 id, Int32 type)
{
	std::lock_guard lock(registry::g_mutex);
	for (registry::Entry& e : registry::g_entries)
		if (e.id == id && e.type == type)
			return registry::Answers(e) ? HandleOf(e) : nullptr;
	return nullptr;
}

Registry* RegistryGetFirst(Int32 type)
{
	std::lock_guard lock(registry::g_mutex);
	for (registry::Entry& e : registry::g_entries)
		if (e.type == type && registry::Answers(e))
			return HandleOf(e);
	return nullptr;
}

Registry* RegistryGetNext(const Registry* entry)
{
	void* next = nullptr;
	// An unknown handle and the last answering entry both give null.
	return registry::NextEntry(entry, &next) ? static_cast<Registry*>(next) : nullptr;
}

// False for a handle the registry does not hold (any more).
ostrid::Bool RegistryRead(const Registry* entry, Int32* id, Int32* type, void** data)
{
	// The outputs are left untouched when the handle is not found.
	std::lock_guard lock(registry::g_mutex);
	for (registry::Entry& e : registry::g_entries)
		if (HandleOf(e) == entry)
		{
			*id = e.id;
			*type = e.type;
			*data = e.data;
			return true;
		}
	return false;
}

} // namespace

void RegisterRegistryEntries()
{
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegisterPlugin, RegisterPlugin);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, RegisterPlugin, RegisterClassicPlugin);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, FindPlugin, FindPlugin);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetPluginRecord, GetPluginRecord);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetPluginInfo, GetPluginInfo);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryAdd, RegistryAdd);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryFind, RegistryFind);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryGetFirst, RegistryGetFirst);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryGetNext, RegistryGetNext);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryRead, RegistryRead);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, FindDataTypeRegistration, FindDataTypeRegistration);
}

} // namespace standin
