// The host's pattern library: matchers that find a pattern in texts.
//
// Patterns: "|" separates alternatives, "(" and ")" group, "*" repeats the atom before it (a character or a group)
// any number of times, including none; every other character stands for itself (so "." is a dot). An alternative or
// a group may be empty. A pattern with unbalanced parentheses or a "*" with nothing before it is refused, as is one
// nesting groups deeper than MAX_GROUP_DEPTH or longer than MAX_PATTERN_LENGTH characters; a refused pattern leaves
// the matcher without one.
//
// Matching: the first match is the one that starts leftmost in the text, and of those the longest. FindNext looks
// for the next match from the end of the last one (one character further after an empty match, so that it moves
// on). Positions and lengths count Unicode characters. The Bool of FindFirst asks for letters to match without
// regard to case (ASCII letters); the mode is taken as it comes: every mode searches the whole text this way.
//
// A matcher runs the pattern as a set of states over the text, one step per character, so the time is bounded by
// the text's length times the pattern's whatever the pattern.
#pragma once

#include "hldos.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin::patterns
{

inline constexpr int MAX_GROUP_DEPTH = 64;
inline constexpr size_t MAX_PATTERN_LENGTH = 4096;

class Pattern;
std::optional<Pattern> Compile(const std::u32string& pattern);

class Pattern
{
public:
	// The leftmost-longest match starting at or after `from`: its start and its length.
	std::optional<std::pair<size_t, size_t>> Find(const std::u32string& text, size_t from, bool ignoreCase) const;

private:
	friend std::optional<Pattern> Compile(const std::u32string& pattern);
	friend class Parser;

	struct State
	{
		char32_t character; // the character consumed, for a character state
		bool consumes;
		int next;		 // -1: none
		int alternative; // a second way on, for a state that consumes nothing; -1: none
	};
	std::vector<State> _states;
	int _start = -1;
	int _accept = -1;
};

// A compiled pattern; nothing for a pattern refused.
std::optional<Pattern> Compile(const std::u32string& pattern);

} // namespace standin::patterns
