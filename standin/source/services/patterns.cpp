/*
 * Compiles pattern texts into graphs of states and runs them over texts for the LibPattern
 * entries. Parser builds the graph in one left-to-right pass. Pattern::Find advances every live
 * state together, one character at a time. A Matcher in host memory keeps the compiled pattern,
 * the last text and a resume point, so FindNext goes on from where FindFirst or the previous
 * FindNext stopped. SetPattern has to come before FindFirst, and setting a pattern ends any search
 * under way.
 */
#include "patterns.h"

#include "hld_objectlinklist.h"
#include "hoststrings.h"
#include "libraries.h"
#include "memory.h"

#include <limits>
#include <new>

namespace standin
{

namespace patterns
{

// Builds the states of a pattern by recursive descent, each piece a fragment: the state it starts at and the state
// it ends at, one that consumes nothing and whose way on is still open.
class Parser
{
public:
	Parser(const std::u32string& text, Pattern& pattern) : _text(text), _pattern(pattern) {}

	// The only text Sequence leaves unread is a ")", so leftover text means a close with no open;
	// the accept state is added last and linked from the end of the whole fragment.
	bool Parse()
	{
		Fragment whole;
		if (!Alternatives(0, &whole) || _position != _text.size())
			return false; // a ")" with no "(" before it
		_pattern._accept = Add(false, 0, -1, -1);
		_pattern._states[static_cast<size_t>(whole.end)].next = _pattern._accept;
		_pattern._start = whole.start;
		return true;
	}

private:
	// Indices into _states; `end` is a non-consuming state whose `next` is still -1 until the
	// enclosing piece links it.
	struct Fragment
	{
		int start = -1;
		int end = -1;
	};

	// Callers keep indices rather than references because push_back may move the states, which is
	// why At is called afresh after each Add.
	int Add(bool consumes, char32_t character, int next, int alternative)
	{
		_pattern._states.push_back({character, consumes, next, alternative});
		return static_cast<int>(_pattern._states.size() - 1);
	}

	Pattern::State& At(int state) { return _pattern._states[static_cast<size_t>(state)]; }

	bool Peek(char32_t character) const { return _position < _text.size() && _text[_position] == character; }

	// Example: "a|b" adds a split state whose next leads into a's fragment and whose alternative
	// leads into b's, with both ends joined to one new empty end.
	bool Alternatives(int depth, Fragment* out)
	{
		Fragment first;
		if (!Sequence(depth, &first))
			return false;
		while (Peek(U'|'))
		{
			++_position;
			Fragment other;
			if (!Sequence(depth, &other))
				return false;
			const int end = Add(false, 0, -1, -1);
			const int start = Add(false, 0, first.start, other.start);
			At(first.end).next = end;
			At(other.end).next = end;
			first = {start, end};
		}
		*out = first;
		return true;
	}

	// Beginning with an empty state gives even an empty alternative or group a start and an end to
	// link.
	bool Sequence(int depth, Fragment* out)
	{
		const int empty = Add(false, 0, -1, -1);
		Fragment sequence{empty, empty};
		while (_position < _text.size() && !Peek(U'|') && !Peek(U')'))
		{
			Fragment atom;
			if (!Atom(depth, &atom))
				return false;
			// Each "*" wraps the atom in a loop state that either enters the atom or leaves to a
			// new end, and the atom's end leads back to the loop; "a**" is wrapped twice.
			while (Peek(U'*'))
			{
				++_position;
				const int end = Add(false, 0, -1, -1);
				const int loop = Add(false, 0, atom.start, end);
				At(atom.end).next = loop;
				atom = {loop, end};
			}
			At(sequence.end).next = atom.start;
			sequence.end = atom.end;
		}
		*out = sequence;
		return true;
	}

	bool Atom(int depth, Fragment* out)
	{
		// Sequence calls this only with text left that is not "|" or ")", so the read stays in
		// range.
		const char32_t character = _text[_position];
		// A "*" reaches this point only at the start, after "|" or after "(", where it follows
		// nothing.
		if (character == U'*')
			return false; // nothing to repeat
		++_position;
		if (character != U'(')
		{
			const int end = Add(false, 0, -1, -1);
			*out = {Add(true, character, end, -1), end};
			return true;
		}
		// Depth counts open groups and caps the recursion; a group whose ")" never comes fails at
		// the Peek.
		if (depth + 1 > MAX_GROUP_DEPTH || !Alternatives(depth + 1, out) || !Peek(U')'))
			return false;
		++_position;
		return true;
	}

