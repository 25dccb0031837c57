#include "hostregistries.h"

#include "datatypes.h"
#include "dispatch.h"
#include "hosterrors.h"
#include "values.h"

#include <map>
#include <mutex>

namespace standin::hostregistries
{

using namespace ostrid;

namespace
{

constexpr const char* CLASSES = "net.ostrid.registry.classes";
constexpr const char* DATATYPES = "net.ostrid.registry.datatypes";

struct HostRegistry;

// The object a registry is reached through: which registry, and on whose behalf.
struct Handle
{
	HostRegistry* registry;
	const void* owner; // null: the host's own
};

// A counter word in front, as every host object has; nobody counts a handle.
struct alignas(16) HandleBlock
{
	UInt64 padding;
	UInt64 counter;
	Handle handle;
};
static_assert(offsetof(HandleBlock, handle) == 16);

enum class Kind
{
	OBJECT,
	DATATYPE,
};

struct Stored
{
	const DataTypeObject* type; // one reference
	Kind kind;
	const void* value;          // one reference; FindEntryValue answers its address
	const Handle* through;
};

using EntryMap = std::map<std::string, Stored>;

struct HostRegistry
{
	EntryMap entries;
	HandleBlock* hostHandle = nullptr;
};

struct State
{
	std::mutex mutex;
	std::map<std::string, HostRegistry> registries;
	std::map<const void*, std::vector<HandleBlock*>> handlesOf;
};
State& state()
{
	static State* s = new State; // library static destructors may erase entries after ours would have run
	return *s;
}

HandleBlock* NewHandle(HostRegistry& registry, const void* owner)
{
	return new HandleBlock{0, PERSISTENT_COUNTER, Handle{&registry, owner}};
}

const ObjectInstance* AsObject(const HandleBlock* block)
{
	return reinterpret_cast<const ObjectInstance*>(&block->handle);
}

const Handle* HandleOf(const ObjectInstance* registry)
{
	return reinterpret_cast<const Handle*>(registry);
}

void Release(const Stored& stored)
{
	if (stored.kind == Kind::DATATYPE)
		datatypes::ReleaseTypeReference(static_cast<const DataTypeObject*>(stored.value));
	else
		ReleaseObject(static_cast<const ObjectInstance*>(stored.value));
	datatypes::ReleaseTypeReference(stored.type);
}

Bool IsRegistryId(const std::string& id)
{
	return id == CLASSES || id == DATATYPES;
}

// The entries of the registry the object leads to, and the one under the identifier (or their end). Callers hold the
// mutex.
std::pair<EntryMap*, EntryMap::iterator> Lookup(const ObjectInstance* registry, const IdWords& id)
{
	auto& entries = HandleOf(registry)->registry->entries;
	return {&entries, entries.find(TextOfId(id))};
}

ErrorWord Refuse()
{
	return datatypes::CurrentError("net.ostrid.interface.illegalargumenterror");
}

// Stores the value the address holds, taking a reference of the registry's own. Only values the host can count are
// taken: data types, and objects of a type whose values are one pointer to them. An identifier is taken once.
ErrorWord InsertEntry(const ObjectInstance* registry, const IdWords& id, const DataTypeObject* type, const void* value)
{
	if (registry == nullptr || type == nullptr || value == nullptr || id.IsEmpty())
		return Refuse();
	const void* stored = *static_cast<const void* const*>(value);
	const Kind kind = type == datatypes::TypeOfDataTypes() ? Kind::DATATYPE : Kind::OBJECT;
	if (stored == nullptr || (kind == Kind::OBJECT && (DescriptorOf(type).flags & DATATYPE_INDIRECT) == 0))
		return Refuse();
	const Stored entry{type, kind, stored, HandleOf(registry)};
	datatypes::AddTypeReference(type);
	if (kind == Kind::DATATYPE)
		datatypes::AddTypeReference(static_cast<const DataTypeObject*>(stored));
	else
		AddReference(stored);
	bool inserted;
	{
		State& s = state();
		std::lock_guard lock(s.mutex);
		inserted = entry.through->registry->entries.try_emplace(TextOfId(id), entry).second;
	}
	if (inserted)
		return nullptr;
	Release(entry);
	return Refuse();
}

// Erasing an identifier the registry does not hold changes nothing and is no failure.
ErrorWord EraseEntry(const ObjectInstance* registry, const IdWords& id)
{
	if (registry == nullptr)
		return Refuse();
	Stored erased{};
	{
		State& s = state();
		std::lock_guard lock(s.mutex);
		const auto [entries, found] = Lookup(registry, id);
		if (found == entries->end())
			return nullptr;
		erased = found->second;
		entries->erase(found);
	}
	Release(erased);
	return nullptr;
}

const ObjectInstance* Find(const IdWords& id)
{
	const std::string name = TextOfId(id);
	if (!IsRegistryId(name))
		return nullptr;
	State& s = state();
	std::lock_guard lock(s.mutex);
	HostRegistry& registry = s.registries[name];
	if (registry.hostHandle == nullptr)
		registry.hostHandle = NewHandle(registry, nullptr); // kept for the process
	return AsObject(registry.hostHandle);
}

const void* FindEntryValue(const ObjectInstance* registry, const IdWords& id)
{
	if (registry == nullptr)
		return nullptr;
	State& s = state();
	std::lock_guard lock(s.mutex);
	const auto [entries, found] = Lookup(registry, id);
	return found != entries->end() ? &found->second.value : nullptr;
}

} // namespace

const ObjectInstance* RegistryOfDeclaration(const std::string& declarationId, const void* owner)
{
	if (!IsRegistryId(declarationId))
		return nullptr;
	State& s = state();
	std::lock_guard lock(s.mutex);
	HandleBlock* block = NewHandle(s.registries[declarationId], owner);
	s.handlesOf[owner].push_back(block);
	return AsObject(block);
}

void DropOwner(const void* owner)
{
	std::vector<Stored> erased;
	std::vector<HandleBlock*> handles;
	{
		State& s = state();
		std::lock_guard lock(s.mutex);
		auto found = s.handlesOf.find(owner);
		if (found == s.handlesOf.end())
			return;
		handles = std::move(found->second);
		s.handlesOf.erase(found);
		for (HandleBlock* block : handles)
			std::erase_if(block->handle.registry->entries, [&](const auto& entry) {
				if (entry.second.through != &block->handle)
					return false;
				erased.push_back(entry.second);
				return true;
			});
	}
	for (const Stored& stored : erased)
		Release(stored);
	for (HandleBlock* block : handles)
		delete block;
}

std::vector<EntryView> Entries(const std::string& registryId)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	std::vector<EntryView> views;
	auto registry = s.registries.find(registryId);
	if (registry != s.registries.end())
		for (const auto& [id, stored] : registry->second.entries)
			views.push_back(EntryView{id, stored.type, stored.value});
	return views;
}

const DataTypeObject* FindDataType(const std::string& id)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	auto registry = s.registries.find(DATATYPES);
	if (registry == s.registries.end())
		return nullptr;
	auto found = registry->second.entries.find(id);
	if (found == registry->second.entries.end() || found->second.kind != Kind::DATATYPE)
		return nullptr;
	const auto* type = static_cast<const DataTypeObject*>(found->second.value);
	datatypes::AddTypeReference(type);
	return type;
}

} // namespace standin::hostregistries

namespace standin
{

void RegisterHostRegistryMethods()
{
	using namespace hostregistries;
	STANDIN_IMPLEMENT(Registry, Find, Find);
	STANDIN_IMPLEMENT(Registry, InsertEntry, InsertEntry);
	STANDIN_IMPLEMENT(Registry, EraseEntry, EraseEntry);
	STANDIN_IMPLEMENT(Registry, FindEntryValue, FindEntryValue);
}

} // namespace standin
