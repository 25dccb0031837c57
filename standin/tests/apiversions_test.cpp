// The host table and the records of every host generation: each row of a generation's table served or a named trap,
// the classic allocation, console, strings and registration of the bridge-only generations, records read at their
// generation's offsets, and the libraries a scene names with their API versions.
#include "documents.h"
#include "help.h"
#include "hld_basetime.h"
#include "hld_ids.h"
#include "hld_string.h"
#include "hostconsole.h"
#include "hosttest.h"
#include "memory.h"
#include "nodedata.h"
#include "registry.h"
#include "scenefile.h"
#include "tables.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace standin
{
namespace
{

using ostrid::Int;
using ostrid::Int32;
using ostrid::String;
using standin::testing::HostTest;

using Trap = Int (*)();

class ApiVersionsTest : public HostTest
{
protected:
	void SetUp() override
	{
		HostTest::SetUp();
		console::Clear();
	}

	// The implementation at an entry, as its row's type; fails when the entry is a trap.
	template <typename Function>
	static Function Served(const HostTable& table, const char* subTable, Int entry)
	{
		void* function = table.Entry(subTable, entry);
		EXPECT_NE(function, nullptr) << subTable << " " << entry;
		EXPECT_FALSE(IsTrap(function)) << subTable << " " << entry << " is a trap";
		return reinterpret_cast<Function>(function);
	}
};

// Versions of every generation, at its floor and inside its range, and one below every floor.
const int VERSIONS[] = {23000, 23500, 22000, 21000, 20004, 20500, 19000, 17000, 18999, 15000, 14000, 13000};

TEST_F(ApiVersionsTest, EveryRowOfAGenerationIsServedOrATrapNamingIt)
{
	for (const int version : VERSIONS)
	{
		SCOPED_TRACE(version);
		HostTable table(version);
		EXPECT_EQ(table.Get()->version, version);
		const int floor = version < 14000 ? 14000 : hld::generations::GenerationOf(version)->floor;
		const hld::generations::EntryTable* rows = hld::generations::EntryTableAtFloor(floor);
		ASSERT_NE(rows, nullptr);
		const std::vector<hld::generations::EntryRow> served = hld::generations::RowsOf(*rows);
		for (const hld::generations::SubTableRow& subTable : rows->subTables)
		{
			// The word of HLDOS at the sub-table's offset is the sub-table this host serves.
			void* const* words = reinterpret_cast<void* const*>(table.Get());
			ASSERT_NE(words[subTable.offset / 8], nullptr) << subTable.name;
			EXPECT_EQ(static_cast<void* const*>(words[subTable.offset / 8])[0], table.Entry(subTable.name, 0));
			std::set<Int> named;
			for (const hld::generations::EntryRow& row : served)
			{
				if (std::strcmp(row.table, subTable.name) != 0)
					continue;
				named.insert(row.entry);
				void* function = table.Entry(row.table, row.entry);
				ASSERT_NE(function, nullptr) << row.table << " " << row.entry;
				if (!IsTrap(function))
					continue;
				reinterpret_cast<Trap>(function)();
				ASSERT_FALSE(Traps().empty());
				EXPECT_EQ(Traps().back().table, row.table);
				EXPECT_EQ(Traps().back().entry, row.entry);
				EXPECT_EQ(Traps().back().function, row.ident);
			}
			for (Int entry = 0; entry <= subTable.highest; ++entry)
				EXPECT_TRUE(named.count(entry) != 0 || IsTrap(table.Entry(subTable.name, entry)))
					<< subTable.name << " " << entry;
		}
		ClearTraps();
	}
}

// A library run by the host of another generation calls what its own generation's table holds: every sub-table and
// every entry that any generation's table names is there in every table, served or a trap, never past an end.
TEST_F(ApiVersionsTest, EveryEntryOfEveryGenerationIsThereInEachTable)
{
	for (const int version : VERSIONS)
	{
		SCOPED_TRACE(version);
		HostTable table(version);
		void* const* words = reinterpret_cast<void* const*>(table.Get());
		for (const hld::generations::SubTableRow& subTable : hld::generations::ENTRY_TABLES[0].subTables)
			EXPECT_NE(words[subTable.offset / 8], nullptr) << subTable.name;
		for (const hld::generations::EntryTable& generation : hld::generations::ENTRY_TABLES)
			for (const hld::generations::EntryRow& row : hld::generations::RowsOf(generation))
				EXPECT_NE(table.Entry(row.table, row.entry), nullptr)
					<< row.table << " " << row.entry << " of " << generation.floor;
	}
}

// Where a host's table has no row, the trap says so and names the rows the other generations have there.
TEST_F(ApiVersionsTest, AnEntryItsTableHasNoRowForIsATrapThatSaysSo)
{
	struct Case
	{
		int version;
		const char* subTable;
		Int entry;
		const char* function;
	};
	const Case cases[] = {
		// The bitmap entry a 14000 library's icon calls, past the end of 15000's and 19000's bitmap tables.
		{15000, "BaseBitmapFunctions", 48,
		 "no row of the 15000 table names it; SetData in the tables of 23000, 22000, 21000, 20004, 17000, 14000"},
		{16000, "BaseBitmapFunctions", 48,
		 "no row of the 15000 table names it; SetData in the tables of 23000, 22000, 21000, 20004, 17000, 14000"},
		{19000, "BaseBitmapFunctions", 48,
		 "no row of the 19000 table names it; SetData in the tables of 23000, 22000, 21000, 20004, 17000, 14000"},
		// A sub-table 15000's table has not at all.
		{15000, "BaseSelectFunctions", 18, "no row of the 15000 table names it; GetCount in the tables of 14000"},
		// Past 23000's highest entries, where 17000's and 15000's tables go on.
		{23000, "BaseObjectFunctions", 201, "no row of the 23000 table names it; Entry201 in the tables of 17000"},
		{20004, "GeneralFunctions", 260,
		 "no row of the 23000 table names it; RegisterHelpDelegate in the tables of 17000, 15000"},
		// The classic String of the bridge-only generations in 23000's table.
		{23000, "StringFunctions", 1, "no row of the 23000 table names it; Construct in the tables of 19000, 17000, "
									  "15000, 14000"},
		// The help entries 14000's table has not; nor has 14000's any entry 23000 leaves free.
		{14000, "GeneralFunctions", 156,
		 "no row of the 14000 table names it; Entry156 in the tables of 23000, 22000, 21000, 20004; HelpFunction in "
		 "the tables of 17000, 15000"},
		{14000, "GeneralFunctions", 255, "no row of the 14000 table names it"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.version) + " " + c.subTable + " " + std::to_string(c.entry));
		HostTable table(c.version);
		void* function = table.Entry(c.subTable, c.entry);
		ASSERT_NE(function, nullptr);
		ASSERT_TRUE(IsTrap(function));
		::testing::internal::CaptureStderr();
		reinterpret_cast<Trap>(function)();
		const std::string said = ::testing::internal::GetCapturedStderr();
		ASSERT_EQ(Traps().size(), 1u);
		EXPECT_EQ(Traps()[0].table, c.subTable);
		EXPECT_EQ(Traps()[0].entry, c.entry);
		EXPECT_EQ(Traps()[0].function, c.function);
		EXPECT_NE(said.find(std::string(c.subTable) + " entry " + std::to_string(c.entry) + " (" + c.function + ")"),
				  std::string::npos)
			<< said;
		ClearTraps();
	}
}

// A library without the core framework holds no reference of its own to a file name: the table it is served lets go
// of the file name where the library destroys it, in every generation's table.
TEST_F(ApiVersionsTest, ALibraryWithoutTheCoreIsServedFileNamesItCanLetGoOf)
{
	using Construct = void (*)(Filename*);
	for (const int version : VERSIONS)
	{
		SCOPED_TRACE(version);
		HostTable table(version);
		table.ServeLibraryWithoutCore();
		const auto construct = Served<Construct>(table, "FilenameFunctions", 17);
		const auto destruct = Served<Construct>(table, "FilenameFunctions", 18);
		const memory::Counts before = memory::Live();
		void* value = nullptr;
		construct(reinterpret_cast<Filename*>(&value));
		EXPECT_NE(value, nullptr);
		destruct(reinterpret_cast<Filename*>(&value));
		EXPECT_EQ(memory::Live().blocks, before.blocks);
		EXPECT_EQ(memory::Live().bytes, before.bytes);
	}
	// Served to a library with the core, 23000's destructor leaves the last reference to it.
	HostTable table(23000);
	EXPECT_NE(table.Entry("FilenameFunctions", 18), HostTable(14000).Entry("FilenameFunctions", 18));
}

// Rows whose numbers differ from 23000's, or that only older generations have, reach an implementation.
TEST_F(ApiVersionsTest, RowsOfOlderGenerationsAreServed)
{
	struct Case
	{
		int version;
		const char* subTable;
		Int entry;
	};
	const Case cases[] = {
		{17000, "GeneralFunctions", 1},	  // the console print, 0 in 23000
		{19000, "GeneralFunctions", 28},  // the status bar text
		{14000, "GeneralFunctions", 45},  // registration with the floor
		{20004, "GeneralFunctions", 42},  // the viewport colour without the Bool
		{15000, "GeneralFunctions", 42},
		{19000, "GeneralFunctions", 48},  // the classic allocation and debug output
		{19000, "GeneralFunctions", 49},
		{19000, "GeneralFunctions", 50},
		{19000, "GeneralFunctions", 51},
		{14000, "StringFunctions", 1},	  // the classic String
		{14000, "StringFunctions", 4},
		{14000, "StringFunctions", 15},
		{17000, "FilenameFunctions", 17}, // the plug-in path record
		{23000, "BaseObjectFunctions", 135}, // the highlighted handle of an object's default Draw
		{20004, "BaseObjectFunctions", 135},
		{17000, "BaseObjectFunctions", 136},
		{14000, "BaseObjectFunctions", 135},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.version);
		HostTable table(c.version);
		EXPECT_FALSE(IsTrap(table.Entry(c.subTable, c.entry))) << c.subTable << " " << c.entry;
	}
}

