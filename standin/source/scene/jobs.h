// The host's job system as plug-ins reach it through the thread services: jobs (a plug-in's own, which begin with
// the framework's job record, and the host's threads, which begin with one too), their references and cancellation,
// and the main-thread queue, whose jobs run on the GUI thread when that thread pumps. Tests can hold the queue and
// release it, and read which jobs ran.
#pragma once

#include "ostrid/job.h"

#include <string>
#include <vector>

namespace standin::jobs
{

// The host's state of a job, kept in the job record's host word.
bool IsCancelled(const ostrid::JobRecord* job);
void SetCancelled(ostrid::JobRecord* job, bool cancelled);

// True on the GUI thread: the process's main thread, where the host delivers GUI messages.
bool OnGuiThread();

// Runs the jobs waiting on the main-thread queue, in the order they were put there, each once; a cancelled job is
// dropped unrun. Jobs put on the queue while it runs wait for the next pump. Does nothing off the GUI thread or while
// the queue is held. Answers the count of jobs run.
int Pump();

// While held, a pump runs nothing and the jobs wait.
void HoldQueue(bool hold);
// Jobs waiting on the main-thread queue.
int Waiting();
// The names of the jobs run so far, in order; and those dropped because they were cancelled.
std::vector<std::string> JobsRun();
std::vector<std::string> JobsSkipped();

// Drops, unrun, the waiting jobs whose entries lie in the loaded object that holds `address`: a library about to be
// unloaded, whose jobs must lose the queue's reference while their code is still there. Answers how many.
int DropJobsOf(const void* address);

// Drops the jobs still waiting (each loses the queue's reference, unrun), releases the hold and forgets the names.
void ResetQueue();

} // namespace standin::jobs
