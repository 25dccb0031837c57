// Element values: what each setter sends the element, what the getters read back, the range checks of modal dialogs,
// and a dialog whose window or element the host could not make.
#include "dialogstest.h"

#include "documents.h"
#include "hld_basedocument.h"
#include "memory.h"
#include "scene.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{

using namespace dialogstest;
using namespace hld::dialog;
using ostrid::Float;
using ostrid::Int32;
using ostrid::String;

// An open window with one element, FIELD.
class ValuesTest : public DialogTest
{
protected:
	// Every test starts with an open asynchronous window holding FIELD. The log from building it
	// is discarded, so tests see only their own entries.
	void SetUp() override
	{
		DialogTest::SetUp();
		ASSERT_TRUE(_dialog.emplace().Open(DLG_TYPE_ASYNC, 0));
		ASSERT_NE(_dialog->AddPlainElement(PlainElementKind::K7, FIELD, 0, 80, 0), nullptr);
		TakeLog();
	}

	void TearDown() override
	{
		// The dialog and its window go before the fixture's own teardown runs.
		_dialog.reset();
		DialogTest::TearDown();
	}

	std::string Sent() const { return standin::dialogs::LastValueMessage(_dialog->Get(), FIELD); }

	std::optional<GeDialog> _dialog;
};

struct SetterCase
{
	const char* name;
	// Each setter's own answer is expected to be true.
	std::function<Bool(GeDialog&)> set;
	std::string sent;
};

