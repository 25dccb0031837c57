/*
 * Routes host messages to a GeUserArea's virtual methods and drives drawing, sizes and positions
 * through the host's user-area functions. GeDialog::AttachUserArea ties an area object to a host
 * area and to its dialog. The iCustomGui part reads its layout mode and default height from its
 * settings and allows layout changes only when the registration permits them. It turns
 * value-change and destroy messages into a parent message and a layout reset before falling back
 * to SubDialog.
 */
#include "hld_userarea.h"

#include "ostrid/console.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;
using namespace hld::dialog;
using namespace hld::userarea;

namespace
{

// The colour operations report their programming errors at the lines of the GUI unit they belong to.
constexpr const ostrid::Char* LOCATION_GUI = "frameworks/halden.framework/source/hld_gui.cpp";
// Line numbers passed to ReportStop, one for each colour case that can fail.
constexpr Int LINE_PEN = 1524;
constexpr Int LINE_VECTOR_FOREGROUND = 1665;
constexpr Int LINE_ID_FOREGROUND = 1674;
constexpr Int LINE_FOREGROUND = 1678;

// The point of an input or drag message.
constexpr Int32 POINT_X = 3;
constexpr Int32 POINT_Y = 4;

// A colour value: a Vector (held by pointer) or a colour id of the host's.
const Vector64* ColorVector(const GeData& color)
{
	// The Vector is read through the pointer the value holds; no copy is made.
	return static_cast<const Vector64*>(color.GetPointer());
}

} // namespace

// ---- the user area ----

GeUserArea::~GeUserArea()
{
	ReleaseArea();
	_owner = nullptr;
}

void GeUserArea::ReleaseArea()
{
	// A host-owned area is left alone, but the pointer is dropped either way, so the object never
	// reaches that area again.
	if (_area != nullptr && !_hostOwned)
		hld::UserAreaFunctions::Free(_area);
	_area = nullptr;
}

Bool GeDialog::AttachUserArea(GeUserArea& area, ElementRef element, Int32 flags)
{
	// Any previous area is released first. The owner is set even when the dialog has no host part;
	// in that case no area is attached and the answer is false.
	area.ReleaseArea();
	area._owner = this;
	if (_dialog != nullptr)
		area._area = hld::DialogFunctions::AttachUserArea(_dialog, element.id, static_cast<void*>(&area), flags,
														  element.element);
	return area._area != nullptr;
}

void GeUserArea::DrawArea(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
	hld::UserAreaFunctions::SetPenColor(_area, COLOR_BACKGROUND);
	hld::UserAreaFunctions::FillRect(_area, x1, y1, x2, y2);
}

Int32 GeUserArea::Message(const BaseContainer& msg, BaseContainer&)
{
	switch (msg.GetId())
	{
		case MSG_INIT:
			InitArea();
			return 1;
		case MSG_INITVALUES:
			InitAreaValues();
			return 1;
		case MSG_MINIMUM_SIZE:
		{
			Int32 width = 0;
			Int32 height = 0;
			// The default QueryMinimumSize answers false, so the host's minimum size is left
			// untouched unless a subclass fills in both values.
			if (QueryMinimumSize(width, height))
				hld::UserAreaFunctions::SetMinSize(_area, width, height);
			return 1;
		}
		case MSG_RESIZED:
			// The new size is read from the host area, not from the message.
			AreaResized(GetWidth(), GetHeight());
			return 1;
		case MSG_DRAW:
			DrawAreaMessage(msg.GetInt32(DRAW_X1), msg.GetInt32(DRAW_Y1), msg.GetInt32(DRAW_X2), msg.GetInt32(DRAW_Y2),
							msg);
			return 1;
		case MSG_INPUT:
			// HandleInput's Bool goes back to the host as 1 or 0.
			return HandleInput(msg);
		case MSG_CORE:
		case MSG_SYNC:
			// Core and sync messages share one handler, keyed by the message's core id.
			return HandleCoreMessage(msg.GetInt32(CORE_ID), msg);
		case MSG_TIMER:
			HandleTimer(msg);
			return 1;
		default:
			return 0;
	}
}

// Without a host area the element id the host would answer names no element of ours, so nothing is sent.
void GeUserArea::Redraw(Bool threaded)
{
	if (_owner == nullptr || _area == nullptr)
		return;
	if (threaded)
	{
		// The threaded path leaves the redraw to the host's dialog function and needs the dialog's
		// host part.
		if (_owner->Get() != nullptr)
			hld::DialogFunctions::RedrawUserArea(_owner->Get(), GetId());
		return;
	}
	// Otherwise the dialog sends this area's element a draw message at once.
	_owner->SendElementMessage(ElementRef(GetId()), BaseContainer(MSG_DRAW));
}

void GeUserArea::LayoutChanged()
{
	const BaseContainer msg(MSG_LAYOUT_CHANGED);
	hld::UserAreaFunctions::SendParentMessage(_area, &msg);
}

Bool GeUserArea::SendParentMessage(const BaseContainer& msg)
{
	hld::UserAreaFunctions::SendParentMessage(_area, &msg);
	// The host's reply is not looked at; the answer is always true.
	return true;
}

Bool GeUserArea::CheckDropArea(const BaseContainer& msg, Bool xToo, Bool y)
{
	return _owner != nullptr && _area != nullptr && _owner->CheckDropArea(ElementRef(GetId()), msg, xToo, y);
}

