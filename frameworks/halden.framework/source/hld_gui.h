// Talking to the user from plug-in callbacks: message boxes and yes/no questions, the state of an input device (the
// ESC key polled in long loops), the multi-edit merges of the values of several edited objects into one dialog value,
// and the joining of value pairs into one text, all on the caller's thread. Beside them the modal progress dialog,
// whose work runs on a thread of its own while the dialog shows its progress on the GUI thread.
#pragma once

#include "hld_basecontainer.h"
#include "hld_basetime.h"
#include "hld_dialog.h"
#include "hld_general.h"
#include "hld_ids.h"
#include "hld_mixedvalue.h"
#include "hld_thread.h"
#include "hld_vector.h"
#include "ostrid/job.h"
#include "ostrid/result.h"

#include <atomic>

// ---- message boxes and questions ----

// A box with an OK button and the exclamation icon; the button that closed it.
GEMB_R ShowMessageBox(const ostrid::String& text);
// The same with the plug-in's resource string of an id, "#" replaced by the parameters in turn.
GEMB_R ShowMessageBox(ostrid::Int32 id);
GEMB_R ShowMessageBox(ostrid::Int32 id, const ostrid::String& p1);
GEMB_R ShowMessageBox(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2);

// A box with Yes and No buttons and the question icon; true only when the user pressed Yes.
ostrid::Bool AskYesNo(const ostrid::String& text);
ostrid::Bool AskYesNo(ostrid::Int32 id);
ostrid::Bool AskYesNo(ostrid::Int32 id, const ostrid::String& p1);
ostrid::Bool AskYesNo(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2);

// ---- input state ----

// Fills `result` with the current state of a device (INPUT_DEVICE_KEYBOARD: the key held is its Int32
// INPUT_CHANNEL); false when the host gave no state, which callers read as nothing pressed.
ostrid::Bool QueryInputState(ostrid::Int32 device, BaseContainer& result);

// ---- multi-edit state ----

// Each merges the container's value at `id` (Int32 and Float default 0, Time 0/1) into the state: the first value
// seen becomes `first`; a value that differs from it makes the state MIXED, which stays.
void MergeInt32(MixedValueState<ostrid::Int32>& state, const BaseContainer& container, ostrid::Int32 id);
// Texts differ as the host compares them.
void MergeString(MixedValueState<ostrid::String>& state, const BaseContainer& container, ostrid::Int32 id);
// A NaN differs from every value, itself included.
void MergeFloat(MixedValueState<ostrid::Float>& state, const BaseContainer& container, ostrid::Int32 id);
// Equal when all three components are.
void MergeVector(MixedValueState<Vector64>& state, const BaseContainer& container, ostrid::Int32 id);
// Equal in the same terms, or when the cross products agree: 1/2 equals 2/4.
void MergeTime(MixedValueState<BaseTime>& state, const BaseContainer& container, ostrid::Int32 id);

// True when a dialog element's message concerns the value being merged: the element is the one wanted and neither
// the message's 'mest' nor its 'medr' is set.
ostrid::Bool MessageConcernsElement(const BaseContainer& message, ostrid::Int32 elementId, ostrid::Int32 wantedId);

namespace hld
{
void MergeValue(MixedValueState<ostrid::Int32>& state, ostrid::Int32 value);
void MergeValue(MixedValueState<ostrid::String>& state, const ostrid::String& value);
void MergeValue(MixedValueState<ostrid::Float>& state, ostrid::Float value);
void MergeValue(MixedValueState<Vector64>& state, const Vector64& value);
void MergeValue(MixedValueState<BaseTime>& state, const BaseTime& value);
} // namespace hld

// The step every dialog variant of the merge shares: when `concerned` and `read` (Bool(T& out), the dialog's getter,
// false without a host dialog or when the host cannot read the element) delivers the value, merges it and answers 1;
// otherwise answers 0 and leaves the state alone.
template <typename T, typename READ>
ostrid::Int32 MergeDialogValue(MixedValueState<T>& state, ostrid::Bool concerned, READ&& read)
{
	if (!concerned)
		return 0;
	T value{};
	if (!read(value))
		return 0;
	hld::MergeValue(state, value);
	return 1;
}

