#include "tables.h"

#include "areas.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace standin
{

using ostrid::Int;
using ostrid::Int32;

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

// The highest entry of a sub-table in any generation's table. Every generation serves each sub-table of HLDOS up to
// there, the entries its own table has no row for as traps: a library run by the host of another generation then
// meets a trap that names what it called, never the end of a sub-table or one its host's table lacks.
constexpr Int HighestOfAnyGeneration(const char* name)
{
	Int highest = 0;
	for (const hld::generations::EntryTable& table : hld::generations::ENTRY_TABLES)
		for (const hld::generations::SubTableRow& subTable : table.subTables)
			if (hld::generations::SameText(subTable.name, name) && subTable.highest > highest)
				highest = subTable.highest;
	return highest;
}

// What the other generations' tables hold at an entry that this one has no row for: "; Ident in the tables of 17000,
// 14000" for each ident, or nothing when no table has a row there. `ours` tells the generations to leave out.
template <typename Ours>
std::string RowsElsewhere(std::string_view table, Int entry, Ours ours)
{
	std::vector<std::pair<std::string, std::string>> idents; // ident, the floors that name it so
	for (const hld::generations::EntryTable& generation : hld::generations::ENTRY_TABLES)
	{
		if (ours(generation.floor))
			continue;
		for (const hld::generations::EntryRow& row : hld::generations::RowsOf(generation))
		{
			if (row.entry != entry || row.table != table)
				continue;
			auto named = std::find_if(idents.begin(), idents.end(), [&](const auto& i) { return i.first == row.ident; });
			if (named == idents.end())
				idents.emplace_back(row.ident, std::to_string(generation.floor));
			else
				named->second += ", " + std::to_string(generation.floor);
		}
	}
	std::string text;
	for (const auto& [ident, floors] : idents)
		text += "; " + ident + " in the tables of " + floors;
	return text;
}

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

bool ServedFrom23000sTable(Int32 floor)
{
	const hld::generations::Generation* generation = hld::generations::GenerationAtFloor(floor);
	return generation != nullptr && generation->runtime == hld::generations::Runtime::FRAMEWORK;
}

// The traps of 23000's table serve the generations that take their table from it (20004 on).
TrapName SubTableTrapName(int table, Int entry)
{
	const char* name = SUBTABLES[table].name;
	auto found = EntryNames().find({name, entry});
	if (found != EntryNames().end())
		return {name, found->second};
	return {name, "no row of the 23000 table names it" + RowsElsewhere(name, entry, &ServedFrom23000sTable)};
}

// The entries every table starts from, by sub-table name.
std::map<std::string, std::vector<void*>>& Prototype()
{
	static std::map<std::string, std::vector<void*>> prototype;
	return prototype;
}

std::set<const void*>& TrapFunctions()
{
	static std::set<const void*> traps;
	return traps;
}

std::vector<void*> Remembered(std::vector<void*> traps)
{
	TrapFunctions().insert(traps.begin(), traps.end());
	return traps;
}

std::map<std::string, int>& ImplementedCounts()
{
	static std::map<std::string, int> counts;
	return counts;
}

// The traps of 23000's table, whatever implements their entries.
std::map<std::string, std::vector<void*>>& PrototypeTraps()
{
	static std::map<std::string, std::vector<void*>> traps;
	return traps;
}

void* PrototypeTrap(const char* table, Int entry)
{
	return PrototypeTraps().at(table).at(static_cast<size_t>(entry));
}

void BuildPrototype()
{
#define STANDIN_SUBTABLE_TRAPS(Name, Offset, Highest)                                                                \
	PrototypeTraps()[#Name] = Prototype()[#Name] = Remembered(EntryTraps<&SubTableTrapName, SUBTABLE_##Name, 1>(     \
		std::make_index_sequence<HighestOfAnyGeneration(#Name) + 1>()));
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

// ---- the tables of the other generations ----

struct KnownImplementation
{
	std::string table;
	std::string ident;
	std::type_index signature;
	Int entry; // in 23000's table; -1 for a row only older generations have
	void* function;
};

std::vector<KnownImplementation>& KnownImplementations()
{
	static std::vector<KnownImplementation> known;
	return known;
}

// Every sub-table of the generations whose tables are not 23000's, as STANDIN_EACH(Floor, Name, Offset, Highest), with
// STANDIN_EACH defined where the list is used.
#define STANDIN_EACH_14000(Name, Offset, Highest) STANDIN_EACH(14000, Name, Offset, Highest)
#define STANDIN_EACH_15000(Name, Offset, Highest) STANDIN_EACH(15000, Name, Offset, Highest)
#define STANDIN_EACH_17000(Name, Offset, Highest) STANDIN_EACH(17000, Name, Offset, Highest)
#define STANDIN_EACH_19000(Name, Offset, Highest) STANDIN_EACH(19000, Name, Offset, Highest)
#define STANDIN_OWN_SUBTABLES                                                                                        \
	HLD_SUBTABLES_14000(STANDIN_EACH_14000) HLD_SUBTABLES_15000(STANDIN_EACH_15000)                                  \
		HLD_SUBTABLES_17000(STANDIN_EACH_17000) HLD_SUBTABLES_19000(STANDIN_EACH_19000)
// Every sub-table of HLDOS for each of these generations, those its table has not among them.
#define STANDIN_SERVED_SUBTABLES                                                                                     \
	HLD_SUBTABLES(STANDIN_EACH_14000) HLD_SUBTABLES(STANDIN_EACH_15000) HLD_SUBTABLES(STANDIN_EACH_17000)            \
		HLD_SUBTABLES(STANDIN_EACH_19000)

// A trap knows its sub-table by its position in this list.
enum GenerationSubTableIndex : int
{
#define STANDIN_EACH(Floor, Name, Offset, Highest) SUBTABLE_##Floor##_##Name,
	STANDIN_SERVED_SUBTABLES
#undef STANDIN_EACH
};

struct GenerationSubTable
{
	Int32 floor;
	const char* name;
};

const GenerationSubTable GENERATION_SUBTABLES[] = {
#define STANDIN_EACH(Floor, Name, Offset, Highest) {Floor, #Name},
	STANDIN_SERVED_SUBTABLES
#undef STANDIN_EACH
};

// A row of a generation's table with the signature of its typed wrapper: the rows of the bridge-only generations'
// own tables, and the rows that 20004 to 22000 put in place of 23000's.
struct TypedRow
{
	Int32 floor;
	const char* table;
	Int entry;
	const char* ident;
	std::type_index signature;
};

const std::vector<TypedRow>& TypedRows()
{
	// clang-format off
	static const std::vector<TypedRow> rows = {
#define STANDIN_ROW(Floor, Table, EntryIndex, Ident)                                                                 \
	TypedRow{Floor, #Table, EntryIndex, #Ident, typeid(::hld::api##Floor::Table::Ident##_Entry::Function)},
#define STANDIN_ROW_14000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(14000, Table, EntryIndex, Ident)
#define STANDIN_ROW_15000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(15000, Table, EntryIndex, Ident)
#define STANDIN_ROW_17000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(17000, Table, EntryIndex, Ident)
#define STANDIN_ROW_19000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(19000, Table, EntryIndex, Ident)
#define STANDIN_ROW_20004(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(20004, Table, EntryIndex, Ident)
#define STANDIN_ROW_21000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(21000, Table, EntryIndex, Ident)
#define STANDIN_ROW_22000(Table, EntryIndex, Ident, Ret, Params) STANDIN_ROW(22000, Table, EntryIndex, Ident)
#define STANDIN_EACH(Floor, Name, Offset, Highest) HLD_ENTRIES_##Floor##_##Name(STANDIN_ROW_##Floor)
		STANDIN_OWN_SUBTABLES
#undef STANDIN_EACH
		HLD_DIFFERENCES_20004(STANDIN_ROW_20004)
		HLD_DIFFERENCES_21000(STANDIN_ROW_21000)
		HLD_DIFFERENCES_22000(STANDIN_ROW_22000)
#undef STANDIN_ROW_22000
#undef STANDIN_ROW_21000
#undef STANDIN_ROW_20004
#undef STANDIN_ROW_19000
#undef STANDIN_ROW_17000
#undef STANDIN_ROW_15000
#undef STANDIN_ROW_14000
#undef STANDIN_ROW
	};
	// clang-format on
	return rows;
}

TrapName GenerationTrapName(int index, Int entry)
{
	const GenerationSubTable& subTable = GENERATION_SUBTABLES[index];
	for (const TypedRow& row : TypedRows())
		if (row.floor == subTable.floor && row.entry == entry && std::string_view(row.table) == subTable.name)
			return {subTable.name, row.ident};
	return {subTable.name, "no row of the " + std::to_string(subTable.floor) + " table names it"
							   + RowsElsewhere(subTable.name, entry, [&](Int32 floor) { return floor == subTable.floor; })};
}

// The implementation of a row: one written for the rows only older generations have first, then 23000's of the same
// ident and signature; null when there is none.
void* ImplementationOf(const TypedRow& row)
{
	const KnownImplementation* found = nullptr;
	for (const KnownImplementation& known : KnownImplementations())
	{
		if (known.table != row.table || known.ident != row.ident || known.signature != row.signature)
			continue;
		if (known.entry < 0)
			return known.function;
		if (!hld::generations::IsPositionalName(row.ident) || known.entry == row.entry)
			found = &known;
	}
	return found != nullptr ? found->function : nullptr;
}

struct BuiltSubTable
{
	const char* name;
	Int offset;
	std::vector<void*> entries;
};

// The sub-tables every generation's HLDOS is made of, by floor.
const std::map<Int32, std::vector<BuiltSubTable>>& GenerationTables()
{
	static const std::map<Int32, std::vector<BuiltSubTable>> tables = [] {
		const auto& entries = Entries();
		std::map<Int32, std::vector<BuiltSubTable>> built;
#define STANDIN_EACH(Floor, Name, Offset, Highest)                                                                   \
	built[Floor].push_back(                                                                                          \
		BuiltSubTable{#Name, Offset,                                                                                 \
					  Remembered(EntryTraps<&GenerationTrapName, SUBTABLE_##Floor##_##Name, 1>(                      \
						  std::make_index_sequence<HighestOfAnyGeneration(#Name) + 1>()))});
		STANDIN_SERVED_SUBTABLES
#undef STANDIN_EACH
		// The others are 23000's table, with their differences put in below.
		std::set<Int32> differing;
		for (const hld::generations::Generation& generation : hld::generations::GENERATIONS)
			if (built.count(generation.floor) == 0)
			{
				differing.insert(generation.floor);
				for (const SubTableSpec& spec : SUBTABLES)
					built[generation.floor].push_back(BuiltSubTable{spec.name, spec.offset, entries.at(spec.name)});
			}
		// The bridge-only generations hold 23000's data entries at the same places.
		for (auto& [floor, subTables] : built)
			if (differing.count(floor) == 0)
				for (BuiltSubTable& subTable : subTables)
				{
#define STANDIN_DATA_ENTRY(Table, EntryIndex, Ident, Type)                                                             \
	if (std::string_view(subTable.name) == #Table)                                                                     \
		subTable.entries.at(EntryIndex) = entries.at(#Table).at(EntryIndex);
					HLD_DATA_ENTRIES(STANDIN_DATA_ENTRY)
#undef STANDIN_DATA_ENTRY
				}
		for (const TypedRow& row : TypedRows())
			for (BuiltSubTable& subTable : built.at(row.floor))
				if (std::string_view(subTable.name) == row.table)
				{
					void*& entry = subTable.entries.at(static_cast<size_t>(row.entry));
					if (void* function = ImplementationOf(row))
						entry = function;
					else if (differing.count(row.floor) != 0)
						// A difference nothing implements must not keep 23000's function of another signature.
						entry = PrototypeTrap(subTable.name, row.entry);
				}
		return built;
	}();
	return tables;
}

} // namespace

namespace detail
{
void SetEntry(const char* table, Int entry, void* function)
{
	Prototype().at(table).at(static_cast<size_t>(entry)) = function;
	++ImplementedCounts()[table];
}

void KnowImplementation(const char* table, const char* ident, std::type_index signature, Int entry, void* function)
{
	KnownImplementations().push_back(KnownImplementation{table, ident, signature, entry, function});
}
} // namespace detail

std::vector<std::pair<std::string, int>> ImplementedEntries()
{
	Entries();
	return {ImplementedCounts().begin(), ImplementedCounts().end()};
}

bool IsTrap(const void* function)
{
	GenerationTables();
	return TrapFunctions().count(function) != 0;
}

const hld::generations::Generation& ServedGeneration(int apiVersion)
{
	const hld::generations::Generation* generation = hld::generations::GenerationOf(apiVersion);
	return generation != nullptr ? *generation : hld::generations::GENERATIONS.back();
}

HostTable::HostTable(int apiVersion)
{
	_table.version = apiVersion;
	const std::vector<BuiltSubTable>& subTables = GenerationTables().at(ServedGeneration(apiVersion).floor);
	_subTables.reserve(subTables.size());
	auto* words = reinterpret_cast<hld::SubTable*>(&_table);
	for (const BuiltSubTable& subTable : subTables)
	{
		_subTables.push_back(SubTable{subTable.name, subTable.entries});
		words[subTable.offset / 8] = _subTables.back().entries.data();
	}
}

namespace
{
// The host values whose destructor in 23000's table leaves the last reference to the plug-in's core, where the
// bridge-only generations' destructor lets go of the value: by sub-table and ident.
const std::pair<const char*, const char*> VALUES_THE_CORE_LETS_GO[] = {{"FilenameFunctions", "Destruct"}};
} // namespace

void HostTable::ServeLibraryWithoutCore()
{
	for (const auto& [table, ident] : VALUES_THE_CORE_LETS_GO)
	{
		const KnownImplementation* counted = nullptr;
		const KnownImplementation* classic = nullptr;
		for (const KnownImplementation& known : KnownImplementations())
			if (known.table == table && known.ident == ident)
				(known.entry < 0 ? classic : counted) = &known;
		if (counted == nullptr || classic == nullptr || counted->signature != classic->signature)
			continue;
		for (SubTable& subTable : _subTables)
			if (std::string_view(subTable.name) == table)
				std::replace(subTable.entries.begin(), subTable.entries.end(), counted->function, classic->function);
	}
}

void* HostTable::Entry(std::string_view subTable, Int entry) const
{
	for (const SubTable& table : _subTables)
		if (table.name == subTable)
			return entry >= 0 && static_cast<size_t>(entry) < table.entries.size()
					   ? table.entries[static_cast<size_t>(entry)]
					   : nullptr;
	return nullptr;
}

} // namespace standin
