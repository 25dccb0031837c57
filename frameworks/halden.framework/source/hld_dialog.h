// Dialogs: the host owns the window, its layout engine and its elements; a GeDialog holds the host's handle, turns the
// host's messages into calls of its virtual methods and offers element creation, element values and a few window
// operations, each a call into the dialog sub-table. GeModalDialog blocks in Open until the window closes and reports
// OK or cancel; SubDialog is embedded in another dialog. Everything here runs on the host's GUI thread, where the host
// delivers the messages.
#pragma once

#include "hld_basecontainer.h"
#include "hld_basetime.h"
#include "hld_gedata.h"
#include "hld_mixedvalue.h"
#include "hld_vector.h"
#include "hldos.h"

class BaseDocument;
class GeUserArea;

// Window kinds (host values).
enum DLG_TYPE : ostrid::Int32
{
	DLG_TYPE_MODAL = 10,
	DLG_TYPE_MODAL_RESIZEABLE = 11,
	DLG_TYPE_ASYNC = 20,
	DLG_TYPE_ASYNC_POPUP_RESIZEABLE = 21,
	DLG_TYPE_ASYNC_POPUPEDIT = 22,
	DLG_TYPE_ASYNC_FULLSCREEN_WORK = 30,
	DLG_TYPE_ASYNC_FULLSCREEN_MONITOR = 31,
	DLG_TYPE_DUMMY = 32,
};

// How a range check compares the value with min (and max) (host values).
enum CHECKVALUERANGE : ostrid::Int32
{
	CHECKVALUERANGE_GREATER = 0,
	CHECKVALUERANGE_GREATEROREQUAL = 1,
	CHECKVALUERANGE_LESS = 2,
	CHECKVALUERANGE_LESSOREQUAL = 3,
	CHECKVALUERANGE_BETWEEN = 4,
	CHECKVALUERANGE_BETWEENOREQUAL = 5,
	CHECKVALUERANGE_BETWEENOREQUALX = 6,
	CHECKVALUERANGE_BETWEENOREQUALY = 7,
	CHECKVALUERANGE_DIFFERENT = 8,
};

// How the host shows the limits of a failed range check (host values).
enum CHECKVALUEFORMAT : ostrid::Int32
{
	CHECKVALUEFORMAT_NOTHING = 0,
	CHECKVALUEFORMAT_DEGREE = 1,
	CHECKVALUEFORMAT_PERCENT = 2,
	CHECKVALUEFORMAT_METER = 3,
	CHECKVALUEFORMAT_INT = 5,
};

