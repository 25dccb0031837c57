#include "linuxplatform.h"

#include "descriptors.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pasteboard_bridge
{

namespace
{

void ReportToStandardError(std::string_view line)
{
	// Nothing is left to tell the user when standard error itself fails.
	(void)WriteAll(STDERR_FILENO, std::string(line) + '\n');
}

} // namespace

Failure DescriptorOutput::Write(std::string_view bytes)
{
	if (const int error = WriteAll(_fd, bytes))
		return std::string("cannot write to standard output: ") + std::strerror(error);
	return std::nullopt;
}

void DescriptorOutput::Report(std::string_view line)
{
	ReportToStandardError(line);
}

int LinuxApplication::Run(int, char**)
{
	// Blocked before the line below goes out, so that a quit sent as soon as it is read is waited for, not fatal.
	sigset_t quit;
	sigemptyset(&quit);
	sigaddset(&quit, SIGINT);
	sigaddset(&quit, SIGTERM);
	sigprocmask(SIG_BLOCK, &quit, nullptr);
	_delegate.applicationDidFinishLaunching();
	ReportToStandardError("pasteboard-bridge: running; quit with Ctrl-C or SIGTERM");
	int signal = 0;
	sigwait(&quit, &signal);
	return 0;
}

} // namespace pasteboard_bridge
