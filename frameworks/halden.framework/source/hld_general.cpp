#include "hld_general.h"

#include "hld_pmain.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

ostrid::Bool GeRegisterPlugin(PLUGINTYPE type, ostrid::Int32 id, const ostrid::String& name, void* record,
							  ostrid::Int32 recordSize)
{
	return hld::GeneralFunctions::RegisterPlugin(hld::API_FLOOR, static_cast<ostrid::Int32>(type), id, &name, record,
												 recordSize);
}
