// The Linux sides of the program's output and application.
#pragma once

#include "bridge.h"

namespace pasteboard_bridge
{

// Output to a descriptor (standard output in the program), reports to standard error. The descriptor is written as
// it is, never reopened by name: reopening "/dev/stdout" would truncate a file that standard output appends to.
class DescriptorOutput final : public Output
{
public:
	explicit DescriptorOutput(int fd) : _fd(fd) {}
	Failure Write(std::string_view bytes) override;
	void Report(std::string_view line) override;

private:
	int _fd;
};

// The application without a window system: the delegate hears that launching finished, then the program waits for
// SIGINT or SIGTERM, the platform's quit, and answers 0.
class LinuxApplication final : public Application
{
public:
	explicit LinuxApplication(AppDelegate& delegate) : _delegate(delegate) {}
	int Run(int argc, char** argv) override;

private:
	AppDelegate& _delegate;
};

} // namespace pasteboard_bridge
