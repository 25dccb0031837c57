// User areas and custom GUIs. A GeUserArea is a custom-drawn element inside a dialog: the plug-in draws it and handles
// its input through virtual methods, which the host reaches through the dialog's message callback; drawing, sizes and
// input come from the host's user-area sub-table. An iCustomGui is the dialog the host embeds for a parameter type,
// with a layout mode and a default height taken from its settings. Everything here runs on the host's GUI thread.
#pragma once

#include "hld_dialog.h"

// Message ids and container entries of the user areas and custom GUIs.
namespace hld::userarea
{
using hld::dialog::Letters;
using ostrid::Int32;

constexpr Int32 MSG_DRAW = Letters("bDRA");
constexpr Int32 MSG_MINIMUM_SIZE = Letters("bCAS");
constexpr Int32 MSG_RESIZED = Letters("bISI");
constexpr Int32 MSG_INPUT = Letters("bIPN");
constexpr Int32 MSG_LAYOUT_CHANGED = Letters("fLAY");
// A value change of a custom GUI's element: message 30 whose 'meva' is 30 too.
constexpr Int32 MSG_VALUE_CHANGED = 30;
constexpr Int32 VALUE_CHANGE = Letters("meva");

// The rectangle of a draw message: x1, y1, x2, y2.
constexpr Int32 DRAW_X1 = 1;
constexpr Int32 DRAW_Y1 = 2;
constexpr Int32 DRAW_X2 = 3;
constexpr Int32 DRAW_Y2 = 4;

// The host's colour id of a user area's background.
constexpr Int32 COLOR_BACKGROUND = 1000;
// Entry 21 takes this for a coordinate that is not set.
constexpr Int32 UNSET_COORDINATE = -74565;

// A custom GUI's settings: its layout mode and its default height.
constexpr Int32 LAYOUT_MODE = Letters("laym");
constexpr Int32 DEFAULT_HEIGHT = Letters("defh");
} // namespace hld::userarea

class GeUserArea
{
public:
	// Not attached: no host area and no dialog.
	GeUserArea() = default;
	// Frees the host area unless the host owns it.
	virtual ~GeUserArea();
	// One object owns one host area.
	GeUserArea(const GeUserArea&) = delete;
	GeUserArea& operator=(const GeUserArea&) = delete;

	virtual ostrid::Bool InitArea() { return true; }
	virtual ostrid::Bool InitAreaValues() { return true; }
	// True when it set the smallest size the area needs.
	virtual ostrid::Bool QueryMinimumSize(ostrid::Int32&, ostrid::Int32&) { return false; }
	virtual void AreaResized(ostrid::Int32, ostrid::Int32) {}
	// Fills the rectangle in the host's background colour.
	virtual void DrawArea(ostrid::Int32 x1, ostrid::Int32 y1, ostrid::Int32 x2, ostrid::Int32 y2);
	virtual void DrawAreaMessage(ostrid::Int32 x1, ostrid::Int32 y1, ostrid::Int32 x2, ostrid::Int32 y2,
								 const BaseContainer&)
	{
		DrawArea(x1, y1, x2, y2);
	}
	virtual ostrid::Bool HandleInput(const BaseContainer&) { return false; }
	virtual ostrid::Bool HandleCoreMessage(ostrid::Int32, const BaseContainer&) { return true; }
	virtual void HandleTimer(const BaseContainer&) {}
	// Turns a host message into the calls above; answers what goes back to the host. Every 'bINI' reaches InitArea.
	virtual ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result);

	void* Get() const { return _area; }
	GeDialog* GetDialog() const { return _owner; }

	friend ostrid::Bool GeDialog::AttachUserArea(GeUserArea& area, ElementRef element, ostrid::Int32 flags);

	// Redraws the area: `threaded` leaves it to the host, otherwise the dialog sends the area's element a draw
	// message now. Nothing while the area is not attached.
	void Redraw(ostrid::Bool threaded = false);
	// Tells the dialog the area's size may have changed.
	void LayoutChanged();
	ostrid::Bool SendParentMessage(const BaseContainer& msg);
	// Whether the point of a drag message lies inside the area, as GeDialog::CheckDropArea; false when not attached.
	ostrid::Bool CheckDropArea(const BaseContainer& msg, ostrid::Bool xToo, ostrid::Bool y);
	// The point of a message (Int32 3 and 4) in the area's own space.
	ostrid::Bool GetLocalPosition(const BaseContainer& msg, ostrid::Int32& x, ostrid::Int32& y);

	// The pen in a colour (a Vector value) or a colour id of the host's (an Int32 value); any other value is a
	// programming error that draws nothing.
	void SetPen(const GeData& color);
	// The text's foreground and background, each a colour or a colour id.
	void SetTextColors(const GeData& foreground, const GeData& background);
	// Pixels the area draws per unit; 1.0 without a host area.
	ostrid::Float GetAreaFactor();

	ostrid::Int32 GetWidth() { return hld::UserAreaFunctions::GetWidth(_area); }
	ostrid::Int32 GetHeight() { return hld::UserAreaFunctions::GetHeight(_area); }
	ostrid::Int32 GetId() { return hld::UserAreaFunctions::GetId(_area); }
	// Entry 21 with its first value, the second and third values in the fifth and sixth places, and every other
	// coordinate unset.
	ostrid::Int Entry21(ostrid::Int32 first, ostrid::Int32 second, ostrid::Int32 third);
	// Dialog entry 39 on the dialog the area is in; 0 when not attached.
	ostrid::Int DialogEntry39(ostrid::Int a, ostrid::Int b, ostrid::Int c);

protected:
	// Set when the host owns the area: then the object leaves it to the host.
	ostrid::Bool _hostOwned = false;

private:
	// Frees the host area unless the host owns it, and forgets it.
	void ReleaseArea();

	void* _area = nullptr;
	GeDialog* _owner = nullptr;
};

// What a custom GUI hands the host for its value: a state (-1: none) and the value.
struct CustomGuiValue
{
	ostrid::Int32 state = -1;
	GeData data;
};

class iCustomGui : public SubDialog
{
public:
	// The layout mode is the settings' 'laym' when it is 1 or 2, else 0; the default height their 'defh' (10 when
	// missing). `registration` is the host's data of the GUI's type; bit 0 of its first byte lets the GUI change its
	// layout.
	iCustomGui(const BaseContainer& settings, const void* registration);

	ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

	// What the host asks a custom GUI of its type; the defaults answer nothing.
	virtual ostrid::Int32 GuiEntry9() { return 0; }
	virtual ostrid::Int32 GuiEntry10() { return 0; }
	virtual void GuiEntry11() {}
	virtual ostrid::Bool GuiEntry12() { return false; }
	virtual ostrid::Bool GuiEntry13() { return false; }
	virtual ostrid::Bool GuiEntry14() { return false; }
	virtual ostrid::Bool GuiEntry15() { return false; }
	virtual CustomGuiValue GuiEntry16() { return {}; }

	virtual ostrid::Bool CanChangeLayout();
	// Called when the layout mode changed.
	virtual void LayoutModeChanged() {}
	// False when the GUI may not change its layout; a new mode is stored and announced.
	virtual ostrid::Bool ChangeLayoutMode(ostrid::Int32 mode);
	virtual ostrid::Int32 CurrentLayoutMode() { return _layoutMode; }

	ostrid::Int32 DefaultHeight() const { return _defaultHeight; }

private:
	ostrid::Int32 _layoutMode = 0;
	ostrid::Int32 _defaultHeight = 10;
	const void* _registration = nullptr;
};
