#include "hld_basebitmap.h"

#include "hld_filename.h"
#include "hld_library.h"
#include "hld_resource.h"
#include "ostrid/console.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{

constexpr const ostrid::Char* LOCATION_BASEBITMAP = "frameworks/halden.framework/source/hld_basebitmap.cpp";

} // namespace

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
	return hld::BaseBitmapFunctions::Entry78(this, holder != nullptr ? static_cast<BaseBitmap*>(*holder) : nullptr);
}

void LayeredBitmap::Free(LayeredBitmap*& bitmap)
{
	hld::FreeAndClear<&hld::BaseBitmapFunctions::Free_Entry::Call>(bitmap);
}

ostrid::Bool LayeredBitmap::CollectLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers)
{
	return Collect(selector, layers, false);
}

ostrid::Bool LayeredBitmap::CollectLayeredLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers)
{
	return Collect(selector, layers, true);
}

ostrid::Bool LayeredBitmap::Collect(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers,
									ostrid::Bool layeredOnly)
{
	layers.Flush();
	if (!IsMultipassBitmap())
	{
		ostrid::ReportStop(LOCATION_BASEBITMAP, __LINE__);
		return false;
	}
	BaseBitmap** found = nullptr;
	ostrid::Int32 count = 0;
	if (!GetLayers(selector, &found, &count) || found == nullptr)
		return false;
	for (ostrid::Int32 i = 0; i < count; ++i)
	{
		BaseBitmap* layer = found[i];
		if (layer == nullptr || (layeredOnly && !layer->IsMultipassBitmap()))
			continue;
		if (layers.Append(layer) == nullptr)
		{
			ostrid::SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEBITMAP, __LINE__),
										  ostrid::ERROR_TYPE::OUT_OF_MEMORY);
			ostrid::hostif::System::Free(found);
			return false;
		}
	}
	ostrid::hostif::System::Free(found);
	return true;
}

AutoBitmap::AutoBitmap(const ostrid::String& name, ostrid::Float pixelRatio) : _bitmap(BaseBitmap::Alloc())
{
	if (_bitmap == nullptr)
		return;
	const Filename path = GeGetPluginResourcePath() + Filename(name);
	if (_bitmap->Init(path, -1, nullptr) != IMAGERESULT_OK)
	{
		BaseBitmap::Free(_bitmap);
		return;
	}
	_bitmap->SetData(BASEBITMAP_DATA_PIXELRATIO, GeData(pixelRatio));
}

AutoBitmap::AutoBitmap(ostrid::Int32 iconId) : _bitmap(GetIconBitmap(iconId))
{
}

namespace
{

// The icon library fills 28 bytes for an icon looked up by id, four more than the record it describes.
struct IconLookup
{
	IconRecord record;
	ostrid::Int32 beyond = 0;
};
static_assert(sizeof(IconLookup) >= 28);

} // namespace

IconRecord GetIconRecord(ostrid::Int32 iconId)
{
	IconLookup icon;
	if (!GetIcon(iconId, &icon.record))
		return IconRecord();
	return icon.record;
}

BaseBitmap* GetIconBitmap(ostrid::Int32 iconId)
{
	IconLookup icon;
	if (!GetIcon(iconId, &icon.record))
		return nullptr;
	return icon.record.CloneRectangle();
}
