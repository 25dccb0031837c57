#include "hld_gui.h"

#include "hld_resource.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"
#include "ostrid/refcount.h"
#include "ostrid/string.h"

#include <cmath>
#include <thread>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h", &::ostrid::hostif::JobQueue::reference.header,
				 &::ostrid::hostif::ThreadServices::reference.header)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;
using ostrid::String;

namespace
{

constexpr GEMB MESSAGE_BOX = GEMB_ICONEXCLAMATION;
constexpr GEMB QUESTION = static_cast<GEMB>(GEMB_YESNO | GEMB_ICONQUESTION);

// Pairs lie ten ids apart, the first value at the even id and the second behind it.
constexpr Int32 PAIR_STEP = 10;

Bool IsYes(GEMB_R answer)
{
	return answer == GEMB_R_V_YES;
}

// The state machine every merge shares: the first value is kept, a differing one marks the values mixed for good.
template <typename T, typename DIFFERENT>
void Merge(MixedValueState<T>& state, const T& value, DIFFERENT&& different)
{
	if (state.state == MixedValueState<T>::NONE)
	{
		state.first = value;
		state.state = MixedValueState<T>::EQUAL;
	}
	else if (state.state == MixedValueState<T>::EQUAL && different(state.first, value))
		state.state = MixedValueState<T>::MIXED;
}

} // namespace

GEMB_R ShowMessageBox(const String& text)
{
	return GeMessageBox(text, MESSAGE_BOX);
}

GEMB_R ShowMessageBox(Int32 id)
{
	return GeMessageBox(GeLoadString(id), MESSAGE_BOX);
}

GEMB_R ShowMessageBox(Int32 id, const String& p1)
{
	return GeMessageBox(GeLoadString(id, p1), MESSAGE_BOX);
}

GEMB_R ShowMessageBox(Int32 id, const String& p1, const String& p2)
{
	return GeMessageBox(GeLoadString(id, p1, p2), MESSAGE_BOX);
}

Bool AskYesNo(const String& text)
{
	return IsYes(GeMessageBox(text, QUESTION));
}

Bool AskYesNo(Int32 id)
{
	return IsYes(GeMessageBox(GeLoadString(id), QUESTION));
}

Bool AskYesNo(Int32 id, const String& p1)
{
	return IsYes(GeMessageBox(GeLoadString(id, p1), QUESTION));
}

Bool AskYesNo(Int32 id, const String& p1, const String& p2)
{
	return IsYes(GeMessageBox(GeLoadString(id, p1, p2), QUESTION));
}

Bool QueryInputState(Int32 device, BaseContainer& result)
{
	return hld::GeneralFunctions::GetInputState(0, device, &result);
}

namespace hld
{

void MergeValue(MixedValueState<Int32>& state, Int32 value)
{
	Merge(state, value, [](Int32 a, Int32 b) { return a != b; });
}

void MergeValue(MixedValueState<String>& state, const String& value)
{
	Merge(state, value, [](const String& a, const String& b) { return StringFunctions::Compare(&a, &b) != 0; });
}

void MergeValue(MixedValueState<Float>& state, Float value)
{
	// != alone would do, but a NaN on either side is spelled out: it never equals the first value.
	Merge(state, value, [](Float a, Float b) { return std::isnan(a) || std::isnan(b) || a != b; });
}

void MergeValue(MixedValueState<Vector64>& state, const Vector64& value)
{
	Merge(state, value, [](const Vector64& a, const Vector64& b) { return !(a == b); });
}

void MergeValue(MixedValueState<BaseTime>& state, const BaseTime& value)
{
	Merge(state, value, [](const BaseTime& a, const BaseTime& b) {
		if (a.GetNumerator() == b.GetNumerator() && a.GetDenominator() == b.GetDenominator())
			return false;
		return std::floor(a.GetNumerator() * b.GetDenominator()) != std::floor(b.GetNumerator() * a.GetDenominator());
	});
}

} // namespace hld

void MergeInt32(MixedValueState<Int32>& state, const BaseContainer& container, Int32 id)
{
	hld::MergeValue(state, container.GetInt32(id, 0));
}

void MergeString(MixedValueState<String>& state, const BaseContainer& container, Int32 id)
{
	hld::MergeValue(state, container.GetString(id));
}

