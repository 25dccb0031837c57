#include "string.h"

#include "interfaces.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

void ReleaseStringObject(const StringObject* object)
{
	if (DropReference(object))
		hostif::String::Free(object);
}

} // namespace ostrid
