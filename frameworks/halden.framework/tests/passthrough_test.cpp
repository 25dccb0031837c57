// The wrappers over the host table: each reaches its entry of its sub-table with its arguments in order and hands
// the host's answer back. Every row of the shared table is driven through its wrapper against a table of recorders
// built from the same rows; the wrappers that add an argument of their own are checked beside them.
#include "hld_browsefiles.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_thread.h"

#include "bridgetest.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <tuple>

namespace
{

using ostrid::Int;
using ostrid::UInt64;
using Words = std::vector<UInt64>;

struct Call
{
	hld::SubTable hld::HLDOS::*table;
	Int entry;
	Words words;
};

std::vector<Call> g_calls;

template <typename T>
UInt64 WordOf(T value)
{
	if constexpr (std::is_pointer_v<T>)
		return static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(value));
	else if constexpr (std::is_floating_point_v<T>)
		return std::bit_cast<UInt64>(static_cast<double>(value));
	else
		return static_cast<UInt64>(static_cast<ostrid::Int64>(value));
}

// A value for the argument at a position, distinct from its neighbours.
template <typename T>
T ArgumentAt(int position)
{
	if constexpr (std::is_pointer_v<T>)
		return reinterpret_cast<T>(static_cast<std::uintptr_t>(0x1000 + 0x10 * position));
	else if constexpr (std::is_same_v<T, bool>)
		return position % 2 == 0;
	else if constexpr (std::is_floating_point_v<T>)
		return static_cast<T>(0.25 + position);
	else
		return static_cast<T>(17 + 31 * position);
}

template <typename... P, std::size_t... I>
std::tuple<P...> ArgumentsOf(std::index_sequence<I...>)
{
	return {ArgumentAt<P>(static_cast<int>(I))...};
}

// What a recorder answers, so that a wrapper that drops or changes the host's answer shows.
template <typename R>
R Answer()
{
	if constexpr (std::is_void_v<R>)
		return;
	else if constexpr (std::is_pointer_v<R>)
		return reinterpret_cast<R>(static_cast<std::uintptr_t>(0x5a50));
	else if constexpr (std::is_same_v<R, bool>)
		return true;
	else
		return static_cast<R>(0x5a);
}

// The C signature of a row, as its wrapper calls the entry.
template <typename Entry>
using Signature = std::remove_pointer_t<typename Entry::Function>;

template <hld::SubTable hld::HLDOS::*Table, Int Entry, typename Sig>
struct Recorder;

template <hld::SubTable hld::HLDOS::*Table, Int Entry, typename R, typename... P>
struct Recorder<Table, Entry, R(P...)>
{
	static R Record(P... p)
	{
		g_calls.push_back(Call{Table, Entry, Words{WordOf(p)...}});
		return Answer<R>();
	}
};

// A host table whose every entry with a row records its call.
class RecordingTable
{
public:
	RecordingTable()
	{
		auto* words = reinterpret_cast<hld::SubTable*>(&_table);
#define RECORDING_SUBTABLE(Name, Offset, Highest)                                                                    \
	_entries[Offset].assign(Highest + 1, nullptr);                                                                   \
	words[Offset / 8] = _entries[Offset].data();
		HLD_SUBTABLES(RECORDING_SUBTABLE)
#undef RECORDING_SUBTABLE
#define RECORDING_ENTRY(Table, EntryIndex, Ident, Ret, Params)                                                       \
	_entries[hld::Table::OFFSET][EntryIndex] =                                                                       \
		reinterpret_cast<void*>(&Recorder<&hld::HLDOS::Table, EntryIndex, Signature<hld::Table::Ident##_Entry>>::Record);
#define RECORDING_ROWS(Name, Offset, Highest) HLD_ENTRIES_##Name(RECORDING_ENTRY)
		HLD_SUBTABLES(RECORDING_ROWS)
#undef RECORDING_ROWS
#undef RECORDING_ENTRY
	}

	hld::HLDOS* Get() { return &_table; }

private:
	hld::HLDOS _table{};
	std::map<Int, std::vector<void*>> _entries;
};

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

