// The core module's records: its "register.cpp" unit, which owns every reference of the library, and the module
// record itself. Built before the other core units, after the plug-in's and the host bridge's.
#include "records.h"

#include "hld_generations.h"
#include "module.h"
#include "startup.h"

#include <string_view>

namespace ostrid
{

namespace
{
constexpr const hld::generations::ChainExport& CHAIN_EXPORT = hld::generations::THIS_GENERATION.chainExport;
static_assert(CHAIN_EXPORT.name != nullptr && std::string_view(CHAIN_EXPORT.name) == "g_ostrid",
			  "this generation's libraries head their module chain with another record than g_ostrid");
static_assert(CHAIN_EXPORT.initializerOffset == offsetof(OstridBinary, initializer),
			  "the host writes the initializer where this generation's record has none");
} // namespace

extern "C"
{
	// Its first word is the generation's ABI word, which the host checks before it binds anything.
	__attribute__((visibility("default")))
	OstridBinary g_ostrid = {CHAIN_EXPORT.firstWord, nullptr, {nullptr, 0}, 0, nullptr, {}};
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
