// Pattern matchers through the pattern library: the matches found in order, patterns refused, hostile patterns
// that stay fast, and the library missing.
#include "hld_objectlinklist.h"

#include "bridgetest.h"
#include "clonestest.h"

#include <string>
#include <vector>

namespace
{

using namespace clonestest;
using ostrid::Int32;
using ostrid::String;

// What the cache file names are searched with.
constexpr const char* FRAME_PATTERN = "(_|-|.)(0|1|2|3|4|5|6|7|8|9)*.rvx";

// Drives PatternMatcher through FindFirst and FindNext and checks each match as a Match of start
// position and text. The fixture allocates a matcher in SetUp and frees it in TearDown. SetPattern
// must succeed before FindFirst finds anything, and FindNext continues only from a FindFirst on
// the current pattern. MatchesIn collects the matches in order and stops once they outnumber the
// text's positions plus one, so a matcher stuck on one spot cannot loop forever. The
// missing-library test runs inside WithEachWayOfMissing while the fixture's matcher still exists.
struct Match
{
	Int32 position;
	std::string text;
	bool operator==(const Match&) const = default;
};

// Lets gtest print a Match in failure messages as its position followed by the quoted text.
std::ostream& operator<<(std::ostream& out, const Match& match)
{
	return out << match.position << " \"" << match.text << "\"";
}

class PatternTest : public ClonesTest
{
protected:
	PatternMatcher* _matcher = nullptr;

	void SetUp() override
	{
		ClonesTest::SetUp();
		_matcher = PatternMatcher::Alloc();
		ASSERT_NE(_matcher, nullptr);
	}

	void TearDown() override
	{
		PatternMatcher::Free(_matcher);
		ClonesTest::TearDown();
	}

	// Every match in the text: FindFirst, then FindNext until there is none.
	std::vector<Match> MatchesIn(const std::string& text, ostrid::Bool ignoreCase = false)
	{
		std::vector<Match> matches;
		Int32 position = -1;
		String match;
		// Each successful find writes position and match; the first failure ends the walk.
		for (bool found = _matcher->FindFirst(String(text.c_str()), 4, ignoreCase, &position, &match); found;
			 found = _matcher->FindNext(&position, &match))
		{
			matches.push_back({position, bridgetest::Text(match)});
			if (matches.size() > text.size() + 1)
				break; // a matcher that never moves on
		}
		return matches;
	}
};

TEST_F(PatternTest, MatchesAreLeftmostAndLongestAndFollowOneAnother)
{
	const struct Case
	{
		const char* pattern;
		const char* text;
		std::vector<Match> matches;
	} cases[] = {
		{FRAME_PATTERN, "cache_00012.rvx", {{5, "_00012.rvx"}}},
		{FRAME_PATTERN, "a-1.rvx_b.2.rvx", {{1, "-1.rvx"}, {9, ".2.rvx"}}},
		{FRAME_PATTERN, "x.rvx", {}},
		{FRAME_PATTERN, "norvx", {}},
		{FRAME_PATTERN, "", {}},
		{FRAME_PATTERN, "take.-7.rvx", {{5, "-7.rvx"}}},
		{"cat|category", "category cat", {{0, "category"}, {9, "cat"}}},
		{"a|b|c", "xcab", {{1, "c"}, {2, "a"}, {3, "b"}}},
		{"abcd|c", "abcd", {{0, "abcd"}}},
		{"((ab)*c|d)*e", "zababcdabcee", {{1, "ababcdabce"}, {11, "e"}}},
		{"a(b|c)*d", "abcbd ad", {{0, "abcbd"}, {6, "ad"}}},
		{"(|a)b", "ab", {{0, "ab"}}},
		{"a**", "aaa", {{0, "aaa"}, {3, ""}}},
		{"x*", "ab", {{0, ""}, {1, ""}, {2, ""}}},
		{"(a)*", "", {{0, ""}}},
		{"", "ab", {{0, ""}, {1, ""}, {2, ""}}},
		{"\xc3\xa9*t", "\xc3\xa9\xc3\xa9t", {{0, "\xc3\xa9\xc3\xa9t"}}},
	};
	// Each match is leftmost and longest, and the next search starts where it ended. An empty
	// match moves on by one, so x* in "ab" gives empty matches at 0, 1 and 2. The dot is literal,
	// so x.rvx lacks the two dots FRAME_PATTERN needs.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.pattern) + " in \"" + c.text + "\"");
		ASSERT_TRUE(_matcher->SetPattern(String(c.pattern)));
		EXPECT_EQ(MatchesIn(c.text), c.matches);
	}
}

