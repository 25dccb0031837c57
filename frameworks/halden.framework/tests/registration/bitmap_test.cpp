// Bitmaps: AutoBitmap loading icons from the plug-in's resource directory, and the framework's own operations over
// the bitmap entries.
#include "hld_basebitmap.h"

#include "bitmaps.h"
#include "filenodes.h"
#include "registrationtest.h"
#include "hld_filename.h"
#include "hld_library.h"
#include "hld_nodeplugin.h"
#include "libraries.h"
#include "registry.h"
#include "memory.h"
#include "resources.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;

// Two by two: red, green / blue, white.
const char* const ICON = "bitmap 2 2 rgb\nff0000 00ff00\n0000ff ffffff\n";

class BitmapTest : public RegistrationTest
{
protected:
	void SetUp() override
	{
		RegistrationTest::SetUp();
		// The plug-in path must be emplaced before its address goes into hld::path_storage,
		// because the framework keeps only that pointer. AutoBitmap resolves icon names against
		// the res folder beside this file, which is where WriteIcon puts them.
		_library.emplace((Directory() + "/plug/plug.so").c_str());
		hld::path_storage = &*_library;
	}

	void TearDown() override
	{
		// Cleared before the Filename is destroyed, so the framework never holds a pointer to a
		// freed path, even for a moment.
		hld::path_storage = nullptr;
		_library.reset();
		RegistrationTest::TearDown();
	}

	// Names are relative to the test directory, so "Oprobe.tif" lands in plug/res/Oprobe.tif.
	void WriteIcon(const std::string& name, const std::string& content) { WriteFile("plug/res/" + name, content); }

	std::optional<Filename> _library;
};

TEST_F(BitmapTest, AutoBitmapLoadsFromTheResourceDirectoryWithItsPixelRatio)
{
	WriteIcon("Oprobe.tif", ICON);
	// The block count is taken before the scope opens and compared after it closes, so only the
	// AutoBitmap's own allocation is measured.
	const standin::memory::Counts before = standin::memory::Live();
	{
		AutoBitmap icon(String("Oprobe.tif"), 2.0);
		BaseBitmap* bitmap = icon;
		ASSERT_NE(bitmap, nullptr);
		const standin::bitmaps::Image image = standin::bitmaps::ImageOf(bitmap);
		ASSERT_EQ(image.width, 2);
		ASSERT_EQ(image.height, 2);
		// Pixels read as RGBA words with alpha ff in the low byte. At takes the column, then the
		// row, so (0, 1) is the blue pixel that starts ICON's second row.
		EXPECT_EQ(image.At(0, 0), 0xff0000ffu);
		EXPECT_EQ(image.At(0, 1), 0x0000ffffu);
		EXPECT_EQ(standin::bitmaps::FloatDataOf(bitmap, BASEBITMAP_DATA_PIXELRATIO), 2.0);
		// The stored ratio wins over the 1.0 passed as the default.
		EXPECT_EQ(bitmap->GetData(BASEBITMAP_DATA_PIXELRATIO, GeData(1.0)).GetFloat(), 2.0);
	}
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "the AutoBitmap freed its bitmap";
}

