// The host table HLDOS as the stand-in hands it over: every sub-table in every generation, sized to the highest entry
// any generation's table gives it, each entry either an implementation of the stand-in or a trap that names the
// table, the entry and the function (or, where the generation has no row, the rows other generations have there).
#pragma once

#include "dispatch.h"
#include "hld_generations.h"
#include "hldos_generations.h"

#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace standin
{

// The generation whose table and record layouts a host of this API version serves. A version below every floor is
// served the oldest generation's, with its own version word, so that a library of that generation refuses it by its
// own floor check rather than meet a table it cannot read.
const hld::generations::Generation& ServedGeneration(int apiVersion);

// HLDOS for one API version: the version word is the version asked for; the sub-tables and their entries are those
// of the version's generation. Each row of that table is served by the stand-in's implementation of the same ident
// and signature, or by a trap naming the table, the entry and the row's ident; an entry no row names is a trap too.
class HostTable
{
public:
	explicit HostTable(int apiVersion);
	HostTable(const HostTable&) = delete;
	HostTable& operator=(const HostTable&) = delete;

	hld::HLDOS* Get() { return &_table; }
	int ApiVersion() const { return _table.version; }
	// The function at an entry of a sub-table, or null when the table has no such sub-table or entry.
	void* Entry(std::string_view subTable, ostrid::Int entry) const;
	// Serves a library that carries no core framework, in which the host binds nothing: it holds no reference of its
	// own to a host value that it could drop after the value's destructor, so those destructors let go of the value
	// themselves, as they do in the bridge-only generations' tables.
	void ServeLibraryWithoutCore();

private:
	struct SubTable
	{
		const char* name;
		std::vector<void*> entries;
	};
	hld::HLDOS _table{};
	std::vector<SubTable> _subTables;
};

// Whether a table entry is one of the stand-in's traps rather than an implementation.
bool IsTrap(const void* function);

// Number of entries the stand-in implements in each sub-table, by name (for hldhost info).
std::vector<std::pair<std::string, int>> ImplementedEntries();

namespace detail
{
void SetEntry(const char* table, ostrid::Int entry, void* function);
// Makes an implementation known by its ident and signature, for the tables of other generations. `entry` is its
// position in 23000's table, or -1 for an implementation of a row only older generations have.
void KnowImplementation(const char* table, const char* ident, std::type_index signature, ostrid::Int entry,
						void* function);
} // namespace detail

} // namespace standin

// Registers `Impl` as the host's entry Ident of sub-table Table; its type must be exactly the table's signature.
#define STANDIN_IMPLEMENT_ENTRY(Table, Ident, Impl)                                                                  \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(&Impl), ::hld::Table::Ident##_Entry::Function>,                        \
					  "signature of " #Table "::" #Ident);                                                           \
		::standin::detail::SetEntry(#Table, ::hld::Table::ENTRY_##Ident, reinterpret_cast<void*>(&Impl));           \
		::standin::detail::KnowImplementation(#Table, #Ident, typeid(::hld::Table::Ident##_Entry::Function),         \
											  ::hld::Table::ENTRY_##Ident, reinterpret_cast<void*>(&Impl));          \
	} while (false)

// Registers `Impl` for the row Ident of sub-table Table that bridge-only generations have and 23000 has not (or has
// with another role), as the table of generation Floor has it; its type must be exactly that row's signature. Every
// generation whose table has a row of that ident and signature is served by it.
#define STANDIN_IMPLEMENT_GENERATION_ENTRY(Floor, Table, Ident, Impl)                                                  \
	do                                                                                                                 \
	{                                                                                                                  \
		static_assert(std::is_same_v<decltype(&Impl), ::hld::api##Floor::Table::Ident##_Entry::Function>,              \
					  "signature of " #Table "::" #Ident);                                                             \
		::standin::detail::KnowImplementation(#Table, #Ident,                                                          \
											  typeid(::hld::api##Floor::Table::Ident##_Entry::Function), -1,           \
											  reinterpret_cast<void*>(&Impl));                                         \
	} while (false)

// The same for a row every bridge-only generation shares (all of them are in the 14000 table).
#define STANDIN_IMPLEMENT_CLASSIC_ENTRY(Table, Ident, Impl)                                                            \
	STANDIN_IMPLEMENT_GENERATION_ENTRY(14000, Table, Ident, Impl)
