// The host's job system as far as plug-ins reach it: the threads of the HLDOS thread table, each a job of the job
// system that the thread services can reference and cancel, and the break test those threads poll. A test can raise
// the break after a number of polls.
#pragma once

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

// Disarms the break and forgets the polls and names.
void Reset();

} // namespace standin::jobs
