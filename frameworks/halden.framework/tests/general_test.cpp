// General host functions: registrations reaching the host's registry, registry entries and plug-in lookup, what the
// user is shown and answers, the entries with a step of their own, and the byte-order helpers.
#include "hld_basecontainer.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_general.h"

#include "bridgetest.h"
#include "hostconsole.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

using bridgetest::BridgeTest;
using bridgetest::PatchedTable;
using bridgetest::Text;

using GeneralTest = BridgeTest;

// The plug-in id used by the registration test; FindPlugin looks it up again, and the id one above
// it is checked as absent.
constexpr ostrid::Int32 PATCHLOFT_ID = 1038329;

TEST_F(GeneralTest, RegistrationsReachTheHostsRegistryByTypeAndId)
{
	// The record is 576 bytes. Its first four bytes hold the info value, and its last byte is set
	// to nonzero, so a host copy that was cut short would show in the byte comparison below.
	std::array<unsigned char, 576> record{};
	const ostrid::Int32 info = 0x48;
	std::memcpy(record.data(), &info, sizeof(info));
	record[575] = 0x7f;
	ASSERT_TRUE(GeRegisterPlugin(PLUGINTYPE_OBJECT, PATCHLOFT_ID, ostrid::String("Patchloft"), record.data(), 576));

	const standin::registry::Registration* kept = standin::registry::Find(PLUGINTYPE_OBJECT, PATCHLOFT_ID);
	ASSERT_NE(kept, nullptr);
	// The host is expected to store the API version 23000 with every registration.
	EXPECT_EQ(kept->apiVersion, 23000);
	EXPECT_EQ(kept->name, "Patchloft");
	EXPECT_EQ(kept->record, std::vector<unsigned char>(record.begin(), record.end()));
	EXPECT_EQ(standin::registry::Find(PLUGINTYPE_SCENEHOOK, PATCHLOFT_ID), nullptr);

	// FindPlugin takes the id first and the type second, the reverse of GeRegisterPlugin.
	HostPlugin* plugin = FindPlugin(PATCHLOFT_ID, PLUGINTYPE_OBJECT);
	ASSERT_NE(plugin, nullptr);
	// The bytes must match while the address differs: the host keeps a copy of its own, so the
	// caller's buffer can go away after registering.
	EXPECT_EQ(std::memcmp(plugin->GetPluginRecord(), record.data(), record.size()), 0) << "the host's copy";
	EXPECT_NE(plugin->GetPluginRecord(), static_cast<void*>(record.data()));
	// GetInfo is expected to read back the value written into the first four bytes, 0x48.
	EXPECT_EQ(plugin->GetInfo(), info);
	EXPECT_EQ(FindPlugin(PATCHLOFT_ID, PLUGINTYPE_SCENEHOOK), nullptr);
	EXPECT_EQ(FindPlugin(PATCHLOFT_ID + 1, PLUGINTYPE_OBJECT), nullptr);

	// Registering the same id again fails even with a different plug-in type and an empty name.
	EXPECT_FALSE(GeRegisterPlugin(PLUGINTYPE_SCENEHOOK, PATCHLOFT_ID, ostrid::String(), record.data(), 576))
		<< "an id is registered once";
}

// Ids and a type no host library uses.
constexpr ostrid::Int32 FIRST_ID = 5000001;
constexpr ostrid::Int32 SECOND_ID = 5000002;
constexpr auto OWN_TYPE = static_cast<REGISTRYTYPE>(31000);

