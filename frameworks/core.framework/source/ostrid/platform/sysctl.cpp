/*
 * Implements the process-record query declared in sysctl.h. Each call is first logged in g_calls,
 * and an armed failure is spent next. Only the exact request for this process, with a correctly
 * sized record and no new value, is then answered; the traced bit comes from a forced answer or
 * from /proc.
 */
#include "sysctl.h"

#include "tracer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrid::platform
{

namespace
{

constinit int g_forcedAnswer = -1;
constinit Bool g_failNext = false;
constinit ProcessQueryCalls g_calls{};

Bool AnswersThisProcess(const int* name, unsigned nameLength)
{
	return name != nullptr && nameLength == PROCESS_QUERY_NAME_LENGTH && name[0] == CTL_KERN && name[1] == KERN_PROC
		   && name[2] == KERN_PROC_PID && name[3] == static_cast<int>(getpid());
}

int Refuse(int error)
{
	errno = error;
	return -1;
}

} // namespace

int sysctl(int* name, unsigned nameLength, void* oldValue, size_t* oldLength, void* newValue, size_t newLength)
{
	// Every call is recorded before any check, refused calls included.
	++g_calls.count;
	g_calls.nameLength = nameLength;
	for (unsigned i = 0; i < PROCESS_QUERY_NAME_LENGTH; ++i)
		g_calls.name[i] = name != nullptr && i < nameLength ? name[i] : 0;

	// The armed failure comes before validation, so even a malformed request answers ENOMEM once.
	if (g_failNext)
	{
		g_failNext = false;
		return Refuse(ENOMEM);
	}
	if (!AnswersThisProcess(name, nameLength) || oldValue == nullptr || oldLength == nullptr
		|| *oldLength != PROCESS_RECORD_BYTES || newValue != nullptr || newLength != 0)
		return Refuse(EINVAL);

	// A negative forced answer means none is set, so ProcessIsTraced reads /proc.
	const Bool traced = g_forcedAnswer >= 0 ? g_forcedAnswer != 0 : ProcessIsTraced();
	std::memset(oldValue, 0, PROCESS_RECORD_BYTES);
	const UInt32 flags = traced ? P_TRACED : 0;
	std::memcpy(static_cast<char*>(oldValue) + PROCESS_FLAGS_OFFSET, &flags, sizeof(flags));
	*oldLength = PROCESS_RECORD_BYTES;
	return 0;
}

void ForceProcessQueryAnswer(int traced)
{
	g_forcedAnswer = traced;
}

void FailNextProcessQuery()
{
	g_failNext = true;
}

ProcessQueryCalls ProcessQueryCallsSoFar()
{
	return g_calls;
}

void ResetProcessQueryForTesting()
{
	g_forcedAnswer = -1;
	g_failNext = false;
	g_calls = {};
}

} // namespace ostrid::platform
