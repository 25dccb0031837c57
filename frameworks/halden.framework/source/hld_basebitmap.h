// Bitmaps the host keeps, the layers of a layered bitmap, and AutoBitmap, which loads an icon from the plug-in's
// resource directory.
#pragma once

#include "hld_gedata.h"
#include "hldos.h"
#include "ostrid/collections.h"

class Filename;

// Results of loading or initialising a bitmap.
enum IMAGERESULT : ostrid::Int32
{
	IMAGERESULT_OK = 1,
	IMAGERESULT_NOTEXISTING = -1,
	IMAGERESULT_WRONGTYPE = -2,
	IMAGERESULT_OUTOFMEMORY = -3,
	IMAGERESULT_FILEERROR = -4,
	IMAGERESULT_FILESTRUCTURE = -5,
	IMAGERESULT_MISC_ERROR = -6,
	IMAGERESULT_PARAM_ERROR = -7,
	IMAGERESULT_THREADCANCELED = -8,
};

// What a bitmap loader plug-in is asked to do with an open file.
enum BITMAPLOADERACTION : ostrid::Int32
{
	BITMAPLOADERACTION_INIT = 1,
	BITMAPLOADERACTION_LOAD = 2,
	BITMAPLOADERACTION_FREE = 3,
	BITMAPLOADERACTION_INITLAYERSET = 4,
};

// Flags of a bitmap saver's write.
enum SAVEBIT : ostrid::Int32
{
	SAVEBIT_NONE = 0,
	SAVEBIT_ALPHA = 1,
	SAVEBIT_MULTILAYER = 2,
	SAVEBIT_USESELECTEDLAYERS = 4,
	SAVEBIT_USE16BITCHANNELS = 8,
	SAVEBIT_GREYSCALE = 16,
	SAVEBIT_INTERNALNET = 32,
	SAVEBIT_DONTMERGE = 128,
	SAVEBIT_USE32BITCHANNELS = 256,
	SAVEBIT_SAVERENDERRESULT = 512,
	SAVEBIT_FIRSTALPHA_ONLY = 1024,
	SAVEBIT_KEEP_COLOR_MODE = 2048,
};

// Bitmap data: the pixel ratio of an icon bitmap, a Float.
inline constexpr ostrid::Int32 BASEBITMAP_DATA_PIXELRATIO = 100;

class AutoBitmap;
struct IconRecord;

// A host bitmap, reached by pointer only. The plug-in frees what it allocates, unless it handed the bitmap over.
class BaseBitmap
{
public:
	BaseBitmap() = delete;
	~BaseBitmap() = delete;

	// Null when the host cannot make one.
	static BaseBitmap* Alloc() { return hld::BaseBitmapFunctions::Alloc(); }
	// Hands the bitmap back to the host and clears the pointer; nothing for null.
	static void Free(BaseBitmap*& bitmap);

	// Loads an image file; frame -1 for a still image.
	IMAGERESULT Init(const Filename& name, ostrid::Int32 frame = -1, ostrid::Int32* info = nullptr)
	{
		return static_cast<IMAGERESULT>(hld::BaseBitmapFunctions::Init(this, &name, frame, info));
	}
	// An empty image of a size.
	IMAGERESULT Init(ostrid::Int32 width, ostrid::Int32 height, ostrid::Int32 bitsPerPixel = 24,
					 ostrid::Int32 flags = 0)
	{
		return static_cast<IMAGERESULT>(hld::BaseBitmapFunctions::InitWith(this, width, height, bitsPerPixel, flags));
	}

	ostrid::Int32 GetBw() const { return hld::BaseBitmapFunctions::GetBw(this); }
	ostrid::Int32 GetBh() const { return hld::BaseBitmapFunctions::GetBh(this); }

	// Fills the rectangle of inclusive corners with a colour.
	void Clear(ostrid::Int32 x1, ostrid::Int32 y1, ostrid::Int32 x2, ostrid::Int32 y2, ostrid::Int32 r, ostrid::Int32 g,
			   ostrid::Int32 b)
	{
		hld::BaseBitmapFunctions::Clear(this, x1, y1, x2, y2, r, g, b);
	}
	// The same over the whole bitmap.
	void Clear(ostrid::Int32 r, ostrid::Int32 g, ostrid::Int32 b) { Clear(0, 0, GetBw() - 1, GetBh() - 1, r, g, b); }

	void* AddChannel(ostrid::Bool internal, ostrid::Bool straight)
	{
		return hld::BaseBitmapFunctions::AddChannel(this, internal, straight);
	}
	// The alpha channel; null when the bitmap has none.
	void* GetInternalChannel() const { return hld::BaseBitmapFunctions::GetInternalChannel(this); }

