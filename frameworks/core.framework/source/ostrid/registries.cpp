#include "registries.h"

#include "datatype.h"
#include "errors.h"
#include "interfaces.h"
#include "module.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::Registry::reference.header,
	&::ostrid::hostif::decl::RegistryClasses::reference.header)

namespace ostrid
{

namespace
{

// The classes registry, or null while it is unresolved.
const ObjectInstance* ClassesRegistry()
{
	return DeclarationObject(hostif::decl::RegistryClasses::reference);
}

} // namespace

Result<void> InsertRegistryEntry(const ObjectInstance* registry, const IdWords& id, const DataTypeObject* type,
								 const void* object)
{
	if (registry == nullptr)
		return {NullReturnErrorWord(NULL_RETURN_REASON::UNRESOLVED)};
	// The strong reference whose address the registry reads; the registry copies it.
	AddReference(object);
	const void* const reference = object;
	const ErrorWord error = hostif::Registry::InsertEntry(registry, id, type, &reference);
	// The caller's own reference keeps the object: this one is never the last.
	static_cast<void>(DropReference(object));
	return {error};
}

Result<void> RegisterClassEntry(const EntityHeader& record, const ClassObject* value)
{
	if (value == nullptr)
		return {};
	const Result<const DataTypeObject*> type = CoreDataType(CORE_DATATYPE::CLASS_REFERENCE);
	if (type.IsError())
		return {type.error};
	return InsertRegistryEntry(ClassesRegistry(), record.id, type.value, value);
}

Result<void> UnregisterClassEntry(const EntityHeader& record)
{
	const ObjectInstance* registry = ClassesRegistry();
	if (registry == nullptr)
		return {NullReturnErrorWord(NULL_RETURN_REASON::UNRESOLVED)};
	return {hostif::Registry::EraseEntry(registry, record.id)};
}

} // namespace ostrid
