// Console lines as the host receives them, for each kind of report, with and without a debugger attached.
#include "ostrid/console.h"
#include "ostrid/debugbreak.h"
#include "ostrid/string.h"

#include "hosttest.h"
#include "hoststrings.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// Each test starts from a fresh console and the saved debugger flag. TearDown puts back the flag,
// the host's mask of 7 and a fresh console, so a test that changes the flag or the mask leaves the
// next test as it found it.
class ConsoleTest : public BoundTest
{
protected:
	void SetUp() override
	{
		BoundTest::SetUp();
		// After the reset, the next report counts as the first again: it reads the host's mask and
		// probes the debugger anew, which the mask tests rely on.
		ResetConsoleForTesting();
		_debugger = g_isDebuggerPresent;
	}
	void TearDown() override
	{
		g_isDebuggerPresent = _debugger;
		// The mask goes back before the reset, so the next test's first report finds 7 rather than
		// a mask an earlier test left.
		standin::console::SetOutputMask(7);
		ResetConsoleForTesting();
		BoundTest::TearDown();
	}

	// Reports once (so that the first-report probe has run) and then with the debugger flag as asked.
	std::string Report(OUTPUT flags, const char* text, Bool debugger, const char* file = "/src/plugins/main.cpp")
	{
		// The throwaway report runs the probe now. If the flag were set first, the probe of the
		// first report would overwrite it.
		_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "", 0, "");
		g_isDebuggerPresent = debugger;
		// Drops whatever the throwaway report printed, so the result holds only the report under
		// test.
		standin::console::Clear();
		_ConsoleOutputHLD(flags, text, 42, file);
		// A report may reach the host as several pieces. Joining them compares the whole output
		// with one expected string, and an empty result means nothing was printed.
		std::string lines;
		for (const std::string& line : standin::console::Lines())
			lines += line;
		return lines;
	}

	Bool _debugger = false;
};

TEST_F(ConsoleTest, LinesForEachKindWithAndWithoutADebugger)
{
	const OUTPUT HEADER = OUTPUT::HEADER;
	struct Case
	{
		OUTPUT flags;
		Bool debugger;
		const char* line;
	} cases[] = {
		{HEADER | OUTPUT::WARNING, false, "WARNING: text [main.cpp(42)]\n"},
		{HEADER | OUTPUT::WARNING, true, "/src/plugins/main.cpp(42): WARNING: text\n"},
		{HEADER | OUTPUT::CRITICAL, false, "CRITICAL: text [main.cpp(42)]\n"},
		{HEADER | OUTPUT::CRITICAL, true, "/src/plugins/main.cpp(42): CRITICAL: text\n"},
		{HEADER | OUTPUT::DIAGNOSTIC, false, "text [main.cpp(42)]\n"},
		{OUTPUT::WARNING, true, "WARNING: text\n"},
		{OUTPUT::CRITICAL, false, "CRITICAL: text\n"},
		{OUTPUT::DIAGNOSTIC, false, "text\n"},
		{OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK, false, "text"},
		{HEADER | OUTPUT::WARNING | OUTPUT::NOLINEBREAK, false, "WARNING: text [main.cpp(42)]"},
		{OUTPUT::WARNING | OUTPUT::CRITICAL, false, "WARNING: text\n"},
		{HEADER, false, ""},
		{HEADER, true, ""},
	};
	// Reading the table: with HEADER and a debugger, the full path and line lead
	// ("/src/plugins/main.cpp(42): WARNING: text"); without a debugger, the bare name follows in
	// brackets. Without HEADER there is no location at all. WARNING together with CRITICAL prints
	// as WARNING, NOLINEBREAK drops the final newline, and HEADER with no kind prints nothing
	// either way.
	for (const Case& c : cases)
		EXPECT_EQ(Report(c.flags, "text", c.debugger), c.line)
			<< "flags " << std::hex << static_cast<UInt32>(c.flags) << " debugger " << c.debugger;
}

TEST_F(ConsoleTest, LocationShowsTheBareFileName)
{
	struct Case
	{
		const char* file;
		const char* line;
	} cases[] = {
		{"a/b\\c.cpp", "CRITICAL: t [b\\c.cpp(42)]\n"},
		{"C:\\src\\d.cpp", "CRITICAL: t [d.cpp(42)]\n"},
		{"plain.cpp", "CRITICAL: t [plain.cpp(42)]\n"},
	};
	// A path with a forward slash is cut after its last one, so "a/b\\c.cpp" keeps "b\\c.cpp".
	// Only a path without a forward slash is cut after its last backslash, and a bare name stays
	// whole.
	for (const Case& c : cases)
		EXPECT_EQ(Report(OUTPUT::HEADER | OUTPUT::CRITICAL, "t", false, c.file), c.line) << c.file;
}

