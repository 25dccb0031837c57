/*
 * Defines the core module's four interned identifiers with their texts.
 */
#include "internedids.h"

#include "module.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid::ids
{

OSTRID_INTERNED_ID(g_optionInt, "int")
OSTRID_INTERNED_ID(g_optionDataType, "datatype")
OSTRID_INTERNED_ID(g_memberType, "type")
OSTRID_INTERNED_ID(g_memberName, "name")

} // namespace ostrid::ids
