/*
 * Serves the plug-in bitmap table and the icon library for the host. Every BaseBitmap handle is
 * the address of a HostBitmap: bitmaps a plug-in allocates are built in host allocator memory,
 * while copies the host keeps come from new, and DeleteBitmap frees each through the matching path
 * by its hostOwned flag. Files load through Read, a reader of the host's text format, which
 * ReadAsked wraps with tracing and reporting. Registered icons are copied with KeptCopy into maps
 * guarded by g_iconMutex, so the plug-in may free its own bitmap right after registering.
 */
#include "bitmaps.h"

#include "containers.h"
#include "dispatch.h"
#include "hld_basebitmap.h"
#include "hld_general.h"
#include "hld_nodeplugin.h"
#include "hld_library.h"
#include "libraries.h"
#include "memory.h"
#include "readfiles.h"
#include "registry.h"
#include "resources.h"
#include "tables.h"
#include "trace.h"
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <type_traits>

namespace standin
{

using namespace ostrid;

namespace
{

// The object behind each bitmap handle. The handle is this address cast, so the conversions below
// only hold for handles made by NewBitmap or ClonePart.
struct HostBitmap
{
	bitmaps::Image image;
	Int32 bits = 0;
	// An icon the host keeps: not from the host allocator, and never the plug-in's to free.
	bool hostOwned = false;
	// Bitmap data by id. Each value is owned here: SetData frees the value it overwrites, and the
	// destructor frees the rest.
	std::map<Int32, containers::ValueRecord> data;
	// Its address stands for the alpha channel.
	char alphaChannel = 0;