TEST_F(GeneralTest, RegistryEntriesAreFoundReadAndWalkedByType)
{
	int first = 0;
	int second = 0;
	int other = 0;
	// An id may appear once per registry type: SECOND_ID is accepted under two types, but FIRST_ID
	// under OWN_TYPE a second time is refused.
	ASSERT_TRUE(RegistryAdd(FIRST_ID, OWN_TYPE, &first));
	ASSERT_TRUE(RegistryAdd(SECOND_ID, OWN_TYPE, &second));
	ASSERT_TRUE(RegistryAdd(SECOND_ID, REGISTRYTYPE_LIBRARY, &other));
	EXPECT_FALSE(RegistryAdd(FIRST_ID, OWN_TYPE, &other)) << "an id is held once per type";

	Registry* found = GeRegistryFind(SECOND_ID, REGISTRYTYPE_LIBRARY);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->GetId(), SECOND_ID);
	EXPECT_EQ(found->GetType(), REGISTRYTYPE_LIBRARY);
	EXPECT_EQ(found->GetData(), &other);
	EXPECT_EQ(GeRegistryFind(FIRST_ID, REGISTRYTYPE_LIBRARY), nullptr);

	std::vector<void*> walked;
	// Walking one type with GetNext is expected to give that type's entries in the order they were
	// added, and to leave out the same id's entry under another type.
	for (Registry* entry = GeRegistryGetFirst(OWN_TYPE); entry != nullptr; entry = entry->GetNext())
		walked.push_back(entry->GetData());
	EXPECT_EQ(walked, (std::vector<void*>{&first, &second}));

	// The host is told to answer this library as missing, so the lookup must fail even though the
	// entry was added. The setting is turned back off at the end of the test.
	standin::registry::AnswerMissing(SECOND_ID, REGISTRYTYPE_LIBRARY, true);
	EXPECT_EQ(GeRegistryFind(SECOND_ID, REGISTRYTYPE_LIBRARY), nullptr) << "a library the host answers as missing";
	standin::registry::AnswerMissing(SECOND_ID, REGISTRYTYPE_LIBRARY, false);
}

// A host that cannot read an entry but leaves values behind in what it was given.
ostrid::Bool UnreadableEntry(const Registry*, ostrid::Int32* id, ostrid::Int32* type, void** data)
{
	*id = 99;
	*type = 17;
	*data = id;
	// It returns failure after writing 99, 17 and a pointer into its out-arguments.
	return false;
}

TEST_F(GeneralTest, AnEntryTheHostCannotReadReadsAsZero)
{
	int table = 0;
	ASSERT_TRUE(RegistryAdd(FIRST_ID, OWN_TYPE, &table));
	Registry* entry = GeRegistryFind(FIRST_ID, OWN_TYPE);
	ASSERT_NE(entry, nullptr);
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, RegistryRead, &UnreadableEntry);
	hld::InitOS(patched.Get());
	// The getters read through the patched entry. Because the read fails, they are expected to
	// give 0, 0 and null, not the values the host left behind.
	EXPECT_EQ(entry->GetId(), 0);
	EXPECT_EQ(entry->GetType(), 0);
	EXPECT_EQ(entry->GetData(), nullptr);
}

TEST_F(GeneralTest, TheStatusBarShowsTextAndProgressUntilCleared)
{
	SetStatusBarText(ostrid::String("Caching frame 12"));
	SetStatusBarPercent(40);
	EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "Caching frame 12");
	EXPECT_EQ(standin::hostui::CurrentStatusBar().percent, 40);
	ClearStatusBar();
	EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");
	// Clearing resets the text to empty and the percentage to -1, not 0.
	EXPECT_EQ(standin::hostui::CurrentStatusBar().percent, -1);
}

TEST_F(GeneralTest, AMessageBoxAnswersWithTheButtonPressed)
{
	// Only the first box has a scripted answer. Each unscripted box is expected to answer with the
	// first button of its set, for example ABORT for abort/retry/ignore and OK for a box that only
	// has an icon.
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_EQ(GeMessageBox(ostrid::String("Overwrite the cache?"), static_cast<GEMB>(GEMB_YESNO | GEMB_ICONQUESTION)),
			  GEMB_R_V_NO);
	struct Case
	{
		GEMB type;
		GEMB_R answer;
	} unscripted[] = {
		{GEMB_ICONEXCLAMATION, GEMB_R_V_OK},
		{GEMB_OKCANCEL, GEMB_R_V_OK},
		{GEMB_ABORTRETRYIGNORE, GEMB_R_V_ABORT},
		{GEMB_YESNOCANCEL, GEMB_R_V_YES},
		{GEMB_RETRYCANCEL, GEMB_R_V_RETRY},
	};
	for (const Case& c : unscripted)
		EXPECT_EQ(GeMessageBox(ostrid::String("Export failed."), c.type), c.answer) << c.type;

	const std::vector<standin::hostui::MessageBoxShown> shown = standin::hostui::MessageBoxes();
	// Only the scripted box's text and combined type flags are checked against what the host
	// recorded.
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown[0].text, "Overwrite the cache?");
	EXPECT_EQ(shown[0].type, GEMB_YESNO | GEMB_ICONQUESTION);
}

