// The console of the bridge-only generations against a host table whose DebugOut entry records every piece: the
// pieces of each kind of report, the location after the text, the output mask, the formatted variant's limit and
// what a format the C library cannot render does.
#include "hld_debugout.h"

#include "hldos.h"
#include "ostrid/debugbreak.h"
#include "wholematch.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using hld::debugout::g_enabledOutput;
using ostrid::Char;
using ostrid::Int;
using ostrid::Int64;
using ostrid::OUTPUT;
using ostrid::UInt32;
using Pieces = std::vector<std::string>;

Pieces g_pieces;
std::vector<size_t> g_breaksAfter; // the number of pieces written when each break came

// DebugOut as the host table holds it. A piece passed with any format but "%s" shows in the record as such.
void RecordDebugOut(const Char* format, const Char* text)
{
	g_pieces.push_back(std::string(format) == "%s" ? std::string(text) : "format " + std::string(format));
}

// Read before any test changes it: the constant-initialised mask of a freshly loaded library.
const UInt32 g_maskAtLoad = g_enabledOutput;

} // namespace

// A bridge-only library's hld_main owns the table pointer and its debug-globals unit the debugger flags and the
// break: this program plays both, so that the console is tested on its own.
namespace hld
{
HLDOS* t_HLDOS = nullptr;
}
namespace ostrid
{
Bool g_isDebuggerPresent = false;
Bool g_enableDebugBreak = true;
void DebugBreak()
{
	g_breaksAfter.push_back(g_pieces.size());
}
} // namespace ostrid

namespace
{

std::tm FixedClock()
{
	std::tm time{};
	time.tm_hour = 9;
	time.tm_min = 5;
	time.tm_sec = 3;
	return time;
}

constexpr OUTPUT HEADER = OUTPUT::HEADER;
constexpr OUTPUT DIAGNOSTIC = OUTPUT::DIAGNOSTIC;
constexpr OUTPUT WARNING = OUTPUT::WARNING;
constexpr OUTPUT CRITICAL = OUTPUT::CRITICAL;
constexpr OUTPUT NOLINEBREAK = OUTPUT::NOLINEBREAK;

class DebugOutConsole : public ::testing::Test
{
protected:
	void SetUp() override
	{
		_table.version = HLD_API_VERSION;
		_table.GeneralFunctions = _general.data();
		_general[51] = reinterpret_cast<void*>(&RecordDebugOut);
		hld::t_HLDOS = &_table;
		g_enabledOutput = 0x20000007;
		ostrid::g_isDebuggerPresent = false;
		ostrid::g_enableDebugBreak = true;
		hld::debugout::SetLocalClock(FixedClock);
		g_pieces.clear();
		g_breaksAfter.clear();
	}
	void TearDown() override
	{
		hld::debugout::SetLocalClock(nullptr);
		hld::t_HLDOS = nullptr;
	}

	// Every other entry is null: a call to one fails the test loudly.
	hld::HLDOS _table{};
	std::array<void*, 64> _general{};
};

TEST_F(DebugOutConsole, AReportIsWrittenInPiecesWithTheLocationAfterTheText)
{
	const std::string location = " [09:05:03 /src/plugins/main.cpp L42]";
	struct Case
	{
		OUTPUT flags;
		ostrid::Bool debugger;
		Pieces pieces;
	} cases[] = {
		{HEADER | WARNING, false, {"WARNING: ", "text", location, "\n"}},
		{HEADER | WARNING, true, {"WARNING: ", "text", location, "\n"}},
		{HEADER | CRITICAL, true, {"CRITICAL: ", "text", location, "\n"}},
		{HEADER | DIAGNOSTIC, false, {"text", location, "\n"}},
		{HEADER | WARNING | NOLINEBREAK, false, {"WARNING: ", "text", location}},
		{WARNING | CRITICAL, false, {"WARNING: ", "text", "\n"}},
		{CRITICAL, false, {"CRITICAL: ", "text", "\n"}},
		{DIAGNOSTIC | NOLINEBREAK, false, {"text"}},
		{HEADER, false, {}},
	};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		ostrid::g_isDebuggerPresent = c.debugger;
		hld::debugout::ConsoleOutput(c.flags, "text", 42, "/src/plugins/main.cpp");
		EXPECT_EQ(g_pieces, c.pieces) << "flags " << std::hex << static_cast<UInt32>(c.flags) << " debugger "
									  << c.debugger;
	}
	EXPECT_TRUE(g_breaksAfter.empty());
}

