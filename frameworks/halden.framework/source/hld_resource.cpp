#include "hld_resource.h"

#include "hld_filename.h"
#include "ostrid/interfaces.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

GeResource resource;

namespace
{
void DestroyFilename(void* filename)
{
	static_cast<Filename*>(filename)->~Filename();
}
} // namespace

void GeResource::Free()
{
	if (_borrowed)
		return;
	if (_handle != nullptr)
	{
		hld::GeResourceFunctions::FreeData(_handle, _freeFlag);
		_handle = nullptr;
	}
	if (_path != nullptr)
	{
		ostrid::hostif::System::FreeWithDestructorI(_path, &DestroyFilename);
		_path = nullptr;
	}
}

void FreeResource()
{
	resource.Free();
}
