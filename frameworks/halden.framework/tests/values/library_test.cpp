// Host libraries: CheckLib finds a table through the host registry, keeps it in the library's cache, and answers it
// only for entries that lie wholly inside it.
#include "hld_basebitmap.h"
#include "hld_library.h"

#include "bridgetest.h"
#include "valuestest.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using namespace valuestest;
using ostrid::Int;
using ostrid::Int32;

namespace libraries = standin::libraries;

// The description library serves as the sample table in most tests here.
constexpr Int32 DESCRIPTION = hld::LibDescription::ID;

class LibraryTest : public ValuesTest
{
protected:
	// The cache slot passed to CheckLib. It starts null for each test, so no table found in an
	// earlier test carries over.
	std::atomic<hld::HLDLibrary*> _cache{nullptr};

	// Withhold makes the registry report the library as missing, and Offer makes it answer again.
	static void Withhold(Int32 id) { standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, true); }
	static void Offer(Int32 id) { standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, false); }
};

TEST_F(LibraryTest, AMissingLibraryAnswersNullAndIsNotCached)
{
	Withhold(DESCRIPTION);
	// A failed lookup leaves the cache null, so a later lookup asks the registry again; the Offer
	// case depends on this.
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 8, &_cache), nullptr);
	EXPECT_EQ(_cache.load(), nullptr);
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 8, nullptr), nullptr);

	Offer(DESCRIPTION);
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 8, &_cache), libraries::HostTableOf(DESCRIPTION))
		<< "found once the host offers it";
}

TEST_F(LibraryTest, ATableAnswersOnlyEntriesThatLieWhollyInside)
{
	// With a stated size of 16, only the 8-byte entry at offset 8 ends inside the table, exactly
	// at 16. An entry at 9, 12 or 16 would run past the end, and a negative offset lies before the
	// start. The extreme values probe the range check for overflow: adding 8 to max - 4 or to max
	// would wrap.
	libraries::SetStatedSize(DESCRIPTION, 16);
	hld::HLDLibrary* table = libraries::HostTableOf(DESCRIPTION);
	struct Case
	{
		Int offset;
		bool answered;
	} cases[] = {
		{8, true}, {16, false}, {12, false}, {9, false}, {-8, false}, {8, true},
		{std::numeric_limits<Int>::max(), false}, {std::numeric_limits<Int>::max() - 4, false},
		{std::numeric_limits<Int>::min(), false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(hld::CheckLib(DESCRIPTION, c.offset, &_cache), c.answered ? table : nullptr) << c.offset;
	// The table is cached even though most of the requests were refused.
	EXPECT_EQ(_cache.load(), table);
}

TEST_F(LibraryTest, AFirstRequestRefusedForSizeStillFillsTheCache)
{
	libraries::SetStatedSize(DESCRIPTION, 16);
	// The entry at 24 is refused, but the table was still found and cached.
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 24, &_cache), nullptr);
	ASSERT_EQ(_cache.load(), libraries::HostTableOf(DESCRIPTION));

	// The registry no longer answers: a shorter entry still comes from the cache, the size test still applies.
	Withhold(DESCRIPTION);
	// The cached table still answers once the registry stops answering, yet each request is still
	// measured against the stated size of 16.
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 8, &_cache), libraries::HostTableOf(DESCRIPTION));
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 24, &_cache), nullptr);
	// With no cache slot there is nothing to fall back on, so the withheld registry answer gives
	// null.
	EXPECT_EQ(hld::CheckLib(DESCRIPTION, 8, nullptr), nullptr) << "without a cache the registry is asked";
}

TEST_F(LibraryTest, InstalledLibrariesAreFoundByTheirId)
{
	constexpr Int32 id = 1099999;
	// Three pointer-sized words give a table of 24 bytes. The entry at 16 ends at 24 and is
	// answered; the entry at 24 would end at 32 and is refused.
	void* words[3] = {};
	auto* table = reinterpret_cast<hld::HLDLibrary*>(words);
	EXPECT_FALSE(IsLibraryInstalled(id));
	// Installing writes the version and the byte size into the start of the table.
	ASSERT_TRUE(InstallLibrary(id, table, 7, sizeof(words)));
	EXPECT_EQ(table->version, 7);
	EXPECT_EQ(table->size, static_cast<Int32>(sizeof(words)));
	EXPECT_TRUE(IsLibraryInstalled(id));
	EXPECT_EQ(hld::CheckLib(id, 16, &_cache), table);
	EXPECT_EQ(hld::CheckLib(id, 24, &_cache), nullptr);
	EXPECT_FALSE(InstallLibrary(id, table, 7, sizeof(words))) << "the host holds the id already";
	// Removes the registry entry so that the id is free again for later tests.
	standin::registry::RemoveEntry(id, REGISTRYTYPE_LIBRARY);
	EXPECT_FALSE(IsLibraryInstalled(id));
}

