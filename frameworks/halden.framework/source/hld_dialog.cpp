/*
 * Wraps a host dialog handle for dialogs, modal dialogs, sub-dialogs and element scopes. The host
 * calls GeDialogMessageCallback, which routes each message either to a user area or to the
 * GeDialog object, and GeDialog::Message dispatches it to virtual hooks. Layout work all goes
 * through Layout, which passes a kind number with its arguments to one host entry. Values are sent
 * as containers through SendElementMessage and read back through the host getters. Most wrappers
 * answer 0, false or nothing when the handle is null; the Entry methods at the end pass the handle
 * on unchecked.
 */
#include "hld_dialog.h"

#include "hld_basedocument.h"
#include "hld_filename.h"
#include "hld_general.h"
#include "hld_userarea.h"

#include <cmath>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;
using ostrid::String;
using ostrid::UChar;
using namespace hld::dialog;

namespace
{

// Layout kinds of entry 34 that the wrappers below send themselves.
constexpr Int32 KIND_STATIC_TEXT = 3;
constexpr Int32 KIND_SETTINGS = 12;
constexpr Int32 KIND_BYTE = 16;
constexpr Int32 KIND_CHILD = 17;
constexpr Int32 KIND_FREE_CHILDREN = 18;
constexpr Int32 KIND_DLG_GROUP = 19;
constexpr Int32 KIND_TITLE = 20;
constexpr Int32 KIND_IDS = 24;
constexpr Int32 KIND_START_UPDATE = 25;
constexpr Int32 KIND_ACTIVATE = 26;
constexpr Int32 KIND_NAME = 27;
constexpr Int32 KIND_CHECK_CLOSE = 32;
constexpr Int32 KIND_NAMED_ID = 38;
constexpr Int32 KIND_SPACE = 41;
constexpr Int32 KIND_ID_FLAGS = 43;
constexpr Int32 KIND_CUSTOM_GUI = 50;
constexpr Int32 KIND_51 = 51;
constexpr Int32 KIND_READ_SETTINGS = 56;
constexpr Int32 KIND_WRITE_SETTINGS = 57;
constexpr Int32 KIND_ELEMENT_LAYOUT = 61;

// Ids of the point fields in a drop message, which GetLocalPosition reads.
constexpr Int32 DROP_X = 3;
constexpr Int32 DROP_Y = 4;
// Id under which FillInfoMessage stores the text when the message carries none.
constexpr Int32 INFO_TEXT = 10;
// 'Mci1' bit: the core message repeats its core id.
constexpr ostrid::UInt64 CORE_REPEATS_ID = 8;

// Written as a difference because 2147483648 does not fit an int literal.
constexpr Int32 INT32_MIN_VALUE = -2147483647 - 1;
constexpr Int32 INT32_MAX_VALUE = 2147483647;
// Used as an unbounded limit: SetDegree leaves these limits unconverted, and the container forms
// of SetFloat pass them.
constexpr Float FLOAT_LARGEST = 1.7976931348623157e308;
// Degrees-to-radians factor: 90 * DEGREE is about 1.5708.
constexpr Float DEGREE = 3.14159265358979323846 / 180.0;

// A null document stands for the active one, which may itself be null.
BaseDocument* DocumentOrActive(BaseDocument* document)
{
	return document != nullptr ? document : GetActiveDocument();
}

// Reads a value and, unless the id is -1, writes it into the container; false when nothing was read.
template <typename T, typename Read, typename Write>
Bool ReadInto(BaseContainer& data, Int32 id, Read read, Write write)
{
	T value{};
	if (!read(value))
		return false;
	if (id != -1)
		write(data, id, value);
	return true;
}

// A time as a frame number of the rate.
Float FrameOf(const BaseTime& time, Int32 rate)
{
	// Both parts are floored before dividing. A time of 3/2 at rate 24 gives floor(72) / floor(2)
	// = 36 frames.
	return std::floor(Float(rate) * time.GetNumerator()) / std::floor(time.GetDenominator());
}

} // namespace

// ---- construction and messages ----

GeDialog::GeDialog()
{
	// The host gets the callback and this object as user data. A failed Alloc leaves _dialog null,
	// and most wrappers then do nothing.
	_dialog = hld::DialogFunctions::Alloc(&GeDialogMessageCallback, static_cast<void*>(this));
	_lastCoreMessage = 0;
	_layoutBuilt = false;
}

GeDialog::~GeDialog()
{
	// Free only a handle that was allocated, then clear it.
	if (_dialog != nullptr)
		hld::DialogFunctions::Free(_dialog);
	_dialog = nullptr;
}

Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer&)
{
	switch (msg.GetId())
	{
		case MSG_TIMER:
			HandleTimer(msg);
			return 1;
		case MSG_CORE:
		case MSG_SYNC:
			return HandleCoreMessage(msg.GetInt32(CORE_ID), msg);
		case MSG_COMMAND:
			return HandleCommand(msg.GetInt32(ELEMENT_ID), msg);
		case MSG_INIT:
			// The layout is built once per window.
			if (_layoutBuilt)
				return 1;
			_layoutBuilt = true;
			return BuildLayout();
		case MSG_INITVALUES:
			// Values are filled only after the layout exists.
			return _layoutBuilt ? FillValues() : 1;
		case MSG_CHECKCLOSE:
			return QueryClose();
		case MSG_DESTROY:
			WindowDestroyed();
			// Cleared so that a window opened again rebuilds its layout on MSG_INIT.
			_layoutBuilt = false;
			return 0;
		case MSG_INTERACTIONSTART:
			NotifyInteractionStart();
			return 0;
		default:
			return 0;
	}
}