TEST_F(ApiVersionsTest, TheGenerationsOf23000sTableDifferFromItOnlyInTheirRows)
{
	HostTable newest(23000);
	for (const int version : {22000, 21000, 20004})
	{
		SCOPED_TRACE(version);
		HostTable table(version);
		for (const hld::generations::SubTableRow& subTable : hld::generations::ENTRY_TABLES[0].subTables)
			for (Int entry = 0; entry <= subTable.highest; ++entry)
			{
				const bool differs = version == 20004 && std::strcmp(subTable.name, "GeneralFunctions") == 0
									 && entry == 42;
				EXPECT_EQ(table.Entry(subTable.name, entry) != newest.Entry(subTable.name, entry), differs)
					<< subTable.name << " " << entry;
			}
	}
	using GetViewColor = Vector64* (*)(Vector64*, Int32);
	Vector64 colour{-1, -1, -1};
	Served<GetViewColor>(HostTable(20004), "GeneralFunctions", 42)(&colour, 91);
	Vector64 expected{};
	using GetViewColorWithBool = Vector64* (*)(Vector64*, Int32, ostrid::Bool);
	Served<GetViewColorWithBool>(newest, "GeneralFunctions", 42)(&expected, 91, false);
	EXPECT_EQ(colour.x, expected.x);
	EXPECT_EQ(colour.y, expected.y);
	EXPECT_EQ(colour.z, expected.z);
}

