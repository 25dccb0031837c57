// The macOS layer's debugger probe, through the kernel query our C library lacks: the request it makes, a process
// traced for real or not, and a query that fails. The console tests run on the same objects beside these.
#include "ostrid/console.h"
#include "ostrid/debugbreak.h"
#include "ostrid/platform/sysctl.h"

#include "hosttest.h"
#include "tracedchild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// The same report in its two shapes: when traced, the full path leads; when untraced, the bare
// file name follows in brackets.
const char* const FILE_PATH = "/src/plugins/main.cpp";
const std::string TRACED_LINE = "/src/plugins/main.cpp(42): WARNING: T\n";
const std::string UNTRACED_LINE = "WARNING: T [main.cpp(42)]\n";

// Checks that a query named four numbers and that the last one is this process's id, so it asked
// about this process alone.
void ExpectAskedForThisProcess(const platform::ProcessQueryCalls& calls)
{
	EXPECT_EQ(calls.nameLength, 4u);
	EXPECT_EQ(std::vector<int>(calls.name, calls.name + 4), (std::vector<int>{1, 14, 1, static_cast<int>(getpid())}));
}

// The line a first report of HEADER | WARNING makes, as the host receives it.
std::string FirstReport()
{
	// The reset makes this the first report, the one that runs the probe; without it, later calls
	// would only read the flag.
	ResetConsoleForTesting();
	standin::console::Clear();
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::WARNING, "T", 42, FILE_PATH);
	std::string lines;
	for (const std::string& line : standin::console::Lines())
		lines += line;
	return lines;
}

class DarwinProbeTest : public BoundTest
{
protected:
	void SetUp() override
	{
		// Read before BoundTest::SetUp and before the reset below clears the record, so it holds
		// only the queries made while the objects loaded.
		_atLoad = platform::ProcessQueryCallsSoFar();
		BoundTest::SetUp();
		// Starts each test with no queries recorded, so the counts read later belong to this test.
		platform::ResetProcessQueryForTesting();
		ResetConsoleForTesting();
		_debugger = g_isDebuggerPresent;
	}
	void TearDown() override
	{
		platform::ResetProcessQueryForTesting();
		g_isDebuggerPresent = _debugger;
		ResetConsoleForTesting();
		BoundTest::TearDown();
	}

	platform::ProcessQueryCalls _atLoad{};
	Bool _debugger = false;
};

TEST_F(DarwinProbeTest, AsksForThisProcessAtLoadAndAtTheFirstReportOnly)
{
	EXPECT_EQ(_atLoad.count, 1) << "the debug-globals unit probes once at load";
	ExpectAskedForThisProcess(_atLoad);

	FirstReport();
	// The count was zeroed in SetUp, so 1 here is the query of the first report alone.
	EXPECT_EQ(platform::ProcessQueryCallsSoFar().count, 1) << "the first report probes again";
	ExpectAskedForThisProcess(platform::ProcessQueryCallsSoFar());
	_ConsoleOutputHLD(OUTPUT::WARNING, "again", 1, FILE_PATH);
	EXPECT_EQ(platform::ProcessQueryCallsSoFar().count, 1) << "later reports only read the flag";
}

// A child of the test process reports its first line, traced by its parent or not, and hands the line back.
std::string ReportFromChild(bool traced, int* status)
{
	// The child's first report runs the probe in a process that the parent traces or not, and the
	// line goes back through fd.
	return standin::testing::OutputOfChild(
		traced,
		[](int fd) {
			const std::string lines = FirstReport();
			const bool written = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
			// _exit leaves without running atexit handlers or flushing the stdio buffers copied
			// from the parent. Status 3 marks a short write, which the parent can tell apart from
			// success.
			_exit(written ? 0 : 3);
		},
		status);
}

TEST_F(DarwinProbeTest, ATracedProcessPutsTheFullPathFirst)
{
	const struct Case
	{
		bool traced;
		std::string line;
	} cases[] = {
		{true, TRACED_LINE},
		{false, UNTRACED_LINE},
	};
	for (const Case& c : cases)
	{
		int status = 0;
		EXPECT_EQ(ReportFromChild(c.traced, &status), c.line) << "traced " << c.traced;
		// A child that died or wrote only part of its line fails here, separately from a wrong
		// line.
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "traced " << c.traced << ", status " << status;
	}
}

