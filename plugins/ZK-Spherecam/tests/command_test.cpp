// The command bridge against a host table of the test's own (classichost.h, with bitmap entries added here): the
// record's bytes as the host reads them, each entry reaching its own slot and the defaults, and both registrations'
// handling of a missing command and of the icon.
#include "classichost.h"
#include "hld_command.h"
#include "hld_memory.h"
#include "hld_pmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

namespace
{

using namespace classichost;

// The id both overloads register under; every test reads it back only from the record.
constexpr Int32 COMMAND_ID = 1040598;
// The answers BitmapInit hands back: IconFromFile sets IMAGE_FILE_MISSING to make the icon fail to
// load, and a failed load leaves nothing registered.
constexpr Int32 IMAGE_OK = 1;
constexpr Int32 IMAGE_FILE_MISSING = 3;

// The host's bitmaps: live ones, every Init's frame, and what Init answers.
struct Bitmaps
{
	// Bitmaps made and not yet freed. TearDown and IconFromFile expect this to be empty, so every
	// bitmap the library makes must also be freed.
	std::vector<void*> live;
	// Counts every BitmapAlloc, freed or not, so IconFromFile can expect 1 when a file is named
	// and 0 otherwise.
	int allocated = 0;
	// One entry per Init call, in call order; IconFromFile expects the single frame -1 and the
	// path "res/" plus the file.
	std::vector<Int32> initFrames;
	std::vector<std::string> initPaths;
	Int32 initAnswer = IMAGE_OK;
};
// A global, because the host entries are plain function pointers with no context argument; SetUp
// and each IconFromFile case reset it.
Bitmaps g_bitmaps;

// The bitmap is a fresh 16-byte block; these entries never read its contents, only its address.
BaseBitmap* BitmapAlloc()
{
	++g_bitmaps.allocated;
	void* bitmap = ::operator new(16);
	g_bitmaps.live.push_back(bitmap);
	return static_cast<BaseBitmap*>(bitmap);
}

void BitmapFree(BaseBitmap* bitmap)
{
	const auto found = std::find(g_bitmaps.live.begin(), g_bitmaps.live.end(), bitmap);
	// ASSERT_NE returns from this void function when it fails, so an unknown pointer is neither
	// erased nor deleted.
	ASSERT_NE(found, g_bitmaps.live.end()) << "a bitmap the host did not make";
	g_bitmaps.live.erase(found);
	::operator delete(bitmap);
}

Int32 BitmapInit(BaseBitmap*, const Filename* path, Int32 frame, Int32*)
{
	g_bitmaps.initFrames.push_back(frame);
	// Records the text the Filename entries below stored for that object.
	g_bitmaps.initPaths.push_back(g_host.files.at(path));
	return g_bitmaps.initAnswer;
}

// Paths as text, parts joined by '/'; the plug-in path is empty in these tests.
void FilenameSetString(Filename* filename, const ostrid::String* path)
{
	g_host.files.at(filename) = g_host.text.at(path);
}

void FilenameSetCString(Filename* filename, const ostrid::Char* path)
{
	g_host.files.at(filename) = path;
}

void FilenameCopy(const Filename* source, Filename* destination)
{
	g_host.files.at(destination) = g_host.files.at(source);
}

void FilenameAppend(Filename* filename, const Filename* part)
{
	std::string& path = g_host.files.at(filename);
	// An empty path takes the part with no separator. With the empty plug-in path, "" plus "res"
	// gives "res", and then "icon.tif" gives "res/icon.tif", the path IconFromFile expects.
	path += (path.empty() ? "" : "/") + g_host.files.at(part);
}

// A String whose host object is a distinct non-null word, so that the record's help word can be told from the
// String's own address.
void StringConstructTagged(ostrid::String* string)
{
	// Steps by 16 before use, so the first tag is 0x5110 and each later one differs and is
	// non-null.
	static Int next = 0x5100;
	StringConstruct(string);
	void* tag = reinterpret_cast<void*>(next += 16);
	// Overwrites the String's first word after the host built it; the record test compares that
	// word with the help word at offset 128.
	std::memcpy(static_cast<void*>(string), &tag, sizeof tag);
}

const ostrid::SourceLocation TEST_LOCATION = OSTRID_FRAMEWORK_LOCATION("command_test.cpp", 1);

template <typename T>
T* NewCommand()
{
	// The block is zeroed and the object is built in place, so the tests end it through the
	// record's entry at offset 8 or through DestroyBaseData, never with delete.
	void* block = hld::memory::AllocClear(static_cast<Int>(sizeof(T)), TEST_LOCATION);
	return ::new (block) T;
}

// Overrides whose answers tell which slot a record entry reached.
class Probe : public CommandData
{
public:
	static inline std::vector<std::string> calls;

