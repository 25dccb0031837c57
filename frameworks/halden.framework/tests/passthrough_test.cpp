// The wrappers over the host table: each reaches its entry of its sub-table with its arguments in order and hands
// the host's answer back. Every row of every sub-table is driven through its wrapper against a table of recorders
// built from the same rows; the wrappers that add an argument of their own are checked beside them.
#include "hld_basedraw.h"
#include "hld_basetag.h"
#include "hld_browsefiles.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_hyperfile.h"
#include "hld_thread.h"

#include "bridgetest.h"
#include "recording.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <tuple>

namespace
{

using namespace recording;

class PassThroughTest : public ::testing::Test
{
protected:
	RecordingTable _recording;

	void SetUp() override
	{
		g_calls.clear();
		hld::InitOS(_recording.Get());
	}
	void TearDown() override { hld::t_HLDOS = nullptr; }
};

TEST_F(PassThroughTest, EveryRowReachesItsEntryWithItsArgumentsInOrder)
{
#define CHECK_ROW(Table, EntryIndex, Ident, Ret, Params)                                                             \
	CheckRow(static_cast<Signature<hld::Table::Ident##_Entry>*>(nullptr), hld::Table::OFFSET, EntryIndex,            \
			 #Table "::" #Ident, [](auto... a) -> decltype(auto) { return hld::Table::Ident(a...); });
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
	std::function<void()> call;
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
		ASSERT_EQ(g_calls.size(), 1u) << c.wrapper;
		EXPECT_EQ(g_calls[0].table, c.table) << c.wrapper;
		EXPECT_EQ(g_calls[0].entry, c.entry) << c.wrapper;
		EXPECT_EQ(g_calls[0].words, c.words) << c.wrapper;
	}
}

TEST_F(PassThroughTest, WrappersThatAddAnArgumentPassIt)
{
	const auto word = [](const void* p) { return WordOf(p); };
	const UInt64 handle = 0x5a50;
	int registrationRecord = 0;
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
			 Call start;
			 {
				 IdleThread thread;
				 g_calls.clear();
				 thread.Start(THREADMODE_ASYNC, THREADPRIORITYEX_BELOW);
				 start = g_calls.at(0);
			 }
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
	const UInt64 tag = 0x7700;
	auto* family = reinterpret_cast<Tag5616*>(tag);
	auto* elements = reinterpret_cast<Tag5682*>(tag);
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
	void* handle = reinterpret_cast<void*>(0x7000);
	void* object = reinterpret_cast<void*>(0x7100);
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
	EXPECT_EQ(handle, nullptr) << "the dialog class's free clears the caller's pointer";

	g_calls.clear();
	hld::FreeDrawEntry21(handle);
	hld::FreeViewEntry23(handle);
	hld::FreeDialogSecond(handle);
	EXPECT_TRUE(g_calls.empty()) << "nothing is sent for a null handle";
}

TEST_F(PassThroughTest, ThreadCallbacksReachTheObject)
{
	struct Probe : public HLDThread
	{
		int runs = 0;
		ostrid::Bool TestDBreak() override { return true; }
		void Run() override { ++runs; }
		const ostrid::Char* GetName() override { return "probe"; }
	} probe;
	ASSERT_EQ(g_calls.size(), 1u);
	ASSERT_EQ(g_calls[0].entry, 0);
	const Words& created = g_calls[0].words;
	ASSERT_EQ(created.size(), 4u);
	EXPECT_EQ(created[2], WordOf(static_cast<void*>(&probe))) << "the object the callbacks are given";
	void* object = reinterpret_cast<void*>(created[2]);
	reinterpret_cast<void (*)(void*)>(created[0])(object);
	EXPECT_EQ(probe.runs, 1);
	EXPECT_TRUE(reinterpret_cast<ostrid::Bool (*)(void*)>(created[1])(object));
	EXPECT_STREQ(reinterpret_cast<const ostrid::Char* (*)(void*)>(created[3])(object), "probe");
}

} // namespace