// ---- the classic allocation ----

using AllocClear = void* (*)(Int, const ostrid::Char*, Int32);
using Realloc = void* (*)(void*, Int);
using Free = void (*)(void*);

const int BRIDGE_ONLY[] = {19000, 17000, 15000, 14000};

TEST_F(ApiVersionsTest, ClassicAllocationIsCountedAsEveryHostBlock)
{
	for (const int version : BRIDGE_ONLY)
	{
		SCOPED_TRACE(version);
		HostTable table(version);
		const auto alloc = Served<AllocClear>(table, "GeneralFunctions", 48);
		const auto realloc = Served<Realloc>(table, "GeneralFunctions", 49);
		const auto free = Served<Free>(table, "GeneralFunctions", 50);
		const memory::Counts before = memory::Live();

		auto* block = static_cast<unsigned char*>(alloc(24, "classic.cpp", 77));
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(block[0] | block[23], 0);
		EXPECT_EQ(memory::Live().blocks, before.blocks + 1);
		EXPECT_EQ(memory::Live().bytes, before.bytes + 24);
		EXPECT_EQ(memory::DescribeLiveBlocks(1).at(0), "24 bytes from classic.cpp(77)");

		block[23] = 0x5a;
		block = static_cast<unsigned char*>(realloc(block, 4096));
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(block[23], 0x5a);
		EXPECT_EQ(memory::Live().bytes, before.bytes + 4096);
		// The block keeps the place it was allocated at, for the leak report.
		EXPECT_EQ(memory::DescribeLiveBlocks(1).at(0), "4096 bytes from classic.cpp(77)");

		free(block);
		free(nullptr);
		EXPECT_EQ(memory::Live().blocks, before.blocks);
		EXPECT_EQ(memory::Live().bytes, before.bytes);
	}
}

