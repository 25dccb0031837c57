// The platforms a library can be built for, and what a platform adds to a generation's exports, as data: the build
// reads it (cmake/generation_facts.cpp) to write each generation's and platform's export list. Linux is the default
// platform; the macOS layer differs from it only in its console and debugger probe (platform/*_darwin.cpp), and its
// libraries keep the Windows record layouts like every other build. A bridge-only build of the macOS layer takes its
// probe alone: the spin-lock unit and its delegate belong to the core.
#pragma once

#include "hld_generations.h"

namespace hld::platforms
{

enum class Platform
{
	LINUX,
	DARWIN
};

struct PlatformFacts
{
	Platform platform;
	const char* name;			   // as the build names it: add_halden_plugin(... PLATFORMS <name>...)
	bool
		listedBridgeOnly; // built for every framework generation but only the bridge-only ones BRIDGE_ONLY_BUILDS lists
};

inline constexpr std::array<PlatformFacts, 2> PLATFORMS{{
	{Platform::LINUX, "linux", false},
	{Platform::DARWIN, "darwin", true},
}};

// A bridge-only generation a listedBridgeOnly platform is built for: the macOS layer serves the two generations whose
// plug-ins were made for macOS as well.
struct BridgeOnlyBuild
{
	Platform platform;
	ostrid::Int32 floor;
};

inline constexpr std::array<BridgeOnlyBuild, 2> BRIDGE_ONLY_BUILDS{{
	{Platform::DARWIN, 17000},
	{Platform::DARWIN, 15000},
}};

// Whether a library of this generation can be built for this platform.
constexpr bool IsBuiltFor(const PlatformFacts& platform, const generations::Generation& generation)
{
	if (!platform.listedBridgeOnly || generation.runtime == generations::Runtime::FRAMEWORK)
		return true;
	for (const BridgeOnlyBuild& build : BRIDGE_ONLY_BUILDS)
		if (build.platform == platform.platform && build.floor == generation.floor)
			return true;
	return false;
}

// A data symbol a platform's libraries of one generation export besides hld_main and the chain export.
struct AddedExport
{
	Platform platform;
	ostrid::Int32 floor;
	const char* name;
};

// The delegate the macOS host installs for a spinning thread (ostrid/platform/spinlock_darwin.h).
inline constexpr const char* CPU_YIELD_DELEGATE = "g_CpuYieldDelegate";

inline constexpr std::array<AddedExport, 2> ADDED_EXPORTS{{
	{Platform::DARWIN, 23000, CPU_YIELD_DELEGATE},
	{Platform::DARWIN, 20004, CPU_YIELD_DELEGATE},
}};

} // namespace hld::platforms
