// Entries of the host's registries: objects stored under identifiers, typed with a data type.
#pragma once

#include "hosttypes.h"
#include "records.h"
#include "result.h"

namespace ostrid
{

// Inserts a counted object under an identifier into a host registry, typed with `type` (a type whose values are one
// pointer to such an object). The registry is handed a reference to the object and keeps one of its own; the caller
// holds one throughout. A null registry, unresolved, is the shared unresolved error.
Result<void> InsertRegistryEntry(const ObjectInstance* registry, const IdWords& id, const DataTypeObject* type,
								 const void* object);

// Registers a class under its record's id in "net.ostrid.registry.classes", typed as a strong reference to a
// constant class (the first module-initialisation entry's type); nothing for a null class.
Result<void> RegisterClassEntry(const EntityHeader& record, const ClassObject* value);
// Removes the record's id from "net.ostrid.registry.classes"; an id it does not hold is no failure.
Result<void> UnregisterClassEntry(const EntityHeader& record);

} // namespace ostrid