TEST_F(DebugOutConsole, TheLocationShowsTheFullPathAndTheWholeLine)
{
	const std::string longPath(2000, 'p');
	struct Case
	{
		const char* file;
		Int64 line;
		std::string location;
	} cases[] = {
		{"C:\\src\\a b\\main.cpp", 5000000001, " [09:05:03 C:\\src\\a b\\main.cpp L5000000001]"},
		{"main.cpp", -1, " [09:05:03 main.cpp L-1]"},
		// Cut to 1022 characters like any text that does not fit; a cut is no failure, so no "Stop".
		{longPath.c_str(), 7, (" [09:05:03 " + longPath).substr(0, 1022)},
	};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		hld::debugout::ConsoleOutput(HEADER | DIAGNOSTIC | NOLINEBREAK, "text", c.line, c.file);
		EXPECT_EQ(g_pieces, (Pieces{"text", c.location})) << c.line;
	}
}

TEST_F(DebugOutConsole, WithoutAFixedClockTheLocationShowsTheLocalTime)
{
	EXPECT_EQ(hld::debugout::SetLocalClock(nullptr), &FixedClock);
	hld::debugout::ConsoleOutput(HEADER | WARNING, "text", 1, "/src");
	ASSERT_EQ(g_pieces.size(), 4u);
	EXPECT_TRUE(MatchesWholly(g_pieces[2], R"( \[[0-9]{2}:[0-9]{2}:[0-9]{2} /src L1\])")) << g_pieces[2];
}

TEST_F(DebugOutConsole, TheMaskFiltersAndOnlyTheFormattedVariantResetsItWhileItAsks)
{
	EXPECT_EQ(g_maskAtLoad, 0x20000007u);
	struct Case
	{
		UInt32 mask;
		bool formatted;
		OUTPUT flags;
		bool printed;
		UInt32 maskAfter;
	} cases[] = {
		{0x20000007, false, DIAGNOSTIC, true, 0x20000007},
		{6, false, DIAGNOSTIC, false, 6},
		{6, false, WARNING, true, 6},
		{0x20000001, false, WARNING, false, 0x20000001},
		{0x20000001, true, WARNING, true, 0x20000007},
		{0x20000000, true, CRITICAL, true, 0x20000007},
		{2, true, DIAGNOSTIC, false, 2},
		{1, true, DIAGNOSTIC, true, 1},
	};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		g_enabledOutput = c.mask;
		if (c.formatted)
			hld::debugout::ConsoleOutputFormatted(c.flags, 3, "/src/main.cpp", "%s", "text");
		else
			hld::debugout::ConsoleOutput(c.flags, "text", 3, "/src/main.cpp");
		EXPECT_EQ(!g_pieces.empty(), c.printed) << "mask " << std::hex << c.mask << " formatted " << c.formatted;
		EXPECT_EQ(g_enabledOutput, c.maskAfter) << "mask " << std::hex << c.mask << " formatted " << c.formatted;
	}
}

TEST_F(DebugOutConsole, AFormattedTextKeepsAtMost2045Characters)
{
	struct Case
	{
		size_t length;
		size_t printed;
	} cases[] = {{2044, 2044}, {2045, 2045}, {2046, 2045}, {3000, 2045}};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		const std::string text(c.length, 'x');
		hld::debugout::ConsoleOutputFormatted(DIAGNOSTIC, 3, "/src/main.cpp", "%s", text.c_str());
		EXPECT_EQ(g_pieces, (Pieces{std::string(c.printed, 'x'), "\n"})) << c.length;
	}

	g_pieces.clear();
	hld::debugout::ConsoleOutputFormatted(HEADER | WARNING, 12, "/src/main.cpp", "%d of %s", 3, "abc");
	EXPECT_EQ(g_pieces, (Pieces{"WARNING: ", "3 of abc", " [09:05:03 /src/main.cpp L12]", "\n"}));
	EXPECT_TRUE(g_breaksAfter.empty());
}

