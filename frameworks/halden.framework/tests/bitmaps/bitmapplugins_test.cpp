// Registered bitmap loaders and savers, called through the host's record of each: every entry gets the plug-in's data
// object first and the arguments in order, a missing entry gives its default without a call, a saver refuses a bitmap
// larger than it writes, and the saver's info flags are tested by pointer or by id.
#include "hld_bitmaploader.h"

#include "bitmapstest.h"
#include "recording.h"

#include "ostrid/refcount.h"

#include <cstdint>
#include <type_traits>

namespace
{

using namespace recording;
using ostrid::Bool;
using ostrid::Int32;

// The table id the recorders of the plug-in records report.
constexpr Int RECORD = -1;

// Fake pointers with distinct addresses; RecordOf and InfoOf tell the loader and the saver apart
// by address alone.
BitmapLoaderPlugin* const LOADER = Fake<BitmapLoaderPlugin>(0x4400);
BitmapSaverPlugin* const SAVER = Fake<BitmapSaverPlugin>(0x4800);
constexpr Int32 SAVER_ID = 1000300;

// Only the addresses of these ints matter: each record's data points at one, and that address must
// come back as the first argument of every entry.
int g_loaderData = 0;
int g_saverData = 0;
hld::BitmapPluginRecord g_loader{};
hld::BitmapPluginRecord g_saver{};
Int32 g_saverInfo = 0;

// Replaces GetPluginRecord: each fake plug-in gets its record, and any other plug-in gets null.
void* RecordOf(HostPlugin* plugin)
{
	if (plugin == LOADER)
		return &g_loader;
	return plugin == SAVER ? &g_saver : nullptr;
}

// Replaces GetPluginInfo: only SAVER reports flags, taken from g_saverInfo so a test can set them;
// any other plug-in reports 0.
Int32 InfoOf(HostPlugin* plugin)
{
	return plugin == SAVER ? g_saverInfo : 0;
}

// Replaces FindPlugin: only SAVER_ID with type 14 finds SAVER; any other id or type finds nothing.
HostPlugin* FindSaver(Int32 id, Int32 type)
{
	return id == SAVER_ID && type == 14 ? SAVER : nullptr;
}

// A recorder of entry k in a slot of a record.
template <Int K, typename Slot>
void Record(Slot& slot)
{
	// Installs the recorder for entry number K, with the recorder's function type taken from the
	// slot's pointer type so it matches the slot's signature.
	slot = &Recorder<RECORD, K, std::remove_pointer_t<Slot>>::Record;
}

// The data addresses as recorded argument words, for comparison with what each entry receives.
const UInt64 LOADER_DATA = W(&g_loaderData);
const UInt64 SAVER_DATA = W(&g_saverData);

class BitmapPluginTest : public bitmapstest::BitmapTest
{
protected:
	// Both records are reset to all-null entries, so an entry stays missing unless a test installs
	// it; the three General entries are patched before UsePatchedTable puts the patched table in
	// use.
	void SetUp() override
	{
		BitmapTest::SetUp();
		g_calls.clear();
		g_loader = hld::BitmapPluginRecord{};
		g_loader.data = &g_loaderData;
		g_saver = hld::BitmapPluginRecord{};
		g_saver.data = &g_saverData;
		g_saverInfo = 0;
		PATCH_ENTRY(*_patched, GeneralFunctions, GetPluginRecord, &RecordOf);
		PATCH_ENTRY(*_patched, GeneralFunctions, GetPluginInfo, &InfoOf);
		PATCH_ENTRY(*_patched, GeneralFunctions, FindPlugin, &FindSaver);
		UsePatchedTable();
	}

