// The host's registry: entries of a type under an id, each holding a pointer of the registrant's.
#include "hld_general.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int32;

namespace
{

struct RegistryEntry
{
	Int32 id = 0;
	Int32 type = 0;
	void* data = nullptr;
};

// What entry 60 reads; all zero when it answers false, whatever it may have written.
RegistryEntry Read(const Registry* entry)
{
	RegistryEntry read;
	if (!hld::GeneralFunctions::RegistryRead(entry, &read.id, &read.type, &read.data))
		return {};
	return read;
}

} // namespace

Bool RegistryAdd(Int32 id, REGISTRYTYPE type, void* data)
{
	return hld::GeneralFunctions::RegistryAdd(id, type, data);
}

Registry* GeRegistryFind(Int32 id, REGISTRYTYPE type)
{
	return hld::GeneralFunctions::RegistryFind(id, type);
}

Registry* GeRegistryGetFirst(REGISTRYTYPE type)
{
	return hld::GeneralFunctions::RegistryGetFirst(type);
}

Registry* Registry::GetNext() const
{
	return hld::GeneralFunctions::RegistryGetNext(this);
}

Int32 Registry::GetId() const
{
	return Read(this).id;
}

Int32 Registry::GetType() const
{
	return Read(this).type;
}

void* Registry::GetData() const
{
	return Read(this).data;
}
