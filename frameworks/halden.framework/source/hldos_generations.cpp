// Compiles every generation's entry table in every build, so that a malformed row fails it even where no code of
// that generation is built. The checks of the rows against each other are here rather than in the header: they take
// seconds to evaluate, and every unit that includes the tables would pay them again.
#include "hldos_generations.h"

#include <algorithm>
#include <array>
#include <utility>

namespace hld::generations
{

// Rows of one sub-table follow each other in rising entries, and every entry lies within its sub-table. (Indices
// rather than pointers: under the sanitizers the compiler does not take a pointer's comparison with null as constant.)
constexpr bool RowsAreWellFormed(const EntryTable& table)
{
	for (size_t i = 0; i < table.rows.size(); ++i)
	{
		const EntryRow& row = table.rows[i];
		bool within = false;
		for (const SubTableRow& subTable : table.subTables)
			within = within || (row.table == std::string_view(subTable.name) && row.entry >= 0 &&
								row.entry <= subTable.highest);
		if (!within)
			return false;
		if (i > 0 && table.rows[i - 1].table == std::string_view(row.table) && table.rows[i - 1].entry >= row.entry)
			return false;
	}
	return true;
}

// Each difference takes the place of a row the table has.
constexpr bool DifferencesReplaceRows(const EntryTable& table)
{
	for (const EntryRow& difference : table.differences)
	{
		bool found = false;
		for (const EntryRow& row : table.rows)
			found = found || (row.entry == difference.entry && std::string_view(row.table) == difference.table);
		if (!found)
			return false;
	}
	return true;
}

constexpr bool TableIsWellFormed(Int32 floor)
{
	for (const EntryTable& table : ENTRY_TABLES)
		if (table.floor == floor)
			return RowsAreWellFormed(table) && DifferencesReplaceRows(table);
	return false;
}
static_assert(TableIsWellFormed(23000), "a row of 23000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(22000), "a row of 22000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(21000), "a row of 21000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(20004), "a difference of 20004 replaces no row of 23000");
static_assert(TableIsWellFormed(19000), "a row of 19000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(17000), "a row of 17000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(15000), "a row of 15000 is out of its sub-table or out of order");
static_assert(TableIsWellFormed(14000), "a row of 14000 is out of its sub-table or out of order");
static_assert(std::size(ENTRY_TABLES) == GENERATIONS.size(), "a generation without an entry table");

// A generation's row that bears the name of a 23000 row of the same sub-table stands where the bridge's wrapper of that
// name calls in that generation's build: at 23000's entry, moved where the generation moves it. (Rows named after
// their position are left out, and so is the registration, which the bridge calls at the generation's own entry.) In
// the generations with 23000's table this holds the moves to none, and their differences to 23000's numbers.

constexpr std::pair<std::string_view, std::string_view> NameOf(const EntryRow& row)
{
	return {row.table, row.ident};
}

// 23000's rows in the order of their sub-table's name and their own, as positions in ROWS_23000: found by name in a
// handful of steps, where a walk through every row for every row of every generation passes the compiler's limit.
constexpr auto ROWS_23000_BY_NAME = [] {
	std::array<size_t, std::size(rows::ROWS_23000)> order{};
	for (size_t i = 0; i < order.size(); ++i)
		order[i] = i;
	std::sort(order.begin(), order.end(),
			  [](size_t a, size_t b) { return NameOf(rows::ROWS_23000[a]) < NameOf(rows::ROWS_23000[b]); });
	return order;
}();

constexpr bool RowStandsWhereTheBridgeCalls(const EntryTable& table, const EntryRow& row, Int registrationEntry)
{
	if (IsPositionalName(row.ident)
		|| (row.table == std::string_view("GeneralFunctions") && row.entry == registrationEntry))
		return true;
	const auto found = std::lower_bound(ROWS_23000_BY_NAME.begin(), ROWS_23000_BY_NAME.end(), NameOf(row),
										[](size_t a, const auto& name) { return NameOf(rows::ROWS_23000[a]) < name; });
	if (found == ROWS_23000_BY_NAME.end() || NameOf(rows::ROWS_23000[*found]) != NameOf(row))
		return true;
	Int offset = -1;
	for (const SubTableRow& subTable : table.subTables)
		if (std::string_view(subTable.name) == row.table)
			offset = subTable.offset;
	return MovedEntry(table.floor, offset, rows::ROWS_23000[*found].entry) == row.entry;
}

constexpr bool RowsStandWhereTheBridgeCalls(Int32 floor)
{
	for (const Generation& generation : GENERATIONS)
		for (const EntryTable& table : ENTRY_TABLES)
			if (generation.floor == floor && table.floor == floor)
			{
				for (const EntryRow& row : table.rows)
					if (!RowStandsWhereTheBridgeCalls(table, row, generation.registrationEntry))
						return false;
				for (const EntryRow& row : table.differences)
					if (!RowStandsWhereTheBridgeCalls(table, row, generation.registrationEntry))
						return false;
				return true;
			}
	return false;
}
static_assert(RowsStandWhereTheBridgeCalls(23000),
			  "a row of 23000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(22000),
			  "a row of 22000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(21000),
			  "a row of 21000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(20004),
			  "a row of 20004 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(19000),
			  "a row of 19000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(17000),
			  "a row of 17000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(15000),
			  "a row of 15000 is not where the bridge's wrapper of its name calls");
static_assert(RowsStandWhereTheBridgeCalls(14000),
			  "a row of 14000 is not where the bridge's wrapper of its name calls");

} // namespace hld::generations
