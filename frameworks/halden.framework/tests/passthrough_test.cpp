// The wrappers over the host table: each reaches its entry of its sub-table with its arguments in order and hands
// the host's answer back. Every row of every sub-table is driven through its wrapper against a table of recorders
// built from the same rows; the wrappers that add an argument of their own are checked beside them.
#include "hld_browsefiles.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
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

TEST_F(PassThroughTest, WrappersThatAddAnArgumentPassIt)
{
	const auto word = [](const void* p) { return WordOf(p); };
	const UInt64 handle = 0x5a50;
	int registrationRecord = 0;
	const ostrid::String name;
	struct Case
	{
		const char* wrapper;
		std::function<void()> call;
		Int table;
		Int entry;
		Words words;
	} cases[] = {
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
	};
	for (const Case& c : cases)
	{
		g_calls.clear();
		c.call();
		ASSERT_EQ(g_calls.size(), 1u) << c.wrapper;
		EXPECT_EQ(g_calls[0].table, c.table) << c.wrapper;
		EXPECT_EQ(g_calls[0].entry, c.entry) << c.wrapper;
		EXPECT_EQ(g_calls[0].words, c.words) << c.wrapper;
	}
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
