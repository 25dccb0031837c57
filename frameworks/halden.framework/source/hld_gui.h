// Talking to the user from plug-in callbacks: message boxes and yes/no questions, the state of an input device (the
// ESC key polled in long loops), the multi-edit state that merges the values of several edited objects into one
// dialog value, and the joining of value pairs into one text. All of it runs on the caller's thread.
#pragma once

#include "hld_basecontainer.h"
#include "hld_basetime.h"
#include "hld_general.h"
#include "hld_ids.h"
#include "hld_vector.h"
#include "ostrid/result.h"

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

// Whether the values of several objects shown in one dialog element agree. The caller starts with state -1, merges
// every object's value, then shows `first` when the state is 0 and a mixed-values marker when it is 1.
template <typename T>
struct MixedValueState
{
	static constexpr ostrid::Int32 NONE = -1; // no value seen yet
	static constexpr ostrid::Int32 EQUAL = 0; // every value seen equals `first`
	static constexpr ostrid::Int32 MIXED = 1; // the values differ

	ostrid::Int32 state = NONE;
	T first{};
};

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

// ---- pairs ----

// The container holds Int32 pairs at (0, 1), (10, 11), (20, 21) ...; the list ends at the first pair whose second
// value is 0. `out` becomes each pair's text as the host writes it, joined with "~"; an empty list gives an empty
// text. When the text cannot be made (no memory, or the host gives no text for a pair) the error comes back and `out`
// is as it was.
ostrid::Result<void> JoinPairStrings(ostrid::String& out, const BaseContainer& pairs);

// ---- pass-through entries ----

// General entry 52 with a 0 in front of the three values.
ostrid::Int General52(ostrid::Int first, ostrid::Int second, ostrid::Int third);
ostrid::Int General149(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth);
ostrid::Bool General228();
// Entry 228's answer as a button value: 6.0 (yes) for true, 2.0 (cancel) for false.
ostrid::Float General228AsAnswer();