void MergeFloat(MixedValueState<Float>& state, const BaseContainer& container, Int32 id)
{
	hld::MergeValue(state, container.GetFloat(id, 0.0));
}

void MergeVector(MixedValueState<Vector64>& state, const BaseContainer& container, Int32 id)
{
	hld::MergeValue(state, container.GetVector(id));
}

void MergeTime(MixedValueState<BaseTime>& state, const BaseContainer& container, Int32 id)
{
	hld::MergeValue(state, container.GetTime(id, BaseTime(0.0, 1.0)));
}

Bool MessageConcernsElement(const BaseContainer& message, Int32 elementId, Int32 wantedId)
{
	return elementId == wantedId && message.GetInt32(DIALOG_MESSAGE_MEST, 0) == 0
		   && message.GetInt32(DIALOG_MESSAGE_MEDR, 0) == 0;
}

Int32 MergeDialogInt32(MixedValueState<Int32>& state, GeDialog& dialog, const BaseContainer& msg, Int32 elementId,
					   Int32 wantedId)
{
	return MergeDialogValue(state, MessageConcernsElement(msg, elementId, wantedId),
							[&](Int32& value) { return dialog.GetInt32(wantedId, value); });
}

Int32 MergeDialogString(MixedValueState<String>& state, GeDialog& dialog, const BaseContainer& msg, Int32 elementId,
						Int32 wantedId)
{
	return MergeDialogValue(state, MessageConcernsElement(msg, elementId, wantedId),
							[&](String& value) { return dialog.GetString(wantedId, value); });
}

Int32 MergeDialogFloat(MixedValueState<Float>& state, GeDialog& dialog, const BaseContainer& msg, Int32 elementId,
					   Int32 wantedId)
{
	return MergeDialogValue(state, MessageConcernsElement(msg, elementId, wantedId),
							[&](Float& value) { return dialog.GetFloat(wantedId, value); });
}

Int32 MergeDialogVector(MixedValueState<Vector64>& state, GeDialog& dialog, const BaseContainer& msg, Int32 elementId,
						Int32 idX, Int32 idY, Int32 idZ)
{
	const Bool concerned =
		(elementId == idX || elementId == idY || elementId == idZ) && MessageConcernsElement(msg, elementId, elementId);
	return MergeDialogValue(state, concerned, [&](Vector64& value) { return dialog.GetVector(idX, idY, idZ, value); });
}

Int32 MergeDialogTime(MixedValueState<BaseTime>& state, GeDialog& dialog, const BaseContainer& msg,
					  BaseDocument* document, Int32 elementId, Int32 wantedId)
{
	return MergeDialogValue(state, MessageConcernsElement(msg, elementId, wantedId),
							[&](BaseTime& value) { return dialog.GetTime(wantedId, document, value); });
}

ostrid::Result<void> JoinPairStrings(String& out, const BaseContainer& pairs)
{
	String joined;
	for (Int32 id = 0;; id += PAIR_STEP)
	{
		const Int32 second = pairs.GetInt32(id + 1, 0);
		if (second == 0)
			break;
		String pair;
		hld::DialogFunctions::PairToString(&pair, pairs.GetInt32(id, 0), second);
		// A pair always has a text; none means the host could not make it, and the list would lose an item.
		if (pair.IsEmpty())
			return {ostrid::MakeUnexpectedError(__FILE__, __LINE__)};
		if (id != 0)
			OSTRID_RETURN_ON_ERROR(joined.Append("~"));
		OSTRID_RETURN_ON_ERROR(joined.Append(pair));
	}
	out = joined;
	return {};
}

// ---- progress dialog ----

