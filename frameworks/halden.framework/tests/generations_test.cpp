// The host generations against the host's own numbers: which floor a host version falls to, each generation's
// export, registration, record layouts and other facts, and the entry tables of the older generations. The expected
// values are written out here as the host gives them rather than taken from the data the code is built from; every
// row of an older table is either pinned here or listed among the rows of our choosing.
#include "hldos_generations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{

using hld::generations::Console;
using hld::generations::EntryRow;
using hld::generations::EntryTable;
using hld::generations::Generation;
using hld::generations::Runtime;
using ostrid::Int;
using ostrid::Int32;
using ostrid::UInt32;
using ostrid::UInt64;

// Each row is a host version and the floor of the generation it is expected to belong to. A
// version falls to the highest floor at or below it: 20003 is still 19000, because 19000's
// successor starts at 20004, and 99999 falls to 23000. Anything below 14000 has no generation.
TEST(HostGenerations, AHostVersionFallsToTheHighestFloorAtOrBelowIt)
{
	// clang-format off
	const struct
	{
		Int32 version;
		Int32 floor; // 0: no generation
	} cases[] = {
		{-1, 0},		 {0, 0},		  {13999, 0},	   {14000, 14000}, {14999, 14000}, {15000, 15000},
		{15042, 15000}, {16999, 15000}, {17000, 17000}, {18999, 17000}, {19000, 19000}, {20003, 19000},
		{20004, 20004}, {20999, 20004}, {21000, 21000}, {21014, 21000}, {21999, 21000}, {22000, 22000},
		{22999, 22000}, {23000, 23000}, {23004, 23000}, {99999, 23000},
	};
	// clang-format on
	for (const auto& c : cases)
	{
		const Generation* generation = hld::generations::GenerationOf(c.version);
		// A missing generation is compared as floor 0, the value the rows use for "no generation".
		EXPECT_EQ(generation == nullptr ? 0 : generation->floor, c.floor) << "host version " << c.version;
	}

	// Every floor must have both a generation and an entry table.
	for (Int32 floor : {14000, 15000, 17000, 19000, 20004, 21000, 22000, 23000})
	{
		const Generation* generation = hld::generations::GenerationAtFloor(floor);
		ASSERT_NE(generation, nullptr) << floor;
		EXPECT_EQ(generation->floor, floor);
		ASSERT_NE(hld::generations::EntryTableAtFloor(floor), nullptr) << floor;
	}
	// Only exact floors are found here: 23004 belongs to 23000 through GenerationOf but is not
	// itself a floor, so both lookups return null.
	for (Int32 notAFloor : {13999, 14001, 16999, 18999, 20000, 20003, 23004})
	{
		EXPECT_EQ(hld::generations::GenerationAtFloor(notAFloor), nullptr) << notAFloor;
		EXPECT_EQ(hld::generations::EntryTableAtFloor(notAFloor), nullptr) << notAFloor;
	}
}

