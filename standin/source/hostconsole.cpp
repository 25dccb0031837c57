/*
 * Collects every line the framework prints through the system interface's ConsoleOutput into a
 * mutex-guarded list, which tests read with Lines and empty with Clear. Each line can also be
 * echoed to standard error. GetConsoleOutputType answers with whatever mask SetOutputMask last
 * set, 7 until then.
 */
#include "hostconsole.h"

#include "dispatch.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace standin
{

namespace console
{

namespace
{
std::mutex g_mutex;
std::vector<std::string> g_lines;
std::atomic<bool> g_echo{false};
std::atomic<unsigned> g_mask{7};
} // namespace

std::vector<std::string> Lines()
{
	std::lock_guard lock(g_mutex);
	return g_lines;
}

void Clear()
{
	std::lock_guard lock(g_mutex);
	g_lines.clear();
}

void EchoToStandardError(bool on)
{
	g_echo = on;
}

void SetOutputMask(unsigned mask)
{
	g_mask = mask;
}

} // namespace console

namespace
{

// A null line is dropped. The echo is written before the lock is taken, so echoed lines from
// several threads can appear in a different order than the stored ones.
void ConsoleOutput(const ostrid::Char* line, const ostrid::SourceLocation&)
{
	if (line == nullptr)
		return;
	if (console::g_echo)
		std::fprintf(stderr, "%s", line);
	std::lock_guard lock(console::g_mutex);
	console::g_lines.emplace_back(line);
}

ostrid::OUTPUT GetConsoleOutputType()
{
	return static_cast<ostrid::OUTPUT>(console::g_mask.load());
}

} // namespace

void RegisterConsoleMethods()
{
	STANDIN_IMPLEMENT(System, ConsoleOutput, ConsoleOutput);
	STANDIN_IMPLEMENT(System, GetConsoleOutputType, GetConsoleOutputType);
}

} // namespace standin