Int32 GeDialogMessageCallback(void* dialog, void* userArea, const BaseContainer* msg)
{
	if (msg == nullptr)
		return 0;
	// When a user area is named, the message goes to its object and the dialog object is not
	// looked up.
	auto* area = userArea != nullptr ? static_cast<GeUserArea*>(hld::UserAreaFunctions::GetObject(userArea)) : nullptr;
	auto* object = userArea == nullptr ? static_cast<GeDialog*>(hld::DialogFunctions::GetObject(dialog)) : nullptr;
	if (area == nullptr && object == nullptr)
		return 0;
	BaseContainer result;
	const Int32 answer = area != nullptr ? area->Message(*msg, result) : object->Message(*msg, result);
	// A result whose id stays -1 is not sent back to the host.
	if (result.GetId() != -1)
		hld::DialogFunctions::SendResult(dialog, &result);
	return answer;
}

// ---- the window ----

Bool GeDialog::Open(DLG_TYPE type, Int32 pluginId, Int32 x, Int32 y, Int32 width, Int32 height, Int32 subId)
{
	if (_dialog == nullptr)
		return false;
	// The ids are set through a layout command before the host opens the window.
	SetIds(pluginId, subId);
	return hld::DialogFunctions::Open(_dialog, type, 0, x, y, width, height, subId);
}

Bool GeDialog::Close()
{
	return _dialog != nullptr && hld::DialogFunctions::Close(_dialog);
}

void GeDialog::SetTimer(Int32 milliseconds)
{
	if (_dialog != nullptr)
		hld::DialogFunctions::SetTimer(_dialog, milliseconds);
}

