// The bitmap wrappers that add a step of their own to one host call: frees that clear the caller's pointer, the
// negated entry 75, the members that answer the bitmap itself, and entry 78 with a holder's bitmap. The plain rows
// are driven by the pass-through test of the whole host table.
#include "hld_basebitmap.h"
#include "hld_library.h"

#include "bitmapstest.h"
#include "recording.h"

namespace
{

using namespace recording;

constexpr Int BITMAPS = hld::BaseBitmapFunctions::OFFSET;
constexpr Int COMPANION = hld::BitmapCompanionFunctions::OFFSET;

using BitmapWrapperTest = RecordingTest;

// A free that hands the host the value and clears the caller's pointer, and sends nothing for null.
template <typename T, typename Free>
MemberCase FreeCase(const char* name, Free free, Int table, Int entry)
{
	return {name,
			[free] {
				T* freed = Fake<T>(0x7000);
				free(freed);
				EXPECT_EQ(freed, nullptr) << "the caller's pointer is cleared";
				free(freed);
			},
			{{table, entry, {0x7000}}}};
}

TEST_F(BitmapWrapperTest, FreesClearThePointerAndTheOtherMembersKeepTheirStep)
{
	auto* bitmap = Fake<BaseBitmap>(0x3000);
	const MemberCase cases[] = {
		FreeCase<BaseBitmap>("BaseBitmap::Free", [](BaseBitmap*& b) { BaseBitmap::Free(b); }, BITMAPS, 1),
		FreeCase<LayeredBitmap>("LayeredBitmap::Free", [](LayeredBitmap*& b) { LayeredBitmap::Free(b); }, BITMAPS, 1),
		FreeCase<void>("FreeBitmapEntry52", [](void*& o) { hld::FreeBitmapEntry52(o); }, BITMAPS, 52),
		FreeCase<void>("FreeBitmapEntry73", [](void*& o) { hld::FreeBitmapEntry73(o); }, BITMAPS, 73),
		FreeCase<void>("FreeBitmapEntry88", [](void*& o) { hld::FreeBitmapEntry88(o); }, BITMAPS, 88),
		FreeCase<void>("FreeBitmapCompanion", [](void*& o) { hld::FreeBitmapCompanion(o); }, COMPANION, 1),
		{"NotBitmapEntry75", [&] { EXPECT_FALSE(hld::NotBitmapEntry75(bitmap, 4)); }, {{BITMAPS, 75, {0x3000, 4}}}},
		{"Entry110", [&] { EXPECT_EQ(bitmap->Entry110(1, 2), bitmap); }, {{BITMAPS, 110, {0x3000, 1, 2}}}},
		{"Entry111", [&] { EXPECT_EQ(bitmap->Entry111(1, 2, 3), bitmap); }, {{BITMAPS, 111, {0x3000, 1, 2, 3}}}},
		{"Entry78 without a holder", [&] { EXPECT_EQ(bitmap->Entry78(nullptr), 0x5a); },
		 {{BITMAPS, 78, {0x3000, 0}}}},
	};
	ExpectMemberCases(cases);
}

using HolderTest = bitmapstest::BitmapTest;

TEST_F(HolderTest, Entry78IsHandedTheHoldersBitmap)
{
	constexpr ostrid::Int32 ICON_ID = 1000120;
	BaseBitmap* strip = BaseBitmap::Alloc();
	ASSERT_NE(strip, nullptr);
	ASSERT_EQ(strip->Init(2, 1), IMAGERESULT_OK);
	ASSERT_TRUE(RegisterIcon(ICON_ID, strip, 0, 0, 2, 1, ICONFLAG_NONE));
	BaseBitmap::Free(strip);
	{
		const AutoBitmap holder(ICON_ID);
		ASSERT_NE(static_cast<BaseBitmap*>(holder), nullptr);
		PATCH_ENTRY(*_patched, BaseBitmapFunctions, Entry78,
					&(Recorder<BITMAPS, 78, Signature<hld::BaseBitmapFunctions::Entry78_Entry>>::Record));
		UsePatchedTable();
		auto* bitmap = Fake<BaseBitmap>(0x3000);
		g_calls.clear();
		EXPECT_EQ(bitmap->Entry78(&holder), 0x5a);
		ExpectCalls("Entry78 with a holder", {{BITMAPS, 78, {0x3000, W(static_cast<BaseBitmap*>(holder))}}});
	}
	EXPECT_TRUE(UnregisterIcon(ICON_ID));
}

} // namespace
