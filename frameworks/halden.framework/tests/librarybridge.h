// Library wrappers against a table of recorders: each row drives one wrapper, and the two checks run every row without
// its library (not installed, the table too short, the entry null) and with its entry in place. A test supplies the
// rows, the recorders' hooks (what an entry writes into storage it is given, what it reads behind a record passed to
// it) and how to make a library fail a row.
#pragma once

#include "hldlibraries.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace librarybridge
{

using ostrid::Int;
using ostrid::Int32;
using Bytes = std::vector<unsigned char>;

template <typename... T>
Bytes BytesOf(const T&... values)
{
	Bytes bytes;
	(
		[&](const auto& value) {
			const auto* first = reinterpret_cast<const unsigned char*>(&value);
			bytes.insert(bytes.end(), first, first + sizeof value);
		}(values),
		...);
	return bytes;
}

// A call that reached a library entry: its offset, its arguments as words, and the bytes the entry found behind a
// record passed as a copy or a handle's address.
struct Call
{
	Int offset;
	std::vector<Int> words;
	Bytes behind;
};
inline std::vector<Call> g_calls;

template <typename T>
Int WordOf(T value)
{
	if constexpr (std::is_pointer_v<T>)
		return reinterpret_cast<Int>(value);
	else
		return static_cast<Int>(value);
}

// What an entry answers: distinct per offset, never a neutral value.
template <typename R>
R Answer(Int offset)
{
	if constexpr (std::is_same_v<R, ostrid::Bool>)
		return true;
	else if constexpr (std::is_pointer_v<R>)
		return reinterpret_cast<R>(0x60000 + offset);
	else
		return static_cast<R>(0x50000 + offset);
}

template <typename R>
Bytes Answered(Int offset)
{
	return BytesOf(Answer<R>(offset));
}

// An entry that records its call; Hooks::Visit<Offset>(argument, call) runs on each argument in turn.
template <typename Hooks, Int Offset, typename Function>
struct Recorder;

template <typename Hooks, Int Offset, typename R, typename... P>
struct Recorder<Hooks, Offset, R (*)(P...)>
{
	static R Record(P... p)
	{
		Call call{Offset, {WordOf(p)...}, {}};
		(Hooks::template Visit<Offset>(p, call), ...);
		g_calls.push_back(call);
		if constexpr (!std::is_void_v<R>)
			return Answer<R>(Offset);
	}
};

// A library table with every entry its rows name, each a recorder; the offsets no row names stay null.
template <Int Highest>
struct LibraryTable
{
	hld::HLDLibrary header{1, static_cast<Int32>(Highest + 8)};
	std::array<void*, Highest / 8> entries{};

	void*& EntryAt(Int offset) { return entries[static_cast<std::size_t>(offset / 8 - 1)]; }
};

// Argument words a row cannot know: a copy made by the wrapper (any address but the caller's record), or storage of
// the wrapper's own.
inline constexpr Int COPY = -1;
inline constexpr Int ANY = -2;

struct Row
{
	const char* name;
	Int32 library;
	Int offset;
	std::function<Bytes()> call; // the wrapper with the row's arguments; its result and what it wrote, as bytes
	Bytes neutral;				 // the answer without the library or the entry
	Bytes reached;				 // the answer when the entry ran
	std::vector<Int> words;		 // the arguments the entry receives
	Bytes behind = {};			 // what the entry finds behind a record or handle address, when it looks
};

// How a library can fail a wrapper: not installed, its table ending before the entry, or the entry null.
enum class Missing
{
	LIBRARY,
	TABLE_TOO_SHORT,
	ENTRY,
};

// Each row with each way of missing, made by `fail`: the neutral answer and no call; `after` checks what else the
// row must show then.
inline void ExpectNeutralWithoutEntries(const std::vector<Row>& rows,
										const std::function<void(const Row&, Missing)>& fail,
										const std::function<void(const Row&)>& after = nullptr)
{
	for (const Row& row : rows)
		for (const Missing missing : {Missing::LIBRARY, Missing::TABLE_TOO_SHORT, Missing::ENTRY})
		{
			SCOPED_TRACE(std::string(row.name) + ", missing " + std::to_string(static_cast<int>(missing)));
			fail(row, missing);
			g_calls.clear();
			EXPECT_EQ(row.call(), row.neutral);
			EXPECT_TRUE(g_calls.empty());
			if (after)
				after(row);
		}
}

// Each row with its entry in place: one call of the entry with the row's arguments, and the entry's answer back.
inline void ExpectEntriesReached(const std::vector<Row>& rows, const std::set<Int>& callersRecords)
{
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.name);
		g_calls.clear();
		EXPECT_EQ(row.call(), row.reached);
		ASSERT_EQ(g_calls.size(), 1u);
		const Call& call = g_calls[0];
		EXPECT_EQ(call.offset, row.offset);
		ASSERT_EQ(call.words.size(), row.words.size());
		for (std::size_t i = 0; i < row.words.size(); ++i)
		{
			SCOPED_TRACE("argument " + std::to_string(i));
			if (row.words[i] == COPY)
			{
				EXPECT_NE(call.words[i], 0);
				EXPECT_EQ(callersRecords.count(call.words[i]), 0u) << "the caller's own record, not a copy";
			}
			else if (row.words[i] != ANY)
			{
				EXPECT_EQ(call.words[i], row.words[i]);
			}
		}
		EXPECT_EQ(call.behind, row.behind);
	}
}

} // namespace librarybridge
