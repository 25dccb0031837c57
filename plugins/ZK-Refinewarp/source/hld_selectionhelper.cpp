/*
 * Frees a selection converter through a copy of its pointer.
 */
#include "hld_selectionhelper.h"

#include "hld_falloff.h"

void SelectionConverter::Free(SelectionConverter*& converter)
{
	hld::FreeThroughCopy<hld::LibSelectionHelper::Free_Entry>(converter);
}