TEST_F(ConsoleTest, TwoHalvesMakeOneLine)
{
	// Primes the probe and leaves the flag false before the two halves are reported.
	Report(OUTPUT::DIAGNOSTIC, "", false);
	standin::console::Clear();
	// NOLINEBREAK leaves the first half open and the second report ends the line. The host sees
	// the halves as two pieces that join into one line.
	_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK, "first ", 1, "f.cpp");
	_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "second", 2, "f.cpp");
	const auto lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0] + lines[1], "first second\n");
}

TEST_F(ConsoleTest, TheHostsMaskFiltersKinds)
{
	// Mask 6 is set before the reset so that the first report reads it: diagnostics are dropped
	// and warnings print.
	standin::console::SetOutputMask(6);
	ResetConsoleForTesting();
	EXPECT_EQ(Report(OUTPUT::DIAGNOSTIC, "quiet", false), "");
	EXPECT_EQ(Report(OUTPUT::WARNING, "loud", false), "WARNING: loud\n");
	EXPECT_EQ(g_enabledOutput, 6u) << "a mask without the ask bit is kept";
	// The host now answers with the ask bit and 7, yet the console holds 6, which lacks that bit,
	// so it never asks again and the diagnostic stays silent.
	standin::console::SetOutputMask(OUTPUT_ASK_HOST | 7);
	EXPECT_EQ(Report(OUTPUT::DIAGNOSTIC, "still quiet", false), "") << "the host is not asked again";
}

TEST_F(ConsoleTest, AMaskWithTheAskBitIsAskedForOnEveryReport)
{
	// With the ask bit, the console reads the host's mask on each report. Changing the host's mask
	// to the ask bit with 2 therefore takes effect at once: the diagnostic is dropped and the
	// warning still prints.
	standin::console::SetOutputMask(OUTPUT_ASK_HOST | 7);
	ResetConsoleForTesting();
	EXPECT_EQ(Report(OUTPUT::DIAGNOSTIC, "one", false), "one\n");
	standin::console::SetOutputMask(OUTPUT_ASK_HOST | 2);
	EXPECT_EQ(Report(OUTPUT::DIAGNOSTIC, "two", false), "");
	EXPECT_EQ(Report(OUTPUT::WARNING, "three", false), "WARNING: three\n");
}

TEST_F(ConsoleTest, LongTextIsPrintedWhole)
{
	// All 3000 characters reach the host in one line, uncut, with the prefix and the location
	// around them.
	const std::string text(3000, 'x');
	const std::string line = Report(OUTPUT::HEADER | OUTPUT::WARNING, text.c_str(), false);
	EXPECT_EQ(line, "WARNING: " + text + " [main.cpp(42)]\n");
}

// A String goes to the console as UTF-8: a short one without any block of the host, a long one whole.
TEST_F(ConsoleTest, StringsArePrintedWholeAsUtf8)
{
	Report(OUTPUT::DIAGNOSTIC, "", false);
	// 3001 bytes in all. Like the other cases it must arrive whole, in a single piece, without
	// moving the allocation count around the call.
	const std::string longText = std::string(2999, 'y') + "\xc3\xa9";
	struct Case
	{
		std::string utf8;
		std::string line;
	} cases[] = {
		{"gr\xc3\xbc\xc3\x9f" "e", "WARNING: gr\xc3\xbc\xc3\x9f" "e [s.cpp(9)]\n"},
		{longText, "WARNING: " + longText + " [s.cpp(9)]\n"},
		{"", "WARNING:  [s.cpp(9)]\n"},
	};
	for (const Case& c : cases)
	{
		const String text(c.utf8.c_str());
		standin::console::Clear();
		const auto allocations = standin::memory::AllocationCount();
		_ConsoleOutputString(OUTPUT::HEADER | OUTPUT::WARNING, text, 9, "s.cpp");
		// The allocator's count must be the same after the call for the short, the long and the
		// empty String alike.
		EXPECT_EQ(standin::memory::AllocationCount(), allocations);
		ASSERT_EQ(standin::console::Lines().size(), 1u);
		EXPECT_EQ(standin::console::Lines()[0], c.line);
	}

	standin::console::Clear();
	// A default String holds no string object, and it prints as if it were empty.
	_ConsoleOutputString(OUTPUT::CRITICAL, String(), 9, "s.cpp");
	ASSERT_EQ(standin::console::Lines().size(), 1u);
	EXPECT_EQ(standin::console::Lines()[0], "CRITICAL: \n") << "a null String prints as the empty text";

	// A String the host cannot convert prints nothing.
	standin::console::Clear();
	_ConsoleOutputString(OUTPUT::CRITICAL, String::Adopt(standin::MakeStringFromUtf32(U"\xd800")), 9, "s.cpp");
	EXPECT_TRUE(standin::console::Lines().empty());
	// The failed conversion may leave an error current on the thread; clearing it keeps it out of
	// the checks that follow.
	standin::ClearCurrentErrors();
}

TEST_F(ConsoleTest, LineNumbersBeyond32BitsAreKept)
{
	Report(OUTPUT::DIAGNOSTIC, "", false);
	standin::console::Clear();
	// 5000000000 lies beyond the 32-bit range, so a cut to 32 bits would print another number; the
	// line must show all ten digits.
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "t", 5000000000LL, "f.cpp");
	ASSERT_EQ(standin::console::Lines().size(), 1u);
	EXPECT_EQ(standin::console::Lines()[0], "CRITICAL: t [f.cpp(5000000000)]\n");
}

