/*
 * Forwards calls on registered bitmap loader and saver plug-ins to the entries of the host's
 * record of each, giving a fixed default wherever an entry may be missing. FrameLoader drives one
 * open file. Open asks the host to pick a loader plug-in, which the host writes into the object's
 * first word. For a movie, Open then runs INIT. Read runs LOAD into the one bitmap the loader
 * owns, and Release, used by Open, Close and the destructor, runs FREE and frees that bitmap. The
 * result of the last open or read is kept so that Read and GetInfo can report it later.
 */
#include "hld_bitmaploader.h"

#include "hld_basecontainer.h"
#include "ostrid/console.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"
#include "ostrid/refcount.h"
#include "ostrid/weakref.h"

#include <cstring>
#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::WeakRefServices::reference.header)

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

namespace
{

constexpr const ostrid::Char* LOCATION_BITMAPLOADER = "frameworks/halden.framework/source/hld_bitmaploader.cpp";
// The source location the frame loader's block is charged to in Alloc.
const ostrid::SourceLocation FRAMELOADER_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_BITMAPLOADER, __LINE__);

constexpr Int32 DEFAULT_LARGEST_RESOLUTION = 32000;
constexpr Int32 SAVER_INFO_40 = 0x40;

} // namespace

// ---- loader and saver plug-ins ----

Int BitmapPlugin::Entry18()
{
	hld::BitmapPluginRecord& record = Record();
	// Entry 18 has two forms in one slot: this form is skipped when the slot is empty.
	return record.entry18 != nullptr ? record.entry18(record.data) : 0;
}

Int BitmapPlugin::Entry18(Int value)
{
	hld::BitmapPluginRecord& record = Record();
	// Called without a null check, in the slot shared with the form that takes no argument.
	return record.entry18With(record.data, value);
}

Bool BitmapPlugin::Entry19(Int first, Int second, Int third)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry19 != nullptr && record.entry19(record.data, first, second, third);
}

Int32 BitmapPlugin::Entry22(Int value)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry22 != nullptr ? record.entry22(record.data, value) : -1;
}

void BitmapPlugin::Entry24(Int value)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.entry24 != nullptr)
		record.entry24(record.data, value);
}

void BitmapPlugin::Entry25(Int value, Int32 width, Int32 height, Int32* outWidth, Int32* outHeight)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.entry25 != nullptr)
	{
		// The entry writes both outputs itself, so the fallback copy below must not run after it.
		record.entry25(record.data, value, width, height, outWidth, outHeight);
		return;
	}
	*outWidth = width;
	*outHeight = height;
}

Int BitmapLoaderPlugin::Entry16(Int first, Int second, Int third)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry16(record.data, first, second, third);
}

Int BitmapLoaderPlugin::Entry17(Int first, Int second, Int third)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry17(record.data, first, second, third);
}

IMAGERESULT BitmapLoaderPlugin::RunAction(const Filename& name, BITMAPLOADERACTION action, BaseBitmap* bitmap,
										  Int32 frame)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.action == nullptr)
		return IMAGERESULT_NOTEXISTING;
	// The entry answers a plain Int32, which is cast to the result code; the name is passed by
	// address.
	return static_cast<IMAGERESULT>(record.action(record.data, &name, action, bitmap, frame));
}

Int32 BitmapLoaderPlugin::Entry21(Int first, Int second)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry21 != nullptr ? record.entry21(record.data, first, second) : -1;
}

BitmapSaverPlugin* BitmapSaverPlugin::Find(Int32 saverId)
{
	return static_cast<BitmapSaverPlugin*>(FindPlugin(saverId, PLUGINTYPE_BITMAPSAVER));
}

Int32 BitmapSaverPlugin::GetLargestResolution(Bool layered)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.largestResolution == nullptr)
		return DEFAULT_LARGEST_RESOLUTION;
	return record.largestResolution(record.data, layered);
}