	~HostBitmap()
	{
		for (auto& [id, value] : data)
			containers::FreeValue(&value);
	}
};

const SourceLocation BITMAP_LOCATION{"stand-in bitmap", 0, nullptr};

HostBitmap* HostOf(BaseBitmap* bitmap)
{
	return reinterpret_cast<HostBitmap*>(bitmap);
}

const HostBitmap* HostOf(const BaseBitmap* bitmap)
{
	return reinterpret_cast<const HostBitmap*>(bitmap);
}

BaseBitmap* HandleOf(HostBitmap* bitmap)
{
	return reinterpret_cast<BaseBitmap*>(bitmap);
}

// Null when the host allocator has no memory. Host-owned copies use new instead, so they stay out
// of the allocator's accounting.
HostBitmap* NewBitmap(bool hostOwned)
{
	if (hostOwned)
	{
		auto* bitmap = new HostBitmap;
		bitmap->hostOwned = true;
		return bitmap;
	}
	void* block = memory::Allocate(static_cast<Int>(sizeof(HostBitmap)), true, &BITMAP_LOCATION);
	return block != nullptr ? new (block) HostBitmap : nullptr;
}

// Must be given a bitmap from NewBitmap, because the flag decides between delete and the
// allocator's release.
void DeleteBitmap(HostBitmap* bitmap)
{
	if (bitmap->hostOwned)
	{
		delete bitmap;
		return;
	}
	bitmap->~HostBitmap();
	memory::Release(bitmap);
}

void MakeImage(HostBitmap* bitmap, Int32 width, Int32 height, Int32 bits, bool alpha)
{
	bitmap->image.width = width;
	bitmap->image.height = height;
	bitmap->image.alpha = alpha;
	// Every pixel starts as 0x000000ff, black with an opaque alpha byte. For example, 3 x 2 gives
	// 6 pixels. The count is multiplied in size_t.
	bitmap->image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0x000000ffu);
	bitmap->bits = bits;
}

// The rectangle of inclusive corners lies within the bitmap.
bool Inside(const bitmaps::Image& image, Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
	// The rectangle may not be empty or reversed. On a 4 x 4 image, (0,0)-(3,3) is inside, but
	// (1,1)-(4,2) is not, because x2 reaches the width.
	return x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2 && x2 < image.width && y2 < image.height;
}

// Nearest pixel: each destination pixel takes the source pixel under its centre.
void CopyScaled(const bitmaps::Image& source, Int32 sx1, Int32 sy1, Int32 sx2, Int32 sy2, bitmaps::Image& destination,
				Int32 dx1, Int32 dy1, Int32 dx2, Int32 dy2)
{
	// Source pixels per destination pixel. For a source 0..3 (4 pixels) onto a destination 0..1 (2
	// pixels) the scale is 2: x=0 takes (0.5*2)=1 and x=1 takes (1.5*2)=3. The std::min keeps
	// rounding from stepping past sx2.
	const double scaleX = static_cast<double>(sx2 - sx1 + 1) / (dx2 - dx1 + 1);
	const double scaleY = static_cast<double>(sy2 - sy1 + 1) / (dy2 - dy1 + 1);
	for (Int32 y = dy1; y <= dy2; ++y)
		for (Int32 x = dx1; x <= dx2; ++x)
		{
			const Int32 fromX = std::min(sx2, sx1 + static_cast<Int32>((x - dx1 + 0.5) * scaleX));
			const Int32 fromY = std::min(sy2, sy1 + static_cast<Int32>((y - dy1 + 0.5) * scaleY));
			destination.pixels[static_cast<size_t>(y * destination.width + x)] = source.At(fromX, fromY);
		}
}

// Bitmap files, whatever their suffix, are text of the host's own format:
//
//     bitmap <width> <height> rgb|rgba
//     <pixel> <pixel> ...
//
// then width x height pixels row by row from the top, each RRGGBB (rgb) or RRGGBBAA (rgba) in hexadecimal, separated
// by blanks or line ends. Lines that start with // are skipped. A file that does not start with "bitmap" is of
// another type; one whose pixels do not match its size is broken.
IMAGERESULT Read(const std::string& path, bitmaps::Image* image, std::string* error)
{
	std::string bytes;
	bool missing = false;
	if (!readfiles::ReadWhole(path, readfiles::BITMAP, &bytes, error, &missing))
		return missing ? IMAGERESULT_NOTEXISTING : IMAGERESULT_FILEERROR;
	std::istringstream file(bytes);
	std::string words;
	std::string line;
	// Only lines whose first non-blank characters are // are dropped. Blank lines are kept, and
	// they parse as whitespace.
	while (std::getline(file, line))
	{
		const size_t first = line.find_first_not_of(" \t");
		if (first == std::string::npos || line.compare(first, 2, "//") != 0)
			words += line + '\n';
	}
	std::istringstream in(words);
	std::string magic;
	std::string kind;
	Int32 width = 0;
	Int32 height = 0;
	if (!(in >> magic) || magic != "bitmap")
	{
		*error = path + " is not a bitmap file";
		return IMAGERESULT_WRONGTYPE;
	}
	// Each side is limited to 32000, the same bound InitWith applies.
	if (!(in >> width >> height >> kind) || width <= 0 || height <= 0 || width > 32000 || height > 32000 ||
		(kind != "rgb" && kind != "rgba"))
	{
		*error = path + ": expected bitmap <width> <height> rgb|rgba";
		return IMAGERESULT_FILESTRUCTURE;
	}
	const bool alpha = kind == "rgba";
	const size_t digits = alpha ? 8 : 6;
	bitmaps::Image read;
	read.width = width;
	read.height = height;
	read.alpha = alpha;
	std::string pixel;
	while (in >> pixel)
	{
		if (pixel.size() != digits || !std::all_of(pixel.begin(), pixel.end(), [](char c) {
				return std::isxdigit(static_cast<unsigned char>(c)) != 0;
			}))
		{
			*error = path + ": pixel " + std::to_string(read.pixels.size()) + " is not " + std::to_string(digits) +
					 " hexadecimal digits";
			return IMAGERESULT_FILESTRUCTURE;
		}
		// At most 8 hexadecimal digits, so the value fits in 32 bits.
		const auto value = static_cast<std::uint32_t>(std::stoul(pixel, nullptr, 16));
		// An rgb pixel gets an opaque alpha byte. "ff8000" becomes 0xff8000ff.
		read.pixels.push_back(alpha ? value : (value << 8) | 0xffu);
	}
	// Too many pixels are refused as well as too few.
	if (read.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
	{
		*error = path + ": " + std::to_string(read.pixels.size()) + " pixels for " + std::to_string(width) + " x " +
				 std::to_string(height);
		return IMAGERESULT_FILESTRUCTURE;
	}
	*image = std::move(read);
	return IMAGERESULT_OK;
}

std::string PathOfFilename(const Filename* name)
{
	// The Filename handle's memory holds a FilenameObject pointer.
	return PathOf(*reinterpret_cast<FilenameObject* const*>(name));
}

// A bitmap the plug-in asks for: a file that is there but cannot be read is kept as a warning.
IMAGERESULT ReadAsked(const std::string& path, bitmaps::Image* image)
{
	std::string error;
	const IMAGERESULT result = Read(path, image, &error);
	trace::Log("host: bitmap %s: %s", path.c_str(), result == IMAGERESULT_OK ? "loaded" : error.c_str());
	// A file that is missing is only traced. Any other failure is also reported as unreadable.
	if (result != IMAGERESULT_OK && result != IMAGERESULT_NOTEXISTING)
		resources::ReportUnreadable(error);
	return result;
}

// ---- BaseBitmapFunctions ----

BaseBitmap* Alloc()
{
	// The bitmap is 0 x 0 until Init or InitWith gives it pixels.
	return HandleOf(NewBitmap(false));
}

void Free(BaseBitmap* bitmap)
{
	if (bitmap == nullptr)
		return;
	// Handles that GetIcon hands out point at host-owned copies. Freeing one raises a trap and
	// leaves the copy in place.
	if (HostOf(bitmap)->hostOwned)
	{
		ReportTrap("BaseBitmapFunctions", hld::BaseBitmapFunctions::ENTRY_Free, "Free of a bitmap the host keeps");
		return;
	}
	DeleteBitmap(HostOf(bitmap));
}

Int32 GetBw(const BaseBitmap* bitmap)
{
	return HostOf(bitmap)->image.width;
}

Int32 GetBh(const BaseBitmap* bitmap)
{
	return HostOf(bitmap)->image.height;
}

// Every file is a still image: the frame is not looked at, and `info` tells that it is no movie.
Int32 Init(BaseBitmap* bitmap, const Filename* name, Int32, Int32* info)
{
	// The file is read into a local image first, so a failed read leaves the bitmap unchanged.
	bitmaps::Image image;
	const IMAGERESULT result = ReadAsked(PathOfFilename(name), &image);
	if (result != IMAGERESULT_OK)
		return result;
	HostOf(bitmap)->image = std::move(image);
	HostOf(bitmap)->bits = HostOf(bitmap)->image.alpha ? 32 : 24;
	if (info != nullptr)
		*info = 0;
	return IMAGERESULT_OK;
}

Int32 InitWith(BaseBitmap* bitmap, Int32 width, Int32 height, Int32 bits, Int32)
{
	// Only 24 and 32 bits are accepted. The new image starts without an alpha channel either way,
	// and the last argument is not read.
	if (width <= 0 || height <= 0 || width > 32000 || height > 32000 || (bits != 24 && bits != 32))
		return IMAGERESULT_PARAM_ERROR;
	MakeImage(HostOf(bitmap), width, height, bits, false);
	return IMAGERESULT_OK;
}

// Clipped to the bitmap; the alpha stays as it was.
void Clear(BaseBitmap* bitmap, Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 r, Int32 g, Int32 b)
{
	bitmaps::Image& image = HostOf(bitmap)->image;
	// The colour is packed as 0xRRGGBB00 with each part clamped, so r=300 counts as 255. The
	// rectangle is clipped rather than refused, so x1=-5 starts at 0.
	const std::uint32_t color = static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 24 |
								static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 16 |
								static_cast<std::uint32_t>(std::clamp(b, 0, 255)) << 8;
	for (Int32 y = std::max(y1, 0); y <= std::min(y2, image.height - 1); ++y)
		for (Int32 x = std::max(x1, 0); x <= std::min(x2, image.width - 1); ++x)
		{
			std::uint32_t& pixel = image.pixels[static_cast<size_t>(y * image.width + x)];
			pixel = color | (pixel & 0xffu);
		}
}

// No channel storage exists. The call marks the image as having alpha and returns the address of
// alphaChannel as its token, the same one on every call. The flags are not read.
void* AddChannel(BaseBitmap* bitmap, Bool, Bool)
{
	HostBitmap* host = HostOf(bitmap);
	host->image.alpha = true;
	return &host->alphaChannel;
}

void* GetInternalChannel(const BaseBitmap* bitmap)
{
	const HostBitmap* host = HostOf(bitmap);
	// Null until AddChannel runs or an rgba file is loaded.
	return host->image.alpha ? const_cast<char*>(&host->alphaChannel) : nullptr;
}

HostBitmap* ClonePart(const HostBitmap* source, Int32 x, Int32 y, Int32 width, Int32 height, bool hostOwned)
{
	// The part runs from (x, y) to (x+width-1, y+height-1), and it must lie wholly inside the
	// source. The copy takes the pixels, the bits and the alpha flag, but not the data.
	if (width <= 0 || height <= 0 || !Inside(source->image, x, y, x + width - 1, y + height - 1))
		return nullptr;
	HostBitmap* clone = NewBitmap(hostOwned);
	if (clone == nullptr)
		return nullptr;
	MakeImage(clone, width, height, source->bits, source->image.alpha);
	for (Int32 row = 0; row < height; ++row)
		for (Int32 column = 0; column < width; ++column)
			clone->image.pixels[static_cast<size_t>(row * width + column)] = source->image.At(x + column, y + row);
	return clone;
}

BaseBitmap* GetClonePart(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 width, Int32 height)
{
	// Null when the rectangle does not fit or memory is short.
	return HandleOf(ClonePart(HostOf(bitmap), x, y, width, height, false));
}

// Rectangles outside either bitmap copy nothing.
void ScaleIt(const BaseBitmap* source, BaseBitmap* destination, Int32 sx1, Int32 sy1, Int32 sx2, Int32 sy2, Int32 dx1,
			 Int32 dy1, Int32 dx2, Int32 dy2)
{
	// Only the destination is checked for null.
	if (destination == nullptr || !Inside(HostOf(source)->image, sx1, sy1, sx2, sy2) ||
		!Inside(HostOf(destination)->image, dx1, dy1, dx2, dy2))
		return;
	CopyScaled(HostOf(source)->image, sx1, sy1, sx2, sy2, HostOf(destination)->image, dx1, dy1, dx2, dy2);
}

Bool IsMultipassBitmap(const BaseBitmap*)
{
	return false;
}

// When nothing is stored under the id, result is returned unchanged.
GeData* GetData(GeData* result, const BaseBitmap* bitmap, Int32 id)
{
	const auto& data = HostOf(bitmap)->data;
	const auto found = data.find(id);
	if (found != data.end())
		containers::CopyValue(&found->second, containers::RecordOf(result));
	return result;
}

GeData* GetDataDefault(GeData* result, const BaseBitmap* bitmap, Int32 id, const GeData* preset)
{
	const auto& data = HostOf(bitmap)->data;
	const auto found = data.find(id);
	// When the id is absent, the preset is copied instead.
	containers::CopyValue(found != data.end() ? &found->second : containers::RecordOf(preset),
						  containers::RecordOf(result));
	return result;
}

Bool SetData(BaseBitmap* bitmap, Int32 id, const GeData* value)
{
	// The copy is made first, so a value that fails to copy leaves the stored one untouched.
	containers::ValueRecord copy{};
	if (!containers::CopyValue(containers::RecordOf(value), &copy))
		return false;
	auto& data = HostOf(bitmap)->data;
	const auto found = data.find(id);
	if (found != data.end())
	{
		containers::FreeValue(&found->second);
		found->second = copy;
	}
	else
		data.emplace(id, copy);
	return true;
}

// ---- the icon library ----

struct BitmapDeleter
{
	// Lets the maps below free their bitmaps through DeleteBitmap, whichever allocator made them.
	void operator()(HostBitmap* bitmap) const { DeleteBitmap(bitmap); }
};

using BitmapHolder = std::unique_ptr<HostBitmap, BitmapDeleter>;

struct KeptIcon
{
	BitmapHolder bitmap;
	Int32 flags = 0;
};

// Guards both Icons and RecordIcons.
std::mutex g_iconMutex;

// Kept in a std::map, so iterating it yields the ids in increasing order.
std::map<Int32, KeptIcon>& Icons()
{
	static std::map<Int32, KeptIcon> icons;
	return icons;
}

// The icons of registration records by plug-in type and id.
std::map<std::pair<int, int>, BitmapHolder>& RecordIcons()
{
	static std::map<std::pair<int, int>, BitmapHolder> icons;
	return icons;
}

// An icon the host keeps carries the registered bitmap's data too, its pixel ratio among them.
HostBitmap* KeptCopy(const HostBitmap* source, Int32 x, Int32 y, Int32 width, Int32 height)
{
	// Data values that fail to copy are skipped without notice.
	HostBitmap* copy = ClonePart(source, x, y, width, height, true);
	if (copy == nullptr)
		return nullptr;
	for (const auto& [id, value] : source->data)
	{
		containers::ValueRecord kept{};
		if (containers::CopyValue(&value, &kept))
			copy->data.emplace(id, kept);
	}
	return copy;
}

// The host keeps its own copy of the rectangle: the plug-in frees its bitmap right after. A later registration of
// an id replaces the icon.
Bool KeepIcon(Int32 iconId, const HostBitmap* source, Int32 x, Int32 y, Int32 width, Int32 height, Int32 flags)
{
	// The copy is made before the lock is taken. Resetting the slot deletes any icon registered
	// earlier under the id.
	HostBitmap* copy = KeptCopy(source, x, y, width, height);
	if (copy == nullptr)
		return false;
	std::lock_guard lock(g_iconMutex);
	KeptIcon& icon = Icons()[iconId];
	icon.bitmap.reset(copy);
	icon.flags = flags;
	return true;
}

Bool RegisterIcon(Int32 iconId, BaseBitmap* bitmap, Int32 x, Int32 y, Int32 width, Int32 height, Int32 flags)
{
	return bitmap != nullptr && KeepIcon(iconId, HostOf(bitmap), x, y, width, height, flags);
}

// The loaded bitmap only lives for this call. KeepIcon takes its own copy of the rectangle.
Bool RegisterIconFile(Int32 iconId, const Filename* file, Int32 x, Int32 y, Int32 width, Int32 height, Int32 flags)
{
	HostBitmap loaded;
	if (ReadAsked(PathOfFilename(file), &loaded.image) != IMAGERESULT_OK)
		return false;
	return KeepIcon(iconId, &loaded, x, y, width, height, flags);
}

Bool GetIcon(Int32 iconId, IconRecord* record)
{
	std::lock_guard lock(g_iconMutex);
	const auto found = Icons().find(iconId);
	if (found == Icons().end())
		return false;
	// The record points at the host's copy, which stays valid until the id is registered again,
	// unregistered or forgotten. It always covers the whole copy.
	record->bitmap = HandleOf(found->second.bitmap.get());
	record->x = 0;
	record->y = 0;
	record->width = found->second.bitmap->image.width;
	record->height = found->second.bitmap->image.height;
	return true;
}

Bool UnregisterIcon(Int32 iconId)
{
	std::lock_guard lock(g_iconMutex);
	// True only when the id was registered. Its bitmap is deleted, so handles GetIcon gave out for
	// it no longer hold.
	return Icons().erase(iconId) == 1;
}

} // namespace

namespace bitmaps
{

Image ImageOf(const BaseBitmap* bitmap)
{
	// Returns a copy of the pixels, not a view.
	return HostOf(bitmap)->image;
}

std::optional<double> FloatDataOf(const BaseBitmap* bitmap, Int32 id)
{
	const auto& data = HostOf(bitmap)->data;
	const auto found = data.find(id);
	if (found == data.end() || found->second.type != containers::VALUE_FLOAT)
		return std::nullopt;
	double value;
	// For a Float value, the payload holds the double's bytes.
	std::memcpy(&value, &found->second.payload, sizeof(value));
	return value;
}

std::optional<Icon> RegisteredIcon(Int32 id)
{
	std::lock_guard lock(g_iconMutex);
	const auto found = Icons().find(id);
	if (found == Icons().end())
		return std::nullopt;
	// The image is copied. The bitmap handle still points at the host's kept copy.
	return Icon{HandleOf(found->second.bitmap.get()), found->second.bitmap->image, found->second.flags};
}

std::vector<Int32> RegisteredIconIds()
{
	std::lock_guard lock(g_iconMutex);
	std::vector<Int32> ids;
	for (const auto& [id, icon] : Icons())
		ids.push_back(id);
	return ids;
}

void ForgetIcons()
{
	std::lock_guard lock(g_iconMutex);
	Icons().clear();
}

void KeepRecordIcon(const hld::generations::Generation& generation, int type, int id,
					std::vector<unsigned char>& record)
{
	// A command record has no node part; its icon follows the help text.
	constexpr size_t COMMAND_ICON = 136;
	const bool command = type == PLUGINTYPE_COMMAND;
	// A command record has its icon at a fixed offset, while other records place it where their
	// generation's node part says.
	const size_t ICON = command ? COMMAND_ICON : static_cast<size_t>(generation.nodePart.icon);
	// Object and effector records repeat the icon right after the node part.
	constexpr size_t REPEATED_ICON = sizeof(NODEPLUGIN);
	// Records too short to hold the icon are left as they are.
	if (command ? record.size() < COMMAND_ICON + sizeof(void*)
				: !registry::HasNodePart(type) || record.size() < sizeof(NODEPLUGIN))
		return;
	const BaseBitmap* icon;
	std::memcpy(&icon, record.data() + ICON, sizeof(icon));
	if (icon == nullptr)
		return;
	const HostBitmap* source = HostOf(icon);
	// When the plug-in's bitmap is 0 x 0, ClonePart makes no copy. The record's icon then becomes
	// null, and any earlier copy kept for the plug-in is dropped.
	HostBitmap* copy = KeptCopy(source, 0, 0, source->image.width, source->image.height);
	const BaseBitmap* kept = HandleOf(copy);
	{
		std::lock_guard lock(g_iconMutex);
		// A later registration of the same type and id deletes the copy kept before.
		RecordIcons()[{type, id}].reset(copy);
	}
	std::memcpy(record.data() + ICON, &kept, sizeof(kept));
	const BaseBitmap* repeated = nullptr;
	// The repeated slot is only rewritten when it held the same bitmap as the icon. A different
	// pointer there is left alone.
	if (!command && record.size() >= REPEATED_ICON + sizeof(repeated))
		std::memcpy(&repeated, record.data() + REPEATED_ICON, sizeof(repeated));
	if (repeated == icon)
		std::memcpy(record.data() + REPEATED_ICON, &kept, sizeof(kept));
}

} // namespace bitmaps

namespace
{

void RegisterIconLibraryEntries()
{
	// The library table must exist before these entries replace its traps.
	libraries::InstallHostLibraries();
	// The libraries area builds the icon library's table with a trap in every entry; the icons are kept here.
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibIcon, RegisterIcon, RegisterIcon);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibIcon, RegisterIconFile, RegisterIconFile);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibIcon, GetIcon, GetIcon);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibIcon, UnregisterIcon, UnregisterIcon);
}

} // namespace

void RegisterBitmapEntries()
{
	RegisterIconLibraryEntries();
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetBw, GetBw);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetBh, GetBh);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, Init, Init);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, InitWith, InitWith);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, Clear, Clear);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, AddChannel, AddChannel);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetInternalChannel, GetInternalChannel);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetClonePart, GetClonePart);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, ScaleIt, ScaleIt);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, IsMultipassBitmap, IsMultipassBitmap);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetData, GetData);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, GetDataDefault, GetDataDefault);
	STANDIN_IMPLEMENT_ENTRY(BaseBitmapFunctions, SetData, SetData);
}

} // namespace standin