namespace
{

using ostrid::UInt;

constexpr UInt FLAGS = ProgressThread::IN_USE | ProgressThread::JOB_OWNED;

// The progress dialog's layout (host values).
constexpr Int32 PROGRESS_INTERVAL = 200;
constexpr Int32 OUTER_GROUP_FLAGS = 63;
constexpr Int32 INNER_GROUP_FLAGS = 56;
constexpr Int32 TEXT_FLAGS = 8;
constexpr Int32 TEXT_WIDTH = 0xa0000;
constexpr Int32 BAR_FLAGS = 59;
constexpr Int32 BAR_WIDTH = 0x4b0000;
constexpr Int32 BAR_HEIGHT = 0x30000;
constexpr Int32 CANCEL_BUTTON = 2;
constexpr Int32 INTERACTION_RUNNING = 3;
constexpr Int32 INTERACTION_ENDED = 2;
// Entries of the progress bar's 'stat' message.
constexpr Int32 STAT_RUNNING = 1;
constexpr Int32 STAT_FRACTION = 3;

std::atomic<Bool> g_progressDialogOpen{false};

UInt WordOf(ProgressDialog* dialog)
{
	return reinterpret_cast<UInt>(dialog);
}

// The whole percent of a fraction, 0 to 100 (a fraction outside 0..1, or none, shows as its nearest end).
Int32 PercentOf(Float fraction)
{
	if (!(fraction > 0.0))
		return 0;
	if (fraction >= 1.0)
		return 100;
	return static_cast<Int32>(fraction * 100.0);
}

void ReportProgress(ProgressDialog& dialog, Bool running, const Float* fraction)
{
	BaseContainer msg(hld::dialog::PROGRESS);
	msg.SetBool(STAT_RUNNING, running);
	if (fraction != nullptr)
		msg.SetFloat(STAT_FRACTION, *fraction);
	static_cast<void>(dialog.SendElementMessage(PROGRESS_BAR, msg));
}

} // namespace

void SetProgressDialogOpen(Bool open)
{
	g_progressDialogOpen.store(open);
}

Bool IsProgressDialogOpen()
{
	return g_progressDialogOpen.load();
}

ProgressThread::~ProgressThread()
{
	Stop();
}

ProgressDialog* ProgressThread::Change(Bool clear)
{
	UInt word = _lock.load(std::memory_order_acquire);
	for (;;)
	{
		const UInt dialog = word & ~FLAGS;
		// No dialog, or the closing job's until it ran or was cancelled: that takes the GUI thread, which may be the
		// one asking, or one waiting for the asker. Nothing waits for it.
		if (dialog == 0 || (word & JOB_OWNED) != 0)
			return nullptr;
		if ((word & IN_USE) != 0)
		{
			// Held for a few steps that never wait.
			std::this_thread::yield();
			word = _lock.load(std::memory_order_acquire);
			continue;
		}
		if (_lock.compare_exchange_weak(word, clear ? 0 : dialog | IN_USE, std::memory_order_acq_rel,
										std::memory_order_acquire))
			return reinterpret_cast<ProgressDialog*>(dialog);
	}
}

ProgressDialog* ProgressThread::Acquire()
{
	return Change(false);
}

ProgressDialog* ProgressThread::Take()
{
	return Change(true);
}

void ProgressThread::SetOwnedByJob(ProgressDialog* dialog)
{
	_lock.store(WordOf(dialog) | FLAGS, std::memory_order_release);
}

void ProgressThread::SetPlain(ProgressDialog* dialog)
{
	_lock.store(WordOf(dialog), std::memory_order_release);
}

Bool ProgressThread::Start(ProgressDialog* dialog)
{
	SetPlain(dialog);
	return HLDThread::Start(THREADMODE_ASYNC, THREADPRIORITYEX_NORMAL);
}

void ProgressThread::Stop()
{
	static_cast<void>(Take());
	End(true);
	// The thread has ended. A job still held never runs now, so the word is nobody's; without one, what a thread that
	// made no job left is cleared, and a job running right now (this is its close) clears the word itself.
	if (CancelClosingJob())
		_lock.store(0, std::memory_order_release);
	else
		static_cast<void>(Take());
}

Bool ProgressThread::CancelClosingJob()
{
	ostrid::JobInterfaceBase* job = _closingJob.exchange(nullptr);
	if (job == nullptr)
		return false;
	job->Cancel();
	job->RemoveReference();
	return true;
}

void ProgressThread::Run()
{
	ProgressDialog* dialog = Acquire();
	if (dialog == nullptr)
		return;
	// The work runs with the word free, so that a stop takes the dialog away at once.
	SetPlain(dialog);
	dialog->SetProgress(0.0);
	dialog->Main(this);

	dialog = Acquire();
	if (dialog == nullptr)
		return;
	// The dialog is the closing job's before the job can run: from here a stop on the GUI thread gives up at once
	// rather than wait for a job that needs that thread.
	_lock.store(WordOf(dialog) | JOB_OWNED, std::memory_order_release);
	if (!EnqueueClosingJob(dialog))
	{
		// No job: the dialog stays open, and cancel closes it.
		SetPlain(dialog);
	}
}