	Bool Execute(BaseDocument*) override { return Note("Execute"); }
	Bool ExecuteSubID(BaseDocument*, Int32) override { return Note("ExecuteSubID"); }
	Bool ExecuteOptionID(BaseDocument*, Int32, Int32) override { return Note("ExecuteOptionID"); }
	// Answers 7 so the entry at 152 can be told from the 0x40000000 that Plain's default gives.
	Int32 GetState(BaseDocument*) override { return Note("GetState") ? 7 : 0; }
	Bool GetSubContainer(BaseDocument*, BaseContainer&) override { return Note("GetSubContainer"); }
	Bool RestoreLayout(void*) override { return Note("RestoreLayout"); }
	ostrid::String GetScriptName() override
	{
		Note("GetScriptName");
		// A non-empty name, unlike the empty one Plain answers by default.
		return ostrid::String("probe");
	}
	Bool Message(Int32, void*) override { return Note("Message"); }

private:
	// Always true. Plain answers false for GetSubContainer, ExecuteSubID and ExecuteOptionID, so
	// true there shows the override was reached.
	static Bool Note(const char* name)
	{
		calls.emplace_back(name);
		return true;
	}
};

// Overrides nothing, so every entry answers CommandData's default.
class Plain : public CommandData
{
};

class Command : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_host = Host{};
		g_bitmaps = Bitmaps{};
		Probe::calls.clear();
		// Only slots 0, 1 and 7 of the bitmap table are filled; the rest stay null.
		_bitmapEntries[0] = reinterpret_cast<void*>(&BitmapAlloc);
		_bitmapEntries[1] = reinterpret_cast<void*>(&BitmapFree);
		_bitmapEntries[7] = reinterpret_cast<void*>(&BitmapInit);
		_table.hldos.BaseBitmapFunctions = _bitmapEntries.data();
		// Copies the table's own filename entries first, so only the four replaced below behave
		// differently.
		std::copy(_table.filenames.begin(), _table.filenames.end(), _filenameEntries.begin());
		_filenameEntries[7] = reinterpret_cast<void*>(&FilenameSetString);
		_filenameEntries[16] = reinterpret_cast<void*>(&FilenameAppend);
		_filenameEntries[19] = reinterpret_cast<void*>(&FilenameCopy);
		_filenameEntries[25] = reinterpret_cast<void*>(&FilenameSetCString);
		_table.hldos.FilenameFunctions = _filenameEntries.data();
		_table.strings[1] = reinterpret_cast<void*>(&StringConstructTagged);
		// Comes last, once every replaced entry is in the table it reads.
		hld::InitOS(&_table.hldos);
	}

	void TearDown() override
	{
		// Frees each command object (the word at 64) through its record's entry at 8 before the
		// leak checks; IconFromFile clears its registrations after freeing, so nothing is freed
		// twice.
		for (const Registration& registration : g_host.registrations)
			if (registration.type == PLUGINTYPE_COMMAND)
				WordAt<void (*)(BaseData*)>(registration.record, 8)(WordAt<BaseData*>(registration.record, 64));
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
		EXPECT_TRUE(g_bitmaps.live.empty()) << g_bitmaps.live.size() << " bitmaps left";
	}

	const std::vector<unsigned char>& Record()
	{
		// Each test expects exactly one registration here.
		EXPECT_EQ(g_host.registrations.size(), 1u);
		return g_host.registrations.at(0).record;
	}

	// Calls the record's entry at `offset` with the registered command object.
	template <typename R, typename... P>
	R CallEntry(Int offset, P... arguments)
	{
		const std::vector<unsigned char>& record = Record();
		// Reads a function pointer from the record and calls it with the registered command object
		// first, followed by the given arguments.
		auto entry = WordAt<R (*)(CommandData*, P...)>(record, offset);
		EXPECT_NE(entry, nullptr) << offset;
		return entry(WordAt<CommandData*>(record, 64), arguments...);
	}

	std::array<void*, 8> _bitmapEntries{};
	std::array<void*, 31> _filenameEntries{};
	Table _table{HLD_API_VERSION};
};