TEST_F(ApiVersionsTest, ClassicAllocationFailsWhereTheHostIsToldTo)
{
	HostTable table(14000);
	const auto alloc = Served<AllocClear>(table, "GeneralFunctions", 48);
	const auto realloc = Served<Realloc>(table, "GeneralFunctions", 49);
	const auto free = Served<Free>(table, "GeneralFunctions", 50);

	memory::FailAllocation(1);
	EXPECT_EQ(alloc(8, "classic.cpp", 1), nullptr);
	void* block = alloc(8, "classic.cpp", 2);
	ASSERT_NE(block, nullptr);
	memory::FailAllocation(1);
	// A failed reallocation leaves the block as it was, still the caller's to free.
	EXPECT_EQ(realloc(block, 64), nullptr);
	EXPECT_EQ(memory::SizeOf(block), 8);
	free(block);
}

// ---- the help entries ----

TEST_F(ApiVersionsTest, HelpEntriesAnswerAsAHostWithoutHelpOfItsOwnAndAreRecorded)
{
	using Help = Int32 (*)(Int, Int, Int, Int);
	for (const int version : {15000, 17000})
	{
		SCOPED_TRACE(version);
		help::Reset();
		HostTable table(version);
		EXPECT_EQ(Served<Help>(table, "GeneralFunctions", 156)(1, 2, 3, 4), 0) << "the host's help handles nothing";
		EXPECT_EQ(Served<Help>(table, "GeneralFunctions", 259)(5, 6, 7, 8), 1);
		EXPECT_EQ(Served<Help>(table, "GeneralFunctions", 260)(9, 10, 11, 12), 1) << "a registration is taken";
		const std::vector<help::HelpCall> expected = {{156, {1, 2, 3, 4}}, {259, {5, 6, 7, 8}}, {260, {9, 10, 11, 12}}};
		EXPECT_EQ(help::Calls(), expected);
	}
	EXPECT_TRUE(IsTrap(HostTable(14000).Entry("GeneralFunctions", 156))) << "14000's table has no help entries";
}

TEST_F(ApiVersionsTest, EachLibrarysGeneralTableIsItsOwnToWrite)
{
	HostTable first(15000);
	HostTable second(15000);
	void* const host = first.Entry("GeneralFunctions", 156);
	const_cast<void**>(first.Get()->GeneralFunctions)[156] = nullptr;
	EXPECT_EQ(first.Entry("GeneralFunctions", 156), nullptr);
	EXPECT_EQ(second.Entry("GeneralFunctions", 156), host);
	EXPECT_EQ(HostTable(15000).Entry("GeneralFunctions", 156), host);
}

TEST_F(ApiVersionsTest, EveryGenerationHoldsTheEmptyStringWhere23000Does)
{
	const void* empty = HostTable(23000).Entry("StringFunctions", hld::StringFunctions::ENTRY_EmptyString);
	ASSERT_NE(empty, nullptr);
	ASSERT_FALSE(IsTrap(empty));
	for (const int version : {14000, 15000, 17000, 19000, 20004, 22000})
		EXPECT_EQ(HostTable(version).Entry("StringFunctions", hld::StringFunctions::ENTRY_EmptyString), empty)
			<< version;
}

TEST_F(ApiVersionsTest, The15000DocumentAnswersItsTimeAndFrameRateFromTheScenesSettings)
{
	HostTable table(15000);
	const auto getTime = Served<BaseTime* (*)(const BaseDocument*, BaseTime*)>(table, "BaseDocumentFunctions", 27);
	const auto getFps = Served<Int32 (*)(const BaseDocument*)>(table, "BaseDocumentFunctions", 28);
	scene::Node* document = scene::NewDocument();
	ASSERT_NE(document, nullptr);
	const auto* handle = scene::HandleOf<BaseDocument>(document);
	BaseTime time;
	EXPECT_EQ(getFps(handle), 0) << "a document that keeps no rate";
	EXPECT_EQ(getTime(handle, &time), &time);
	EXPECT_EQ(time.Get(), 0.0);
	ASSERT_TRUE(documents::SetTimeline(document, 25, 0, 50, 10));
	EXPECT_EQ(getFps(handle), 25);
	getTime(handle, &time);
	EXPECT_EQ(time.GetNumerator(), 10.0);
	EXPECT_EQ(time.GetDenominator(), 25.0);
	scene::FreeNode(document);
}