Bool ProgressThread::EnqueueClosingJob(ProgressDialog* dialog)
{
	ostrid::JobQueueObject* queue = ostrid::hostif::JobQueue::GetMainThreadQueue();
	if (queue == nullptr)
		return false;
	ostrid::AddReference(queue);
	auto made = ostrid::NewClosureJob(
		[this, dialog]() -> ostrid::Result<void> {
			CloseFromJob(dialog);
			return {};
		},
		OSTRID_HERE);
	Bool queued = false;
	if (made.IsOk())
	{
		// The thread's reference: kept until the job ran or was cancelled.
		_closingJob.store(made.value);
		queued = made.value->Enqueue(queue).IsOk();
		if (!queued)
			CancelClosingJob();
	}
	if (ostrid::DropReference(queue))
		ostrid::hostif::JobQueue::Free(queue);
	return queued;
}

void ProgressThread::CloseFromJob(ProgressDialog* dialog)
{
	// Running, the job needs no reference of the thread's (the queue holds one until it returns), and a stop from
	// the close below must not cancel it.
	if (ostrid::JobInterfaceBase* job = _closingJob.exchange(nullptr))
		job->RemoveReference();
	SetOwnedByJob(dialog);
	ReportProgress(*dialog, false, nullptr);
	dialog->Close(true);
	_lock.store(0, std::memory_order_release);
}

ProgressDialog::~ProgressDialog()
{
	_thread.Stop();
}

Bool ProgressDialog::BuildLayout()
{
	SetTitle(GetTitle());
	GroupBegin(0, OUTER_GROUP_FLAGS, 2, 0, String(), 0);
	if (AddStaticText(PROGRESS_TEXT, TEXT_FLAGS, TEXT_WIDTH, 0, String(), 0) == nullptr)
		return false;
	GroupBegin(0, INNER_GROUP_FLAGS, 0, 0, String(), 0);
	if (_dialog != nullptr)
		hld::DialogFunctions::Entry19(_dialog, 1);
	AddCustomGui(PROGRESS_BAR, CUSTOMGUI_PROGRESSBAR, String(), BAR_FLAGS, BAR_WIDTH, BAR_HEIGHT, BaseContainer());
	GroupEnd();
	GroupEnd();
	AddDlgGroup(CANCEL_BUTTON);
	SetInteractionState(INTERACTION_RUNNING);
	return true;
}

Bool ProgressDialog::FillValues()
{
	_thread.Stop();
	SetProgress(0.0);
	SetTimer(PROGRESS_INTERVAL);
	SetString(PROGRESS_TEXT, String("0%"));
	SetProgressDialogOpen(true);
	return _thread.Start(this);
}

void ProgressDialog::EndWork()
{
	SetProgressDialogOpen(false);
	_thread.Stop();
	SetInteractionState(INTERACTION_ENDED);
}

Bool ProgressDialog::HandleCommand(Int32 id, const BaseContainer&)
{
	if (id != hld::dialog::COMMAND_CANCEL)
		return false;
	EndWork();
	Close(false);
	return true;
}

Bool ProgressDialog::QueryClose()
{
	EndWork();
	return false;
}

void ProgressDialog::HandleTimer(const BaseContainer&)
{
	const Float fraction = GetProgress();
	String text = ostrid::ToString(PercentOf(fraction));
	if (text.Append("%").IsOk())
		SetString(PROGRESS_TEXT, text);
	ReportProgress(*this, true, &fraction);
}

Int32 ProgressDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
	switch (msg.GetId())
	{
		case hld::dialog::MSG_CHECKCLOSE:
			return QueryClose() ? 1 : 0;
		case hld::dialog::MSG_INFO:
			result.FlushAll();
			result.SetId(1);
			result.SetInt32(1, 3);
			return 1;
		default:
			return GeModalDialog::Message(msg, result);
	}
}

Int General52(Int first, Int second, Int third)
{
	return hld::GeneralFunctions::Entry52(0, first, second, third);
}

Int General149(Int first, Int second, Int third, Int fourth)
{
	return hld::GeneralFunctions::Entry149(first, second, third, fourth);
}

Bool General228()
{
	return hld::GeneralFunctions::Entry228();
}

Float General228AsAnswer()
{
	return General228() ? 6.0 : 2.0;
}