TEST_F(Command, RecordHoldsTheCommandItsTextsAndEntriesAndZerosElsewhere)
{
	CommandData* command = NewCommand<Plain>();
	const ostrid::String help("Walks the browser");
	// An arbitrary non-null address that the test only compares with what lands at offset 136.
	BaseBitmap* icon = reinterpret_cast<BaseBitmap*>(Int{0x7700});
	ASSERT_TRUE(RegisterCommand(COMMAND_ID, ostrid::String("Content Browser"), 0x20000000, icon, help, command));

	const Registration& registration = g_host.registrations.at(0);
	EXPECT_EQ(registration.floor, HLD_API_VERSION);
	EXPECT_EQ(registration.type, PLUGINTYPE_COMMAND);
	EXPECT_EQ(registration.id, COMMAND_ID);
	EXPECT_EQ(registration.name, "Content Browser");
	ASSERT_EQ(registration.size, 384);
	const std::vector<unsigned char>& record = registration.record;
	EXPECT_EQ(WordAt<Int32>(record, 0), 0x20000000);
	EXPECT_EQ(WordAt<void (*)(BaseData*)>(record, 8), &DestroyBaseData);
	EXPECT_EQ(WordAt<CommandData*>(record, 64), command);
	void* helpObject = nullptr;
	std::memcpy(&helpObject, static_cast<const void*>(&help), sizeof helpObject);
	ASSERT_NE(helpObject, nullptr);
	// StringConstructTagged made this word a distinct tag, so a match shows the record holds the
	// String's host object rather than the String's own address.
	EXPECT_EQ(WordAt<void*>(record, 128), helpObject) << "the help word is the String's host object";
	EXPECT_EQ(WordAt<BaseBitmap*>(record, 136), icon);
	for (Int offset : {144, 152, 160, 176, 184, 192, 200, 208})
		EXPECT_NE(WordAt<void*>(record, offset), nullptr) << offset;

	// Half-open byte ranges. For example, 4 to 8 follows the Int32 at 0, and 168 to 176 is the gap
	// between the entries at 160 and 176.
	const std::vector<std::pair<Int, Int>> zeroAreas = {{4, 8}, {16, 64}, {72, 128}, {168, 176}, {216, 384}};
	for (const auto& [from, to] : zeroAreas)
		for (Int at = from; at < to; ++at)
			EXPECT_EQ(record[static_cast<std::size_t>(at)], 0) << "byte " << at;
}

TEST_F(Command, EachEntryReachesItsOwnSlot)
{
	ASSERT_TRUE(RegisterCommand(COMMAND_ID, ostrid::String("Probe"), 0, static_cast<BaseBitmap*>(nullptr),
								ostrid::String(), NewCommand<Probe>()));
	BaseContainer* container = reinterpret_cast<BaseContainer*>(Int{0x40});
	const std::vector<std::pair<Int, const char*>> entries = {
		{144, "Execute"},		{152, "GetState"},		  {160, "RestoreLayout"}, {176, "Message"},
		{184, "GetScriptName"}, {192, "GetSubContainer"}, {200, "ExecuteSubID"},  {208, "ExecuteOptionID"}};
	for (const auto& [offset, name] : entries)
	{
		Probe::calls.clear();
		// Each entry has its own signature, so each is called with its own types; the extra
		// parentheses keep the commas of the template arguments out of the macro.
		switch (offset)
		{
			case 144:
				EXPECT_TRUE((CallEntry<Bool, BaseDocument*>(offset, nullptr)));
				break;
			case 152:
				EXPECT_EQ((CallEntry<Int32, BaseDocument*>(offset, nullptr)), 7);
				break;
			case 160:
				EXPECT_TRUE((CallEntry<Bool, void*>(offset, nullptr)));
				break;
			case 176:
				EXPECT_TRUE((CallEntry<Bool, Int32, void*>(offset, 1, nullptr)));
				break;
			case 184:
				EXPECT_EQ(CallEntry<ostrid::String>(offset).Compare(ostrid::String("probe")), 0);
				break;
			case 192:
				EXPECT_TRUE((CallEntry<Bool, BaseDocument*, BaseContainer&>(offset, nullptr, *container)));
				break;
			case 200:
				EXPECT_TRUE((CallEntry<Bool, BaseDocument*, Int32>(offset, nullptr, 2)));
				break;
			case 208:
				EXPECT_TRUE((CallEntry<Bool, BaseDocument*, Int32, Int32>(offset, nullptr, 2, 3)));
				break;
		}
		// Calls were cleared before the switch, so exactly one name means only that entry's
		// override ran.
		EXPECT_EQ(Probe::calls, std::vector<std::string>{name}) << "entry at " << offset;
	}
}

TEST_F(Command, EntriesOfAPlainCommandAnswerTheDefaults)
{
	ASSERT_TRUE(RegisterCommand(COMMAND_ID, ostrid::String("Plain"), 0, static_cast<BaseBitmap*>(nullptr),
								ostrid::String(), NewCommand<Plain>()));
	BaseContainer* container = reinterpret_cast<BaseContainer*>(Int{0x40});
	EXPECT_TRUE((CallEntry<Bool, BaseDocument*>(144, nullptr)));
	EXPECT_EQ((CallEntry<Int32, BaseDocument*>(152, nullptr)), 0x40000000);
	EXPECT_TRUE((CallEntry<Bool, void*>(160, nullptr)));
	EXPECT_TRUE((CallEntry<Bool, Int32, void*>(176, 1, nullptr)));
	// An empty name is the default, where Probe answers "probe".
	EXPECT_TRUE(CallEntry<ostrid::String>(184).IsEmpty());
	EXPECT_FALSE((CallEntry<Bool, BaseDocument*, BaseContainer&>(192, nullptr, *container)));
	EXPECT_FALSE((CallEntry<Bool, BaseDocument*, Int32>(200, nullptr, 2)));
	EXPECT_FALSE((CallEntry<Bool, BaseDocument*, Int32, Int32>(208, nullptr, 2, 3)));
}