// Wrappers of a missing library, or of an entry beyond its table, answer their neutral value.
// A child node the test's navigation entry answers for any node.
BrowserNode* const TEST_CHILD = reinterpret_cast<BrowserNode*>(static_cast<std::uintptr_t>(0x5c40));
int g_childCalls = 0;
// Counts its calls, so the test can tell which lookups actually reached the entry.
BrowserNode* TestChildNode(BrowserNode*)
{
	++g_childCalls;
	return TEST_CHILD;
}

// The host's content browser table points at sub-tables built from the rows; an entry registered there is reached
// through the table's pointer, and a withheld sub-table or a table too short for the pointer is not called.
TEST_F(LibraryTest, TheHostsSubTablesAreReachedThroughTheTablesPointers)
{
	namespace cb = hld::LibContentBrowser;
	auto* table = reinterpret_cast<void* const*>(libraries::HostTableOf(cb::ID));
	ASSERT_NE(table, nullptr);
	// The content browser table holds, at POINTER_OFFSET, a pointer to the navigation sub-table.
	// Both offsets are divided by 8 to index 8-byte pointers.
	auto* navigation = static_cast<void**>(table[cb::Navigation::POINTER_OFFSET / 8]);
	ASSERT_NE(navigation, nullptr);
	// Saves the host's entry so that it can be put back at the end of the test.
	void* const previous = navigation[cb::Navigation::OFFSET_GetChildNode / 8];
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Navigation, GetChildNode, TestChildNode);
	g_childCalls = 0;

	// There are four calls, and only the first and the last reach TestChildNode. A withheld
	// sub-table, or a stated size that ends at the pointer's offset and leaves no room for it,
	// answers null without calling the entry; hence a count of 2.
	EXPECT_EQ(cb::Navigation::GetChildNode(nullptr), TEST_CHILD);
	libraries::WithholdSubTable(cb::ID, cb::Navigation::POINTER_OFFSET, true);
	EXPECT_EQ(cb::Navigation::GetChildNode(nullptr), nullptr);
	libraries::WithholdSubTable(cb::ID, cb::Navigation::POINTER_OFFSET, false);
	libraries::SetStatedSize(cb::ID, static_cast<Int32>(cb::Navigation::POINTER_OFFSET));
	EXPECT_EQ(cb::Navigation::GetChildNode(nullptr), nullptr);
	libraries::RestoreSize(cb::ID);
	EXPECT_EQ(cb::Navigation::GetChildNode(nullptr), TEST_CHILD);
	EXPECT_EQ(g_childCalls, 2);

	libraries::SetLibrarySubEntry(cb::ID, cb::Navigation::POINTER_OFFSET, cb::Navigation::OFFSET_GetChildNode, previous);
}

TEST_F(LibraryTest, IconWrappersAnswerFalseWithoutTheirLibrary)
{
	IconRecord icon;
	for (const bool withheld : {true, false})
	{
		SCOPED_TRACE(withheld ? "library withheld" : "table too short");
		// Runs before each pass so that a table cached in an earlier pass does not decide this
		// pass.
		ForgetLibraries();
		if (withheld)
			Withhold(hld::LibIcon::ID);
		else
			libraries::SetStatedSize(hld::LibIcon::ID, 8);
		EXPECT_FALSE(RegisterIcon(1, nullptr, 0, 0, 16, 16, ICONFLAG_NONE));
		EXPECT_FALSE(RegisterIconFile(1, Filename("/icon.tif"), 0, 0, 16, 16, ICONFLAG_NONE));
		EXPECT_FALSE(GetIcon(1, &icon));
		EXPECT_FALSE(UnregisterIcon(1));
		// Offers the library again and restores its size, so the next pass and later tests start
		// from the normal state.
		Offer(hld::LibIcon::ID);
		libraries::RestoreSize(hld::LibIcon::ID);
	}
	// The failed GetIcon calls must leave the record untouched.
	EXPECT_EQ(icon.bitmap, nullptr);
	EXPECT_EQ(icon.width, 0);
}

class IconRecordTest : public ValuesTest
{
protected:
	// A bitmap of the size with the pixel ratio as its data, freed at the end of the test.
	BaseBitmap* Icon(Int32 width, Int32 height, double ratio, bool alpha = false)
	{
		BaseBitmap* bitmap = BaseBitmap::Alloc();
		EXPECT_EQ(bitmap->Init(width, height, 24, 0), IMAGERESULT_OK);
		if (alpha)
			bitmap->AddChannel(true, false);
		bitmap->SetData(BASEBITMAP_DATA_PIXELRATIO, GeData(ratio));
		_bitmaps.push_back(bitmap);
		return bitmap;
	}

	static double RatioOf(const BaseBitmap* bitmap)
	{
		// Answers -1.0 when the bitmap carries no ratio, so a missing ratio cannot pass as 1.0.
		return bitmap->GetData(BASEBITMAP_DATA_PIXELRATIO, GeData(-1.0)).GetFloat();
	}

	void TearDown() override
	{
		// Free takes the pointer by reference, so each entry in the list is cleared as it is
		// freed.
		for (BaseBitmap*& bitmap : _bitmaps)
			BaseBitmap::Free(bitmap);
		ValuesTest::TearDown();
	}