	// A new bitmap of the rectangle, which the caller frees; null on failure.
	BaseBitmap* GetClonePart(ostrid::Int32 x, ostrid::Int32 y, ostrid::Int32 width, ostrid::Int32 height) const
	{
		return hld::BaseBitmapFunctions::GetClonePart(this, x, y, width, height);
	}
	// Copies a rectangle scaled into a rectangle of the destination; corners inclusive.
	void ScaleIt(BaseBitmap* destination, ostrid::Int32 sourceX1, ostrid::Int32 sourceY1, ostrid::Int32 sourceX2,
				 ostrid::Int32 sourceY2, ostrid::Int32 destinationX1, ostrid::Int32 destinationY1,
				 ostrid::Int32 destinationX2, ostrid::Int32 destinationY2) const
	{
		hld::BaseBitmapFunctions::ScaleIt(this, destination, sourceX1, sourceY1, sourceX2, sourceY2, destinationX1,
										  destinationY1, destinationX2, destinationY2);
	}

	ostrid::Bool IsMultipassBitmap() const { return hld::BaseBitmapFunctions::IsMultipassBitmap(this); }

	GeData GetData(ostrid::Int32 id) const;
	GeData GetData(ostrid::Int32 id, const GeData& preset) const;
	ostrid::Bool SetData(ostrid::Int32 id, const GeData& value)
	{
		return hld::BaseBitmapFunctions::SetData(this, id, &value);
	}
	// The Int32 of bitmap data 1004.
	ostrid::Int32 GetData1004() const;

	// The layers the selector picks, in a host array the caller frees with the framework's memory free.
	ostrid::Bool GetLayers(ostrid::Int32 selector, BaseBitmap*** layers, ostrid::Int32* count)
	{
		return hld::BaseBitmapFunctions::GetLayers(this, selector, layers, count);
	}

	BaseBitmap* Entry110(ostrid::Int first, ostrid::Int second)
	{
		hld::BaseBitmapFunctions::Entry110(this, first, second);
		return this;
	}
	BaseBitmap* Entry111(ostrid::Int first, ostrid::Int second, ostrid::Int third)
	{
		hld::BaseBitmapFunctions::Entry111(this, first, second, third);
		return this;
	}
	// With the bitmap a holder keeps, or null without a holder.
	ostrid::Int Entry78(const AutoBitmap* holder);
};

// A layered bitmap (one that IsMultipassBitmap answers true for), reached by pointer only.
class LayeredBitmap : public BaseBitmap
{
public:
	LayeredBitmap() = delete;
	~LayeredBitmap() = delete;

	// Hands the bitmap back to the host and clears the pointer; nothing for null.
	static void Free(LayeredBitmap*& bitmap);

	// The non-null layers the selector picks, in the host's order, in place of what the array held. False when the
	// bitmap is not layered (a programming error, reported as a "Stop"), when the host gives no layers, or when the
	// array cannot grow (the out-of-memory error is then current).
	ostrid::Bool CollectLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers);
	// The same, keeping only the layers that are layered bitmaps themselves.
	ostrid::Bool CollectLayeredLayers(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers);

private:
	ostrid::Bool Collect(ostrid::Int32 selector, ostrid::BaseArray<BaseBitmap*>& layers, ostrid::Bool layeredOnly);
};

// An icon bitmap that frees itself. Null when nothing could be loaded.
class AutoBitmap
{
public:
	// The file `name` of the plug-in's resource directory; the bitmap carries the pixel ratio as data.
	AutoBitmap(const ostrid::String& name, ostrid::Float pixelRatio = 1.0);
	// A copy of an icon of the icon library, with the icon's pixel ratio.
	explicit AutoBitmap(ostrid::Int32 iconId);
	~AutoBitmap() { BaseBitmap::Free(_bitmap); }
	AutoBitmap(const AutoBitmap&) = delete;
	AutoBitmap& operator=(const AutoBitmap&) = delete;

	operator BaseBitmap*() const { return _bitmap; }

private:
	BaseBitmap* _bitmap = nullptr;
};

// The icon library's record of an icon; all zero when the icon is not registered.
IconRecord GetIconRecord(ostrid::Int32 iconId);
// A copy of an icon of the icon library, which the caller frees; null when the icon is not registered.
BaseBitmap* GetIconBitmap(ostrid::Int32 iconId);

namespace hld
{

// The free-and-clear of the three further host classes of the bitmap sub-table and of the companion class: the host
// gets the value, the caller's pointer is cleared; nothing for null.
inline void FreeBitmapEntry52(void*& object)
{
	FreeAndClear<&BaseBitmapFunctions::Entry52_Entry::Call>(object);
}
inline void FreeBitmapEntry73(void*& object)
{
	FreeAndClear<&BaseBitmapFunctions::Entry73_Entry::Call>(object);
}
inline void FreeBitmapEntry88(void*& object)
{
	FreeAndClear<&BaseBitmapFunctions::Entry88_Entry::Call>(object);
}
inline void FreeBitmapCompanion(void*& object)
{
	FreeAndClear<&BitmapCompanionFunctions::Free_Entry::Call>(object);
}

// The negation of entry 75's answer.
inline Bool NotBitmapEntry75(BaseBitmap* bitmap, Int value)
{
	return !BaseBitmapFunctions::Entry75(bitmap, value);
}

} // namespace hld