TEST_F(GeneralTest, UpdatesAreQueuedAndPrintsReachTheHostConsole)
{
	// EventAdd without an argument reaches the host as 0, and the combination of two flags arrives
	// as the single OR-ed value the test expects.
	EventAdd();
	EventAdd(static_cast<EVENT>(EVENT_FORCEREDRAW | EVENT_ANIMATE));
	EXPECT_EQ(standin::hostui::Events(), (std::vector<int>{0, 3}));

	GePrint(ostrid::String("cache written"));
	GePrintMarked(ostrid::String("marked"));
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_GE(lines.size(), 2u);
	// GePrint adds a newline to the line, and GePrintMarked also prefixes a 0x01 byte. Only the
	// last two console lines are checked, since earlier output may be there too.
	EXPECT_EQ(lines[lines.size() - 2], "cache written\n");
	EXPECT_EQ(lines.back(), "\x01marked\n");
}

TEST_F(GeneralTest, CommandsAreNamedTestedAndRunThroughTheCommandMessage)
{
	standin::hostui::AddCommand(12139, {"Subdivide", "Subdivides the selection", true, false});
	standin::hostui::AddCommand(440000043, {"Snap", "Snaps to the grid", false, true});
	struct Case
	{
		ostrid::Int32 command;
		const char* name;
		const char* help;
		bool enabled;
		bool checked;
	} cases[] = {
		{12139, "Subdivide", "Subdivides the selection", true, false},
		{440000043, "Snap", "Snaps to the grid", false, true},
		{999, "", "", false, false},
	};
	// The same queries run once with commands available and once without. Without them, every name
	// and help text must be empty and every flag false, and RunHostCommand must send nothing, so
	// only the run with sub-id 2 is recorded.
	for (bool available : {true, false})
	{
		standin::hostui::SetCommandsAvailable(available);
		for (const Case& c : cases)
		{
			EXPECT_EQ(Text(GetHostCommandName(c.command)), available ? c.name : "") << c.command;
			EXPECT_EQ(Text(GetHostCommandHelp(c.command)), available ? c.help : "") << c.command;
			EXPECT_EQ(IsHostCommandEnabled(c.command), available && c.enabled) << c.command;
			EXPECT_EQ(IsHostCommandChecked(c.command), available && c.checked) << c.command;
		}
		RunHostCommand(12139, available ? 2 : 3);
	}
	const std::vector<standin::hostui::CommandRun> runs = standin::hostui::CommandsRun();
	ASSERT_EQ(runs.size(), 1u) << "nothing is sent while the host takes no commands";
	EXPECT_EQ(runs[0].command, 12139);
	EXPECT_EQ(runs[0].subId, 2);

	// QueryHostInfo is expected to return an empty container, because this host keeps no
	// information container.
	EXPECT_TRUE(QueryHostInfo(0) == BaseContainer()) << "the host keeps no information container";
}

// The answer the patched Entry45 gives, set by the test before each call of IsGeneral45InSet.
ostrid::Int32 g_entry45Answer = 0;

ostrid::Int32 Entry45()
{
	return g_entry45Answer;
}

TEST_F(GeneralTest, General45IsInItsSetForFourFiveTenElevenTwelveAndFourteen)
{
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, Entry45, &Entry45);
	hld::InitOS(patched.Get());
	const std::vector<ostrid::Int32> members = {4, 5, 10, 11, 12, 14};
	// The values include negatives, each neighbour of the members and very large numbers. For
	// example, 13 lies between members 12 and 14 and must still be outside the set, so a range
	// check would fail here.
	for (ostrid::Int32 value : {-32, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 30, 1 << 30})
	{
		g_entry45Answer = value;
		const bool member = std::find(members.begin(), members.end(), value) != members.end();
		EXPECT_EQ(IsGeneral45InSet(), member) << value;
	}
}

// What the handle held when Entry13 ran; it is preset to non-null so a cleared handle shows.
void* g_entry13HandleAtCall = nullptr;

// Records the handle the result points at when the host is entered, then returns the result
// pointer unchanged.
void** Entry13(void** result)
{
	g_entry13HandleAtCall = *result;
	return result;
}

// Writes a Filename into the result the caller supplied and returns that same pointer.
Filename* Entry89(Filename* result)
{
	*result = Filename("/opt/halden/library/scripts");
	return result;
}

// Answers only into a container that was constructed before the call (its own id is the empty container's).
BaseContainer* Entry33(BaseContainer* result)
{
	// Key 1 gets 7 only when the id is -1. A 7 read back in the test therefore shows that
	// General33 handed over a constructed container.
	if (result->GetId() == -1)
		result->SetInt32(1, 7);
	return result;
}

