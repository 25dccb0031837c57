#include "tables.h"

#include "areas.h"

#include <map>
#include <string>

namespace standin
{

using ostrid::Int;

namespace
{

enum SubTableIndex : int
{
#define STANDIN_SUBTABLE_INDEX(Name, Offset, Highest) SUBTABLE_##Name,
	HLD_SUBTABLES(STANDIN_SUBTABLE_INDEX)
#undef STANDIN_SUBTABLE_INDEX
};

struct SubTableSpec
{
	const char* name;
	Int offset;
	Int highest;
};

const SubTableSpec SUBTABLES[] = {
#define STANDIN_SUBTABLE_SPEC(Name, Offset, Highest) {#Name, Offset, Highest},
	HLD_SUBTABLES(STANDIN_SUBTABLE_SPEC)
#undef STANDIN_SUBTABLE_SPEC
};

// Names of the entries a wrapper of the system calls, by (sub-table, entry).
const std::map<std::pair<std::string, Int>, std::string>& EntryNames()
{
	static const std::map<std::pair<std::string, Int>, std::string> names = [] {
		std::map<std::pair<std::string, Int>, std::string> n;
#define STANDIN_ENTRY_NAME(Table, EntryIndex, Ident, Ret, Params) n[{#Table, EntryIndex}] = #Ident;
#define STANDIN_TABLE_NAMES(Name, Offset, Highest) HLD_ENTRIES_##Name(STANDIN_ENTRY_NAME)
		HLD_SUBTABLES(STANDIN_TABLE_NAMES)
#undef STANDIN_TABLE_NAMES
#undef STANDIN_ENTRY_NAME
		return n;
	}();
	return names;
}

TrapName SubTableTrapName(int table, Int entry)
{
	auto found = EntryNames().find({SUBTABLES[table].name, entry});
	return {SUBTABLES[table].name,
			found != EntryNames().end() ? found->second : std::string("no wrapper of the system names it")};
}

// The entries every table starts from, by sub-table name.
std::map<std::string, std::vector<void*>>& Prototype()
{
	static std::map<std::string, std::vector<void*>> prototype;
	return prototype;
}

std::map<std::string, int>& ImplementedCounts()
{
	static std::map<std::string, int> counts;
	return counts;
}

void BuildPrototype()
{
#define STANDIN_SUBTABLE_TRAPS(Name, Offset, Highest)                                                                \
	Prototype()[#Name] = EntryTraps<&SubTableTrapName, SUBTABLE_##Name, 1>(std::make_index_sequence<Highest + 1>());
	HLD_SUBTABLES(STANDIN_SUBTABLE_TRAPS)
#undef STANDIN_SUBTABLE_TRAPS
	for (const Area& area : Areas())
		if (area.registerEntries != nullptr)
			area.registerEntries();
}

const std::map<std::string, std::vector<void*>>& Entries()
{
	static const bool built = (BuildPrototype(), true);
	(void)built;
	return Prototype();
}

} // namespace

namespace detail
{
void SetEntry(const char* table, Int entry, void* function)
{
	Prototype().at(table).at(static_cast<size_t>(entry)) = function;
	++ImplementedCounts()[table];
}
} // namespace detail

std::vector<std::pair<std::string, int>> ImplementedEntries()
{
	Entries();
	return {ImplementedCounts().begin(), ImplementedCounts().end()};
}

HostTable::HostTable(int apiVersion)
{
	_table.version = apiVersion;
	const auto& entries = Entries();
	auto* words = reinterpret_cast<hld::SubTable*>(&_table);
	for (const SubTableSpec& spec : SUBTABLES)
	{
		_subTables.push_back(entries.at(spec.name));
		words[spec.offset / 8] = _subTables.back().data();
	}
}

} // namespace standin
