// Modal dialogs run by the stand-in as a user would: the layout they build, the values they show, and what OK,
// cancel, closing and timers do; and the layout wrappers' arguments as the host receives them.
#include "dialogstest.h"

#include "jobs.h"
#include "memory.h"
#include "recording.h"

#include <chrono>
#include <functional>

namespace
{

using namespace dialogstest;
using namespace hld::dialog;
using ostrid::Int32;
using ostrid::String;
using standin::dialogs::Action;

// Asks for a whole number 0 to 10; OK checks it. It can refuse its field, and asks for a timer.
class NumberDialog : public Recorded<GeModalDialog>
{
public:
	// When set, the next allocation fails, so the host refuses the field and AddPlainElement
	// returns null.
	bool refuseField = false;

	// Records the call, then lays out a title, a group holding a label and the field, then the
	// buttons. It answers false only when the field is missing, which makes the open fail.
	Bool BuildLayout() override
	{
		// Recorded's answer is ignored; only the field decides the return value.
		Recorded::BuildLayout();
		SetTitle(String("Number"));
		GroupBegin(0, 63, 2, 0, String("Values"), 0);
		AddStaticText(999, 8, 0, 0, String("Count"), 0);
		if (refuseField)
			standin::memory::FailAllocation(1);
		void* field = AddPlainElement(PlainElementKind::K7, FIELD, 0, 70, 0);
		GroupEnd();
		AddDlgGroup(3); // OK and cancel
		return field != nullptr;
	}

	Bool FillValues() override
	{
		Recorded::FillValues();
		// The 200 shows up as "timer 200" in the tree. Each tick arrives as message 10020 and
		// reaches HandleTimer.
		SetTimer(200);
		// Gives the field the value 3 in 0..10, which the tree shows as valu=3 mini=0 maxi=10.
		return SetInt32(FIELD, 3, 0, 10);
	}

