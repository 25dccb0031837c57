// Talking to the user: message boxes and questions as the user answers them, the keyboard polled until ESC, the
// multi-edit merges, their dialog guard and their dialog forms, value pairs joined into one text, and the dialog
// reports the host keeps.
#include "hld_basedocument.h"
#include "hld_filename.h"
#include "hld_gui.h"
#include "hld_resource.h"

#include "bridgetest.h"
#include "memory.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using bridgetest::BridgeTest;
using bridgetest::PatchedTable;
using bridgetest::Text;

constexpr Float NaN = std::numeric_limits<Float>::quiet_NaN();

class GuiTest : public BridgeTest
{
protected:
	void TearDown() override
	{
		// Releases the string table that LoadStrings may have initialized, so the next test does
		// not inherit it; this runs before the base teardown.
		FreeResource();
		BridgeTest::TearDown();
	}

	// The plug-in's string table: 1 "Cache of # frames written.", 2 "Overwrite # with #?", 3 "Delete the cache?".
	void LoadStrings()
	{
		// The string table lives in a res folder inside this test's scratch directory.
		const std::string directory = _scratch / "res";
		std::filesystem::create_directories(directory);
		// Each line is an id followed by a quoted text; each # is filled by the next argument in
		// order, so id 2 with "a.rvx" and "b.rvx" reads "Overwrite a.rvx with b.rvx?".
		std::ofstream(directory + "/strings.txt") << "1 \"Cache of # frames written.\"\n"
													 "2 \"Overwrite # with #?\"\n"
													 "3 \"Delete the cache?\"\n";
		ASSERT_TRUE(resource.Init(Filename(directory.c_str()), true));
	}

	// A fresh scratch directory for each test, holding the string table written by LoadStrings.
	bridgetest::ScratchDirectory _scratch;
};

TEST_F(GuiTest, MessageBoxesShowTheTextWithAnOkButtonAndTheExclamationIcon)
{
	LoadStrings();
	// Each box takes the next scripted answer. The second box gets CANCEL, so ShowMessageBox
	// returns whichever button closed the box rather than a fixed OK.
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_OK, GEMB_R_V_CANCEL, GEMB_R_V_OK, GEMB_R_V_OK});
	EXPECT_EQ(ShowMessageBox(String("Cache written.")), GEMB_R_V_OK);
	EXPECT_EQ(ShowMessageBox(3), GEMB_R_V_CANCEL) << "the button that closed the box comes back";
	// This is the string form with one argument: id 1 with "24" becomes "Cache of 24 frames
	// written.".
	EXPECT_EQ(ShowMessageBox(1, String("24")), GEMB_R_V_OK);
	EXPECT_EQ(ShowMessageBox(2, String("a.rvx"), String("b.rvx")), GEMB_R_V_OK);

	const std::vector<standin::hostui::MessageBoxShown> shown = standin::hostui::MessageBoxes();
	const std::vector<std::string> texts = {"Cache written.", "Delete the cache?", "Cache of 24 frames written.",
											"Overwrite a.rvx with b.rvx?"};
	ASSERT_EQ(shown.size(), texts.size());
	for (size_t i = 0; i < texts.size(); ++i)
	{
		EXPECT_EQ(shown[i].text, texts[i]);
		// The four forms (plain text, id, id with one argument, id with two) all reach the host
		// with the same box type.
		EXPECT_EQ(shown[i].type, 48) << texts[i];
	}
}

