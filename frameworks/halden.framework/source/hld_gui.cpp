#include "hld_gui.h"

#include "hld_resource.h"
#include "ostrid/errors.h"

#include <cmath>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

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
