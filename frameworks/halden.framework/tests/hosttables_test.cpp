// The host table HLDOS and the host libraries against the host's own numbers: the byte offset and highest entry of
// every sub-table, the row at every entry of a sub-table, and every library's id and the row at every byte offset of
// its table, written out here as the host gives them rather than taken from the rows the code is built from.
#include "hldlibraries.h"
#include "hldos.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using ostrid::Int;
using ostrid::Int32;

// Positions are entry numbers in a sub-table and byte offsets in a library table.
using Rows = std::map<Int, std::string>;

// One row as the host numbers it: the position it must stand at and the identifier it must carry
// there. Sub-table lists and library lists are both written in these, and each identifier is
// compared as an exact string.
struct Row
{
	// An entry number for a sub-table, a byte offset for a library; either way it becomes the key
	// of a Rows map, so two rows of one table can never share it.
	Int position;
	// Compared with the identifier the code's macros stringize, so it must be spelled exactly as
	// the row's Ident in the code's tables, case included.
	const char* ident;
};

// Records one row of the code's tables under its position. std::map::emplace never overwrites:
// when the position is already taken, the first row stays, `added` is false and `held` points at
// that earlier row, so the failure can name both identifiers. The later comparison sees only the
// first row, which is why a collision must be reported here and not left to it.
void AddRow(Rows& rows, const char* table, Int position, const char* ident)
{
	const auto [held, added] = rows.emplace(position, ident);
	// The table name is part of the message because this one helper serves every sub-table and
	// every library.
	EXPECT_TRUE(added) << table << ": " << ident << " and " << held->second << " both at " << position;
}

// Each position pinned here holds its row, and every row stands at a position pinned here, so a row added to the
// tables is given its host number here as well. Rows the host gives no role of their own pass words through and are
// named after their position (Entry<n>).
void ExpectRowsAtTheHostsPositions(const char* table, const Rows& rows, const std::vector<Row>& named,
								   const std::vector<Int>& passThrough)
{
	// Gathers the host's picture of the table: named rows under their identifiers, and
	// pass-through positions under the name Entry<n>, so pass-through position 2 is pinned as
	// "Entry2".
	Rows pinned;
	// The emplace sits inside the expectation on purpose: EXPECT_TRUE evaluates its condition
	// exactly once, so the insert always happens, the first listing of a position is kept, and a
	// second listing is reported.
	for (const Row& row : named)
		EXPECT_TRUE(pinned.emplace(row.position, row.ident).second) << table << " pins " << row.position << " twice";
	// Pass-through positions share the map with the named ones, so a position listed both as named
	// and as pass-through is caught as pinned twice. A pass-through pin demands a row named after
	// its position, so a row with a role name there fails, and so does an Entry<n> row at a named
	// position.
	for (Int position : passThrough)
		EXPECT_TRUE(pinned.emplace(position, "Entry" + std::to_string(position)).second)
			<< table << " pins " << position << " twice";

	// First direction: every pinned position must hold a row with the pinned name. Example: pinned
	// {0: "Print", 2: "Entry2"} against the code's rows {0: "Print"} reports that no row stands at
	// 2, where the host has Entry2.
	for (const auto& [position, ident] : pinned)
	{
		// find and not operator[], since `rows` is const and a lookup here must never add a row.
		const auto found = rows.find(position);
		// A missing row is its own failure, so the message can name what the host keeps at that
		// position.
		if (found == rows.end())
			ADD_FAILURE() << table << ": no row at " << position << ", where the host has " << ident;
		else
			EXPECT_EQ(found->second, ident) << table << " at " << position;
	}
	// Second direction: every row of the code must stand at a pinned position, so a row added to
	// the code's tables without its host number written here fails even when every pinned row is
	// still in place. Example: a row Foo at 3 with nothing pinned at 3 is reported as standing
	// where no number of the host is pinned.
	for (const auto& [position, ident] : rows)
		if (pinned.count(position) == 0)
			ADD_FAILURE() << table << "::" << ident << " stands at " << position
						  << ", where no number of the host is pinned";
}

// The code's own view of one sub-table, gathered by SubTablesOfTheCode from the same macro lists
// the code is built from.
struct SubTableOfTheCode
{
	// -1 until the sub-table list sets it. A map entry made only by a row whose table name is not
	// in that list keeps -1, and it also makes the map one larger than the expected list.
	Int offset = -1;
	// Also -1 until set; compared with the host's highest entry number. Rows are not checked
	// against it here, only the constant itself.
	Int highest = -1;
	// Keyed by entry number; filled through AddRow from both the function-entry lists and the
	// data-entry list, so one position cannot be claimed by both.
	Rows rows;
};

