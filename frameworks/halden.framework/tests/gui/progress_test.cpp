// The progress dialog run by the stand-in as a user would see it: its work on the progress thread in step with the
// dialog's timers, the closing job that ends a finished run with OK, cancel and the close box that stop the work, a
// cancel while the closing job waits on the queue, a closing job that could not be made, the lock word between the
// threads, and the layout's arguments as the host receives them.
#include "hld_gui.h"

#include "bridgetest.h"
#include "dialogs.h"
#include "jobs.h"
#include "memory.h"
#include "recording.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ostrid;
using namespace std::chrono_literals;
using bridgetest::BridgeTest;
using standin::dialogs::Action;

// Long enough for any step of a healthy run; a run that needs more has hung.
constexpr auto PATIENCE = 10s;

// A progress dialog whose work walks through fractions in step with the timers: it sets a fraction and polls its break
// until a timer has shown it. Each poll keeps to the host's clock, which only the timers move, so the host fires a
// timer only once the work has set what the new time allows: every timer finds its fraction set, and nothing here
// waits in real time. What the work does after the last fraction is the test's choice.
class StepDialog : public ProgressDialog
{
public:
	enum class After
	{
		RETURN,			   // the work is done
		WAIT_FOR_BREAK,	   // the work goes on until it is stopped
		REFUSE_JOB_MEMORY, // the work is done, and the next allocation (the closing job's) fails
	};

	std::vector<Float> fractions;
	After after = After::RETURN;
	// The timer (from 1) whose handler waits for the progress thread to end: what the thread leaves behind (a queued
	// job, or none) is then there before the next action.
	int joinAtTimer = 0;
	// Refuses the text element of the layout.
	bool refuseText = false;

	// What each timer showed: the text element's and the progress bar's last message, and the open flag.
	std::vector<std::string> texts;
	std::vector<std::string> bars;
	std::vector<bool> openFlags;
	std::atomic<bool> sawBreak{false};

	String GetTitle() override
	{
		String title("Caching");
		// The next allocations are the outer group's and the text element's.
		if (refuseText)
			standin::memory::FailAllocation(2);
		return title;
	}

	void Main(ProgressThread* thread) override
	{
		for (size_t i = 0; i < fractions.size(); ++i)
		{
			SetProgress(fractions[i]);
			_set = int(i) + 1;
			if (!WaitFor(thread, [&] { return _shown > int(i); }))
				return;
		}
		if (after == After::WAIT_FOR_BREAK)
			WaitFor(thread, [] { return false; });
		else if (after == After::REFUSE_JOB_MEMORY)
			standin::memory::FailAllocation(1);
	}

	void HandleTimer(const BaseContainer& msg) override
	{
		const int timer = ++_timers;
		EXPECT_GE(_set.load(), std::min(timer, int(fractions.size()))) << "timer " << timer << " came before the work";
		ProgressDialog::HandleTimer(msg);
		texts.push_back(standin::dialogs::LastValueMessage(Get(), PROGRESS_TEXT));
		bars.push_back(standin::dialogs::LastValueMessage(Get(), PROGRESS_BAR));
		openFlags.push_back(IsProgressDialogOpen());
		_shown = timer;
		if (timer == joinAtTimer)
			GetThread()->Wait(0);
	}

private:
	// Polls the break test until `done`, as work does; false when the work was stopped.
	template <typename DONE>
	bool WaitFor(ProgressThread* thread, DONE done)
	{
		const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
		while (!done())
		{
			if (thread->TestBreak())
			{
				sawBreak = true;
				return false;
			}
			if (std::chrono::steady_clock::now() > deadline)
			{
				ADD_FAILURE() << "the work waited in vain";
				return false;
			}
		}
		return true;
	}

	std::atomic<int> _set{0};	// fractions set by the work
	std::atomic<int> _shown{0}; // timers that showed one
	int _timers = 0;
};

class ProgressTest : public BridgeTest
{
protected:
	void TearDown() override
	{
		standin::jobs::ResetQueue();
		SetProgressDialogOpen(false);
		BridgeTest::TearDown();
	}

	static std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log = standin::dialogs::Log();
		standin::dialogs::ClearLog();
		return log;
	}

	static std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
	{
		std::vector<std::string> all;
		for (const auto& part : parts)
			all.insert(all.end(), part.begin(), part.end());
		return all;
	}

	const std::vector<std::string> _opening = {"entry 152 1", "bINI -> 1", "bVIN -> 1"};
};

