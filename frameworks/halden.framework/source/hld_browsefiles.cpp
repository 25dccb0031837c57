#include "hld_browsefiles.h"

#include "hld_filename.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

BrowseFiles* BrowseFiles::Alloc()
{
	return hld::BrowseFilesFunctions::Alloc(ostrid::Int{0}, ostrid::Int{0});
}

void BrowseFiles::Free(BrowseFiles*& browse)
{
	if (browse == nullptr)
		return;
	hld::BrowseFilesFunctions::Free(browse);
	browse = nullptr;
}

void BrowseFiles::Init(const Filename& directory, ostrid::Int32 flags)
{
	hld::BrowseFilesFunctions::Init(this, &directory, flags);
}

ostrid::Bool BrowseFiles::GetNext()
{
	return hld::BrowseFilesFunctions::GetNext(this);
}

Filename BrowseFiles::GetFilename()
{
	Filename result;
	hld::BrowseFilesFunctions::GetFilename(this, &result);
	return result;
}
