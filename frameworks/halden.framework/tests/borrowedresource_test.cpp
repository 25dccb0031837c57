// A resource object that borrows the host's data: it keeps the host's answer as its handle, needs no check of the
// data, and never hands the data back.
#include "hld_resource.h"

#include "bridgetest.h"
#include "recording.h"

namespace
{

using namespace recording;

constexpr Int RESOURCES = hld::GeResourceFunctions::OFFSET;

void* NoData(GeResource*)
{
	return nullptr;
}

using BorrowedResourceTest = RecordingTest;

TEST_F(BorrowedResourceTest, TheHostsDataAreKeptAndNeverHandedBack)
{
	{
		GeResource borrowed;
		EXPECT_TRUE(borrowed.InitBorrowed());
		ExpectCalls("InitBorrowed", {{RESOURCES, 1, {W(&borrowed)}}});
		EXPECT_EQ(borrowed.GetHandle(), Fake<void>(ANSWER));

		g_calls.clear();
		EXPECT_TRUE(borrowed.CheckData()) << "borrowed data are not checked against a directory";
		borrowed.Free();
		EXPECT_EQ(borrowed.GetHandle(), Fake<void>(ANSWER)) << "Free leaves borrowed data alone";
		EXPECT_TRUE(borrowed.CheckData()) << "still borrowed";
		ExpectCalls("CheckData and Free", {});
	}
	ExpectCalls("the destructor", {});
}

TEST_F(BorrowedResourceTest, WithoutDataFromTheHostTheObjectIsStillBorrowed)
{
	bridgetest::PatchedTable patched(*_recording.Get());
	PATCH_ENTRY(patched, GeResourceFunctions, Borrow, &NoData);
	hld::InitOS(patched.Get());
	{
		GeResource borrowed;
		EXPECT_FALSE(borrowed.InitBorrowed());
		EXPECT_EQ(borrowed.GetHandle(), nullptr);
		EXPECT_TRUE(borrowed.CheckData());
		borrowed.Free();
	}
	ExpectCalls("a resource without data", {});
}

} // namespace