TEST_F(ProgressTest, FinishedWorkClosesTheDialogWithOkThroughTheClosingJob)
{
	StepDialog dialog;
	dialog.fractions = {0.25, 0.5, 0.999};
	dialog.joinAtTimer = 3;
	standin::dialogs::ScriptActions({standin::dialogs::Timers(3)});
	EXPECT_TRUE(dialog.Open());
	EXPECT_TRUE(dialog.GetResult());

	EXPECT_EQ(dialog.texts,
			  (std::vector<std::string>{"bTIC bTIC=\"25%\" tris=0 valu=0", "bTIC bTIC=\"50%\" tris=0 valu=0",
										"bTIC bTIC=\"99%\" tris=0 valu=0"}));
	EXPECT_EQ(dialog.bars, (std::vector<std::string>{"stat 1=1 3=0.25", "stat 1=1 3=0.5", "stat 1=1 3=0.999"}));
	EXPECT_EQ(dialog.openFlags, (std::vector<bool>{true, true, true}));
	EXPECT_EQ(standin::dialogs::LastValueMessage(dialog.Get(), PROGRESS_BAR), "stat 1=0") << "the bar stops";
	EXPECT_EQ(standin::dialogs::Tree(dialog.Get()),
			  "window \"Caching\" closed modal focus -1 timer 200\n"
			  "  group #0 flags 63 columns 2 rows 0 \"\"\n"
			  "    element 3 #1000 \"\" flags 8 = bTIC bTIC=\"99%\" tris=0 valu=0\n"
			  "    group #0 flags 56 columns 0 rows 0 \"\"\n"
			  "      element 50 #1001 \"\" flags 59 gui 200000265 = stat 1=0\n"
			  "  element 19 #0 \"\" flags 2\n");
	EXPECT_EQ(TakeLog(), Joined({_opening, {"10020 -> 1", "10020 -> 1", "10020 -> 1", "askc -> 0", "dsty -> 0"}}));

	EXPECT_EQ(standin::jobs::StartedThreads(), (std::vector<std::string>{"Progress Thread"}));
	EXPECT_EQ(standin::jobs::JobsRun(), (std::vector<std::string>{"ClosureJob"}));
	EXPECT_EQ(standin::hostui::InteractionStates(), (std::vector<int>{3, 2}));
	EXPECT_EQ(dialog.GetThread()->GetLockWord(), 0u);
	EXPECT_FALSE(IsProgressDialogOpen());
	EXPECT_FALSE(dialog.sawBreak);
}