TEST_F(ValuesTest, SettersSendTheElementItsValueAndLimits)
{
	constexpr Int32 LOWEST = std::numeric_limits<Int32>::min();
	constexpr Int32 HIGHEST = std::numeric_limits<Int32>::max();
	// The largest finite double.
	constexpr Float LARGEST = 1.7976931348623157e308;
	const Float nan = std::numeric_limits<Float>::quiet_NaN();
	// A state of 1 stands for values that differ and a state of 0 for values that agree. The
	// expected messages below show what each leads to.
	MixedValueState<Int32> differing;
	differing.state = 1;
	differing.first = 1;
	MixedValueState<String> differingText;
	differingText.state = 1;
	differingText.first = String("first");
	MixedValueState<Int32> agreeing;
	agreeing.state = 0;
	agreeing.first = 4;
	MixedValueState<Float> agreeingFloat;
	agreeingFloat.state = 0;
	agreeingFloat.first = 0.5;
	BaseContainer data;
	data.SetFloat(5, 2.5);
	data.SetInt32(6, 9);

	// Traced from the cases. Second limits equal to the full Int32 range are left out, but either
	// one differing sends both min2 and max2. Degree and percent convert their limits and step, so
	// 180 becomes 3.14159…, 1 becomes 0.01745… and 200 % becomes 2, but the value itself is sent
	// unchanged. Differing Bools send 2 with tris=1. Agreeing Bools with a first value of 4 send
	// 1.
	const SetterCase cases[] = {
		{"Int32 over the whole range",
		 [&](GeDialog& d) { return d.SetInt32(FIELD, 5, LOWEST, HIGHEST, 1, false, LOWEST, HIGHEST); },
		 "vint valu=5 frmt=flng mini=-2147483648 maxi=2147483647 step=1 tris=0"},
		{"Int32 with a second minimum", [&](GeDialog& d) { return d.SetInt32(FIELD, 5, 0, 10, 2, true, -1, HIGHEST); },
		 "vint valu=5 frmt=flng mini=0 maxi=10 step=2 tris=1 min2=-1 max2=2147483647"},
		{"Int32 with a second maximum", [&](GeDialog& d) { return d.SetInt32(FIELD, 5, 0, 10, 1, false, LOWEST, 8); },
		 "vint valu=5 frmt=flng mini=0 maxi=10 step=1 tris=0 min2=-2147483648 max2=8"},
		{"Bool", [&](GeDialog& d) { return d.SetBool(FIELD, true); },
		 "vint valu=1 frmt=flng mini=0 maxi=1 step=0 tris=0"},
		{"Bool with a third state", [&](GeDialog& d) { return d.SetBool(FIELD, false, true); },
		 "vint valu=0 frmt=flng mini=0 maxi=2 step=0 tris=1"},
		{"Float without second limits", [&](GeDialog& d) { return d.SetFloat(FIELD, 0.25, -1.0, 1.0, 0.5, 7); },
		 "vflt valu=0.25 frmt=7 mini=-1 maxi=1 step=0.5 tris=0 quad=0"},
		{"Float with a NaN second limit",
		 [&](GeDialog& d) { return d.SetFloat(FIELD, 1.0, 0.0, 2.0, 1.0, 0, nan, 0.0, true); },
		 "vflt valu=1 frmt=0 mini=0 maxi=2 step=1 tris=0 min2=nan max2=0 quad=1"},
		{"meter", [&](GeDialog& d) { return d.SetMeter(FIELD, 3.0, 0.0, 10.0, 0.1); },
		 "vflt valu=3 frmt=fmet mini=0 maxi=10 step=0.10000000000000001 tris=0 quad=0"},
		{"degree keeps the largest magnitudes",
		 [&](GeDialog& d) { return d.SetDegree(FIELD, 90.0, -LARGEST, 180.0, 1.0); },
		 "vflt valu=90 frmt=fdgr mini=-1.7976931348623157e+308 maxi=3.1415926535897931 step=0.017453292519943295 "
		 "tris=0 quad=0"},
		{"degree turns the other limits", [&](GeDialog& d) { return d.SetDegree(FIELD, 0.0, -90.0, LARGEST, 2.0); },
		 "vflt valu=0 frmt=fdgr mini=-1.5707963267948966 maxi=1.7976931348623157e+308 step=0.034906585039886591 "
		 "tris=0 quad=0"},
		{"percent", [&](GeDialog& d) { return d.SetPercent(FIELD, 50.0, 0.0, 200.0, 5.0); },
		 "vflt valu=50 frmt=fpct mini=0 maxi=2 step=0.050000000000000003 tris=0 quad=0"},
		{"string", [&](GeDialog& d) { return d.SetString(FIELD, String("abc"), true, 3); },
		 "bTIC bTIC=\"abc\" tris=1 valu=3"},
		{"value pair", [&](GeDialog& d) { return d.SetValuePair(FIELD, 3, 4); }, "srng 1=3 2=4"},
		{"single value", [&](GeDialog& d) { return d.SetSingleValue(FIELD, 7); }, "srnm 1=7"},
		{"state on", [&](GeDialog& d) { return d.SetState(FIELD, true); }, "SCSS SCSS=16"},
		{"state off", [&](GeDialog& d) { return d.SetState(FIELD, false); }, "SCSD SCSD=16"},
		{"Float from a container", [&](GeDialog& d) { return d.SetFloat(FIELD, data, 5, 7); },
		 "vflt valu=2.5 frmt=7 mini=-1.7976931348623157e+308 maxi=1.7976931348623157e+308 step=1 tris=0 quad=0"},
		{"Int32 from a container", [&](GeDialog& d) { return d.SetInt32(FIELD, data, 6); },
		 "vint valu=9 frmt=flng mini=-2147483648 maxi=2147483647 step=1 tris=0"},
		{"differing Bools", [&](GeDialog& d) { return d.SetBool(FIELD, differing); },
		 "vint valu=2 frmt=flng mini=0 maxi=2 step=0 tris=1"},
		{"agreeing Bools", [&](GeDialog& d) { return d.SetBool(FIELD, agreeing); },
		 "vint valu=1 frmt=flng mini=0 maxi=1 step=0 tris=0"},
		{"differing Int32 values", [&](GeDialog& d) { return d.SetInt32(FIELD, differing, 0, 5); },
		 "vint valu=1 frmt=flng mini=0 maxi=5 step=1 tris=1"},
		{"agreeing Floats", [&](GeDialog& d) { return d.SetFloat(FIELD, agreeingFloat, 0.0, 1.0, 0.25); },
		 "vflt valu=0.5 frmt=0 mini=0 maxi=1 step=0.25 tris=0 quad=0"},
		{"differing strings", [&](GeDialog& d) { return d.SetString(FIELD, differingText); },
		 "bTIC bTIC=\"first\" tris=1 valu=0"},
	};
	for (const SetterCase& c : cases)
	{
		EXPECT_TRUE(c.set(*_dialog)) << c.name;
		EXPECT_EQ(Sent(), c.sent) << c.name;
	}
	// An element the window does not have takes nothing.
	EXPECT_FALSE(_dialog->SetInt32(FIELD + 1, 5));
}

