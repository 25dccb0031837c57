// The host's object link list library. A list is custom data of type 1009290 in a container entry: the entry's bytes
// are the list record, which the library's entries take as the list. Its entries are the identities of objects
// (those links hold, so an entry resolves only while its object lives) with Int32 flags, in the order they were
// inserted; an object inserted again keeps its place and takes the new flags. The entries live on the host heap: a
// container copy copies them, and they go with the container.
//
// The entries no part of the system calls answer 0 (272: -1), or nothing, and change nothing.
#pragma once

#include "containers.h"
#include "hldos.h"

#include <functional>
#include <utility>
#include <vector>

namespace standin::linklists
{

// Makes an empty list at `id` of the container unless a list is there (a value of another type at `id` is replaced);
// false when memory is short.
bool EnsureList(BaseContainer* container, ostrid::Int32 id);
// Appends `object` with `flags` to the list at `id` of the container, making an empty list there first (a value of
// another type at `id` is replaced). False for a handle that is no live object, or when memory is short.
bool Append(BaseContainer* container, ostrid::Int32 id, BaseObject* object, ostrid::Int32 flags);
// The list's entries resolved in `document`, in order; null for an object no longer there. Empty when the container
// holds no list at `id`.
std::vector<std::pair<BaseObject*, ostrid::Int32>> Resolve(const BaseContainer* container, ostrid::Int32 id,
														   BaseDocument* document);

// A list as files hold it: each entry's object identity (or whatever a reader keeps in its place until it can say
// which object it is) and flags.
struct Link
{
	ostrid::UInt64 identity;
	ostrid::Int32 flags;
};
// The entries of a value that is a list; empty for any other value.
std::vector<Link> LinksOf(const containers::ValueRecord* value);
// A list value of the entries, in order, as they are (an identity given twice stays twice); false when memory is short.
bool MakeListValue(containers::ValueRecord* value, const std::vector<Link>& links);
// Every identity of every list in the container and its sub-containers, replaced by what `map` makes of it.
void MapIdentities(containers::ContainerRecord* container, const std::function<ostrid::UInt64(ostrid::UInt64)>& map);

} // namespace standin::linklists