// The user stops the work while it runs: it sees its break and ends, no closing job is made, the result is cancel.
TEST_F(ProgressTest, CancelOrTheCloseBoxStopTheRunningWork)
{
	struct Case
	{
		const char* name;
		Action action;
		std::vector<std::string> log;
	} cases[] = {
		{"cancel", standin::dialogs::Press(2), {"askc -> 0", "dsty -> 0", "bACT 2 -> 1"}},
		{"the close box", standin::dialogs::CloseWindow(), {"chkc -> 0", "dsty -> 0"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		standin::hostui::Reset();
		StepDialog dialog;
		dialog.fractions = {0.25, 0.5};
		dialog.after = StepDialog::After::WAIT_FOR_BREAK;
		standin::dialogs::ScriptActions({standin::dialogs::Timers(2), c.action});
		EXPECT_FALSE(dialog.Open());
		EXPECT_FALSE(dialog.GetResult());
		EXPECT_TRUE(dialog.sawBreak) << "the work was stopped";
		EXPECT_EQ(dialog.texts.size(), 2u);
		EXPECT_EQ(TakeLog(), Joined({_opening, {"10020 -> 1", "10020 -> 1"}, c.log}));

		EXPECT_EQ(standin::jobs::Pump(), 0) << "no job runs later";
		EXPECT_TRUE(standin::jobs::JobsRun().empty());
		EXPECT_TRUE(standin::jobs::JobsSkipped().empty()) << "none was made";
		EXPECT_EQ(dialog.GetThread()->GetLockWord(), 0u);
		EXPECT_EQ(standin::hostui::InteractionStates(), (std::vector<int>{3, 2}));
		EXPECT_FALSE(IsProgressDialogOpen());
	}
}

// The work is done and its closing job waits on the held queue when the user cancels, closes the window, or the
// dialog goes away: nothing waits for the job, the job is cancelled, and it neither turns the result into OK nor
// touches the dialog afterwards.
TEST_F(ProgressTest, AClosingJobStillQueuedIsCancelledWithTheRun)
{
	struct Case
	{
		const char* name;
		std::vector<Action> actions;
		bool freeDialog;
	} cases[] = {
		{"cancel", {standin::dialogs::Timers(1), standin::dialogs::Press(2)}, false},
		{"the close box", {standin::dialogs::Timers(1), standin::dialogs::CloseWindow()}, false},
		{"the dialog freed", {standin::dialogs::Timers(1)}, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		standin::jobs::ResetQueue();
		standin::jobs::HoldQueue(true);
		auto dialog = std::make_unique<StepDialog>();
		dialog->fractions = {1.0};
		dialog->joinAtTimer = 1;
		standin::dialogs::ScriptActions(c.actions);
		EXPECT_FALSE(dialog->Open());
		EXPECT_EQ(dialog->texts, (std::vector<std::string>{"bTIC bTIC=\"100%\" tris=0 valu=0"}));
		if (c.freeDialog)
		{
			EXPECT_EQ(standin::jobs::Waiting(), 1) << "the job waits for the queue";
			dialog.reset();
		}
		else
		{
			EXPECT_EQ(dialog->GetThread()->GetLockWord(), 0u);
		}

		standin::jobs::HoldQueue(false);
		EXPECT_EQ(standin::jobs::Pump(), 0);
		EXPECT_EQ(standin::jobs::JobsSkipped(), (std::vector<std::string>{"ClosureJob"}));
		if (dialog)
		{
			EXPECT_FALSE(dialog->GetResult()) << "a cancelled run stays cancelled";
		}
	}
	TakeLog();
}

TEST_F(ProgressTest, WithoutMemoryForTheClosingJobTheDialogStaysOpenUntilCancelled)
{
	StepDialog dialog;
	dialog.fractions = {1.0};
	dialog.after = StepDialog::After::REFUSE_JOB_MEMORY;
	dialog.joinAtTimer = 1;
	const Int refused = standin::memory::RefusedAllocations();
	standin::dialogs::ScriptActions(
		{standin::dialogs::Timers(1), standin::dialogs::Timers(1), standin::dialogs::Press(2)});
	EXPECT_FALSE(dialog.Open());
	EXPECT_EQ(standin::memory::RefusedAllocations(), refused + 1) << "the closing job's";
	EXPECT_EQ(dialog.texts.size(), 2u) << "the timer went on after the work ended";
	EXPECT_EQ(TakeLog(), Joined({_opening, {"10020 -> 1", "10020 -> 1", "askc -> 0", "dsty -> 0", "bACT 2 -> 1"}}));
	EXPECT_FALSE(dialog.GetResult());
	EXPECT_TRUE(standin::jobs::JobsRun().empty());
	EXPECT_EQ(standin::jobs::Waiting(), 0);
	EXPECT_EQ(dialog.GetThread()->GetLockWord(), 0u);
}

TEST_F(ProgressTest, ALayoutWithoutItsTextDoesNotOpenNorStartTheWork)
{
	StepDialog dialog;
	dialog.refuseText = true;
	standin::dialogs::ScriptActions({standin::dialogs::Press(2)});
	EXPECT_FALSE(dialog.Open());
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"element 3 #1000 refused: no memory", "bINI -> 0",
												   "the layout failed: the window is destroyed", "dsty -> 0"}));
	EXPECT_EQ(standin::dialogs::Tree(dialog.Get()), "window \"Caching\" closed modal focus -1 timer 0\n"
													"  group #0 flags 63 columns 2 rows 0 \"\"\n");
	EXPECT_TRUE(standin::jobs::StartedThreads().empty());
	EXPECT_TRUE(standin::hostui::InteractionStates().empty());
}

TEST_F(ProgressTest, TheHostsInfoQuestionGetsItsOwnAnswer)
{
	StepDialog dialog;
	const BaseContainer question(hld::dialog::MSG_INFO);
	EXPECT_EQ(GeDialogMessageCallback(dialog.Get(), nullptr, &question), 1);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"result 1 1=3"}));
}