TEST_F(ValuesTest, TimesAreFramesOfTheDocumentsRate)
{
	BaseDocument* document = BaseDocument::Alloc();
	ASSERT_NE(document, nullptr);
	document->SetFps(30);
	// 1.5 s, 0 s and 1/3 s at 30 frames a second: frame 45, 0 and floor(30 x 1) / floor(3).
	EXPECT_TRUE(_dialog->SetTime(FIELD, document, BaseTime(3, 2), BaseTime(), BaseTime(1, 3), true));
	// 1.5 s at 30 fps is frame 45. The 1/3 s maximum is frame 10, and the last argument gives
	// tris=1.
	EXPECT_EQ(Sent(), "vflt valu=45 mini=0 maxi=10 frmt=ffrm step=1 quad=0 ffps=30 tris=1");

	// Read back as a time of the rate.
	BaseTime read;
	ASSERT_TRUE(_dialog->GetTime(FIELD, document, read));
	// Frame 45 at 30 fps reads back as 3/2 seconds.
	EXPECT_EQ(read, BaseTime(3, 2));
	// A document without a frame rate gives none.
	document->SetFps(0);
	// With a rate of 0 the read fails and leaves the earlier time in place.
	EXPECT_FALSE(_dialog->GetTime(FIELD, document, read));
	EXPECT_EQ(read, BaseTime(3, 2));
	document->SetFps(30);

	// Without a document the active one is used; without that, nothing is sent.
	EXPECT_FALSE(_dialog->SetTime(FIELD, nullptr, BaseTime(1, 1), BaseTime(), BaseTime(2, 1)));
	// No document is given and none is active, so both reads fail.
	EXPECT_FALSE(_dialog->GetTime(FIELD, nullptr, read));
	BaseContainer data;
	EXPECT_FALSE(_dialog->GetTime(FIELD, nullptr, data, 4));
	// The container form still stores 0/1 at id 4: the default of 7/1 passed to the read is not
	// what comes back.
	EXPECT_EQ(data.GetTime(4, BaseTime(7, 1)), BaseTime()) << "0/1 without a document";
	standin::documents::SetActiveDocument(standin::scene::NodeOf(document));
	EXPECT_TRUE(_dialog->SetTime(FIELD, nullptr, BaseTime(1, 1), BaseTime(), BaseTime(2, 1)));
	// The active document's 30 fps turns 1 s into frame 30 and 2 s into frame 60.
	EXPECT_EQ(Sent(), "vflt valu=30 mini=0 maxi=60 frmt=ffrm step=1 quad=0 ffps=30 tris=0");
	// Cleared before the document is freed.
	standin::documents::SetActiveDocument(nullptr);
	BaseDocument::Free(document);
}

