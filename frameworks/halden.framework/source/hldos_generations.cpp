// Compiles every generation's entry table in every build, so that a malformed row fails it even where no code of
// that generation is built. The checks of the rows against each other are here rather than in the header: they take
// seconds to evaluate, and every unit that includes the tables would pay them again.
#include "hldos_generations.h"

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

// A bridge-only generation's row that bears the name of a 23000 row of the same sub-table stands where the bridge's
// wrapper of that name calls: at 23000's entry, moved where the generation moves it. (Rows named after their position
// are left out, and so is the registration, which the bridge calls at the generation's own entry.)

constexpr bool RowsStandWhereTheBridgeCalls(const EntryTable& table, Int registrationEntry)
{
	for (const EntryRow& row : table.rows)
	{
		if (IsPositionalName(row.ident)
			|| (row.table == std::string_view("GeneralFunctions") && row.entry == registrationEntry))
			continue;
		for (const EntryRow& newest : rows::ROWS_23000)
			if (std::string_view(newest.table) == row.table && std::string_view(newest.ident) == row.ident)
			{
				Int offset = -1;
				for (const SubTableRow& subTable : table.subTables)
					if (std::string_view(subTable.name) == row.table)
						offset = subTable.offset;
				if (MovedEntry(table.floor, offset, newest.entry) != row.entry)
					return false;
			}
	}
	return true;
}

constexpr bool RowsStandWhereTheBridgeCalls(Int32 floor)
{
	for (const Generation& generation : GENERATIONS)
		for (const EntryTable& table : ENTRY_TABLES)
			if (generation.floor == floor && table.floor == floor)
				return RowsStandWhereTheBridgeCalls(table, generation.registrationEntry);
	return false;
}
static_assert(RowsStandWhereTheBridgeCalls(17000), "a row of 17000 is not where the bridge's wrapper of its name calls");

} // namespace hld::generations
