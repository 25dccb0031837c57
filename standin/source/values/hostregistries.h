// The host's registries of the ostrid object system: "net.ostrid.registry.classes" and
// "net.ostrid.registry.datatypes", one of each for the process. An entry is a typed value under an identifier: a
// counted object (of a type whose values are one pointer to it) or a data type. The registry keeps a reference of
// its own to what it stores and lets it go when the entry is erased.
//
// A library reaches a registry through the object its declaration resolves to, one per library; what it stored
// through that object goes when the library is unloaded. Find answers the host's own object of a registry, whose
// entries stay until they are erased.
#pragma once

#include "ostrid/hosttypes.h"

#include <string>
#include <vector>

namespace standin::hostregistries
{

// The registry object a declaration resolves to for `owner` (a library's binding); null for an id that names no
// registry of the host.
const ostrid::ObjectInstance* RegistryOfDeclaration(const std::string& declarationId, const void* owner);
// Erases what was stored through the owner's registry objects, releasing it, and forgets those objects.
void DropOwner(const void* owner);

struct EntryView
{
	std::string id;
	const ostrid::DataTypeObject* type = nullptr;
	const void* value = nullptr; // the object or the data type stored
};
// The entries of a registry by id, in identifier order.
std::vector<EntryView> Entries(const std::string& registryId);

// The data type registered under `id` in "net.ostrid.registry.datatypes", with one reference for the caller; null
// when there is none.
const ostrid::DataTypeObject* FindDataType(const std::string& id);

} // namespace standin::hostregistries