// The lock word between the threads: a dialog in use is waited for (briefly: its holder never waits meanwhile), a
// dialog the closing job owns is given up at once on any thread, and so is a word without a dialog.
TEST_F(ProgressTest, TheLockWordTurnsEveryThreadAwayFromTheClosingJobsDialog)
{
	StepDialog dialog;
	ProgressThread& thread = *dialog.GetThread();
	const UInt address = reinterpret_cast<UInt>(&dialog);
	struct Case
	{
		const char* name;
		UInt word;		// before
		bool acquired;	// Acquire and Take give the dialog
		UInt afterTake; // the word after Take
	} cases[] = {
		{"free", address, true, 0},
		{"owned by the closing job", address | ProgressThread::IN_USE | ProgressThread::JOB_OWNED, false,
		 address | ProgressThread::IN_USE | ProgressThread::JOB_OWNED},
		{"no dialog", 0, false, 0},
	};
	// The word as the case has it: plain, or with both bits as the closing job sets them.
	const auto put = [&](UInt word) {
		auto* owner = reinterpret_cast<ProgressDialog*>(word & ~(ProgressThread::IN_USE | ProgressThread::JOB_OWNED));
		if (word & ProgressThread::JOB_OWNED)
			thread.SetOwnedByJob(owner);
		else
			thread.SetPlain(owner);
	};
	for (const Case& c : cases)
	{
		for (const bool guiThread : {true, false})
		{
			SCOPED_TRACE(std::string(c.name) + (guiThread ? " on the GUI thread" : " on another thread"));
			ProgressDialog* acquired = nullptr;
			ProgressDialog* taken = nullptr;
			UInt afterAcquire = 0;
			const auto attempt = [&] {
				put(c.word);
				acquired = thread.Acquire();
				afterAcquire = thread.GetLockWord();
				put(c.word);
				taken = thread.Take();
			};
			if (guiThread)
				attempt();
			else
				std::thread(attempt).join();
			EXPECT_EQ(acquired, c.acquired ? &dialog : nullptr);
			EXPECT_EQ(afterAcquire, c.acquired ? address | ProgressThread::IN_USE : c.word);
			EXPECT_EQ(taken, c.acquired ? &dialog : nullptr);
			EXPECT_EQ(thread.GetLockWord(), c.afterTake);
		}
	}

	// Held by the other side, the dialog is waited for and taken once it is free again.
	thread.SetPlain(&dialog);
	ASSERT_EQ(thread.Acquire(), &dialog);
	std::atomic<ProgressDialog*> taken{nullptr};
	std::thread stopper([&] { taken = thread.Take(); });
	std::this_thread::sleep_for(20ms);
	EXPECT_EQ(taken.load(), nullptr) << "waiting while the dialog is in use";
	thread.SetPlain(&dialog);
	stopper.join();
	EXPECT_EQ(taken.load(), &dialog);
	EXPECT_EQ(thread.GetLockWord(), 0u);
}

// ---- the layout's arguments, against recorders ----

class Untitled : public ProgressDialog
{
public:
	void Main(ProgressThread*) override {}
	String GetTitle() override { return String(); } // the empty string needs no host
};

using recording::ANY;
using recording::W;

class ProgressLayoutTest : public recording::RecordingTest
{
protected:
	static constexpr Int DIALOGS = 0x60;
	static constexpr Int GENERAL = 0x08;
	static constexpr UInt64 HANDLE = recording::ANSWER;

	static recording::Expected Layout(Int32 kind, Int32 id, UInt64 name, Int32 flags, Int32 width, Int32 height,
									  UInt64 settings)
	{
		return {DIALOGS, 34, {HANDLE, W(kind), W(id), name, W(flags), W(width), W(height), W(0), settings, W(0)}};
	}
	static recording::Expected Group(Int32 flags, Int32 columns)
	{
		return {DIALOGS, 58, {HANDLE, W(0), W(flags), W(columns), W(0), ANY, W(0), W(0), W(0)}};
	}
};

TEST_F(ProgressLayoutTest, TheNineStepsReachTheHostInOrder)
{
	std::optional<Untitled> dialog;
	dialog.emplace();
	recording::g_calls.clear();
	EXPECT_TRUE(dialog->BuildLayout());
	// The dialog's entries and the interaction state; the container of the bar's settings is the host's business.
	std::erase_if(recording::g_calls, [](const recording::Call& call) {
		return call.table != DIALOGS && !(call.table == GENERAL && call.entry == 10);
	});
	recording::ExpectCalls("layout", {
										 Layout(20, 0, ANY, 0, 0, 0, 0),
										 Group(63, 2),
										 Layout(3, 1000, ANY, 8, 0xa0000, 0, 0),
										 Group(56, 0),
										 {DIALOGS, 19, {HANDLE, W(1)}},
										 Layout(50, 1001, ANY, 59, 0x4b0000, 0x30000, ANY),
										 {DIALOGS, 21, {HANDLE}},
										 {DIALOGS, 21, {HANDLE}},
										 Layout(19, 0, 0, 2, 0, 0, 0),
										 {GENERAL, 10, {W(3)}},
									 });
	dialog.reset();
}

} // namespace
