// The host table HLDOS as the stand-in hands it over: every sub-table sized to its highest entry, each entry either
// an implementation of the stand-in or a trap that names the table, the entry and the function.
#pragma once

#include "dispatch.h"
#include "hldos.h"

#include <type_traits>
#include <vector>

namespace standin
{

class HostTable
{
public:
	explicit HostTable(int apiVersion);
	HostTable(const HostTable&) = delete;
	HostTable& operator=(const HostTable&) = delete;

	hld::HLDOS* Get() { return &_table; }
	int ApiVersion() const { return _table.version; }

private:
	hld::HLDOS _table{};
	std::vector<std::vector<void*>> _subTables;
};

// Number of entries the stand-in implements in each sub-table, by name (for hldhost info).
std::vector<std::pair<std::string, int>> ImplementedEntries();

namespace detail
{
void SetEntry(const char* table, ostrid::Int entry, void* function);
}

} // namespace standin

// Registers `Impl` as the host's entry Ident of sub-table Table; its type must be exactly the table's signature.
#define STANDIN_IMPLEMENT_ENTRY(Table, Ident, Impl)                                                                  \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(&Impl), ::hld::Table::Ident##_Entry::Function>,                        \
					  "signature of " #Table "::" #Ident);                                                           \
		::standin::detail::SetEntry(#Table, ::hld::Table::ENTRY_##Ident, reinterpret_cast<void*>(&Impl));           \
	} while (false)
