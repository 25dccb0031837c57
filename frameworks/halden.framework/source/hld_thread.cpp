/*
 * Wraps a host thread for a plug-in object. The constructor hands the host three callbacks and the
 * object's address, and the host calls back through them for the body, the extra break test and
 * the name. TestBreak asks the host first. Unless the legacy flag is set, it then asks the
 * object's TestDBreak and cancels the host job when that reports a break.
 */
#include "hld_thread.h"

#include "ostrid/configuration.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::ThreadServices::reference.header)

namespace hld
{

Bool g_enableLegacyThreadBreak = false;

Bool RegisterLegacyThreadBreakConfiguration()
{
	// The registration's answer is stored back into the flag as well as returned.
	g_enableLegacyThreadBreak = RegisterConfigurationBool(
		"g_enableLegacyThreadBreak", &g_enableLegacyThreadBreak, false, CONFIGURATION_CATEGORY::DEVELOPMENT,
		"Enables the legacy code for TestDBreak /((fallback).");
	return g_enableLegacyThreadBreak;
}

} // namespace hld

namespace
{

// The host hands back the pointer given to Create, which is the HLDThread itself, so the object
// must stay at its address while the thread lives.
void RunThread(void* object)
{
	static_cast<HLDThread*>(object)->Run();
}

ostrid::Bool TestThreadBreak(void* object)
{
	return static_cast<HLDThread*>(object)->TestDBreak();
}

const ostrid::Char* ThreadName(void* object)
{
	return static_cast<HLDThread*>(object)->GetName();
}

} // namespace

HLDThread::HLDThread()
{
	_notOwned = false;
	_thread = hld::ThreadFunctions::Create(&RunThread, &TestThreadBreak, static_cast<void*>(this), &ThreadName);
}

HLDThread::~HLDThread()
{
	if (!_notOwned && _thread != nullptr)
		hld::ThreadFunctions::Free(_thread);
}

ostrid::Bool HLDThread::Start(THREADMODE mode, THREADPRIORITYEX priority)
{
	if (_thread == nullptr)
		return false;
	return hld::ThreadFunctions::Start(_thread, mode, priority, ostrid::Int{0});
}

void HLDThread::End(ostrid::Bool wait)
{
	if (_thread != nullptr)
		hld::ThreadFunctions::End(_thread, wait);
}

void HLDThread::Wait(ostrid::Int32 value)
{
	if (_thread != nullptr)
		hld::ThreadFunctions::Wait(_thread, value);
}

ostrid::Bool HLDThread::TestBreak()
{
	if (hld::ThreadFunctions::TestBreak(_thread))
		return true;
	if (hld::g_enableLegacyThreadBreak)
		return false;
	if (!TestDBreak())
		return false;
	if (_thread != nullptr)
	{
		// The job reference is held across Cancel so that the job stays alive while it is being
		// cancelled.
		auto* job = reinterpret_cast<ostrid::JobObject*>(_thread);
		ostrid::hostif::ThreadServices::AddJobReference(job);
		ostrid::hostif::ThreadServices::Cancel(job);
		ostrid::hostif::ThreadServices::RemoveJobReference(job);
	}
	return true;
}
