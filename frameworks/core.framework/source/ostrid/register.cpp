// The core module's records: its "register.cpp" unit, which owns every reference of the library, and the module
// record itself. Built before the other core units, after the plug-in's and the host bridge's.
#include "records.h"

#include "hld_generations.h"
#include "module.h"
#include "startup.h"

namespace ostrid
{

namespace
{
constexpr const hld::generations::Generation& GENERATION = hld::generations::THIS_GENERATION;
constexpr const hld::generations::ChainExport& CHAIN_EXPORT = GENERATION.chainExport;
static_assert(GENERATION.runtime == hld::generations::Runtime::FRAMEWORK,
			  "the core framework belongs to the generations that carry module records");
static_assert(CHAIN_EXPORT.initializerOffset == 32 || CHAIN_EXPORT.initializerOffset == 40,
			  "the host writes the initializer where this generation's record has no word for it");
constexpr Int INITIALIZER_INDEX = (CHAIN_EXPORT.initializerOffset - 32) / 8;
} // namespace

extern "C"
{
	// Its first word is the generation's ABI word, which the host checks before it binds anything.
	__attribute__((visibility("default")))
	OstridBinary g_ostrid = {CHAIN_EXPORT.firstWord, nullptr, {nullptr, 0}, {nullptr, nullptr}, {}};
}

Initializer& OstridBinary::InitializerWord()
{
	return initializerWords[INITIALIZER_INDEX];
}

Initializer OstridBinary::GetInitializer() const
{
	return initializerWords[INITIALIZER_INDEX];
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
				 FRAMEWORK_MODULE_FLAGS, 0, nullptr, 0),
	 0);
BinaryIdRelease g_binaryIdRelease;
const int g_startupHooksRun = (RunStartupHooks(), 0);

} // namespace

} // namespace ostrid