	Bool HandleCommand(Int32 id, const BaseContainer& msg) override
	{
		// Records the call; every command, field edits included, then answers true, which the log
		// shows as "bACT ... -> 1".
		Recorded::HandleCommand(id, msg);
		Int32 value = -1;
		// Only OK checks, and only when the field's value could be read. A failed check keeps the
		// modal dialog open and logs one range error.
		if (id == COMMAND_OK && GetInt32(FIELD, value))
			CheckRangeInt32(FIELD, CHECKVALUERANGE_BETWEENOREQUAL, value, 0, 10);
		return true;
	}
};

using ModalTest = DialogTest;

TEST_F(ModalTest, TheLayoutIsATreeOfElementsWithTheirValues)
{
	NumberDialog dialog;
	// Cancel ends the modal run at once, so Open returns false and the tree stays as it was built.
	standin::dialogs::ScriptActions({standin::dialogs::Press(COMMAND_CANCEL)});
	// The tree outlives the run: it is read back after the window closed.
	EXPECT_FALSE(dialog.Open());
	// The window line gives the title, the closed state, the type, the focused id (-1 for none)
	// and the timer. Each deeper indent is a child of the group above it. The last line is the
	// button group from AddDlgGroup(3), carrying flags 3.
	EXPECT_EQ(standin::dialogs::Tree(dialog.Get()),
			  "window \"Number\" closed modal focus -1 timer 200\n"
			  "  group #0 flags 63 columns 2 rows 0 \"Values\"\n"
			  "    element 3 #999 \"Count\" flags 8\n"
			  "    element 7 #1000 \"\" flags 0 = vint valu=3 frmt=flng mini=0 maxi=10 step=1 tris=0\n"
			  "  element 19 #0 \"\" flags 3\n");
}

TEST_F(ModalTest, AScriptedUserGetsOkOnlyForAValueInRange)
{
	struct Case
	{
		const char* name;
		std::vector<Action> actions;
		bool result;
		std::vector<std::string> log;
	};
	// Every run starts with init and values, each answered 1 by the dialog.
	const std::vector<std::string> opening = {"bINI -> 1", "bVIN -> 1"};
	// The host asks the close question (answered 0, so the close goes ahead) and then destroys the
	// window.
	const std::vector<std::string> closing = {"askc -> 0", "dsty -> 0"};
	// Joins the parts in the order given, so each case can be read as the sequence the host saw.
	const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
		std::vector<std::string> all;
		for (const auto& part : parts)
			all.insert(all.end(), part.begin(), part.end());
		return all;
	};
	// In "5 then OK" the closing entries come before "bACT 1 -> 1". The window closes while the
	// command is still running, and the command's own answer is logged afterwards. A failed OK
	// logs a range error and no closing. Each later OK logs its own error, while the close box
	// sends "chkc" instead of "askc".
	const Case cases[] = {
		{"5 then OK",
		 {standin::dialogs::SetInt(FIELD, 5), standin::dialogs::Press(COMMAND_OK)},
		 true,
		 join({opening, {"bACT 1000 -> 1"}, closing, {"bACT 1 -> 1"}})},
		{"12 then OK stays open; cancel",
		 {standin::dialogs::SetInt(FIELD, 12), standin::dialogs::Press(COMMAND_OK),
		  standin::dialogs::Press(COMMAND_CANCEL)},
		 false,
		 join({opening, {"bACT 1000 -> 1", "range error 5 0 10 format 5", "bACT 1 -> 1"}, closing, {"bACT 2 -> 1"}})},
		{"12, OK twice: each command reports",
		 {standin::dialogs::SetInt(FIELD, 12), standin::dialogs::Press(COMMAND_OK), standin::dialogs::Press(COMMAND_OK),
		  standin::dialogs::SetInt(FIELD, 10), standin::dialogs::Press(COMMAND_OK)},
		 true,
		 join({opening,
			   {"bACT 1000 -> 1", "range error 5 0 10 format 5", "bACT 1 -> 1", "range error 5 0 10 format 5",
				"bACT 1 -> 1", "bACT 1000 -> 1"},
			   closing,
			   {"bACT 1 -> 1"}})},
		{"cancel", {standin::dialogs::Press(COMMAND_CANCEL)}, false, join({opening, closing, {"bACT 2 -> 1"}})},
		{"the close box", {standin::dialogs::CloseWindow()}, false, join({opening, {"chkc -> 0", "dsty -> 0"}})},
		{"timers at the interval asked, then OK",
		 {standin::dialogs::Timers(3), standin::dialogs::Press(COMMAND_OK)},
		 true,
		 join({opening, {"10020 -> 1", "10020 -> 1", "10020 -> 1"}, closing, {"bACT 1 -> 1"}})},
		{"the user walks away", {}, false, join({opening, {"no more actions: the window is destroyed", "dsty -> 0"}})},
	};
	for (const Case& c : cases)
	{
		NumberDialog dialog;
		standin::dialogs::ScriptActions(c.actions);
		// Runs the scripted modal loop until the window is gone, then returns the dialog's result.
		EXPECT_EQ(dialog.Open(), c.result) << c.name;
		EXPECT_EQ(TakeLog(), c.log) << c.name;
		EXPECT_EQ(dialog.GetResult(), c.result) << c.name;
		// The host keeps the run, and reads the same result from how the window closed.
		const std::vector<standin::dialogs::ModalRun> runs = standin::dialogs::TakeModalRuns();
		// One Open makes exactly one recorded run.
		ASSERT_EQ(runs.size(), 1u) << c.name;
		EXPECT_EQ(runs[0].result, c.result) << c.name;
		// The run's messages are the same as the whole log taken above, because both cover exactly
		// this Open.
		EXPECT_EQ(runs[0].messages, c.log) << c.name;
	}
}

// Closes itself with true at its second tick, as a dialog whose work is done.
class TimedDialog : public GeModalDialog
{
public:
	Bool BuildLayout() override
	{
		SetTitle(String("Timed"));
		return true;
	}
	Bool FillValues() override
	{
		// A 100 ms timer; its ticks are the only thing that ends this dialog.
		SetTimer(100);
		return true;
	}
	void HandleTimer(const BaseContainer&) override
	{
		// At the second tick it closes itself with true, outside any command.
		if (++_ticks == 2)
			Close(true);
	}

private:
	int _ticks = 0;
};

TEST_F(ModalTest, ADialogThatClosesItselfOutsideACommandEndsItsRunWithTrue)
{
	TimedDialog dialog;
	// Five ticks are scripted, but the run ends after the second, so the other three are never
	// delivered.
	standin::dialogs::ScriptActions({standin::dialogs::Timers(5)});
	EXPECT_TRUE(dialog.Open());
	const std::vector<standin::dialogs::ModalRun> runs = standin::dialogs::TakeModalRuns();
	ASSERT_EQ(runs.size(), 1u);
	// Open with no arguments runs the window modally.
	EXPECT_EQ(runs[0].type, DLG_TYPE_MODAL);
	EXPECT_EQ(runs[0].title, "Timed");
	// No elements, so the tree is only the closed window line.
	EXPECT_EQ(runs[0].tree, "window \"Timed\" closed modal focus -1 timer 100\n");
	EXPECT_TRUE(runs[0].result);
	// The close happens inside the second tick, so that tick's "10020 -> 1" is logged after
	// "dsty".
	EXPECT_EQ(runs[0].messages,
			  (std::vector<std::string>{"bINI -> 1", "bVIN -> 1", "10020 -> 1", "askc -> 0", "dsty -> 0", "10020 -> 1"}));
}

