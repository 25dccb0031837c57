// The host's threads as plug-ins reach them through the HLDOS thread table, each a job of the job system (jobs.h)
// that the thread services can reference and cancel, and the break test those threads poll. A test can raise the
// break after a number of polls.
#pragma once

#include "hldos.h"

#include <string>
#include <vector>

namespace standin::jobs
{

// From the n-th poll of the break test on (1: the next poll) every poll answers true, until disarmed with 0.
void BreakAfterPolls(long long n);
// Polls of the break test so far.
long long Polls();

// The names the threads started so far gave, in order.
std::vector<std::string> StartedThreads();
// Threads of their own whose body is running now.
int RunningThreads();

// A host thread that runs nothing, for host calls that hand a plug-in a thread to poll; null when memory is short.
BaseThread* NewIdleThread();
void FreeIdleThread(BaseThread* thread);
// The thread's break test as a plug-in polls it (one poll).
bool TestBreakOf(BaseThread* thread);

// Disarms the break and forgets the polls and names.
void Reset();

} // namespace standin::jobs
