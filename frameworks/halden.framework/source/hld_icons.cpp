/*
 * Converts icon extents to pixel ratio 1 and copies an icon's rectangle out of its bitmap, either
 * with the source's ratio or rescaled to ratio 1. Look-ups pass a record inside a wider buffer,
 * since the library writes past the record.
 */
#include "hld_basebitmap.h"
#include "hld_gedata.h"
#include "hld_library.h"

#include <cmath>
#include <limits>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int32;

namespace hld
{

Bool UnitRatioExtent(Int32 extent, Float ratio, Int32* result)
{
	// A zero ratio would divide by zero, so the extent stands as given and only a negative one
	// fails.
	if (ratio == 0.0)
	{
		*result = extent;
		return extent >= 0;
	}
	// For example, extent 33 at ratio 2.0 gives 16.5, truncated to 16; at ratio 0.5 it gives 66.
	const Float scaled = std::trunc(static_cast<Float>(extent) / ratio);
	// Negated so that a NaN quotient fails too, as does any negative one from a negative ratio.
	if (!(scaled >= 0.0 && scaled <= static_cast<Float>(std::numeric_limits<Int32>::max())))
		return false;
	*result = static_cast<Int32>(scaled);
	return true;
}

} // namespace hld

namespace
{

ostrid::Float PixelRatioOf(const BaseBitmap* bitmap)
{
	return bitmap->GetData(BASEBITMAP_DATA_PIXELRATIO, GeData(1.0)).GetFloat();
}

Int32 AtUnitRatio(const IconRecord& icon, Int32 extent)
{
	Int32 result = extent;
	// Without a bitmap, or when the conversion fails, the stored extent is answered unscaled.
	if (icon.bitmap == nullptr || !hld::UnitRatioExtent(extent, PixelRatioOf(icon.bitmap), &result))
		return extent;
	return result;
}

// The last pixel of a side starting at `first`; false when it lies beyond Int32.
Bool LastPixel(Int32 first, Int32 extent, Int32* last)
{
	// Widened to Int64 so the sum cannot overflow; first 10 with extent 5 gives 14.
	const ostrid::Int64 pixel = static_cast<ostrid::Int64>(first) + extent - 1;
	if (pixel < std::numeric_limits<Int32>::min() || pixel > std::numeric_limits<Int32>::max())
		return false;
	*last = static_cast<Int32>(pixel);
	return true;
}

} // namespace

BaseBitmap* IconRecord::CloneRectangle() const
{
	if (bitmap == nullptr)
		return nullptr;
	BaseBitmap* clone = bitmap->GetClonePart(x, y, width, height);
	if (clone != nullptr)
		clone->SetData(BASEBITMAP_DATA_PIXELRATIO, GeData(PixelRatioOf(bitmap)));
	return clone;
}

BaseBitmap* IconRecord::CloneAtUnitRatio() const
{
	if (bitmap == nullptr)
		return nullptr;
	const ostrid::Float ratio = PixelRatioOf(bitmap);
	Int32 targetWidth = 0;
	Int32 targetHeight = 0;
	Int32 right = 0;
	Int32 bottom = 0;
	// Every extent and corner is checked before allocation, so a failure here leaves nothing to
	// free.
	if (!hld::UnitRatioExtent(width, ratio, &targetWidth) || !hld::UnitRatioExtent(height, ratio, &targetHeight)
		|| !LastPixel(x, width, &right) || !LastPixel(y, height, &bottom))
		return nullptr;
	BaseBitmap* result = BaseBitmap::Alloc();
	if (result == nullptr)
		return nullptr;
	if (result->Init(targetWidth, targetHeight, 24, 0) != IMAGERESULT_OK)
	{
		BaseBitmap::Free(result);
		return nullptr;
	}
	if (bitmap->GetInternalChannel() != nullptr)
		result->AddChannel(true, false);
	// The inclusive source rectangle x..right, y..bottom is scaled onto the whole target; width 64
	// at ratio 2.0 maps x..x+63 onto 0..31.
	bitmap->ScaleIt(result, x, y, right, bottom, 0, 0, targetWidth - 1, targetHeight - 1);
	result->SetData(BASEBITMAP_DATA_PIXELRATIO, GeData(1.0));
	return result;
}

Int32 IconRecord::GetUnitRatioWidth() const
{
	return AtUnitRatio(*this, width);
}

Int32 IconRecord::GetUnitRatioHeight() const
{
	return AtUnitRatio(*this, height);
}

Bool RegisterIcon(Int32 iconId, BaseBitmap* bitmap, Int32 x, Int32 y, Int32 width, Int32 height, ICONFLAG flags)
{
	return hld::LibIcon::RegisterIcon(iconId, bitmap, x, y, width, height, flags);
}

Bool RegisterIconFile(Int32 iconId, Filename file, Int32 x, Int32 y, Int32 width, Int32 height, ICONFLAG flags)
{
	return hld::LibIcon::RegisterIconFile(iconId, &file, x, y, width, height, flags);
}

Bool GetIcon(Int32 iconId, IconRecord* icon)
{
	return hld::LibIcon::GetIcon(iconId, icon);
}

Bool UnregisterIcon(Int32 iconId)
{
	return hld::LibIcon::UnregisterIcon(iconId);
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
	// The record sits at the start of the larger lookup, so the four bytes the library writes past
	// it land in beyond.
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
