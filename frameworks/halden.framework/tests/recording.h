// Recorders for the host's entries, built from the shared rows: a test drives a wrapper with distinct arguments and
// reads which entry of which table it reached, with which words, and whether it handed the host's answer back.
#pragma once

#include "hldos.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace recording
{

using ostrid::Int;
using ostrid::UInt64;
using Words = std::vector<UInt64>;

// A call as a recorder saw it: the sub-table by its offset in HLDOS (or a host library by its id), the entry, and
// every argument as a 64-bit word.
struct Call
{
	Int table;
	Int entry;
	Words words;
};

inline std::vector<Call> g_calls;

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

// The handle every recorder that answers a pointer gives back.
inline constexpr UInt64 ANSWER = 0x5a50;

// What a recorder answers, so that a wrapper that drops or changes the host's answer shows.
template <typename R>
R Answer()
{
	if constexpr (std::is_void_v<R>)
		return;
	else if constexpr (std::is_pointer_v<R>)
		return reinterpret_cast<R>(static_cast<std::uintptr_t>(ANSWER));
	else if constexpr (std::is_same_v<R, bool>)
		return true;
	else
		return static_cast<R>(0x5a);
}

template <Int Table, Int Entry, typename Sig>
struct Recorder;

template <Int Table, Int Entry, typename R, typename... P>
struct Recorder<Table, Entry, R(P...)>
{
	static R Record(P... p)
	{
		g_calls.push_back(Call{Table, Entry, Words{WordOf(p)...}});
		return Answer<R>();
	}
};

// The C signature of a row, as its wrapper calls the entry.
template <typename EntryType>
using Signature = std::remove_pointer_t<typename EntryType::Function>;

// Calls a wrapper of a row whose entry takes P... with distinct arguments, each ArgumentAt its position: the wrapper's
// answer as a word, or none for a row without one. (The arguments are made in place rather than held in a tuple: a
// test instantiates this for each of some thousand rows, and each tuple and apply would be more functions to compile.)
template <typename R, typename... P, typename Wrapper>
std::optional<UInt64> CallWithDistinctArguments(R (*)(P...), Wrapper& wrapper)
{
	return [&]<std::size_t... I>(std::index_sequence<I...>) -> std::optional<UInt64> {
		if constexpr (std::is_void_v<R>)
		{
			wrapper(ArgumentAt<P>(static_cast<int>(I))...);
			return std::nullopt;
		}
		else
			return WordOf(wrapper(ArgumentAt<P>(static_cast<int>(I))...));
	}(std::index_sequence_for<P...>());
}

// The words of the distinct arguments a wrapper of an entry that takes P... is called with.
template <typename... P>
Words DistinctWords()
{
	return []<std::size_t... I>(std::index_sequence<I...>) {
		return Words{WordOf(ArgumentAt<P>(static_cast<int>(I)))...};
	}(std::index_sequence_for<P...>());
}

// The recorder's answer as a word, or none for a row without one.
template <typename R>
std::optional<UInt64> AnswerWord()
{
	if constexpr (std::is_void_v<R>)
		return std::nullopt;
	else
		return WordOf(Answer<R>());
}

// What a row's wrapper did: the one call recorded must be the row's entry with the words it was given, and the
// wrapper's answer the recorder's.
inline void ExpectRowCall(const char* name, Int table, Int entry, const Words& given, std::optional<UInt64> answered,
						  std::optional<UInt64> answer)
{
	EXPECT_EQ(answered, answer) << name << ": the host's answer";
	ASSERT_EQ(g_calls.size(), 1u) << name;
	EXPECT_EQ(g_calls[0].table, table) << name << ": table";
	EXPECT_EQ(g_calls[0].entry, entry) << name << ": entry";
	EXPECT_EQ(g_calls[0].words, given) << name << ": arguments";
}

// Calls a wrapper with distinct arguments; the one call recorded must be the row's entry with them, and the wrapper
// must answer the host's answer.
template <typename R, typename... P, typename Wrapper>
void CheckRow(R (*row)(P...), Int table, Int entry, const char* name, Wrapper wrapper)
{
	g_calls.clear();
	const std::optional<UInt64> answered = CallWithDistinctArguments(row, wrapper);
	ExpectRowCall(name, table, entry, DistinctWords<P...>(), answered, AnswerWord<R>());
}

// A call a case expects; words equal to ANY are not compared (the address of a wrapper's own temporary).
inline constexpr UInt64 ANY = 0xa11a11a11a11a11aULL;

struct Expected
{
	Int table;
	Int entry;
	Words words;
};

template <typename T>
UInt64 W(T value)
{
	return WordOf(value);
}

inline void ExpectCalls(const char* name, const std::vector<Expected>& expected)
{
	ASSERT_EQ(g_calls.size(), expected.size()) << name;
	for (size_t i = 0; i < expected.size(); ++i)
	{
		EXPECT_EQ(g_calls[i].table, expected[i].table) << name << " call " << i;
		EXPECT_EQ(g_calls[i].entry, expected[i].entry) << name << " call " << i;
		ASSERT_EQ(g_calls[i].words.size(), expected[i].words.size()) << name << " call " << i;
		for (size_t w = 0; w < expected[i].words.size(); ++w)
		{
			if (expected[i].words[w] != ANY)
			{
				EXPECT_EQ(g_calls[i].words[w], expected[i].words[w]) << name << " call " << i << " word " << w;
			}
		}
	}
}

// A member driven against the recorders, and the calls it must make.
struct MemberCase
{
	const char* name;
	std::function<void()> call;
	std::vector<Expected> calls;
};

template <size_t N>
void ExpectMemberCases(const MemberCase (&cases)[N])
{
	for (const MemberCase& m : cases)
	{
		g_calls.clear();
		m.call();
		ExpectCalls(m.name, m.calls);
	}
}

// A handle the recorders never look behind.
template <typename T>
T* Fake(std::uintptr_t address)
{
	return reinterpret_cast<T*>(address);
}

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
	_entries[hld::Table::OFFSET][EntryIndex] = reinterpret_cast<void*>(                                              \
		&Recorder<hld::Table::OFFSET, EntryIndex, Signature<hld::Table::Ident##_Entry>>::Record);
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

// A test whose bridge reaches a recording table.
class RecordingTest : public ::testing::Test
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

} // namespace recording