// A formatted report prints the held String and frees its holder; a missing one is itself reported, at the caller's
// place, as a critical line.
TEST_F(ConsoleTest, FormattedReportsPrintTheHeldTextOrSayThatFormattingFailed)
{
	Report(OUTPUT::DIAGNOSTIC, "", false);
	standin::console::Clear();
	_ConsoleOutputFormatted(OUTPUT::HEADER | OUTPUT::WARNING, FormatCString("@ of @", Int64{3}, "four"), 12, "f.cpp");
	_ConsoleOutputFormatted(OUTPUT::DIAGNOSTIC, nullptr, 13, "/src/g.cpp");
	EXPECT_EQ(standin::console::Lines(),
			  (std::vector<std::string>{"WARNING: 3 of four [f.cpp(12)]\n", "CRITICAL: Console output failed [g.cpp(13)]\n"}));
}

// The writers to the host's default logger: the audience, the kind of line and the text reach the logger's Write;
// a formatted line without its String goes to the console instead.
TEST_F(ConsoleTest, LoggerWritersReachTheDefaultLogger)
{
	_LoggerOutput(TARGETAUDIENCE::ALL, WRITEMETA::WARNING, String("from a String"), 1, "a.cpp");
	_LoggerOutputC(TARGETAUDIENCE::DEVELOPERS, WRITEMETA::DEFAULT, "from C text", 2, "a.cpp");
	_LoggerOutputFormatted(TARGETAUDIENCE::USERS, WRITEMETA::CRITICAL, FormatCString("@ lines", Int64{3}), 3, "a.cpp");
	_LoggerOutputFormatted(TARGETAUDIENCE::USERS, WRITEMETA::CRITICAL, nullptr, 4, "a.cpp");
	// Each logger line gives the audience and the write kind as numbers, then the text. The failed
	// formatted write adds nothing to the logger.
	EXPECT_EQ(standin::console::LoggerLines(),
			  (std::vector<std::string>{"14 2: from a String", "4 1: from C text", "8 4: 3 lines"}));
	// The failure line reaches the console bare: no kind, no location and no newline.
	EXPECT_EQ(standin::console::Lines(), (std::vector<std::string>{"Console output failed"}));
}

class NoLoggerTest : public BoundTest
{
protected:
	// Leaves the default logger unbound, so the writers find no logger to write to.
	NoLoggerTest() { _options.leaveUnbound = {"net.ostrid.core.logger.default"}; }
};

TEST_F(NoLoggerTest, WithoutADefaultLoggerNothingIsWritten)
{
	const size_t before = standin::console::LoggerLines().size();
	_LoggerOutputC(TARGETAUDIENCE::ALL, WRITEMETA::DEFAULT, "lost", 1, "a.cpp");
	EXPECT_EQ(standin::console::LoggerLines().size(), before);
	// Not even the console receives a line when the logger is missing.
	EXPECT_TRUE(standin::console::Lines().empty());
}

TEST(SprintfSafe, CutsToTheBufferAndCountsWhatItStored)
{
	char buffer[16];
	// Filling with '#' shows which bytes a call left untouched.
	std::memset(buffer, '#', sizeof(buffer));
	// A size of zero writes nothing, not even the terminator, and counts 0.
	EXPECT_EQ(sprintf_safe(buffer, 0, "%s", "abcdef"), 0);
	EXPECT_EQ(buffer[0], '#');
	// snprintf answers the length it would have written (6). Here the count is what was stored:
	// three characters and the terminator fill the four bytes.
	EXPECT_EQ(sprintf_safe(buffer, 4, "%s", "abcdef"), 3);
	EXPECT_STREQ(buffer, "abc");
	// Seven bytes fit all six characters and the terminator exactly.
	EXPECT_EQ(sprintf_safe(buffer, 7, "%s", "abcdef"), 6);
	EXPECT_STREQ(buffer, "abcdef");
}

// Before the host binds the system interface, every line goes to standard output.
class UnboundConsoleTest : public BoundTest
{
protected:
	UnboundConsoleTest()
	{
		_options.leaveUnbound = {"net.ostrid.interface.system"};
		_expectedStartupFailures = 1; // the configuration hand-over has no system interface to go to
	}
};

TEST_F(UnboundConsoleTest, BeforeBindingLinesGoToStandardOutput)
{
	// The reset makes this report the first in its console state.
	ResetConsoleForTesting();
	::testing::internal::CaptureStdout();
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::WARNING, "early", 7, "early.cpp");
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), "WARNING: early [early.cpp(7)]\n");
	// Nothing reaches the host's console while the system interface is unbound.
	EXPECT_TRUE(standin::console::Lines().empty());
	// Leaves a fresh console for TearDown and the next test.
	ResetConsoleForTesting();
}

} // namespace