// A wide character no multibyte encoding has: the C library gives up on the format.
const wchar_t UNRENDERABLE[] = {static_cast<wchar_t>(-1), 0};
const Pieces STOP = {"CRITICAL: ", "Stop", " [09:05:03 frameworks/core.framework/source/ostrid/debugglobals.cpp L97]",
					 "\n"};

TEST_F(DebugOutConsole, AFailedFormatReportsStopAndBreaksBeforeTheTextIsCut)
{
	struct Case
	{
		UInt32 mask;
		ostrid::Bool debugger;
		ostrid::Bool enableBreak;
		bool stopShown;
		bool breaks;
	} cases[] = {
		{0x20000007, true, true, true, true},
		{0x20000007, true, false, true, false},
		{0x20000007, false, true, true, false},
		// CRITICAL masked: the "Stop" is dropped, the break rule still holds.
		{3, true, true, false, true},
	};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		g_breaksAfter.clear();
		g_enabledOutput = c.mask;
		ostrid::g_isDebuggerPresent = c.debugger;
		ostrid::g_enableDebugBreak = c.enableBreak;
		hld::debugout::ConsoleOutputFormatted(HEADER | WARNING, 7, "/src/main.cpp", "abc%ls", UNRENDERABLE);

		const size_t stopPieces = c.stopShown ? STOP.size() : 0;
		ASSERT_EQ(g_pieces.size(), stopPieces + 4) << "mask " << std::hex << c.mask;
		EXPECT_EQ(Pieces(g_pieces.begin(), g_pieces.begin() + stopPieces), c.stopShown ? STOP : Pieces{});
		// The report follows with what the C library wrote before it gave up.
		const Pieces report(g_pieces.begin() + stopPieces, g_pieces.end());
		EXPECT_EQ(report[0], "WARNING: ");
		EXPECT_TRUE(std::string("abc").starts_with(report[1])) << report[1];
		EXPECT_EQ(report[2], " [09:05:03 /src/main.cpp L7]");
		EXPECT_EQ(report[3], "\n");
		EXPECT_EQ(g_breaksAfter, c.breaks ? std::vector<size_t>{stopPieces} : std::vector<size_t>{})
			<< "mask " << std::hex << c.mask << " debugger " << c.debugger << " breaks " << c.enableBreak;
	}
}

TEST_F(DebugOutConsole, SprintfSafeCutsToTheSizeAndStopsOnlyOnAFailedFormat)
{
	struct Case
	{
		Int64 size;
		const char* format;
		bool unrenderable;
		Int stored;
		std::string text;
		bool stop;
	} cases[] = {
		{0, "%s", false, 0, "untouched", false},
		{4, "%s", false, 3, "abc", false},
		{7, "%s", false, 6, "abcdef", false},
		{8, "abc%ls", true, 7, "abc", true},
	};
	for (const Case& c : cases)
	{
		g_pieces.clear();
		Char buffer[16] = "untouched";
		const Int stored = c.unrenderable ? hld::debugout::sprintf_safe(buffer, c.size, c.format, UNRENDERABLE)
										  : hld::debugout::sprintf_safe(buffer, c.size, c.format, "abcdef");
		EXPECT_EQ(stored, c.stored) << c.size;
		if (!c.unrenderable)
			EXPECT_EQ(std::string(buffer), c.text) << c.size;
		else
			EXPECT_TRUE(c.text.starts_with(buffer)) << buffer;
		EXPECT_EQ(g_pieces, c.stop ? STOP : Pieces{}) << c.size;
	}
}

} // namespace
