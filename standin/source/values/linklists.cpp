/*
 * Keeps object link lists as custom data inside container values. Each list is a record pointing
 * at a host-heap array of entries, each entry an object identity and its flags. The copy, release
 * and equality callbacks registered for the kind let containers duplicate, free and compare lists,
 * and Insert grows the array. The library entries take the list handle as those record bytes,
 * while EnsureList, Append, Resolve, LinksOf, MakeListValue and MapIdentities reach the record
 * through container values. RegisterListKind runs before any list value is made, from both
 * EnsureList and RegisterLinkListEntries.
 */
#include "linklists.h"

#include "containers.h"
#include "hld_ids.h"
#include "hld_objectlinklist.h"
#include "libraries.h"
#include "memory.h"

#include <cstring>
#include <limits>

namespace standin
{

namespace linklists
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::UInt64;

namespace
{

const ostrid::SourceLocation LIST_LOCATION{"stand-in object link list", 0, nullptr};

struct Entry
{
	UInt64 identity;
	Int32 flags;
	// Always written as 0 and left out of ListsEqual; with it each entry takes 16 bytes.
	Int32 reserved;
};

// The bytes of the custom data: what the library's entries get as the list.
struct ListRecord
{
	Entry* entries; // room for `capacity` entries on the host heap, or null
	Int32 count;
	Int32 capacity;
};
// The container keeps exactly these bytes as the value, and the library entries read them as the
// list.
static_assert(sizeof(ListRecord) == 16);

// A list handle is the custom bytes of a list value, as Append obtains them, so this is a plain
// reinterpretation.
ListRecord* ListOf(ObjectLinkList* list)
{
	return reinterpret_cast<ListRecord*>(list);
}

// The destination is cleared first, so a failed allocation leaves an empty list and answers false.
// The copy's capacity is trimmed to its count: a source with count 3 and capacity 8 gives count 3
// and capacity 3.
bool CopyList(const void* source, void* destination)
{
	const auto* from = static_cast<const ListRecord*>(source);
	auto* to = static_cast<ListRecord*>(destination);
	*to = ListRecord{};
	if (from->count == 0)
		return true;
	to->entries =
		static_cast<Entry*>(memory::Allocate(static_cast<Int>(sizeof(Entry)) * from->count, false, &LIST_LOCATION));
	if (to->entries == nullptr)
		return false;
	std::memcpy(to->entries, from->entries, sizeof(Entry) * static_cast<size_t>(from->count));
	to->count = to->capacity = from->count;
	return true;
}

// Zeroing the record makes a second release find no entries and free nothing.
void ReleaseList(void* bytes)
{
	auto* list = static_cast<ListRecord*>(bytes);
	if (list->entries != nullptr)
		memory::Release(list->entries);
	*list = ListRecord{};
}

// Entries are compared position by position, so the same links in another order make unequal
// lists.
bool ListsEqual(const void* a, const void* b)
{
	const auto* x = static_cast<const ListRecord*>(a);
	const auto* y = static_cast<const ListRecord*>(b);
	if (x->count != y->count)
		return false;
	for (Int32 i = 0; i < x->count; ++i)
		if (x->entries[i].identity != y->entries[i].identity || x->entries[i].flags != y->entries[i].flags)
			return false;
	return true;
}

// An identity of 0 is refused. A repeated identity only has its flags replaced, keeping its place.
// Growth goes 0 to 4, 8, 16 and so on, and the limit check stops the doubling before Int32
// overflows. A failed allocation leaves the list as it was.
bool Insert(ListRecord* list, UInt64 identity, Int32 flags)
{
	if (identity == 0)
		return false;
	for (Int32 i = 0; i < list->count; ++i)
		if (list->entries[i].identity == identity)
		{
			list->entries[i].flags = flags;
			return true;
		}
	if (list->count == list->capacity)
	{
		if (list->capacity > std::numeric_limits<Int32>::max() / 2)
			return false;
		const Int32 capacity = list->capacity == 0 ? 4 : list->capacity * 2;
		auto* entries =
			static_cast<Entry*>(memory::Allocate(static_cast<Int>(sizeof(Entry)) * capacity, true, &LIST_LOCATION));
		if (entries == nullptr)
			return false;
		if (list->count > 0)
			std::memcpy(entries, list->entries, sizeof(Entry) * static_cast<size_t>(list->count));
		if (list->entries != nullptr)
			memory::Release(list->entries);
		list->entries = entries;
		list->capacity = capacity;
	}
	list->entries[list->count++] = Entry{identity, flags, 0};
	return true;
}

BaseObject* ObjectIn(const Entry& entry, const BaseDocument* document)
{
	return static_cast<BaseObject*>(containers::ResolveTarget(entry.identity, document, INSTANCETYPE_OBJECT));
}

// ---- the library's entries ----

Bool InsertObject(ObjectLinkList* list, BaseObject* object, Int32 flags)
{
	if (list == nullptr || !containers::TargetIsInstanceOf(object, INSTANCETYPE_OBJECT))
		return false;
	return Insert(ListOf(list), containers::TargetIdentityOf(object), flags);
}

Int32 GetObjectCount(ObjectLinkList* list)
{
	return list != nullptr ? ListOf(list)->count : 0;
}

BaseObject* ObjectFromIndex(ObjectLinkList* list, BaseDocument* document, Int32 index)
{
	if (list == nullptr || index < 0 || index >= ListOf(list)->count)
		return nullptr;
	return ObjectIn(ListOf(list)->entries[index], document);
}

// Always answers -1 and ignores its arguments.
Int32 Entry272(ObjectLinkList*, void*, void*)
{
	return -1;
}

// The list's kind of custom data, known to the containers before any list is made.
void RegisterListKind()
{
	containers::RegisterCustomDataKind(CUSTOMDATATYPE_OBJECTLINKLIST, sizeof(ListRecord),
									   {&CopyList, &ReleaseList, &ListsEqual});
}

} // namespace

bool EnsureList(BaseContainer* container, Int32 id)
{
	// The host makes lists of its own (a clone generator's) before any plug-in has asked for its tables.
	RegisterListKind();
	containers::ContainerRecord* record = containers::RecordOf(container);
	if (containers::CustomBytesOf(containers::FindValue(record, id), CUSTOMDATATYPE_OBJECTLINKLIST) != nullptr)
		return true;
	const ListRecord empty{};
	containers::ValueRecord list{};
	const bool made = containers::MakeCustomValue(&list, CUSTOMDATATYPE_OBJECTLINKLIST, &empty)
					  && containers::SetValue(record, id, &list);
	containers::FreeValue(&list);
	return made;
}

bool Append(BaseContainer* container, Int32 id, BaseObject* object, Int32 flags)
{
	if (!EnsureList(container, id))
		return false;
	containers::ContainerRecord* record = containers::RecordOf(container);
	// The handle is the stored value's own bytes, so InsertObject changes the list in the
	// container in place.
	auto* list = static_cast<ObjectLinkList*>(
		containers::CustomBytesOf(containers::FindValue(record, id), CUSTOMDATATYPE_OBJECTLINKLIST));
	return InsertObject(list, object, flags);
}

std::vector<std::pair<BaseObject*, Int32>> Resolve(const BaseContainer* container, Int32 id, BaseDocument* document)
{
	std::vector<std::pair<BaseObject*, Int32>> entries;
	const auto* list = static_cast<const ListRecord*>(containers::CustomBytesOf(
		containers::FindValue(containers::RecordOf(container), id), CUSTOMDATATYPE_OBJECTLINKLIST));
	if (list == nullptr)
		return entries;
	// An entry whose object no longer resolves still yields a pair, with a null object and its
	// flags, so positions match the list.
	for (Int32 i = 0; i < list->count; ++i)
		entries.emplace_back(ObjectIn(list->entries[i], document), list->entries[i].flags);
	return entries;
}

std::vector<Link> LinksOf(const containers::ValueRecord* value)
{
	std::vector<Link> links;
	const auto* list = static_cast<const ListRecord*>(containers::CustomBytesOf(value, CUSTOMDATATYPE_OBJECTLINKLIST));
	for (Int32 i = 0; list != nullptr && i < list->count; ++i)
		links.push_back({list->entries[i].identity, list->entries[i].flags});
	return links;
}

bool MakeListValue(containers::ValueRecord* value, const std::vector<Link>& links)
{
	// The entries' byte size must fit in Int32: at 16 bytes an entry that allows at most 134217727
	// links.
	if (links.size() > static_cast<size_t>(std::numeric_limits<Int32>::max() / static_cast<Int32>(sizeof(Entry))))
		return false;
	ListRecord list{};
	if (!links.empty())
	{
		list.entries =
			static_cast<Entry*>(memory::Allocate(static_cast<Int>(sizeof(Entry) * links.size()), true, &LIST_LOCATION));
		if (list.entries == nullptr)
			return false;
		list.count = list.capacity = static_cast<Int32>(links.size());
		for (size_t i = 0; i < links.size(); ++i)
			list.entries[i] = Entry{links[i].identity, links[i].flags, 0};
	}
	// The value takes a copy of the record's bytes: the entries go with it.
	const bool made = containers::MakeCustomValue(value, CUSTOMDATATYPE_OBJECTLINKLIST, &list);
	ReleaseList(&list);
	return made;
}

void MapIdentities(containers::ContainerRecord* container, const std::function<UInt64(UInt64)>& map)
{
	for (const auto& [id, value] : containers::EntriesOf(container))
	{
		// Sub-containers are handled first, recursively, and then the value itself is mapped if it
		// is a list.
		if (value->type == containers::VALUE_CONTAINER)
			MapIdentities(reinterpret_cast<containers::ContainerRecord*>(value->payload), map);
		auto* list = static_cast<ListRecord*>(containers::CustomBytesOf(value, CUSTOMDATATYPE_OBJECTLINKLIST));
		// Every identity goes through map, 0 and unresolved ones included.
		for (Int32 i = 0; list != nullptr && i < list->count; ++i)
			list->entries[i].identity = map(list->entries[i].identity);
	}
}

} // namespace linklists

void RegisterLinkListEntries()
{
	using namespace linklists;
	// The list kind is registered before the library entries are set, the same way EnsureList
	// registers it.
	RegisterListKind();
	libraries::InstallHostLibraries();
	STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(LibObjectLinkList)
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibObjectLinkList, InsertObject, InsertObject);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibObjectLinkList, GetObjectCount, GetObjectCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibObjectLinkList, ObjectFromIndex, ObjectFromIndex);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibObjectLinkList, Entry272, Entry272);
}

} // namespace standin
