#include "libraries.h"

#include "containers.h"
#include "dispatch.h"
#include "hoststrings.h"
#include "memory.h"
#include "registry.h"
#include "resources.h"
#include "tables.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace standin::libraries
{

using ostrid::Bool;
using ostrid::Int;

namespace
{

// ---- the tables ----

enum LibraryIndex : int
{
#define STANDIN_LIBRARY_INDEX(Name, Id, Highest) LIBRARY_##Name,
	HLD_LIBRARIES(STANDIN_LIBRARY_INDEX)
#undef STANDIN_LIBRARY_INDEX
};

struct LibrarySpec
{
	const char* name;
	Int32 id;
	Int highest;
};

const LibrarySpec LIBRARIES[] = {
#define STANDIN_LIBRARY_SPEC(Name, Id, Highest) {#Name, Id, Highest},
	HLD_LIBRARIES(STANDIN_LIBRARY_SPEC)
#undef STANDIN_LIBRARY_SPEC
};

// The version every host library states in its header.
constexpr Int32 HOST_LIBRARY_VERSION = 1;

const std::map<std::pair<int, Int>, std::string>& EntryNames()
{
	static const std::map<std::pair<int, Int>, std::string> names = [] {
		std::map<std::pair<int, Int>, std::string> n;
#define STANDIN_LIBRARY_ENTRY_NAME(Library, Offset, Ident, Ret, Params) n[{LIBRARY_##Library, Offset}] = #Ident;
#define STANDIN_LIBRARY_NAMES(Name, Id, Highest) HLD_LIBRARY_ENTRIES_##Name(STANDIN_LIBRARY_ENTRY_NAME)
		HLD_LIBRARIES(STANDIN_LIBRARY_NAMES)
#undef STANDIN_LIBRARY_NAMES
#undef STANDIN_LIBRARY_ENTRY_NAME
		return n;
	}();
	return names;
}

TrapName LibraryTrapName(int library, Int offset)
{
	auto found = EntryNames().find({library, offset});
	return {LIBRARIES[library].name,
			found != EntryNames().end() ? found->second : std::string("no wrapper of the system names it")};
}

struct HostLibrary
{
	Int32 id;
	std::vector<void*> words;
	// The sub-tables by the offset of their pointer in `words`; each word of a sub-table is one entry.
	std::map<Int, std::vector<void*>> subTables;
};

std::mutex g_mutex;

std::map<Int32, HostLibrary>& Tables()
{
	static auto* tables = new std::map<Int32, HostLibrary>;
	return *tables;
}

void SetHeader(HostLibrary& library, Int32 size)
{
	hld::HLDLibrary header{HOST_LIBRARY_VERSION, size};
	std::memcpy(library.words.data(), &header, sizeof(header));
}

Int32 FullSize(const HostLibrary& library)
{
	return static_cast<Int32>(library.words.size() * sizeof(void*));
}

void BuildTables()
{
#define STANDIN_LIBRARY_TABLE(Name, Id, Highest)                                                                     \
	{                                                                                                                \
		HostLibrary& library = Tables()[Id];                                                                         \
		library.id = Id;                                                                                             \
		/* word k is the entry at offset 8k; word 0, the header, is written over below */                          \
		library.words = EntryTraps<&LibraryTrapName, LIBRARY_##Name, 8>(std::make_index_sequence<(Highest) / 8 + 1>()); \
		SetHeader(library, FullSize(library));                                                                       \
	}
	HLD_LIBRARIES(STANDIN_LIBRARY_TABLE)
#undef STANDIN_LIBRARY_TABLE

	// Sub-tables: every entry a row names answers neutrally until the host registers its own; the table's word at the
	// pointer offset points at the sub-table.
#define STANDIN_NEUTRAL_SUBENTRY(Library, Sub, Offset, Ident, Ret, Params)                                           \
	sub[static_cast<size_t>((Offset) / 8)] = reinterpret_cast<void*>(                                                 \
		&NeutralEntry<::hld::Library::Sub::Ident##_Entry::Function>::Answer);
#define STANDIN_SUBTABLE(Library, Sub, PointerOffset, Highest)                                                       \
	{                                                                                                                \
		HostLibrary& library = Tables().at(::hld::Library::ID);                                                      \
		std::vector<void*>& sub = library.subTables[PointerOffset];                                                  \
		sub.assign((Highest) / 8 + 1, nullptr);                                                                      \
		HLD_LIBRARY_SUBENTRIES_##Library##_##Sub(STANDIN_NEUTRAL_SUBENTRY)                                           \
		library.words.at((PointerOffset) / 8) = sub.data();                                                          \
	}
#define STANDIN_SUBTABLES(Name) HLD_LIBRARY_SUBTABLES_##Name(STANDIN_SUBTABLE)
	HLD_SUBTABLE_LIBRARIES(STANDIN_SUBTABLES)
#undef STANDIN_SUBTABLES
#undef STANDIN_SUBTABLE
#undef STANDIN_NEUTRAL_SUBENTRY
}

} // namespace

void SetLibraryEntry(Int32 id, Int offset, void* function)
{
	Tables().at(id).words.at(static_cast<size_t>(offset / 8)) = function;
}

void SetLibrarySubEntry(Int32 id, Int pointerOffset, Int offset, void* function)
{
	Tables().at(id).subTables.at(pointerOffset).at(static_cast<size_t>(offset / 8)) = function;
}

void WithholdSubTable(Int32 id, Int pointerOffset, bool withheld)
{
	std::lock_guard lock(g_mutex);
	HostLibrary& library = Tables().at(id);
	std::vector<void*>& sub = library.subTables.at(pointerOffset);
	library.words.at(static_cast<size_t>(pointerOffset / 8)) = withheld ? nullptr : sub.data();
}

namespace
{

// ---- description ids ----

const ostrid::SourceLocation DESCID_LOCATION{"stand-in description id", 0, nullptr};
const ostrid::SourceLocation DESCRIPTION_LOCATION{"stand-in description", 0, nullptr};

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

bool EnsureLevels(DescIdRecord* record)
{
	if (record->levels == nullptr)
		record->levels = static_cast<Level*>(
			memory::Allocate(static_cast<Int>(sizeof(Level)) * hld::DESCID_MAX_DEPTH, true, &DESCID_LOCATION));
	return record->levels != nullptr;
}

void ReleaseLevels(DescIdRecord* record)
{
	if (record->levels != nullptr)
		memory::Release(record->levels);
	*record = DescIdRecord{};
}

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
	const Level* level = position >= 0 && position < record->depth ? &record->levels[position] : &EMPTY_LEVEL;
	return reinterpret_cast<const DescLevel*>(level);
}

void DescIdCopy(const DescID* source, DescID* destination)
{
	if (source != destination)
		AssignLevels(RecordOf(destination), LevelsOf(source));
}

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
	std::lock_guard lock(g_mutex);
	Registered()[pluginId] = TextOf(name->Object());
	DeclaredKinds& declared = Declared()[pluginId];
	declared = DeclaredKinds{};
	declared.directory = resources::LastDirectory();
	return true;
}

Description* DescriptionAlloc()
{
	void* block = memory::Allocate(sizeof(DescriptionObject), false, &DESCRIPTION_LOCATION);
	return block != nullptr ? reinterpret_cast<Description*>(new (block) DescriptionObject) : nullptr;
}

void DescriptionFree(Description** description)
{
	auto* object = reinterpret_cast<DescriptionObject*>(*description);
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
	if (levels.empty())
		return false;
	containers::ContainerRecord copy{};
	if (!containers::CopyContainer(containers::RecordOf(settings), &copy))
		return false;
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

void RegisterDescriptionEntries()
{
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

void* TableAddress(HostLibrary& library)
{
	return library.words.data();
}

} // namespace

void InstallHostLibraries()
{
	static const bool installed = [] {
		std::lock_guard lock(g_mutex);
		BuildTables();
		RegisterDescriptionEntries();
		for (auto& [id, library] : Tables())
			registry::AddEntry(id, REGISTRYTYPE_LIBRARY, TableAddress(library));
		return true;
	}();
	(void)installed;
}

hld::HLDLibrary* HostTableOf(Int32 id)
{
	std::lock_guard lock(g_mutex);
	auto found = Tables().find(id);
	return found != Tables().end() ? static_cast<hld::HLDLibrary*>(TableAddress(found->second)) : nullptr;
}

void SetStatedSize(Int32 id, Int32 size)
{
	std::lock_guard lock(g_mutex);
	SetHeader(Tables().at(id), size);
}

void RestoreSize(Int32 id)
{
	std::lock_guard lock(g_mutex);
	HostLibrary& library = Tables().at(id);
	SetHeader(library, FullSize(library));
}

void Substitute(Int32 id, void* table)
{
	registry::RemoveEntry(id, REGISTRYTYPE_LIBRARY);
	registry::AddEntry(id, REGISTRYTYPE_LIBRARY, table);
}

void Reinstall(Int32 id)
{
	Substitute(id, HostTableOf(id));
}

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
	HostDescID element({Level{id, dtype, 0}});
	HostDescID group({});
	containers::ContainerRecord settings{};
	containers::ConstructContainer(&settings, 0);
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
	if (name == Registered().end() || found == Declared().end())
		return containers::VALUE_NONE;
	DeclaredKinds& declared = found->second;
	if (!declared.read && !declared.directory.empty())
	{
		std::string error;
		if (!resources::ReadDescriptionKinds(declared.directory, name->second, &declared.kinds, &error))
		{
			declared.kinds.clear();
			resources::ReportUnreadable(error);
		}
	}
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
	_null = !AssignLevels(reinterpret_cast<DescIdRecord*>(_record), levels);
}

HostDescID::~HostDescID()
{
	ReleaseLevels(reinterpret_cast<DescIdRecord*>(_record));
}

} // namespace standin::libraries

namespace standin
{

void RegisterLibraries()
{
	libraries::InstallHostLibraries();
}

} // namespace standin
