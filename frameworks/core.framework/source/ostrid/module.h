// Building one module's records at load.
#pragma once

#include "records.h"

namespace ostrid
{

inline constexpr const Char* REGISTER_UNIT_NAME = "register.cpp";

// The flags of every framework module's record (not the plug-in's own module, which has none).
inline constexpr UInt32 FRAMEWORK_MODULE_FLAGS = hld::generations::THIS_GENERATION.frameworkModuleFlags;

// Builds the module's "register.cpp" unit, the module record (pushed at the head of g_ostrid's chain) and its
// dependency table.
inline void BuildModule(ModuleDefinition& module, TranslationUnit& registerUnit, const Char* moduleId,
						UInt32 moduleFlags, UInt32 unitFlags, const LiteralId* dependencies, UInt64 dependencyCount)
{
	TranslationUnit::Construct(registerUnit, module, REGISTER_UNIT_NAME,
							   EntityBase::FLAGS::REGISTRATION_UNIT | unitFlags);
	ModuleDefinition::Construct(module, moduleId, &registerUnit, moduleFlags, g_ostrid);
	if (dependencies != nullptr)
		ModuleDefinition::SetDependencies(module, dependencies, dependencyCount);
}

} // namespace ostrid

// The plug-in's own module: its id and the frameworks it depends on. One use per plug-in library, in the source
// file that the library lists first (its register.cpp). Its other source files name the record in
// OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module).
namespace ostrid_plugin_module
{
extern ::ostrid::ModuleDefinition g_module;
}
// A bridge-only build carries no module records: the plug-in's module is its host-table entry point alone.
#if HLD_BRIDGE_ONLY
#define OSTRID_PLUGIN_MODULE(moduleId, ...)
#else
#define OSTRID_PLUGIN_MODULE(moduleId, ...)                                                                           \
	namespace ostrid_plugin_module                                                                                   \
	{                                                                                                                \
	::ostrid::TranslationUnit g_registerUnit;                                                                        \
	::ostrid::ModuleDefinition g_module;                                                                             \
	const ::ostrid::LiteralId g_dependencies[] = {__VA_ARGS__};                                                      \
	const int g_built = (::ostrid::BuildModule(g_module, g_registerUnit, moduleId, 0,                                \
											   ::ostrid::EntityBase::FLAGS::FRAMEWORK_REGISTRATION, g_dependencies,  \
											   sizeof(g_dependencies) / sizeof(g_dependencies[0])),                  \
						 0);                                                                                         \
	}
#endif

// An identifier the framework uses as an attribute or option name: a global InternedId and its node on the core
// module's interned-id list. The host interns the text into it when it binds the module; the InternedId's own
// destructor lets go of it when the library is unloaded.
#define OSTRID_INTERNED_ID(variable, text)                                                                             \
	::ostrid::InternedId variable;                                                                                   \
	namespace                                                                                                        \
	{                                                                                                                \
	::ostrid::InternedIdInitializer variable##Initializer;                                                           \
	const int variable##Linked = (::ostrid::InternedIdInitializer::Construct(variable##Initializer,                  \
																			 variable.BlockSlot(), text,             \
																			 ::ostrid::g_coreModule),                \
								  0);                                                                                \
	}

// The host-interface references and declarations a unit's code names, each recorded on the unit (made with
// OSTRID_TRANSLATION_UNIT above it) as a usage node with the header that declares it. One use per source file. A
// bridge-only build records none, as it records no unit.
#if HLD_BRIDGE_ONLY
#define OSTRID_UNIT_USES(headerPath, ...)
#else
#define OSTRID_UNIT_USES(headerPath, ...)                                                                             \
	namespace                                                                                                        \
	{                                                                                                                \
	const ::ostrid::EntityHeader* const g_usedEntities[] = {__VA_ARGS__};                                            \
	::ostrid::EntityUsage g_usages[sizeof(g_usedEntities) / sizeof(g_usedEntities[0])];                              \
	const int g_usagesBuilt =                                                                                        \
		(::ostrid::EntityUsage::ConstructAll(g_usages, g_usedEntities,                                               \
											 sizeof(g_usedEntities) / sizeof(g_usedEntities[0]), &g_translationUnit, \
											 headerPath),                                                            \
		 0);                                                                                                         \
	}
#endif