// ---- the console ----

TEST_F(ApiVersionsTest, DebugOutputReachesTheHostConsolePieceByPiece)
{
	using DebugOut = void (*)(const ostrid::Char*, const ostrid::Char*);
	struct Case
	{
		const char* format;
		const char* text;
		const char* written;
	};
	const Case cases[] = {
		{"%s", "Warning: cage too small", "Warning: cage too small"},
		{"%s", " [12:00:00 /a/b.cpp L40]\n", " [12:00:00 /a/b.cpp L40]\n"},
		{"%s", "100% done %d", "100% done %d"}, // the text is never a format
		{"<%s> %% %d", "x", "<x> % %d"},		  // only %s takes the argument
	};
	for (const int version : BRIDGE_ONLY)
	{
		HostTable table(version);
		const auto debugOut = Served<DebugOut>(table, "GeneralFunctions", 51);
		console::Clear();
		for (const Case& c : cases)
			debugOut(c.format, c.text);
		const std::vector<std::string> lines = console::Lines();
		ASSERT_EQ(lines.size(), std::size(cases)) << version;
		for (size_t i = 0; i < lines.size(); ++i)
			EXPECT_EQ(lines[i], cases[i].written) << version;
	}
}

// ---- the classic String ----

using Construct = void (*)(String*);
using SetCString = void (*)(String*, const ostrid::Char*, Int32);
using GetCString = void (*)(const String*, ostrid::Char*, Int32, Int32);
using CopyTo = void (*)(const String*, String*);
using Compare = Int32 (*)(const String*, const String*);

// One classic String: a slot holding the host's string object.
struct ClassicString
{
	void* slot = reinterpret_cast<void*>(0x1); // garbage until constructed
	String* Get() { return reinterpret_cast<String*>(&slot); }
};

TEST_F(ApiVersionsTest, ClassicStringsAreHostStringsInOneSlot)
{
	HostTable table(17000);
	const auto construct = Served<Construct>(table, "StringFunctions", 1);
	const auto destruct = Served<Construct>(table, "StringFunctions", 2);
	const auto copyTo = Served<CopyTo>(table, "StringFunctions", 3);
	const auto set = Served<SetCString>(table, "StringFunctions", 4);
	const auto get = Served<GetCString>(table, "StringFunctions", 15);
	const auto compare = Served<Compare>(table, "StringFunctions", 16);
	const auto text = [&](String* s) {
		char buffer[32];
		get(s, buffer, sizeof(buffer), STRINGENCODING_UTF8);
		return std::string(buffer);
	};

	struct Case
	{
		const char* bytes;
		Int32 encoding;
		const char* utf8;
	};
	const Case cases[] = {
		{"W\xc3\xbcrfel", STRINGENCODING_UTF8, "W\xc3\xbcrfel"},
		{"W\xfcrfel", STRINGENCODING_8BIT, "W\xc3\xbcrfel"},
		{"W\xfcrfel", STRINGENCODING_7BIT, "W?rfel"},
		{"", STRINGENCODING_UTF8, ""},
	};
	for (const Case& c : cases)
	{
		ClassicString s;
		construct(s.Get());
		EXPECT_EQ(s.slot, nullptr);
		set(s.Get(), c.bytes, c.encoding);
		EXPECT_EQ(text(s.Get()), c.utf8);
		destruct(s.Get());
		EXPECT_EQ(s.slot, nullptr);
	}

	// A copy has its own object: setting the original afterwards leaves the copy's text.
	ClassicString original;
	ClassicString copy;
	construct(original.Get());
	construct(copy.Get());
	set(original.Get(), "roof", STRINGENCODING_UTF8);
	copyTo(original.Get(), copy.Get());
	EXPECT_EQ(compare(original.Get(), copy.Get()), 0);
	set(original.Get(), "wall", STRINGENCODING_UTF8);
	EXPECT_EQ(text(copy.Get()), "roof");
	EXPECT_EQ(compare(copy.Get(), original.Get()), -1);

	// Out of memory: the String keeps its text.
	memory::FailAllocationsFrom(1);
	set(copy.Get(), "gable", STRINGENCODING_UTF8);
	memory::FailAllocation(0);
	EXPECT_EQ(text(copy.Get()), "roof");
	destruct(original.Get());
	destruct(copy.Get());
}

