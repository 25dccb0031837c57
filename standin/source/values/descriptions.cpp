/*
 * Backs the description library the host installs for plug-ins: description ids as records of a
 * levels pointer and depth, and descriptions as a node type with a list of elements, each an id, a
 * copied settings container and a group id. DescriptionRegister records a plug-in's description
 * name together with the resource directory the installed DescriptionResources last reported.
 * DeclaredType later reads that directory's parameter kinds on first use. g_mutex guards both
 * registries, and SetDescriptionResources publishes the resources through an atomic that readers
 * load with acquire.
 */
#include "descriptions.h"

#include "hoststrings.h"
#include "libraries.h"
#include "memory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace standin::libraries
{

using ostrid::Bool;
using ostrid::Int;

namespace
{

std::mutex g_mutex;
// Stored with release by SetDescriptionResources and loaded with acquire, so readers see a fully
// built resources object without holding g_mutex.
std::atomic<const DescriptionResources*> g_resources{nullptr};

// ---- description ids ----

const ostrid::SourceLocation DESCID_LOCATION{"stand-in description id", 0, nullptr};
const ostrid::SourceLocation DESCRIPTION_LOCATION{"stand-in description", 0, nullptr};

// Laid over the caller's DescID storage, so its size must equal hld::DESCID_RECORD_SIZE; a zeroed
// record is the empty id.
struct DescIdRecord
{
	Level* levels; // room for DESCID_MAX_DEPTH levels, or null
	Int32 depth;
	Int32 reserved;
};
static_assert(sizeof(DescIdRecord) == hld::DESCID_RECORD_SIZE);

const Level EMPTY_LEVEL{0, 0, 0};

DescIdRecord* RecordOf(DescID* id)
{
	return reinterpret_cast<DescIdRecord*>(id);
}

const DescIdRecord* RecordOf(const DescID* id)
{
	return reinterpret_cast<const DescIdRecord*>(id);
}

// The levels block is allocated once at full depth, so pushes never reallocate; false when memory
// is short.
bool EnsureLevels(DescIdRecord* record)
{
	if (record->levels == nullptr)
		record->levels = static_cast<Level*>(
			memory::Allocate(static_cast<Int>(sizeof(Level)) * hld::DESCID_MAX_DEPTH, true, &DESCID_LOCATION));
	return record->levels != nullptr;
}

// Resets the record to all zeros as well as freeing, so the id reads as empty and can be reused.
void ReleaseLevels(DescIdRecord* record)
{
	if (record->levels != nullptr)
		memory::Release(record->levels);
	*record = DescIdRecord{};
}

// An empty vector frees the block instead of keeping a zero-depth allocation. A longer one keeps
// only its first DESCID_MAX_DEPTH levels, and false means only that allocation failed.
bool AssignLevels(DescIdRecord* record, const std::vector<Level>& levels)
{
	if (levels.empty())
	{
		ReleaseLevels(record);
		return true;
	}
	if (!EnsureLevels(record))
		return false;
	const size_t count = std::min(levels.size(), static_cast<size_t>(hld::DESCID_MAX_DEPTH));
	std::memcpy(record->levels, levels.data(), count * sizeof(Level));
	record->depth = static_cast<Int32>(count);
	return true;
}

bool IsEmptyLevel(const Level& level)
{
	return level.id == 0 && level.dtype == 0 && level.creator == 0;
}

// The framework's rule: equal ids; the empty level equals only itself; a data type or creator of 0 matches any.
bool LevelsMatch(const Level& a, const Level& b)
{
	if (a.id != b.id)
		return false;
	if (IsEmptyLevel(a) || IsEmptyLevel(b))
		return IsEmptyLevel(a) && IsEmptyLevel(b);
	if (a.dtype != 0 && b.dtype != 0 && a.dtype != b.dtype)
		return false;
	return a.creator == 0 || b.creator == 0 || a.creator == b.creator;
}

void DescIdInit(DescID* id)
{
	*RecordOf(id) = DescIdRecord{};
}

void DescIdFree(DescID* id)
{
	ReleaseLevels(RecordOf(id));
}

void DescIdSetSingle(DescID* id, const DescLevel* level)
{
	DescIdRecord* record = RecordOf(id);
	// On a failed allocation the id is left unchanged, with no error reported.
	if (!EnsureLevels(record))
		return;
	std::memcpy(&record->levels[0], level, sizeof(Level));
	record->depth = 1;
}

// The library's ids end at their maximum depth; a further level is dropped.
void DescIdPush(DescID* id, const DescLevel* level)
{
	DescIdRecord* record = RecordOf(id);
	if (record->depth >= hld::DESCID_MAX_DEPTH || !EnsureLevels(record))
		return;
	std::memcpy(&record->levels[record->depth], level, sizeof(Level));
	++record->depth;
}

const DescLevel* DescIdGetLevel(const DescID* id, Int32 position)
{
	const DescIdRecord* record = RecordOf(id);
	// A position outside the depth yields the shared empty level rather than failing, so callers
	// may probe past the end.
	const Level* level = position >= 0 && position < record->depth ? &record->levels[position] : &EMPTY_LEVEL;
	return reinterpret_cast<const DescLevel*>(level);
}

void DescIdCopy(const DescID* source, DescID* destination)
{
	// The levels are copied into a vector first, so the destination's block can be reused or
	// released without reading freed memory.
	if (source != destination)
		AssignLevels(RecordOf(destination), LevelsOf(source));
}

// Ids of different depths never match, and equal depths compare level by level under LevelsMatch.
Bool DescIdCompare(const DescID* other, const DescID* self)
{
	const std::vector<Level> a = LevelsOf(self);
	const std::vector<Level> b = LevelsOf(other);
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
		if (!LevelsMatch(a[i], b[i]))
			return false;
	return true;
}

// ---- descriptions ----

struct Element
{
	std::vector<Level> id;
	containers::ContainerRecord settings{};
	std::vector<Level> group;
};

struct DescriptionObject
{
	Int32 nodeType = 0;
	std::vector<Element> elements;
	DescIdRecord single{};
};

// Plug-in id to description name; the map is deliberately leaked so it remains valid during static
// destruction.
std::map<Int32, std::string>& Registered()
{
	static auto* registered = new std::map<Int32, std::string>;
	return *registered;
}

// The resource directory of each registered description, and the parameter kinds its file declares once read.
struct DeclaredKinds
{
	std::string directory;
	bool read = false;
	std::map<int, int> kinds;
};

std::map<Int32, DeclaredKinds>& Declared()
{
	static auto* declared = new std::map<Int32, DeclaredKinds>;
	return *declared;
}

Bool DescriptionRegister(Int32 pluginId, const ostrid::String* name, void*)
{
	const DescriptionResources* resources = g_resources.load(std::memory_order_acquire);
	std::lock_guard lock(g_mutex);
	Registered()[pluginId] = TextOf(name->Object());
	DeclaredKinds& declared = Declared()[pluginId];
	// Re-registering resets the kinds, so DeclaredType reads the file again for the new directory.
	declared = DeclaredKinds{};
	declared.directory = resources != nullptr ? resources->lastDirectory() : std::string();
	return true;
}

Description* DescriptionAlloc()
{
	// Placement-constructed in host memory, so DescriptionFree must run the destructor before
	// releasing the block.
	void* block = memory::Allocate(sizeof(DescriptionObject), false, &DESCRIPTION_LOCATION);
	return block != nullptr ? reinterpret_cast<Description*>(new (block) DescriptionObject) : nullptr;
}

void DescriptionFree(Description** description)
{
	auto* object = reinterpret_cast<DescriptionObject*>(*description);
	// Each element owns its copied container, so each one is flushed before the vectors holding it
	// are destroyed.
	for (Element& element : object->elements)
		containers::FlushContainer(&element.settings);
	ReleaseLevels(&object->single);
	object->~DescriptionObject();
	memory::Release(object);
	*description = nullptr;
}

// A description of a node type whose resource a plug-in registered.
Bool LoadDescription(Description* description, Int32 nodeType)
{
	{
		std::lock_guard lock(g_mutex);
		// Only registration is checked here; the elements are left as they were.
		if (Registered().count(nodeType) == 0)
			return false;
	}
	reinterpret_cast<DescriptionObject*>(description)->nodeType = nodeType;
	return true;
}

// An element of the same id is replaced.
Bool DescriptionSetParameter(Description* description, const DescID* id, const BaseContainer* settings,
							 const DescID* group)
{
	auto* object = reinterpret_cast<DescriptionObject*>(description);
	const std::vector<Level> levels = LevelsOf(id);
	// An empty id is refused, which guarantees every stored element has a first level for
	// ElementIdsOf and CopyElement.
	if (levels.empty())
		return false;
	containers::ContainerRecord copy{};
	if (!containers::CopyContainer(containers::RecordOf(settings), &copy))
		return false;
	// Matching goes through LevelsMatch, so an id carrying a zero data type replaces an element
	// whose data type is set. The copy is made before the search, and the old container is flushed
	// only on replacement.
	for (Element& element : object->elements)
		if (element.id.size() == levels.size()
			&& std::equal(levels.begin(), levels.end(), element.id.begin(), LevelsMatch))
		{
			containers::FlushContainer(&element.settings);
			element.settings = copy;
			element.group = LevelsOf(group);
			return true;
		}
	object->elements.push_back(Element{levels, copy, LevelsOf(group)});
	return true;
}

const DescID* GetSingleDescID(Description* description)
{
	auto* object = reinterpret_cast<DescriptionObject*>(description);
	return object->single.depth > 0 ? reinterpret_cast<const DescID*>(&object->single) : nullptr;
}

} // namespace

std::vector<Level> LevelsOf(const DescID* id)
{
	const DescIdRecord* record = RecordOf(id);
	if (record->depth <= 0 || record->levels == nullptr)
		return {};
	return {record->levels, record->levels + record->depth};
}

std::vector<Int32> ElementIdsOf(const Description* description)
{
	std::vector<Int32> ids;
	for (const Element& element : reinterpret_cast<const DescriptionObject*>(description)->elements)
		ids.push_back(element.id.front().id);
	return ids;
}

bool CopyElement(const Description* description, Int32 id, BaseContainer* settings, Int32* group)
{
	for (const Element& element : reinterpret_cast<const DescriptionObject*>(description)->elements)
		if (element.id.front().id == id)
		{
			*group = element.group.empty() ? 0 : element.group.front().id;
			return containers::CopyContainer(&element.settings, containers::RecordOf(settings));
		}
	return false;
}

Description* NewDescription()
{
	return DescriptionAlloc();
}

void FreeDescription(Description* description)
{
	if (description != nullptr)
		DescriptionFree(&description);
}

bool AddElement(Description* description, Int32 id, Int32 dtype)
{
	// Temporary ids free their levels in the HostDescID destructor when the function returns.
	HostDescID element({Level{id, dtype, 0}});
	HostDescID group({});
	containers::ContainerRecord settings{};
	containers::ConstructContainer(&settings, 0);
	// SetParameter stores its own copy, so the local empty container is flushed whether or not the
	// element was added.
	const bool added = !element.Null()
					   && DescriptionSetParameter(description, element.Get(),
												  reinterpret_cast<const BaseContainer*>(&settings), group.Get());
	containers::FlushContainer(&settings);
	return added;
}

std::string RegisteredDescription(Int32 pluginId)
{
	std::lock_guard lock(g_mutex);
	auto found = Registered().find(pluginId);
	return found != Registered().end() ? found->second : std::string();
}

Int32 DeclaredType(Int32 nodeType, Int32 id)
{
	std::lock_guard lock(g_mutex);
	const auto name = Registered().find(nodeType);
	const auto found = Declared().find(nodeType);
	// An unregistered node type, or one without a declared entry, answers VALUE_NONE rather than
	// reading anything.
	if (name == Registered().end() || found == Declared().end())
		return containers::VALUE_NONE;
	DeclaredKinds& declared = found->second;
	if (!declared.read && !declared.directory.empty())
	{
		// A directory was kept, so the resources were installed.
		const DescriptionResources* resources = g_resources.load(std::memory_order_acquire);
		std::string error;
		if (!resources->readKinds(declared.directory, name->second, &declared.kinds, &error))
		{
			// A failed read leaves no partial kinds behind; the error goes through the resources'
			// reporter instead of being returned.
			declared.kinds.clear();
			resources->reportUnreadable(error);
		}
	}
	// Marked read even when there was no directory or the read failed, so the file is tried at
	// most once per registration.
	declared.read = true;
	const auto kind = declared.kinds.find(id);
	return kind != declared.kinds.end() ? kind->second : containers::VALUE_NONE;
}

void SetSingleDescID(Description* description, const std::vector<Level>& levels)
{
	AssignLevels(&reinterpret_cast<DescriptionObject*>(description)->single, levels);
}

HostDescID::HostDescID(const std::vector<Level>& levels)
{
	// _null tells the holder that the levels could not be allocated; an empty vector is never
	// null.
	_null = !AssignLevels(reinterpret_cast<DescIdRecord*>(_record), levels);
}

HostDescID::~HostDescID()
{
	ReleaseLevels(reinterpret_cast<DescIdRecord*>(_record));
}

} // namespace standin::libraries

namespace standin
{

void SetDescriptionResources(const DescriptionResources* resources)
{
	libraries::g_resources.store(resources, std::memory_order_release);
}

void RegisterDescriptionEntries()
{
	using namespace libraries;
	// The host libraries are installed before the description entries are attached to them.
	InstallHostLibraries();
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, Register, DescriptionRegister);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, Alloc, DescriptionAlloc);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, Free, DescriptionFree);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, LoadDescription, LoadDescription);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, SetParameter, DescriptionSetParameter);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, GetSingleDescID, GetSingleDescID);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdInit, DescIdInit);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdFree, DescIdFree);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdSetSingle, DescIdSetSingle);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdPush, DescIdPush);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdGetLevel, DescIdGetLevel);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdCopy, DescIdCopy);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibDescription, DescIdCompare, DescIdCompare);
}

} // namespace standin