// Message ids, container entries and value formats of the dialog messages.
namespace hld::dialog
{
using ostrid::Int32;

// A four-letter id: the first letter in the most significant byte.
constexpr Int32 Letters(const char (&text)[5])
{
	return static_cast<Int32>(ostrid::UInt32(ostrid::UChar(text[0])) << 24
							  | ostrid::UInt32(ostrid::UChar(text[1])) << 16
							  | ostrid::UInt32(ostrid::UChar(text[2])) << 8 | ostrid::UInt32(ostrid::UChar(text[3])));
}

constexpr Int32 MSG_TIMER = 10020;
constexpr Int32 MSG_CORE = Letters("MciM");
constexpr Int32 MSG_SYNC = Letters("sync");
constexpr Int32 MSG_COMMAND = Letters("bACT");
constexpr Int32 MSG_INIT = Letters("bINI");
constexpr Int32 MSG_INITVALUES = Letters("bVIN");
constexpr Int32 MSG_CHECKCLOSE = Letters("chkc");
constexpr Int32 MSG_ASKCLOSE = Letters("askc");
constexpr Int32 MSG_DESTROY = Letters("dsty");
constexpr Int32 MSG_INTERACTIONSTART = Letters("inta");
constexpr Int32 MSG_INFO = Letters("cinf");

constexpr Int32 CORE_ID = Letters("MciI");
constexpr Int32 CORE_FLAGS = Letters("Mci1");
constexpr Int32 CORE_UNIQUE_ID = Letters("Muid");
constexpr Int32 ELEMENT_ID = Letters("meid");

constexpr Int32 SET_INT = Letters("vint");
constexpr Int32 SET_FLOAT = Letters("vflt");
constexpr Int32 SET_STRING = Letters("bTIC");
constexpr Int32 SET_PAIR = Letters("srng");
constexpr Int32 SET_SINGLE = Letters("srnm");
constexpr Int32 STATE_ON = Letters("SCSS");
constexpr Int32 STATE_OFF = Letters("SCSD");
constexpr Int32 PROGRESS = Letters("stat");

constexpr Int32 VALUE = Letters("valu");
constexpr Int32 FORMAT = Letters("frmt");
constexpr Int32 MINIMUM = Letters("mini");
constexpr Int32 MAXIMUM = Letters("maxi");
constexpr Int32 STEP = Letters("step");
constexpr Int32 TRISTATE = Letters("tris");
constexpr Int32 MINIMUM2 = Letters("min2");
constexpr Int32 MAXIMUM2 = Letters("max2");
constexpr Int32 QUADSCALE = Letters("quad");
constexpr Int32 FRAMERATE = Letters("ffps");
constexpr Int32 CUSTOMGUI_TYPE = Letters("sdk8");

constexpr Int32 FORMAT_LONG = Letters("flng");
constexpr Int32 FORMAT_METER = Letters("fmet");
constexpr Int32 FORMAT_DEGREE = Letters("fdgr");
constexpr Int32 FORMAT_PERCENT = Letters("fpct");
constexpr Int32 FORMAT_FRAMES = Letters("ffrm");

// Command ids of the dialog's button group.
constexpr Int32 COMMAND_OK = 1;
constexpr Int32 COMMAND_CANCEL = 2;
} // namespace hld::dialog

// An element by its id, or by the host's element pointer with id -1; both are handed to the host as they are.
struct ElementRef
{
	ElementRef(ostrid::Int32 elementId) : id(elementId) {}
	ElementRef(void* hostElement) : id(-1), element(hostElement) {}
	ElementRef(ostrid::Int32 elementId, void* hostElement) : id(elementId), element(hostElement) {}

	ostrid::Int32 id;
	void* element = nullptr;
};

// The layout kinds of entry 34 that create an element from (id, flags, width, height) and one more argument of the
// same shape; each wrapper below takes only the kinds of its shape.
enum class NamedElementKind : ostrid::Int32 // ... and a name
{
	K2 = 2,
	K4 = 4,
	K39 = 39,
	K44 = 44,
};
enum class ExtraElementKind : ostrid::Int32 // ... and an extra value
{
	K5 = 5,
	K6 = 6,
	K11 = 11,
	K42 = 42,
	K58 = 58,
};
enum class PlainElementKind : ostrid::Int32 // ... alone
{
	K7 = 7,
	K8 = 8,
	K9 = 9,
	K10 = 10,
	K13 = 13,
};
enum class ByteFlagElementKind : ostrid::Int32 // ... an extra byte and a Bool that adds bit 1 to it
{
	K15 = 15,
	K62 = 62,
};
enum class PlainCommandKind : ostrid::Int32 // layout commands without arguments
{
	K28 = 28,
	K30 = 30,
	K35 = 35,
	K40 = 40,
	K48 = 48,
	K52 = 52,
	K54 = 54,
	K59 = 59,
};
enum class IdCommandKind : ostrid::Int32 // layout commands on an id
{
	K29 = 29,
	K45 = 45,
};
enum class ElementCommandKind : ostrid::Int32 // layout commands on an element
{
	K34 = 34,
	K49 = 49,
	K53 = 53,
	K64 = 64,
};
enum class ElementFlagCommandKind : ostrid::Int32 // layout commands on an element with a byte flag
{
	K60 = 60,
	K66 = 66,
};