TEST_F(ApiVersionsTest, PrintOf17000ReachesTheHostConsole)
{
	HostTable table(17000);
	ClassicString s;
	Served<Construct>(table, "StringFunctions", 1)(s.Get());
	Served<SetCString>(table, "StringFunctions", 4)(s.Get(), "patch rebuilt", STRINGENCODING_UTF8);
	using Print = void (*)(const String*);
	Served<Print>(table, "GeneralFunctions", 1)(s.Get());
	Served<Construct>(table, "StringFunctions", 2)(s.Get());
	EXPECT_EQ(console::Lines(), std::vector<std::string>{"patch rebuilt\n"});
}

// ---- registration and records ----

using RegisterPlugin = ostrid::Bool (*)(Int32, Int32, Int32, const String*, void*, Int32);

// An object record of 576 bytes laid out by hand: a distinct word at the allocator, the first and last node methods,
// the entries before GetVirtualObjects, GetVirtualObjects and DrawShadow.
struct LaidOut
{
	int version;
	Int registration; // general entry of GeRegisterPlugin
	Int allocator;
	Int init;
	Int getVirtualObjects;
};

const LaidOut LAYOUTS[] = {
	// 20004 on: the short node part, the object entries unmoved.
	{23000, 43, 0x60, 0x68, 0x160},
	{21000, 43, 0x60, 0x68, 0x160},
	{20004, 43, 0x60, 0x68, 0x160},
	// 14000 to 19000: the node part one word longer; 14000 and 17000 move the object entries by one word as well.
	{19000, 45, 0x68, 0x70, 0x160},
	{17000, 45, 0x68, 0x70, 0x168},
	{15000, 45, 0x68, 0x70, 0x160},
	{14000, 45, 0x68, 0x70, 0x168},
};

std::vector<unsigned char> HandMadeRecord(const LaidOut& layout)
{
	std::vector<unsigned char> record(576, 0);
	const auto put = [&](Int offset, ostrid::UInt64 word) { std::memcpy(record.data() + offset, &word, 8); };
	put(0x00, 0x1234);								   // info
	put(0x40, 7);									   // disk level
	put(layout.allocator, 0xa110c);
	put(layout.init, 0x1001);
	put(layout.init + 15 * 8, 0x100f);				   // IsDocumentRelated
	put(0x148, 0xd1);								   // GetDimension
	put(0x158, 0xd3);								   // DetectHandle
	put(layout.getVirtualObjects, 0x6001);
	put(layout.getVirtualObjects + 8, 0x6002);		   // ModifyObject
	put(layout.getVirtualObjects + 9 * 8, 0x600a);	   // DrawShadow
	return record;
}

template <typename T>
ostrid::UInt64 Word(T value)
{
	return reinterpret_cast<ostrid::UInt64>(value);
}

TEST_F(ApiVersionsTest, ARegistrationIsReadAtTheOffsetsOfItsGeneration)
{
	constexpr int LIBRARY = 4711;
	constexpr Int32 ID = 1099001;
	for (const LaidOut& layout : LAYOUTS)
	{
		SCOPED_TRACE(layout.version);
		HostTable table(layout.version);
		std::vector<unsigned char> handMade = HandMadeRecord(layout);
		registry::SetCurrentLibrary(LIBRARY, layout.version);
		const bool registered = Served<RegisterPlugin>(table, "GeneralFunctions", layout.registration)(
			layout.version, PLUGINTYPE_OBJECT, ID, nullptr, handMade.data(), static_cast<Int32>(handMade.size()));
		registry::SetCurrentLibrary(0);
		ASSERT_TRUE(registered);
		const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, ID);
		ASSERT_NE(registration, nullptr);
		EXPECT_EQ(registration->apiVersion, layout.version);

		OBJECTPLUGIN record;
		ASSERT_TRUE(nodes::ObjectRecordOf(registration->record, registry::RecordGeneration(*registration), &record));
		EXPECT_EQ(record.node.info, 0x1234);
		EXPECT_EQ(record.node.diskLevel, 7);
		EXPECT_EQ(Word(record.node.allocator), 0xa110cu);
		EXPECT_EQ(Word(record.node.Init), 0x1001u);
		EXPECT_EQ(Word(record.node.Free), 0u);
		EXPECT_EQ(Word(record.node.IsDocumentRelated), 0x100fu);
		EXPECT_EQ(Word(record.GetDimension), 0xd1u);
		EXPECT_EQ(Word(record.DetectHandle), 0xd3u);
		EXPECT_EQ(Word(record.GetVirtualObjects), 0x6001u);
		EXPECT_EQ(Word(record.ModifyObject), 0x6002u);
		EXPECT_EQ(Word(record.DrawShadow), 0x600au);
		registry::DropLibrary(LIBRARY);
	}
}