// There is one row per generation, newest first, and the size assertion makes any added generation
// fail until a row is written for it. The bridge-only rows have no export, so their name is null,
// first word 0 and initialiser -1, and their registration entry is 45 instead of 43. 15000 and
// 14000 swap the CopyTo/Message and SetDParameter/GetDEnabling slots.
TEST(HostGenerations, EachGenerationHasTheHostsExportRegistrationAndBehaviour)
{
	// clang-format off
	const struct
	{
		Int32 floor;
		Runtime runtime;
		const char* exportName; // null: no module chain
		UInt64 firstWord;
		Int initializer;
		UInt32 frameworkModuleFlags;
		UInt32 refusedFlags;
		Int registrationEntry;
		Console console;
		bool freesHelpDelegates;
		bool viewColorTakesBool;
		Int32 handleColour;
		Int pathRecordBytes;
		// The slots of CopyTo, Message, SetDParameter and GetDEnabling.
		Int copyTo, message, setDParameter, getDEnabling;
	} cases[] = {
		{23000, Runtime::FRAMEWORK, "g_ostrid", 23004, 40, 0x8001000, 0x98005e, 43, Console::FRAMEWORK, false, true, 91, 8,
		 5, 6, 13, 14},
		{22000, Runtime::FRAMEWORK, "g_ostrid", 21014, 40, 0x8001000, 0x98005e, 43, Console::FRAMEWORK, false, true, 91, 8,
		 5, 6, 13, 14},
		{21000, Runtime::FRAMEWORK, "g_ostrid", 21014, 40, 0x8001000, 0x98005e, 43, Console::FRAMEWORK, false, true, 91, 8,
		 5, 6, 13, 14},
		{20004, Runtime::FRAMEWORK, "g_privateBinary", 1, 32, 0x1000, 0x898005e, 43, Console::FRAMEWORK, false, false, 12,
		 8, 5, 6, 13, 14},
		{19000, Runtime::BRIDGE_ONLY, nullptr, 0, -1, 0, 0, 45, Console::DEBUG_OUT, false, false, 12, 48, 5, 6, 13, 14},
		{17000, Runtime::BRIDGE_ONLY, nullptr, 0, -1, 0, 0, 45, Console::DEBUG_OUT, true, false, 12, 48, 5, 6, 13, 14},
		{15000, Runtime::BRIDGE_ONLY, nullptr, 0, -1, 0, 0, 45, Console::DEBUG_OUT, true, false, 12, 48, 6, 5, 14, 13},
		{14000, Runtime::BRIDGE_ONLY, nullptr, 0, -1, 0, 0, 45, Console::DEBUG_OUT, false, false, 12, 48, 6, 5, 14, 13},
	};
	// clang-format on
	ASSERT_EQ(std::size(cases), hld::generations::GENERATIONS.size());
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.floor);
		const Generation* generation = hld::generations::GenerationAtFloor(c.floor);
		ASSERT_NE(generation, nullptr);
		EXPECT_EQ(generation->runtime, c.runtime);
		// A null export name means a generation has no module chain, so it is compared as a
		// pointer and only non-null names as strings.
		if (c.exportName == nullptr)
			EXPECT_EQ(generation->chainExport.name, nullptr);
		else
			EXPECT_STREQ(generation->chainExport.name, c.exportName);
		EXPECT_EQ(generation->chainExport.firstWord, c.firstWord);
		EXPECT_EQ(generation->chainExport.initializerOffset, c.initializer);
		EXPECT_EQ(generation->frameworkModuleFlags, c.frameworkModuleFlags);
		EXPECT_EQ(generation->refusedConstructionFlags, c.refusedFlags);
		EXPECT_EQ(generation->registrationEntry, c.registrationEntry);
		EXPECT_EQ(generation->console, c.console);
		EXPECT_EQ(generation->freesHelpDelegatesOnEnd, c.freesHelpDelegates);
		EXPECT_EQ(generation->viewColorTakesBool, c.viewColorTakesBool);
		EXPECT_EQ(generation->handleColour, c.handleColour);
		EXPECT_EQ(generation->pathRecordBytes, c.pathRecordBytes);
		EXPECT_EQ(generation->slotOrder.copyTo, c.copyTo);
		EXPECT_EQ(generation->slotOrder.message, c.message);
		EXPECT_EQ(generation->slotOrder.setDParameter, c.setDParameter);
		EXPECT_EQ(generation->slotOrder.getDEnabling, c.getDEnabling);
	}
}

