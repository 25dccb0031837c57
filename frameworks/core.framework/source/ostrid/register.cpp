// The core module's records: its "register.cpp" unit, which owns every reference of the library, and the module
// record itself. Built before the other core units, after the plug-in's and the host bridge's.
#include "records.h"

#include "module.h"
#include "startup.h"

namespace ostrid
{

extern "C"
{
	__attribute__((visibility("default"))) OstridBinary g_ostrid = {FRAMEWORK_ABI, nullptr, {nullptr, 0}, 0, nullptr, {}};
}

TranslationUnit g_coreRegisterUnit;
ModuleDefinition g_coreModule;

namespace
{

// Releases the identifier of g_ostrid when the library is unloaded.
struct BinaryIdRelease
{
	~BinaryIdRelease() { ReleaseIdWords(g_ostrid.id); }
};

const int g_coreModuleBuilt =
	(BuildModule(g_coreModule, g_coreRegisterUnit, "net.ostrid.core.framework",
				 EntityBase::FLAGS::FRAMEWORK | EntityBase::FLAGS::PUBLIC, 0, nullptr, 0),
	 0);
BinaryIdRelease g_binaryIdRelease;
const int g_startupHooksRun = (RunStartupHooks(), 0);

} // namespace

} // namespace ostrid