TEST_F(GuiTest, AskYesNoIsTrueOnlyForYes)
{
	LoadStrings();
	// Only a press of 6 counts as yes. 7, 2, 0 and 1 all give false, so AskYesNo tests one value
	// rather than ruling out a few.
	struct Case
	{
		Int32 pressed;
		Bool yes;
	} cases[] = {{6, true}, {7, false}, {2, false}, {0, false}, {1, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.pressed);
		// There is one answer for each of the four AskYesNo forms called below.
		standin::hostui::ScriptMessageBoxAnswers({c.pressed, c.pressed, c.pressed, c.pressed});
		EXPECT_EQ(AskYesNo(String("Delete the cache?")), c.yes);
		EXPECT_EQ(AskYesNo(3), c.yes);
		EXPECT_EQ(AskYesNo(1, String("12")), c.yes);
		EXPECT_EQ(AskYesNo(2, String("a"), String("b")), c.yes);
	}
	const std::vector<standin::hostui::MessageBoxShown> shown = standin::hostui::MessageBoxes();
	// Five cases of four calls each give 20 boxes, and every one of them is shown with the same
	// type.
	ASSERT_EQ(shown.size(), 20u);
	for (const standin::hostui::MessageBoxShown& box : shown)
		EXPECT_EQ(box.type, 36) << box.text;
	// Index 0 is the plain text. Indices 1 to 3 are the id forms with the table's texts filled in,
	// so "Overwrite a with b?" confirms both arguments land in order.
	EXPECT_EQ(shown[1].text, "Delete the cache?");
	EXPECT_EQ(shown[2].text, "Cache of 12 frames written.");
	EXPECT_EQ(shown[3].text, "Overwrite a with b?");
}

// A long loop as the plug-ins write one: one query per step, ended by ESC.
TEST_F(GuiTest, APollLoopEndsWhenTheUserHoldsEscOnTheThirdQuery)
{
	// ESC is reported from the third keyboard query on; the first two queries see no key.
	standin::hostui::HoldEscapeFrom(3);
	int steps = 0;
	// The bound of 10 only stops the loop if ESC were never seen.
	for (; steps < 10; ++steps)
	{
		BaseContainer state;
		if (QueryInputState(INPUT_DEVICE_KEYBOARD, state) && state.GetInt32(INPUT_CHANNEL) == KEY_ESC)
			break;
	}
	// Queries one and two each finish a step, so steps is 2 when the third query breaks out.
	EXPECT_EQ(steps, 2) << "two steps done, stopped at the third query";
	EXPECT_EQ(standin::hostui::KeyboardQueries(), 3);

	BaseContainer before;
	// Once seen, the key is not released; a further query still reports ESC.
	EXPECT_TRUE(QueryInputState(INPUT_DEVICE_KEYBOARD, before)) << "the key stays held";
	EXPECT_EQ(before.GetInt32(INPUT_CHANNEL), KEY_ESC);

	// Passing 0 releases the key. The query still succeeds but reports channel 0.
	standin::hostui::HoldEscapeFrom(0);
	BaseContainer released;
	EXPECT_TRUE(QueryInputState(INPUT_DEVICE_KEYBOARD, released));
	EXPECT_EQ(released.GetInt32(INPUT_CHANNEL, -1), 0) << "no key held";

	BaseContainer mouse;
	// The host answers only for the keyboard. Any other device makes the query fail and leaves the
	// container empty, so the default -1 is read back.
	EXPECT_FALSE(QueryInputState(1836021107, mouse)) << "a device the host does not answer for";
	EXPECT_EQ(mouse.GetInt32(INPUT_CHANNEL, -1), -1);
}