class GeDialog
{
public:
	// Asks the host for a window that reports to this object; without one (the host refused) every operation on the
	// window answers false, 0 or null.
	GeDialog();
	// Frees the host's window.
	virtual ~GeDialog();
	// One object owns one host window.
	GeDialog(const GeDialog&) = delete;
	GeDialog& operator=(const GeDialog&) = delete;

	virtual ostrid::Bool BuildLayout() { return true; }
	virtual ostrid::Bool FillValues() { return true; }
	virtual ostrid::Bool HandleCoreMessage(ostrid::Int32, const BaseContainer&) { return true; }
	virtual ostrid::Bool HandleCommand(ostrid::Int32, const BaseContainer&) { return false; }
	// True keeps the window open.
	virtual ostrid::Bool QueryClose() { return false; }
	virtual void HandleTimer(const BaseContainer&) {}
	virtual void WindowDestroyed() {}
	// Turns a host message into the calls above; answers what goes back to the host.
	virtual ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result);

	void* Get() const { return _dialog; }

	// ---- the window ----
	ostrid::Bool Open(DLG_TYPE type, ostrid::Int32 pluginId, ostrid::Int32 x = -1, ostrid::Int32 y = -1,
					  ostrid::Int32 width = 0, ostrid::Int32 height = 0, ostrid::Int32 subId = 0);
	ostrid::Bool Close();
	// A timer message every `milliseconds`; 0 stops it.
	void SetTimer(ostrid::Int32 milliseconds);
	void SetTitle(const ostrid::String& title);
	ostrid::Bool SendParentMessage(const BaseContainer& msg, ostrid::Int value = 0);
	// The id of the element this dialog is embedded as.
	ostrid::Int32 GetElementId();
	// Whether the point of a drag message (Int32 3 and 4, in screen space) lies inside the element: y strictly inside
	// when `y` is set, and then x too when `xToo` is set; without `y`, x strictly inside.
	ostrid::Bool CheckDropArea(ElementRef element, const BaseContainer& msg, ostrid::Bool xToo, ostrid::Bool y);
	// The element's answer to a message container; without a window an Int32 0.
	GeData SendElementMessage(ElementRef element, const BaseContainer& msg);
	ostrid::Bool GetElementRect(ElementRef element, ostrid::Int32& x, ostrid::Int32& y, ostrid::Int32& width,
								ostrid::Int32& height);
	// The point of a message (Int32 3 and 4) in the window's own space.
	ostrid::Bool GetLocalPosition(const BaseContainer& msg, ostrid::Int32& x, ostrid::Int32& y);
	// Attaches `area` to an element in place of a host area it had (hld_userarea.h); false when the host made none.
	ostrid::Bool AttachUserArea(GeUserArea& area, ElementRef element, ostrid::Int32 flags = 0);

	// True once per distinct core message: false for the message last seen (by its 'Muid', kept in `lastId`, by
	// default the dialog's own memory) and for one that only repeats its core id.
	ostrid::Bool CheckCoreMessage(const BaseContainer& msg, ostrid::Int32* lastId = nullptr);
	// Answers an info message: the result becomes the message's 'cinf' sub-container (id 'cinf' when it has
	// none), with `text` at 10 unless the message already carries a text there.
	static void FillInfoMessage(const BaseContainer& msg, BaseContainer& result, const ostrid::String& text);

	// ---- layout: creators answer the new element, null when the host made none ----
	void* AddNamedElement(NamedElementKind kind, ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width,
						  ostrid::Int32 height, const ostrid::String& name);
	void* AddStaticText(ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width, ostrid::Int32 height,
						const ostrid::String& name, ostrid::Int32 extra);
	void* AddExtraElement(ExtraElementKind kind, ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width,
						  ostrid::Int32 height, ostrid::Int32 extra);
	void* AddPlainElement(PlainElementKind kind, ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width,
						  ostrid::Int32 height);
	void* AddSettingsElement(ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width, ostrid::Int32 height,
							 ostrid::Int32 extra, const BaseContainer& settings);
	void* AddByteFlagElement(ByteFlagElementKind kind, ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width,
							 ostrid::Int32 height, ostrid::UChar extra, ostrid::Bool addBit);
	void* AddByteElement(ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width, ostrid::Int32 height,
						 ostrid::UChar extra);
	void* AddSpaceWidth(ostrid::Int32 width, ostrid::Int32 flags);
	void* AddSpaceHeight(ostrid::Int32 height, ostrid::Int32 flags);
	// A custom GUI of `type`: its settings are a copy of `settings` with the type at 'sdk8'.
	void* AddCustomGui(ostrid::Int32 id, ostrid::Int32 type, const ostrid::String& name, ostrid::Int32 flags,
					   ostrid::Int32 width, ostrid::Int32 height, const BaseContainer& settings);
	// Kinds 46 and 47.
	ostrid::Bool AddPlainBoolElement(ostrid::Int32 kind, ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 width,
									 ostrid::Int32 height);
	ostrid::Bool AddElement51(ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 extra, ostrid::Int32 width,
							  ostrid::Int32 height);

	// ---- layout: commands answer the host's Bool ----
	// One child entry of a list element.
	ostrid::Bool AddChild(ElementRef element, const ostrid::String& name, ostrid::Int32 value);
	// Every entry of `entries` that holds data, in container order, named by its data as a String and valued by its
	// id; false at the first child the host refuses.
	ostrid::Bool AddChildren(ElementRef element, const BaseContainer& entries);
	ostrid::Bool FreeChildren(ElementRef element);
	// The dialog's button group; 2 adds a cancel button.
	ostrid::Bool AddDlgGroup(ostrid::Int32 flags);
	ostrid::Bool SetIds(ostrid::Int32 id, ostrid::Int32 flags);
	ostrid::Bool StartElementUpdate(ElementRef element, ostrid::Bool flag);
	// The element gets the focus.
	ostrid::Bool Activate(ElementRef element);
	ostrid::Bool LayoutName(const ostrid::String& name);
	ostrid::Bool LayoutCommand(PlainCommandKind kind);
	// The close check of modal and sub-dialogs: the host asks the dialog whether it may close.
	ostrid::Bool CheckClose();
	ostrid::Bool LayoutCommand(IdCommandKind kind, ostrid::Int32 id);
	ostrid::Bool LayoutCommand(ElementCommandKind kind, ElementRef element);
	ostrid::Bool LayoutCommand(ElementFlagCommandKind kind, ElementRef element, ostrid::UChar flag);
	ostrid::Bool LayoutNamedId(ostrid::Int32 id, const ostrid::String& name);
	ostrid::Bool LayoutIdFlags(ostrid::Int32 id, ostrid::Bool first, ostrid::Bool second);
	// On success the container the host fills is copied into `settings`.
	ostrid::Bool ReadElementSettings(ElementRef element, BaseContainer& settings);
	// Hands the element a settings container (layout kind 57).
	ostrid::Bool SetElementSettings(ElementRef element, const BaseContainer& settings);
	ostrid::Bool SetElementLayout(ElementRef element, ostrid::Int32 flags, ostrid::Int32 width);
	ostrid::Bool SetElementLayout(ElementRef element, ostrid::Int32 flags, const BaseContainer& settings);

	ostrid::Bool GroupBegin(ostrid::Int32 id, ostrid::Int32 flags, ostrid::Int32 columns, ostrid::Int32 rows,
							const ostrid::String& title, ostrid::Int32 groupFlags, ostrid::Int32 width = 0,
							ostrid::Int32 height = 0);
	ostrid::Bool GroupEnd();

	// ---- element values: each answers the element's Int32 answer as a Bool ----
	ostrid::Bool SetInt32(ElementRef element, ostrid::Int32 value, ostrid::Int32 min = -2147483647 - 1,
						  ostrid::Int32 max = 2147483647, ostrid::Int32 step = 1, ostrid::Bool tristate = false,
						  ostrid::Int32 min2 = -2147483647 - 1, ostrid::Int32 max2 = 2147483647);
	ostrid::Bool SetBool(ElementRef element, ostrid::Bool value, ostrid::Bool tristate = false);
	ostrid::Bool SetFloat(ElementRef element, ostrid::Float value, ostrid::Float min = -1.7976931348623157e308,
						  ostrid::Float max = 1.7976931348623157e308, ostrid::Float step = 1.0,
						  ostrid::Int32 format = 0, ostrid::Float min2 = 0.0, ostrid::Float max2 = 0.0,
						  ostrid::Bool quad = false, ostrid::Bool tristate = false);
	ostrid::Bool SetMeter(ElementRef element, ostrid::Float value, ostrid::Float min = -1.7976931348623157e308,
						  ostrid::Float max = 1.7976931348623157e308, ostrid::Float step = 1.0,
						  ostrid::Bool tristate = false);
	// Min and max in degrees, turned into radians unless they are the largest magnitudes; the value passes as it is.
	ostrid::Bool SetDegree(ElementRef element, ostrid::Float value, ostrid::Float min = -1.7976931348623157e308,
						   ostrid::Float max = 1.7976931348623157e308, ostrid::Float step = 1.0,
						   ostrid::Bool tristate = false);
	// Min, max and step in percent, divided by 100; the value passes as it is.
	ostrid::Bool SetPercent(ElementRef element, ostrid::Float value, ostrid::Float min = 0.0, ostrid::Float max = 100.0,
							ostrid::Float step = 1.0, ostrid::Bool tristate = false);
	// A time field in frames of the document's rate (the active document when null); false without a document.
	ostrid::Bool SetTime(ElementRef element, BaseDocument* document, const BaseTime& value, const BaseTime& min,
						 const BaseTime& max, ostrid::Bool tristate = false);
	ostrid::Bool SetString(ElementRef element, const ostrid::String& text, ostrid::Bool tristate = false,
						   ostrid::Int32 flags = 0);
	ostrid::Bool SetValuePair(ElementRef element, ostrid::Int32 a, ostrid::Int32 b);
	ostrid::Bool SetSingleValue(ElementRef element, ostrid::Int32 value);
	ostrid::Bool SetState(ElementRef element, ostrid::Bool on);
	// A colour field: colour, brightness, maximum brightness and flags.
	ostrid::Bool SetColorField(ostrid::Int32 id, const Vector64& color, ostrid::Float brightness,
							   ostrid::Float maxBrightness, ostrid::Int32 flags);

	// The same with the value taken from a container entry.
	ostrid::Bool SetInt32(ElementRef element, const BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool SetBool(ElementRef element, const BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool SetFloat(ElementRef element, const BaseContainer& data, ostrid::Int32 id, ostrid::Int32 format = 0);
	ostrid::Bool SetString(ElementRef element, const BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool SetTime(ElementRef element, BaseDocument* document, const BaseContainer& data, ostrid::Int32 id,
						 const BaseTime& min, const BaseTime& max);
	// The colour of a Vector entry and the brightness of a Float entry (1.0 when its id is -1).
	ostrid::Bool SetColorField(ostrid::Int32 element, const BaseContainer& data, ostrid::Int32 colorId,
							   ostrid::Int32 brightnessId, ostrid::Float maxBrightness, ostrid::Int32 flags);

	// The same with the first value of a multi-edit state, shown as mixed when the values differ.
	ostrid::Bool SetInt32(ElementRef element, const MixedValueState<ostrid::Int32>& state,
						  ostrid::Int32 min = -2147483647 - 1, ostrid::Int32 max = 2147483647, ostrid::Int32 step = 1);
	ostrid::Bool SetBool(ElementRef element, const MixedValueState<ostrid::Int32>& state);
	ostrid::Bool SetFloat(ElementRef element, const MixedValueState<ostrid::Float>& state,
						  ostrid::Float min = -1.7976931348623157e308, ostrid::Float max = 1.7976931348623157e308,
						  ostrid::Float step = 1.0, ostrid::Int32 format = 0);
	ostrid::Bool SetString(ElementRef element, const MixedValueState<ostrid::String>& state);
	ostrid::Bool SetTime(ElementRef element, BaseDocument* document, const MixedValueState<BaseTime>& state,
						 const BaseTime& min, const BaseTime& max);

	// ---- element values read back: false when the element delivers none ----
	ostrid::Bool GetInt32(ElementRef element, ostrid::Int32& value);
	ostrid::Bool GetBool(ElementRef element, ostrid::Bool& value);
	ostrid::Bool GetFloat(ElementRef element, ostrid::Float& value);
	// Three Float elements.
	ostrid::Bool GetVector(ElementRef x, ElementRef y, ElementRef z, Vector64& value);
	// A frame number of the document's rate (the active document when null).
	ostrid::Bool GetTime(ElementRef element, BaseDocument* document, BaseTime& value);
	ostrid::Bool GetString(ElementRef element, ostrid::String& value);
	// The text of the whole window.
	ostrid::Bool GetString(ostrid::String& value);
	ostrid::Bool GetColor(ElementRef element, Vector64& color, ostrid::Float& brightness);

	// The same written into a container at an id.
	ostrid::Bool GetInt32(ElementRef element, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetBool(ElementRef element, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetFloat(ElementRef element, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetVector(ElementRef x, ElementRef y, ElementRef z, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetTime(ElementRef element, BaseDocument* document, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetString(ElementRef element, BaseContainer& data, ostrid::Int32 id);
	ostrid::Bool GetFilename(ElementRef element, BaseContainer& data, ostrid::Int32 id);
	// Either id may be -1: that part is not written.
	ostrid::Bool GetColor(ElementRef element, BaseContainer& data, ostrid::Int32 colorId, ostrid::Int32 brightnessId);

	// ---- entries the host takes as they are: the window's handle, then the values unchanged ----
	ostrid::Int Entry4(ElementRef element, ostrid::Bool flag);
	// A null text goes as an empty one.
	ostrid::Int Entry16(ostrid::Int32 id, const ostrid::Char* text, ostrid::Int value);
	ostrid::Int Entry17(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	ostrid::Int Entry18(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	// `marked` sets bit 31 of the id.
	ostrid::Int Entry19(ostrid::Int32 id, ostrid::Bool marked = false);
	ostrid::Int Entry20(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	ostrid::Int Entry22(ElementRef element, ostrid::Int value);
	ostrid::Int Entry24(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	ostrid::Int Entry27(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	// Layout command 24 with the id and flags first.
	ostrid::Int Entry28(ostrid::Int32 id, ostrid::Int32 flags);
	// With `second` 0, entry 30 with `first`; otherwise entry 48 with `first` on the handle entry 47 answers for
	// `second`.
	ostrid::Int Entry30(ostrid::Int first, ostrid::Int second);
	// The record's first byte, a flag, is cleared before the call.
	ostrid::Int Entry31(void* record);
	ostrid::Int Entry33(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	ostrid::Int Entry49(ostrid::Int a, ostrid::Int b, ostrid::Int c);
	ostrid::Bool Entry57(ElementRef element);

protected:
	ostrid::Int Layout(ostrid::Int32 kind, ostrid::Int32 id, const ostrid::String* name, ostrid::Int32 flags,
					   ostrid::Int32 width, ostrid::Int32 height, ostrid::Int32 extra, const BaseContainer* settings,
					   void* element);
	ostrid::Bool LayoutBool(ostrid::Int32 kind, ostrid::Int32 id, const ostrid::String* name, ostrid::Int32 flags,
							ostrid::Int32 width, ostrid::Int32 height, ostrid::Int32 extra,
							const BaseContainer* settings, void* element);
	void* LayoutElement(ostrid::Int32 kind, ostrid::Int32 id, const ostrid::String* name, ostrid::Int32 flags,
						ostrid::Int32 width, ostrid::Int32 height, ostrid::Int32 extra, const BaseContainer* settings);
	ostrid::Bool SendValue(ElementRef element, const BaseContainer& msg);

	void* _dialog = nullptr;
	ostrid::Int32 _lastCoreMessage = 0;
	ostrid::Bool _layoutBuilt = false;
};

class GeModalDialog : public GeDialog
{
public:
	GeModalDialog() = default;

	ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

	// Blocks until the window closes; true only when the host opened it and it closed with OK.
	ostrid::Bool Open(ostrid::Int32 x = -1, ostrid::Int32 y = -1, ostrid::Int32 width = 0, ostrid::Int32 height = 0,
					  ostrid::Bool resizeable = false);
	// Closes the window with a result.
	ostrid::Bool Close(ostrid::Bool result);
	ostrid::Bool GetResult() const { return _result; }

	// Range checks of a command (used from HandleCommand to refuse OK): a value that fails gives the element the
	// focus, shows the host's range error and disarms the checks until the next command, so OK leaves the window open
	// and later checks of the same command stay silent. They answer whether the value passed.
	ostrid::Bool CheckRangeInt32(ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Int32 value, ostrid::Int32 min,
								 ostrid::Int32 max);
	ostrid::Bool CheckRangeFloat(ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Float value, ostrid::Float min,
								 ostrid::Float max, CHECKVALUEFORMAT format = CHECKVALUEFORMAT_NOTHING);
	ostrid::Bool CheckRangeMeter(ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Float value, ostrid::Float min,
								 ostrid::Float max);
	ostrid::Bool CheckRangePercent(ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Float value, ostrid::Float min,
								   ostrid::Float max);
	ostrid::Bool CheckRangeDegree(ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Float value, ostrid::Float min,
								  ostrid::Float max);

private:
	ostrid::Bool ReportRange(ostrid::Bool passed, ostrid::Int32 id, CHECKVALUERANGE type, ostrid::Float min,
							 ostrid::Float max, CHECKVALUEFORMAT format);

	ostrid::Bool _result = false;
	ostrid::Bool _checksArmed = true;
};

class SubDialog : public GeDialog
{
public:
	SubDialog() = default;

	ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

private:
	ostrid::Bool _closeAllowed = true;
};

namespace hld
{
// Whether a value passes a range check of `type`; a NaN passes DIFFERENT. An unknown type fails.
ostrid::Bool ValueInRange(CHECKVALUERANGE type, ostrid::Float value, ostrid::Float min, ostrid::Float max);
} // namespace hld

// Brackets changes of one element: made on an element that the host lets it change, it can hold the element's
// update back (layout command 66) until released; restarting releases and starts the element's update once.
class ElementScope
{
public:
	ElementScope(GeDialog* dialog, ostrid::Int32 id) : _dialog(dialog), _element(id) {}
	ElementScope(GeDialog* dialog, void* element) : _dialog(dialog), _element(element) {}
	// The element's update is held back when the host lets the element change and `holdUpdate` is set.
	ElementScope(GeDialog* dialog, ElementRef element, ostrid::Bool holdUpdate);
	~ElementScope() { Release(); }
	ElementScope(ElementScope&& source) noexcept;
	ElementScope& operator=(ElementScope&& source) noexcept;
	ElementScope(const ElementScope&) = delete;
	ElementScope& operator=(const ElementScope&) = delete;

	void Release();
	void Restart();

	ostrid::Bool UpdateStarted() const { return _updateStarted; }
	ostrid::Bool UpdatePending() const { return _updatePending; }

private:
	// Takes the source's dialog, element and flags and clears the source.
	void Take(ElementScope& source);

	GeDialog* _dialog = nullptr;
	ElementRef _element{-1};
	ostrid::Bool _updateStarted = false;
	ostrid::Bool _updatePending = false;
};

// The callback every dialog window reports to: the object the host keeps for the user area named, or else for the
// window, answers the message, and a result it filled goes back to the host. 0 when the host knows no such object.
ostrid::Int32 GeDialogMessageCallback(void* dialog, void* userArea, const BaseContainer* msg);
