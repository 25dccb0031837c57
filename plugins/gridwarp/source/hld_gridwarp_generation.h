// What the builds for the older host generations do differently, in one place. Only the 23000 build is compiled today.
#pragma once

#include "ostrid/apibase.h"

namespace gridwarp::generation
{

#if HLD_API_VERSION == 17000
// The double pi/2 as the default of the normal angle.
inline constexpr ostrid::Float64 DEFAULT_ANGLE = 1.5707963267948966;
// ModifyObject and the reset button fail without a console line.
inline constexpr ostrid::Bool REPORT_FAILURES = false;
// A point's weight lists are not checked for being two: a record without them is passed over.
inline constexpr ostrid::Bool CHECK_WEIGHT_LISTS = false;
// A refused registration goes to the host's print function rather than the console.
inline constexpr ostrid::Bool WARN_THROUGH_CONSOLE = false;
// The reset button writes the rest grid straight into an object that has points and always sends the update.
inline constexpr ostrid::Bool RESET_REPORTS_ERRORS = false;
#else
// pi/2 rounded to single precision and kept as a double.
inline constexpr ostrid::Float64 DEFAULT_ANGLE = 1.5707963705062866;
inline constexpr ostrid::Bool REPORT_FAILURES = true;
inline constexpr ostrid::Bool CHECK_WEIGHT_LISTS = true;
inline constexpr ostrid::Bool WARN_THROUGH_CONSOLE = true;
inline constexpr ostrid::Bool RESET_REPORTS_ERRORS = true;
#endif

// The library's module id: the 21000 and 22000 builds carry the maker's own, the others the example id.
#if HLD_API_VERSION == 21000 || HLD_API_VERSION == 22000
inline constexpr const char MODULE_ID[] = "net.ostridlabs.hld_gridwarp";
#else
inline constexpr const char MODULE_ID[] = "net.ostridexample.support.single_plugins.hld_gridwarp";
#endif

} // namespace gridwarp::generation
