// The wrappers over the host table: each reaches its entry of its sub-table with its arguments in order and hands
// the host's answer back. Every row of every sub-table is driven through its wrapper against a table of recorders
// built from the same rows; the wrappers that add an argument of their own are checked beside them.
#include "hld_basedocument.h"
#include "hld_basedraw.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_browsefiles.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_hyperfile.h"
#include "hld_thread.h"

#include "bridgetest.h"
#include "recording.h"

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <tuple>

namespace
{

using namespace recording;

using PassThroughTest = RecordingTest;

// Each row of each sub-table's entry list becomes one CheckRow call, so a row added to any list is
// checked here without editing this test.
TEST_F(PassThroughTest, EveryRowReachesItsEntryWithItsArgumentsInOrder)
{
// CheckRow receives the entry's signature as the type of a null pointer, the sub-table's OFFSET,
// the row's index, a name for failure messages, and a generic lambda that forwards whatever
// arguments it builds to the wrapper of the same name.
#define CHECK_ROW(Table, EntryIndex, Ident, Ret, Params)                                                             \
	CheckRow(static_cast<Signature<hld::Table::Ident##_Entry>*>(nullptr), hld::Table::OFFSET, EntryIndex,            \
			 #Table "::" #Ident, [](auto... a) -> decltype(auto) { return hld::Table::Ident(a...); });
// Offset and Highest go unused; each sub-table's rows are expanded through CHECK_ROW from its own
// entry list.
#define CHECK_TABLE(Name, Offset, Highest) HLD_ENTRIES_##Name(CHECK_ROW)
	HLD_SUBTABLES(CHECK_TABLE)
#undef CHECK_TABLE
#undef CHECK_ROW
}

// A plain thread for the recording table: the host answers its creation with the recorders' handle.
class IdleThread : public HLDThread
{
public:
	void Run() override {}
	const ostrid::Char* GetName() override { return "idle"; }
};

Words WordsOf(std::initializer_list<UInt64> words)
{
	return Words(words);
}

// A wrapper that makes one host call: the entry it must reach and the words it must pass.
struct OneCall
{
	const char* wrapper;
	// Must make exactly one host call, or the case fails at the count check.
	std::function<void()> call;
	// The sub-table's offset, and the index within it of the entry the call must reach.
	Int table;
	Int entry;
	Words words;
};

void ExpectEachReachesItsEntry(std::initializer_list<OneCall> cases)
{
	for (const OneCall& c : cases)
	{
		g_calls.clear();
		c.call();
		// An ASSERT here ends the whole loop, so no case after one that made no call or several
		// calls is run.
		ASSERT_EQ(g_calls.size(), 1u) << c.wrapper;
		EXPECT_EQ(g_calls[0].table, c.table) << c.wrapper;
		EXPECT_EQ(g_calls[0].entry, c.entry) << c.wrapper;
		EXPECT_EQ(g_calls[0].words, c.words) << c.wrapper;
	}
}

TEST_F(PassThroughTest, WrappersThatAddAnArgumentPassIt)
{
	// A pointer argument is expected as the word the recorders store for that address.
	const auto word = [](const void* p) { return WordOf(p); };
	// The word the expected Start call carries first: the handle the recording table answers a
	// thread's creation with.
	const UInt64 handle = 0x5a50;
	int registrationRecord = 0;
	// In the cases below, GeRegisterPlugin puts two fixed words ahead of the caller's arguments,
	// and NotifyInteractionStart and its plain form differ only in the words they add. General127
	// and Entry24WithZero each add a trailing zero word, BrowseFiles::Alloc sends two zero words,
	// and PassToChannel sends the file last.
	const ostrid::String name;
	ExpectEachReachesItsEntry({
		{"GeRegisterPlugin", [&] { GeRegisterPlugin(PLUGINTYPE_OBJECT, 1038329, name, &registrationRecord, 576); },
		 hld::GeneralFunctions::OFFSET, 43,
		 WordsOf({23000, 5, 1038329, word(&name), word(&registrationRecord), 576})},
		{"NotifyInteractionStart", [] { NotifyInteractionStart(); }, hld::GeneralFunctions::OFFSET, 23,
		 WordsOf({1, 1, 1})},
		{"NotifyInteractionStartPlain", [] { NotifyInteractionStartPlain(); }, hld::GeneralFunctions::OFFSET, 23,
		 WordsOf({1, 0, 0})},
		{"General127", [] { General127(reinterpret_cast<void*>(0x700), 1, 2, 3, 4); }, hld::GeneralFunctions::OFFSET,
		 127, WordsOf({0x700, 1, 2, 3, 4, 0})},
		{"Entry24WithZero",
		 [] { hld::FilenameFunctions::Entry24WithZero(reinterpret_cast<Filename*>(0x800), 5, 6); },
		 hld::FilenameFunctions::OFFSET, 24, WordsOf({0x800, 5, 6, 0})},
		{"BrowseFiles::Alloc", [] { BrowseFiles::Alloc(); }, hld::BrowseFilesFunctions::OFFSET, 0, WordsOf({0, 0})},
		{"HyperFile::PassToChannel",
		 [] { reinterpret_cast<HyperFile*>(0x900)->PassToChannel(reinterpret_cast<void*>(0x910), 7); },
		 hld::ChannelFunctions::OFFSET, 17, WordsOf({0x910, 7, 0x900})},
		{"HLDThread::Start",
		 [] {
			 // Constructing the thread makes a host call of its own, and destroying it may record
			 // more. Only the call Start makes is kept and restored as the single call the case
			 // checks.
			 Call start;
			 {
				 IdleThread thread;
				 g_calls.clear();
				 thread.Start(THREADMODE_ASYNC, THREADPRIORITYEX_BELOW);
				 // at throws, rather than reading past the end, if Start made no call.
				 start = g_calls.at(0);
			 }
			 // Runs after the thread is destroyed and replaces anything recorded since Start.
			 g_calls.assign(1, start);
		 },
		 hld::ThreadFunctions::OFFSET, 2, WordsOf({handle, 1, 1001, 0})},
	});
}

// The tag classes pass their type (and their count, 0 for tags without elements) to the one allocation entry; the
// tag family takes the caller's record first and the tag after it.
TEST_F(PassThroughTest, TagClassesPassTheirTypeAndCount)
{
	constexpr Int TAGS = 0x88;
	constexpr Int FAMILY = 0xb0;
	// One address serves as both tag pointers, so every expected tag word is the same. The Alloc
	// cases show each tag class sending its own type and a count, 0 where it takes none.
	const UInt64 tag = 0x7700;
	auto* family = reinterpret_cast<Tag5616*>(tag);
	auto* elements = reinterpret_cast<Tag5682*>(tag);
	// Family0 to Family3 send this record ahead of the tag; Family4 to Family9 send the tag first
	// and their value after it.
	void* record = reinterpret_cast<void*>(0x7800);
	ExpectEachReachesItsEntry({
		{"BaseTag::Alloc", [] { BaseTag::Alloc(5612); }, TAGS, 0, WordsOf({5612, 0})},
		{"VariableTag::Alloc", [] { VariableTag::Alloc(5600, 9); }, TAGS, 0, WordsOf({5600, 9})},
		{"UVWTag::Alloc", [] { UVWTag::Alloc(9); }, TAGS, 0, WordsOf({5671, 9})},
		{"Tag5682::Alloc", [] { Tag5682::Alloc(3); }, TAGS, 0, WordsOf({5682, 3})},
		{"Tag5711::Alloc", [] { Tag5711::Alloc(4); }, TAGS, 0, WordsOf({5711, 4})},
		{"Tag431000045::Alloc", [] { Tag431000045::Alloc(5); }, TAGS, 0, WordsOf({431000045, 5})},
		{"Tag5616::Alloc", [] { Tag5616::Alloc(); }, TAGS, 0, WordsOf({5616, 0})},
		{"Tag5690::Alloc", [] { Tag5690::Alloc(); }, TAGS, 0, WordsOf({5690, 0})},
		{"Tag1001149::Alloc", [] { Tag1001149::Alloc(); }, TAGS, 0, WordsOf({1001149, 0})},
		{"Tag1007579::Alloc", [] { Tag1007579::Alloc(); }, TAGS, 0, WordsOf({1007579, 0})},
		{"Tag5682::GetDataAddressR", [&] { elements->GetDataAddressR(); }, TAGS, 10, WordsOf({tag})},
		{"Tag5682::GetDataAddressW", [&] { elements->GetDataAddressW(); }, TAGS, 3, WordsOf({tag})},
		{"Tag5616::Family0", [&] { family->Family0(record); }, FAMILY, 0, WordsOf({0x7800, tag})},
		{"Tag5616::Family1", [&] { family->Family1(record); }, FAMILY, 1, WordsOf({0x7800, tag})},
		{"Tag5616::Family2", [&] { family->Family2(record); }, FAMILY, 2, WordsOf({0x7800, tag})},
		{"Tag5616::Family3", [&] { family->Family3(record); }, FAMILY, 3, WordsOf({0x7800, tag})},
		{"Tag5616::Family4", [&] { family->Family4(44); }, FAMILY, 4, WordsOf({tag, 44})},
		{"Tag5616::Family5", [&] { family->Family5(55); }, FAMILY, 5, WordsOf({tag, 55})},
		{"Tag5616::Family6", [&] { family->Family6(66); }, FAMILY, 6, WordsOf({tag, 66})},
		{"Tag5616::Family7", [&] { family->Family7(77); }, FAMILY, 7, WordsOf({tag, 77})},
		{"Tag5616::Family8", [&] { family->Family8(88); }, FAMILY, 8, WordsOf({tag, 88})},
		{"Tag5616::Family9", [&] { family->Family9(99); }, FAMILY, 9, WordsOf({tag, 99})},
	});
}

// Free operations hand the host the handle (and clear the caller's pointer) or its address (the host clears it), and
// send nothing for a null handle; entry 45 of the dialog sub-table's second class takes either word of a record.
TEST_F(PassThroughTest, FreeOperationsTestTheHandleAndEntry45TakesEitherWordOfTheRecord)
{
	constexpr Int DIALOGS = 0x60;
	// Passed by reference: the draw and view frees send its address, while the dialog free sends
	// its value and clears it.
	void* handle = reinterpret_cast<void*>(0x7000);
	void* object = reinterpret_cast<void*>(0x7100);
	// Entry 45 is sent 11 by the First wrapper and 22 by the Second; the other words are the same
	// for both.
	const hld::WordPair pair{11, 22};
	ExpectEachReachesItsEntry({
		{"FreeDrawEntry21", [&] { hld::FreeDrawEntry21(handle); }, 0xc8, 21, WordsOf({WordOf(&handle)})},
		{"FreeViewEntry23", [&] { hld::FreeViewEntry23(handle); }, 0xd0, 23, WordsOf({WordOf(&handle)})},
		{"FreeDialogSecond", [&] { hld::FreeDialogSecond(handle); }, DIALOGS, 41, WordsOf({0x7000})},
		{"DialogSecondEntry45First", [&] { hld::DialogSecondEntry45First(object, pair, 3, 4); }, DIALOGS, 45,
		 WordsOf({0x7100, 11, 3, 4})},
		{"DialogSecondEntry45Second", [&] { hld::DialogSecondEntry45Second(object, pair, 3, 4); }, DIALOGS, 45,
		 WordsOf({0x7100, 22, 3, 4})},
	});
	// The order of the cases above matters. The draw and view frees leave the handle set, because
	// the recorders clear nothing, and only then does the dialog free null it. Run first, the
	// dialog free would make the other two send nothing and fail their count check.
	EXPECT_EQ(handle, nullptr) << "the dialog class's free clears the caller's pointer";

	// With the handle now null, each of the three frees must return without calling the host.
	g_calls.clear();
	hld::FreeDrawEntry21(handle);
	hld::FreeViewEntry23(handle);
	hld::FreeDialogSecond(handle);
	EXPECT_TRUE(g_calls.empty()) << "nothing is sent for a null handle";
}

TEST_F(PassThroughTest, ThreadCallbacksReachTheObject)
{
	// Overrides all three callbacks, so each function pointer passed by the creation call can be
	// told apart by what it does.
	struct Probe : public HLDThread
	{
		int runs = 0;
		ostrid::Bool TestDBreak() override { return true; }
		void Run() override { ++runs; }
		const ostrid::Char* GetName() override { return "probe"; }
	} probe;
	// Constructing the probe is the only host call the test has made: the thread's creation, entry
	// 0.
	ASSERT_EQ(g_calls.size(), 1u);
	ASSERT_EQ(g_calls[0].entry, 0);
	// The creation call's words are, in order, the run callback, the break test, the object all
	// callbacks are given, and the name callback.
	const Words& created = g_calls[0].words;
	ASSERT_EQ(created.size(), 4u);
	EXPECT_EQ(created[2], WordOf(static_cast<void*>(&probe))) << "the object the callbacks are given";
	void* object = reinterpret_cast<void*>(created[2]);
	// Calling the first word as a function of the object must reach the probe's Run.
	reinterpret_cast<void (*)(void*)>(created[0])(object);
	EXPECT_EQ(probe.runs, 1);
	EXPECT_TRUE(reinterpret_cast<ostrid::Bool (*)(void*)>(created[1])(object));
	EXPECT_STREQ(reinterpret_cast<const ostrid::Char* (*)(void*)>(created[3])(object), "probe");
}

constexpr Int GENERAL = hld::GeneralFunctions::OFFSET;
constexpr Int DOCUMENTS = hld::BaseDocumentFunctions::OFFSET;
constexpr Int FILENAMES = hld::FilenameFunctions::OFFSET;

// Documents: entries that fill the caller's record take it before or after the document and the member answers the
// record, whatever the host answers; general entries 195 and 248 take the document last.
TEST_F(PassThroughTest, DocumentMembersPlaceTheRecordAndTheDocumentWhereTheirEntriesTakeThem)
{
	// The document and the record are numbers cast to pointers, which the wrappers must pass on as
	// words.
	auto* document = Fake<BaseDocument>(0x3000);
	void* record = Fake<void>(0x3100);
	// Each case names the wrapper, makes its calls and lists the host calls it must record. 0x5a
	// is the recorders' answer, which the record-filling members must not return in place of the
	// record.
	const MemberCase cases[] = {
		{"Entry3", [&] { EXPECT_EQ(document->Entry3(record, 5), record); }, {{DOCUMENTS, 3, {0x3100, 0x3000, 5}}}},
		{"Entry51", [&] { EXPECT_EQ(document->Entry51(record), record); }, {{DOCUMENTS, 51, {0x3000, 0x3100, 1}}}},
		{"Entry51Clear", [&] { EXPECT_EQ(document->Entry51Clear(record), record); },
		 {{DOCUMENTS, 51, {0x3000, 0x3100, 0}}}},
		{"Entry101", [&] { EXPECT_EQ(document->Entry101(record), record); }, {{DOCUMENTS, 101, {0x3000, 0x3100, 0}}}},
		{"Entry101 with a value", [&] { EXPECT_EQ(document->Entry101(record, 7), record); },
		 {{DOCUMENTS, 101, {0x3000, 0x3100, 7}}}},
		{"Entry107", [&] { EXPECT_EQ(document->Entry107(record), record); }, {{DOCUMENTS, 107, {0x3000, 0x3100}}}},
		{"General195", [&] { EXPECT_EQ(document->General195(1, 2), 0x5a); }, {{GENERAL, 195, {1, 2, 0x3000}}}},
		{"General248", [&] { EXPECT_EQ(document->General248(3), 0x5a); }, {{GENERAL, 248, {3, 0x3000}}}},
		{"FreeGeneral39", [] {
			 // FreeGeneral39 takes the pointer by reference; it sends the value and clears the
			 // caller's pointer.
			 void* freed = Fake<void>(0x7000);
			 hld::FreeGeneral39(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{GENERAL, 39, {0x7000}}}},
		{"FreeGeneral39 of null", [] {
			 // A null pointer sends nothing, so the expected call list is empty.
			 void* freed = nullptr;
			 hld::FreeGeneral39(freed);
		 },
		 {}},
	};
	ExpectMemberCases(cases);

	const Filename name;
	g_calls.clear();
	// The wrapper works on a Filename of its own: filename entries 17 and 18 come before and after
	// the host call, and entry 19 is sent the caller's name together with that Filename's word.
	EXPECT_EQ(General193(4, name), 0x5a);
	ExpectCalls("General193", {{FILENAMES, 17, {ANY}}, {FILENAMES, 19, {W(&name), ANY}}, {GENERAL, 193, {4, ANY}},
							   {FILENAMES, 18, {ANY}}});
	ASSERT_EQ(g_calls.size(), 4u);
	// Entry 193 receives the word of that second Filename, not the caller's.
	EXPECT_EQ(g_calls[2].words[1], g_calls[1].words[1]) << "the host is handed the copy";
	EXPECT_NE(g_calls[2].words[1], W(&name));
}

TEST_F(PassThroughTest, RunCallbackObjectKeepsTheCallbacksInTheObjectAndItsTrampolinesReachItsFunctions)
{
	struct Probe : CallbackObject
	{
		std::vector<std::array<Int, 4>> reached;

		// Records the callback index and its three arguments, then answers 100 plus the index, so
		// each trampoline's answer shows which callback it reached.
		Int Reach(Int callback, Int first, Int second, Int third)
		{
			reached.push_back({callback, first, second, third});
			return 100 + callback;
		}
		Int Callback0(Int a, Int b, Int c) override { return Reach(0, a, b, c); }
		Int Callback1(Int a, Int b, Int c) override { return Reach(1, a, b, c); }
		Int Callback2(Int a, Int b, Int c) override { return Reach(2, a, b, c); }
		Int Callback3(Int a, Int b, Int c) override { return Reach(3, a, b, c); }
	} probe;
	void* first = Fake<void>(0x810);
	void* second = Fake<void>(0x820);

	// The Bool is sent as 1. The host call carries the object, the two callbacks and the four
	// values in order, then four trampolines.
	EXPECT_EQ(RunCallbackObject(&probe, first, second, 1, 2, 3, 4, true), 0x5a) << "the host's answer";
	ASSERT_EQ(g_calls.size(), 1u);
	EXPECT_EQ(g_calls[0].table, DOCUMENTS);
	EXPECT_EQ(g_calls[0].entry, 32);
	const Words& words = g_calls[0].words;
	ASSERT_EQ(words.size(), 12u);
	EXPECT_EQ(Words(words.begin(), words.begin() + 8), WordsOf({W(&probe), 0x810, 0x820, 1, 2, 3, 4, 1}));
	// Reads the probe as pointer-sized words: the wrapper has stored the first callback in word 1
	// and the second in word 2.
	const auto* held = static_cast<void* const*>(static_cast<const void*>(&probe));
	EXPECT_EQ(held[1], first) << "the first callback in the object's second word";
	EXPECT_EQ(held[2], second) << "the second callback in its third word";

	for (Int k = 0; k < 4; ++k)
	{
		// Words 8 to 11 are the trampolines. Trampoline k, called with the object and three
		// values, must reach Callback k with those values, for k from 0 to 3.
		const auto trampoline = reinterpret_cast<hld::CallbackTrampoline>(words[8 + static_cast<size_t>(k)]);
		EXPECT_EQ(trampoline(&probe, 10 + k, 20, 30), 100 + k);
		ASSERT_EQ(probe.reached.size(), static_cast<size_t>(k + 1));
		EXPECT_EQ(probe.reached.back(), (std::array<Int, 4>{k, 10 + k, 20, 30})) << "trampoline " << k;
	}

	g_calls.clear();
	// With no object, the wrapper answers 0 without calling the host.
	EXPECT_EQ(RunCallbackObject(nullptr, first, second, 1, 2, 3, 4, false), 0);
	EXPECT_TRUE(g_calls.empty()) << "nothing is sent for no object";
}

constexpr Int OBJECTS = hld::BaseObjectFunctions::OFFSET;
constexpr Int NODES = hld::GeListNodeFunctions::OFFSET;

// Objects: the members that pass a fixed code, take the object elsewhere than first, fill the caller's record, or
// look the object's document up first.
TEST_F(PassThroughTest, ObjectMembersPassTheirCodesAndTheObjectWhereTheirEntriesTakeThem)
{
	auto* object = Fake<BaseObject>(0x3000);
	const BaseObject* reading = object;
	auto* points = Fake<PointObject>(0x3000);
	const PointObject* readingPoints = points;
	auto* named = Fake<BaseList2D>(0x3200);
	void* record = Fake<void>(0x3100);
	// GetMode and SetMode send their number as a code to entries 34 and 35. The DocumentQuery
	// members first look up the object's document through node entry 21, then send the recorders'
	// answer as that document. Entry169 swaps its first two values and sends the object last.
	// Entry193 with a node first asks node entry 30 for its name. GetPointS and GetSecondPointS
	// reach entries 59 and 60.
	const MemberCase cases[] = {
		{"GetMode0", [&] { EXPECT_EQ(object->GetMode0(), 0x5a); }, {{OBJECTS, 34, {0x3000, 0}}}},
		{"GetMode1", [&] { (void)object->GetMode1(); }, {{OBJECTS, 34, {0x3000, 1}}}},
		{"GetMode2 is a Bool", [&] { EXPECT_TRUE(object->GetMode2()); }, {{OBJECTS, 34, {0x3000, 2}}}},
		{"GetMode3", [&] { (void)object->GetMode3(); }, {{OBJECTS, 34, {0x3000, 3}}}},
		{"GetMode4", [&] { (void)object->GetMode4(); }, {{OBJECTS, 34, {0x3000, 4}}}},
		{"GetMode5", [&] { (void)object->GetMode5(); }, {{OBJECTS, 34, {0x3000, 5}}}},
		{"SetMode0", [&] { object->SetMode0(7); }, {{OBJECTS, 35, {0x3000, 0, 7}}}},
		{"SetMode1", [&] { object->SetMode1(8); }, {{OBJECTS, 35, {0x3000, 1, 8}}}},
		{"SetMode2", [&] { object->SetMode2(true); }, {{OBJECTS, 35, {0x3000, 2, 1}}}},
		{"SetMode3", [&] { object->SetMode3(9); }, {{OBJECTS, 35, {0x3000, 3, 9}}}},
		{"FreeRecord94", [&] { BaseObject::FreeRecord94(record); }, {{OBJECTS, 94, {0x3100, 1}}}},
		{"FreeRecord94Clear", [&] { BaseObject::FreeRecord94Clear(record); }, {{OBJECTS, 94, {0x3100, 0}}}},
		{"DocumentQuery180", [&] { EXPECT_EQ(object->DocumentQuery180(6), 0x5a); },
		 {{NODES, 21, {0x3000}}, {OBJECTS, 180, {ANSWER, 0x3000, 6}}}},
		{"DocumentQuery183", [&] { (void)object->DocumentQuery183({}, {}); },
		 {{NODES, 21, {0x3000}}, {OBJECTS, 183, {ANSWER, 0x3000, ANY, ANY}}}},
		{"DocumentQuery184", [&] { (void)object->DocumentQuery184({}, {}); },
		 {{NODES, 21, {0x3000}}, {OBJECTS, 184, {ANSWER, 0x3000, ANY, ANY}}}},
		{"Entry169", [&] { EXPECT_EQ(object->Entry169(2, 3, 4, true), 0x5a); },
		 {{OBJECTS, 169, {3, 2, 4, 1, 0x3000}}}},
		{"Entry182 drops the object", [&] { (void)object->Entry182(2, 3, 4, 5); }, {{OBJECTS, 182, {2, 3, 4, 5}}}},
		{"Entry193 with a node's name", [&] { EXPECT_TRUE(object->Entry193(2, named)); },
		 {{NODES, 30, {0x3200, ANY}}, {OBJECTS, 193, {2, ANY, 0x3000}}}},
		{"Entry193 without a node", [&] { (void)object->Entry193(2, nullptr); }, {{OBJECTS, 193, {2, ANY, 0x3000}}}},
		{"Entry199", [&] { (void)object->Entry199(2); }, {{OBJECTS, 199, {2, 0x3000}}}},
		{"Entry86", [&] { EXPECT_EQ(object->Entry86(record), record); }, {{OBJECTS, 86, {0x3100, 0x3000}}}},
		{"Entry195", [&] { EXPECT_EQ(object->Entry195(record, 2), record); }, {{OBJECTS, 195, {0x3100, 0x3000, 2}}}},
		{"GetSplinePoint68", [&] { (void)Fake<SplineObject>(0x3000)->GetSplinePoint68(0.5, 1, nullptr); },
		 {{OBJECTS, 68, {ANY, 0x3000, W(0.5), 1, 0}}}},
		{"GetPointS, to read", [&] { (void)readingPoints->GetPointS(); }, {{OBJECTS, 59, {0x3000}}}},
		{"GetSecondPointS, to read", [&] { (void)readingPoints->GetSecondPointS(); }, {{OBJECTS, 60, {0x3000}}}},
		{"GetSecondPointS", [&] { (void)points->GetSecondPointS(); }, {{OBJECTS, 60, {0x3000}}}},
		{"GetSelection64, to read", [&] { (void)reading->GetSelection64(); }, {{OBJECTS, 64, {0x3000}}}},
		{"GetSelection65", [&] { (void)object->GetSelection65(); }, {{OBJECTS, 65, {0x3000}}}},
		{"GetSelection104, to read", [&] { (void)reading->GetSelection104(); }, {{OBJECTS, 104, {0x3000}}}},
		{"GetSelection105, to read", [&] { (void)reading->GetSelection105(); }, {{OBJECTS, 105, {0x3000}}}},
		{"GetSelection112, to read", [&] { (void)reading->GetSelection112(); }, {{OBJECTS, 112, {0x3000}}}},
	};
	ExpectMemberCases(cases);

	void* allocated = Fake<void>(0x7000);
	g_calls.clear();
	// The wrapper sends the address of the caller's pointer and sets that pointer null itself. A
	// recorder writes nothing back, so the answer is false.
	EXPECT_FALSE(BaseObject::AllocRecord93(&allocated)) << "a host that writes nothing allocated nothing";
	EXPECT_EQ(allocated, nullptr);
	ExpectCalls("AllocRecord93", {{OBJECTS, 93, {W(&allocated)}}});

	// A copy of the recording table with one entry replaced is installed in its place. AliasAlloc,
	// the entry AllocRecord93 reaches, now writes an address, and the wrapper then answers true.
	bridgetest::PatchedTable patched(*_recording.Get());
	PATCH_ENTRY(patched, BaseObjectFunctions, AliasAlloc, +[](void** out) { *out = Fake<void>(0x7100); });
	hld::InitOS(patched.Get());
	EXPECT_TRUE(BaseObject::AllocRecord93(&allocated));
	EXPECT_EQ(allocated, Fake<void>(0x7100));
}

constexpr Int BROWSING = hld::BrowseFilesFunctions::OFFSET;

TEST_F(PassThroughTest, TheSecondBrowsingClassFillsTheCallersResultAndFreesAndClears)
{
	auto* object = Fake<BrowseFilesSecond>(0x3000);
	void* result = Fake<void>(0x3100);
	const MemberCase cases[] = {
		{"Alloc", [] { EXPECT_EQ(BrowseFilesSecond::Alloc(), Fake<BrowseFilesSecond>(ANSWER)); },
		 {{BROWSING, 11, {}}}},
		{"Query13", [&] { EXPECT_EQ(object->Query13(), 0x5a); }, {{BROWSING, 13, {0x3000}}}},
		{"Query14", [&] { EXPECT_EQ(object->Query14(), 0x5a); }, {{BROWSING, 14, {0x3000}}}},
		{"Fill15", [&] { EXPECT_EQ(object->Fill15(result), result); }, {{BROWSING, 15, {0x3000, 0x3100}}}},
		{"Fill16", [&] { EXPECT_EQ(object->Fill16(result, 4), result); }, {{BROWSING, 16, {0x3000, 0x3100, 4}}}},
		{"Free", [] {
			 // Free clears the caller's pointer, so the second Free, of null, must send nothing;
			 // only one call is expected.
			 BrowseFilesSecond* freed = Fake<BrowseFilesSecond>(0x7000);
			 BrowseFilesSecond::Free(freed);
			 EXPECT_EQ(freed, nullptr);
			 BrowseFilesSecond::Free(freed);
		 },
		 {{BROWSING, 12, {0x7000}}}},
	};
	ExpectMemberCases(cases);
}

// What a callable's manager was called with, and how many host calls had been made by then.
struct Managed
{
	// The callable as the manager received it; its state is copied at the time of the call, before
	// the callable could be emptied.
	HostCallable* callable;
	ostrid::Int32 operation;
	ostrid::Int32 flag;
	void* state;
	// How many host calls had been recorded when the manager ran, so the destruction can be
	// ordered against the host call.
	size_t callsBefore;
};
std::vector<Managed> g_managed;

// The manager installed in each HostCallable below. It only records, so the test sees each time a
// callable was destroyed and how.
void RecordManager(HostCallable* callable, ostrid::Int32 operation, ostrid::Int32 flag)
{
	g_managed.push_back({callable, operation, flag, callable->state, g_calls.size()});
}

TEST_F(PassThroughTest, General103HandsTheHostItsCopyOfTheCallableAndDestroysItAfterTheAnswer)
{
	g_managed.clear();
	void* state = Fake<void>(0x810);
	void* invoke = Fake<void>(0x820);
	// The temporary is the caller's callable. The host is handed the wrapper's copy as the sixth
	// word, and the wrapper destroys that copy once the host has answered.
	EXPECT_TRUE(General103(1, 2, 3, 4, 5, HostCallable(state, invoke, &RecordManager))) << "the host's answer";
	ASSERT_EQ(g_calls.size(), 1u);
	EXPECT_EQ(g_calls[0].table, GENERAL);
	EXPECT_EQ(g_calls[0].entry, 103);
	ASSERT_EQ(g_calls[0].words.size(), 6u);
	EXPECT_EQ(Words(g_calls[0].words.begin(), g_calls[0].words.begin() + 5), WordsOf({1, 2, 3, 4, 5}));
	ASSERT_EQ(g_managed.size(), 1u) << "destroyed once";
	// The manager is called on the very copy whose address the host was sent.
	EXPECT_EQ(W(g_managed[0].callable), g_calls[0].words[5]) << "the callable the host was handed";
	EXPECT_EQ(g_managed[0].operation, 0);
	EXPECT_EQ(g_managed[0].flag, 1);
	// The manager still sees the state, so Destroy calls it before emptying the callable.
	EXPECT_EQ(g_managed[0].state, state) << "the manager sees the callable whole";
	// One host call had been recorded by then, so the destruction came after the host's answer.
	EXPECT_EQ(g_managed[0].callsBefore, 1u) << "after the host's answer";

	g_managed.clear();
	HostCallable moved(state, invoke, &RecordManager);
	// Moving hands the manager over and leaves the source empty.
	HostCallable taken(std::move(moved));
	EXPECT_EQ(moved.manager, nullptr) << "a move empties the source";
	moved.Destroy();
	EXPECT_TRUE(g_managed.empty()) << "an empty callable has nothing to destroy";
	// Destroy calls the manager once and then empties all three fields, so a second Destroy does
	// nothing.
	taken.Destroy();
	ASSERT_EQ(g_managed.size(), 1u);
	EXPECT_EQ(taken.state, nullptr);
	EXPECT_EQ(taken.invoke, nullptr);
	EXPECT_EQ(taken.manager, nullptr);
	taken.Destroy();
	EXPECT_EQ(g_managed.size(), 1u) << "a destroyed callable is empty";
}

} // namespace
