/*
 * Free and Open bodies: Free hands the host the pointer's address then clears it; Open screens
 * null files first.
 */
#include "hld_hyperfile.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

void HyperFile::Free(HyperFile*& file)
{
	hld::HyperFileFunctions::Free(&file);
	file = nullptr;
}

ostrid::Bool HyperFile::Open(HyperFile* file, ostrid::Int32 ident, const Filename& name, FILEOPEN mode,
							 FILEDIALOG errorDialog)
{
	if (file == nullptr)
		return false;
	return hld::HyperFileFunctions::Open(file, ident, &name, mode, errorDialog);
}