TEST_F(Command, NullCommandRegistersNothingAndLoadsNoBitmap)
{
	EXPECT_FALSE(RegisterCommand(COMMAND_ID, ostrid::String("None"), 0, static_cast<BaseBitmap*>(nullptr),
								 ostrid::String(), nullptr));
	EXPECT_FALSE(
		RegisterCommand(COMMAND_ID, ostrid::String("None"), 0, ostrid::String("icon.tif"), ostrid::String(), nullptr));
	EXPECT_TRUE(g_host.registrations.empty());
	// With a null command, the file overload neither allocates a bitmap nor calls Init.
	EXPECT_EQ(g_bitmaps.allocated, 0);
	EXPECT_TRUE(g_bitmaps.initFrames.empty());
}

// The icon overload: a loaded icon is in the record, one that fails to load registers nothing, no file name
// registers without icon; the bitmap is freed after the call in every case.
TEST_F(Command, IconFromFile)
{
	struct Case
	{
		const char* label;
		const char* file;
		Int32 initAnswer;
		Bool hostAccepts;
		Bool answer;
		Bool registers;
		Bool withIcon;
	};
	const Case cases[] = {
		{"loaded", "icon.tif", IMAGE_OK, true, true, true, true},
		{"loaded, host refuses", "icon.tif", IMAGE_OK, false, false, true, true},
		{"missing file", "absent.tif", IMAGE_FILE_MISSING, true, false, false, false},
		{"no file name", "", IMAGE_OK, true, true, true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.label);
		g_host.registrations.clear();
		g_host.accept = c.hostAccepts;
		g_bitmaps = Bitmaps{};
		g_bitmaps.initAnswer = c.initAnswer;
		CommandData* command = NewCommand<Plain>();
		EXPECT_EQ(
			RegisterCommand(COMMAND_ID, ostrid::String("Iconic"), 0, ostrid::String(c.file), ostrid::String(), command),
			c.answer);
		// Only a non-empty file name makes a bitmap and calls Init once, with frame -1.
		const Bool named = c.file[0] != '\0';
		EXPECT_EQ(g_bitmaps.allocated, named ? 1 : 0);
		EXPECT_EQ(g_bitmaps.initFrames, named ? std::vector<Int32>{-1} : std::vector<Int32>{});
		EXPECT_EQ(g_bitmaps.initPaths,
				  named ? std::vector<std::string>{std::string("res/") + c.file} : std::vector<std::string>{});
		EXPECT_TRUE(g_bitmaps.live.empty()) << "the bitmap is freed after the registration";
		ASSERT_EQ(g_host.registrations.size(), c.registers ? 1u : 0u);
		if (c.registers)
		{
			// The case without a file name registers, but its icon word stays null.
			EXPECT_EQ(WordAt<BaseBitmap*>(g_host.registrations[0].record, 136) != nullptr, c.withIcon);
			// The host took the object (or refused it and left it to us): free it through the record.
			WordAt<void (*)(BaseData*)>(g_host.registrations[0].record, 8)(command);
		}
		else
			DestroyBaseData(command);
		// Empties the list so TearDown doesn't free this command a second time.
		g_host.registrations.clear();
	}
}

TEST_F(Command, ManagerInformationCarriesItsValueAt128)
{
	ASSERT_TRUE(RegisterManagerInformation(4711, ostrid::String("Manager"), -12345));
	const Registration& registration = g_host.registrations.at(0);
	// The manager-information type as the host table numbers it.
	EXPECT_EQ(registration.type, 21);
	EXPECT_EQ(registration.id, 4711);
	ASSERT_EQ(registration.size, 384);
	// For bytes 128 to 131 the expected value is the byte itself, so only the rest must be zero;
	// the next line checks those four as the Int32.
	for (Int at = 0; at < 384; ++at)
		EXPECT_EQ(registration.record[static_cast<std::size_t>(at)],
				  0 <= at - 128 && at - 128 < 4 ? registration.record[static_cast<std::size_t>(at)] : 0)
			<< "byte " << at;
	EXPECT_EQ(WordAt<Int32>(registration.record, 128), -12345);
}

} // namespace
