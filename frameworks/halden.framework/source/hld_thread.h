// Threads: HLDThread is the base class of a plug-in thread that the host creates and runs; the host calls back into
// the object for the thread body, an extra break test and the thread's name. BaseThread is a host thread as the
// host hands it to plug-in code.
#pragma once

#include "hldos.h"

enum THREADMODE : ostrid::Int32
{
	THREADMODE_DEPRECATED_SYNCHRONOUS = 0,
	THREADMODE_ASYNC = 1,
	THREADMODE_PRIVATE_OPENGL = 3,
};

enum THREADPRIORITYEX : ostrid::Int32
{
	THREADPRIORITYEX_NORMAL = 0,
	THREADPRIORITYEX_ABOVE = 1000,
	THREADPRIORITYEX_BELOW = 1001,
	THREADPRIORITYEX_LOWEST = 1002,
};

class BaseThread
{
public:
	BaseThread() = delete;
	~BaseThread() = delete;

	// The host's break test: true when the thread is asked to stop. Called on the thread itself.
	ostrid::Bool TestBreak() { return hld::ThreadFunctions::TestBreak(this); }
};

class HLDThread
{
public:
	// Asks the host for a thread; without one (the host refused) every operation does nothing.
	HLDThread();
	// Frees the host thread, which ends it first.
	virtual ~HLDThread();
	// One object owns one host thread.
	HLDThread(const HLDThread&) = delete;
	HLDThread& operator=(const HLDThread&) = delete;

	// A further break test, asked after the host's.
	virtual ostrid::Bool TestDBreak() { return false; }
	// The thread body, on the host's thread.
	virtual void Run() = 0;
	virtual const ostrid::Char* GetName() = 0;

	// The host's answer; false without a host thread.
	ostrid::Bool Start(THREADMODE mode = THREADMODE_ASYNC, THREADPRIORITYEX priority = THREADPRIORITYEX_NORMAL);
	void End(ostrid::Bool wait = true);
	void Wait(ostrid::Int32 value);

	// The host's break test, then (unless the legacy break is configured) TestDBreak; a break of TestDBreak cancels
	// the host thread's job, so that the host's own test answers true from then on.
	ostrid::Bool TestBreak();

	BaseThread* Get() const { return _thread; }

private:
	ostrid::Bool _notOwned = false;
	BaseThread* _thread = nullptr;
};

namespace hld
{

// Configuration entry "Enables the legacy code for TestDBreak /((fallback).", default false: TestBreak then asks the
// host only.
extern ostrid::Bool g_enableLegacyThreadBreak;

// Queues the entry for the host, from a static initialiser of the library that offers it; answers the default.
ostrid::Bool RegisterLegacyThreadBreakConfiguration();

} // namespace hld
