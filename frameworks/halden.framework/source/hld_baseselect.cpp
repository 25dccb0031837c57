#include "hld_baseselect.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

void BaseSelect::Free(BaseSelect*& selection)
{
	BaseSelect* value = selection;
	selection = nullptr;
	hld::BaseSelectFunctions::Free(value);
}

void BaseSelect::FreeSecond(void*& record)
{
	void* value = record;
	record = nullptr;
	hld::BaseSelectFunctions::FreeSecond(value);
}