IMAGERESULT BitmapSaverPlugin::Write(Int first, BaseBitmap* bitmap, Int second, SAVEBIT flags)
{
	// The limit is asked for the layered case when SAVEBIT_MULTILAYER is set: with 32000, a 40000
	// by 100 bitmap is refused before the write entry is called.
	const Int32 largest = GetLargestResolution((flags & SAVEBIT_MULTILAYER) != 0);
	if (bitmap->GetBw() > largest || bitmap->GetBh() > largest)
		return IMAGERESULT_PARAM_ERROR;
	hld::BitmapPluginRecord& record = Record();
	// Slot 17 of a saver's record holds the write entry, which is called without a null check.
	return static_cast<IMAGERESULT>(record.write(record.data, first, bitmap, second, flags));
}

Int32 BitmapSaverPlugin::Entry20(Int first, Int second, Int third, Int fourth, Int fifth, Int sixth)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.entry20 == nullptr)
		return -3;
	return record.entry20(record.data, first, second, third, fourth, fifth, sixth);
}

Int32 BitmapSaverPlugin::Entry21(Int first, Int second)
{
	hld::BitmapPluginRecord& record = Record();
	return record.entry21 != nullptr ? record.entry21(record.data, first, second) : -3;
}

ostrid::String BitmapSaverPlugin::GetName(Int first, Int32* value)
{
	hld::BitmapPluginRecord& record = Record();
	if (record.fill19 != nullptr)
	{
		BaseContainer settings;
		// The container exists only for this call and is destroyed right after it.
		record.fill19(record.data, first, &settings, value);
	}
	if (record.name != nullptr)
		ostrid::AddReference(record.name);
	return ostrid::String::Adopt(record.name);
}

Bool BitmapSaverPlugin::HasInfo(BitmapSaverPlugin* saver, Int32 mask)
{
	// Any shared bit is enough: info 0x41 with mask 0x40 answers true.
	return saver != nullptr && (saver->GetInfo() & mask) != 0;
}

Bool BitmapSaverPlugin::HasInfo(Int32 saverId, Int32 mask)
{
	return HasInfo(Find(saverId), mask);
}

Bool BitmapSaverPlugin::HasInfo40(BitmapSaverPlugin* saver)
{
	return HasInfo(saver, SAVER_INFO_40);
}

Bool BitmapSaverPlugin::HasInfo40(Int32 saverId)
{
	return HasInfo(Find(saverId), SAVER_INFO_40);
}

// ---- the frame loader ----

FrameLoader* FrameLoader::Alloc()
{
	void* block = ostrid::hostif::System::AllocClear(static_cast<Int>(sizeof(FrameLoader)), FRAMELOADER_LOCATION);
	// The block comes back zeroed, and the object is constructed in it in place.
	return block != nullptr ? ::new (block) FrameLoader : nullptr;
}

void FrameLoader::Free(FrameLoader*& loader)
{
	ostrid::WeakRefServices::FreeWeaklyReferenced(loader);
}

FrameLoader::FrameLoader()
{
	// Where the host looks: the loader plug-in it picks comes first, the loader state it may use follows the name.
	static_assert(offsetof(FrameLoader, _loader) == 0x00);
	static_assert(offsetof(FrameLoader, _name) == 0x08);
	static_assert(offsetof(FrameLoader, _state) == 0x10);
	static_assert(offsetof(FrameLoader, _bitmap) == 0x90);
	static_assert(offsetof(FrameLoader, _movie) == 0x98);
	static_assert(offsetof(FrameLoader, _frameCount) == 0x9c);
	static_assert(offsetof(FrameLoader, _frameRate) == 0xa0);
	static_assert(offsetof(FrameLoader, _frame) == 0xa8);
	static_assert(offsetof(FrameLoader, _result) == 0xac);
	static_assert(sizeof(FrameLoader) == 0xb0);
}

FrameLoader::~FrameLoader()
{
	Release();
}