// What the query answers decides the line; a query that fails answers "not traced", and the report goes on.
TEST_F(DarwinProbeTest, AFailedQueryAnswersNotTraced)
{
	const struct Case
	{
		int forced;
		bool failing;
		Bool present;
		std::string line;
	} cases[] = {
		{1, false, true, TRACED_LINE},
		{0, false, false, UNTRACED_LINE},
		{1, true, false, UNTRACED_LINE},
	};
	for (const Case& c : cases)
	{
		// ForceProcessQueryAnswer fixes what the query answers; FailNextProcessQuery makes only
		// the next query fail.
		platform::ForceProcessQueryAnswer(c.forced);
		if (c.failing)
			platform::FailNextProcessQuery();
		EXPECT_EQ(DebuggerHLD::IsPresent(), c.present) << "forced " << c.forced << " failing " << c.failing;
		// IsPresent used up the failing query, so the failure is armed again for the probe that
		// FirstReport runs.
		if (c.failing)
			platform::FailNextProcessQuery();
		EXPECT_EQ(FirstReport(), c.line) << "forced " << c.forced << " failing " << c.failing;
		// The probe stores its answer in the flag, and a failed query leaves it false.
		EXPECT_EQ(g_isDebuggerPresent, c.present);
	}
}

// The query answers this process's record and nothing else.
TEST_F(DarwinProbeTest, TheQueryAnswersOnlyThisProcesssRecord)
{
	const int pid = static_cast<int>(getpid());
	const struct Case
	{
		const char* what;
		std::vector<int> name;
		size_t size;
		bool withRecord;
		bool withNewValue;
	} refused[] = {
		{"three entries", {1, 14, 1}, 648, true, false},
		{"five entries", {1, 14, 1, pid, 0}, 648, true, false},
		{"another table", {2, 14, 1, pid}, 648, true, false},
		{"another query", {1, 15, 1, pid}, 648, true, false},
		{"all processes", {1, 14, 0, pid}, 648, true, false},
		{"another process", {1, 14, 1, pid + 1}, 648, true, false},
		{"a short record", {1, 14, 1, pid}, 647, true, false},
		{"a long record", {1, 14, 1, pid}, 649, true, false},
		{"no record", {1, 14, 1, pid}, 648, false, false},
		{"a new value", {1, 14, 1, pid}, 648, true, true},
	};
	unsigned char record[700];
	int newValue = 1;
	// Each refused call must return -1 with errno set to EINVAL. The cases are a name of three or
	// five entries, another first, second or third number, another process id, a record size of
	// 647 or 649 instead of 648, no record, or a new value to set.
	for (const Case& c : refused)
	{
		std::vector<int> name = c.name;
		size_t size = c.size;
		// errno is zeroed so that EINVAL can only have come from this call.
		errno = 0;
		EXPECT_EQ(platform::sysctl(name.data(), static_cast<unsigned>(name.size()), c.withRecord ? record : nullptr,
								   &size, c.withNewValue ? &newValue : nullptr, c.withNewValue ? sizeof(newValue) : 0),
				  -1)
			<< c.what;
		EXPECT_EQ(errno, EINVAL) << c.what;
	}

	for (const UInt32 flags : {UInt32{0x800}, UInt32{0}})
	{
		platform::ForceProcessQueryAnswer(flags != 0 ? 1 : 0);
		// 0xa5 marks every byte, so any byte the call does not write keeps it.
		std::memset(record, 0xa5, sizeof(record));
		int name[] = {1, 14, 1, pid};
		size_t size = 648;
		ASSERT_EQ(platform::sysctl(name, 4, record, &size, nullptr, 0), 0);
		EXPECT_EQ(size, 648u);
		UInt32 stored = 0;
		// The word at byte 32 holds 0x800 when the forced answer is 1, and 0 when it is 0.
		std::memcpy(&stored, record + 32, sizeof(stored));
		EXPECT_EQ(stored, flags);
		// With that word cleared, all 648 bytes must be zero, and the byte just past them must
		// still hold 0xa5.
		std::memset(record + 32, 0, sizeof(stored));
		EXPECT_EQ(std::vector<unsigned char>(record, record + 648), std::vector<unsigned char>(648, 0))
			<< "the rest of the record is zero";
		EXPECT_EQ(record[648], 0xa5) << "nothing is written past the record";
	}
}

} // namespace