// Both arguments are encoded in the result. Colour 91 gives 0.91 in the first component and the
// flag gives the second, so the test's 0.0 shows the wrapper passed false.
Vector64* ViewColor(Vector64* result, ostrid::Int32 colorId, ostrid::Bool flag)
{
	*result = Vector64{colorId / 100.0, flag ? 1.0 : 0.0, 0.5};
	return result;
}

TEST_F(GeneralTest, EntriesWithAStepOfTheirOwn)
{
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, Entry13, &Entry13);
	PATCH_ENTRY(patched, GeneralFunctions, Entry33, &Entry33);
	PATCH_ENTRY(patched, GeneralFunctions, GetViewColor, &ViewColor);
	PATCH_ENTRY(patched, GeneralFunctions, Entry89, &Entry89);
	hld::InitOS(patched.Get());

	EXPECT_EQ(General33().GetInt32(1), 7) << "the result is an empty container before the call";
	EXPECT_EQ(GetViewColor(91), (Vector64{0.91, 0.0, 0.5}));

	// The handle starts as a non-null pointer, so the null recorded inside Entry13 can only come
	// from General13 clearing it before the call.
	void* handle = &patched;
	g_entry13HandleAtCall = &handle;
	EXPECT_EQ(General13(&handle), &handle);
	EXPECT_EQ(g_entry13HandleAtCall, nullptr) << "the result handle is cleared before the call";

	// The wrapper turns the Filename the host wrote into a String, and the test compares its text.
	EXPECT_EQ(Text(General89AsString()), "/opt/halden/library/scripts");
}

TEST_F(GeneralTest, ByteOrderHelpersConvertCountWordsInPlace)
{
	using Convert32 = void (*)(ostrid::UInt32*, ostrid::Int64);
	// The expectations assume a little-endian machine: big-endian conversion and swapping reverse
	// each word, while little-endian conversion leaves the bytes as they are.
	struct Case32
	{
		const char* name;
		Convert32 convert;
		bool reverses;
	} cases32[] = {
		{"ToBigEndian32", &ToBigEndian32, true},
		{"SwapBytes32", &SwapBytes32, true},
		{"ToLittleEndian32", &ToLittleEndian32, false},
	};
	const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	for (const Case32& c : cases32)
	{
		// A count of 0 or -1 must leave both words untouched.
		for (ostrid::Int64 count : {0, -1})
		{
			ostrid::UInt32 words[2];
			std::memcpy(words, bytes, sizeof(words));
			c.convert(words, count);
			EXPECT_EQ(std::memcmp(words, bytes, sizeof(words)), 0) << c.name << " with count " << count;
		}
		ostrid::UInt32 words[2];
		std::memcpy(words, bytes, sizeof(words));
		// The count is in words, not bytes: with a count of 1, only the first of the two words is
		// reversed, giving 4 3 2 1 followed by 5 6 7 8.
		c.convert(words, 1);
		unsigned char result[8];
		std::memcpy(result, words, sizeof(result));
		const std::vector<unsigned char> expected = c.reverses ? std::vector<unsigned char>{4, 3, 2, 1, 5, 6, 7, 8}
															   : std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8};
		EXPECT_EQ(std::vector<unsigned char>(result, result + 8), expected) << c.name << ": one word of two";
	}

	ostrid::UInt16 shorts[2] = {0x0102, 0x0304};
	// Each of the two shorts is swapped on its own: 0x0102 becomes 0x0201 and 0x0304 becomes
	// 0x0403. SwapBytes16 with a count of 1 then restores only the first.
	ToBigEndian16(shorts, 2);
	EXPECT_EQ(shorts[0], 0x0201);
	EXPECT_EQ(shorts[1], 0x0403);
	SwapBytes16(shorts, 1);
	EXPECT_EQ(shorts[0], 0x0102);
	ToLittleEndian16(shorts, 2);
	EXPECT_EQ(shorts[1], 0x0403);

	ostrid::UInt64 longs[1] = {0x0102030405060708ull};
	ToBigEndian64(longs, 1);
	EXPECT_EQ(longs[0], 0x0807060504030201ull);
	SwapBytes64(longs, 1);
	EXPECT_EQ(longs[0], 0x0102030405060708ull);
	ToLittleEndian64(longs, 1);
	// A count of 0 must not undo the conversion before it, so the value stays 0x0102030405060708.
	SwapBytes64(longs, 0);
	EXPECT_EQ(longs[0], 0x0102030405060708ull);
}

} // namespace