// A file that is there but cannot be read leaves the reader's message as the host's warning; a missing one none.
TEST_F(BitmapTest, AutoBitmapHoldsNullWhenNothingLoads)
{
	// The header promises 2 x 2 but only one pixel follows, so the reader refuses it. "P6" is no
	// bitmap header at all.
	WriteIcon("Obroken.tif", "bitmap 2 2 rgb\nff0000\n");
	WriteIcon("Oother.tif", "P6 2 2 255\n");
	const std::string res = Directory() + "/plug/res/";
	const standin::memory::Counts before = standin::memory::Live();
	struct Case
	{
		const char* name;
		std::vector<std::string> warnings;
	} cases[] = {
		{"Omissing.tif", {}},
		{"Obroken.tif", {res + "Obroken.tif: 1 pixels for 2 x 2"}},
		{"Oother.tif", {res + "Oother.tif is not a bitmap file"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		AutoBitmap icon{String(c.name)};
		EXPECT_EQ(static_cast<BaseBitmap*>(icon), nullptr);
		EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "no bitmap left allocated";
		// Each case expects only its own warning, so taking the warnings must also empty them
		// before the next case.
		EXPECT_EQ(standin::resources::TakeUnreadable(), c.warnings);
	}
}

// A bitmap is read only from a regular file of at most 256 MB: anything else is refused at once, with the host's
// warning naming the file and what is wrong.
TEST_F(BitmapTest, AnIconThatIsNoRegularFileOrTooLargeIsRefusedAtOnce)
{
	using filenodes::Node;
	const std::string res = Directory() + "/plug/res/";
	using filenodes::Case;
	// Sizes are reported in bytes, except the 2^40 case, which reads as "1 TB". The link to a FIFO
	// is reported as the FIFO it points at, so the check follows the link.
	const Case cases[] = {
		{"Oempty.tif", Node::EMPTY, 0, " is not a bitmap file"},
		{"Oover.tif", Node::SPARSE, (std::int64_t{256} << 20) + 1,
		 ": it is 268435457 bytes, more than the 256 MB a bitmap may be"},
		{"Ofar_over.tif", Node::SPARSE, std::int64_t{1} << 40, ": it is 1 TB, more than the 256 MB a bitmap may be"},
		{"Ofifo.tif", Node::FIFO, 0, ": it is a FIFO, not a regular file"},
		{"Ofolder.tif", Node::DIRECTORY, 0, ": it is a directory, not a regular file"},
		{"Olink.tif", Node::LINK_TO_FIFO, 0, ": it is a FIFO, not a regular file"},
	};
	const standin::memory::Counts before = standin::memory::Live();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		filenodes::Make(res + c.name, c.node, c.size);
		AutoBitmap icon{String(c.name)};
		EXPECT_EQ(static_cast<BaseBitmap*>(icon), nullptr);
		EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "no bitmap left allocated";
		// An empty regular file passes the node and size checks and fails only as content. Its
		// message therefore carries no "cannot read" prefix.
		const std::string prefix = c.node == Node::EMPTY ? res + c.name : "cannot read " + res + c.name;
		EXPECT_EQ(standin::resources::TakeUnreadable(), std::vector<std::string>{prefix + c.reason});
	}
}

TEST_F(BitmapTest, FrameworkOperationsCoverTheWholeBitmapAndKeepTheDefault)
{
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	ASSERT_NE(bitmap, nullptr);
	ASSERT_EQ(bitmap->Init(3, 2), IMAGERESULT_OK);
	bitmap->Clear(0x10, 0x20, 0x30);
	const standin::bitmaps::Image image = standin::bitmaps::ImageOf(bitmap);
	// All six pixels of the 3 x 2 bitmap must hold the cleared colour with full alpha.
	for (std::uint32_t pixel : image.pixels)
		EXPECT_EQ(pixel, 0x102030ffu);

	EXPECT_EQ(bitmap->GetData(BASEBITMAP_DATA_PIXELRATIO, GeData(1.0)).GetFloat(), 1.0) << "the default";
	// A fresh bitmap stores no pixel ratio, so without a caller's default the answer is an empty
	// GeData.
	EXPECT_EQ(bitmap->GetData(BASEBITMAP_DATA_PIXELRATIO).GetType(), GEDATATYPE_NONE);
	ASSERT_TRUE(bitmap->SetData(1004, GeData(Int32(42))));
	EXPECT_EQ(bitmap->GetData1004(), 42);

	BaseBitmap::Free(bitmap);
	// Free takes the pointer by reference and nulls it. Calling it again on that null is expected
	// not to fail.
	EXPECT_EQ(bitmap, nullptr);
	BaseBitmap::Free(bitmap);
}

TEST_F(BitmapTest, TheHostKeepsItsOwnCopyOfARegisteredRecordsIcon)
{
	WriteIcon("Oprobe.tif", ICON);
	{
		AutoBitmap icon(String("Oprobe.tif"));
		ASSERT_NE(static_cast<BaseBitmap*>(icon), nullptr);
		// The AutoBitmap is freed when this scope closes, so the icon read back below proves the
		// host made its own copy.
		ASSERT_TRUE(RegisterNodePlugin(1000110, String(), 0, nullptr, icon, 0, nullptr));
	}
	const standin::registry::Registration* registration = standin::registry::Find(PLUGINTYPE_NODE, 1000110);
	ASSERT_NE(registration, nullptr);
	const BaseBitmap* kept;
	// The record is raw bytes, and the icon pointer is read from byte 0x58 with memcpy.
	std::memcpy(&kept, registration->record.data() + 0x58, sizeof(kept));
	ASSERT_NE(kept, nullptr);
	const standin::bitmaps::Image image = standin::bitmaps::ImageOf(kept);
	ASSERT_EQ(image.width, 2);
	EXPECT_EQ(image.At(1, 0), 0x00ff00ffu);
	EXPECT_EQ(image.At(1, 1), 0xffffffffu);
}

TEST_F(BitmapTest, AnIconIdGivesACopyOfTheRegisteredIconWithItsPixelRatio)
{
	constexpr Int32 ICON_ID = 1000111;
	WriteIcon("Ostrip.tif", "bitmap 3 1 rgb\n111111 222222 333333\n");
	{
		AutoBitmap strip(String("Ostrip.tif"), 2.0);
		ASSERT_NE(static_cast<BaseBitmap*>(strip), nullptr);
		// Registers the 2 x 1 rectangle at column 1, row 0 of the 3 x 1 strip. The copy that
		// AutoBitmap(ICON_ID) gives back should therefore hold the strip's second and third
		// pixels.
		ASSERT_TRUE(RegisterIcon(ICON_ID, strip, 1, 0, 2, 1, static_cast<ICONFLAG>(1)));
	}
	{
		const AutoBitmap icon(ICON_ID);
		ASSERT_NE(static_cast<BaseBitmap*>(icon), nullptr);
		const standin::bitmaps::Image image = standin::bitmaps::ImageOf(icon);
		ASSERT_EQ(image.width, 2);
		EXPECT_EQ(image.At(0, 0), 0x222222ffu);
		EXPECT_EQ(image.At(1, 0), 0x333333ffu);
		EXPECT_EQ(standin::bitmaps::FloatDataOf(icon, BASEBITMAP_DATA_PIXELRATIO), 2.0);
	}
	const IconRecord record = GetIconRecord(ICON_ID);
	EXPECT_NE(record.bitmap, nullptr);
	EXPECT_EQ(record.width, 2);

	// After unregistering, every look-up by this id answers null or an all-zero record.
	ASSERT_TRUE(UnregisterIcon(ICON_ID));
	EXPECT_EQ(static_cast<BaseBitmap*>(AutoBitmap(ICON_ID)), nullptr);
	EXPECT_EQ(GetIconBitmap(ICON_ID), nullptr);
	const IconRecord missing = GetIconRecord(ICON_ID);
	EXPECT_EQ(missing.bitmap, nullptr);
	EXPECT_EQ(missing.width, 0);
}

// An icon library that fills 28 bytes for any id: a 1 x 1 rectangle of the bitmap the test gives it.
BaseBitmap* g_lookupBitmap = nullptr;

// Writes 28 bytes: the bitmap pointer in the first 8, then five Int32 words. The first four of
// those give x 1, y 0, width 1, height 1. The fifth fills bytes 24 to 28, so a record shorter than
// 28 bytes would be overrun.
Bool FillTwentyEightBytes(Int32, IconRecord* record)
{
	unsigned char bytes[28] = {};
	std::memcpy(bytes, &g_lookupBitmap, sizeof(g_lookupBitmap));
	const Int32 rectangle[5] = {1, 0, 1, 1, 0x7f7f7f7f};
	std::memcpy(bytes + 8, rectangle, sizeof(rectangle));
	std::memcpy(static_cast<void*>(record), bytes, sizeof(bytes));
	return true;
}

TEST_F(BitmapTest, AnIconLookUpByIdHasRoomForAllTheLibraryWrites)
{
	BaseBitmap* strip = BaseBitmap::Alloc();
	ASSERT_NE(strip, nullptr);
	ASSERT_EQ(strip->Init(2, 1), IMAGERESULT_OK);
	// Colours only the pixel at column 1, the one the library's rectangle picks. The copy's single
	// pixel should therefore be 0x405060ff.
	strip->Clear(1, 0, 1, 0, 0x40, 0x50, 0x60);
	g_lookupBitmap = strip;
	struct
	{
		hld::HLDLibrary header;
		void* entries[4];
	} library{{1, 40}, {nullptr, nullptr, reinterpret_cast<void*>(&FillTwentyEightBytes), nullptr}};
	standin::registry::SetCurrentLibrary(0);
	standin::libraries::Substitute(hld::LibIcon::ID, &library);
	// The cached library pointer is cleared so the next look-up finds the substitute rather than a
	// library already cached.
	hld::LibIcon::cache.store(nullptr);

	const IconRecord record = GetIconRecord(5);
	BaseBitmap* copy = GetIconBitmap(5);

	// The real library and the cache are restored before any check runs, because a failed ASSERT
	// returns early and would otherwise leave the fake installed for later tests.
	standin::libraries::Reinstall(hld::LibIcon::ID);
	standin::registry::SetCurrentLibrary(TEST_LIBRARY);
	hld::LibIcon::cache.store(nullptr);
	EXPECT_EQ(record.bitmap, strip);
	EXPECT_EQ(record.x, 1);
	EXPECT_EQ(record.height, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(standin::bitmaps::ImageOf(copy).At(0, 0), 0x405060ffu);
	BaseBitmap::Free(copy);
	BaseBitmap::Free(strip);
}

} // namespace
