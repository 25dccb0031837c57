/*
 * Scans /proc/self/status line by line for the TracerPid field and parses its decimal value. A
 * missing line leaves the tracer at 0, which answers untraced.
 */
#include "tracer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostrid::platform
{

Bool ProcessIsTraced()
{
	FILE* status = std::fopen("/proc/self/status", "r");
	if (status == nullptr)
		return false;
	char line[256];
	long tracer = 0;
	while (std::fgets(line, sizeof(line), status) != nullptr)
	{
		if (std::strncmp(line, "TracerPid:", 10) == 0)
		{
			tracer = std::strtol(line + 10, nullptr, 10);
			break;
		}
	}
	std::fclose(status);
	return tracer != 0;
}

} // namespace ostrid::platform
