/*
 * Thin wrappers over the host's browsing table. Each call passes the object itself as the host's
 * handle, and results the host writes through a pointer are returned by value.
 */
#include "hld_browsefiles.h"

#include "hld_filename.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

BrowseFiles* BrowseFiles::Alloc()
{
	return hld::BrowseFilesFunctions::Alloc(ostrid::Int{0}, ostrid::Int{0});
}

void BrowseFiles::Free(BrowseFiles*& browse)
{
	hld::FreeAndClear<&hld::BrowseFilesFunctions::Free_Entry::Call>(browse);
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
	// The host fills a local Filename, which is then returned.
	hld::BrowseFilesFunctions::GetFilename(this, &result);
	return result;
}

void BrowseFilesSecond::Free(BrowseFilesSecond*& object)
{
	hld::FreeAndClear<&hld::BrowseFilesFunctions::FreeSecond_Entry::Call>(object);
}

void* BrowseFilesSecond::Fill15(void* result)
{
	hld::BrowseFilesFunctions::Entry15(this, result);
	// Answers the caller's own pointer, after the host has written into it.
	return result;
}

void* BrowseFilesSecond::Fill16(void* result, ostrid::Int value)
{
	hld::BrowseFilesFunctions::Entry16(this, result, value);
	return result;
}