Bool GeUserArea::GetLocalPosition(const BaseContainer& msg, Int32& x, Int32& y)
{
	// Entries 3 and 4 are read first and then converted in place by the host.
	x = msg.GetInt32(POINT_X);
	y = msg.GetInt32(POINT_Y);
	return hld::UserAreaFunctions::LocalPosition(_area, &x, &y);
}

void GeUserArea::SetPen(const GeData& color)
{
	switch (color.GetType())
	{
		case GEDATATYPE_POINTER:
			hld::UserAreaFunctions::SetPenVector(_area, ColorVector(color));
			return;
		case GEDATATYPE_INT32:
			hld::UserAreaFunctions::SetPenColor(_area, color.GetInt32());
			return;
		default:
			ostrid::ReportStop(LOCATION_GUI, LINE_PEN);
			return;
	}
}

void GeUserArea::SetTextColors(const GeData& foreground, const GeData& background)
{
	// Four valid pairs, an id or a Vector on each side, map to four host functions. Any other type
	// on either side stops with the line number of the failing case.
	const Int32 back = background.GetType();
	switch (foreground.GetType())
	{
		case GEDATATYPE_INT32:
			if (back == GEDATATYPE_INT32)
				hld::UserAreaFunctions::SetTextColors(_area, foreground.GetInt32(), background.GetInt32());
			else if (back == GEDATATYPE_POINTER)
				hld::UserAreaFunctions::SetTextColorsIdVector(_area, foreground.GetInt32(), ColorVector(background));
			else
				ostrid::ReportStop(LOCATION_GUI, LINE_ID_FOREGROUND);
			return;
		case GEDATATYPE_POINTER:
			if (back == GEDATATYPE_INT32)
				hld::UserAreaFunctions::SetTextColorsVectorId(_area, ColorVector(foreground), background.GetInt32());
			else if (back == GEDATATYPE_POINTER)
				hld::UserAreaFunctions::SetTextColorsVectors(_area, ColorVector(foreground), ColorVector(background));
			else
				ostrid::ReportStop(LOCATION_GUI, LINE_VECTOR_FOREGROUND);
			return;
		default:
			ostrid::ReportStop(LOCATION_GUI, LINE_FOREGROUND);
			return;
	}
}

Float GeUserArea::GetAreaFactor()
{
	// Example: a detached area answers 1.0, so sizes scaled by the factor stay as they are.
	return _area != nullptr ? hld::UserAreaFunctions::GetAreaFactor(_area) : 1.0;
}

Int GeUserArea::Entry21(Int32 first, Int32 second, Int32 third)
{
	// Ten values follow the area: first, four unset, second, third, then three unset.
	return hld::UserAreaFunctions::Entry21(_area, first, UNSET_COORDINATE, UNSET_COORDINATE, UNSET_COORDINATE,
										   UNSET_COORDINATE, second, third, UNSET_COORDINATE, UNSET_COORDINATE,
										   UNSET_COORDINATE);
}

Int GeUserArea::DialogEntry39(Int a, Int b, Int c)
{
	return _owner != nullptr ? hld::DialogFunctions::Entry39(_owner->Get(), a, b, c) : 0;
}

// ---- the custom GUI ----

iCustomGui::iCustomGui(const BaseContainer& settings, const void* registration) : _registration(registration)
{
	const Int32 mode = settings.GetInt32(LAYOUT_MODE, 0);
	// Example: a LAYOUT_MODE of 3, or a missing one, gives 0, while 1 and 2 are kept.
	_layoutMode = mode == 1 || mode == 2 ? mode : 0;
	_defaultHeight = settings.GetInt32(DEFAULT_HEIGHT, 10);
}

Bool iCustomGui::CanChangeLayout()
{
	// A null registration means the layout may not change.
	return _registration != nullptr && (*static_cast<const ostrid::UChar*>(_registration) & 1) != 0;
}

Bool iCustomGui::ChangeLayoutMode(Int32 mode)
{
	if (!CanChangeLayout())
		return false;
	// Asking for the current mode answers true without calling LayoutModeChanged.
	if (mode != _layoutMode)
	{
		_layoutMode = mode;
		LayoutModeChanged();
	}
	return true;
}

Int32 iCustomGui::Message(const BaseContainer& msg, BaseContainer& result)
{
	switch (msg.GetId())
	{
		case MSG_VALUE_CHANGED:
			// A message 30 whose VALUE_CHANGE entry holds anything else falls through to
			// SubDialog::Message.
			if (msg.GetInt32(VALUE_CHANGE) != MSG_VALUE_CHANGED)
				break;
			{
				// The parent learns which of its elements changed.
				BaseContainer change(msg);
				change.SetInt32(ELEMENT_ID, GetElementId());
				return SendParentMessage(change, 0);
			}
		case MSG_DESTROY:
			// The dialog's host part is released before WindowDestroyed runs.
			if (_dialog != nullptr)
				hld::DialogFunctions::ReleaseHostPart(_dialog);
			WindowDestroyed();
			// A window the host makes again for the GUI builds its layout again.
			_layoutBuilt = false;
			return 1;
		default:
			break;
	}
	return SubDialog::Message(msg, result);
}