void GeDialog::SetTitle(const String& title)
{
	Layout(KIND_TITLE, 0, &title, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::SendParentMessage(const BaseContainer& msg, Int value)
{
	return _dialog != nullptr && hld::DialogFunctions::SendParentMessage(_dialog, &msg, value);
}

Int32 GeDialog::GetElementId()
{
	return _dialog != nullptr ? hld::DialogFunctions::GetElementId(_dialog) : 0;
}

Bool GeDialog::CheckDropArea(ElementRef element, const BaseContainer& msg, Bool xToo, Bool y)
{
	Int32 px = 0;
	Int32 py = 0;
	if (!GetLocalPosition(msg, px, py))
		return false;
	Int32 left = 0;
	Int32 top = 0;
	Int32 width = 0;
	Int32 height = 0;
	if (!GetElementRect(element, left, top, width, height))
		return false;
	// The bounds are strict: with left 10 and width 20, px 10 and px 30 are outside and 11 to 29
	// are inside.
	const Bool insideX = left < px && px < left + width;
	// Without y only the horizontal test counts. With y, xToo decides whether the horizontal test
	// must pass as well.
	if (!y)
		return insideX;
	const Bool insideY = top < py && py < top + height;
	return insideY && (!xToo || insideX);
}

GeData GeDialog::SendElementMessage(ElementRef element, const BaseContainer& msg)
{
	// Without a handle the answer is Int32 0, which SendValue reads as failure.
	if (_dialog == nullptr)
		return GeData(Int32{0});
	GeData answer;
	hld::DialogFunctions::SendElementMessage(&answer, _dialog, element.id, &msg, element.element);
	return answer;
}

Bool GeDialog::GetElementRect(ElementRef element, Int32& x, Int32& y, Int32& width, Int32& height)
{
	return _dialog != nullptr
		   && hld::DialogFunctions::GetElementRect(_dialog, element.id, &x, &y, &width, &height, element.element);
}

Bool GeDialog::GetLocalPosition(const BaseContainer& msg, Int32& x, Int32& y)
{
	// The raw drop point is stored before conversion, so x and y hold it even when the method
	// answers false.
	x = msg.GetInt32(DROP_X);
	y = msg.GetInt32(DROP_Y);
	return _dialog != nullptr && hld::DialogFunctions::ScreenToLocal(_dialog, &x, &y);
}

Bool GeDialog::CheckCoreMessage(const BaseContainer& msg, Int32* lastId)
{
	// With no caller slot, the dialog's own _lastCoreMessage remembers the last accepted id.
	Int32& stored = lastId != nullptr ? *lastId : _lastCoreMessage;
	const Int32 id = msg.GetInt32(CORE_UNIQUE_ID, 0);
	// A message without a unique id is always accepted and remembers nothing.
	if (id == 0)
		return true;
	// The same unique id twice in a row is rejected.
	if (id == stored)
		return false;
	// Also rejected when the unique id equals the core id and the repeat bit is set in the flags.
	if (id == msg.GetInt32(CORE_ID) && (msg.GetWord(CORE_FLAGS) & CORE_REPEATS_ID) != 0)
		return false;
	// Only an accepted id is remembered.
	stored = id;
	return true;
}

void GeDialog::FillInfoMessage(const BaseContainer& msg, BaseContainer& result, const String& text)
{
	// The result starts as a copy of the message's info container. An id of -1 or 0 is replaced by
	// MSG_INFO.
	result = msg.GetContainer(MSG_INFO);
	if (result.GetId() == -1 || result.GetId() == 0)
		result.SetId(MSG_INFO);
	// Text the message already carries is kept.
	if (result.GetDataPointer(INFO_TEXT) == nullptr)
		result.SetString(INFO_TEXT, text);
}

// ---- layout ----

Int GeDialog::Layout(Int32 kind, Int32 id, const String* name, Int32 flags, Int32 width, Int32 height, Int32 extra,
					 const BaseContainer* settings, void* element)
{
	if (_dialog == nullptr)
		return 0;
	// Every layout kind goes through this single host entry, so the meaning of each argument
	// depends on kind.
	return hld::DialogFunctions::Layout(_dialog, kind, id, name, flags, width, height, extra, settings, element);
}

Bool GeDialog::LayoutBool(Int32 kind, Int32 id, const String* name, Int32 flags, Int32 width, Int32 height, Int32 extra,
						  const BaseContainer* settings, void* element)
{
	return Layout(kind, id, name, flags, width, height, extra, settings, element) != 0;
}

void* GeDialog::LayoutElement(Int32 kind, Int32 id, const String* name, Int32 flags, Int32 width, Int32 height,
							  Int32 extra, const BaseContainer* settings)
{
	// The host's integer answer is used as the new element's pointer; 0 means none was made.
	return reinterpret_cast<void*>(Layout(kind, id, name, flags, width, height, extra, settings, nullptr));
}

void* GeDialog::AddNamedElement(NamedElementKind kind, Int32 id, Int32 flags, Int32 width, Int32 height,
								const String& name)
{
	return LayoutElement(Int32(kind), id, &name, flags, width, height, 0, nullptr);
}

void* GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& name, Int32 extra)
{
	return LayoutElement(KIND_STATIC_TEXT, id, &name, flags, width, height, extra, nullptr);
}

void* GeDialog::AddExtraElement(ExtraElementKind kind, Int32 id, Int32 flags, Int32 width, Int32 height, Int32 extra)
{
	return LayoutElement(Int32(kind), id, nullptr, flags, width, height, extra, nullptr);
}

void* GeDialog::AddPlainElement(PlainElementKind kind, Int32 id, Int32 flags, Int32 width, Int32 height)
{
	return LayoutElement(Int32(kind), id, nullptr, flags, width, height, 0, nullptr);
}

void* GeDialog::AddSettingsElement(Int32 id, Int32 flags, Int32 width, Int32 height, Int32 extra,
								   const BaseContainer& settings)
{
	return LayoutElement(KIND_SETTINGS, id, nullptr, flags, width, height, extra, &settings);
}

void* GeDialog::AddByteFlagElement(ByteFlagElementKind kind, Int32 id, Int32 flags, Int32 width, Int32 height,
								   UChar extra, Bool addBit)
{
	// The bit adds 2 to the extra byte, so extra 5 with addBit becomes 7.
	const Int32 value = Int32(extra) + (addBit ? 2 : 0);
	return LayoutElement(Int32(kind), id, nullptr, flags, width, height, value, nullptr);
}

void* GeDialog::AddByteElement(Int32 id, Int32 flags, Int32 width, Int32 height, UChar extra)
{
	return LayoutElement(KIND_BYTE, id, nullptr, flags, width, height, Int32(extra), nullptr);
}

void* GeDialog::AddSpaceWidth(Int32 width, Int32 flags)
{
	// A width-only space: the height is 0.
	return LayoutElement(KIND_SPACE, 0, nullptr, flags, width, 0, 0, nullptr);
}

void* GeDialog::AddSpaceHeight(Int32 height, Int32 flags)
{
	// A height-only space: the width is 0.
	return LayoutElement(KIND_SPACE, 0, nullptr, flags, 0, height, 0, nullptr);
}

void* GeDialog::AddCustomGui(Int32 id, Int32 type, const String& name, Int32 flags, Int32 width, Int32 height,
							 const BaseContainer& settings)
{
	// Works on a copy, so the caller's settings never gain the type entry.
	BaseContainer typed(settings);
	typed.SetInt32(CUSTOMGUI_TYPE, type);
	return LayoutElement(KIND_CUSTOM_GUI, id, &name, flags, width, height, 0, &typed);
}

Bool GeDialog::AddPlainBoolElement(Int32 kind, Int32 id, Int32 flags, Int32 width, Int32 height)
{
	return LayoutBool(kind, id, nullptr, flags, width, height, 0, nullptr, nullptr);
}

Bool GeDialog::AddElement51(Int32 id, Int32 flags, Int32 extra, Int32 width, Int32 height)
{
	return LayoutBool(KIND_51, id, nullptr, flags, width, height, extra, nullptr, nullptr);
}

Bool GeDialog::AddChild(ElementRef element, const String& name, Int32 value)
{
	return LayoutBool(KIND_CHILD, element.id, &name, 0, 0, 0, value, nullptr, element.element);
}

Bool GeDialog::AddChildren(ElementRef element, const BaseContainer& entries)
{
	BrowseContainer browse(&entries);
	Int32 id = 0;
	GeData* data = nullptr;
	// Each entry's id becomes the child's value and its string the child's name.
	while (browse.GetNext(&id, &data))
	{
		// Entries without data, or of type none, are skipped.
		if (data == nullptr || data->GetType() == GEDATATYPE_NONE)
			continue;
		// Stops at the first failure; children added before it stay.
		if (!AddChild(element, data->GetString(), id))
			return false;
	}
	return true;
}

Bool GeDialog::FreeChildren(ElementRef element)
{
	return LayoutBool(KIND_FREE_CHILDREN, element.id, nullptr, 0, 0, 0, 0, nullptr, element.element);
}

Bool GeDialog::AddDlgGroup(Int32 flags)
{
	return LayoutBool(KIND_DLG_GROUP, 0, nullptr, flags, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::SetIds(Int32 id, Int32 flags)
{
	return LayoutBool(KIND_IDS, id, nullptr, flags, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::StartElementUpdate(ElementRef element, Bool flag)
{
	// The flag travels in the flags argument as 1 or 0.
	return LayoutBool(KIND_START_UPDATE, element.id, nullptr, flag ? 1 : 0, 0, 0, 0, nullptr, element.element);
}

Bool GeDialog::Activate(ElementRef element)
{
	return LayoutBool(KIND_ACTIVATE, element.id, nullptr, 0, 0, 0, 0, nullptr, element.element);
}

Bool GeDialog::LayoutName(const String& name)
{
	return LayoutBool(KIND_NAME, 0, &name, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::LayoutCommand(PlainCommandKind kind)
{
	return LayoutBool(Int32(kind), 0, nullptr, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::CheckClose()
{
	return LayoutBool(KIND_CHECK_CLOSE, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::LayoutCommand(IdCommandKind kind, Int32 id)
{
	return LayoutBool(Int32(kind), id, nullptr, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::LayoutCommand(ElementCommandKind kind, ElementRef element)
{
	return LayoutBool(Int32(kind), element.id, nullptr, 0, 0, 0, 0, nullptr, element.element);
}

Bool GeDialog::LayoutCommand(ElementFlagCommandKind kind, ElementRef element, UChar flag)
{
	return LayoutBool(Int32(kind), element.id, nullptr, Int32(flag), 0, 0, 0, nullptr, element.element);
}

Bool GeDialog::LayoutNamedId(Int32 id, const String& name)
{
	return LayoutBool(KIND_NAMED_ID, id, &name, 0, 0, 0, 0, nullptr, nullptr);
}

Bool GeDialog::LayoutIdFlags(Int32 id, Bool first, Bool second)
{
	// first goes in flags and second in extra, each as 1 or 0.
	return LayoutBool(KIND_ID_FLAGS, id, nullptr, first ? 1 : 0, 0, 0, second ? 1 : 0, nullptr, nullptr);
}

Bool GeDialog::ReadElementSettings(ElementRef element, BaseContainer& settings)
{
	BaseContainer filled;
	// The host fills a local container, so settings stays untouched when the read fails.
	if (!LayoutBool(KIND_READ_SETTINGS, element.id, nullptr, 0, 0, 0, 0, &filled, element.element))
		return false;
	settings = filled;
	return true;
}

Bool GeDialog::SetElementSettings(ElementRef element, const BaseContainer& settings)
{
	return LayoutBool(KIND_WRITE_SETTINGS, element.id, nullptr, 0, 0, 0, 0, &settings, element.element);
}

Bool GeDialog::SetElementLayout(ElementRef element, Int32 flags, Int32 width)
{
	return LayoutBool(KIND_ELEMENT_LAYOUT, element.id, nullptr, flags, width, 0, 0, nullptr, element.element);
}

Bool GeDialog::SetElementLayout(ElementRef element, Int32 flags, const BaseContainer& settings)
{
	// A width of -1 marks the form that carries settings instead of a width.
	return LayoutBool(KIND_ELEMENT_LAYOUT, element.id, nullptr, flags, -1, 0, 0, &settings, element.element);
}

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title, Int32 groupFlags,
						  Int32 width, Int32 height)
{
	return _dialog != nullptr
		   && hld::DialogFunctions::GroupBegin(_dialog, id, flags, columns, rows, &title, groupFlags, width, height);
}

Bool GeDialog::GroupEnd()
{
	return _dialog != nullptr && hld::DialogFunctions::GroupEnd(_dialog);
}

// ---- element values ----

Bool GeDialog::SendValue(ElementRef element, const BaseContainer& msg)
{
	const GeData answer = SendElementMessage(element, msg);
	return answer.GetInt32() != 0;
}

Bool GeDialog::SetInt32(ElementRef element, Int32 value, Int32 min, Int32 max, Int32 step, Bool tristate, Int32 min2,
						Int32 max2)
{
	BaseContainer msg(SET_INT);
	msg.SetInt32(VALUE, value);
	msg.SetInt32(FORMAT, FORMAT_LONG);
	msg.SetInt32(MINIMUM, min);
	msg.SetInt32(MAXIMUM, max);
	msg.SetInt32(STEP, step);
	msg.SetInt32(TRISTATE, tristate ? 1 : 0);
	// The second limits only when they narrow the full Int32 range.
	if (min2 != INT32_MIN_VALUE || max2 != INT32_MAX_VALUE)
	{
		msg.SetInt32(MINIMUM2, min2);
		msg.SetInt32(MAXIMUM2, max2);
	}
	return SendValue(element, msg);
}

Bool GeDialog::SetBool(ElementRef element, Bool value, Bool tristate)
{
	// The range is 0 to 1, or 0 to 2 with the third state, and the step is 0.
	return SetInt32(element, value ? 1 : 0, 0, tristate ? 2 : 1, 0, tristate);
}

Bool GeDialog::SetFloat(ElementRef element, Float value, Float min, Float max, Float step, Int32 format, Float min2,
						Float max2, Bool quad, Bool tristate)
{
	BaseContainer msg(SET_FLOAT);
	msg.SetFloat(VALUE, value);
	msg.SetInt32(FORMAT, format);
	msg.SetFloat(MINIMUM, min);
	msg.SetFloat(MAXIMUM, max);
	msg.SetFloat(STEP, step);
	msg.SetInt32(TRISTATE, tristate ? 1 : 0);
	// Written unless both are exactly 0.0; a NaN counts as a limit.
	if (!(min2 == 0.0) || !(max2 == 0.0))
	{
		msg.SetFloat(MINIMUM2, min2);
		msg.SetFloat(MAXIMUM2, max2);
	}
	msg.SetInt32(QUADSCALE, quad ? 1 : 0);
	return SendValue(element, msg);
}

Bool GeDialog::SetMeter(ElementRef element, Float value, Float min, Float max, Float step, Bool tristate)
{
	return SetFloat(element, value, min, max, step, FORMAT_METER, 0.0, 0.0, false, tristate);
}

Bool GeDialog::SetDegree(ElementRef element, Float value, Float min, Float max, Float step, Bool tristate)
{
	const auto radians = [](Float limit) {
		// Only finite limits are converted: a maximum of 90 becomes about 1.5708, and
		// FLOAT_LARGEST stays as it is.
		return limit == -FLOAT_LARGEST || limit == FLOAT_LARGEST ? limit : limit * DEGREE;
	};
	return SetFloat(element, value, radians(min), radians(max), step * DEGREE, FORMAT_DEGREE, 0.0, 0.0, false,
					tristate);
}

Bool GeDialog::SetPercent(ElementRef element, Float value, Float min, Float max, Float step, Bool tristate)
{
	// Limits and step are scaled by 1/100, so 0 to 200 percent becomes 0 to 2.
	return SetFloat(element, value, min / 100.0, max / 100.0, step / 100.0, FORMAT_PERCENT, 0.0, 0.0, false, tristate);
}

Bool GeDialog::SetTime(ElementRef element, BaseDocument* document, const BaseTime& value, const BaseTime& min,
					   const BaseTime& max, Bool tristate)
{
	BaseDocument* shown = DocumentOrActive(document);
	// Without a document there is no frame rate, so nothing is sent.
	if (shown == nullptr)
		return false;
	const Int32 rate = shown->GetFps();
	BaseContainer msg(SET_FLOAT);
	// At rate 25, a time of 2/1 is sent as frame 50.
	msg.SetFloat(VALUE, FrameOf(value, rate));
	msg.SetFloat(MINIMUM, FrameOf(min, rate));
	msg.SetFloat(MAXIMUM, FrameOf(max, rate));
	msg.SetInt32(FORMAT, FORMAT_FRAMES);
	msg.SetFloat(STEP, 1.0);
	msg.SetInt32(QUADSCALE, 0);
	msg.SetInt32(FRAMERATE, rate);
	msg.SetInt32(TRISTATE, tristate ? 1 : 0);
	return SendValue(element, msg);
}

Bool GeDialog::SetString(ElementRef element, const String& text, Bool tristate, Int32 flags)
{
	BaseContainer msg(SET_STRING);
	// The text goes under the SET_STRING id itself and the flags under VALUE.
	msg.SetString(SET_STRING, text);
	msg.SetInt32(TRISTATE, tristate ? 1 : 0);
	msg.SetInt32(VALUE, flags);
	return SendValue(element, msg);
}

Bool GeDialog::SetValuePair(ElementRef element, Int32 a, Int32 b)
{
	BaseContainer msg(SET_PAIR);
	msg.SetData(1, GeData(a));
	msg.SetData(2, GeData(b));
	return SendValue(element, msg);
}

Bool GeDialog::SetSingleValue(ElementRef element, Int32 value)
{
	BaseContainer msg(SET_SINGLE);
	msg.SetInt32(1, value);
	return SendValue(element, msg);
}

Bool GeDialog::SetState(ElementRef element, Bool on)
{
	const Int32 id = on ? STATE_ON : STATE_OFF;
	BaseContainer msg(id);
	// The state id serves as both the message id and the entry id, with the value 16.
	msg.SetInt32(id, 16);
	return SendValue(element, msg);
}

Bool GeDialog::SetColorField(Int32 id, const Vector64& color, Float brightness, Float maxBrightness, Int32 flags)
{
	return _dialog != nullptr
		   && hld::DialogFunctions::SetColorField(_dialog, id, &color, brightness, maxBrightness, flags);
}

Bool GeDialog::SetInt32(ElementRef element, const BaseContainer& data, Int32 id)
{
	return SetInt32(element, data.GetInt32(id));
}

Bool GeDialog::SetBool(ElementRef element, const BaseContainer& data, Int32 id)
{
	return SetBool(element, data.GetBool(id));
}

Bool GeDialog::SetFloat(ElementRef element, const BaseContainer& data, Int32 id, Int32 format)
{
	return SetFloat(element, data.GetFloat(id), -FLOAT_LARGEST, FLOAT_LARGEST, 1.0, format);
}

Bool GeDialog::SetString(ElementRef element, const BaseContainer& data, Int32 id)
{
	return SetString(element, data.GetString(id));
}

Bool GeDialog::SetTime(ElementRef element, BaseDocument* document, const BaseContainer& data, Int32 id,
					   const BaseTime& min, const BaseTime& max)
{
	return SetTime(element, document, data.GetTime(id), min, max);
}

Bool GeDialog::SetColorField(Int32 element, const BaseContainer& data, Int32 colorId, Int32 brightnessId,
							 Float maxBrightness, Int32 flags)
{
	// A brightness id of -1 means full brightness, 1.0.
	const Float brightness = brightnessId == -1 ? 1.0 : data.GetFloat(brightnessId);
	return SetColorField(element, data.GetVector(colorId), brightness, maxBrightness, flags);
}

Bool GeDialog::SetInt32(ElementRef element, const MixedValueState<Int32>& state, Int32 min, Int32 max, Int32 step)
{
	// A state of 1 marks mixed values and shows the third state.
	return SetInt32(element, state.first, min, max, step, state.state == 1);
}

Bool GeDialog::SetBool(ElementRef element, const MixedValueState<Int32>& state)
{
	// Values that differ show the third state.
	const Bool mixed = state.state == 1;
	// Mixed gives 2 in the range 0 to 2; otherwise a first value of 7 gives 1 in the range 0 to 1.
	const Int32 value = mixed ? 2 : (state.first != 0 ? 1 : 0);
	return SetInt32(element, value, 0, mixed ? 2 : 1, 0, mixed);
}

Bool GeDialog::SetFloat(ElementRef element, const MixedValueState<Float>& state, Float min, Float max, Float step,
						Int32 format)
{
	return SetFloat(element, state.first, min, max, step, format, 0.0, 0.0, false, state.state == 1);
}

Bool GeDialog::SetString(ElementRef element, const MixedValueState<ostrid::String>& state)
{
	return SetString(element, state.first, state.state == 1);
}

Bool GeDialog::SetTime(ElementRef element, BaseDocument* document, const MixedValueState<BaseTime>& state,
					   const BaseTime& min, const BaseTime& max)
{
	return SetTime(element, document, state.first, min, max, state.state == 1);
}

// ---- element values read back ----

Bool GeDialog::GetInt32(ElementRef element, Int32& value)
{
	return _dialog != nullptr && hld::DialogFunctions::GetInt32(_dialog, element.id, &value, element.element);
}

Bool GeDialog::GetBool(ElementRef element, Bool& value)
{
	Int32 number = 0;
	if (!GetInt32(element, number))
		return false;
	// Any non-zero element value reads as true.
	value = number != 0;
	return true;
}

Bool GeDialog::GetFloat(ElementRef element, Float& value)
{
	return _dialog != nullptr && hld::DialogFunctions::GetFloat(_dialog, element.id, &value, element.element);
}

Bool GeDialog::GetVector(ElementRef x, ElementRef y, ElementRef z, Vector64& value)
{
	Vector64 read;
	// The three reads go into a local vector, so value changes only when all three succeed.
	if (!GetFloat(x, read.x) || !GetFloat(y, read.y) || !GetFloat(z, read.z))
		return false;
	value = read;
	return true;
}

Bool GeDialog::GetTime(ElementRef element, BaseDocument* document, BaseTime& value)
{
	BaseDocument* shown = DocumentOrActive(document);
	Float frame = 0.0;
	if (shown == nullptr || !GetFloat(element, frame))
		return false;
	// A document without a frame rate gives no time rather than one of a made-up rate.
	const Int32 rate = shown->GetFps();
	// A rate below 1 is rejected.
	if (rate < 1)
		return false;
	// Frame 50 at rate 25 gives BaseTime(50000, 25000), two seconds.
	value = BaseTime(frame * 1000.0, Float(rate) * 1000.0);
	return true;
}

Bool GeDialog::GetString(ElementRef element, String& value)
{
	return _dialog != nullptr && hld::DialogFunctions::GetString(_dialog, element.id, &value, element.element);
}

Bool GeDialog::GetString(String& value)
{
	// An ElementRef of -1 and null addresses the dialog itself rather than an element.
	return GetString(ElementRef(-1, nullptr), value);
}

Bool GeDialog::GetColor(ElementRef element, Vector64& color, Float& brightness)
{
	return _dialog != nullptr
		   && hld::DialogFunctions::GetColor(_dialog, element.id, &color, &brightness, element.element);
}

Bool GeDialog::GetInt32(ElementRef element, BaseContainer& data, Int32 id)
{
	return ReadInto<Int32>(
		data, id, [&](Int32& v) { return GetInt32(element, v); },
		[](BaseContainer& d, Int32 i, Int32 v) { d.SetInt32(i, v); });
}

Bool GeDialog::GetBool(ElementRef element, BaseContainer& data, Int32 id)
{
	return ReadInto<Bool>(
		data, id, [&](Bool& v) { return GetBool(element, v); },
		[](BaseContainer& d, Int32 i, Bool v) { d.SetBool(i, v); });
}

Bool GeDialog::GetFloat(ElementRef element, BaseContainer& data, Int32 id)
{
	return ReadInto<Float>(
		data, id, [&](Float& v) { return GetFloat(element, v); },
		[](BaseContainer& d, Int32 i, Float v) { d.SetFloat(i, v); });
}

Bool GeDialog::GetVector(ElementRef x, ElementRef y, ElementRef z, BaseContainer& data, Int32 id)
{
	return ReadInto<Vector64>(
		data, id, [&](Vector64& v) { return GetVector(x, y, z, v); },
		[](BaseContainer& d, Int32 i, const Vector64& v) { d.SetVector(i, v); });
}

Bool GeDialog::GetTime(ElementRef element, BaseDocument* document, BaseContainer& data, Int32 id)
{
	BaseTime value;
	// A failed read with a document present leaves the container untouched.
	const Bool read = GetTime(element, document, value);
	// Without a document the entry holds 0/1.
	if (id != -1 && (read || DocumentOrActive(document) == nullptr))
		data.SetTime(id, read ? value : BaseTime());
	return read;
}

Bool GeDialog::GetString(ElementRef element, BaseContainer& data, Int32 id)
{
	return ReadInto<String>(
		data, id, [&](String& v) { return GetString(element, v); },
		[](BaseContainer& d, Int32 i, const String& v) { d.SetString(i, v); });
}

Bool GeDialog::GetFilename(ElementRef element, BaseContainer& data, Int32 id)
{
	return ReadInto<String>(
		data, id, [&](String& v) { return GetString(element, v); },
		[](BaseContainer& d, Int32 i, const String& v) { d.SetFilename(i, Filename(v)); });
}

Bool GeDialog::GetColor(ElementRef element, BaseContainer& data, Int32 colorId, Int32 brightnessId)
{
	Vector64 color;
	Float brightness = 0.0;
	if (!GetColor(element, color, brightness))
		return false;
	// Each target id of -1 skips that value; the read must still succeed.
	if (colorId != -1)
		data.SetVector(colorId, color);
	if (brightnessId != -1)
		data.SetFloat(brightnessId, brightness);
	return true;
}

// ---- modal dialogs ----

Int32 GeModalDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
	switch (msg.GetId())
	{
		case MSG_ASKCLOSE:
			// The close hook is asked only after OK has set _result.
			return _result ? QueryClose() : 0;
		case MSG_INTERACTIONSTART:
			return 0;
		case MSG_COMMAND:
		{
			const Int32 id = msg.GetInt32(ELEMENT_ID);
			// Armed before the hook runs, so a range check inside it can report once and disarm.
			_checksArmed = true;
			const Bool handled = HandleCommand(id, msg);
			// A range check that failed during the command disarmed the checks: OK then leaves the window open.
			if ((_checksArmed && id == COMMAND_OK) || id == COMMAND_CANCEL)
			{
				// OK closes with true and Cancel with false.
				_result = id == COMMAND_OK;
				if (_dialog != nullptr)
					hld::DialogFunctions::Close(_dialog);
			}
			return handled;
		}
		case MSG_CHECKCLOSE:
			// With _result set and the close check passing, _result is cleared and 1 is answered.
			if (_result && CheckClose())
			{
				_result = false;
				return 1;
			}
			return 0;
		default:
			return GeDialog::Message(msg, result);
	}
}

Bool GeModalDialog::Open(Int32 x, Int32 y, Int32 width, Int32 height, Bool resizeable)
{
	// Cleared first, so a failed or cancelled run answers false.
	_result = false;
	if (_dialog == nullptr)
		return false;
	// A modal window is opened with ids 0 and 0.
	SetIds(0, 0);
	const Int32 type = resizeable ? DLG_TYPE_MODAL_RESIZEABLE : DLG_TYPE_MODAL;
	const Bool opened = hld::DialogFunctions::Open(_dialog, type, 0, x, y, width, height, 0);
	// True only when the open succeeded and _result is true by the time Open returns.
	return opened && _result;
}

Bool GeModalDialog::Close(Bool result)
{
	_result = result;
	return GeDialog::Close();
}

Bool hld::ValueInRange(CHECKVALUERANGE type, Float value, Float min, Float max)
{
	// The one-sided kinds and DIFFERENT compare against min only and ignore max. BETWEENOREQUALX
	// with 0 and 10 takes 0 but not 10.
	switch (type)
	{
		case CHECKVALUERANGE_GREATER:
			return value > min;
		case CHECKVALUERANGE_GREATEROREQUAL:
			return value >= min;
		case CHECKVALUERANGE_LESS:
			return value < min;
		case CHECKVALUERANGE_LESSOREQUAL:
			return value <= min;
		case CHECKVALUERANGE_BETWEEN:
			return min < value && value < max;
		case CHECKVALUERANGE_BETWEENOREQUAL:
			return min <= value && value <= max;
		case CHECKVALUERANGE_BETWEENOREQUALX:
			return min <= value && value < max;
		case CHECKVALUERANGE_BETWEENOREQUALY:
			return min < value && value <= max;
		case CHECKVALUERANGE_DIFFERENT:
			return value != min;
	}
	// An unknown type is out of range.
	return false;
}

Bool GeModalDialog::ReportRange(Bool passed, Int32 id, CHECKVALUERANGE type, Float min, Float max,
								CHECKVALUEFORMAT format)
{
	// Only the first failure after arming is shown; later failures just answer false.
	if (!passed && _checksArmed)
	{
		Activate(id);
		ShowValueRangeError(type, min, max, format);
		_checksArmed = false;
	}
	return passed;
}

Bool GeModalDialog::CheckRangeInt32(Int32 id, CHECKVALUERANGE type, Int32 value, Int32 min, Int32 max)
{
	// The Int32 values are compared and shown as Float.
	return ReportRange(hld::ValueInRange(type, value, min, max), id, type, min, max, CHECKVALUEFORMAT_INT);
}

Bool GeModalDialog::CheckRangeFloat(Int32 id, CHECKVALUERANGE type, Float value, Float min, Float max,
									CHECKVALUEFORMAT format)
{
	return ReportRange(hld::ValueInRange(type, value, min, max), id, type, min, max, format);
}

Bool GeModalDialog::CheckRangeMeter(Int32 id, CHECKVALUERANGE type, Float value, Float min, Float max)
{
	return CheckRangeFloat(id, type, value, min, max, CHECKVALUEFORMAT_METER);
}

Bool GeModalDialog::CheckRangePercent(Int32 id, CHECKVALUERANGE type, Float value, Float min, Float max)
{
	return CheckRangeFloat(id, type, value, min, max, CHECKVALUEFORMAT_PERCENT);
}

Bool GeModalDialog::CheckRangeDegree(Int32 id, CHECKVALUERANGE type, Float value, Float min, Float max)
{
	return CheckRangeFloat(id, type, value, min, max, CHECKVALUEFORMAT_DEGREE);
}

// ---- sub-dialogs ----

Int32 SubDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
	switch (msg.GetId())
	{
		case MSG_ASKCLOSE:
			// The close hook is asked only while a close check has allowed it.
			return _closeAllowed ? QueryClose() : 0;
		case MSG_CHECKCLOSE:
			// Allowed during CheckClose, then withdrawn when the check passes and 1 is answered.
			_closeAllowed = true;
			if (!CheckClose())
				return 0;
			_closeAllowed = false;
			return 1;
		default:
			return GeDialog::Message(msg, result);
	}
}

// ---- element scopes ----

ElementScope::ElementScope(GeDialog* dialog, ElementRef element, Bool holdUpdate) : _dialog(dialog), _element(element)
{
	// The hold with flag 1 is sent only when command K34 succeeds and holdUpdate is set;
	// _updatePending makes Release send flag 0 later.
	if (_dialog != nullptr && _dialog->LayoutCommand(ElementCommandKind::K34, _element) && holdUpdate)
	{
		_dialog->LayoutCommand(ElementFlagCommandKind::K66, _element, 1);
		_updatePending = true;
	}
}

ElementScope::ElementScope(ElementScope&& source) noexcept
{
	Take(source);
}

ElementScope& ElementScope::operator=(ElementScope&& source) noexcept
{
	if (this != &source)
	{
		// This scope's own pending hold is released before the source's state is taken over.
		Release();
		Take(source);
	}
	return *this;
}

void ElementScope::Take(ElementScope& source)
{
	_dialog = source._dialog;
	_element = source._element;
	_updateStarted = source._updateStarted;
	_updatePending = source._updatePending;
	// The source is left empty, so its Release does nothing.
	source._dialog = nullptr;
	source._element = ElementRef(-1, nullptr);
	source._updateStarted = false;
	source._updatePending = false;
}

void ElementScope::Release()
{
	// Nothing to undo unless a hold was sent.
	if (!_updatePending)
		return;
	if (_dialog != nullptr)
		_dialog->LayoutCommand(ElementFlagCommandKind::K66, _element, 0);
	_updatePending = false;
}

void ElementScope::Restart()
{
	// Any pending hold is released first. The update start is then sent at most once per scope.
	Release();
	if (_updateStarted)
		return;
	if (_dialog != nullptr)
		_dialog->StartElementUpdate(_element, false);
	_updateStarted = true;
}

// ---- entries the host takes as they are ----

Int GeDialog::Entry4(ElementRef element, Bool flag)
{
	return hld::DialogFunctions::Entry4(_dialog, element.id, flag, element.element);
}

Int GeDialog::Entry16(Int32 id, const ostrid::Char* text, Int value)
{
	// A null text is passed as an empty string.
	return hld::DialogFunctions::Entry16(_dialog, id, text != nullptr ? text : "", value);
}

Int GeDialog::Entry17(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry17(_dialog, a, b, c);
}

Int GeDialog::Entry18(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry18(_dialog, a, b, c);
}

Int GeDialog::Entry19(Int32 id, Bool marked)
{
	// Marked sets the top bit, so id 5 is sent as 0x80000005.
	const Int32 sent = marked ? static_cast<Int32>(static_cast<ostrid::UInt32>(id) | 0x80000000u) : id;
	return hld::DialogFunctions::Entry19(_dialog, sent);
}

Int GeDialog::Entry20(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry20(_dialog, a, b, c);
}

Int GeDialog::Entry22(ElementRef element, Int value)
{
	return hld::DialogFunctions::Entry22(_dialog, element.id, value, element.element);
}

Int GeDialog::Entry24(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry24(_dialog, a, b, c);
}

Int GeDialog::Entry27(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry27(_dialog, a, b, c);
}

Int GeDialog::Entry28(Int32 id, Int32 flags)
{
	// The ids are also set through the layout command before the entry runs.
	SetIds(id, flags);
	return hld::DialogFunctions::Entry28(_dialog, id, flags);
}

Int GeDialog::Entry30(Int first, Int second)
{
	// With second 0 the entry is called directly; otherwise the call goes through Entry47 on
	// second, then Entry48.
	if (second == 0)
		return hld::DialogFunctions::Entry30(_dialog, first);
	return hld::DialogFunctions::Entry48(hld::DialogFunctions::Entry47(_dialog, second), first);
}

Int GeDialog::Entry31(void* record)
{
	// The record's first byte is cleared before the host gets it.
	if (record != nullptr)
		*static_cast<UChar*>(record) = 0;
	return hld::DialogFunctions::Entry31(_dialog, record);
}

Int GeDialog::Entry33(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry33(_dialog, a, b, c);
}

Int GeDialog::Entry49(Int a, Int b, Int c)
{
	return hld::DialogFunctions::Entry49(_dialog, a, b, c);
}

Bool GeDialog::Entry57(ElementRef element)
{
	return hld::DialogFunctions::Entry57(_dialog, element.id, element.element);
}