// The same for a value the user edits in a dialog, read from the element through the dialog: each merges only when
// the message concerns the element (MessageConcernsElement with `wantedId`) and the dialog delivers its value, and
// then answers 1; otherwise 0, the state left alone.
ostrid::Int32 MergeDialogInt32(MixedValueState<ostrid::Int32>& state, GeDialog& dialog, const BaseContainer& msg,
							   ostrid::Int32 elementId, ostrid::Int32 wantedId);
ostrid::Int32 MergeDialogString(MixedValueState<ostrid::String>& state, GeDialog& dialog, const BaseContainer& msg,
								ostrid::Int32 elementId, ostrid::Int32 wantedId);
ostrid::Int32 MergeDialogFloat(MixedValueState<ostrid::Float>& state, GeDialog& dialog, const BaseContainer& msg,
							   ostrid::Int32 elementId, ostrid::Int32 wantedId);
// Three Float elements make the vector; a message about any one of them merges it.
ostrid::Int32 MergeDialogVector(MixedValueState<Vector64>& state, GeDialog& dialog, const BaseContainer& msg,
								ostrid::Int32 elementId, ostrid::Int32 idX, ostrid::Int32 idY, ostrid::Int32 idZ);
// The element shows a frame of the document's rate (the active document when null); nothing without a document.
ostrid::Int32 MergeDialogTime(MixedValueState<BaseTime>& state, GeDialog& dialog, const BaseContainer& msg,
							  BaseDocument* document, ostrid::Int32 elementId, ostrid::Int32 wantedId);

// ---- pairs ----

// The container holds Int32 pairs at (0, 1), (10, 11), (20, 21) ...; the list ends at the first pair whose second
// value is 0. `out` becomes each pair's text as the host writes it, joined with "~"; an empty list gives an empty
// text. When the text cannot be made (no memory, or the host gives no text for a pair) the error comes back and `out`
// is as it was.
ostrid::Result<void> JoinPairStrings(ostrid::String& out, const BaseContainer& pairs);

// ---- progress dialog ----

class ProgressDialog;

// Elements of the progress dialog: the percentage as text, and the host's progress bar, a custom GUI that takes 'stat'
// messages (Bool 1: running; Float 3: the fraction done).
inline constexpr ostrid::Int32 PROGRESS_TEXT = 1000;
inline constexpr ostrid::Int32 PROGRESS_BAR = 1001;
inline constexpr ostrid::Int32 CUSTOMGUI_PROGRESSBAR = 200000265;

// True from the moment a progress dialog starts its work until it is closed or cancelled; one flag for the process.
void SetProgressDialogOpen(ostrid::Bool open);
ostrid::Bool IsProgressDialogOpen();

// The thread a progress dialog's work runs on. When the work is done, the thread puts a closing job on the host's
// main-thread queue, which closes the dialog with OK on the GUI thread.
//
// Who may use the dialog is kept in one lock word: the dialog's address, with bit 0 set while the thread uses it and
// bit 1 while the closing job owns it. The word changes by compare-and-swap, except the plain stores of an owner that
// alone holds it. Bit 0 is only ever held for a few steps that never wait; bit 1 lasts until the job ran or was
// cancelled, which needs the GUI thread, so nothing waits for it: a caller that meets it gives up.
class ProgressThread : public HLDThread
{
public:
	static constexpr ostrid::UInt IN_USE = 1;
	static constexpr ostrid::UInt JOB_OWNED = 2;

	ProgressThread() = default;
	// Stops the thread and cancels a closing job still queued.
	~ProgressThread() override;

	const ostrid::Char* GetName() override { return "Progress Thread"; }
	// The work of the dialog in the word, then the closing job (see Start).
	void Run() override;

