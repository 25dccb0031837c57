#include "hld_helpdelegates.h"

#include "hld_classicmemory.h"
#include "hld_pmain.h"
#include "hldos_generations.h"
#include "ostrid/collections.h"

#include <utility>

static_assert(hld::generations::THIS_GENERATION.freesHelpDelegatesOnEnd,
			  "the help delegates belong to the generations whose entry point frees them");

using ostrid::Int;
using ostrid::Int32;

namespace
{

namespace general = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions;

// The list grows through the host's classic reallocation, so that the host accounts for it and a failure is the
// host's to inject.
struct ClassicAllocator
{
	static void* Alloc(Int size, const ostrid::SourceLocation& location)
	{
		return hld::classicmemory::Alloc(size, location.file, static_cast<Int32>(location.line));
	}
	static void* Realloc(void* block, Int size, const ostrid::SourceLocation&)
	{
		return hld::classicmemory::Realloc(block, size);
	}
	static void Free(void* block) { hld::classicmemory::Free(block); }
};

ostrid::BaseArray<hld::HelpDelegate, 16, ostrid::BASEARRAYFLAGS::NONE, ClassicAllocator> g_helpDelegates;

// The host's help function the dispatcher replaced; null until then. Hooked: the dispatcher was written into the
// entry in this library life, so the last end has an entry to look at.
hld::HelpDelegate g_previousHelpFunction = nullptr;
bool g_hooked = false;

bool HostKeepsDelegates()
{
	return hld::t_HLDOS->version > hld::LAST_VERSION_WITHOUT_HELP_DELEGATES;
}

// The host's help function, as the host reads it: entry 156 of the general table, which the library may write.
void*& HelpFunctionEntry()
{
	return const_cast<void**>(hld::t_HLDOS->GeneralFunctions)[general::ENTRY_HelpFunction];
}

void* Dispatcher()
{
	return reinterpret_cast<void*>(&DispatchHelpDelegates);
}

} // namespace

Int32 RegisterHelpDelegate(Int first, hld::HelpDelegate delegate, Int third, Int fourth)
{
	if (HostKeepsDelegates())
		return general::RegisterHelpDelegate(first, reinterpret_cast<Int>(delegate), third, fourth);
	if (g_helpDelegates.Append(delegate) == nullptr)
		return 0;
	// Installed once: a help function that already is the dispatcher must not become its own fall-through.
	void*& entry = HelpFunctionEntry();
	if (entry != Dispatcher())
	{
		g_previousHelpFunction = reinterpret_cast<hld::HelpDelegate>(entry);
		entry = Dispatcher();
		g_hooked = true;
	}
	return 1;
}

Int32 ShowHelpTopic(Int first, Int second, Int third, Int fourth)
{
	if (HostKeepsDelegates())
		return general::ShowHelpTopic(first, second, third, fourth);
	return general::HelpFunction(first, second, third, fourth);
}

Int32 DispatchHelpDelegates(Int first, Int second, Int third, Int fourth)
{
	for (Int i = 0; i < g_helpDelegates.GetCount(); ++i)
		if (g_helpDelegates[i](first, second, third, fourth) != 0)
			return 1;
	return g_previousHelpFunction != nullptr ? g_previousHelpFunction(first, second, third, fourth) : 0;
}

namespace hld
{

// The host keeps calling its help function after the library is gone: a dispatcher still in the entry is put back
// to the function it replaced. A help function installed over it by another library is that library's to keep, and
// the fall-through stays for the calls that still reach this dispatcher through it.
void FreeHelpDelegates()
{
	g_helpDelegates.Reset();
	if (!std::exchange(g_hooked, false))
		return;
	void*& entry = HelpFunctionEntry();
	if (entry != Dispatcher())
		return;
	entry = reinterpret_cast<void*>(g_previousHelpFunction);
	g_previousHelpFunction = nullptr;
}

} // namespace hld