TEST_F(PatternTest, TheFlagOfFindFirstIgnoresCase)
{
	// With the flag set, .RVX matches .rvx; without it there is no match.
	ASSERT_TRUE(_matcher->SetPattern(String("(_|-)(0|1)*.RVX")));
	EXPECT_EQ(MatchesIn("Cache_01.rvx", true), (std::vector<Match>{{5, "_01.rvx"}}));
	EXPECT_EQ(MatchesIn("Cache_01.rvx", false), std::vector<Match>{});
}

TEST_F(PatternTest, MalformedPatternsAreRefusedAndLeaveNoPattern)
{
	// 64 levels of nesting and 4096 characters are accepted, and one more of either is refused.
	const std::string tooDeep = std::string(65, '(') + "a" + std::string(65, ')');
	const std::string deepest = std::string(64, '(') + "a" + std::string(64, ')');
	const std::string tooLong(4097, 'a');
	const std::string longest(4096, 'a');
	for (const std::string& refused :
		 {std::string("(ab"), std::string("ab)"), std::string("a(b(c)d"), std::string("*a"), std::string("a|*b"),
		  std::string("(*)"), std::string(")("), tooDeep, tooLong})
	{
		SCOPED_TRACE(refused.substr(0, 20));
		// A valid pattern is set first, so the refusal can be seen to clear it.
		ASSERT_TRUE(_matcher->SetPattern(String("a")));
		EXPECT_FALSE(_matcher->SetPattern(String(refused.c_str())));
		EXPECT_EQ(MatchesIn("a"), std::vector<Match>{}) << "the old pattern is gone";
	}
	EXPECT_TRUE(_matcher->SetPattern(String(deepest.c_str())));
	EXPECT_EQ(MatchesIn("ba"), (std::vector<Match>{{1, "a"}}));
	EXPECT_TRUE(_matcher->SetPattern(String(longest.c_str())));
}

// Patterns that make a backtracking matcher take exponential time; a set of states takes one step per character.
TEST_F(PatternTest, HostilePatternsStayFast)
{
	// 20000 characters, so a matcher whose time grows exponentially would not finish; none of the
	// three patterns matches this text.
	const std::string text(20000, 'a');
	for (const char* pattern : {"(a*)*(a*)*(a*)*(a*)*b", "((a|aa)*)*c", "(a|a)*(a|a)*(a|a)*$"})
	{
		SCOPED_TRACE(pattern);
		ASSERT_TRUE(_matcher->SetPattern(String(pattern)));
		EXPECT_EQ(MatchesIn(text), std::vector<Match>{});
	}
	ASSERT_TRUE(_matcher->SetPattern(String("(a*)*")));
	// The first match of (a*)* is the whole text at position 0.
	EXPECT_EQ(MatchesIn(text).front(), (Match{0, text}));
}

TEST_F(PatternTest, FindNextNeedsAFindFirst)
{
	Int32 position = -1;
	String match;
	EXPECT_FALSE(_matcher->FindNext(&position, &match));
	EXPECT_FALSE(_matcher->FindFirst(String("abc"), 4, false, &position, &match)) << "no pattern yet";
	ASSERT_TRUE(_matcher->SetPattern(String("b")));
	EXPECT_FALSE(_matcher->FindNext(&position, &match)) << "a new pattern starts over";
	// Failed finds leave position at the caller's -1.
	EXPECT_EQ(position, -1);
}

TEST_F(PatternTest, FreeLeavesTheCallersPointer)
{
	PatternMatcher* second = PatternMatcher::Alloc();
	PatternMatcher* copy = second;
	// Free leaves the caller's variable unchanged and accepts null.
	PatternMatcher::Free(second);
	EXPECT_EQ(second, copy);
	PatternMatcher::Free(nullptr);
}

TEST_F(PatternTest, WithoutTheLibraryNoMatcherAndNoMatch)
{
	WithEachWayOfMissing(hld::LibPattern::ID, [&] {
		// Alloc answers null, and the fixture's matcher refuses every call, leaving position and
		// match as they were.
		EXPECT_EQ(PatternMatcher::Alloc(), nullptr);
		EXPECT_FALSE(_matcher->SetPattern(String("a")));
		Int32 position = -1;
		String match("kept");
		EXPECT_FALSE(_matcher->FindFirst(String("a"), 4, false, &position, &match));
		EXPECT_FALSE(_matcher->FindNext(&position, &match));
		EXPECT_EQ(position, -1);
		EXPECT_EQ(bridgetest::Text(match), "kept");
		// Without the library Free makes no call: the matcher is still there for TearDown to free.
		PatternMatcher::Free(_matcher);
	});
}

} // namespace