TEST_F(ApiVersionsTest, ARecordShorterThanItsPartIsNotRead)
{
	const std::vector<unsigned char> nodeOnly(320, 0);
	NODEPLUGIN nodePart;
	OBJECTPLUGIN object;
	const auto& oldest = ServedGeneration(14000);
	EXPECT_TRUE(nodes::NodePartOf(nodeOnly, oldest, &nodePart));
	EXPECT_FALSE(nodes::ObjectRecordOf(nodeOnly, oldest, &object));
	EXPECT_FALSE(nodes::NodePartOf(std::vector<unsigned char>(319, 0), oldest, &nodePart));
}

TEST_F(ApiVersionsTest, ARegistrationNamingAnotherFloorThanItsTableIsRefused)
{
	constexpr int LIBRARY = 4712;
	struct Case
	{
		int tableVersion;
		Int32 floor;
		bool accepted;
	};
	const Case cases[] = {
		{14000, 14000, true},
		{14500, 14000, true}, // a host inside the generation
		{14000, 15000, false},
		{17000, 14000, false},
		{19000, 18999, false},
		{13000, 14000, true}, // below every floor: the oldest table, which a real library refuses before registering
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.tableVersion);
		SCOPED_TRACE(c.floor);
		HostTable table(c.tableVersion);
		std::vector<unsigned char> record(576, 0);
		registry::SetCurrentLibrary(LIBRARY, c.tableVersion);
		::testing::internal::CaptureStderr();
		const bool registered = Served<RegisterPlugin>(table, "GeneralFunctions", 45)(
			c.floor, PLUGINTYPE_OBJECT, 1099002, nullptr, record.data(), 576);
		const std::string said = ::testing::internal::GetCapturedStderr();
		registry::SetCurrentLibrary(0);
		EXPECT_EQ(registered, c.accepted);
		EXPECT_EQ(registry::Find(PLUGINTYPE_OBJECT, 1099002) != nullptr, c.accepted);
		EXPECT_EQ(said.find("refused: it names API floor " + std::to_string(c.floor)) != std::string::npos, !c.accepted)
			<< said;
		registry::DropLibrary(LIBRARY);
	}
}

// ---- the libraries of a scene ----

TEST(SceneLibraries, EachLibraryHasItsApiVersionAndItsGenerationsDirectory)
{
	const nlohmann::json scene = nlohmann::json::parse(R"({"plugins": [
		"patchloft",
		{"name": "gridwarp", "api": 17000},
		{"name": "refinewarp", "api": 14500},
		{"name": "reverix", "api": 23000},
		{"name": "lib/own.so", "api": 19000},
		{"name": "sievebrowser"}
	]})");
	std::vector<scenefile::SceneLibrary> libraries;
	std::string error;
	ASSERT_TRUE(scenefile::SceneLibraries(scene, "scenes", "plugins", 22000, &libraries, &error)) << error;
	ASSERT_EQ(libraries.size(), 6u);
	const std::pair<std::string, int> expected[] = {
		{"plugins/api22000/patchloft/patchloft.so", 22000}, {"plugins/api17000/gridwarp/gridwarp.so", 17000},
		{"plugins/api14000/refinewarp/refinewarp.so", 14500}, {"plugins/reverix/reverix.so", 23000},
		{"scenes/lib/own.so", 19000}, {"plugins/api22000/sievebrowser/sievebrowser.so", 22000},
	};
	for (size_t i = 0; i < libraries.size(); ++i)
	{
		EXPECT_EQ(libraries[i].path, expected[i].first);
		EXPECT_EQ(libraries[i].apiVersion, expected[i].second);
	}
}

