// A library whose exported records hold the chain of brokenchain.h, built at load as a library's records are, with
// the corruption BROKEN_CASE names (intact without it). Its entry point answers every message as a plug-in that
// starts would, so that the host's refusal can only come from the records.
#include "brokenchain.h"

#ifdef BROKEN_CASE
static_assert(brokenchain::IndexOf(BROKEN_CASE) >= 0, "BROKEN_CASE names no case of brokenchain.h");
#endif

namespace ostrid
{
OstridBinary g_ostrid{};
}

namespace
{

brokenchain::Chain g_chain;

const bool g_built = [] {
	brokenchain::Build(g_chain, ostrid::g_ostrid);
	// Nothing here would hand the host's interned ids back at unload, so the library asks for none.
	g_chain.modules[1].internedIds = nullptr;
#ifdef BROKEN_CASE
	brokenchain::CASES[brokenchain::IndexOf(BROKEN_CASE)].corrupt(g_chain);
#endif
	return true;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) int hld_main(int message, void*, void*, void*)
{
	// Message 4 asks for the plug-in's version; every other message is answered as done.
	return message == 4 ? 5 : 1;
}
