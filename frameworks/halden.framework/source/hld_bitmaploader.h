// Registered bitmap loader and saver plug-ins, called through the host's record of each, and the frame loader, which
// reads the frames of a still image or a movie through the loader plug-in the host picks for a file.
#pragma once

#include "hld_basebitmap.h"
#include "hld_filename.h"
#include "hld_general.h"

#include <cstddef>

namespace hld
{

// The host's record of a registered bitmap loader or saver, as the call-throughs below read it. This layout is ours:
// the host gives none for these records. Word 0 holds the plug-in's data object, the first argument of every entry,
// and word k holds entry k; the fifteen words between are the host's own and are not read. A saver's record keeps a
// String in place of entry 16, and entries 17, 18, 19 and 20 come in two forms each.
struct BitmapPluginRecord
{
	void* data;
	void* host[15];
	union
	{
		Int (*entry16)(void* data, Int, Int, Int);
		StringObject* name;
	};
	union
	{
		Int (*entry17)(void* data, Int, Int, Int);
		Int32 (*write)(void* data, Int, BaseBitmap* bitmap, Int, Int32 saveFlags);
	};
	union
	{
		Int (*entry18)(void* data);
		Int (*entry18With)(void* data, Int);
	};
	union
	{
		Bool (*entry19)(void* data, Int, Int, Int);
		Bool (*fill19)(void* data, Int, BaseContainer* settings, Int32* value);
	};
	union
	{
		Int32 (*action)(void* data, const Filename* name, Int32 action, BaseBitmap* bitmap, Int32 frame);
		Int32 (*entry20)(void* data, Int, Int, Int, Int, Int, Int);
	};
	Int32 (*entry21)(void* data, Int, Int);
	Int32 (*entry22)(void* data, Int);
	Int32 (*largestResolution)(void* data, Bool layered);
	void (*entry24)(void* data, Int);
	void (*entry25)(void* data, Int, Int32 width, Int32 height, Int32* outWidth, Int32* outHeight);
};
static_assert(offsetof(BitmapPluginRecord, data) == 0x00);
static_assert(offsetof(BitmapPluginRecord, entry16) == 8 * 16);
static_assert(offsetof(BitmapPluginRecord, name) == 8 * 16);
static_assert(offsetof(BitmapPluginRecord, entry17) == 8 * 17);
static_assert(offsetof(BitmapPluginRecord, write) == 8 * 17);
static_assert(offsetof(BitmapPluginRecord, entry18) == 8 * 18);
static_assert(offsetof(BitmapPluginRecord, entry18With) == 8 * 18);
static_assert(offsetof(BitmapPluginRecord, entry19) == 8 * 19);
static_assert(offsetof(BitmapPluginRecord, fill19) == 8 * 19);
static_assert(offsetof(BitmapPluginRecord, action) == 8 * 20);
static_assert(offsetof(BitmapPluginRecord, entry20) == 8 * 20);
static_assert(offsetof(BitmapPluginRecord, entry21) == 8 * 21);
static_assert(offsetof(BitmapPluginRecord, entry22) == 8 * 22);
static_assert(offsetof(BitmapPluginRecord, largestResolution) == 8 * 23);
static_assert(offsetof(BitmapPluginRecord, entry24) == 8 * 24);
static_assert(offsetof(BitmapPluginRecord, entry25) == 8 * 25);
static_assert(sizeof(BitmapPluginRecord) == 8 * 26);

} // namespace hld

// What loader and saver plug-ins share. Every entry with a default is looked at first and gives the default when the
// record lacks it.
class BitmapPlugin : public HostPlugin
{
public:
	BitmapPlugin() = delete;
	~BitmapPlugin() = delete;

	// 0 without the entry.
	ostrid::Int Entry18();
	// The entry must be there.
	ostrid::Int Entry18(ostrid::Int value);
	// False without the entry.
	ostrid::Bool Entry19(ostrid::Int first, ostrid::Int second, ostrid::Int third);
	// -1 without the entry.
	ostrid::Int32 Entry22(ostrid::Int value);
	// Nothing happens without the entry.
	void Entry24(ostrid::Int value);
	// Without the entry the outputs are the width and height given.
	void Entry25(ostrid::Int value, ostrid::Int32 width, ostrid::Int32 height, ostrid::Int32* outWidth,
				 ostrid::Int32* outHeight);

protected:
	hld::BitmapPluginRecord& Record() { return *static_cast<hld::BitmapPluginRecord*>(GetPluginRecord()); }
};

class BitmapLoaderPlugin : public BitmapPlugin
{
public:
	BitmapLoaderPlugin() = delete;
	~BitmapLoaderPlugin() = delete;

