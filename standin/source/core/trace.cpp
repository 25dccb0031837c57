/*
 * Holds a process-wide tracing switch and, while it is on, formats each message and writes it to
 * standard error as one line starting "trace: ".
 */
#include "trace.h"

#include <atomic>
#include <cstdio>

namespace standin::trace
{

namespace
{
std::atomic<bool> g_enabled{false};
}

bool Enabled()
{
	return g_enabled.load(std::memory_order_relaxed);
}

void Enable(bool on)
{
	g_enabled.store(on, std::memory_order_relaxed);
}

void Log(const char* format, ...)
{
	if (!Enabled())
		return;
	char line[1024];
	va_list arguments;
	va_start(arguments, format);
	// Longer messages are cut to 1023 characters.
	std::vsnprintf(line, sizeof(line), format, arguments);
	va_end(arguments);
	std::fprintf(stderr, "trace: %s\n", line);
}

} // namespace standin::trace
