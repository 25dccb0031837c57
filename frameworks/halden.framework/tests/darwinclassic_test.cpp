// A bridge-only library of the macOS layer, the generation probe plug-in with its generation's bridge, against a host
// table of the test's own (classichost.h): its debug globals ask the kernel's process query once, at load, and a
// process started traced or not reports through the host's debug output alike, the time header after the text.
//
// Whether a process is traced shows only at load, so each report comes from this program started anew, traced by the
// test or not (--report-to FD), which hands its flag and the pieces DebugOut received back through a pipe.
#include "classichost.h"
#include "hld_debugout.h"
#include "hld_pmain.h"
#include "ostrid/debugbreak.h"
#include "ostrid/platform/sysctl.h"
#include "wholematch.h"

#include <gtest/gtest.h>

#include "tracedchild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace classichost;
using ostrid::OUTPUT;

const char* const REPORT_TO = "--report-to";
const char* const FILE_PATH = "/src/plugins/main.cpp";
constexpr char SEPARATOR = '|';

std::string g_pieces;

void RecordDebugOut(const Char* format, const Char* text)
{
	g_pieces += SEPARATOR + (std::string(format) == "%s" ? std::string(text) : "format " + std::string(format));
}

// The library is started, reports one located warning and is ended; the report is the debugger flag its load left
// and the pieces. Exits at once (a traced process cannot run the leak check at exit): 0, or 4 when a block is left.
[[noreturn]] void ReportTo(int fd)
{
	Table table(HLD_API_VERSION);
	table.general[51] = reinterpret_cast<void*>(&RecordDebugOut);
	std::string hostPath = "/plugins/probe.so";
	int status = hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &hostPath) == 1 ? 0 : 3;
	hld::debugout::ConsoleOutput(OUTPUT::HEADER | OUTPUT::WARNING, "T", 42, FILE_PATH);
	hld_main(HLDMAIN_END, nullptr, nullptr, nullptr);
	if (status == 0 && !(g_host.blocks.empty() && g_host.files.empty()))
		status = 4;
	const std::string report = (ostrid::g_isDebuggerPresent ? "traced" : "untraced") + g_pieces;
	if (write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
		status = 5;
	_exit(status);
}

// Starts this program anew to report, traced by this process from before the new image loads or not, and answers
// what it wrote.
std::string ReportFromNewProcess(bool traced, int* status)
{
	return standin::testing::OutputOfChild(
		traced,
		[](int fd) {
			const std::string descriptor = std::to_string(fd);
			execl("/proc/self/exe", "darwinclassic", REPORT_TO, descriptor.c_str(), static_cast<char*>(nullptr));
		},
		status);
}

class DarwinClassic : public ::testing::Test
{
protected:
	void SetUp() override
	{
		_atLoad = ostrid::platform::ProcessQueryCallsSoFar();
		g_host = Host{};
	}

	void TearDown() override
	{
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
		EXPECT_TRUE(g_host.files.empty()) << g_host.files.size() << " path records left";
	}

	ostrid::platform::ProcessQueryCalls _atLoad{};
};

// The kernel's process query for this process, {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid}, asked by the debug globals
// at load and by nothing the library does afterwards: this console has no first-report probe.
TEST_F(DarwinClassic, AsksTheKernelForThisProcessOnceAtLoad)
{
	EXPECT_EQ(_atLoad.count, 1);
	EXPECT_EQ(_atLoad.nameLength, 4u);
	EXPECT_EQ(std::vector<int>(_atLoad.name, _atLoad.name + 4),
			  (std::vector<int>{1, 14, 1, static_cast<int>(getpid())}));

	Table table(HLD_API_VERSION);
	table.general[51] = reinterpret_cast<void*>(&RecordDebugOut);
	std::string hostPath = "/plugins/probe.so";
	ASSERT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &hostPath), 1);
	ASSERT_EQ(hld_main(HLDMAIN_START, nullptr, nullptr, nullptr), 1);
	hld::debugout::ConsoleOutput(OUTPUT::HEADER | OUTPUT::WARNING, "T", 42, FILE_PATH);
	EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(ostrid::platform::ProcessQueryCallsSoFar().count, 1);
}

TEST_F(DarwinClassic, ATracedProcessReportsThroughTheDebugOutputWithTheTimeHeaderAfterTheText)
{
	const std::string pieces = "\\|WARNING: \\|T\\| \\[[0-9]{2}:[0-9]{2}:[0-9]{2} /src/plugins/main\\.cpp L42\\]\\|\n";
	const struct Case
	{
		bool traced;
		std::string report;
	} cases[] = {
		{true, "traced" + pieces},
		{false, "untraced" + pieces},
	};
	for (const Case& c : cases)
	{
		int status = 0;
		const std::string report = ReportFromNewProcess(c.traced, &status);
		EXPECT_TRUE(MatchesWholly(report, c.report)) << "traced " << c.traced << ": " << report;
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "traced " << c.traced << ", status " << status;
	}
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], REPORT_TO) == 0)
		ReportTo(std::atoi(argv[2]));
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
