// The macOS layer: the debugger probe asks the kernel for this process's record and reads its traced bit.
#include "ostrid/debugbreak.h"
#include "platform.h"
#include "sysctl.h"

#include <unistd.h>

#include <cstring>

namespace ostrid
{

namespace
{
// The debug-globals unit's copies of the header's Float64 limits, which the macOS compiler builds at load.
struct UnitConstants
{
	Float64 largest;
	Float64 lowest;
	Float64 tolerance;
};
UnitConstants g_unitConstants{};
} // namespace

Bool IsDebuggerAttached()
{
	int name[platform::PROCESS_QUERY_NAME_LENGTH] = {platform::CTL_KERN, platform::KERN_PROC, platform::KERN_PROC_PID,
													 static_cast<int>(getpid())};
	alignas(8) unsigned char record[platform::PROCESS_RECORD_BYTES];
	size_t size = sizeof(record);
	// A query that fails answers "not traced": this is a diagnostic probe, and no report may end the process.
	if (platform::sysctl(name, platform::PROCESS_QUERY_NAME_LENGTH, record, &size, nullptr, 0) != 0)
		return false;
	UInt32 flags = 0;
	std::memcpy(&flags, record + platform::PROCESS_FLAGS_OFFSET, sizeof(flags));
	return (flags & platform::P_TRACED) != 0;
}

void platform::PrepareDebugGlobals()
{
	UInt64 largest = 0x7fefffffffffffff;
	UInt64 lowest = 0xffefffffffffffff;
	std::memcpy(&g_unitConstants.largest, &largest, sizeof(largest));
	std::memcpy(&g_unitConstants.lowest, &lowest, sizeof(lowest));
	g_unitConstants.tolerance = 0.01;
}

} // namespace ostrid
