// The HLDOS entry table of every host generation, gathered from the .def files, and the checks that make a malformed
// row fail the build: every row is expanded into a typed wrapper in the generation's namespace (hld::api<floor>), and
// every sub-table's offset, entry range and order is asserted (the offsets here, the rows in hldos_generations.cpp,
// which every build compiles). The bridge of a generation and the stand-in host read the same rows.
//
//   23000                 hldos.def
//   22000, 21000, 20004   hldos.def with the differences of hldos_20004_22000.def
//   19000, 17000, 15000, 14000   hldos_<floor>.def, with the rows they share in hldos_classic.def
#pragma once

#include "hld_generations.h"
#include "hldos.h"

#include "hldos_14000.def"
#include "hldos_15000.def"
#include "hldos_17000.def"
#include "hldos_19000.def"
#include "hldos_20004_22000.def"

#include <span>
#include <string_view>
#include <vector>

namespace hld
{

#define HLD_GENERATION_SUBTABLE(Floor, Name, Offset, Highest)                                                          \
	static_assert(offsetof(HLDOS, Name) == Offset, #Name " of " #Floor);                                               \
	namespace Name                                                                                                     \
	{                                                                                                                  \
	inline constexpr Int OFFSET = Offset;                                                                              \
	inline constexpr Int HIGHEST_ENTRY = Highest;                                                                      \
	HLD_ENTRIES_##Floor##_##Name(HLD_ENTRY_WRAPPER)                                                                    \
	}
#define HLD_SUBTABLE_14000(Name, Offset, Highest) HLD_GENERATION_SUBTABLE(14000, Name, Offset, Highest)
#define HLD_SUBTABLE_15000(Name, Offset, Highest) HLD_GENERATION_SUBTABLE(15000, Name, Offset, Highest)
#define HLD_SUBTABLE_17000(Name, Offset, Highest) HLD_GENERATION_SUBTABLE(17000, Name, Offset, Highest)
#define HLD_SUBTABLE_19000(Name, Offset, Highest) HLD_GENERATION_SUBTABLE(19000, Name, Offset, Highest)

namespace api14000
{
HLD_SUBTABLES_14000(HLD_SUBTABLE_14000)
}
namespace api15000
{
HLD_SUBTABLES_15000(HLD_SUBTABLE_15000)
}
namespace api17000
{
HLD_SUBTABLES_17000(HLD_SUBTABLE_17000)
}
namespace api19000
{
HLD_SUBTABLES_19000(HLD_SUBTABLE_19000)
}

// A difference row takes the place of 23000's row at its entry, in a namespace of its own generation.
#define HLD_DIFFERENCE_WRAPPER(Table, EntryIndex, Ident, Ret, Params)                                                  \
	namespace Table                                                                                                    \
	{                                                                                                                  \
	HLD_ENTRY_WRAPPER(Table, EntryIndex, Ident, Ret, Params)                                                           \
	}
namespace api20004
{
HLD_DIFFERENCES_20004(HLD_DIFFERENCE_WRAPPER)
}
namespace api21000
{
HLD_DIFFERENCES_21000(HLD_DIFFERENCE_WRAPPER)
}
namespace api22000
{
HLD_DIFFERENCES_22000(HLD_DIFFERENCE_WRAPPER)
}

// The namespace of a bridge-only generation's whole table, for its floor: a bridge-only unit of this build reaches
// its entries as ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions. (The generations with the core
// framework call the 23000 wrappers and their own differences instead.)
#define HLD_BRIDGE_ONLY_API_(Floor) api##Floor
#define HLD_BRIDGE_ONLY_API(Floor) HLD_BRIDGE_ONLY_API_(Floor)

#undef HLD_DIFFERENCE_WRAPPER
#undef HLD_SUBTABLE_14000
#undef HLD_SUBTABLE_15000
#undef HLD_SUBTABLE_17000
#undef HLD_SUBTABLE_19000
#undef HLD_GENERATION_SUBTABLE

} // namespace hld

namespace hld::generations
{

struct SubTableRow
{
	const char* name;
	Int offset;
	Int highest;
};

struct EntryRow
{
	const char* table;
	Int entry;
	const char* ident;
};

// One generation's table: its sub-tables and rows, and the rows that take the place of a row at the same entry.
struct EntryTable
{
	Int32 floor;
	std::span<const SubTableRow> subTables;
	std::span<const EntryRow> rows;
	std::span<const EntryRow> differences;
};

namespace rows
{

#define HLD_SUBTABLE_ROW(Name, Offset, Highest) SubTableRow{#Name, Offset, Highest},
#define HLD_ENTRY_ROW(Table, EntryIndex, Ident, Ret, Params) EntryRow{#Table, EntryIndex, #Ident},
#define HLD_DATA_ROW(Table, EntryIndex, Ident, Type) EntryRow{#Table, EntryIndex, #Ident},
#define HLD_ROWS_23000(Name, Offset, Highest) HLD_ENTRIES_##Name(HLD_ENTRY_ROW)
#define HLD_ROWS_14000(Name, Offset, Highest) HLD_ENTRIES_14000_##Name(HLD_ENTRY_ROW)
#define HLD_ROWS_15000(Name, Offset, Highest) HLD_ENTRIES_15000_##Name(HLD_ENTRY_ROW)
#define HLD_ROWS_17000(Name, Offset, Highest) HLD_ENTRIES_17000_##Name(HLD_ENTRY_ROW)
#define HLD_ROWS_19000(Name, Offset, Highest) HLD_ENTRIES_19000_##Name(HLD_ENTRY_ROW)

inline constexpr SubTableRow SUBTABLES_23000[] = {HLD_SUBTABLES(HLD_SUBTABLE_ROW)};
inline constexpr EntryRow ROWS_23000[] = {HLD_SUBTABLES(HLD_ROWS_23000) HLD_DATA_ENTRIES(HLD_DATA_ROW)};
inline constexpr EntryRow DIFFERENCES_20004[] = {HLD_DIFFERENCES_20004(HLD_ENTRY_ROW)};

inline constexpr SubTableRow SUBTABLES_19000[] = {HLD_SUBTABLES_19000(HLD_SUBTABLE_ROW)};
inline constexpr EntryRow ROWS_19000[] = {HLD_SUBTABLES_19000(HLD_ROWS_19000) HLD_DATA_ENTRIES(HLD_DATA_ROW)};
inline constexpr SubTableRow SUBTABLES_17000[] = {HLD_SUBTABLES_17000(HLD_SUBTABLE_ROW)};
inline constexpr EntryRow ROWS_17000[] = {HLD_SUBTABLES_17000(HLD_ROWS_17000) HLD_DATA_ENTRIES(HLD_DATA_ROW)};
inline constexpr SubTableRow SUBTABLES_15000[] = {HLD_SUBTABLES_15000(HLD_SUBTABLE_ROW)};
inline constexpr EntryRow ROWS_15000[] = {HLD_SUBTABLES_15000(HLD_ROWS_15000) HLD_DATA_ENTRIES(HLD_DATA_ROW)};
inline constexpr SubTableRow SUBTABLES_14000[] = {HLD_SUBTABLES_14000(HLD_SUBTABLE_ROW)};
inline constexpr EntryRow ROWS_14000[] = {HLD_SUBTABLES_14000(HLD_ROWS_14000) HLD_DATA_ENTRIES(HLD_DATA_ROW)};

#undef HLD_ROWS_19000
#undef HLD_ROWS_17000
#undef HLD_ROWS_15000
#undef HLD_ROWS_14000
#undef HLD_ROWS_23000
#undef HLD_DATA_ROW
#undef HLD_ENTRY_ROW
#undef HLD_SUBTABLE_ROW

// 21000 and 22000 differ from 23000 in no row.
inline constexpr std::span<const EntryRow> NO_DIFFERENCES{};

} // namespace rows

inline constexpr EntryTable ENTRY_TABLES[] = {
	{23000, rows::SUBTABLES_23000, rows::ROWS_23000, rows::NO_DIFFERENCES},
	{22000, rows::SUBTABLES_23000, rows::ROWS_23000, rows::NO_DIFFERENCES},
	{21000, rows::SUBTABLES_23000, rows::ROWS_23000, rows::NO_DIFFERENCES},
	{20004, rows::SUBTABLES_23000, rows::ROWS_23000, rows::DIFFERENCES_20004},
	{19000, rows::SUBTABLES_19000, rows::ROWS_19000, rows::NO_DIFFERENCES},
	{17000, rows::SUBTABLES_17000, rows::ROWS_17000, rows::NO_DIFFERENCES},
	{15000, rows::SUBTABLES_15000, rows::ROWS_15000, rows::NO_DIFFERENCES},
	{14000, rows::SUBTABLES_14000, rows::ROWS_14000, rows::NO_DIFFERENCES},
};

// The table of the generation that starts at this floor, or null.
constexpr const EntryTable* EntryTableAtFloor(Int32 floor)
{
	for (const EntryTable& table : ENTRY_TABLES)
		if (table.floor == floor)
			return &table;
	return nullptr;
}

// The rows a generation serves, its differences in place of the rows they replace.
inline std::vector<EntryRow> RowsOf(const EntryTable& table)
{
	std::vector<EntryRow> result(table.rows.begin(), table.rows.end());
	for (const EntryRow& difference : table.differences)
		for (EntryRow& row : result)
			if (row.entry == difference.entry && std::string_view(row.table) == difference.table)
				row = difference;
	return result;
}

// A name such as Entry63 says where a pass-through row stands, not what it does: it names the same entry only at the
// same position.
constexpr bool IsPositionalName(std::string_view ident)
{
	return ident.size() > 5 && ident.starts_with("Entry") && ident.find_first_not_of("0123456789", 5) == ident.npos;
}

// The rows whose numbers the host does not give us, in one place: each keeps the number it has in 23000 where that
// entry is free in its generation, else takes a free one of our choosing.
struct ChosenRow
{
	Int32 floor;
	const char* table;
	Int entry;
	const char* ident;
};

// Sub-tables taken whole from 23000 by a generation, every row at 23000's number as the generation moves it (chosen as
// a whole; a moved row stands at the host's number).
struct ChosenTable
{
	Int32 floor;
	const char* table;
};

inline constexpr ChosenTable CHOSEN_TABLES[] = {
	// The plug-in's resources and its description's registration in the 15000 and 14000 builds.
	{15000, "FilenameFunctions"},
	{15000, "GeResourceFunctions"},
	{14000, "FilenameFunctions"},
	{14000, "GeResourceFunctions"},
	// The object plug-ins of the 17000 build: the plug-in path and resources, the icons, the nodes' containers, tags,
	// selections, drawing, links, values and record files, and the threads' break test.
	{17000, "HyperFileFunctions"},
	{17000, "BaseBitmapFunctions"},
	{17000, "FilenameFunctions"},
	{17000, "GeResourceFunctions"},
	{17000, "BaseList2DFunctions"},
	{17000, "BaseTagFunctions"},
	{17000, "ThreadFunctions"},
	{17000, "TagFamilyFunctions"},
	{17000, "BaseSelectFunctions"},
	{17000, "BaseDrawFunctions"},
	{17000, "BaseViewFunctions"},
	{17000, "NeighborFunctions"},
	{17000, "BaseLinkFunctions"},
	{17000, "GeDataFunctions"},
	{17000, "BaseDocumentFunctions"},
	// The plug-in path, the icon's file and the resources of the 19000 build.
	{19000, "FilenameFunctions"},
	{19000, "GeResourceFunctions"},
};

inline constexpr ChosenRow CHOSEN_ROWS[] = {
	// The classic allocation and the debug output of the bridge-only generations: no 23000 number, so free ones.
	{19000, "GeneralFunctions", 48, "AllocClear"},
	{19000, "GeneralFunctions", 49, "Realloc"},
	{19000, "GeneralFunctions", 50, "Free"},
	{19000, "GeneralFunctions", 51, "DebugOut"},
	{17000, "GeneralFunctions", 48, "AllocClear"},
	{17000, "GeneralFunctions", 49, "Realloc"},
	{17000, "GeneralFunctions", 50, "Free"},
	{17000, "GeneralFunctions", 51, "DebugOut"},
	{15000, "GeneralFunctions", 48, "AllocClear"},
	{15000, "GeneralFunctions", 49, "Realloc"},
	{15000, "GeneralFunctions", 50, "Free"},
	{15000, "GeneralFunctions", 51, "DebugOut"},
	{14000, "GeneralFunctions", 48, "AllocClear"},
	{14000, "GeneralFunctions", 49, "Realloc"},
	{14000, "GeneralFunctions", 50, "Free"},
	{14000, "GeneralFunctions", 51, "DebugOut"},
	// The classic String entries of the bridge-only generations.
	{19000, "StringFunctions", 1, "Construct"},
	{19000, "StringFunctions", 2, "Destruct"},
	{19000, "StringFunctions", 3, "CopyTo"},
	{19000, "StringFunctions", 4, "SetCString"},
	{19000, "StringFunctions", 14, "GetCStringLength"},
	{19000, "StringFunctions", 15, "GetCString"},
	{19000, "StringFunctions", 16, "Compare"},
	{17000, "StringFunctions", 1, "Construct"},
	{17000, "StringFunctions", 2, "Destruct"},
	{17000, "StringFunctions", 3, "CopyTo"},
	{17000, "StringFunctions", 4, "SetCString"},
	{17000, "StringFunctions", 14, "GetCStringLength"},
	{17000, "StringFunctions", 15, "GetCString"},
	{17000, "StringFunctions", 16, "Compare"},
	{17000, "StringFunctions", 17, "FloatToString"},
	{15000, "StringFunctions", 1, "Construct"},
	{15000, "StringFunctions", 2, "Destruct"},
	{15000, "StringFunctions", 3, "CopyTo"},
	{15000, "StringFunctions", 4, "SetCString"},
	{15000, "StringFunctions", 14, "GetCStringLength"},
	{15000, "StringFunctions", 15, "GetCString"},
	{15000, "StringFunctions", 16, "Compare"},
	{14000, "StringFunctions", 1, "Construct"},
	{14000, "StringFunctions", 2, "Destruct"},
	{14000, "StringFunctions", 3, "CopyTo"},
	{14000, "StringFunctions", 4, "SetCString"},
	{14000, "StringFunctions", 14, "GetCStringLength"},
	{14000, "StringFunctions", 15, "GetCString"},
	{14000, "StringFunctions", 16, "Compare"},
	// The viewport colour entry without its Bool.
	{20004, "GeneralFunctions", 42, "GetViewColor"},
	{17000, "GeneralFunctions", 42, "GetViewColor"},
	{15000, "GeneralFunctions", 42, "GetViewColor"},
	{14000, "GeneralFunctions", 42, "GetViewColor"},
	// The status bar's clearing and the plug-in lookup of the content-browser command.
	{19000, "GeneralFunctions", 24, "ClearStatusBar"},
	{19000, "GeneralFunctions", 66, "FindPlugin"},
	// The command bridge of 19000 and 15000: the start-up path and the registry behind the plug-in path, the String
	// search from a position, and the bitmap of a command's icon.
	{19000, "GeneralFunctions", 8, "GetStartupPath"},
	{19000, "GeneralFunctions", 54, "RegistryAdd"},
	{19000, "GeneralFunctions", 56, "RegistryFind"},
	{19000, "GeneralFunctions", 58, "RegistryGetFirst"},
	{19000, "GeneralFunctions", 59, "RegistryGetNext"},
	{19000, "GeneralFunctions", 60, "RegistryRead"},
	{19000, "StringFunctions", 5, "FindFirst"},
	{19000, "BaseBitmapFunctions", 0, "Alloc"},
	{19000, "BaseBitmapFunctions", 1, "Free"},
	{19000, "BaseBitmapFunctions", 7, "Init"},
	{19000, "BaseList2DFunctions", 11, "GetDataInstance"},
	// The window of a content-browser preview dialog and the host's messages to it.
	{19000, "DialogFunctions", 0, "Alloc"},
	{19000, "DialogFunctions", 1, "Free"},
	{19000, "DialogFunctions", 2, "GetObject"},
	{19000, "DialogFunctions", 29, "SendResult"},
	{15000, "BaseBitmapFunctions", 0, "Alloc"},
	{15000, "BaseBitmapFunctions", 1, "Free"},
	{15000, "BaseBitmapFunctions", 7, "Init"},
	// The host's empty String, where 23000 has it (hldos_classic.def).
	{19000, "StringFunctions", 0, "EmptyString"},
	{17000, "StringFunctions", 0, "EmptyString"},
	{15000, "StringFunctions", 0, "EmptyString"},
	{14000, "StringFunctions", 0, "EmptyString"},
	// The start-up path, the registry and the node's container in the 15000 build.
	{15000, "GeneralFunctions", 8, "GetStartupPath"},
	{15000, "GeneralFunctions", 54, "RegistryAdd"},
	{15000, "GeneralFunctions", 56, "RegistryFind"},
	{15000, "GeneralFunctions", 58, "RegistryGetFirst"},
	{15000, "GeneralFunctions", 59, "RegistryGetNext"},
	{15000, "GeneralFunctions", 60, "RegistryRead"},
	// The object entries of 17000 that are neither 23000's up to 49 nor one later from Touch on.
	// The start-up path, the registry and the plug-in lookup of the 17000 build's resources, descriptions and scene
	// hook.
	{17000, "GeneralFunctions", 8, "GetStartupPath"},
	{17000, "GeneralFunctions", 54, "RegistryAdd"},
	{17000, "GeneralFunctions", 56, "RegistryFind"},
	{17000, "GeneralFunctions", 58, "RegistryGetFirst"},
	{17000, "GeneralFunctions", 59, "RegistryGetNext"},
	{17000, "GeneralFunctions", 60, "RegistryRead"},
	{17000, "GeneralFunctions", 66, "FindPlugin"},
	{17000, "BaseObjectFunctions", 16, "GetRad"},
	{17000, "BaseObjectFunctions", 50, "Entry50"},
	{17000, "BaseObjectFunctions", 52, "Entry52"},
	{17000, "BaseObjectFunctions", 53, "NewDependenceList"},
	{17000, "BaseObjectFunctions", 54, "CompareDependenceList"},
	{17000, "BaseObjectFunctions", 55, "TouchDependenceList"},
	{17000, "BaseObjectFunctions", 56, "Entry56"},
	// The node's container and the document a render starts from in 15000: name and data container at 23000's
	// numbers, time and frame rate at free ones (23000 reads those as the document's parameters).
	{15000, "BaseList2DFunctions", 11, "GetDataInstance"},
	{15000, "BaseDocumentFunctions", 27, "GetTime"},
	{15000, "BaseDocumentFunctions", 28, "GetFps"},
	{15000, "GeListNodeFunctions", 30, "GetName"},
	// What the 14000 deformer and its object bridge reach, at 23000's numbers: the file test, the start-up path, the
	// registry and the modelling command; the bitmaps of icon and banner; the node's container, type, messages and
	// custom values; the object's points, dirty marks and highlighted handle, the priority list, the selections and
	// the drawing of handles.
	{14000, "GeneralFunctions", 1, "FileExists"},
	{14000, "GeneralFunctions", 8, "GetStartupPath"},
	{14000, "GeneralFunctions", 54, "RegistryAdd"},
	{14000, "GeneralFunctions", 56, "RegistryFind"},
	{14000, "GeneralFunctions", 58, "RegistryGetFirst"},
	{14000, "GeneralFunctions", 59, "RegistryGetNext"},
	{14000, "GeneralFunctions", 60, "RegistryRead"},
	{14000, "GeneralFunctions", 77, "SendModelingCommand"},
	{14000, "BaseBitmapFunctions", 0, "Alloc"},
	{14000, "BaseBitmapFunctions", 1, "Free"},
	{14000, "BaseBitmapFunctions", 7, "Init"},
	{14000, "BaseBitmapFunctions", 48, "SetData"},
	{14000, "BaseList2DFunctions", 11, "GetDataInstance"},
	{14000, "BaseObjectFunctions", 39, "GetTagDataCount"},
	{14000, "BaseObjectFunctions", 48, "SetDirty"},
	{14000, "BaseObjectFunctions", 135, "GetHighlightHandle"},
	{14000, "BaseObjectFunctions", 155, "GetTagDataR"},
	{14000, "BaseDocumentFunctions", 37, "PriorityListAdd"},
	{14000, "BaseSelectFunctions", 0, "Alloc"},
	{14000, "BaseSelectFunctions", 1, "Free"},
	{14000, "BaseSelectFunctions", 4, "Select"},
	{14000, "BaseSelectFunctions", 6, "DeselectAll"},
	{14000, "BaseSelectFunctions", 9, "IsSelected"},
	{14000, "BaseDrawFunctions", 6, "SetPen"},
	{14000, "BaseDrawFunctions", 15, "GetMg"},
	{14000, "BaseDrawFunctions", 28, "SetMatrix_Matrix"},
	{14000, "BaseDrawFunctions", 33, "DrawHandle"},
	{14000, "GeDataFunctions", 0, "Free"},
	{14000, "GeDataFunctions", 23, "SetCustomDataType"},
	{14000, "GeDataFunctions", 24, "GetCustomDataType"},
	{14000, "GeListNodeFunctions", 2, "GetType"},
	{14000, "GeListNodeFunctions", 3, "IsInstanceOf"},
	{14000, "GeListNodeFunctions", 4, "Message"},
	// Rows of 14000 that 23000 has not, at numbers free in 23000's table: the object's polygon selection, and a
	// selection's copy and count.
	{14000, "BaseObjectFunctions", 57, "GetPolygonSelection"},
	{14000, "BaseSelectFunctions", 17, "CopyTo"},
	{14000, "BaseSelectFunctions", 18, "GetCount"},
	// The help entries of 17000, whose libraries carry the help delegates too: 15000's numbers.
	{17000, "GeneralFunctions", 156, "HelpFunction"},
	{17000, "GeneralFunctions", 259, "ShowHelpTopic"},
	{17000, "GeneralFunctions", 260, "RegisterHelpDelegate"},
};

} // namespace hld::generations
