#include "threads.h"

#include "dispatch.h"
#include "jobs.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "tables.h"
#include "trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace standin
{

using namespace ostrid;

namespace
{

struct HostThread;
// Whether every thread that keeps to the clock has ended or waits for a later time (the clock's mutex held).
bool Settled();

} // namespace

namespace jobs
{

namespace
{

std::atomic<long long> g_polls{0};
// The poll count from which the break test answers true; 0 while disarmed.
std::atomic<long long> g_breakAt{0};
std::mutex g_mutex;
std::vector<std::string> g_started;

// The host's simulated clock and the threads that keep to it.
struct Clock
{
	std::mutex mutex;
	std::condition_variable changed;
	int pacing = 0; // BeginPacing calls not yet ended
	int free = 0;	// RunFreely calls not yet ended
	long long now = 0;
	int running = 0;						// paced threads whose body runs
	std::vector<const HostThread*> waiting; // of them, those in a poll that waits for the clock
};

Clock& clock()
{
	static Clock c;
	return c;
}

} // namespace

void BreakAfterPolls(long long n)
{
	g_breakAt = n > 0 ? g_polls.load() + n : 0;
}

long long Polls()
{
	return g_polls;
}

void BeginPacing()
{
	std::lock_guard lock(clock().mutex);
	++clock().pacing;
}

void EndPacing()
{
	{
		std::lock_guard lock(clock().mutex);
		--clock().pacing;
	}
	clock().changed.notify_all();
}

void RunFreely(bool on)
{
	{
		std::lock_guard lock(clock().mutex);
		clock().free += on ? 1 : -1;
	}
	clock().changed.notify_all();
}

void WakePolls()
{
	// Through the mutex, so that a thread about to wait sees the change or gets the notice.
	{
		std::lock_guard lock(clock().mutex);
	}
	clock().changed.notify_all();
}

bool PassTime(long long ms)
{
	Clock& c = clock();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
	{
		std::lock_guard lock(c.mutex);
		c.now += ms;
	}
	c.changed.notify_all();
	for (;;)
	{
		{
			std::unique_lock lock(c.mutex);
			if (Settled())
				break;
		}
		// A thread may wait for a job of the GUI thread's before it polls again.
		if (Pump() > 0)
			continue;
		std::unique_lock lock(c.mutex);
		// Woken as soon as a thread waits or ends; the timeout only lets queued jobs run.
		if (!c.changed.wait_for(lock, std::chrono::milliseconds(1), Settled)
			&& std::chrono::steady_clock::now() >= deadline)
		{
			trace::Log("host: a thread neither ended nor polled its break in %lld ms", PATIENCE_MS);
			return false;
		}
	}
	Pump();
	return true;
}

std::vector<std::string> StartedThreads()
{
	std::lock_guard lock(g_mutex);
	return g_started;
}

void Reset()
{
	{
		std::lock_guard lock(clock().mutex);
		clock().now = 0;
	}
	g_breakAt = 0;
	g_polls = 0;
	std::lock_guard lock(g_mutex);
	g_started.clear();
}

} // namespace jobs

namespace
{

using RunCallback = void (*)(void*);
using BreakCallback = Bool (*)(void*);
using NameCallback = const Char* (*)(void*);

constexpr Int32 MODE_SYNCHRONOUS = 0;

// A host thread is a job: a counted host object that begins with a job record, so that the thread services reference
// and cancel it as they do any job (jobs.cpp). Its owner's reference goes with Free, which ends and joins the thread
// first, so the thread never drops the last reference while it runs.
struct HostThread : JobRecord
{
	RunCallback run;
	BreakCallback testBreak; // kept for the host; its own break test does not ask the plug-in
	void* object;
	NameCallback name;
	std::thread worker;
	// Kept to the clock (started while pacing), and since when it runs freely (waited for); guarded by the clock.
	bool paced = false;
	bool released = false;
	long long at = 0; // the clock's time of its last poll

	HostThread(RunCallback r, BreakCallback b, void* o, NameCallback n);

	void Join()
	{
		if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
			worker.join();
	}
	bool Cancelled() const { return jobs::IsCancelled(this); }
	void SetCancelled(bool cancelled) { jobs::SetCancelled(this, cancelled); }
};

HostThread* ThreadOf(const void* handle)
{
	return static_cast<HostThread*>(const_cast<void*>(handle));
}

// The host thread whose body runs on this thread, if any.
thread_local HostThread* t_current = nullptr;

// Whether the thread's polls wait for the clock now (the clock's mutex held).
bool KeepsToClock(const HostThread* thread)
{
	const jobs::Clock& c = jobs::clock();
	return thread->paced && !thread->released && c.pacing > 0 && c.free == 0 && !thread->Cancelled();
}

// One poll on the thread itself: its time moves on, and it waits until the clock has come that far.
void KeepTime(HostThread* thread)
{
	jobs::Clock& c = jobs::clock();
	std::unique_lock lock(c.mutex);
	if (!thread->paced)
		return;
	thread->at += jobs::POLL_MS;
	if (!KeepsToClock(thread) || thread->at <= c.now)
		return;
	c.waiting.push_back(thread);
	c.changed.notify_all();
	c.changed.wait(lock, [&] { return !KeepsToClock(thread) || thread->at <= c.now; });
	std::erase(c.waiting, thread);
}

bool Settled()
{
	const jobs::Clock& c = jobs::clock();
	// A thread the clock has just reached stays listed until it runs again; it no longer counts as waiting.
	return c.running == std::count_if(c.waiting.begin(), c.waiting.end(), [&](const HostThread* thread) {
			   return KeepsToClock(thread) && thread->at > c.now;
		   });
}

// A thread waited for or stopped runs freely from now on.
void LetRunFreely(HostThread* thread, bool cancel)
{
	{
		std::lock_guard lock(jobs::clock().mutex);
		thread->released = true;
		if (cancel)
			thread->SetCancelled(true);
	}
	jobs::clock().changed.notify_all();
}

void Destroy(JobObject* job)
{
	HostThread* thread = ThreadOf(job);
	thread->Join();
	thread->~HostThread();
	memory::Release(thread);
}

void Release(HostThread* thread)
{
	if (DropReference(thread))
		Destroy(reinterpret_cast<JobObject*>(thread));
}

// The job entries of a host thread: its body, its end, its name.
struct ThreadJob
{
	static ErrorWord Run(JobObject* job)
	{
		ThreadOf(job)->run(ThreadOf(job)->object);
		return nullptr;
	}

	static void Release(JobObject* job) { Destroy(job); }

	static const Char* GetName(const JobObject* job)
	{
		const HostThread* thread = ThreadOf(job);
		return thread->name != nullptr ? thread->name(thread->object) : nullptr;
	}
};

HostThread::HostThread(RunCallback r, BreakCallback b, void* o, NameCallback n)
	: JobRecord{JobEntriesOf<ThreadJob>(), 0}, run(r), testBreak(b), object(o), name(n)
{
}

BaseThread* Create(RunCallback run, BreakCallback testBreak, void* object, NameCallback name)
{
	if (run == nullptr)
		return nullptr;
	const SourceLocation location{"stand-in thread", 0, nullptr};
	void* block = memory::Allocate(sizeof(HostThread), false, &location);
	if (block == nullptr)
		return nullptr;
	SetCounter(block, REFERENCE_UNIT);
	return reinterpret_cast<BaseThread*>(new (block) HostThread(run, testBreak, object, name));
}

void End(BaseThread* handle, Bool wait)
{
	if (handle == nullptr)
		return;
	HostThread* thread = ThreadOf(handle);
	LetRunFreely(thread, true);
	if (wait)
		thread->Join();
}

// Waits until the thread's body has returned, without asking it to stop; the stand-in does not read the value.
void Wait(BaseThread* handle, Int32)
{
	if (handle == nullptr)
		return;
	LetRunFreely(ThreadOf(handle), false);
	ThreadOf(handle)->Join();
}

void Free(BaseThread* handle)
{
	if (handle == nullptr)
		return;
	End(handle, true);
	Release(ThreadOf(handle));
}

// Synchronous mode runs the body on the caller's thread; every other mode on a thread of its own.
Bool Start(BaseThread* handle, Int32 mode, Int32, Int)
{
	if (handle == nullptr)
		return false;
	HostThread* thread = ThreadOf(handle);
	thread->Join();
	thread->SetCancelled(false);
	const Char* name = thread->name != nullptr ? thread->name(thread->object) : nullptr;
	{
		std::lock_guard lock(jobs::g_mutex);
		jobs::g_started.emplace_back(name != nullptr ? name : "");
	}
	trace::Log("host: thread \"%s\" starts", name != nullptr ? name : "");
	if (mode == MODE_SYNCHRONOUS)
	{
		thread->run(thread->object);
		return true;
	}
	jobs::Clock& c = jobs::clock();
	{
		std::lock_guard lock(c.mutex);
		thread->paced = c.pacing > 0;
		thread->released = false;
		thread->at = c.now;
		if (thread->paced)
			++c.running;
	}
	// Its end, once the body returned or never ran.
	const auto ended = [thread] {
		{
			std::lock_guard lock(jobs::clock().mutex);
			if (thread->paced)
				--jobs::clock().running;
		}
		jobs::clock().changed.notify_all();
	};
	try
	{
		thread->worker = std::thread([thread, ended] {
			t_current = thread;
			thread->run(thread->object);
			t_current = nullptr;
			ended();
		});
	}
	catch (const std::system_error&)
	{
		ended();
		return false;
	}
	return true;
}

Bool TestBreak(BaseThread* handle)
{
	const long long poll = ++jobs::g_polls;
	const long long breakAt = jobs::g_breakAt;
	if (breakAt != 0 && poll >= breakAt)
		return true;
	if (handle == nullptr)
		return false;
	// Only the thread's own polls keep to the clock: the GUI thread never waits for it here.
	if (t_current == ThreadOf(handle))
		KeepTime(ThreadOf(handle));
	return ThreadOf(handle)->Cancelled();
}

} // namespace

BaseThread* jobs::NewIdleThread()
{
	return Create([](void*) {}, nullptr, nullptr, nullptr);
}

void jobs::FreeIdleThread(BaseThread* thread)
{
	Free(thread);
}

bool jobs::TestBreakOf(BaseThread* thread)
{
	return TestBreak(thread);
}

void RegisterThreadEntries()
{
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, Create, Create);
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, Start, Start);
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, End, End);
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, Wait, Wait);
	STANDIN_IMPLEMENT_ENTRY(ThreadFunctions, TestBreak, TestBreak);
}

} // namespace standin
