// Host libraries: finding a library's table (CheckLib in hldlibraries.h), installing one, and the icon library.
#pragma once

#include "hld_filename.h"
#include "hldlibraries.h"

enum ICONFLAG : ostrid::Int32
{
	ICONFLAG_NONE = 0,
};

// An icon as the icon library describes it: the bitmap that holds it and the icon's rectangle in that bitmap. The
// bitmap's pixel ratio is its bitmap data 100 (1.0 when it has none).
struct IconRecord
{
	BaseBitmap* bitmap = nullptr;
	ostrid::Int32 x = 0;
	ostrid::Int32 y = 0;
	ostrid::Int32 width = 0;
	ostrid::Int32 height = 0;

	// A new bitmap of the icon's rectangle with the source's pixel ratio; null without a bitmap or on failure.
	BaseBitmap* CloneRectangle() const;
	// A new 24-bit bitmap of the icon scaled to pixel ratio 1.0, with an alpha channel when the source has one;
	// null without a bitmap, on failure, or when the ratio gives a size no bitmap can have.
	BaseBitmap* CloneAtUnitRatio() const;
	// The size at pixel ratio 1.0; unchanged for ratio 0, without a bitmap, or when the ratio gives no valid size.
	ostrid::Int32 GetUnitRatioWidth() const;
	ostrid::Int32 GetUnitRatioHeight() const;
};
static_assert(sizeof(IconRecord) == 24);

// Writes version and size into the table's header and adds it to the host registry; the host's answer.
ostrid::Bool InstallLibrary(ostrid::Int32 id, hld::HLDLibrary* table, ostrid::Int32 version, ostrid::Int32 size);
// True when the registry holds a library of the id with a table.
ostrid::Bool IsLibraryInstalled(ostrid::Int32 id);

// The icon library; each answers false when the library or its entry is missing.
ostrid::Bool RegisterIcon(ostrid::Int32 iconId, BaseBitmap* bitmap, ostrid::Int32 x, ostrid::Int32 y,
						  ostrid::Int32 width, ostrid::Int32 height, ICONFLAG flags);
ostrid::Bool RegisterIconFile(ostrid::Int32 iconId, Filename file, ostrid::Int32 x, ostrid::Int32 y,
							  ostrid::Int32 width, ostrid::Int32 height, ICONFLAG flags);
ostrid::Bool GetIcon(ostrid::Int32 iconId, IconRecord* icon);
ostrid::Bool UnregisterIcon(ostrid::Int32 iconId);

namespace hld
{

// An icon side at pixel ratio 1: `extent` divided by `ratio`, truncated toward zero, or `extent` itself for ratio 0.
// False when the result is no size a bitmap can have: negative, beyond Int32, or not a number.
Bool UnitRatioExtent(Int32 extent, Float ratio, Int32* result);

// Answers true and does nothing else.
Bool LibraryAnswerTrue();

} // namespace hld
