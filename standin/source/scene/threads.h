// The host's threads as plug-ins reach them through the HLDOS thread table, each a job of the job system (jobs.h)
// that the thread services can reference and cancel, and the break test those threads poll. A test can raise the
// break after a number of polls.
//
// While a modal window runs, the threads started meanwhile keep to the host's simulated clock, which only the window's
// timers move: each poll of the break on such a thread stands for POLL_MS of its work, and a poll whose time is past
// the clock waits until the clock reaches it (or the thread is stopped, waited for, or let run). So what a thread has
// done when a timer fires follows from the count of its polls, never from the machine's speed.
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

// The host time one poll of the break stands for on a thread that keeps to the clock.
inline constexpr long long POLL_MS = 5;
// Threads started from now until the matching EndPacing keep to the clock; calls nest. The last EndPacing lets them
// all run freely.
void BeginPacing();
void EndPacing();
// While a GUI thread waits for the others to finish (the user waits for a window), they run freely; calls nest.
void RunFreely(bool on);
// The clock moves on by `ms`, then the threads that keep to it run until each has ended or polls for a later time
// (the GUI thread runs the jobs they queue meanwhile); then the GUI thread runs the jobs queued so far. A thread that
// does neither within PATIENCE_MS of real time has hung: that is traced, and false answered.
bool PassTime(long long ms);
inline constexpr long long PATIENCE_MS = 10000;
// Lets a thread that waits for the clock see that it was cancelled (by the job services).
void WakePolls();

// A host thread that runs nothing, for host calls that hand a plug-in a thread to poll; null when memory is short.
BaseThread* NewIdleThread();
void FreeIdleThread(BaseThread* thread);
// The thread's break test as a plug-in polls it (one poll).
bool TestBreakOf(BaseThread* thread);

// Disarms the break and forgets the polls and names.
void Reset();

} // namespace standin::jobs
