/*
 * Prints a critical "out of memory" console line at the hash-map source location, then calls
 * DebugStop.
 */
#include "collections.h"

#include "console.h"
#include "debugbreak.h"

namespace ostrid
{

void ReportCriticalError(ErrorWord)
{
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "out of memory", LOCATION_HASHMAP.line, LOCATION_HASHMAP.file);
	DebugStop();
}

} // namespace ostrid