	const std::u32string& _text;
	Pattern& _pattern;
	size_t _position = 0;
};

std::optional<Pattern> Compile(const std::u32string& text)
{
	// Checking the length before parsing bounds both the recursion and the number of states.
	if (text.size() > MAX_PATTERN_LENGTH)
		return std::nullopt;
	Pattern pattern;
	if (!Parser(text, pattern).Parse())
		return std::nullopt;
	return pattern;
}

namespace
{

// Folds only ASCII capitals; every other character compares unchanged.
char32_t Folded(char32_t character, bool ignoreCase)
{
	return ignoreCase && character >= U'A' && character <= U'Z' ? character - U'A' + U'a' : character;
}

} // namespace

// Each state reached is kept once, with the leftmost start that reaches it: from one state the way on is the same
// whatever the start, so the leftmost start dominates. The states are kept in the order of their starts, so that
// the first start to reach a state is its leftmost.
std::optional<std::pair<size_t, size_t>> Pattern::Find(const std::u32string& text, size_t from, bool ignoreCase) const
{
	constexpr size_t NONE = std::numeric_limits<size_t>::max();
	// startOf holds the start of the match that reached each state in `current`, or NONE;
	// nextStartOf does the same for the following step, and the two are swapped after each
	// character.
	std::vector<size_t> startOf(_states.size(), NONE);
	std::vector<size_t> nextStartOf(_states.size(), NONE);
	std::vector<int> current;
	std::vector<int> next;
	std::vector<int> pending;
	// Follows non-consuming links depth-first on an explicit stack and stamps each newly reached
	// state with `start`; skipping stamped states keeps the first, leftmost start and stops the
	// cycles that "*" makes.
	const auto add = [&](std::vector<int>& list, std::vector<size_t>& starts, int state, size_t start) {
		pending.assign(1, state);
		while (!pending.empty())
		{
			const int s = pending.back();
			pending.pop_back();
			if (s < 0 || starts[static_cast<size_t>(s)] != NONE)
				continue;
			starts[static_cast<size_t>(s)] = start;
			list.push_back(s);
			const State& st = _states[static_cast<size_t>(s)];
			if (!st.consumes)
			{
				pending.push_back(st.alternative);
				pending.push_back(st.next);
			}
		}
	};

	std::optional<std::pair<size_t, size_t>> best;
	for (size_t i = from; i <= text.size(); ++i)
	{
		// A new start is seeded at each position only until a match exists, since a later start
		// could not be more leftmost.
		if (!best)
			add(current, startOf, _start, i);
		const size_t accepted = startOf[static_cast<size_t>(_accept)];
		// An earlier start wins, and for the same start a later end does. Example: "a*" on "baa"
		// from 0 accepts at once with start 0, giving (0,0); "b" matches nothing, so the search
		// stops and the result is start 0, length 0.
		if (accepted != NONE && (!best || accepted < best->first || (accepted == best->first && i > best->second)))
			best = std::pair{accepted, i};
		if (i == text.size())
			break;
		const char32_t character = Folded(text[i], ignoreCase);
		for (const int s : current)
		{
			const State& st = _states[static_cast<size_t>(s)];
			const size_t start = startOf[static_cast<size_t>(s)];
			// Threads that began after the best match's start are dropped, since they cannot win.
			if (st.consumes && (!best || start <= best->first) && Folded(st.character, ignoreCase) == character)
				add(next, nextStartOf, st.next, start);
		}
		// Only the states in `current` are reset, so the cost is the length of the list, not the
		// number of states.
		for (const int s : current)
			startOf[static_cast<size_t>(s)] = NONE;
		current.clear();
		std::swap(current, next);
		std::swap(startOf, nextStartOf);
		// With a match found and no thread left, nothing can extend it.
		if (best && current.empty())
			break;
	}
	if (!best)
		return std::nullopt;
	// Turns the end position into a length.
	return std::pair{best->first, best->second - best->first};
}

} // namespace patterns

namespace
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

const ostrid::SourceLocation MATCHER_LOCATION{"stand-in pattern matcher", 0, nullptr};

constexpr ostrid::UInt64 LIVE = 0x5041545445524e53; // "PATTERNS"

// The state behind a PatternMatcher handle, built in host memory by Alloc.
struct Matcher
{
	ostrid::UInt64 live = LIVE;
	std::optional<patterns::Pattern> pattern;
	std::u32string text;	// of the last FindFirst
	size_t resume = 0;		// where FindNext looks from
	bool searching = false; // a FindFirst gave a text to go on in
	bool ignoreCase = false;
};

Matcher* MatcherOf(const PatternMatcher* handle)
{
	auto* matcher = reinterpret_cast<Matcher*>(const_cast<PatternMatcher*>(handle));
	// Refuses null, blocks that memory does not own, blocks of another size, and blocks without
	// the marker.
	if (matcher == nullptr || !memory::Owns(matcher) || memory::SizeOf(matcher) != static_cast<Int>(sizeof(Matcher))
		|| matcher->live != LIVE)
		return nullptr;
	return matcher;
}

std::u32string Utf32Text(const ostrid::String* text)
{
	// A null String reads as empty text.
	return text != nullptr ? Utf32Of(text->Object()) : std::u32string();
}

void ReplaceText(ostrid::String* result, const std::u32string& text)
{
	ostrid::StringObject*& slot = result->ObjectSlot();
	ostrid::StringObject* old = slot;
	// The new object takes the slot before the old one is released; empty text leaves the slot
	// null.
	slot = text.empty() ? nullptr : MakeStringFromUtf32(text);
	if (old != nullptr)
		ReleaseString(old);
}

// The next match of the matcher's text from its resume point, given back through the caller's storage.
Bool Next(Matcher* matcher, Int32* position, ostrid::String* match)
{
	// After an empty match at the very end, resume is one past the text, and the search is over.
	if (!matcher->searching || !matcher->pattern || matcher->resume > matcher->text.size())
		return false;
	const auto found = matcher->pattern->Find(matcher->text, matcher->resume, matcher->ignoreCase);
	// A start beyond Int32's range cannot be reported, so it ends the search like a miss.
	if (!found || found->first > static_cast<size_t>(std::numeric_limits<Int32>::max()))
	{
		matcher->searching = false;
		return false;
	}
	const auto [start, length] = *found;
	// Example: an empty match at 3 sets resume to 4, so the same empty match is not found again; a
	// match at 3 of length 2 resumes at 5.
	matcher->resume = start + length + (length == 0 ? 1 : 0);
	if (position != nullptr)
		*position = static_cast<Int32>(start);
	if (match != nullptr)
		ReplaceText(match, matcher->text.substr(start, length));
	return true;
}

PatternMatcher* Alloc()
{
	void* block = memory::Allocate(sizeof(Matcher), true, &MATCHER_LOCATION);
	return block != nullptr ? reinterpret_cast<PatternMatcher*>(new (block) Matcher) : nullptr;
}

void Free(PatternMatcher** handle)
{
	Matcher* matcher = handle != nullptr ? MatcherOf(*handle) : nullptr;
	if (matcher == nullptr)
		return;
	matcher->~Matcher();
	memory::Release(matcher);
}

Bool SetPattern(PatternMatcher* handle, const ostrid::String* pattern)
{
	Matcher* matcher = MatcherOf(handle);
	if (matcher == nullptr)
		return false;
	// A refused pattern leaves `pattern` empty, so FindFirst returns false until a good pattern is
	// set.
	matcher->pattern = patterns::Compile(Utf32Text(pattern));
	matcher->searching = false;
	return matcher->pattern.has_value();
}

Bool FindFirst(PatternMatcher* handle, const ostrid::String* text, Int32, Bool ignoreCase, Int32* position,
			   ostrid::String* match)
{
	Matcher* matcher = MatcherOf(handle);
	if (matcher == nullptr)
		return false;
	// Each FindFirst takes the new text and restarts from position 0, dropping the earlier search.
	matcher->text = Utf32Text(text);
	matcher->resume = 0;
	matcher->ignoreCase = ignoreCase;
	matcher->searching = true;
	return Next(matcher, position, match);
}

Bool FindNext(PatternMatcher* handle, Int32* position, ostrid::String* match)
{
	Matcher* matcher = MatcherOf(handle);
	return matcher != nullptr && Next(matcher, position, match);
}

} // namespace

void RegisterPatternEntries()
{
	libraries::InstallHostLibraries();
	// Every LibPattern entry first gets a neutral answer, and the five played ones are then
	// written over it.
	STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(LibPattern)
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibPattern, Alloc, Alloc);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibPattern, Free, Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibPattern, SetPattern, SetPattern);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibPattern, FindFirst, FindFirst);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibPattern, FindNext, FindNext);
}

} // namespace standin