// A directory named for the generation is the folder its libraries lie in; one named for another generation is not.
TEST(SceneLibraries, ADirectoryThatIsTheGenerationsFolderIsTakenAsItStands)
{
	const nlohmann::json scene =
		nlohmann::json::parse(R"({"plugins": ["patchloft", {"name": "gridwarp", "api": 20004}]})");
	const struct
	{
		const char* directory;
		const char* patchloft;
		const char* gridwarp;
	} cases[] = {
		{"plugins/api17000", "plugins/api17000/patchloft/patchloft.so",
		 "plugins/api17000/api20004/gridwarp/gridwarp.so"},
		{"plugins/darwin/api17000/", "plugins/darwin/api17000/patchloft/patchloft.so",
		 "plugins/darwin/api17000/api20004/gridwarp/gridwarp.so"},
	};
	for (const auto& c : cases)
	{
		std::vector<scenefile::SceneLibrary> libraries;
		std::string error;
		ASSERT_TRUE(scenefile::SceneLibraries(scene, "scenes", c.directory, 17000, &libraries, &error)) << error;
		ASSERT_EQ(libraries.size(), 2u);
		EXPECT_EQ(libraries[0].path, c.patchloft) << c.directory;
		EXPECT_EQ(libraries[1].path, c.gridwarp) << c.directory;
	}
}

// The library under test stands in for every entry of its name, handed the run's version over the entry's own, wherever
// it lies; other names, and names with a path, are taken as without it.
TEST(SceneLibraries, TheLibraryUnderTestStandsInForItsNameAtTheRunsVersion)
{
	const nlohmann::json scene = nlohmann::json::parse(R"({"plugins": [
		{"name": "refinewarp", "api": 14000},
		"refinewarp",
		{"name": "patchloft", "api": 23000},
		"gridwarp",
		{"name": "lib/refinewarp.so", "api": 14000}
	]})");
	std::vector<scenefile::SceneLibrary> libraries;
	std::string error;
	ASSERT_TRUE(scenefile::SceneLibraries(scene, "scenes", "plugins/darwin", 19000, &libraries, &error,
										  "build/plugins/api14000/refinewarp/refinewarp.so"))
		<< error;
	ASSERT_EQ(libraries.size(), 5u);
	const std::pair<std::string, int> expected[] = {
		{"build/plugins/api14000/refinewarp/refinewarp.so", 19000},
		{"build/plugins/api14000/refinewarp/refinewarp.so", 19000},
		{"plugins/darwin/patchloft/patchloft.so", 23000},
		{"plugins/darwin/api19000/gridwarp/gridwarp.so", 19000},
		{"scenes/lib/refinewarp.so", 14000},
	};
	for (size_t i = 0; i < libraries.size(); ++i)
	{
		EXPECT_EQ(libraries[i].path, expected[i].first) << i;
		EXPECT_EQ(libraries[i].apiVersion, expected[i].second) << i;
	}
}

TEST(SceneLibraries, AnEntryWrittenWrongIsRefusedSayingWhy)
{
	const std::pair<const char*, const char*> cases[] = {
		{R"({"plugins": "patchloft"})", R"("plugins" is a list of library names)"},
		{R"({"plugins": [5]})", R"("plugins" is a list of library names)"},
		{R"({"plugins": ["a", {"name": "b", "api": 0}]})", R"("plugins" entry 2: "api" is a positive whole number, not 0)"},
		{R"({"plugins": [{"name": "b", "api": -17000}]})", R"("api" is a positive whole number, not -17000)"},
		{R"({"plugins": [{"name": "b", "api": "17000"}]})", R"("api" is a positive whole number, not "17000")"},
		{R"({"plugins": [{"name": "b", "api": 17000.5}]})", R"("api" is a positive whole number, not 17000.5)"},
		{R"({"plugins": [{"name": "b", "api": 4294967296}]})", R"("api" is a positive whole number)"},
		{R"({"plugins": [{"name": "b", "apiVersion": 17000}]})", R"("plugins" entry 1: unknown key "apiVersion")"},
		{R"({"plugins": [{"api": 17000}]})", R"("plugins" entry 1: "name" is the library's name)"},
		{R"({"plugins": [{"name": ""}]})", R"("name" is the library's name)"},
	};
	for (const auto& [text, reason] : cases)
	{
		std::vector<scenefile::SceneLibrary> libraries;
		std::string error;
		EXPECT_FALSE(scenefile::SceneLibraries(nlohmann::json::parse(text), ".", "plugins", 23000, &libraries, &error))
			<< text;
		EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
	}
}

} // namespace
} // namespace standin