TEST_F(ValuesTest, GettersReadWhatTheElementHolds)
{
	ASSERT_NE(_dialog->AddPlainElement(PlainElementKind::K7, 1001, 0, 0, 0), nullptr);
	ASSERT_NE(_dialog->AddPlainElement(PlainElementKind::K7, 1002, 0, 0, 0), nullptr);
	ASSERT_NE(_dialog->AddPlainElement(PlainElementKind::K7, 1003, 0, 0, 0), nullptr);

	// An element that holds no value yet delivers none.
	Int32 number = -1;
	// FIELD was added but never set, so the read fails and number stays -1.
	EXPECT_FALSE(_dialog->GetInt32(FIELD, number));
	EXPECT_EQ(number, -1);

	ASSERT_TRUE(_dialog->SetFloat(FIELD, 2.75));
	ASSERT_TRUE(_dialog->SetFloat(1001, -1.0));
	ASSERT_TRUE(_dialog->SetInt32(1002, 0));
	ASSERT_TRUE(_dialog->SetString(1003, String("a/b")));

	Float value = 0.0;
	Bool flag = true;
	Vector64 vector;
	String text;
	EXPECT_TRUE(_dialog->GetFloat(FIELD, value));
	EXPECT_EQ(value, 2.75);
	EXPECT_TRUE(_dialog->GetInt32(FIELD, number));
	// The Float 2.75 reads back as the Int32 2.
	EXPECT_EQ(number, 2);
	EXPECT_TRUE(_dialog->GetBool(1002, flag));
	// The Int32 0 reads back as false.
	EXPECT_FALSE(flag);
	EXPECT_TRUE(_dialog->GetVector(FIELD, 1001, 1002, vector));
	EXPECT_EQ(vector, (Vector64{2.75, -1.0, 0.0}));
	EXPECT_TRUE(_dialog->GetString(1003, text));
	EXPECT_EQ(bridgetest::Text(text), "a/b");
	// One element missing fails the vector and leaves it alone.
	EXPECT_FALSE(_dialog->GetVector(FIELD, 1001, 4711, vector));
	EXPECT_EQ(vector, (Vector64{2.75, -1.0, 0.0}));

	// Into a container: each at its id, nothing for -1.
	BaseContainer data;
	EXPECT_TRUE(_dialog->GetFloat(FIELD, data, 1));
	EXPECT_TRUE(_dialog->GetInt32(FIELD, data, 2));
	EXPECT_TRUE(_dialog->GetVector(FIELD, 1001, 1002, data, 3));
	EXPECT_TRUE(_dialog->GetString(1003, data, 4));
	EXPECT_TRUE(_dialog->GetFilename(1003, data, 5));
	// An id of -1 stores nothing, yet the call still answers true.
	EXPECT_TRUE(_dialog->GetBool(FIELD, data, -1));
	EXPECT_FALSE(_dialog->GetInt32(4711, data, 6));
	EXPECT_EQ(data.GetFloat(1), 2.75);
	EXPECT_EQ(data.GetInt32(2), 2);
	EXPECT_EQ(data.GetVector(3), (Vector64{2.75, -1.0, 0.0}));
	EXPECT_EQ(bridgetest::Text(data.GetString(4)), "a/b");
	// The filename is stored under its own type (131), not as a string.
	EXPECT_EQ(data.GetType(5), 131);
	// The failed read of element 4711 stored nothing at id 6.
	EXPECT_EQ(data.GetType(6), 0);
	EXPECT_EQ(data.GetType(-1), 0);

	// A colour field reads back with its brightness; the container form reads 1.0 without a brightness id.
	BaseContainer colours;
	colours.SetVector(1, Vector64{0.5, 0.25, 1.0});
	colours.SetFloat(2, 0.75);
	EXPECT_TRUE(_dialog->SetColorField(FIELD, colours, 1, 2, 1.0, 0));
	EXPECT_TRUE(_dialog->GetColor(FIELD, data, 7, 8));
	EXPECT_EQ(data.GetVector(7), (Vector64{0.5, 0.25, 1.0}));
	EXPECT_EQ(data.GetFloat(8), 0.75);
	// With -1 as the brightness id, the brightness comes from the given 1.0.
	EXPECT_TRUE(_dialog->SetColorField(FIELD, colours, 1, -1, 1.0, 0));
	Vector64 colour;
	Float brightness = 0.0;
	EXPECT_TRUE(_dialog->GetColor(FIELD, colour, brightness));
	EXPECT_EQ(brightness, 1.0);
}

