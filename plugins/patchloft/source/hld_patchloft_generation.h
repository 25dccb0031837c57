// What the Patchloft builds for the older host generations do differently, in one place.
#pragma once

#include "ostrid/apibase.h"

namespace patchloft::generation
{

// The library's module id: the 21000 and 22000 builds carry the maker's own, the others the example id.
#if HLD_API_VERSION == 21000 || HLD_API_VERSION == 22000
inline constexpr const char MODULE_ID[] = "net.ostridlabs.hld_patchloft";
#else
inline constexpr const char MODULE_ID[] = "net.ostridexample.support.single_plugins.hld_patchloft";
#endif

// The builds before 23000 print the outcome of every direction case and of every failing junction on the host's
// console, followed by the tolerance; the character that fills the tolerance's digits before the point is '0' at
// 17000 and a blank after it.
#if HLD_API_VERSION < 23000
inline constexpr bool PRINTS_CHECKS = true;
#else
inline constexpr bool PRINTS_CHECKS = false;
#endif
inline constexpr ostrid::UInt32 TOLERANCE_FILL = HLD_API_VERSION == 17000 ? '0' : ' ';

// A refused registration is a warning on the console; the 17000 build, which has no framework console, hands its text
// to the host's print function as it stands.
inline constexpr bool WARN_THROUGH_CONSOLE = HLD_API_VERSION != 17000;

} // namespace patchloft::generation