void FrameLoader::Release()
{
	if (_loader != nullptr)
		static_cast<void>(_loader->RunAction(_name, BITMAPLOADERACTION_FREE, _bitmap, _frame));
	BaseBitmap::Free(_bitmap);
}

IMAGERESULT FrameLoader::Open(const Filename& name)
{
	// A file still open is ended first: the host writes the new bitmap over the slot of the old one.
	Release();
	// Cleared so that only the host can set it during the open; still null afterwards means the
	// host found no loader.
	_loader = nullptr;

	IMAGERESULT result;
	{
		// The host is offered no callbacks while it opens the file: the record it is handed is an empty callable,
		// the smallest record of the host's callable kind, destroyed once the host has answered.
		HostCallable callbacks;
		// The host receives the addresses of the bitmap, frame and movie fields and of the loader
		// itself, into whose first word it writes the chosen plug-in.
		result = static_cast<IMAGERESULT>(
			hld::BaseBitmapFunctions::OpenFrameLoader(&_bitmap, &name, _frame, &_movie, this, &callbacks));
	}
	if (result != IMAGERESULT_OK)
	{
		_loader = nullptr;
		// A failed open keeps no loader and no bitmap; the stored result is what Read and GetInfo
		// report afterwards.
		BaseBitmap::Free(_bitmap);
		return _result = result;
	}
	if (_loader == nullptr)
	{
		BaseBitmap::Free(_bitmap);
		return _result = IMAGERESULT_WRONGTYPE;
	}
	// A still image is read whole when it is opened: no loader stays open for it.
	if (!_movie)
	{
		// The bitmap is kept, and Read returns it for every frame.
		_loader = nullptr;
		return _result = IMAGERESULT_OK;
	}

	if (!hld::GeneralFunctions::GetMovieInfo(&name, &_frameCount, &_frameRate))
	{
		_frameCount = 0;
		_frameRate = 0.0;
		ostrid::ReportStop(LOCATION_BITMAPLOADER, __LINE__);
	}
	// Stored before INIT, because every later action (LOAD, FREE) is passed this copy of the name.
	_name = name;
	result = _loader->RunAction(_name, BITMAPLOADERACTION_INIT, _bitmap, _frame);
	if (result == IMAGERESULT_OK)
	{
		// NO_FRAME matches no frame asked for, so the first Read loads.
		_frame = NO_FRAME;
		return _result = IMAGERESULT_OK;
	}
	// Release runs FREE while the loader is still set, so clearing the loader has to wait until
	// after it.
	Release();
	_loader = nullptr;
	return _result = result;
}

BaseBitmap* FrameLoader::Read(Int32 frame, Int32* result)
{
	// Without an open loader (a failed open) there is nothing to load: the bitmap held is null then.
	if (!_movie || _loader == nullptr || frame == _frame)
	{
		if (result != nullptr)
			*result = _result;
		return _bitmap;
	}
	_result = _loader->RunAction(_name, BITMAPLOADERACTION_LOAD, _bitmap, frame);
	if (result != nullptr)
		*result = _result;
	if (_result != IMAGERESULT_OK)
	{
		// After a failed load the held frame is forgotten, so asking for the same frame again
		// loads it instead of answering the stale bitmap.
		_frame = NO_FRAME;
		return nullptr;
	}
	_frame = frame;
	return _bitmap;
}

Int32 FrameLoader::GetInfo(ostrid::Float* frameRate) const
{
	if (frameRate != nullptr)
		*frameRate = _frameRate;
	if (_movie)
		return _frameCount;
	// With no movie, 1 means a still image opened, and 0 means the open failed.
	return _result == IMAGERESULT_OK ? 1 : 0;
}

void FrameLoader::Close()
{
	// Release must come before the loader is cleared, or FREE would not run.
	Release();
	_loader = nullptr;
	_name = Filename();
	std::memset(_state, 0, sizeof(_state));
	_movie = false;
	_frameCount = 0;
	_frameRate = 0.0;
	_frame = NO_FRAME;
	_result = IMAGERESULT_OK;
}
