/*
 * Builds the file pasteboard from the environment, an output on standard output and the
 * application, then returns the bridge's status.
 */
#include "bridge.h"
#include "filepasteboard.h"
#include "linuxplatform.h"

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
	using namespace pasteboard_bridge;
	FilePasteboard pasteboard(StorePath([](const char* name) { return std::getenv(name); }));
	DescriptorOutput output(STDOUT_FILENO);
	AppDelegate delegate;
	LinuxApplication application(delegate);
	return RunBridge({argv, static_cast<size_t>(argc)}, pasteboard, output, application);
}