TEST(RangeCheckTest, EachTypeComparesTheValueWithItsLimits)
{
	struct Case
	{
		Int32 type;
		Float value;
		bool passes;
	};
	const Float nan = std::numeric_limits<Float>::quiet_NaN();
	// Limits 0 and 10 throughout.
	const Case cases[] = {
		{CHECKVALUERANGE_GREATER, 1, true},
		{CHECKVALUERANGE_GREATER, 0, false},
		{CHECKVALUERANGE_GREATEROREQUAL, 0, true},
		{CHECKVALUERANGE_GREATEROREQUAL, -1, false},
		{CHECKVALUERANGE_LESS, -1, true},
		{CHECKVALUERANGE_LESS, 0, false},
		{CHECKVALUERANGE_LESSOREQUAL, 0, true},
		{CHECKVALUERANGE_LESSOREQUAL, 1, false},
		{CHECKVALUERANGE_BETWEEN, 5, true},
		{CHECKVALUERANGE_BETWEEN, 0, false},
		{CHECKVALUERANGE_BETWEEN, 10, false},
		{CHECKVALUERANGE_BETWEENOREQUAL, 0, true},
		{CHECKVALUERANGE_BETWEENOREQUAL, 10, true},
		{CHECKVALUERANGE_BETWEENOREQUAL, 11, false},
		{CHECKVALUERANGE_BETWEENOREQUALX, 0, true},
		{CHECKVALUERANGE_BETWEENOREQUALX, 10, false},
		{CHECKVALUERANGE_BETWEENOREQUALY, 0, false},
		{CHECKVALUERANGE_BETWEENOREQUALY, 10, true},
		{CHECKVALUERANGE_DIFFERENT, 3, true},
		{CHECKVALUERANGE_DIFFERENT, 0, false},
		{CHECKVALUERANGE_DIFFERENT, nan, true},
		{CHECKVALUERANGE_BETWEEN, nan, false},
		{9, 5, false},
		{-1, 5, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(hld::ValueInRange(CHECKVALUERANGE(c.type), c.value, 0.0, 10.0), c.passes)
			<< "type " << c.type << " value " << c.value;
}

using RangeReportTest = DialogTest;

TEST_F(RangeReportTest, AFailedCheckFocusesTheFieldAndReportsOncePerCommand)
{
	struct Case
	{
		const char* name;
		std::function<Bool(GeModalDialog&)> check;
		const char* report;
	};
	// Each kind of check reports the failed value's type and limits together with its own format
	// number.
	const Case cases[] = {
		{"Int32", [](GeModalDialog& d) { return d.CheckRangeInt32(FIELD, CHECKVALUERANGE_BETWEENOREQUALX, 10, 0, 10); },
		 "range error 6 0 10 format 5"},
		{"Float", [](GeModalDialog& d) { return d.CheckRangeFloat(FIELD, CHECKVALUERANGE_GREATER, 0.5, 1.0, 0.0); },
		 "range error 0 1 0 format 0"},
		{"meter", [](GeModalDialog& d) { return d.CheckRangeMeter(FIELD, CHECKVALUERANGE_LESS, 2.0, 1.0, 0.0); },
		 "range error 2 1 0 format 3"},
		{"percent",
		 [](GeModalDialog& d) { return d.CheckRangePercent(FIELD, CHECKVALUERANGE_DIFFERENT, 0.5, 0.5, 0.0); },
		 "range error 8 0.5 0 format 2"},
		{"degree", [](GeModalDialog& d) { return d.CheckRangeDegree(FIELD, CHECKVALUERANGE_BETWEEN, 0.0, 0.0, 1.0); },
		 "range error 4 0 1 format 1"},
	};
	for (const Case& c : cases)
	{
		GeModalDialog dialog;
		// The base Open makes an asynchronous window, so the checks run without a modal loop.
		ASSERT_TRUE(dialog.GeDialog::Open(DLG_TYPE_ASYNC, 0));
		ASSERT_NE(dialog.AddPlainElement(PlainElementKind::K7, FIELD, 0, 0, 0), nullptr);
		TakeLog();
		EXPECT_FALSE(c.check(dialog)) << c.name;
		// Later checks of the same command stay silent, and passing ones pass.
		EXPECT_FALSE(c.check(dialog)) << c.name;
		EXPECT_TRUE(dialog.CheckRangeInt32(FIELD, CHECKVALUERANGE_BETWEENOREQUAL, 5, 0, 10)) << c.name;
		// Only the first failure reported.
		EXPECT_EQ(TakeLog(), std::vector<std::string>{c.report}) << c.name;
		// The failure also focused the field.
		EXPECT_NE(standin::dialogs::Tree(dialog.Get()).find("focus 1000"), std::string::npos) << c.name;
	}
}

using RefusedTest = DialogTest;

TEST_F(RefusedTest, ADialogWithoutAWindowAnswersFalseAndSendsNothing)
{
	// The next allocation fails, so the constructor gets no window and Get returns null.
	standin::memory::FailAllocation(1);
	GeModalDialog dialog;
	ASSERT_EQ(dialog.Get(), nullptr);
	Int32 number = 7;
	Float value = 0.0;
	String text;
	Int32 x = 0;
	Int32 y = 0;
	Int32 width = 0;
	Int32 height = 0;
	EXPECT_FALSE(dialog.Open());
	EXPECT_FALSE(dialog.GeDialog::Open(DLG_TYPE_ASYNC, 0));
	EXPECT_FALSE(dialog.Close(true));
	EXPECT_EQ(dialog.AddPlainElement(PlainElementKind::K7, FIELD, 0, 0, 0), nullptr);
	EXPECT_FALSE(dialog.GroupBegin(0, 0, 1, 0, String(), 0));
	EXPECT_FALSE(dialog.GroupEnd());
	EXPECT_FALSE(dialog.SetInt32(FIELD, 5));
	EXPECT_FALSE(dialog.GetInt32(FIELD, number));
	EXPECT_FALSE(dialog.GetFloat(FIELD, value));
	EXPECT_FALSE(dialog.GetString(FIELD, text));
	EXPECT_FALSE(dialog.GetElementRect(FIELD, x, y, width, height));
	EXPECT_EQ(dialog.GetElementId(), 0);
	// With no window, the element message still comes back as GeData, holding Int32 0.
	const GeData answer = dialog.SendElementMessage(FIELD, BaseContainer(SET_INT));
	EXPECT_EQ(answer.GetType(), GEDATATYPE_INT32);
	EXPECT_EQ(answer.GetInt32(), 0);
	// The failed read left number at 7.
	EXPECT_EQ(number, 7);
	// A failed check still reports: the focus and the range error need no window of the dialog's own.
	EXPECT_FALSE(dialog.CheckRangeInt32(FIELD, CHECKVALUERANGE_GREATER, 0, 0, 0));
	EXPECT_EQ(TakeLog(), std::vector<std::string>{"range error 0 0 0 format 5"});
}

TEST_F(RefusedTest, AnElementTheHostCannotMakeIsMissingFromTheLayout)
{
	GeDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
	TakeLog();
	// The window already exists, so only the element's allocation fails.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(dialog.AddPlainElement(PlainElementKind::K7, FIELD, 0, 0, 0), nullptr);
	// The refused element is not in the window, so setting it fails.
	EXPECT_FALSE(dialog.SetInt32(FIELD, 5));
	EXPECT_EQ(TakeLog(), std::vector<std::string>{"element 7 #1000 refused: no memory"});
	// The tree holds only the open, untitled window.
	EXPECT_EQ(standin::dialogs::Tree(dialog.Get()), "window \"\" open focus -1 timer 0\n");
}

TEST_F(RefusedTest, DropAreasAndPositionsAreInTheWindowsSpace)
{
	GeDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0, 100, 50));
	ASSERT_NE(dialog.AddPlainElement(PlainElementKind::K7, FIELD, 0, 0, 0), nullptr);
	standin::dialogs::SetElementRect(dialog.Get(), FIELD, 10, 20, 30, 40);
	struct Case
	{
		Int32 screenX;
		Int32 screenY;
		Bool xToo;
		Bool y;
		Bool inside;
	};
	// The element spans x 10..40 and y 20..60 of the window, which lies at 100, 50 on the screen.
	const Case cases[] = {
		{125, 90, true, true, true},  {110, 90, true, true, false},	  {125, 70, true, true, false},
		{500, 90, false, true, true}, {125, 500, false, false, true}, {140, 90, false, false, false},
	};
	for (const Case& c : cases)
	{
		// Entries 3 and 4 hold the screen x and y.
		const BaseContainer msg = Msg(1, {{3, c.screenX}, {4, c.screenY}});
		EXPECT_EQ(dialog.CheckDropArea(FIELD, msg, c.xToo, c.y), c.inside) << c.screenX << ", " << c.screenY;
	}
	Int32 x = 0;
	Int32 y = 0;
	EXPECT_TRUE(dialog.GetLocalPosition(Msg(1, {{3, 125}, {4, 90}}), x, y));
	// The window's position is subtracted: 125 − 100 = 25 and 90 − 50 = 40.
	EXPECT_EQ(x, 25);
	EXPECT_EQ(y, 40);
	// Element 4711 is not in the window, so the check is false even for a point inside FIELD.
	EXPECT_FALSE(dialog.CheckDropArea(4711, Msg(1, {{3, 125}, {4, 90}}), true, true));
}

} // namespace
