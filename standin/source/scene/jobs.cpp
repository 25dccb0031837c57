/*
 * Gives plug-ins the host's job services: reference counting, cancellation, job names and one
 * queue whose jobs run on the GUI thread. Enqueue takes a reference to the job and appends it to
 * the waiting list under the mutex. Pump, on the GUI thread only, swaps the whole list out, runs
 * each job that is not cancelled through its record's Run entry, logs its name as run or skipped,
 * and drops the queue's reference. Cancellation is one bit of the record's host word, changed
 * atomically. DropJobsOf and ResetQueue empty the list without running anything, and
 * RegisterJobMethods binds the entries into the thread-service tables.
 */
#include "jobs.h"

#include "datatypes.h"
#include "dispatch.h"
#include "threads.h"
#include "trace.h"

#include <deque>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace standin
{

using namespace ostrid;

namespace jobs
{

namespace
{

// Bit of the host word: the job was cancelled.
constexpr UInt64 CANCELLED = 1;

// The main-thread queue lives as long as the process: its counter is persistent, so the references plug-ins take
// and drop never end it.
struct QueueBlock
{
	// The handle given out is the address of `queue`, so this counter sits in the word just before
	// that handle.
	UInt64 counter = PERSISTENT_COUNTER;
	UInt64 queue = 0;
};
QueueBlock g_mainQueue;

JobQueueObject* MainQueue()
{
	// Enqueue compares against this exact address, so no other pointer is ever taken as a queue.
	return reinterpret_cast<JobQueueObject*>(&g_mainQueue.queue);
}

// Each job in `waiting` holds one reference taken by Enqueue; `held` stops Pump; `run` and
// `skipped` keep names for the tests to read.
struct State
{
	std::mutex mutex;
	std::deque<JobObject*> waiting;
	bool held = false;
	std::vector<std::string> run;
	std::vector<std::string> skipped;
};

State& state()
{
	// Allocated once and never destroyed, so calls made while the process exits still find a live
	// mutex.
	static State* s = new State;
	return *s;
}

JobRecord* RecordOf(const JobObject* job)
{
	// A job object starts with its JobRecord, so the same address serves as both.
	return reinterpret_cast<JobRecord*>(const_cast<JobObject*>(job));
}

std::string NameOf(const JobObject* job)
{
	// The name comes from the record's GetName entry; a null name becomes the empty string.
	const Char* name = jobentry::GetName::Of(RecordOf(job))(job);
	return name != nullptr ? name : "";
}

// Drops one reference; the last ends the job through its own Release entry.
void Drop(JobObject* job)
{
	if (DropReference(job))
		jobentry::Release::Of(RecordOf(job))(job);
}

} // namespace

bool IsCancelled(const JobRecord* job)
{
	// The acquire load pairs with the acq_rel updates in SetCancelled, so a thread that sees the
	// bit also sees what was written before the cancel.
	return (__atomic_load_n(&job->hostWord, __ATOMIC_ACQUIRE) & CANCELLED) != 0;
}

void SetCancelled(JobRecord* job, bool cancelled)
{
	// Only the CANCELLED bit changes; any other bits of the host word stay as they are.
	if (cancelled)
		__atomic_fetch_or(&job->hostWord, CANCELLED, __ATOMIC_ACQ_REL);
	else
		__atomic_fetch_and(&job->hostWord, ~CANCELLED, __ATOMIC_ACQ_REL);
}

bool OnGuiThread()
{
	// On Linux the main thread's thread id equals the process id.
	return gettid() == getpid();
}

int Pump()
{
	if (!OnGuiThread())
		return 0;
	std::deque<JobObject*> due;
	{
		std::lock_guard lock(state().mutex);
		if (state().held)
			return 0;
		// The whole list is swapped out under the lock and run with the lock released. A job that
		// enqueues while it runs therefore lands in the new, empty list and waits for the next
		// pump, and it cannot deadlock on the mutex.
		due.swap(state().waiting);
	}
	int count = 0;
	for (JobObject* job : due)
	{
		const std::string name = NameOf(job);
		// Cancellation is read once, before the run, so a job cancelled while it runs is still
		// listed as run.
		const bool cancelled = IsCancelled(RecordOf(job));
		if (!cancelled)
		{
			trace::Log("host: main thread runs job \"%s\"", name.c_str());
			const ErrorWord error = jobentry::Run::Of(RecordOf(job))(job);
			if (error != nullptr)
				trace::Log("host: job \"%s\" failed", name.c_str());
			// Failed jobs count as run; skipped jobs are not counted.
			++count;
		}
		{
			std::lock_guard lock(state().mutex);
			(cancelled ? state().skipped : state().run).push_back(name);
		}
		// The queue's reference is dropped whether the job ran or was skipped, and this may end
		// the job.
		Drop(job);
	}
	return count;
}

void HoldQueue(bool hold)
{
	std::lock_guard lock(state().mutex);
	state().held = hold;
}

int Waiting()
{
	std::lock_guard lock(state().mutex);
	return static_cast<int>(state().waiting.size());
}

std::vector<std::string> JobsRun()
{
	std::lock_guard lock(state().mutex);
	return state().run;
}

std::vector<std::string> JobsSkipped()
{
	std::lock_guard lock(state().mutex);
	return state().skipped;
}

int DropJobsOf(const void* address)
{
	const auto baseOf = [](const void* p) -> const void* {
		Dl_info info{};
		// Answers the base address of the loaded object that holds `p`, or null when no loaded
		// object holds it.
		return dladdr(p, &info) != 0 ? info.dli_fbase : nullptr;
	};
	const void* library = baseOf(address);
	if (library == nullptr)
		return 0;
	std::deque<JobObject*> dropped;
	{
		std::lock_guard lock(state().mutex);
		std::deque<JobObject*> kept;
		for (JobObject* job : state().waiting)
			(baseOf(RecordOf(job)->entries) == library ? dropped : kept).push_back(job);
		state().waiting.swap(kept);
	}
	// The drops happen outside the lock, so a Release entry that reaches the queue does not block
	// on the non-recursive mutex.
	for (JobObject* job : dropped)
	{
		trace::Log("host: job \"%s\" dropped with its library", NameOf(job).c_str());
		Drop(job);
	}
	return static_cast<int>(dropped.size());
}

void ResetQueue()
{
	std::deque<JobObject*> dropped;
	{
		std::lock_guard lock(state().mutex);
		dropped.swap(state().waiting);
		state().held = false;
		state().run.clear();
		state().skipped.clear();
	}
	for (JobObject* job : dropped)
		Drop(job);
}

} // namespace jobs

namespace
{

// 0 for the GUI thread, which must not wait for jobs; 1 for any other.
Int32 GetCurrentThreadType()
{
	return jobs::OnGuiThread() ? 0 : 1;
}

void AddJobReference(const JobObject* job)
{
	// A null job is ignored here and in RemoveJobReference.
	if (job != nullptr)
		AddReference(job);
}

void RemoveJobReference(const JobObject* job)
{
	if (job != nullptr)
		jobs::Drop(const_cast<JobObject*>(job));
}

void Cancel(JobObject* job)
{
	if (job == nullptr)
		return;
	jobs::SetCancelled(jobs::RecordOf(job), true);
	// A thread is a job: one waiting for the clock stops.
	jobs::WakePolls();
}

Bool IsCancelled(const JobObject* job)
{
	return job != nullptr && jobs::IsCancelled(jobs::RecordOf(job));
}

const Char* GetJobName(const JobObject* job)
{
	return job != nullptr ? jobentry::GetName::Of(jobs::RecordOf(job))(job) : nullptr;
}

JobQueueObject* GetMainThreadQueue()
{
	return jobs::MainQueue();
}

// The stand-in has one queue, the main thread's; the queue holds a reference of its own until the job has run or
// been dropped.
ErrorWord Enqueue(JobObject* job, JobQueueObject* queue)
{
	// Any queue other than the main one is refused with an illegal-argument error, and no
	// reference is taken.
	if (job == nullptr || queue != jobs::MainQueue())
		return datatypes::CurrentError("net.ostrid.interface.illegalargumenterror");
	// The reference is taken before the job becomes visible on the list. The name is read before
	// locking, so the plug-in's GetName runs outside the mutex.
	AddReference(job);
	const std::string name = jobs::NameOf(job);
	trace::Log("host: job \"%s\" queued for the main thread", name.c_str());
	std::lock_guard lock(jobs::state().mutex);
	jobs::state().waiting.push_back(job);
	return nullptr;
}

} // namespace

void RegisterJobMethods()
{
	STANDIN_IMPLEMENT(ThreadServices, GetCurrentThreadType, GetCurrentThreadType);
	STANDIN_IMPLEMENT(ThreadServices, AddJobReference, AddJobReference);
	STANDIN_IMPLEMENT(ThreadServices, RemoveJobReference, RemoveJobReference);
	STANDIN_IMPLEMENT(ThreadServices, Cancel, Cancel);
	STANDIN_IMPLEMENT(ThreadServices, IsCancelled, IsCancelled);
	STANDIN_IMPLEMENT(ThreadServices, GetJobName, GetJobName);
	STANDIN_IMPLEMENT(ThreadServices, Enqueue, Enqueue);
	STANDIN_IMPLEMENT(JobQueue, GetMainThreadQueue, GetMainThreadQueue);
}

} // namespace standin
