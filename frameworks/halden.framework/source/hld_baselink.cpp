/*
 * Frees for BaseLink: null is ignored; otherwise the host frees and the caller's pointer is
 * cleared.
 */
#include "hld_baselink.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

void BaseLink::Free(BaseLink*& link)
{
	if (link == nullptr)
		return;
	hld::BaseLinkFunctions::Free(link);
	link = nullptr;
}

void BaseLink::FreeSecond(void*& record)
{
	if (record == nullptr)
		return;
	hld::BaseLinkFunctions::FreeSecond(record);
	record = nullptr;
}
