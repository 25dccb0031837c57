// The layers of a layered bitmap collected into a BaseArray: the host's layer test and layer list are the test's, the
// host array is a block of the stand-in's allocator, so a list left unfreed fails the test.
#include "hld_basebitmap.h"

#include "bitmapstest.h"
#include "recording.h"
#include "values.h"

#include <vector>

namespace
{

using recording::Fake;
using ostrid::Bool;
using ostrid::Int32;

using Layers = std::vector<BaseBitmap*>;

// Fake addresses, never dereferenced: IsLayered and LayersOf only compare them.
LayeredBitmap* const TOP = Fake<LayeredBitmap>(0x6000);
BaseBitmap* const PLAIN = Fake<BaseBitmap>(0x6100);
BaseBitmap* const SECOND = Fake<BaseBitmap>(0x6200);
BaseBitmap* const GROUP = Fake<BaseBitmap>(0x6300);
BaseBitmap* const STALE = Fake<BaseBitmap>(0x6400);

// How the host answers the layer list.
struct HostLayers
{
	Bool answer = true;
	// With answer true, the host then answers true but hands a null list; the collector must give
	// false.
	bool nullArray = false;
	Layers layers = {};
	// Armed after the list is allocated, so only the collector's own growth of the BaseArray
	// fails.
	bool failNextAllocation = false;
};
HostLayers g_host;
std::vector<Int32> g_selectors;

Bool IsLayered(const BaseBitmap* bitmap)
{
	// Only TOP and GROUP count as layered, so CollectLayeredLayers keeps GROUP alone.
	return bitmap == TOP || bitmap == GROUP;
}

Bool LayersOf(BaseBitmap* bitmap, Int32 selector, BaseBitmap*** layers, Int32* count)
{
	EXPECT_EQ(bitmap, TOP);
	g_selectors.push_back(selector);
	*count = static_cast<Int32>(g_host.layers.size());
	*layers = nullptr;
	// The list is a block of the host's System allocator; the collector must release it through
	// the host, which TearDown checks against the count of bad releases.
	if (g_host.answer && !g_host.nullArray)
	{
		auto* array = static_cast<BaseBitmap**>(ostrid::hostif::System::Alloc(
			static_cast<ostrid::Int>(g_host.layers.size() * sizeof(BaseBitmap*)), OSTRID_HERE));
		for (size_t i = 0; i < g_host.layers.size(); ++i)
			array[i] = g_host.layers[i];
		*layers = array;
	}
	if (g_host.failNextAllocation)
		standin::memory::FailAllocation(1);
	// count is set even when the answer is false or the list is null.
	return g_host.answer;
}

Layers Held(const ostrid::BaseArray<BaseBitmap*>& layers)
{
	return Layers(layers.begin(), layers.end());
}

class LayersTest : public bitmapstest::BitmapTest
{
protected:
	void SetUp() override
	{
		BitmapTest::SetUp();
		// Baseline, so TearDown counts only releases made during this test.
		_badReleases = standin::memory::BadReleases();
		g_host = HostLayers();
		g_selectors.clear();
		PATCH_ENTRY(*_patched, BaseBitmapFunctions, IsMultipassBitmap, &IsLayered);
		PATCH_ENTRY(*_patched, BaseBitmapFunctions, GetLayers, &LayersOf);
		UsePatchedTable();
	}

	void TearDown() override
	{
		EXPECT_EQ(standin::memory::BadReleases(), _badReleases) << "the host's list was freed as a block of its own";
		BitmapTest::TearDown();
	}

	ostrid::Int _badReleases = 0;
};

TEST_F(LayersTest, TheCollectorsTakeTheHostsNonNullLayersAndFreeItsList)
{
	struct Case
	{
		const char* name;
		BaseBitmap* bitmap;
		HostLayers host;
		bool layeredOnly;
		Bool result;
		Layers collected;
		int stops;
	} cases[] = {
		{"not a layered bitmap", PLAIN, {.layers = {PLAIN}}, false, false, {}, 1},
		{"the host gives no list", TOP, {.answer = false}, false, false, {}, 0},
		{"the host gives a null list", TOP, {.nullArray = true, .layers = {PLAIN}}, false, false, {}, 0},
		{"every layer", TOP, {.layers = {PLAIN, nullptr, SECOND, GROUP}}, false, true, {PLAIN, SECOND, GROUP}, 0},
		{"layered layers only", TOP, {.layers = {PLAIN, nullptr, GROUP, SECOND}}, true, true, {GROUP}, 0},
		{"an empty list", TOP, {}, false, true, {}, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_host = c.host;
		g_selectors.clear();
		standin::console::Clear();
		ostrid::BaseArray<BaseBitmap*> layers;
		// STALE must be gone afterwards, even when the collector answers false.
		ASSERT_NE(layers.Append(STALE), nullptr);
		auto* bitmap = static_cast<LayeredBitmap*>(c.bitmap);
		const Bool result = c.layeredOnly ? bitmap->CollectLayeredLayers(7, layers) : bitmap->CollectLayers(7, layers);
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(Held(layers), c.collected) << "what the array held before is gone";
		EXPECT_EQ(StopsIn("hld_basebitmap.cpp"), c.stops);
		// For a bitmap that is not layered the collector stops (one Stop) before asking the host,
		// so no selector is recorded; otherwise it passes 7 through once.
		EXPECT_EQ(g_selectors, (c.stops == 0 ? std::vector<Int32>{7} : std::vector<Int32>{}));
	}
}

TEST_F(LayersTest, AnArrayThatCannotGrowMakesTheOutOfMemoryErrorCurrentAndFreesTheList)
{
	g_host.layers = {PLAIN, SECOND};
	g_host.failNextAllocation = true;
	ostrid::BaseArray<BaseBitmap*> layers;
	// Two layers and an array that cannot grow: false, with the out-of-memory error made current
	// and no Stop.
	EXPECT_FALSE(TOP->CollectLayers(0, layers));
	ASSERT_NE(standin::CurrentError(), nullptr);
	EXPECT_EQ(standin::ErrorKindOf(standin::CurrentError()), "net.ostrid.interface.outofmemoryerror");
	EXPECT_EQ(StopsIn("hld_basebitmap.cpp"), 0);
}

} // namespace
