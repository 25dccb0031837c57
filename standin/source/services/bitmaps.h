// The host's bitmaps and its icon library. Bitmaps a plug-in allocates come from the host allocator, so a bitmap
// left behind shows in the leak check; the icons the host keeps are its own copies, outside it.
#pragma once

#include "hld_generations.h"

#include "hldos.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin::bitmaps
{

using ostrid::Int32;

// Pixels row by row from the top, each 0xRRGGBBAA (alpha 0xff without an alpha channel).
struct Image
{
	Int32 width = 0;
	Int32 height = 0;
	bool alpha = false;
	std::vector<std::uint32_t> pixels;

	std::uint32_t At(Int32 x, Int32 y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// What a host bitmap holds.
Image ImageOf(const BaseBitmap* bitmap);
// A Float value set as bitmap data, or nothing.
std::optional<double> FloatDataOf(const BaseBitmap* bitmap, Int32 id);

// An icon as the host keeps it after a registration: its own copy of the registered rectangle.
struct Icon
{
	const BaseBitmap* bitmap = nullptr;
	Image image;
	Int32 flags = 0;
};
// The icon registered under an id, or nothing.
std::optional<Icon> RegisteredIcon(Int32 id);
// The ids of the registered icons, in increasing order.
std::vector<Int32> RegisteredIconIds();
// Forgets every registered icon.
void ForgetIcons();

// A registration record's icon becomes the host's own copy: GeRegisterPlugin calls this on the record it keeps, and
// the plug-in frees its bitmap right after registering. The copy is kept per plug-in type and id and replaced by a
// later registration of the same plug-in. The icon is found where the record's generation lays it out; records of the
// kinds without a node part are left as they are.
void KeepRecordIcon(const hld::generations::Generation& generation, int type, int id,
					std::vector<unsigned char>& record);

} // namespace standin::bitmaps