TEST_F(GuiTest, MergesGoFromNoValueToEqualToMixedAndStayMixed)
{
	BaseContainer values[3];
	const Int32 ids[] = {1, 2, 3};
	// Two objects agree, the third differs, the first value comes back: mixed stays.
	const Int32 ints[] = {4, 4, 5};
	const Float floats[] = {0.5, 0.5, 0.25};
	const char* texts[] = {"cache", "cache", "Cache"};
	const Vector64 vectors[] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 4}};
	for (int i = 0; i < 3; ++i)
	{
		values[i].SetInt32(ids[0], ints[i]);
		values[i].SetFloat(ids[1], floats[i]);
		values[i].SetString(ids[2], String(texts[i]));
		values[i].SetVector(4, vectors[i]);
	}
	MixedValueState<Int32> intState;
	MixedValueState<Float> floatState;
	MixedValueState<String> textState;
	MixedValueState<Vector64> vectorState;
	// State -1 means no value yet, 0 means all equal and 1 means mixed. Step 0 sets the first
	// value (0), step 1 repeats it (0), step 2 differs (1), and step 3 brings back the first value
	// but the state stays 1.
	const Int32 expected[] = {0, 0, 1, 1};
	for (int step = 0; step < 4; ++step)
	{
		SCOPED_TRACE(step);
		// step % 3 returns to values[0] on step 3, the case that shows mixed is never undone.
		const BaseContainer& source = values[step % 3];
		MergeInt32(intState, source, 1);
		MergeFloat(floatState, source, 2);
		MergeString(textState, source, 3);
		MergeVector(vectorState, source, 4);
		EXPECT_EQ(intState.state, expected[step]);
		EXPECT_EQ(floatState.state, expected[step]);
		EXPECT_EQ(textState.state, expected[step]);
		EXPECT_EQ(vectorState.state, expected[step]);
	}
	// first keeps the value from the first merge; later merges only compare against it.
	EXPECT_EQ(intState.first, 4);
	EXPECT_EQ(floatState.first, 0.5);
	EXPECT_EQ(Text(textState.first), "cache");
	EXPECT_EQ(vectorState.first, (Vector64{1, 2, 3}));

	MixedValueState<Int32> absent;
	// An empty container still counts as a value: the entry reads as 0, so the state becomes equal
	// (0) with first 0.
	MergeInt32(absent, BaseContainer(), 1);
	EXPECT_EQ(absent.state, 0);
	EXPECT_EQ(absent.first, 0) << "an absent entry reads as 0";
}

TEST_F(GuiTest, FloatsAndTimesCompareAsValues)
{
	struct FloatCase
	{
		Float a;
		Float b;
		Int32 state;
	} floats[] = {{NaN, NaN, 1}, {NaN, 1.0, 1}, {1.0, NaN, 1}, {0.0, -0.0, 0}, {1.0, 1.0, 0}};
	for (const FloatCase& c : floats)
	{
		MixedValueState<Float> state;
		for (Float value : {c.a, c.b})
		{
			BaseContainer container;
			container.SetFloat(1, value);
			MergeFloat(state, container, 1);
		}
		EXPECT_EQ(state.state, c.state) << c.a << " then " << c.b;
	}

	// Times as the container holds them, in the terms given: BaseTime reduces, so the denominator is set afterwards.
	const auto time = [](Float numerator, Float denominator) {
		BaseTime t(numerator, 1.0);
		t.SetDenominator(denominator);
		return t;
	};
	struct TimeCase
	{
		BaseTime a;
		BaseTime b;
		Int32 state;
	} times[] = {
		{time(1, 2), time(2, 4), 0}, {time(1, 2), time(1, 2), 0}, {time(0, 1), time(0, 5), 0},
		{time(1, 2), time(1, 3), 1}, {time(3, 4), time(2, 4), 1},
	};
	for (const TimeCase& c : times)
	{
		MixedValueState<BaseTime> state;
		for (const BaseTime& value : {c.a, c.b})
		{
			BaseContainer container;
			container.SetTime(1, value);
			MergeTime(state, container, 1);
		}
		EXPECT_EQ(state.state, c.state) << c.a.GetNumerator() << "/" << c.a.GetDenominator() << " then "
										<< c.b.GetNumerator() << "/" << c.b.GetDenominator();
	}

	// An absent time reads as 0/1.
	MixedValueState<BaseTime> absent;
	MergeTime(absent, BaseContainer(), 1);
	EXPECT_EQ(absent.first.GetNumerator(), 0.0);
	EXPECT_EQ(absent.first.GetDenominator(), 1.0);
}

