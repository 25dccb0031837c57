// Layered bitmaps' layer lists, which only the generations with the core framework have.
#include "hld_basebitmap.h"

#include "ostrid/console.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h", &::ostrid::hostif::System::reference.header)

namespace
{

constexpr const ostrid::Char* LOCATION_BASEBITMAP = "frameworks/halden.framework/source/hld_basebitmap.cpp";

} // namespace

void LayeredBitmap::Free(LayeredBitmap*& bitmap)
{
	hld::FreeAndClear<&hld::BaseBitmapFunctions::Free_Entry::Call>(bitmap);
}

ostrid::Bool LayeredBitmap::CollectLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers)
{
	// Keeps every non-null layer; CollectLayeredLayers keeps only the layers that are multipass
	// bitmaps themselves.
	return Collect(selector, layers, false);
}

ostrid::Bool LayeredBitmap::CollectLayeredLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers)
{
	return Collect(selector, layers, true);
}

ostrid::Bool LayeredBitmap::Collect(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers,
									ostrid::Bool layeredOnly)
{
	// Emptied first, so earlier contents never mix in and the early failures answer an empty list.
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
	// From here on, both exits free the host's array with the system Free.
	for (ostrid::Int32 i = 0; i < count; ++i)
	{
		BaseBitmap* layer = found[i];
		// Null entries are skipped rather than stored.
		if (layer == nullptr || (layeredOnly && !layer->IsMultipassBitmap()))
			continue;
		if (layers.Append(layer) == nullptr)
		{
			// On a failed append the error is set as out of memory and the layers collected so far
			// stay in the list.
			ostrid::SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEBITMAP, __LINE__),
										  ostrid::ERROR_TYPE::OUT_OF_MEMORY);
			ostrid::hostif::System::Free(found);
			return false;
		}
	}
	ostrid::hostif::System::Free(found);
	return true;
}
