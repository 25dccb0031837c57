/*
 * Records what plug-ins write through the host's system interface and default logger, keeping
 * console lines and logger lines in lists shared under one mutex for tests to read or clear.
 * Either kind can also be echoed to standard error. RegisterConsoleMethods binds the console,
 * output-type and logger-write entries. LoggerOfDeclaration hands out the one process-long logger
 * for its id.
 */
#include "hostconsole.h"

#include "dispatch.h"
#include "hoststrings.h"
#include "ostrid/refcount.h"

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
std::vector<std::string> g_loggerLines;
} // namespace

std::vector<std::string> LoggerLines()
{
	std::lock_guard lock(g_mutex);
	return g_loggerLines;
}

std::vector<std::string> Lines()
{
	std::lock_guard lock(g_mutex);
	return g_lines;
}

void Clear()
{
	std::lock_guard lock(g_mutex);
	g_lines.clear();
	g_loggerLines.clear();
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

void ConsoleOutput(const ostrid::Char* line, const ostrid::SourceLocation&)
{
	if (line == nullptr)
		return;
	// The echo happens before the lock is taken, so lines echoed from several threads may reach
	// standard error in a different order than g_lines keeps. No newline is added, because the
	// line carries its own.
	if (console::g_echo)
		std::fprintf(stderr, "%s", line);
	std::lock_guard lock(console::g_mutex);
	console::g_lines.emplace_back(line);
}

// The default logger: a host object that lives as long as the process.
struct HostLogger
{
	ostrid::UInt64 counter = ostrid::PERSISTENT_COUNTER;
	const void* table = nullptr;
};
HostLogger g_defaultLogger;

ostrid::ErrorWord LoggerWrite(ostrid::ObjectInstance*, ostrid::Int32 audience, const ostrid::StringObject* text,
							  const ostrid::SourceLocation&, ostrid::Int32 meta)
{
	// For example, audience 2, meta 0 and text "hi" give "2 0: hi".
	const std::string line = std::to_string(audience) + " " + std::to_string(meta) + ": " + TextOf(text);
	if (console::g_echo)
		std::fprintf(stderr, "logger: %s\n", line.c_str());
	std::lock_guard lock(console::g_mutex);
	console::g_loggerLines.push_back(line);
	return nullptr;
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
	STANDIN_IMPLEMENT(Logger, Write, LoggerWrite);
}

const ostrid::ObjectInstance* LoggerOfDeclaration(const std::string& declarationId)
{
	if (declarationId != "net.ostrid.core.logger.default")
		return nullptr;
	// The instance pointer is the address of the table field, so the persistent counter lies just
	// before it.
	return reinterpret_cast<const ostrid::ObjectInstance*>(&g_defaultLogger.table);
}

} // namespace standin