// All values are byte offsets in the registration records. Method entries lie 8 bytes apart, so
// IsDocumentRelated, the sixteenth method, sits 15 × 8 = 0x78 bytes after the first: 0x68 + 0x78 =
// 0xe0, and 0x70 + 0x78 = 0xe8. The 15000 row is written in decimal, but 80 … 232 are 0x50 … 0xe8,
// the same as 19000.
TEST(HostGenerations, RegistrationRecordsLieAtTheHostsOffsets)
{
	// clang-format off
	const struct
	{
		Int32 floor;
		Int fillArgument; // -1: none
		Int registerArgument;
		Int icon;
		Int allocator;
		Int init;			   // first method entry
		Int isDocumentRelated; // sixteenth
		Int objectZeroWord;	   // -1: none
		Int objectEntries[10]; // GetVirtualObjects ... DrawShadow
		Int sceneHookZeroWord; // -1: none
		Int displayControl[3]; // InitDisplayControl, FreeDisplayControl, DisplayControl
	} cases[] = {
		{23000, -1, 0x50, 0x58, 0x60, 0x68, 0xe0, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{22000, -1, 0x50, 0x58, 0x60, 0x68, 0xe0, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{21000, -1, 0x50, 0x58, 0x60, 0x68, 0xe0, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{20004, -1, 0x50, 0x58, 0x60, 0x68, 0xe0, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{19000, 0x50, 0x58, 0x60, 0x68, 0x70, 0xe8, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{17000, 0x50, 0x58, 0x60, 0x68, 0x70, 0xe8, 0x160,
		 {0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8, 0x1b0}, 0x188, {0x190, 0x198, 0x1a0}},
		// The render-effect record of this generation has its icon at 96, its allocator at 104 and its node entries
		// from 112 to 232.
		{15000, 80, 88, 96, 104, 112, 232, -1,
		 {0x160, 0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8}, -1, {0x188, 0x190, 0x198}},
		{14000, 0x50, 0x58, 0x60, 0x68, 0x70, 0xe8, 0x160,
		 {0x168, 0x170, 0x178, 0x180, 0x188, 0x190, 0x198, 0x1a0, 0x1a8, 0x1b0}, -1, {0x188, 0x190, 0x198}},
	};
	// clang-format on
	ASSERT_EQ(std::size(cases), hld::generations::GENERATIONS.size());
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.floor);
		// The earlier test has already asserted that every floor in these rows has a generation,
		// so the result is dereferenced without a check.
		const Generation& generation = *hld::generations::GenerationAtFloor(c.floor);
		EXPECT_EQ(generation.nodePart.fillArgument, c.fillArgument);
		EXPECT_EQ(generation.nodePart.registerArgument, c.registerArgument);
		EXPECT_EQ(generation.nodePart.icon, c.icon);
		EXPECT_EQ(generation.nodePart.allocator, c.allocator);
		// Index 0 is the first method entry and index 15 the sixteenth.
		EXPECT_EQ(hld::generations::NodeMethodOffset(generation, 0), c.init);
		EXPECT_EQ(hld::generations::NodeMethodOffset(generation, 15), c.isDocumentRelated);
		// 17000 and 14000 have an object zero word at 0x160, which pushes every object entry 8
		// bytes later. 17000 alone also has a scene-hook zero word at 0x188, which pushes the
		// display-control entries from 0x188 to 0x190.
		EXPECT_EQ(generation.objectRecord.zeroWord, c.objectZeroWord);
		for (Int i = 0; i < 10; ++i)
			EXPECT_EQ(hld::generations::ObjectEntryOffset(generation, i), c.objectEntries[i]) << "object entry " << i;
		EXPECT_EQ(generation.sceneHookRecord.zeroWord, c.sceneHookZeroWord);
		for (Int i = 0; i < 3; ++i)
			EXPECT_EQ(hld::generations::DisplayControlOffset(generation, i), c.displayControl[i]) << "display " << i;
	}
}

// The bridge calls 23000's wrappers in every build; each must reach the entry where the build's generation keeps the
// function. The generations with 23000's table keep every one at 23000's number.
TEST(HostGenerations, TheBridgesWrappersReachTheEntriesWhereEachGenerationsHostKeepsThem)
{
	// Byte offsets of three sub-tables in the host table; they match the offsets that
	// ExpectSubTables checks.
	constexpr Int GENERAL = 0x08;
	constexpr Int OBJECTS = 0x90;
	constexpr Int DOCUMENTS = 0x98;
	// clang-format off
	const struct
	{
		const char* function;
		Int table;
		Int entry23000;
		// The generation whose entry is checked, and the entry the host uses there.
		Int32 floor;
		Int entry;
	} cases[] = {
		{"Print", GENERAL, 0, 17000, 1},
		{"SetStatusBarText", GENERAL, 27, 19000, 232 / 8 - 1},
		{"GetActiveDocument", GENERAL, 37, 19000, 38},
		{"GetActiveDocument", GENERAL, 37, 17000, 38},
		{"OpenUrl", GENERAL, 76, 14000, 632 / 8},
		{"HierarchyHelpGetThread", DOCUMENTS, 29, 17000, 30},
		{"GetRad", OBJECTS, 16, 17000, 16},
		{"Touch", OBJECTS, 58, 17000, 59},
		{"GetSplinePoint", OBJECTS, 67, 17000, 68},
		{"GetRealSpline", OBJECTS, 76, 17000, 77},
		{"GetTagDataR", OBJECTS, 155, 17000, 156},
	};
	// clang-format on
	for (const auto& c : cases)
	{
		// MovedEntry maps 23000's entry number in a sub-table to the number it has at the given
		// floor. SetStatusBarText's 27 becomes 232 / 8 - 1 = 28 at 19000, and OpenUrl's 76 becomes
		// 632 / 8 = 79 at 14000.
		EXPECT_EQ(hld::generations::MovedEntry(c.floor, c.table, c.entry23000), c.entry)
			<< c.function << " in the " << c.floor << " build";
		// The framework generations must give back 23000's number unchanged for every function.
		for (Int32 floor : {20004, 21000, 22000, 23000})
			EXPECT_EQ(hld::generations::MovedEntry(floor, c.table, c.entry23000), c.entry23000)
				<< c.function << " in the " << floor << " build";
	}
}

// (floor, sub-table, entry)
using Position = std::tuple<Int32, std::string, Int>;

// One row the host's numbers fix: the sub-table's name, the entry number and the row's ident.
struct Pin
{
	const char* table;
	Int entry;
	const char* ident;
};

// A fresh fixture is made for each test, so `pinned` holds only the positions this test has pinned
// so far. ExpectEveryRowPinnedOrChosen reads that set, so it must run after all ExpectRow calls
// for its floor.
class OlderTables : public ::testing::Test
{
protected:
	using Rows = std::map<std::pair<std::string, Int>, std::string>;

	// The rows of a generation by sub-table and entry.
	const Rows& RowsAt(Int32 floor)
	{
		// The first call for a floor adds an empty map and fills it; later calls return the cached
		// map. When the table is missing, the empty map stays cached, so every later lookup for
		// that floor finds nothing.
		const auto [cached, added] = rowsByFloor.try_emplace(floor);
		Rows& rows = cached->second;
		if (!added)
			return rows;
		const EntryTable* table = hld::generations::EntryTableAtFloor(floor);
		if (table == nullptr)
		{
			ADD_FAILURE() << "no table at " << floor;
			return rows;
		}
		// emplace does not overwrite an existing key, so a second row at the same position is
		// reported and the first one kept.
		for (const EntryRow& row : hld::generations::RowsOf(*table))
			EXPECT_TRUE(rows.emplace(std::pair<std::string, Int>(row.table, row.entry), row.ident).second)
				<< floor << ": two rows at " << row.table << " " << row.entry;
		return rows;
	}

	// Expects the row and counts its position as given by the host.
	void ExpectRow(Int32 floor, const std::string& table, Int entry, const std::string& ident)
	{
		const Rows& rows = RowsAt(floor);
		const auto found = rows.find({table, entry});
		if (found == rows.end())
			ADD_FAILURE() << floor << ": no row at " << table << " " << entry << ", where the host has " << ident;
		else
			EXPECT_EQ(found->second, ident) << floor << ": " << table << " " << entry;
		// Every pin records its position, and pinning one position twice fails, so overlapping pin
		// lists show up.
		EXPECT_TRUE(pinned.insert({floor, table, entry}).second)
			<< floor << " pins " << table << " " << entry << " twice";
	}

	void ExpectRows(Int32 floor, const std::vector<Pin>& pins)
	{
		for (const Pin& pin : pins)
			ExpectRow(floor, pin.table, pin.entry, pin.ident);
	}

	// The container entries that the bridge-only generations share with 23000, at 23000's positions and roles.
	void ExpectClassicContainerEntries(Int32 floor)
	{
		// 23000's ident at each of these 30 entries is the expected one; at() throws if 23000 has
		// no row at one of them.
		const Rows& rows23000 = RowsAt(23000);
		for (Int entry : {4,  5,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18, 20, 21,
						  27, 28, 29, 33, 36, 38, 39, 40, 41, 42, 43, 44, 47, 48, 61})
			ExpectRow(floor, "BaseContainerFunctions", entry, rows23000.at({"BaseContainerFunctions", entry}));
	}

	// The list-node entries of 23000, at the same positions.
	void ExpectListNodeEntriesOf23000(Int32 floor)
	{
		// Every list-node row of 23000 is pinned at the same number and with the same ident.
		for (const auto& [position, ident] : RowsAt(23000))
			if (position.first == "GeListNodeFunctions")
				ExpectRow(floor, position.first, position.second, ident);
	}

	// Every row of an older table is pinned by the host's numbers or listed as chosen, never both, and a chosen row
	// is where the list says.
	void ExpectEveryRowPinnedOrChosen(Int32 floor)
	{
		// Positions listed as chosen for this floor. Each one must exist in the table with the
		// ident the list gives.
		std::set<Position> chosen;
		const Rows& rows = RowsAt(floor);
		for (const auto& row : hld::generations::CHOSEN_ROWS)
			if (row.floor == floor)
			{
				chosen.insert({floor, row.table, row.entry});
				const auto found = rows.find({row.table, row.entry});
				if (found == rows.end())
					ADD_FAILURE() << floor << ": no row at " << row.table << " " << row.entry << " listed as chosen";
				else
					EXPECT_EQ(found->second, row.ident) << floor << ": chosen " << row.table << " " << row.entry;
			}
		// A table chosen whole must hold exactly 23000's rows of that sub-table, each moved to
		// this generation's number. Its rows that are not already pinned count as chosen.
		for (const auto& table : hld::generations::CHOSEN_TABLES)
			if (table.floor == floor)
			{
				std::vector<std::pair<Int, std::string>> held, of23000;
				for (const auto& [position, ident] : rows)
					if (position.first == table.table)
					{
						held.emplace_back(position.second, ident);
						// A row the generation moves stands at the host's number, not at one of ours.
						if (pinned.count({floor, position.first, position.second}) == 0)
							chosen.insert({floor, position.first, position.second});
					}
				// The sub-table's offset within this floor's table; MovedEntry needs it to know
				// which sub-table's moves apply.
				Int offset = -1;
				for (const auto& subTable : hld::generations::EntryTableAtFloor(floor)->subTables)
					if (subTable.name == table.table)
						offset = subTable.offset;
				for (const auto& [position, ident] : RowsAt(23000))
					if (position.first == table.table)
						of23000.emplace_back(hld::generations::MovedEntry(floor, offset, position.second), ident);
				// held comes out in entry order from the map. of23000 follows 23000's entry order
				// after moving, so the two are equal only if moving keeps the order.
				EXPECT_EQ(held, of23000) << floor << ": " << table.table << " is chosen as 23000's whole";
			}
		// Last pass: each row must be either pinned or chosen, and not both.
		for (const auto& [position, ident] : rows)
		{
			const Position at{floor, position.first, position.second};
			const bool isPinned = pinned.count(at) != 0;
			const bool isChosen = chosen.count(at) != 0;
			EXPECT_TRUE(isPinned || isChosen)
				<< floor << ": " << position.first << "::" << ident << " at " << position.second
				<< " is neither the host's number nor listed as chosen";
			EXPECT_FALSE(isPinned && isChosen) << floor << ": " << position.first << " " << position.second
											   << " is the host's number and listed as chosen";
		}
	}

	// A generation has these sub-tables, each at the host's offset in HLDOS.
	static void ExpectSubTables(Int32 floor, const std::set<std::string>& names)
	{
		// The byte offset of each sub-table in HLDOS. A sub-table missing from this map fails.
		const std::map<std::string, Int> hostOffsets = {
			{"GeneralFunctions", 0x08},		 {"RenderFunctions", 0x10},		{"BaseContainerFunctions", 0x20},
			{"FilenameFunctions", 0x48},	 {"BaseObjectFunctions", 0x90}, {"StringFunctions", 0x28},
			{"BaseDocumentFunctions", 0x98}, {"ThreadFunctions", 0xa0},		{"GeListNodeFunctions", 0x110},
			{"GeResourceFunctions", 0x78},	 {"BaseList2DFunctions", 0x80}, {"BaseBitmapFunctions", 0x30},
			{"BaseSelectFunctions", 0xb8},	 {"BaseDrawFunctions", 0xc8},	{"GeDataFunctions", 0x108},
			{"DialogFunctions", 0x60},		 {"HyperFileFunctions", 0x18},	{"BaseTagFunctions", 0x88},
			{"TagFamilyFunctions", 0xb0},	 {"BaseViewFunctions", 0xd0},	{"NeighborFunctions", 0xd8},
			{"BaseLinkFunctions", 0xf8},
		};
		const EntryTable* table = hld::generations::EntryTableAtFloor(floor);
		ASSERT_NE(table, nullptr);
		std::set<std::string> held;
		for (const auto& subTable : table->subTables)
		{
			held.insert(subTable.name);
			const auto found = hostOffsets.find(subTable.name);
			if (found == hostOffsets.end())
				ADD_FAILURE() << floor << ": no host offset for " << subTable.name;
			else
				EXPECT_EQ(subTable.offset, found->second) << floor << ": " << subTable.name;
		}
		// The sub-table names must match the expected set exactly, so a missing or extra sub-table
		// fails.
		EXPECT_EQ(held, names) << floor;
	}

	// The (floor, sub-table, entry) positions pinned so far in this test.
	std::set<Position> pinned;
	// Rows cached per floor by RowsAt.
	std::map<Int32, Rows> rowsByFloor;
};

TEST_F(OlderTables, The14000TableHasTheHostsNumbers)
{
	ExpectSubTables(14000, {"GeneralFunctions", "RenderFunctions", "BaseContainerFunctions", "StringFunctions",
							"BaseBitmapFunctions", "FilenameFunctions", "GeResourceFunctions", "BaseList2DFunctions",
							"BaseObjectFunctions", "BaseDocumentFunctions", "ThreadFunctions", "BaseSelectFunctions",
							"BaseDrawFunctions", "GeDataFunctions", "GeListNodeFunctions"});
	// Given as byte offsets: the open-web-address function at 632, the mode query at 272, the break test at 40.
	ExpectRows(14000, {{"GeneralFunctions", 45, "RegisterPlugin"},
					   {"GeneralFunctions", 632 / 8, "OpenUrl"},
					   {"BaseObjectFunctions", 272 / 8, "GetMode"},
					   {"ThreadFunctions", 40 / 8, "TestBreak"}});
	// These pins go in before the final check so that the check can see them.
	ExpectClassicContainerEntries(14000);
	ExpectEveryRowPinnedOrChosen(14000);
}

TEST_F(OlderTables, The15000TableHasTheHostsNumbers)
{
	ExpectSubTables(15000, {"GeneralFunctions", "RenderFunctions", "BaseContainerFunctions", "StringFunctions",
							"BaseBitmapFunctions", "FilenameFunctions", "GeResourceFunctions", "BaseList2DFunctions", "BaseDocumentFunctions",
							"GeListNodeFunctions"});
	// Byte offsets divided by 8 give the entry numbers: 1248 / 8 = 156, 2072 / 8 = 259 and 2080 /
	// 8 = 260.
	ExpectRows(15000, {{"GeneralFunctions", 45, "RegisterPlugin"},
					   {"GeneralFunctions", 1248 / 8, "HelpFunction"},
					   {"GeneralFunctions", 2072 / 8, "ShowHelpTopic"},
					   {"GeneralFunctions", 2080 / 8, "RegisterHelpDelegate"}});
	// The render entries by their byte offsets.
	ExpectRows(15000, {{"RenderFunctions", 136 / 8, "Entry17"},		   {"RenderFunctions", 144 / 8, "GetRayCamera"},
					   {"RenderFunctions", 280 / 8, "Entry35"},		   {"RenderFunctions", 288 / 8, "Entry36"},
					   {"RenderFunctions", 312 / 8, "Entry39"},		   {"RenderFunctions", 320 / 8, "Entry40"},
					   {"RenderFunctions", 328 / 8, "Entry41"},		   {"RenderFunctions", 376 / 8, "Entry47"},
					   {"RenderFunctions", 384 / 8, "Entry48"},		   {"RenderFunctions", 392 / 8, "Entry49"},
					   {"RenderFunctions", 400 / 8, "Entry50"},		   {"RenderFunctions", 408 / 8, "Entry51"},
					   {"RenderFunctions", 440 / 8, "GetRenderData"},  {"RenderFunctions", 448 / 8, "Entry56"},
					   {"RenderFunctions", 488 / 8, "Entry61"},		   {"RenderFunctions", 496 / 8, "Entry62"},
					   {"RenderFunctions", 528 / 8, "Entry66"},		   {"RenderFunctions", 536 / 8, "Entry67"},
					   {"RenderFunctions", 608 / 8, "Entry76"},		   {"RenderFunctions", 672 / 8, "Entry84"},
					   {"RenderFunctions", 680 / 8, "Entry85"},		   {"RenderFunctions", 688 / 8, "Entry86"},
					   {"RenderFunctions", 712 / 8, "RenderDocument"}, {"RenderFunctions", 744 / 8, "Entry93"},
					   {"RenderFunctions", 808 / 8, "Entry101"},	   {"RenderFunctions", 816 / 8, "Entry102"},
					   {"RenderFunctions", 864 / 8, "Entry108"}});
	ExpectClassicContainerEntries(15000);
	ExpectEveryRowPinnedOrChosen(15000);
}

TEST_F(OlderTables, The17000TableHasTheHostsNumbers)
{
	ExpectSubTables(17000,
					{"GeneralFunctions",	"HyperFileFunctions",  "BaseContainerFunctions", "StringFunctions",
					 "BaseBitmapFunctions", "FilenameFunctions",   "GeResourceFunctions",	 "BaseList2DFunctions",
					 "BaseTagFunctions",	"BaseObjectFunctions", "BaseDocumentFunctions",	 "ThreadFunctions",
					 "TagFamilyFunctions",	"BaseSelectFunctions", "BaseDrawFunctions",		 "BaseViewFunctions",
					 "NeighborFunctions",	"BaseLinkFunctions",   "GeDataFunctions",		 "GeListNodeFunctions"});
	ExpectRows(17000, {{"GeneralFunctions", 1, "Print"},
					   {"GeneralFunctions", 38, "GetActiveDocument"},
					   {"GeneralFunctions", 45, "RegisterPlugin"},
					   {"BaseDocumentFunctions", 30, "HierarchyHelpGetThread"},
					   {"BaseObjectFunctions", 59, "Touch"},
					   {"BaseObjectFunctions", 68, "GetSplinePoint"},
					   {"BaseObjectFunctions", 70, "SplineLengthDataAlloc"},
					   {"BaseObjectFunctions", 71, "SplineLengthDataFree"},
					   {"BaseObjectFunctions", 72, "SplineLengthDataInit"},
					   {"BaseObjectFunctions", 73, "SplineLengthDataUniformToNatural"},
					   {"BaseObjectFunctions", 77, "GetRealSpline"},
					   {"BaseObjectFunctions", 154, "GetHDirty"},
					   {"BaseObjectFunctions", 156, "GetTagDataR"}});
	// The other object entries: 23000's up to 49, and one position later from Touch (58 in 23000) on. A row that
	// only passes words through is named after its position.
	for (const auto& [position, ident] : RowsAt(23000))
	{
		// Rows outside BaseObjectFunctions are skipped, and so are entries 50 to 57 and 16.
		// Entries from 58 on move up by one: 23000's Touch at 58 is 59 here.
		const auto& [table, entry] = position;
		if (table != "BaseObjectFunctions" || (entry > 49 && entry < 58) || entry == 16)
			continue;
		const Int entry17000 = entry >= 58 ? entry + 1 : entry;
		// A pass-through row is expected under its new number's name, so "Entry60" is expected
		// here as "Entry61".
		const bool passThrough = ident == "Entry" + std::to_string(entry);
		// Positions already pinned above, such as GetTagDataR at 156, are skipped so that they are
		// not pinned twice.
		if (pinned.count({17000, table, entry17000}) == 0)
			ExpectRow(17000, table, entry17000, passThrough ? "Entry" + std::to_string(entry17000) : ident);
	}
	ExpectClassicContainerEntries(17000);
	ExpectListNodeEntriesOf23000(17000);
	ExpectEveryRowPinnedOrChosen(17000);
}

TEST_F(OlderTables, The19000TableHasTheHostsNumbers)
{
	// SetStatusBarText is at 232 / 8 - 1 = 28 and the pass-through row after it at 29. The
	// container row is at 208 / 8 = 26.
	ExpectSubTables(19000, {"GeneralFunctions", "BaseContainerFunctions", "StringFunctions", "BaseBitmapFunctions",
							"FilenameFunctions", "DialogFunctions", "GeResourceFunctions", "BaseList2DFunctions",
							"GeListNodeFunctions"});
	// The general function after the status-bar text is at byte offset 232.
	ExpectRows(19000, {{"GeneralFunctions", 232 / 8 - 1, "SetStatusBarText"},
					   {"GeneralFunctions", 232 / 8, "Entry29"},
					   {"GeneralFunctions", 38, "GetActiveDocument"},
					   {"GeneralFunctions", 45, "RegisterPlugin"},
					   {"BaseContainerFunctions", 208 / 8, "GetDataPointer26"}});
	ExpectClassicContainerEntries(19000);
	ExpectListNodeEntriesOf23000(19000);
	ExpectEveryRowPinnedOrChosen(19000);
}

TEST_F(OlderTables, The20004To22000TablesDifferFrom23000OnlyWhereTheHostsDo)
{
	for (Int32 floor : {20004, 21000, 22000})
	{
		SCOPED_TRACE(floor);
		EXPECT_EQ(hld::generations::EntryTableAtFloor(floor)->subTables.size(),
				  hld::generations::EntryTableAtFloor(23000)->subTables.size());
		// These generations keep Print at 0 and RegisterPlugin at 43, where the bridge-only ones
		// have 1 and 45.
		ExpectRows(floor, {{"GeneralFunctions", 0, "Print"},
						   {"GeneralFunctions", 43, "RegisterPlugin"},
						   {"BaseObjectFunctions", 58, "Touch"},
						   {"BaseObjectFunctions", 155, "GetTagDataR"}});
		ExpectListNodeEntriesOf23000(floor);
		// The whole row maps must be equal, so these generations can differ from 23000 only
		// outside their rows.
		EXPECT_EQ(RowsAt(floor), RowsAt(23000));
	}
	// Only 20004's viewport colour entry lacks the Bool; it is the one difference, at 23000's number.
	const EntryTable& table20004 = *hld::generations::EntryTableAtFloor(20004);
	// The one difference recorded for 20004 matches viewColorTakesBool being false for that
	// generation only.
	ASSERT_EQ(table20004.differences.size(), 1u);
	EXPECT_STREQ(table20004.differences[0].ident, "GetViewColor");
	EXPECT_TRUE(hld::generations::EntryTableAtFloor(21000)->differences.empty());
	EXPECT_TRUE(hld::generations::EntryTableAtFloor(22000)->differences.empty());
	// Checked at compile time: 20004's GetViewColor entry takes two arguments, and the current one
	// adds a Bool as its third.
	static_assert(
		std::is_same_v<hld::api20004::GeneralFunctions::GetViewColor_Entry::Function, Vector64* (*)(Vector64*, Int32)>);
	static_assert(std::is_same_v<hld::GeneralFunctions::GetViewColor_Entry::Function,
								 Vector64* (*)(Vector64*, Int32, ostrid::Bool)>);
}

} // namespace