	// Hands the dialog to the thread and starts it (asynchronous, normal priority); the host's answer.
	ostrid::Bool Start(ProgressDialog* dialog);
	// Takes the dialog away from the thread, ends the thread and waits for it, and cancels a closing job that has not
	// run, so that it neither writes into a dialog that may be gone nor turns a cancel into OK. On the GUI thread, as
	// everything the dialog does.
	void Stop();

	// The dialog, with bit 0 now set; null when the word holds none or the closing job owns it.
	ProgressDialog* Acquire();
	// The dialog, the word cleared; null (the word unchanged) when it holds none or the closing job owns it.
	ProgressDialog* Take();
	// Plain stores, for the one that holds the word: the dialog owned by the job and in use, or free.
	void SetOwnedByJob(ProgressDialog* dialog);
	void SetPlain(ProgressDialog* dialog);
	ostrid::UInt GetLockWord() const { return _lock.load(std::memory_order_acquire); }

private:
	// Acquire, or Take when `clear`.
	ProgressDialog* Change(ostrid::Bool clear);
	// Puts the closing job for the dialog on the main-thread queue; false when no job could be made or queued.
	ostrid::Bool EnqueueClosingJob(ProgressDialog* dialog);
	// The closing job's body, on the GUI thread.
	void CloseFromJob(ProgressDialog* dialog);
	// Cancels and lets go of a closing job still held; true when there was one.
	ostrid::Bool CancelClosingJob();

	std::atomic<ostrid::UInt> _lock{0};
	// The thread's reference to its closing job, from before the job is queued until it runs or is cancelled.
	std::atomic<ostrid::JobInterfaceBase*> _closingJob{nullptr};
};
static_assert(sizeof(std::atomic<ostrid::UInt>) == sizeof(void*));

// A modal dialog that runs work on a ProgressThread and shows its progress: a percentage and the host's progress bar,
// refreshed by a timer every 200 ms, and a cancel button. The dialog closes itself with OK when the work is done;
// cancel or the close box stop the work (its TestBreak answers true) and close it with cancel.
class ProgressDialog : public GeModalDialog
{
public:
	ProgressDialog() = default;
	// Stops the work first: it runs code of the concrete dialog.
	~ProgressDialog() override;

	// The title, the percentage, the progress bar and the cancel button; false when the host made no text element.
	ostrid::Bool BuildLayout() override;
	// Starts the work (stopping a run still going), with the progress at 0; the host's answer to the start.
	ostrid::Bool FillValues() override;
	// Cancel (2) stops the work and closes the dialog with cancel; other commands are not the dialog's.
	ostrid::Bool HandleCommand(ostrid::Int32 id, const BaseContainer& msg) override;
	// Stops the work; closing is allowed.
	ostrid::Bool QueryClose() override;
	// Shows the progress as "NN%" and on the progress bar.
	void HandleTimer(const BaseContainer& msg) override;
	ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

	// The work, on the progress thread: it polls thread->TestBreak() and reports through SetProgress.
	virtual void Main(ProgressThread* thread) = 0;
	virtual ostrid::String GetTitle() = 0;

	// The fraction done, 0 to 1: written by the work while the timer reads it.
	void SetProgress(ostrid::Float progress) { _progress.store(progress, std::memory_order_relaxed); }
	ostrid::Float GetProgress() const { return _progress.load(std::memory_order_relaxed); }
	ProgressThread* GetThread() { return &_thread; }

private:
	// What cancel and closing share: the flag cleared, the work stopped, the host's interaction state 2.
	void EndWork();

	ProgressThread _thread;
	std::atomic<ostrid::Float64> _progress{0.0};
};

// ---- pass-through entries ----

// General entry 52 with a 0 in front of the three values.
ostrid::Int General52(ostrid::Int first, ostrid::Int second, ostrid::Int third);
ostrid::Int General149(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth);
ostrid::Bool General228();
// Entry 228's answer as a button value: 6.0 (yes) for true, 2.0 (cancel) for false.
ostrid::Float General228AsAnswer();