// A wait that nothing ends lasts its limit and no longer, even while the GUI thread's queue never empties: each job
// queues the next one.
TEST_F(ModalTest, AWaitThatNothingEndsStopsAtItsLimit)
{
	// The main thread's queue is kept busy by the jobs below while the dialog waits.
	ostrid::JobQueueObject* queue = ostrid::hostif::JobQueue::GetMainThreadQueue();
	ASSERT_NE(queue, nullptr);
	// Holds the queue for the whole test; the matching DropReference is below.
	ostrid::AddReference(queue);
	int runs = 0;
	bool stop = false;
	// Each job counts itself and, until stop is set, enqueues the next one, so the queue never
	// empties during the wait.
	std::function<void()> queueNext = [&] {
		auto made = ostrid::NewClosureJob(
			[&]() -> ostrid::Result<void> {
				++runs;
				if (!stop)
					queueNext();
				return {};
			},
			OSTRID_HERE);
		ASSERT_TRUE(made.IsOk());
		EXPECT_TRUE(made.value->Enqueue(queue).IsOk());
		// Drops the reference that NewClosureJob returned once the job is enqueued.
		made.value->RemoveReference();
	};
	queueNext();

	TimedDialog dialog;
	// The wait has nothing to end it, so it runs to its limit with the window still open. The two
	// ticks then let TimedDialog close itself with true.
	standin::dialogs::ScriptActions({standin::dialogs::Wait(), standin::dialogs::Timers(2)});
	const auto start = std::chrono::steady_clock::now();
	EXPECT_TRUE(dialog.Open()) << "the script goes on after the wait";
	const auto waited = std::chrono::steady_clock::now() - start;
	// Set before the queue is reset, so a job that still runs enqueues no successor.
	stop = true;
	standin::jobs::ResetQueue();
	// Frees the queue only when this was the last reference.
	if (ostrid::DropReference(queue))
		ostrid::hostif::JobQueue::Free(queue);

	EXPECT_GE(waited, std::chrono::milliseconds(standin::dialogs::WAIT_LIMIT_MS));
	// The upper bound gives a wide margin but catches a wait that never stops.
	EXPECT_LT(waited, std::chrono::milliseconds(standin::dialogs::WAIT_LIMIT_MS) + std::chrono::seconds(20));
	// More than one job ran, so the busy queue kept running during the wait.
	EXPECT_GT(runs, 1);
	const std::vector<standin::dialogs::ModalRun> modalRuns = standin::dialogs::TakeModalRuns();
	ASSERT_EQ(modalRuns.size(), 1u);
	EXPECT_EQ(modalRuns[0].messages,
			  (std::vector<std::string>{"bINI -> 1", "bVIN -> 1", "waited 5000 ms: the window is still open",
										"10020 -> 1", "askc -> 0", "dsty -> 0", "10020 -> 1"}));
}

TEST_F(ModalTest, AFailedOkFocusesTheField)
{
	NumberDialog dialog;
	// The 12 fails the OK check, and cancel then ends the run with false.
	standin::dialogs::ScriptActions({standin::dialogs::SetInt(FIELD, 12), standin::dialogs::Press(COMMAND_OK),
									 standin::dialogs::Press(COMMAND_CANCEL)});
	EXPECT_FALSE(dialog.Open());
	// The failed range check focused the field, and the focus is still in the tree after the
	// window closed.
	EXPECT_NE(standin::dialogs::Tree(dialog.Get()).find("focus 1000"), std::string::npos);
	// Reopened, the dialog builds its layout again.
	g_calls.clear();
	standin::dialogs::ScriptActions({standin::dialogs::Press(COMMAND_OK)});
	EXPECT_TRUE(dialog.Open());
	// The second run builds again because the window was destroyed. The field holds the 3 from
	// FillValues, so OK passes, the host asks QueryClose, and the run closes with true.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"BuildLayout", "FillValues", "HandleCommand 1", "QueryClose",
												 "WindowDestroyed"}));
}

TEST_F(ModalTest, ALayoutWithoutItsFieldDoesNotOpen)
{
	NumberDialog dialog;
	dialog.refuseField = true;
	standin::dialogs::ScriptActions({standin::dialogs::Press(COMMAND_OK)});
	EXPECT_FALSE(dialog.Open());
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"element 7 #1000 refused: no memory", "bINI -> 0",
												   "the layout failed: the window is destroyed", "dsty -> 0"}));
	// FillValues never runs when the layout fails.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"BuildLayout", "WindowDestroyed"}));
}

