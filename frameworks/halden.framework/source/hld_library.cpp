#include "hld_library.h"

#include "hld_general.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int32;

namespace hld
{

namespace
{

HLDLibrary* FindTable(Int32 id)
{
	const Registry* entry = GeRegistryFind(id, REGISTRYTYPE_LIBRARY);
	return entry != nullptr ? static_cast<HLDLibrary*>(entry->GetData()) : nullptr;
}

// offset + 8 <= size, written so that no offset overflows.
Bool HoldsEntry(const HLDLibrary* table, Int offset)
{
	return offset >= 0 && offset <= static_cast<Int>(table->size) - 8;
}

} // namespace

// Threads that fill one cache at the same time find and store the same table.
HLDLibrary* CheckLib(Int32 id, Int offset, std::atomic<HLDLibrary*>* cache)
{
	HLDLibrary* table = cache != nullptr ? cache->load(std::memory_order_acquire) : nullptr;
	if (table == nullptr)
	{
		table = FindTable(id);
		if (table == nullptr)
			return nullptr;
		if (cache != nullptr)
			cache->store(table, std::memory_order_release);
	}
	return HoldsEntry(table, offset) ? table : nullptr;
}

Bool LibraryAnswerTrue()
{
	return true;
}

} // namespace hld

Bool InstallLibrary(Int32 id, hld::HLDLibrary* table, Int32 version, Int32 size)
{
	table->version = version;
	table->size = size;
	return RegistryAdd(id, REGISTRYTYPE_LIBRARY, table);
}

Bool IsLibraryInstalled(Int32 id)
{
	const Registry* entry = GeRegistryFind(id, REGISTRYTYPE_LIBRARY);
	return entry != nullptr && entry->GetData() != nullptr;
}