	// Every loader has these two.
	ostrid::Int Entry16(ostrid::Int first, ostrid::Int second, ostrid::Int third);
	ostrid::Int Entry17(ostrid::Int first, ostrid::Int second, ostrid::Int third);
	// The loader's answer to an action on an open file; NOTEXISTING without the entry.
	IMAGERESULT RunAction(const Filename& name, BITMAPLOADERACTION action, BaseBitmap* bitmap, ostrid::Int32 frame);
	// -1 without the entry.
	ostrid::Int32 Entry21(ostrid::Int first, ostrid::Int second);
};

class BitmapSaverPlugin : public BitmapPlugin
{
public:
	BitmapSaverPlugin() = delete;
	~BitmapSaverPlugin() = delete;

	// The saver of an id, or null when none is registered.
	static BitmapSaverPlugin* Find(ostrid::Int32 saverId);

	// The largest width and height the saver writes, for a layered write or not; 32000 without the entry.
	ostrid::Int32 GetLargestResolution(ostrid::Bool layered);
	// The saver's result of writing the bitmap, or PARAM_ERROR without asking it when a side of the bitmap exceeds
	// the largest resolution for the flags.
	IMAGERESULT Write(ostrid::Int first, BaseBitmap* bitmap, ostrid::Int second, SAVEBIT flags);
	// -3 without the entry.
	ostrid::Int32 Entry20(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth,
						  ostrid::Int fifth, ostrid::Int sixth);
	// -3 without the entry.
	ostrid::Int32 Entry21(ostrid::Int first, ostrid::Int second);
	// Entry 19 fills *value with the help of a container of its own (nothing is written without the entry); the
	// answer is the String the record keeps, with one more reference.
	ostrid::String GetName(ostrid::Int first, ostrid::Int32* value);

	// True when the saver's info flags share a bit with the mask; false for no saver.
	static ostrid::Bool HasInfo(BitmapSaverPlugin* saver, ostrid::Int32 mask);
	static ostrid::Bool HasInfo(ostrid::Int32 saverId, ostrid::Int32 mask);
	// True when info bit 0x40 is set; false for no saver.
	static ostrid::Bool HasInfo40(BitmapSaverPlugin* saver);
	static ostrid::Bool HasInfo40(ostrid::Int32 saverId);
};

// Reads the frames of an image file through the loader plug-in the host picks for it; a still image is one frame,
// read when the file is opened. The host writes the loader plug-in into the object's first word when it opens a file
// and keeps what it needs in the loader state while the file is open, so the layout is fixed.
class FrameLoader
{
public:
	// A frame loader in a block of the framework allocator; null when memory is short.
	static FrameLoader* Alloc();
	// Destroys and frees the loader once the host has cleared the weak references to it; the caller's pointer is
	// cleared either way.
	static void Free(FrameLoader*& loader);

	FrameLoader();
	~FrameLoader();
	FrameLoader(const FrameLoader&) = delete;
	FrameLoader& operator=(const FrameLoader&) = delete;

	// Opens a file; OK when its frames can be read, WRONGTYPE when the host finds no loader for it. A movie without
	// the host's information about it is reported as a "Stop" and opens with no frame count and no frame rate.
	IMAGERESULT Open(const Filename& name);
	// The bitmap of a frame, owned by the loader and valid until the next read or Close; null when the frame cannot be
	// read. The result code goes to *result when it is not null. A still image is the same bitmap for every frame.
	BaseBitmap* Read(ostrid::Int32 frame, ostrid::Int32* result = nullptr);
	// The number of frames: the movie's count, 1 for a still image that opened, else 0. The frame rate goes to
	// *frameRate when it is not null.
	ostrid::Int32 GetInfo(ostrid::Float* frameRate) const;
	// Ends reading and makes the loader as it was constructed.
	void Close();

	// The loader plug-in of an open movie; null for a still image and when nothing is open.
	BitmapLoaderPlugin* GetLoaderPlugin() const { return _loader; }

private:
	// Runs FREE on an open loader and frees the bitmap.
	void Release();

	BitmapLoaderPlugin* _loader = nullptr;
	Filename _name;
	ostrid::UChar _state[128] = {};
	BaseBitmap* _bitmap = nullptr;
	ostrid::Bool _movie = false;
	ostrid::Int32 _frameCount = 0;
	ostrid::Float _frameRate = 0.0;
	ostrid::Int32 _frame = NO_FRAME;
	IMAGERESULT _result = IMAGERESULT_OK;

	static constexpr ostrid::Int32 NO_FRAME = -2;
};