// Expands the code's macro lists into a map keyed by sub-table name. The macros ignore the
// position arguments the lists pass: offset, highest entry and each row's position are read from
// the hld::Name constants (OFFSET, HIGHEST_ENTRY, ENTRY_<Ident>), so the values checked are the
// constants the code compiles against.
std::map<std::string, SubTableOfTheCode> SubTablesOfTheCode()
{
	// operator[] makes an entry on first mention, so a row that names a table missing from
	// HLD_SUBTABLES still lands here under its own key and is caught by the size check.
	std::map<std::string, SubTableOfTheCode> tables;
// Offset and Highest are unused in the body; the values come from the namespace constants named by
// Name.
#define TEST_SUBTABLE(Name, Offset, Highest)                                                                         \
	tables[#Name].offset = hld::Name::OFFSET;                                                                        \
	tables[#Name].highest = hld::Name::HIGHEST_ENTRY;
	// Each sub-table expands TEST_SUBTABLE once; the rows follow through HLD_ENTRIES_<Name>,
	// chosen by token pasting in TEST_ROWS, and then the data entries, which share each
	// sub-table's rows map.
	HLD_SUBTABLES(TEST_SUBTABLE)
#undef TEST_SUBTABLE
#define TEST_ROW(Table, EntryIndex, Ident, Ret, Params)                                                              \
	AddRow(tables[#Table].rows, #Table, hld::Table::ENTRY_##Ident, #Ident);
#define TEST_ROWS(Name, Offset, Highest) HLD_ENTRIES_##Name(TEST_ROW)
	HLD_SUBTABLES(TEST_ROWS)
#undef TEST_ROWS
#undef TEST_ROW
#define TEST_DATA_ROW(Table, EntryIndex, Ident, Type)                                                                \
	AddRow(tables[#Table].rows, #Table, hld::Table::ENTRY_##Ident, #Ident);
	HLD_DATA_ENTRIES(TEST_DATA_ROW)
#undef TEST_DATA_ROW
	return tables;
}

// Compares each sub-table of HLDOS, found by name, with the host's numbers written out below: its
// byte offset, its highest entry, and the two-way row check of ExpectRowsAtTheHostsPositions.
TEST(HostTables, EverySubTableAndEntryOfHldosIsAtTheHostsNumber)
{
	// One sub-table as the host gives it, written by hand so that it does not share a source with
	// the code's rows.
	struct SubTable
	{
		// Must equal the Name the code's sub-table list stringizes, since the code's map is
		// searched by it.
		const char* name;
		// The sub-table's byte offset in HLDOS, e.g. 0x60 for DialogFunctions, compared with
		// hld::DialogFunctions::OFFSET.
		Int offset;
		// Compared with HIGHEST_ENTRY; for ThreadFunctions it is 5, the last of its six named
		// entries.
		Int highest;
		// Positions with a role of their own, each checked against the row identifier at that
		// position.
		std::vector<Row> named;
		// Positions whose rows only pass words through and must be named Entry<n>.
		std::vector<Int> passThrough;
	};
	// Empty named and pass-through lists, as for RenderFunctions, pin no position at all, so the
	// code must hold no row in that sub-table; ThreadFunctions instead names every entry from 0 to
	// 5 and passes none through.
	const SubTable subTables[] = {
		{"GeneralFunctions",
		 0x08,
		 251,
		 {{0, "Print"},
		  {1, "FileExists"},
		  {6, "MakeDirectory"},
		  {8, "GetStartupPath"},
		  {10, "SetInteractionState"},
		  {15, "ShowMessageBox"},
		  {23, "NotifyInteractionStart"},
		  {24, "ClearStatusBar"},
		  {25, "BetweenStatusCalls"},
		  {26, "SetStatusBarPercent"},
		  {27, "SetStatusBarText"},
		  {34, "ShowValueRangeError"},
		  {37, "GetActiveDocument"},
		  {42, "GetViewColor"},
		  {43, "RegisterPlugin"},
		  {53, "GetInputState"},
		  {54, "RegistryAdd"},
		  {56, "RegistryFind"},
		  {58, "RegistryGetFirst"},
		  {59, "RegistryGetNext"},
		  {60, "RegistryRead"},
		  {66, "FindPlugin"},
		  {68, "GetPluginRecord"},
		  {71, "GetPluginInfo"},
		  {76, "OpenUrl"},
		  {77, "SendModelingCommand"},
		  {78, "EventAdd"},
		  {79, "AfterEventAdd"},
		  {81, "FindDataTypeRegistration"},
		  {83, "SendMessageContainer"},
		  {95, "GetMovieInfo"},
		  {117, "GetPath"},
		  {174, "CompareCustomData"},
		  {236, "UncalledGeneralFunction"}},
		 {2,   3,	4,	 5,	  7,   9,	13,	 14,  16,  17,	18,	 19,  20,  21,	22,	 28,  29,  31,	32,	 33,
		  35,  36,	38,	 39,  40,  41,	44,	 45,  46,  47,	52,	 55,  61,  62,	63,	 64,  65,  67,	69,	 70,
		  72,  75,	82,	 84,  85,  86,	87,	 88,  89,  90,	91,	 92,  93,  94,	96,	 97,  98,  99,	100, 102,
		  103, 106, 107, 108, 110, 111, 112, 114, 115, 116, 118, 121, 122, 126, 127, 128, 129, 131, 132, 133,
		  134, 135, 136, 137, 138, 139, 140, 141, 144, 145, 149, 150, 151, 152, 153, 156, 157, 158, 159, 160,
		  161, 162, 164, 165, 166, 167, 169, 170, 171, 172, 173, 177, 178, 179, 180, 181, 185, 186, 193, 195,
		  196, 197, 199, 200, 201, 202, 203, 204, 205, 206, 210, 216, 220, 221, 223, 224, 225, 226, 228, 231,
		  232, 237, 238, 240, 241, 242, 243, 244, 246, 247, 248, 249, 250, 251}},
		{"RenderFunctions", 0x10, 108, {}, {}},
		{"HyperFileFunctions",
		 0x18,
		 73,
		 {{0, "Open"},
		  {1, "Close"},
		  {6, "WriteInt32"},
		  {8, "WriteFloat"},
		  {11, "WriteBool"},
		  {21, "WriteContainer"},
		  {23, "WriteInt64"},
		  {28, "ReadInt32"},
		  {30, "ReadFloat"},
		  {33, "ReadBool"},
		  {44, "ReadContainer"},
		  {46, "ReadInt64"},
		  {61, "Alloc"},
		  {62, "Free"}},
		 {2,  3,  4,  5,  7,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 25, 26,
		  27, 29, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 47, 48, 49, 50, 51,
		  52, 53, 54, 55, 56, 57, 58, 59, 60, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73}},
		{"BaseContainerFunctions",
		 0x20,
		 61,
		 {{3, "Compare"},
		  {4, "BrowseStep"},
		  {5, "Construct"},
		  {7, "FlushAll"},
		  {8, "GetId"},
		  {9, "SetId"},
		  {11, "SetFloat"},
		  {12, "SetBool"},
		  {13, "SetInt32"},
		  {14, "SetString"},
		  {15, "SetFilename"},
		  {16, "SetTime"},
		  {17, "SetContainer"},
		  {18, "SetVector"},
		  {20, "GetContainer"},
		  {21, "GetContainerInstance"},
		  {27, "GetLink"},
		  {28, "SetLink"},
		  {29, "GetData"},
		  {33, "SetData"},
		  {34, "SetInt64"},
		  {36, "CopyTo"},
		  {38, "GetFloat"},
		  {39, "GetBool"},
		  {40, "GetInt32"},
		  {41, "GetString"},
		  {42, "GetFilename"},
		  {43, "GetTime"},
		  {44, "GetVector"},
		  {46, "GetInt64"},
		  {47, "GetWord"},
		  {48, "GetDataPointer"},
		  {61, "GetContainerInstance61"}},
		 {49}},
		{"StringFunctions",
		 0x28,
		 16,
		 {{0, "EmptyString"},
		  {5, "FindFirst"},
		  {7, "Delete"},
		  {8, "Insert"},
		  {14, "GetCStringLength"},
		  {15, "GetCString"},
		  {16, "Compare"}},
		 {}},
		{"BaseBitmapFunctions",
		 0x30,
		 111,
		 {{0, "Alloc"},
		  {1, "Free"},
		  {3, "GetBw"},
		  {4, "GetBh"},
		  {7, "Init"},
		  {13, "Clear"},
		  {16, "AddChannel"},
		  {19, "GetInternalChannel"},
		  {22, "GetClonePart"},
		  {24, "ScaleIt"},
		  {26, "IsMultipassBitmap"},
		  {43, "GetData"},
		  {47, "GetDataDefault"},
		  {48, "SetData"},
		  {57, "GetLayers"},
		  {60, "InitWith"},
		  {107, "OpenFrameLoader"}},
		 {2,  8,  9,  10, 11, 17, 20, 21, 23, 50, 51, 52, 53, 54, 72, 73, 74,  75,	76,	 77,  78,  79,	80,	 81, 82,
		  83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99, 100, 101, 102, 103, 104, 108, 110, 111}},
		{"BitmapCompanionFunctions", 0x38, 5, {{0, "Alloc"}, {1, "Free"}}, {2, 3, 4, 5}},
		{"ChannelFunctions", 0x40, 17, {{17, "PassToChannel"}}, {16}},
		{"FilenameFunctions",
		 0x48,
		 30,
		 {{4, "FileSelect"},
		  {5, "IsPopulated"},
		  {6, "GetString"},
		  {7, "SetString"},
		  {8, "GetDirectory"},
		  {9, "GetFile"},
		  {11, "SetSuffix"},
		  {12, "CheckSuffix"},
		  {15, "IsEqual"},
		  {16, "Append"},
		  {17, "Construct"},
		  {18, "Destruct"},
		  {19, "CopyTo"},
		  {25, "SetCString"},
		  {26, "ClearSuffixComplete"},
		  {29, "GetSuffix"}},
		 {10, 13, 14, 20, 21, 22, 23, 24, 30}},
		{"BaseFileFunctions",
		 0x50,
		 35,
		 {{0, "Alloc"},		   {1, "Free"},			 {4, "Open"},		   {5, "Close"},		{7, "ReadBytes"},
		  {8, "WriteBytes"},   {10, "GetPosition"},	 {11, "GetLength"},	   {12, "GetError"},	{13, "SetError"},
		  {14, "WriteChar"},   {15, "WriteUChar"},	 {16, "WriteInt16"},   {17, "WriteUInt16"}, {18, "WriteInt32"},
		  {19, "WriteUInt32"}, {20, "WriteFloat32"}, {21, "WriteFloat64"}, {22, "ReadChar"},	{23, "ReadUChar"},
		  {24, "ReadInt16"},   {25, "ReadUInt16"},	 {26, "ReadInt32"},	   {27, "ReadUInt32"},	{28, "ReadFloat32"},
		  {29, "ReadFloat64"}, {30, "ReadInt64"},	 {31, "WriteInt64"},   {33, "ReadUInt64"},	{34, "WriteUInt64"}},
		 {2, 3, 6, 9, 32, 35}},
		{"BrowseFilesFunctions",
		 0x58,
		 16,
		 {{0, "Alloc"},
		  {1, "Free"},
		  {2, "Init"},
		  {3, "GetNext"},
		  {4, "GetFilename"},
		  {11, "AllocSecond"},
		  {12, "FreeSecond"}},
		 {5, 6, 7, 8, 9, 10, 13, 14, 15, 16}},
		{"DialogFunctions",
		 0x60,
		 60,
		 {{0, "Alloc"},
		  {1, "Free"},
		  {2, "GetObject"},
		  {3, "Close"},
		  {5, "SetTimer"},
		  {10, "SetColorField"},
		  {11, "GetInt32"},
		  {12, "GetFloat"},
		  {14, "GetString"},
		  {15, "GetColor"},
		  {21, "GroupEnd"},
		  {23, "ScreenToLocal"},
		  {25, "GetElementRect"},
		  {26, "RedrawUserArea"},
		  {29, "SendResult"},
		  {32, "GetElementId"},
		  {34, "Layout"},
		  {35, "ReleaseHostPart"},
		  {36, "SendParentMessage"},
		  {37, "Open"},
		  {38, "AttachUserArea"},
		  {40, "AllocSecond"},
		  {41, "FreeSecond"},
		  {50, "SendElementMessage"},
		  {54, "PairToString"},
		  {58, "GroupBegin"}},
		 {4, 16, 17, 18, 19, 20, 22, 24, 27, 28, 30, 31, 33, 39, 42, 43, 44, 45, 46, 47, 48, 49, 51, 52, 57, 59, 60}},
		{"UserAreaFunctions",
		 0x68,
		 84,
		 {{0, "Free"},
		  {1, "GetObject"},
		  {2, "GetWidth"},
		  {3, "GetHeight"},
		  {4, "GetId"},
		  {5, "SetMinSize"},
		  {7, "FillRect"},
		  {8, "SetPenVector"},
		  {9, "SetPenColor"},
		  {17, "SetTextColors"},
		  {18, "SetTextColorsVectorId"},
		  {19, "SetTextColorsIdVector"},
		  {20, "SetTextColorsVectors"},
		  {28, "SendParentMessage"},
		  {29, "LocalPosition"},
		  {72, "GetAreaFactor"}},
		 {6,  10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 59, 60, 61,
		  62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}},
		{"UncalledClassFunctions",
		 0x70,
		 19,
		 {{0, "AllocFirst"}, {1, "FreeFirst"}, {15, "AllocSecond"}, {16, "FreeSecond"}},
		 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19}},
		{"GeResourceFunctions",
		 0x78,
		 6,
		 {{0, "Load"}, {1, "Borrow"}, {2, "LoadString"}, {3, "GetMenuResource"}, {6, "FreeData"}},
		 {4, 5}},
		{"BaseList2DFunctions",
		 0x80,
		 53,
		 {{2, "SetAllBits"},
		  {3, "GetAllBits"},
		  {4, "Free"},
		  {10, "SetData"},
		  {11, "GetDataInstance"},
		  {14, "GetNodeData"}},
		 {5,  6,  7,  8,  12, 13, 18, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
		  34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}},
		{"BaseTagFunctions",
		 0x88,
		 31,
		 {{0, "Alloc"},
		  {1, "GetDataCount"},
		  {3, "GetDataAddressW"},
		  {10, "GetDataAddressR"},
		  {12, "UVWSet"},
		  {17, "GetCorners"},
		  {18, "SetCorners"}},
		 {2, 4, 5, 9, 19, 20, 22, 23, 31}},
		{"BaseObjectFunctions",
		 0x90,
		 200,
		 {{0, "Alloc"},
		  {1, "SplineAlloc"},
		  {9, "GetMl"},
		  {11, "GetMg"},
		  {12, "SetMg"},
		  {15, "GetUpMg"},
		  {16, "GetRad"},
		  {34, "GetMode"},
		  {35, "SetMode"},
		  {37, "GetTag"},
		  {38, "GetTagDataW"},
		  {39, "GetTagDataCount"},
		  {40, "InsertTag"},
		  {41, "KillTag"},
		  {42, "GetInfo"},
		  {44, "GetCache"},
		  {47, "IsDirty"},
		  {48, "SetDirty"},
		  {49, "CheckCache"},
		  {53, "NewDependenceList"},
		  {54, "CompareDependenceList"},
		  {55, "TouchDependenceList"},
		  {58, "Touch"},
		  {59, "GetPointSelection"},
		  {60, "GetSecondPointSelection"},
		  {61, "ResizePoints"},
		  {64, "GetSelection64"},
		  {65, "GetSelection65"},
		  {66, "ResizePolygons"},
		  {67, "GetSplinePoint"},
		  {69, "SplineLengthDataAlloc"},
		  {70, "SplineLengthDataFree"},
		  {71, "SplineLengthDataInit"},
		  {72, "SplineLengthDataUniformToNatural"},
		  {76, "GetRealSpline"},
		  {93, "AliasAlloc"},
		  {94, "AliasFree"},
		  {104, "GetSelection104"},
		  {105, "GetSelection105"},
		  {109, "GetHierarchyClone"},
		  {112, "GetSelection112"},
		  {116, "GetRelatedObject"},
		  {135, "GetHighlightHandle"},
		  {153, "GetHDirty"},
		  {155, "GetTagDataR"},
		  {180, "DocumentQuery180"},
		  {183, "DocumentQuery183"},
		  {184, "DocumentQuery184"}},
		 {2,   36,	50,	 52,  56,  62,	63,	 68,  73,  74,	75,	 77,  83,  84,	85,	 86,  87,  88,	89,	 90,
		  91,  92,	95,	 96,  97,  98,	100, 101, 102, 103, 106, 107, 108, 110, 111, 113, 114, 115, 118, 119,
		  120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 138, 141, 147, 148, 149, 150,
		  156, 158, 160, 161, 167, 169, 170, 181, 182, 185, 186, 187, 188, 193, 194, 195, 198, 199, 200}},
		{"BaseDocumentFunctions",
		 0x98,
		 116,
		 {{1, "Alloc"},
		  {5, "GetFirstObject"},
		  {10, "InsertObject"},
		  {12, "GetActiveObject"},
		  {29, "HierarchyHelpGetThread"},
		  {32, "RunCallbackObject"},
		  {35, "GetActiveObjects"},
		  {37, "PriorityListAdd"},
		  {39, "FirstEntry39"},
		  {40, "InsertEntry40"},
		  {80, "EvaluateScene"},
		  {98, "AddUndo"}},
		 {0,  2,  3,  4,  6,   7,	8,	 9,	  11,  13,	14,	 15,  16,  17,	18,	 19,  20,  21, 22, 23,
		  24, 25, 26, 34, 36,  38,	41,	 42,  43,  44,	48,	 50,  51,  52,	53,	 54,  55,  56, 57, 58,
		  59, 60, 61, 62, 63,  67,	68,	 69,  70,  72,	73,	 75,  78,  79,	81,	 82,  83,  89, 90, 91,
		  94, 95, 96, 97, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 112, 114, 115, 116}},
		{"ThreadFunctions",
		 0xa0,
		 5,
		 {{0, "Create"}, {1, "Free"}, {2, "Start"}, {3, "End"}, {4, "Wait"}, {5, "TestBreak"}},
		 {}},
		{"TagFamilyFunctions", 0xb0, 9, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
		{"BaseSelectFunctions",
		 0xb8,
		 28,
		 {{0, "Alloc"},
		  {1, "Free"},
		  {3, "GetSegments"},
		  {4, "Select"},
		  {6, "DeselectAll"},
		  {9, "IsSelected"},
		  {13, "ToArray"},
		  {22, "GetRange"},
		  {24, "AllocSecond"},
		  {25, "FreeSecond"}},
		 {2, 5, 7, 8, 10, 11, 12, 14, 15, 16, 23, 26, 27, 28}},
		{"BaseDrawFunctions",
		 0xc8,
		 147,
		 {{5, "PointInRange"},
		  {6, "SetPen"},
		  {15, "GetMg"},
		  {28, "SetMatrix_Matrix"},
		  {33, "DrawHandle"},
		  {40, "GetHighlightColor"},
		  {41, "GetObjectColor"},
		  {42, "DrawLine"},
		  {43, "SetPointSize"},
		  {44, "DrawPoints"},
		  {45, "GetDocument"}},
		 {20, 21, 100}},
		{"BaseViewFunctions",
		 0xd0,
		 65,
		 {{11, "WS"}, {12, "SW"}, {14, "WC"}, {50, "WP_W"}, {52, "ProjectPointOnLine"}, {53, "ProjectPointOnPlane"}},
		 {0,  2,  8,  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36,
		  37, 38, 39, 40, 41, 42, 47, 48, 49, 51, 58, 59, 62, 63, 64, 65}},
		{"NeighborFunctions",
		 0xd8,
		 5,
		 {{0, "Build"}, {1, "Free"}, {2, "GetEdgePolys"}, {3, "GetPointPolys"}, {5, "GetPolyInfo"}},
		 {4}},
		{"BitmapExtraFunctions", 0xf0, 96, {}, {95, 96}},
		{"BaseLinkFunctions",
		 0xf8,
		 14,
		 {{0, "Alloc"},
		  {1, "Free"},
		  {2, "GetLink"},
		  {3, "SetLink"},
		  {4, "Read"},
		  {5, "Write"},
		  {7, "CopyTo"},
		  {8, "AllocSecond"},
		  {10, "FreeSecond"},
		  {14, "GetLinkVariant"}},
		 {}},
		{"GeDataFunctions",
		 0x108,
		 33,
		 {{0, "Free"},
		  {1, "Compare"},
		  {2, "GetType"},
		  {3, "CopyFrom"},
		  {10, "SetFilename"},
		  {11, "SetTime"},
		  {14, "GetInt32"},
		  {15, "GetFloat"},
		  {16, "GetPointer"},
		  {18, "GetString"},
		  {19, "GetFilename"},
		  {20, "GetTime"},
		  {21, "GetContainer"},
		  {22, "GetBaseLink"},
		  {23, "SetCustomDataType"},
		  {24, "GetCustomDataType"}},
		 {}},
		{"GeListNodeFunctions",
		 0x110,
		 88,
		 {{0, "GetClone"},
		  {1, "CopyTo"},
		  {2, "GetType"},
		  {3, "IsInstanceOf"},
		  {4, "Message"},
		  {7, "GetParameter"},
		  {8, "SetParameter"},
		  {10, "GetNext"},
		  {13, "GetDown"},
		  {16, "InsertUnder"},
		  {17, "InsertAfter"},
		  {18, "InsertUnderLast"},
		  {20, "GetListHead"},
		  {21, "GetDocument"},
		  {30, "GetName"},
		  {31, "SetName"},
		  {34, "AtomArrayAlloc"},
		  {35, "AtomArrayFree"},
		  {36, "AtomArrayGetCount"},
		  {37, "AtomArrayGetIndex"},
		  {38, "AtomArrayAppend"},
		  {59, "GetNBit"},
		  {61, "ChangeNBit"}},
		 {6, 9, 29, 32, 49, 55, 60, 82, 86, 87, 88}},
	};
	// Built once for the whole test; each expected sub-table is looked up in it and every key is
	// counted.
	const std::map<std::string, SubTableOfTheCode> tables = SubTablesOfTheCode();
	// Together with the lookups below this makes the two sets of names equal, provided the names
	// in the expected list are distinct; an extra key made by a row with a misnamed table shows up
	// here as well.
	EXPECT_EQ(tables.size(), std::size(subTables));
	for (const SubTable& expected : subTables)
	{
		// find keeps the const map as it is, so a missing name cannot add an empty entry.
		const auto found = tables.find(expected.name);
		if (found == tables.end())
		{
			// A sub-table the code lacks is reported by name.
			ADD_FAILURE() << "no sub-table " << expected.name;
			// Skipping is required: the checks below would otherwise dereference end().
			continue;
		}
		// EXPECT_EQ does not stop the loop, so the highest entry and the rows are still checked
		// after a wrong offset, and every fault of a run shows up together.
		EXPECT_EQ(found->second.offset, expected.offset) << expected.name;
		EXPECT_EQ(found->second.highest, expected.highest) << expected.name;
		// The pinned lists of this sub-table decide which rows may exist at all; the table name in
		// the messages tells sub-tables apart.
		ExpectRowsAtTheHostsPositions(expected.name, found->second.rows, expected.named, expected.passThrough);
	}
}

// The code's own view of one host library: its id and its rows keyed by byte offset.
struct LibraryOfTheCode
{
	// 0 until TEST_LIBRARY writes it; a key made only by a row with a misnamed library keeps 0 and
	// fails the id check.
	Int32 id = 0;
	// Keyed by byte offset, filled through AddRow, so two rows at one offset are reported there.
	Rows rows;
};

// The same expansion as SubTablesOfTheCode, for the host libraries: values come from hld::Name::ID
// and hld::Library::OFFSET_<Ident> while the lists' own Id, Highest and Offset arguments go
// unused. No data-entry list is expanded, and the libraries carry no highest entry to check.
std::map<std::string, LibraryOfTheCode> LibrariesOfTheCode()
{
	// operator[] makes a library on first mention, by its id or by any of its rows.
	std::map<std::string, LibraryOfTheCode> libraries;
// Expanded once per library by HLD_LIBRARIES; the rows follow through HLD_LIBRARY_ENTRIES_<Name>,
// chosen by token pasting.
#define TEST_LIBRARY(Name, Id, Highest) libraries[#Name].id = hld::Name::ID;
	HLD_LIBRARIES(TEST_LIBRARY)
#undef TEST_LIBRARY
#define TEST_ROW(Library, Offset, Ident, Ret, Params)                                                                \
	AddRow(libraries[#Library].rows, #Library, hld::Library::OFFSET_##Ident, #Ident);
#define TEST_ROWS(Name, Id, Highest) HLD_LIBRARY_ENTRIES_##Name(TEST_ROW)
	HLD_LIBRARIES(TEST_ROWS)
#undef TEST_ROWS
#undef TEST_ROW
	return libraries;
}

// Compares each host library of the code, found by name, with the host's id and the row at each
// byte offset of its table, using the same two-way row check as the sub-tables.
TEST(HostTables, EveryHostLibraryHasTheHostsIdAndEntryOffsets)
{
	// One library as the host gives it; there is no offset or highest entry, only the id and the
	// rows.
	struct Library
	{
		// Must match the Name stringized by the code's library list.
		const char* name;
		// Compared with hld::<Name>::ID exactly.
		Int32 id;
		// Byte offsets with a role of their own, e.g. 8 for Alloc and 16 for Free in LibPattern.
		std::vector<Row> named;
		// Byte offsets whose rows must be named Entry<n> after their offset, e.g. Entry48 for
		// LibPattern.
		std::vector<Int> passThrough;
	};
	// clang-format off
	const Library libraries[] = {
		{"LibDescription", 1000467,
		 {{8, "Register"}, {16, "Alloc"}, {24, "Free"}, {40, "LoadDescription"}, {88, "SetParameter"},
		  {160, "GetSingleDescID"}, {176, "DescIdInit"}, {184, "DescIdFree"}, {192, "DescIdSetSingle"},
		  {200, "DescIdPush"}, {208, "DescIdEntry208"}, {216, "DescIdGetLevel"}, {224, "DescIdDerive224"},
		  {232, "DescIdCopy"}, {240, "DescIdCompare"}, {248, "DescIdDerive248"}, {376, "DescIdQuery376"},
		  {384, "DescIdQuery384"}, {408, "DescIdEntry408"}, {416, "DescIdConstruct416"}, {424, "DescIdQuery424"}},
		 {32, 48, 56, 64, 72, 80, 96, 104, 112, 128, 136, 144, 152, 168, 264, 272, 280, 288, 296, 304, 312, 320, 328,
		  336, 344, 352, 360, 368, 392, 400}},
		{"LibIcon", 1009310,
		 {{8, "RegisterIcon"}, {16, "RegisterIconFile"}, {24, "GetIcon"}, {32, "UnregisterIcon"}},
		 {}},
		{"LibCloneData", 440000059,
		 {{40, "Read"}, {48, "Write"}, {56, "GetMemorySize"}, {72, "GetCount"}, {80, "GetArrayCount"},
		  {88, "GetArrayDescID"}, {96, "GetArrayId"}, {104, "GetArrayType"}, {160, "GetArrayContainer"},
		  {208, "RemoveArray"}, {368, "GetBoolArrayByKey"}, {376, "GetCharArrayByKey"}, {384, "GetInt32ArrayByKey"},
		  {392, "GetUInt32ArrayByKey"}, {400, "GetUCharArrayByKey"}, {408, "GetInt64ArrayByKey"},
		  {416, "GetFloatArrayByKey"}, {424, "GetMatrixArrayByKey"}, {432, "GetVectorArrayByKey"},
		  {448, "GetBoolArray"}, {456, "GetCharArray"}, {464, "GetInt32Array"}, {472, "GetUInt32Array"},
		  {480, "GetUCharArray"}, {488, "GetInt64Array"}, {496, "GetFloatArray"}, {504, "GetMatrixArray"},
		  {512, "GetVectorArray"}, {528, "GetBoolArrayAt"}, {536, "GetCharArrayAt"}, {544, "GetInt32ArrayAt"},
		  {552, "GetUInt32ArrayAt"}, {560, "GetUCharArrayAt"}, {568, "GetInt64ArrayAt"}, {576, "GetFloatArrayAt"},
		  {584, "GetMatrixArrayAt"}, {592, "GetVectorArrayAt"}, {600, "CopyTo"}, {640, "Alloc"}, {648, "Free"}},
		 {8, 16, 24, 32, 64, 112, 120, 128, 136, 144, 152, 168, 176, 184, 192, 200, 216, 224, 232, 240, 248, 256, 264,
		  272, 280, 288, 296, 304, 312, 320, 328, 336, 344, 352, 360, 440, 520, 608, 616, 624, 632}},
		{"LibObjectLinkList", 1009290,
		 {{264, "InsertObject"}, {288, "GetObjectCount"}, {304, "ObjectFromIndex"}, {344, "Free344"}},
		 {272, 280, 296, 312, 320, 328, 336, 352, 360, 368, 376, 384, 392, 400}},
		{"LibPattern", 1011197,
		 {{8, "Alloc"}, {16, "Free"}, {24, "SetPattern"}, {32, "FindFirst"}, {40, "FindNext"}},
		 {48}},
		{"LibEffector", 1019554,
		 {{8, "InitEffector"}, {16, "FreeEffector"}, {24, "GetDDescription"}, {32, "Draw"}, {40, "GetDimension"},
		  {48, "Execute"}, {56, "ModifyObject"}, {64, "Message"}, {72, "GetHandleCount"}, {120, "CopyTo"},
		  {128, "GetHandle"}, {136, "SetHandle"}, {144, "GetDEnabling"}, {152, "GetCloneWeights"}},
		 {80, 88, 96, 104, 112}},
		{"LibFalloff", 1019541,
		 {{24, "GetDirtyCount"}, {64, "SetFalloffType"}, {88, "InitFromContainer"}, {96, "Sample"},
		  {104, "AddToDescription"}, {120, "GetHandleCount"}, {144, "Draw"}, {152, "CopyTo"}, {160, "Alloc"},
		  {168, "Free"}, {184, "GetHandle"}, {192, "SetHandle"}},
		 {8, 16, 32, 40, 48, 56, 72, 80, 112, 176}},
		{"LibSelectionHelper", 1019533,
		 {{16, "Convert"}, {40, "GetResult"}, {48, "Alloc"}, {56, "Free"}},
		 {8, 24, 32}},
		{"LibContentBrowser", 1017645, {{8, "RetainNode"}, {16, "ReleaseNode"}}, {}},
		{"LibCustomDataTag", 431000187,
		 {{16, "Free"}, {48, "GetRecordSize"}, {72, "GetMode"}, {128, "GetRecord32"}, {144, "SetRecord32"},
		  {152, "GetRecord16"}, {160, "SetRecord16"}, {168, "GetCornerRecord16"}, {176, "SetCornerRecord16"},
		  {184, "GetRecord64"}, {192, "SetRecord64"}, {208, "Create"}},
		 {8, 24, 32, 40, 56, 64, 80, 88, 96, 104, 112, 120, 136, 200, 216}},
		{"LibNgon", 1015903,
		 {{8, "Alloc"}, {16, "Free"}, {32, "Init"}, {80, "GetNgonCount"}, {88, "GetOutlineLength"},
		  {96, "GetOutlinePoint"}, {104, "Commit"}, {224, "GetPolygon"}, {272, "AddNgon"}, {280, "GetPolygonCount"}},
		 {24, 40, 48, 56, 64, 72, 112, 120, 128, 136, 144, 152, 160, 168, 176, 184, 192, 200, 208, 216, 232, 240, 248,
		  256, 264, 288, 296, 304}},
	};
	// clang-format on
	const std::map<std::string, LibraryOfTheCode> code = LibrariesOfTheCode();
	// As with the sub-tables, this and the lookups below make the code's libraries and the list
	// above the same set of names.
	EXPECT_EQ(code.size(), std::size(libraries));
	// Each library is checked on its own, so one that is missing does not hide faults in the rest.
	for (const Library& expected : libraries)
	{
		// find and not operator[], since the map is const.
		const auto found = code.find(expected.name);
		// A library absent from the code is reported and skipped before it can be dereferenced.
		if (found == code.end())
		{
			ADD_FAILURE() << "no library " << expected.name;
			continue;
		}
		// Compared before the rows; a wrong id does not stop the row check below.
		EXPECT_EQ(found->second.id, expected.id) << expected.name;
		// The offsets pinned above are the only ones the library may use; a row at any other
		// offset fails.
		ExpectRowsAtTheHostsPositions(expected.name, found->second.rows, expected.named, expected.passThrough);
	}
}

} // namespace