// ---- the layout wrappers' arguments, against recorders ----

using recording::W;

class LayoutTest : public recording::RecordingTest
{
protected:
	// The table that every dialog entry below is expected under; only the range report is expected
	// under 0x08.
	static constexpr ostrid::Int DIALOGS = 0x60;
	// The first argument expected on every dialog entry.
	static constexpr ostrid::UInt64 HANDLE = recording::ANSWER;

	// Entry 34: handle, kind, id, name, flags, width, height, extra, settings, element.
	static recording::Expected Layout(Int32 kind, Int32 id, ostrid::UInt64 name, Int32 flags, Int32 width, Int32 height,
									  Int32 extra, ostrid::UInt64 settings, ostrid::UInt64 element)
	{
		// Widens each Int32 with W; the name, settings and element arrive already as UInt64
		// values.
		return {
			DIALOGS, 34, {HANDLE, W(kind), W(id), name, W(flags), W(width), W(height), W(extra), settings, element}};
	}
};

TEST_F(LayoutTest, EachWrapperPutsItsArgumentsInTheirPlaces)
{
	// Held in an optional so that destroying the dialog can be recorded as the last case.
	std::optional<GeModalDialog> dialog;
	dialog.emplace();
	const String name; // the empty string needs no host
	const ostrid::UInt64 named = W(&name);
	// An address used only as a value that the recorded arguments must carry.
	void* element = reinterpret_cast<void*>(0x4400);
	const ostrid::UInt64 pointer = W(element);
	GeModalDialog& d = *dialog;
	const BaseContainer settings;
	// Some traced mappings. AddByteFlagElement with its flag set sends the id (7) as extra, and
	// without it sends the given 5. AddElement51(7, 8, 9, 10, 11) sends flags 8, width 10, height
	// 11 and extra 9. Entry30 with a second value of 0 sends only entry 30; with 6 it sends entry
	// 47 with 6, then entry 48 with 5. Entry19 marked sets the id's top bit.
	const recording::MemberCase cases[] = {
		{"Open", [&] { d.GeDialog::Open(DLG_TYPE_ASYNC_POPUPEDIT, 1055250, 1, 2, 3, 4, 5); },
		 {Layout(24, 1055250, 0, 5, 0, 0, 0, 0, 0), {DIALOGS, 37, {HANDLE, 22, 0, 1, 2, 3, 4, 5}}}},
		{"modal Open", [&] { d.Open(1, 2, 3, 4, true); },
		 {Layout(24, 0, 0, 0, 0, 0, 0, 0, 0), {DIALOGS, 37, {HANDLE, 11, 0, 1, 2, 3, 4, 0}}}},
		{"static text", [&] { d.AddStaticText(7, 8, 9, 10, name, 11); }, {Layout(3, 7, named, 8, 9, 10, 11, 0, 0)}},
		{"named element", [&] { d.AddNamedElement(NamedElementKind::K44, 7, 8, 9, 10, name); },
		 {Layout(44, 7, named, 8, 9, 10, 0, 0, 0)}},
		{"byte flag with its bit", [&] { d.AddByteFlagElement(ByteFlagElementKind::K62, 7, 8, 9, 10, 5, true); },
		 {Layout(62, 7, 0, 8, 9, 10, 7, 0, 0)}},
		{"byte flag without it", [&] { d.AddByteFlagElement(ByteFlagElementKind::K15, 7, 8, 9, 10, 5, false); },
		 {Layout(15, 7, 0, 8, 9, 10, 5, 0, 0)}},
		{"space across", [&] { d.AddSpaceWidth(12, 3); }, {Layout(41, 0, 0, 3, 12, 0, 0, 0, 0)}},
		{"space down", [&] { d.AddSpaceHeight(12, 3); }, {Layout(41, 0, 0, 3, 0, 12, 0, 0, 0)}},
		{"element 51", [&] { d.AddElement51(7, 8, 9, 10, 11); }, {Layout(51, 7, 0, 8, 10, 11, 9, 0, 0)}},
		{"child entry", [&] { d.AddChild(element, name, 6); }, {Layout(17, -1, named, 0, 0, 0, 6, 0, pointer)}},
		{"buttons", [&] { d.AddDlgGroup(2); }, {Layout(19, 0, 0, 2, 0, 0, 0, 0, 0)}},
		{"title", [&] { d.SetTitle(name); }, {Layout(20, 0, named, 0, 0, 0, 0, 0, 0)}},
		{"focus", [&] { d.Activate(7); }, {Layout(26, 7, 0, 0, 0, 0, 0, 0, 0)}},
		{"close check", [&] { d.CheckClose(); }, {Layout(32, 0, 0, 0, 0, 0, 0, 0, 0)}},
		{"element layout", [&] { d.SetElementLayout(7, 3, 12); }, {Layout(61, 7, 0, 3, 12, 0, 0, 0, 0)}},
		{"group", [&] { d.GroupBegin(7, 8, 2, 3, name, 4, 5, 6); },
		 {{DIALOGS, 58, {HANDLE, 7, 8, 2, 3, named, 4, 5, 6}}}},
		{"group end", [&] { d.GroupEnd(); }, {{DIALOGS, 21, {HANDLE}}}},
		{"the range check's focus and report", [&] { d.CheckRangeInt32(7, CHECKVALUERANGE_GREATER, 0, 1, 2); },
		 {Layout(26, 7, 0, 0, 0, 0, 0, 0, 0), {0x08, 34, {W(0), W(1.0), W(2.0), W(5)}}}},
		{"scope holding the update", [&] { ElementScope scope(&d, ElementRef(7), true); },
		 {Layout(34, 7, 0, 0, 0, 0, 0, 0, 0), Layout(66, 7, 0, 1, 0, 0, 0, 0, 0), Layout(66, 7, 0, 0, 0, 0, 0, 0, 0)}},
		{"scope restarted twice",
		 [&] {
			 // A scope made from an element pointer sends entry 25 once; the two restarts below
			 // add no calls.
			 ElementScope scope(&d, element);
			 scope.Restart();
			 scope.Restart();
		 },
		 {Layout(25, -1, 0, 0, 0, 0, 0, 0, pointer)}},
		{"moved scope releases once",
		 [&] {
			 ElementScope first(&d, ElementRef(7), true);
			 ElementScope second(std::move(first));
			 // The moved-from scope releases nothing, so the two closing entry 66 calls come from
			 // the second scope alone.
			 first.Release();
		 },
		 {Layout(34, 7, 0, 0, 0, 0, 0, 0, 0), Layout(66, 7, 0, 1, 0, 0, 0, 0, 0), Layout(66, 7, 0, 0, 0, 0, 0, 0, 0)}},
		{"settings handed to an element", [&] { d.SetElementSettings(element, settings); },
		 {Layout(57, -1, 0, 0, 0, 0, 0, W(&settings), pointer)}},
		{"entry 19 marked", [&] { d.Entry19(7, true); }, {{DIALOGS, 19, {HANDLE, W(Int32(0x80000007u))}}}},
		{"entry 19", [&] { d.Entry19(7); }, {{DIALOGS, 19, {HANDLE, 7}}}},
		{"entry 16 without a text", [&] { d.Entry16(7, nullptr, 9); }, {{DIALOGS, 16, {HANDLE, 7, recording::ANY, 9}}}},
		{"entry 28 after the ids", [&] { d.Entry28(7, 3); },
		 {Layout(24, 7, 0, 3, 0, 0, 0, 0, 0), {DIALOGS, 28, {HANDLE, 7, 3}}}},
		{"entry 30 for a second value of 0", [&] { d.Entry30(5, 0); }, {{DIALOGS, 30, {HANDLE, 5}}}},
		{"entry 48 on the handle entry 47 answers", [&] { d.Entry30(5, 6); },
		 {{DIALOGS, 47, {HANDLE, 6}}, {DIALOGS, 48, {HANDLE, 5}}}},
		{"entry 57 with the element", [&] { d.Entry57(ElementRef(7, element)); }, {{DIALOGS, 57, {HANDLE, 7, pointer}}}},
		{"window freed", [&] { dialog.reset(); }, {{DIALOGS, 1, {HANDLE}}}},
	};
	// Runs each case's action and checks that exactly its expected calls were recorded.
	recording::ExpectMemberCases(cases);
	// Entry 31's record has its flag, the first byte, cleared before the host sees it.
	unsigned char record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	// A dialog of its own, whose creation calls are cleared on the next line.
	GeModalDialog other;
	recording::g_calls.clear();
	other.Entry31(record);
	// Only the first byte is cleared; byte 1 keeps its 2.
	EXPECT_EQ(record[0], 0);
	EXPECT_EQ(record[1], 2);
	recording::ExpectCalls("entry 31", {{DIALOGS, 31, {HANDLE, W(static_cast<void*>(record))}}});
}

} // namespace
