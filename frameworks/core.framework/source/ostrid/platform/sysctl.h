// The kernel query the macOS builds ask whether the process is traced, for a C library that has none. It answers
// exactly one request, the process record of this process, and refuses every other one with EINVAL, as a query the
// Linux build cannot answer must not pretend to. Its state is constant-initialised, so it serves static initialisers
// of any unit.
#pragma once

#include "ostrid/apibase.h"

#include <cstddef>

namespace ostrid::platform
{

// The one request answered: {CTL_KERN, KERN_PROC, KERN_PROC_PID, getpid()} into a process record.
inline constexpr int CTL_KERN = 1;
inline constexpr int KERN_PROC = 14;
inline constexpr int KERN_PROC_PID = 1;
inline constexpr unsigned PROCESS_QUERY_NAME_LENGTH = 4;

// The kernel's process record: 648 bytes, its 32-bit flags word at byte 32 with P_TRACED while a tracer is attached.
inline constexpr size_t PROCESS_RECORD_BYTES = 648;
inline constexpr size_t PROCESS_FLAGS_OFFSET = 32;
inline constexpr UInt32 P_TRACED = 0x800;

// sysctl(name, nameLength, oldValue, oldLength, newValue, newLength): 0 with the zero-filled record and its flags
// word stored, or -1 with errno set (EINVAL for any other request: another name, a record of another size, a new
// value).
int sysctl(int* name, unsigned nameLength, void* oldValue, size_t* oldLength, void* newValue, size_t newLength);

// Test seam. A forced answer replaces the reading of /proc/self/status (-1 lifts it, 0 untraced, 1 traced); a failure
// armed makes the next call answer -1 with ENOMEM and then disarms.
void ForceProcessQueryAnswer(int traced);
void FailNextProcessQuery();

// Calls so far and the name of the last one (its first four entries, zero where it had fewer).
struct ProcessQueryCalls
{
	Int count;
	unsigned nameLength;
	int name[PROCESS_QUERY_NAME_LENGTH];
};
ProcessQueryCalls ProcessQueryCallsSoFar();
void ResetProcessQueryForTesting();

} // namespace ostrid::platform
