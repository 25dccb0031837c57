/*
 * Forwards bitmap calls to the host's hld::BaseBitmapFunctions entries, returning GeData results
 * by value. AutoBitmap allocates a bitmap and loads the named image from the plugin's resource
 * folder, then records the pixel ratio.
 */
#include "hld_basebitmap.h"

#include "hld_filename.h"
#include "hld_resource.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

void BaseBitmap::Free(BaseBitmap*& bitmap)
{
	hld::FreeAndClear<&hld::BaseBitmapFunctions::Free_Entry::Call>(bitmap);
}

GeData BaseBitmap::GetData(ostrid::Int32 id) const
{
	GeData result;
	hld::BaseBitmapFunctions::GetData(&result, this, id);
	return result;
}

GeData BaseBitmap::GetData(ostrid::Int32 id, const GeData& preset) const
{
	GeData result;
	hld::BaseBitmapFunctions::GetDataDefault(&result, this, id, &preset);
	return result;
}

ostrid::Int32 BaseBitmap::GetData1004() const
{
	return GetData(1004).GetInt32();
}

ostrid::Int BaseBitmap::Entry78(const AutoBitmap* holder)
{
	// A null holder is passed to the host as a null bitmap. Otherwise the holder is converted to
	// the BaseBitmap* it holds.
	return hld::BaseBitmapFunctions::Entry78(this, holder != nullptr ? static_cast<BaseBitmap*>(*holder) : nullptr);
}

AutoBitmap::AutoBitmap(const ostrid::String& name, ostrid::Float pixelRatio) : _bitmap(BaseBitmap::Alloc())
{
	if (_bitmap == nullptr)
		return;
	const Filename path = GeGetPluginResourcePath() + Filename(name);
	// Any result other than IMAGERESULT_OK frees the bitmap and returns early, so the pixel ratio
	// is set only on an image that loaded.
	if (_bitmap->Init(path, -1, nullptr) != IMAGERESULT_OK)
	{
		BaseBitmap::Free(_bitmap);
		return;
	}
	_bitmap->SetData(BASEBITMAP_DATA_PIXELRATIO, GeData(pixelRatio));
}
