#include "threads.h"

#include "dispatch.h"
#include "jobs.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "tables.h"
#include "trace.h"

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace standin
{

using namespace ostrid;

namespace jobs
{

namespace
{

std::atomic<long long> g_polls{0};
// The poll count from which the break test answers true; 0 while disarmed.
std::atomic<long long> g_breakAt{0};
std::atomic<int> g_running{0};
std::mutex g_mutex;
std::vector<std::string> g_started;

} // namespace

void BreakAfterPolls(long long n)
{
	g_breakAt = n > 0 ? g_polls.load() + n : 0;
}

long long Polls()
{
	return g_polls;
}

int RunningThreads()
{
	return g_running;
}

std::vector<std::string> StartedThreads()
{
	std::lock_guard lock(g_mutex);
	return g_started;
}

void Reset()
{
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
	thread->SetCancelled(true);
	if (wait)
		thread->Join();
}

// Waits until the thread's body has returned, without asking it to stop; the stand-in does not read the value.
void Wait(BaseThread* handle, Int32)
{
	if (handle != nullptr)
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
	try
	{
		++jobs::g_running;
		thread->worker = std::thread(
			[thread]
			{
				thread->run(thread->object);
				--jobs::g_running;
			});
	}
	catch (const std::system_error&)
	{
		--jobs::g_running;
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
	return handle != nullptr && ThreadOf(handle)->Cancelled();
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