	// Fills every entry slot used below except entry18With, which the "18 with a value" case
	// installs itself.
	void RecordEveryEntry()
	{
		Record<16>(g_loader.entry16);
		Record<17>(g_loader.entry17);
		Record<18>(g_loader.entry18);
		Record<19>(g_loader.entry19);
		Record<20>(g_loader.action);
		Record<21>(g_loader.entry21);
		Record<22>(g_loader.entry22);
		Record<24>(g_loader.entry24);
		Record<25>(g_loader.entry25);
		Record<17>(g_saver.write);
		Record<20>(g_saver.entry20);
		Record<21>(g_saver.entry21);
		Record<23>(g_saver.largestResolution);
	}
};

TEST_F(BitmapPluginTest, EveryEntryGetsTheDataObjectFirstAndTheArgumentsInOrder)
{
	RecordEveryEntry();
	const Filename name("/images/probe.png");
	auto* bitmap = Fake<BaseBitmap>(0x5000);
	Int32 width = 0;
	Int32 height = 0;
	// Each recorder answers 0x5a; the recorded words show the loader action passing
	// BITMAPLOADERACTION_LOAD as 2 and the bitmap as its address 0x5000.
	const MemberCase cases[] = {
		{"loader 16", [] { EXPECT_EQ(LOADER->Entry16(1, 2, 3), 0x5a); }, {{RECORD, 16, {LOADER_DATA, 1, 2, 3}}}},
		{"loader 17", [] { EXPECT_EQ(LOADER->Entry17(1, 2, 3), 0x5a); }, {{RECORD, 17, {LOADER_DATA, 1, 2, 3}}}},
		{"18", [] { EXPECT_EQ(LOADER->Entry18(), 0x5a); }, {{RECORD, 18, {LOADER_DATA}}}},
		{"18 with a value",
		 [] {
			 // With entry18With installed, Entry18(4) goes through it and is recorded as entry 18
			 // carrying the value.
			 Record<18>(g_loader.entry18With);
			 EXPECT_EQ(LOADER->Entry18(4), 0x5a);
		 },
		 {{RECORD, 18, {LOADER_DATA, 4}}}},
		{"19", [] { EXPECT_TRUE(LOADER->Entry19(1, 2, 3)); }, {{RECORD, 19, {LOADER_DATA, 1, 2, 3}}}},
		{"loader action",
		 [&] { EXPECT_EQ(LOADER->RunAction(name, BITMAPLOADERACTION_LOAD, bitmap, 6), 0x5a); },
		 {{RECORD, 20, {LOADER_DATA, W(&name), 2, 0x5000, 6}}}},
		{"loader 21", [] { EXPECT_EQ(LOADER->Entry21(1, 2), 0x5a); }, {{RECORD, 21, {LOADER_DATA, 1, 2}}}},
		{"22", [] { EXPECT_EQ(LOADER->Entry22(1), 0x5a); }, {{RECORD, 22, {LOADER_DATA, 1}}}},
		{"24", [] { LOADER->Entry24(1); }, {{RECORD, 24, {LOADER_DATA, 1}}}},
		{"25", [&] { LOADER->Entry25(1, 640, 480, &width, &height); },
		 {{RECORD, 25, {LOADER_DATA, 1, 640, 480, W(&width), W(&height)}}}},
		{"saver 20", [] { EXPECT_EQ(SAVER->Entry20(1, 2, 3, 4, 5, 6), 0x5a); },
		 {{RECORD, 20, {SAVER_DATA, 1, 2, 3, 4, 5, 6}}}},
		{"saver 21", [] { EXPECT_EQ(SAVER->Entry21(1, 2), 0x5a); }, {{RECORD, 21, {SAVER_DATA, 1, 2}}}},
		{"largest resolution, layered", [] { EXPECT_EQ(SAVER->GetLargestResolution(true), 0x5a); },
		 {{RECORD, 23, {SAVER_DATA, 1}}}},
	};
	ExpectMemberCases(cases);
}

TEST_F(BitmapPluginTest, AMissingEntryGivesItsDefaultWithoutACall)
{
	const Filename name("/images/probe.png");
	Int32 width = 0;
	Int32 height = 0;
	Int32 value = 5;
	// No entries are installed, so each call must return its default without recording: 0, false,
	// IMAGERESULT_NOTEXISTING, -1, -3 or 32000.
	const MemberCase cases[] = {
		{"18", [] { EXPECT_EQ(LOADER->Entry18(), 0); }, {}},
		{"19", [] { EXPECT_FALSE(LOADER->Entry19(1, 2, 3)); }, {}},
		{"loader action",
		 [&] { EXPECT_EQ(LOADER->RunAction(name, BITMAPLOADERACTION_INIT, nullptr, 0), IMAGERESULT_NOTEXISTING); },
		 {}},
		{"loader 21", [] { EXPECT_EQ(LOADER->Entry21(1, 2), -1); }, {}},
		{"22", [] { EXPECT_EQ(LOADER->Entry22(1), -1); }, {}},
		{"24", [] { LOADER->Entry24(1); }, {}},
		{"25",
		 [&] {
			 // With entry 25 missing, the requested 640 by 480 is copied to the outputs unchanged.
			 LOADER->Entry25(1, 640, 480, &width, &height);
			 EXPECT_EQ(width, 640);
			 EXPECT_EQ(height, 480);
		 },
		 {}},
		{"saver 20", [] { EXPECT_EQ(SAVER->Entry20(1, 2, 3, 4, 5, 6), -3); }, {}},
		{"saver 21", [] { EXPECT_EQ(SAVER->Entry21(1, 2), -3); }, {}},
		{"largest resolution", [] { EXPECT_EQ(SAVER->GetLargestResolution(false), 32000); }, {}},
		{"name",
		 [&] {
			 EXPECT_EQ(SAVER->GetName(1, &value).Object(), nullptr);
			 // A missing name gives a null String, and value is not written.
			 EXPECT_EQ(value, 5) << "nothing to fill it";
		 },
		 {}},
	};
	ExpectMemberCases(cases);
}

// The size of the bitmap a saver is asked to write.
Int32 g_width = 0;
Int32 g_height = 0;

// Replaces GetBw, and HeightOf replaces GetBh, so each case sets the bitmap's size through g_width
// and g_height.
Int32 WidthOf(const BaseBitmap*)
{
	return g_width;
}

Int32 HeightOf(const BaseBitmap*)
{
	return g_height;
}

TEST_F(BitmapPluginTest, ASaverRefusesABitmapLargerThanItWritesWithoutBeingAsked)
{
	// With entry 23 the saver's largest side is the recorder's answer, 0x5a.
	constexpr Int32 LARGEST = 0x5a;
	auto* bitmap = Fake<BaseBitmap>(0x5000);
	PATCH_ENTRY(*_patched, BaseBitmapFunctions, GetBw, &WidthOf);
	PATCH_ENTRY(*_patched, BaseBitmapFunctions, GetBh, &HeightOf);
	UsePatchedTable();
	// Without entry 23 the limit is 32000 on either side; with it the limit is the entry's answer,
	// 0x5a. A bitmap over the limit gives IMAGERESULT_PARAM_ERROR and never reaches write.
	struct Case
	{
		const char* name;
		bool largestEntry;
		Int32 width;
		Int32 height;
		SAVEBIT flags;
		// Entry 23 is asked with 1 only when the flags include SAVEBIT_MULTILAYER, and with 0
		// otherwise.
		UInt64 layeredWord; // what entry 23 is asked with, when the record has it
		bool written;
	} cases[] = {
		{"32000 wide, no entry 23", false, 32000, 1, SAVEBIT_NONE, 0, true},
		{"32000 high, no entry 23", false, 1, 32000, SAVEBIT_MULTILAYER, 0, true},
		{"32001 wide, no entry 23", false, 32001, 1, SAVEBIT_NONE, 0, false},
		{"32001 high, no entry 23", false, 1, 32001, SAVEBIT_MULTILAYER, 0, false},
		{"at the saver's largest", true, LARGEST, LARGEST, SAVEBIT_ALPHA, 0, true},
		{"beyond it, layered", true, LARGEST + 1, 1, SAVEBIT(SAVEBIT_ALPHA | SAVEBIT_MULTILAYER), 1, false},
		{"beyond it in height", true, 1, LARGEST + 1, SAVEBIT_NONE, 0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Cleared on every case, so a case without entry 23 does not inherit the previous case's
		// recorder.
		g_saver.largestResolution = nullptr;
		if (c.largestEntry)
			Record<23>(g_saver.largestResolution);
		Record<17>(g_saver.write);
		g_width = c.width;
		g_height = c.height;
		std::vector<Expected> calls;
		if (c.largestEntry)
			calls.push_back({RECORD, 23, {SAVER_DATA, c.layeredWord}});
		if (c.written)
			calls.push_back({RECORD, 17, {SAVER_DATA, 11, W(bitmap), 22, W(c.flags)}});

		// Cleared right before Write, so only the calls made by this Write are compared with the
		// expected list.
		g_calls.clear();
		EXPECT_EQ(SAVER->Write(11, bitmap, 22, c.flags), c.written ? IMAGERESULT(0x5a) : IMAGERESULT_PARAM_ERROR);
		ExpectCalls(c.name, calls);
	}
}

// Entry 19 of the saver: checks it is handed a container and fills the value.
Bool FillSeven(void* data, Int first, BaseContainer* settings, Int32* value)
{
	EXPECT_EQ(data, &g_saverData);
	EXPECT_EQ(first, 3);
	EXPECT_NE(settings, nullptr);
	*value = 7;
	return true;
}

TEST_F(BitmapPluginTest, TheSaversNameIsSharedAfterEntry19FillsTheValue)
{
	const ostrid::String kept("probe saver");
	ASSERT_NE(kept.Object(), nullptr);
	// The record points at kept's own object, so the test can tell sharing from copying by
	// comparing pointers and reference counters.
	g_saver.name = const_cast<ostrid::StringObject*>(kept.Object());
	g_saver.fill19 = &FillSeven;
	const UInt64 counter = ostrid::ReadCounter(kept.Object());

	Int32 value = 0;
	ostrid::String name = SAVER->GetName(3, &value);
	EXPECT_EQ(value, 7);
	EXPECT_EQ(name.Object(), kept.Object()) << "the record's String, not a copy";
	// GetName adds exactly one reference to the shared object, and Reset gives it back.
	EXPECT_EQ(ostrid::ReadCounter(kept.Object()), counter + ostrid::REFERENCE_UNIT) << "one reference more";
	name.Reset();
	EXPECT_EQ(ostrid::ReadCounter(kept.Object()), counter);
}

// HasInfo is true when info and mask share a bit (0x41 & 0x01), and false when they do not (0x06 &
// 0x09 is 0); HasInfo40 tests bit 0x40 whatever the mask. The id forms find the saver through
// FindSaver.
TEST_F(BitmapPluginTest, SaverInfoFlagsAreTestedByPointerOrById)
{
	struct Case
	{
		const char* name;
		Int32 info;
		Int32 mask;
		Bool shares;
		Bool has40;
	} cases[] = {
		{"a shared bit", 0x41, 0x01, true, true},
		{"no shared bit", 0x06, 0x09, false, false},
		{"0x40 alone", 0x40, 0x80, false, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_saverInfo = c.info;
		EXPECT_EQ(BitmapSaverPlugin::HasInfo(SAVER, c.mask), c.shares);
		EXPECT_EQ(BitmapSaverPlugin::HasInfo(SAVER_ID, c.mask), c.shares);
		EXPECT_EQ(BitmapSaverPlugin::HasInfo40(SAVER), c.has40);
		EXPECT_EQ(BitmapSaverPlugin::HasInfo40(SAVER_ID), c.has40);
	}
	// Every flag is set, so the false results below come only from the null plug-in or an id that
	// finds nothing.
	g_saverInfo = -1;
	EXPECT_FALSE(BitmapSaverPlugin::HasInfo(nullptr, -1));
	EXPECT_FALSE(BitmapSaverPlugin::HasInfo40(nullptr));
	EXPECT_FALSE(BitmapSaverPlugin::HasInfo(SAVER_ID + 1, -1)) << "no saver of the id";
	EXPECT_FALSE(BitmapSaverPlugin::HasInfo40(SAVER_ID + 1));
	// Find passes the id to FindPlugin, which gives SAVER only for SAVER_ID with type 14.
	EXPECT_EQ(BitmapSaverPlugin::Find(SAVER_ID), SAVER) << "looked up as a saver";
}

} // namespace