	// Calls a row's wrapper with distinct arguments; the one call recorded must be the row's entry with them.
	template <typename Sig, typename Wrapper>
	void Check(hld::SubTable hld::HLDOS::*table, Int entry, const char* name, Wrapper wrapper)
	{
		CheckRow(static_cast<Sig*>(nullptr), table, entry, name, wrapper);
	}

private:
	template <typename R, typename... P, typename Wrapper>
	void CheckRow(R (*)(P...), hld::SubTable hld::HLDOS::*table, Int entry, const char* name, Wrapper wrapper)
	{
		g_calls.clear();
		const std::tuple<P...> arguments = ArgumentsOf<P...>(std::index_sequence_for<P...>());
		if constexpr (std::is_void_v<R>)
			std::apply(wrapper, arguments);
		else
			EXPECT_EQ(std::apply(wrapper, arguments), Answer<R>()) << name << ": the host's answer";
		const Words expected = std::apply([](auto... a) { return Words{WordOf(a)...}; }, arguments);
		ASSERT_EQ(g_calls.size(), 1u) << name;
		EXPECT_TRUE(g_calls[0].table == table) << name << ": sub-table";
		EXPECT_EQ(g_calls[0].entry, entry) << name << ": entry";
		EXPECT_EQ(g_calls[0].words, expected) << name << ": arguments";
	}
};

TEST_F(PassThroughTest, EveryRowReachesItsEntryWithItsArgumentsInOrder)
{
#define CHECK_ROW(Table, EntryIndex, Ident, Ret, Params)                                                             \
	Check<Signature<hld::Table::Ident##_Entry>>(&hld::HLDOS::Table, EntryIndex, #Table "::" #Ident,                  \
												[](auto... a) -> decltype(auto) { return hld::Table::Ident(a...); });
	HLD_ENTRIES_GeneralFunctions(CHECK_ROW);
	HLD_ENTRIES_FilenameFunctions(CHECK_ROW);
	HLD_ENTRIES_BaseFileFunctions(CHECK_ROW);
	HLD_ENTRIES_BrowseFilesFunctions(CHECK_ROW);
	HLD_ENTRIES_ThreadFunctions(CHECK_ROW);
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
		hld::SubTable hld::HLDOS::*table;
		Int entry;
		Words words;
	} cases[] = {
		{"GeRegisterPlugin", [&] { GeRegisterPlugin(PLUGINTYPE_OBJECT, 1038329, name, &registrationRecord, 576); },
		 &hld::HLDOS::GeneralFunctions, 43,
		 WordsOf({23000, 5, 1038329, word(&name), word(&registrationRecord), 576})},
		{"NotifyInteractionStart", [] { NotifyInteractionStart(); }, &hld::HLDOS::GeneralFunctions, 23,
		 WordsOf({1, 1, 1})},
		{"NotifyInteractionStartPlain", [] { NotifyInteractionStartPlain(); }, &hld::HLDOS::GeneralFunctions, 23,
		 WordsOf({1, 0, 0})},
		{"General127", [] { General127(reinterpret_cast<void*>(0x700), 1, 2, 3, 4); }, &hld::HLDOS::GeneralFunctions,
		 127, WordsOf({0x700, 1, 2, 3, 4, 0})},
		{"Entry24WithZero",
		 [] { hld::FilenameFunctions::Entry24WithZero(reinterpret_cast<Filename*>(0x800), 5, 6); },
		 &hld::HLDOS::FilenameFunctions, 24, WordsOf({0x800, 5, 6, 0})},
		{"BrowseFiles::Alloc", [] { BrowseFiles::Alloc(); }, &hld::HLDOS::BrowseFilesFunctions, 0, WordsOf({0, 0})},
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
		 &hld::HLDOS::ThreadFunctions, 2, WordsOf({handle, 1, 1001, 0})},
	};
	for (const Case& c : cases)
	{
		g_calls.clear();
		c.call();
		ASSERT_EQ(g_calls.size(), 1u) << c.wrapper;
		EXPECT_TRUE(g_calls[0].table == c.table) << c.wrapper;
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
