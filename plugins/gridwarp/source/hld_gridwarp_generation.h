// What the builds for the host generations do differently, in one place: the only code of the plug-in that asks which
// generation it is built for. The 20004, 22000 and 23000 builds behave alike; the 17000 build keeps the older ways.
#pragma once

#include "ostrid/apibase.h"

namespace gridwarp::generation
{

// The floor of the host generation this library is built for.
inline constexpr ostrid::Int32 FLOOR = HLD_API_VERSION;

// The 17000 build, which carries the host bridge without the framework.
inline constexpr ostrid::Bool CLASSIC = FLOOR == 17000;

// The default of the normal angle: the double pi/2 in the 17000 build, elsewhere pi/2 rounded to single precision and
// kept as a double.
inline constexpr ostrid::Float64 DEFAULT_ANGLE = CLASSIC ? 1.5707963267948966 : 1.5707963705062866;
// ModifyObject and the reset button fail without a console line in the 17000 build.
inline constexpr ostrid::Bool REPORT_FAILURES = !CLASSIC;
// A point's weight lists are checked for being two; the 17000 build passes a record without them over.
inline constexpr ostrid::Bool CHECK_WEIGHT_LISTS = !CLASSIC;
// A refused registration goes to the console; the 17000 build hands it to the host's print function.
inline constexpr ostrid::Bool WARN_THROUGH_CONSOLE = !CLASSIC;
// The reset button reports its errors; the 17000 build writes the rest grid straight into an object that has points
// and always sends the update.
inline constexpr ostrid::Bool RESET_REPORTS_ERRORS = !CLASSIC;

// The library's module id: the 21000 and 22000 builds carry the maker's own, the others the example id.
inline constexpr const char* MODULE_ID = FLOOR == 21000 || FLOOR == 22000
											 ? "net.ostridlabs.hld_gridwarp"
											 : "net.ostridexample.support.single_plugins.hld_gridwarp";

} // namespace gridwarp::generation
