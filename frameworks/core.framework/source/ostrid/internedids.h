// The identifiers the framework uses as attribute and option names. The host interns each when it binds the module
// (a node on the core module's interned-id list names it); until then, and if the host refuses, they read empty.
#pragma once

#include "id.h"

namespace ostrid::ids
{

// Options of a text form's format statement, which the host reads.
extern InternedId g_optionInt;      // "int": the integer style
extern InternedId g_optionDataType; // "datatype": how a data type names itself ("fullname")

// The members of a tuple member description.
extern InternedId g_memberType; // "type"
extern InternedId g_memberName; // "name"

} // namespace ostrid::ids