	std::vector<BaseBitmap*> _bitmaps;
};

TEST_F(IconRecordTest, AtUnitRatioAnIconShrinksByItsPixelRatio)
{
	struct Case
	{
		const char* name;
		double ratio;
		Int32 width;
		Int32 height;
	} cases[] = {{"ratio 2", 2.0, 32, 16}, {"ratio 1", 1.0, 64, 32}, {"ratio 0 keeps the size", 0.0, 64, 32}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const IconRecord icon{Icon(64, 32, c.ratio, true), 0, 0, 64, 32};
		EXPECT_EQ(icon.GetUnitRatioWidth(), c.width);
		EXPECT_EQ(icon.GetUnitRatioHeight(), c.height);
		BaseBitmap* scaled = icon.CloneAtUnitRatio();
		ASSERT_NE(scaled, nullptr);
		EXPECT_EQ(scaled->GetBw(), c.width);
		EXPECT_EQ(scaled->GetBh(), c.height);
		EXPECT_EQ(RatioOf(scaled), 1.0);
		EXPECT_NE(scaled->GetInternalChannel(), nullptr) << "the source's alpha channel";
		BaseBitmap::Free(scaled);
	}
}

std::vector<std::pair<Int32, Int32>> g_sizesAskedFor;

// Records each size it is asked for and refuses every one, so a clone that reaches InitWith cannot
// succeed.
Int32 RecordInitWith(BaseBitmap*, Int32 width, Int32 height, Int32, Int32)
{
	g_sizesAskedFor.emplace_back(width, height);
	return IMAGERESULT_PARAM_ERROR;
}

// A ratio that gives a side no bitmap can have is a failure, decided before any bitmap is asked for: no size made of
// whatever the conversion yields reaches the host.
TEST_F(IconRecordTest, ARatioGivingNoValidSizeFailsTheClone)
{
	// At 1e-12, a 64-pixel side divided by the ratio would be far beyond any Int32. A negative or
	// NaN ratio gives no usable side at all.
	for (const double ratio : {1e-12, -2.0, std::numeric_limits<double>::quiet_NaN()})
	{
		SCOPED_TRACE(ratio);
		const IconRecord icon{Icon(64, 64, ratio), 0, 0, 64, 64};
		bridgetest::PatchedTable patched(*_host.Get());
		PATCH_ENTRY(patched, BaseBitmapFunctions, InitWith, &RecordInitWith);
		hld::InitOS(patched.Get());
		g_sizesAskedFor.clear();
		EXPECT_EQ(icon.CloneAtUnitRatio(), nullptr);
		EXPECT_TRUE(g_sizesAskedFor.empty())
			<< g_sizesAskedFor.front().first << " x " << g_sizesAskedFor.front().second;
		EXPECT_EQ(icon.GetUnitRatioWidth(), 64) << "the size stays as it is";
		hld::InitOS(_host.Get());
	}
}

TEST_F(IconRecordTest, ARectangleCloneKeepsTheSourcesRatio)
{
	// The rectangle starts at (16, 8) and is 24 x 12. The clone takes that size and keeps ratio
	// 2.0 rather than being scaled.
	const IconRecord icon{Icon(64, 64, 2.0), 16, 8, 24, 12};
	BaseBitmap* clone = icon.CloneRectangle();
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->GetBw(), 24);
	EXPECT_EQ(clone->GetBh(), 12);
	EXPECT_EQ(RatioOf(clone), 2.0);
	BaseBitmap::Free(clone);

	// A record without a bitmap clones to null, but it still reports its stated size.
	const IconRecord none;
	EXPECT_EQ(none.CloneRectangle(), nullptr);
	EXPECT_EQ(none.CloneAtUnitRatio(), nullptr);
	const IconRecord sized{nullptr, 0, 0, 40, 30};
	EXPECT_EQ(sized.GetUnitRatioWidth(), 40);
	EXPECT_EQ(sized.GetUnitRatioHeight(), 30);
}

TEST(UnitRatioExtent, AnExtentABitmapCannotHaveIsAFailure)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		Int32 extent;
		double ratio;
		bool fits;
		Int32 expected;
	} cases[] = {
		{64, 2.0, true, 32},
		{65, 2.0, true, 32},
		{64, 0.0, true, 64},
		{64, 0.5, true, 128},
		{64, std::numeric_limits<double>::infinity(), true, 0},
		{64, 1e-12, false, 0},
		{std::numeric_limits<Int32>::max(), 0.5, false, 0},
		{64, -2.0, false, 0},
		{64, nan, false, 0},
		{-4, 0.0, false, 0},
	};
	for (const Case& c : cases)
	{
		Int32 result = -1;
		EXPECT_EQ(hld::UnitRatioExtent(c.extent, c.ratio, &result), c.fits) << c.extent << " / " << c.ratio;
		// When the extent fails, only the returned flag is checked; what result holds then is not
		// examined.
		if (c.fits)
		{
			EXPECT_EQ(result, c.expected) << c.extent << " / " << c.ratio;
		}
	}
}

} // namespace