// The dialog variants: the value is merged only when the message concerns the element and the dialog delivers it.
TEST_F(GuiTest, ADialogMergeTakesOnlyAValueTheMessageConcernsAndTheDialogDelivers)
{
	// mest and medr are set in the message only when nonzero. delivered is what the dialog read
	// returns, and merged is the answer expected from MergeDialogValue.
	struct Case
	{
		const char* name;
		Int32 element;
		Int32 mest;
		Int32 medr;
		Bool delivered;
		Int32 merged;
	} cases[] = {
		{"the element wanted, read", 1000, 0, 0, true, 1},
		{"another element", 1001, 0, 0, true, 0},
		{"'mest' set", 1000, 1, 0, true, 0},
		{"'medr' set", 1000, 0, 1, true, 0},
		{"the host cannot read the element", 1000, 0, 0, false, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		BaseContainer message(1648444244);
		if (c.mest != 0)
			message.SetInt32(DIALOG_MESSAGE_MEST, c.mest);
		if (c.medr != 0)
			message.SetInt32(DIALOG_MESSAGE_MEDR, c.medr);
		MixedValueState<Int32> state;
		int reads = 0;
		// MessageConcernsElement holds only when the element is 1000 and neither mest nor medr is
		// set. The lambda plays the dialog read: it writes 7 and reports whether it delivered.
		const Int32 answer = MergeDialogValue(state, MessageConcernsElement(message, c.element, 1000), [&](Int32& out) {
			++reads;
			out = 7;
			return c.delivered;
		});
		EXPECT_EQ(answer, c.merged);
		// An undelivered read is refused like an unconcerned message: the state stays at -1 and
		// first stays at 0.
		EXPECT_EQ(state.state, c.merged == 1 ? 0 : -1) << "a refused merge leaves the state alone";
		EXPECT_EQ(state.first, c.merged == 1 ? 7 : 0);
		// The read happens whenever the message concerns the element, even when it then fails to
		// deliver.
		EXPECT_EQ(reads, MessageConcernsElement(message, c.element, 1000) ? 1 : 0) << "no read for another message";
	}
}

// The dialog forms read the value the user edited from the dialog's element: two objects agree, a third differs.
TEST_F(GuiTest, DialogMergesReadTheEditedElementsThroughTheDialog)
{
	BaseDocument* document = BaseDocument::Alloc();
	ASSERT_NE(document, nullptr);
	// At 25 frames a second, the frame values 50 and 51 below become times of 2 and 2.04 seconds.
	document->SetFps(25);
	GeDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
	// 1 whole number, 2 number, 3 text, 4 to 6 a vector, 7 a frame.
	for (Int32 id = 1; id <= 7; ++id)
		ASSERT_NE(dialog.AddPlainElement(PlainElementKind::K7, id, 0, 0, 0), nullptr);

	struct Edit
	{
		Int32 integer;
		Float number;
		const char* text;
		Vector64 vector;
		Float frame;
	} edits[] = {{4, 0.5, "cache", {1, 2, 3}, 50}, {4, 0.5, "cache", {1, 2, 3}, 50}, {5, 0.25, "Cache", {1, 2, 4}, 51}};
	const Int32 expected[] = {0, 0, 1};
	MixedValueState<Int32> integers;
	MixedValueState<Float> numbers;
	MixedValueState<String> texts;
	MixedValueState<Vector64> vectors;
	MixedValueState<BaseTime> times;
	// A command message with neither mest nor medr. Which element it concerns is given by the
	// first id argument of each merge, and the second id is the element read.
	const BaseContainer command(hld::dialog::MSG_COMMAND);
	for (int step = 0; step < 3; ++step)
	{
		SCOPED_TRACE(step);
		const Edit& e = edits[step];
		dialog.SetInt32(1, e.integer);
		dialog.SetFloat(2, e.number);
		dialog.SetString(3, String(e.text));
		dialog.SetFloat(4, e.vector.x);
		dialog.SetFloat(5, e.vector.y);
		dialog.SetFloat(6, e.vector.z);
		dialog.SetFloat(7, e.frame);
		EXPECT_EQ(MergeDialogInt32(integers, dialog, command, 1, 1), 1);
		EXPECT_EQ(MergeDialogFloat(numbers, dialog, command, 2, 2), 1);
		EXPECT_EQ(MergeDialogString(texts, dialog, command, 3, 3), 1);
		// The message concerns y (5), one of the three elements 4, 5 and 6 read for the vector, so
		// the merge goes ahead and compares all three components.
		EXPECT_EQ(MergeDialogVector(vectors, dialog, command, 5, 4, 5, 6), 1) << "a message about y";
		// Element 7 holds a frame, which is turned into a time through the document's frame rate.
		EXPECT_EQ(MergeDialogTime(times, dialog, command, document, 7, 7), 1);
		for (Int32 state : {integers.state, numbers.state, texts.state, vectors.state, times.state})
			EXPECT_EQ(state, expected[step]);
	}
	EXPECT_EQ(integers.first, 4);
	EXPECT_EQ(numbers.first, 0.5);
	EXPECT_EQ(Text(texts.first), "cache");
	EXPECT_EQ(vectors.first, (Vector64{1, 2, 3}));
	// 50 frames / 25 = 2 seconds, i.e. BaseTime(2, 1).
	EXPECT_EQ(times.first, BaseTime(2, 1)) << "frame 50 at 25 frames a second";

	// What leaves the state alone and answers 0.
	ASSERT_NE(dialog.AddPlainElement(PlainElementKind::K7, 8, 0, 0, 0), nullptr);
	standin::memory::FailAllocation(1);
	GeDialog windowless;
	BaseContainer mest(hld::dialog::MSG_COMMAND);
	mest.SetInt32(DIALOG_MESSAGE_MEST, 1);
	struct Refused
	{
		const char* name;
		std::function<Int32(MixedValueState<Float>&)> merge;
	} refused[] = {
		{"a message about another element", [&](auto& s) { return MergeDialogFloat(s, dialog, command, 1, 2); }},
		{"'mest' set", [&](auto& s) { return MergeDialogFloat(s, dialog, mest, 2, 2); }},
		{"an element without a value", [&](auto& s) { return MergeDialogFloat(s, dialog, command, 8, 8); }},
		{"no window", [&](auto& s) { return MergeDialogFloat(s, windowless, command, 2, 2); }},
	};
	for (const Refused& r : refused)
	{
		MixedValueState<Float> state;
		EXPECT_EQ(r.merge(state), 0) << r.name;
		// Each refused merge answers 0 and leaves the state at NONE.
		EXPECT_EQ(state.state, MixedValueState<Float>::NONE) << r.name;
	}
	MixedValueState<Vector64> vector;
	// A message about element 7 concerns none of the vector's elements 4, 5 and 6.
	EXPECT_EQ(MergeDialogVector(vector, dialog, command, 7, 4, 5, 6), 0) << "a message about none of the three";
	MixedValueState<BaseTime> time;
	EXPECT_EQ(MergeDialogTime(time, dialog, command, nullptr, 7, 7), 0) << "no document, none active";
	// Both states are still -1, so their sum is -2.
	EXPECT_EQ(vector.state + time.state, -2);
	BaseDocument::Free(document);
}

TEST_F(GuiTest, PairsAreJoinedWithATildeUpToTheFirstPairWithoutASecondValue)
{
	struct Case
	{
		const char* name;
		// Pair i sits at ids 10*i and 10*i+1 and is written as "first:second". Pairs are joined
		// with "~" until the first pair whose second value is 0. A first value of 0, or a negative
		// one, is still joined.
		std::vector<std::pair<Int32, Int32>> pairs; // at ids 0/1, 10/11, ...
		const char* text;
	} cases[] = {
		{"no pairs", {}, ""},
		{"one pair", {{3, 4}}, "3:4"},
		{"three pairs", {{3, 4}, {0, 5}, {-1, 6}}, "3:4~0:5~-1:6"},
		{"the list ends at a second value of 0", {{3, 4}, {5, 0}, {7, 8}}, "3:4"},
		{"a first pair without a second value", {{3, 0}, {5, 6}}, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		BaseContainer pairs;
		for (size_t i = 0; i < c.pairs.size(); ++i)
		{
			pairs.SetInt32(static_cast<Int32>(10 * i), c.pairs[i].first);
			pairs.SetInt32(static_cast<Int32>(10 * i + 1), c.pairs[i].second);
		}
		// out starts non-empty to show the join replaces the text, even when the result is empty.
		String out("left over");
		ASSERT_TRUE(JoinPairStrings(out, pairs).IsOk());
		EXPECT_EQ(Text(out), c.text);
	}
}

TEST_F(GuiTest, JoiningWithoutMemoryLeavesTheTextAsItWas)
{
	BaseContainer pairs;
	pairs.SetInt32(0, 1);
	pairs.SetInt32(1, 2);
	pairs.SetInt32(10, 3);
	pairs.SetInt32(11, 4);
	String out("kept");
	int failures = 0;
	// Each allocation the join makes fails in turn, the host's texts of the pairs among them, until one run needs
	// none of them to fail, which must come within the bound.
	for (Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 50) << "the join never succeeded";
		standin::memory::FailAllocation(n);
		const Result<void> joined = JoinPairStrings(out, pairs);
		// Resetting to 0 right after the join keeps the checks below from failing allocations
		// themselves.
		standin::memory::FailAllocation(0);
		if (joined.IsOk())
		{
			EXPECT_EQ(Text(out), "1:2~3:4");
			break;
		}
		++failures;
		// A failed join leaves out exactly as it was. The current errors are then cleared so the
		// next run starts clean.
		EXPECT_EQ(Text(out), "kept") << "allocation " << n;
		standin::ClearCurrentErrors();
	}
	// At least one failed run shows the join allocates at all, so the loop really exercised its
	// failure path.
	EXPECT_GT(failures, 0) << "the join allocates";
}

TEST_F(GuiTest, TheHostKeepsTheInteractionStatesStartsAndRangeErrorsReported)
{
	SetInteractionState(3);
	SetInteractionState(2);
	NotifyInteractionStart();
	NotifyInteractionStartPlain();
	ShowValueRangeError(4, 0.0, 10.0, 5);
	// The host keeps the interaction states in call order.
	EXPECT_EQ(standin::hostui::InteractionStates(), (std::vector<int>{3, 2}));
	const std::vector<standin::hostui::InteractionStart> starts = standin::hostui::InteractionStarts();
	ASSERT_EQ(starts.size(), 2u);
	// NotifyInteractionStart reports kind 1 with both flags set; the plain form reports both flags
	// clear.
	EXPECT_EQ(starts[0].kind, 1);
	EXPECT_TRUE(starts[0].first && starts[0].second);
	EXPECT_FALSE(starts[1].first || starts[1].second);
	const std::vector<standin::hostui::ValueRangeError> errors = standin::hostui::ValueRangeErrors();
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_EQ(errors[0].range, 4);
	EXPECT_EQ(errors[0].minimum, 0.0);
	EXPECT_EQ(errors[0].maximum, 10.0);
	EXPECT_EQ(errors[0].format, 5);
}

// Records the four arguments the patched entry last received.
std::vector<Int> g_entry52;
Bool g_entry228 = false;

// Replaces the host's entry; it returns 9 so the test can see the answer passed back unchanged.
Int Entry52(Int a, Int b, Int c, Int d)
{
	g_entry52 = {a, b, c, d};
	return 9;
}

Bool Entry228()
{
	return g_entry228;
}

TEST_F(GuiTest, PassThroughWrappersAddTheirLeadingZeroAndTurnTheAnswerIntoAButton)
{
	// A patched copy of the host's table is installed through InitOS. The original is reinstalled
	// at the end, which still runs after a failed EXPECT, so later tests use the host's own table.
	PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, Entry52, &Entry52);
	PATCH_ENTRY(patched, GeneralFunctions, Entry228, &Entry228);
	hld::InitOS(patched.Get());
	EXPECT_EQ(General52(5, 6, 7), 9);
	// The wrapper puts a 0 in front of its three arguments.
	EXPECT_EQ(g_entry52, (std::vector<Int>{0, 5, 6, 7}));
	for (Bool answer : {true, false})
	{
		g_entry228 = answer;
		EXPECT_EQ(General228(), answer);
		// true maps to 6.0, the same 6 that AskYesNo counts as yes, and false maps to 2.0.
		EXPECT_EQ(General228AsAnswer(), answer ? 6.0 : 2.0);
	}
	hld::InitOS(_host.Get());
}

} // namespace
