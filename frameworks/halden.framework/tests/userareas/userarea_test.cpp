// User areas against the stand-in's windows and areas: which method each host message reaches, the dialog's callback
// handing an area's messages to the area, what the default drawing and the colour operations draw, the attach that
// the host refuses, and the custom GUI's layout mode and messages.
#include "hld_userarea.h"

#include "../dialogs/dialogstest.h"
#include "containers.h"
#include "memory.h"
#include "userareas.h"

namespace
{

using namespace dialogstest;
using namespace hld::dialog;
using namespace hld::userarea;
using ostrid::Int32;
using Lines = std::vector<std::string>;

constexpr Int32 AREA = 7;
constexpr Int32 UNNAMED = -1;

// An area that records which of its methods the host's messages reached.
class RecordedArea : public GeUserArea
{
public:
	Bool minimumSize = false;
	Bool input = false;

	Bool InitArea() override { return Note("InitArea", true); }
	Bool InitAreaValues() override { return Note("InitAreaValues", true); }
	Bool QueryMinimumSize(Int32& width, Int32& height) override
	{
		width = 120;
		height = 40;
		return Note("QueryMinimumSize", minimumSize);
	}
	void AreaResized(Int32 width, Int32 height) override
	{
		g_calls.push_back("AreaResized " + std::to_string(width) + " " + std::to_string(height));
	}
	void DrawAreaMessage(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override
	{
		g_calls.push_back("Draw " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " "
						  + std::to_string(y2));
		GeUserArea::DrawAreaMessage(x1, y1, x2, y2, msg);
	}
	Bool HandleInput(const BaseContainer& msg) override
	{
		return Note("HandleInput " + FourLetters(msg.GetInt32(Letters("ipca"))) + " at "
						+ std::to_string(msg.GetInt32(3)) + " " + std::to_string(msg.GetInt32(4)),
					input);
	}
	Bool HandleCoreMessage(Int32 id, const BaseContainer&) override
	{
		return Note("HandleCoreMessage " + std::to_string(id), false);
	}
	void HandleTimer(const BaseContainer&) override { g_calls.push_back("HandleTimer"); }

private:
	static std::string FourLetters(Int32 id) { return standin::dialogs::FourLetters(id); }
	static Bool Note(const std::string& call, Bool answer)
	{
		g_calls.push_back(call);
		return answer;
	}
};

// A dialog whose layout is a text without an id and one element (AREA, 100 x 30) with the area attached to it.
class AreaDialog : public GeDialog
{
public:
	RecordedArea area;
	Bool attached = false;

	Bool BuildLayout() override
	{
		AddStaticText(UNNAMED, 0, 0, 0, ostrid::String(), 0);
		AddPlainElement(PlainElementKind::K7, AREA, 0, 100, 30);
		attached = AttachUserArea(area, AREA, 3);
		return true;
	}
};

class UserAreaTest : public DialogTest
{
protected:
	void SetUp() override
	{
		DialogTest::SetUp();
		standin::userareas::ClearLog();
	}

	// The stand-in's record of the areas since the last call.
	static Lines TakeAreaLog()
	{
		Lines log = standin::userareas::Log();
		standin::userareas::ClearLog();
		return log;
	}

	static BaseContainer Message(Int32 id, const std::vector<std::pair<Int32, Int32>>& entries)
	{
		BaseContainer msg(id);
		for (const auto& [key, value] : entries)
			msg.SetInt32(key, value);
		return msg;
	}

	static int StopsAt(int line) { return bridgetest::StopsAt("hld_gui.cpp", line); }
};

TEST_F(UserAreaTest, EachMessageReachesItsMethod)
{
	struct Case
	{
		const char* name;
		Int32 id;
		std::vector<std::pair<Int32, Int32>> entries;
		Int32 answer;
		Lines calls;
	};
	const Case cases[] = {
		{"init", MSG_INIT, {}, 1, {"InitArea"}},
		{"values", MSG_INITVALUES, {}, 1, {"InitAreaValues"}},
		{"minimum size refused", MSG_MINIMUM_SIZE, {}, 1, {"QueryMinimumSize"}},
		{"resized", MSG_RESIZED, {}, 1, {"AreaResized 0 0"}},
		{"draw", MSG_DRAW, {{1, 4}, {2, 5}, {3, 60}, {4, 70}}, 1, {"Draw 4 5 60 70"}},
		{"input", MSG_INPUT, {{Letters("ipca"), Letters("lmbt")}, {3, 9}, {4, 11}}, 0, {"HandleInput lmbt at 9 11"}},
		{"core", MSG_CORE, {{CORE_ID, 42}}, 0, {"HandleCoreMessage 42"}},
		{"sync", MSG_SYNC, {{CORE_ID, 43}}, 0, {"HandleCoreMessage 43"}},
		{"timer", MSG_TIMER, {}, 1, {"HandleTimer"}},
		{"command is no area message", MSG_COMMAND, {{ELEMENT_ID, 1}}, 0, {}},
	};
	for (const Case& c : cases)
	{
		RecordedArea area;
		g_calls.clear();
		BaseContainer result;
		EXPECT_EQ(area.Message(Message(c.id, c.entries), result), c.answer) << c.name;
		EXPECT_EQ(g_calls, c.calls) << c.name;
	}
	// Unlike a dialog's layout, an area's init has no once-only guard.
	RecordedArea area;
	BaseContainer result;
	g_calls.clear();
	EXPECT_EQ(area.Message(Msg(MSG_INIT), result), 1);
	EXPECT_EQ(area.Message(Msg(MSG_INIT), result), 1);
	EXPECT_EQ(g_calls, (Lines{"InitArea", "InitArea"}));
}

TEST_F(UserAreaTest, AnOpenedWindowStartsItsAreaAndTheAreaDrawsItsBackground)
{
	AreaDialog dialog;
	dialog.area.minimumSize = true;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	ASSERT_TRUE(dialog.attached);
	EXPECT_EQ(dialog.area.GetDialog(), &dialog);
	EXPECT_EQ(standin::userareas::Areas(), std::vector<const void*>{dialog.area.Get()});
	// The host asks the minimum size after init: the area is then the larger of it and the element.
	EXPECT_EQ(TakeAreaLog(), (Lines{"#7 bINI -> 1", "#7 minimum 120 40", "#7 bCAS -> 1", "#7 bISI -> 1", "#7 bVIN -> 1",
									"#7 pen colour 1000", "#7 fill 0 0 119 39", "#7 bDRA -> 1"}));
	EXPECT_EQ(g_calls,
			  (Lines{"InitArea", "QueryMinimumSize", "AreaResized 120 40", "InitAreaValues", "Draw 0 0 119 39"}));
	EXPECT_EQ(TakeLog(), (Lines{"user area for #7 flags 3: attached", "bINI -> 1", "bVIN -> 1"}));

	// A refused minimum size leaves the element's size, and nothing is set.
	AreaDialog plain;
	ASSERT_TRUE(plain.Open(DLG_TYPE_ASYNC, 2, 0, 0));
	const Lines log = TakeAreaLog();
	EXPECT_EQ(std::count(log.begin(), log.end(), "#7 fill 0 0 99 29"), 1) << ::testing::PrintToString(log);
	EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("minimum") != l.npos; }),
			  0);
}

TEST_F(UserAreaTest, TheHostsInputRedrawsAndSizesReachTheArea)
{
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	void* area = dialog.area.Get();
	TakeAreaLog();
	TakeLog();
	g_calls.clear();

	dialog.area.input = true;
	EXPECT_EQ(standin::userareas::SendInput(area, {Letters("mous"), Letters("lmbt"), 12, 8}), 1);
	standin::userareas::Resize(area, 50, 20);
	dialog.area.Redraw();
	dialog.area.Redraw(true);
	EXPECT_EQ(g_calls, (Lines{"HandleInput lmbt at 12 8", "AreaResized 50 20", "Draw 0 0 49 19", "Draw 0 0 49 19",
							  "Draw 0 0 49 19"}));
	EXPECT_EQ(TakeAreaLog(), (Lines{"#7 bIPN -> 1", "#7 bISI -> 1", "#7 pen colour 1000", "#7 fill 0 0 49 19",
									"#7 bDRA -> 1", "#7 pen colour 1000", "#7 fill 0 0 49 19", "#7 bDRA -> 1",
									"#7 redraw asked", "#7 pen colour 1000", "#7 fill 0 0 49 19", "#7 bDRA -> 1"}));
	// The redraw went to the area, not to the element's value.
	EXPECT_TRUE(TakeLog().empty());

	// The area's own messages to the dialog.
	dialog.area.LayoutChanged();
	EXPECT_TRUE(dialog.area.SendParentMessage(Msg(Letters("abcd"))));
	EXPECT_EQ(TakeAreaLog(), (Lines{"#7 parent message fLAY", "#7 parent message abcd"}));
}

TEST_F(UserAreaTest, AModalWindowsScriptUsesItsArea)
{
	AreaDialog dialog;
	dialog.area.input = true;
	standin::dialogs::ScriptActions({standin::dialogs::AreaInput(AREA, {Letters("mous"), Letters("rmbt"), 3, 4}),
									 standin::dialogs::AreaInput(99, {Letters("keyb"), 65}),
									 standin::dialogs::CloseWindow()});
	ASSERT_TRUE(dialog.Open(DLG_TYPE_MODAL, 1, 0, 0));
	const Lines areaLog = TakeAreaLog();
	EXPECT_EQ(areaLog.back(), "#7 bIPN -> 1");
	EXPECT_EQ(g_calls.back(), "HandleInput rmbt at 3 4");
	const Lines log = TakeLog();
	EXPECT_NE(std::find(log.begin(), log.end(), "no user area at #99"), log.end());
}

TEST_F(UserAreaTest, ADropLandsInTheAreaOnlyInsideItsElementAndIsPlacedInIt)
{
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	standin::dialogs::SetElementRect(dialog.Get(), AREA, 10, 20, 100, 30);
	struct Case
	{
		Int32 x;
		Int32 y;
		Bool inside;
	};
	const Case cases[] = {{50, 30, true}, {10, 30, false}, {50, 50, false}, {109, 49, true}, {5, 5, false}};
	for (const Case& c : cases)
		EXPECT_EQ(dialog.area.CheckDropArea(Msg(Letters("drag"), {{3, c.x}, {4, c.y}}), true, true), c.inside)
			<< c.x << " " << c.y;
	// The same point in the area's own space.
	Int32 x = 0;
	Int32 y = 0;
	EXPECT_TRUE(dialog.area.GetLocalPosition(Msg(Letters("drag"), {{3, 50}, {4, 30}}), x, y));
	EXPECT_EQ(std::make_pair(x, y), std::make_pair(40, 10));
}

TEST_F(UserAreaTest, TheCallbackHandsAnAreasMessagesToTheArea)
{
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	g_calls.clear();
	const BaseContainer timer = Msg(MSG_TIMER);
	EXPECT_EQ(GeDialogMessageCallback(dialog.Get(), dialog.area.Get(), &timer), 1);
	EXPECT_EQ(g_calls, Lines{"HandleTimer"});
	// A handle the host knows no area of answers 0 and reaches neither the area nor the dialog.
	int notAnArea = 0;
	g_calls.clear();
	EXPECT_EQ(GeDialogMessageCallback(dialog.Get(), &notAnArea, &timer), 0);
	EXPECT_TRUE(g_calls.empty());
}

TEST_F(UserAreaTest, AnAreaTheHostRefusesIsNotAttachedAndSendsNothing)
{
	// The window's elements are allocated before the area: fail each allocation in turn until the area's.
	for (int n = 1; n < 64; ++n)
	{
		AreaDialog attempt;
		standin::memory::FailAllocation(n);
		const Bool opened = attempt.Open(DLG_TYPE_ASYNC, 1, 0, 0);
		standin::memory::FailAllocation(0);
		const Lines log = TakeLog();
		if (!opened || std::find(log.begin(), log.end(), "user area for #7 flags 3: refused, no memory") == log.end())
			continue;
		EXPECT_FALSE(attempt.attached);
		EXPECT_EQ(attempt.area.Get(), nullptr);
		EXPECT_EQ(attempt.area.GetDialog(), &attempt);
		EXPECT_TRUE(standin::userareas::Areas().empty());
		// Nothing of the area is sent, and the text without an id is not taken for it.
		TakeAreaLog();
		attempt.area.Redraw();
		attempt.area.Redraw(true);
		EXPECT_TRUE(TakeAreaLog().empty());
		EXPECT_TRUE(TakeLog().empty());
		EXPECT_EQ(attempt.area.GetAreaFactor(), 1.0);
		EXPECT_FALSE(attempt.area.CheckDropArea(Msg(Letters("drag"), {{3, 1}, {4, 1}}), true, true));
		return;
	}
	FAIL() << "no allocation refused the area";
}

TEST_F(UserAreaTest, AttachingAgainFreesTheAreaHeldBefore)
{
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	ASSERT_TRUE(dialog.AttachUserArea(dialog.area, AREA, 0));
	EXPECT_NE(dialog.area.Get(), nullptr);
	EXPECT_EQ(standin::userareas::Areas(), std::vector<const void*>{dialog.area.Get()});
	// An element the window does not have gets no area, and the old one is gone all the same.
	EXPECT_FALSE(dialog.AttachUserArea(dialog.area, 999, 0));
	EXPECT_TRUE(standin::userareas::Areas().empty());
	EXPECT_EQ(TakeLog().back(), "user area for #999 flags 0: no such element");
}

// A colour value the stand-in holds: a colour by pointer (type 23), an id, or a text.
struct Color
{
	enum Kind
	{
		VECTOR,
		ID,
		TEXT,
	};
	Kind kind;
	Int32 id = 0;
};

class ColorValue
{
public:
	ColorValue(const Color& color, const Vector64* vector)
	{
		auto* record = standin::containers::RecordOf(&_data);
		if (color.kind == Color::VECTOR)
			standin::containers::MakePointerValue(record, const_cast<Vector64*>(vector));
		else if (color.kind == Color::ID)
			_data.SetInt32(color.id);
		else
			EXPECT_TRUE(standin::containers::MakeStringValue(record, "red"));
	}
	const GeData& Get() const { return _data; }

private:
	GeData _data;
};

TEST_F(UserAreaTest, ColoursPickTheirEntryByTypeAndWrongTypesDrawNothing)
{
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	const Vector64 orange(1.0, 0.5, 0.0);
	const Vector64 blue(0.0, 0.0, 1.0);
	struct Case
	{
		const char* name;
		std::vector<Color> colors; // one for the pen, two for the text
		Lines drawn;
		int stopLine;
	};
	const Case cases[] = {
		{"pen colour", {{Color::VECTOR}}, {"#7 pen (1, 0.5, 0)"}, 0},
		{"pen id", {{Color::ID, 1001}}, {"#7 pen colour 1001"}, 0},
		{"pen text", {{Color::TEXT}}, {}, 1524},
		{"ids", {{Color::ID, 1}, {Color::ID, 2}}, {"#7 text colour 1 on colour 2"}, 0},
		{"colour on id", {{Color::VECTOR}, {Color::ID, 2}}, {"#7 text (1, 0.5, 0) on colour 2"}, 0},
		{"id on colour", {{Color::ID, 1}, {Color::VECTOR}}, {"#7 text colour 1 on (0, 0, 1)"}, 0},
		{"colours", {{Color::VECTOR}, {Color::VECTOR}}, {"#7 text (1, 0.5, 0) on (0, 0, 1)"}, 0},
		{"colour on text", {{Color::VECTOR}, {Color::TEXT}}, {}, 1665},
		{"id on text", {{Color::ID, 1}, {Color::TEXT}}, {}, 1674},
		{"text on id", {{Color::TEXT}, {Color::ID, 2}}, {}, 1678},
	};
	TakeAreaLog();
	for (const Case& c : cases)
	{
		standin::console::Clear();
		const ColorValue first(c.colors[0], &orange);
		if (c.colors.size() == 1)
			dialog.area.SetPen(first.Get());
		else
			dialog.area.SetTextColors(first.Get(), ColorValue(c.colors[1], &blue).Get());
		EXPECT_EQ(TakeAreaLog(), c.drawn) << c.name;
		for (int line : {1524, 1665, 1674, 1678})
			EXPECT_EQ(StopsAt(line), line == c.stopLine ? 1 : 0) << c.name << " at " << line;
	}
}

// Entry 21 as the recorder sees it.
std::vector<Int32> g_entry21;

ostrid::Int RecordEntry21(void*, Int32 a, Int32 b, Int32 c, Int32 d, Int32 e, Int32 f, Int32 g, Int32 h, Int32 i,
						  Int32 j)
{
	g_entry21 = {a, b, c, d, e, f, g, h, i, j};
	return 5;
}

TEST_F(UserAreaTest, Entry21PassesItsValuesOrMarksTheUnsetCoordinates)
{
	PATCH_ENTRY(*_patched, UserAreaFunctions, Entry21, &RecordEntry21);
	GeUserArea area;
	EXPECT_EQ(hld::UserAreaFunctions::Entry21(area.Get(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 5);
	EXPECT_EQ(g_entry21, (std::vector<Int32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
	EXPECT_EQ(area.Entry21(11, 12, 13), 5);
	EXPECT_EQ(g_entry21, (std::vector<Int32>{11, -74565, -74565, -74565, -74565, 12, 13, -74565, -74565, -74565}));
}

// Dialog entry 39 as the recorder sees it.
std::vector<ostrid::Int> g_entry39;

ostrid::Int RecordEntry39(void* dialog, ostrid::Int a, ostrid::Int b, ostrid::Int c)
{
	g_entry39 = {reinterpret_cast<ostrid::Int>(dialog), a, b, c};
	return 6;
}

TEST_F(UserAreaTest, DialogEntry39GoesToTheAreasDialog)
{
	PATCH_ENTRY(*_patched, DialogFunctions, Entry39, &RecordEntry39);
	GeUserArea loose;
	EXPECT_EQ(loose.DialogEntry39(1, 2, 3), 0);
	EXPECT_TRUE(g_entry39.empty());
	AreaDialog dialog;
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	EXPECT_EQ(dialog.area.DialogEntry39(1, 2, 3), 6);
	EXPECT_EQ(g_entry39, (std::vector<ostrid::Int>{reinterpret_cast<ostrid::Int>(dialog.Get()), 1, 2, 3}));
}

TEST_F(UserAreaTest, TheAreaFactorIsTheHostsWhileAttached)
{
	AreaDialog dialog;
	EXPECT_EQ(dialog.area.GetAreaFactor(), 1.0);
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1, 0, 0));
	standin::userareas::SetAreaFactor(2.0);
	EXPECT_EQ(dialog.area.GetAreaFactor(), 2.0);
}

// ---- custom GUIs ----

class RecordedGui : public iCustomGui
{
public:
	using iCustomGui::iCustomGui;
	void LayoutModeChanged() override { g_calls.push_back("LayoutModeChanged " + std::to_string(CurrentLayoutMode())); }
	void WindowDestroyed() override { g_calls.push_back("WindowDestroyed"); }
	Bool BuildLayout() override
	{
		g_calls.push_back("BuildLayout");
		return true;
	}
};

TEST_F(UserAreaTest, ACustomGuiTakesItsLayoutModeAndHeightFromItsSettings)
{
	struct Case
	{
		const char* name;
		std::vector<std::pair<Int32, Int32>> settings;
		Int32 mode;
		Int32 height;
	};
	const Case cases[] = {
		{"nothing set", {}, 0, 10},
		{"mode 1", {{LAYOUT_MODE, 1}}, 1, 10},
		{"mode 2 and a height", {{LAYOUT_MODE, 2}, {DEFAULT_HEIGHT, 24}}, 2, 24},
		{"mode 3", {{LAYOUT_MODE, 3}}, 0, 10},
		{"mode -1", {{LAYOUT_MODE, -1}}, 0, 10},
	};
	for (const Case& c : cases)
	{
		RecordedGui gui(Message(0, c.settings), nullptr);
		EXPECT_EQ(gui.CurrentLayoutMode(), c.mode) << c.name;
		EXPECT_EQ(gui.DefaultHeight(), c.height) << c.name;
	}
}

TEST_F(UserAreaTest, OnlyAGuiAllowedToChangesItsLayoutMode)
{
	const ostrid::UChar allowed[] = {0x03};
	const ostrid::UChar refused[] = {0x02};
	struct Case
	{
		const char* name;
		const void* registration;
		Int32 mode;
		Bool answer;
		Lines calls;
	};
	const Case cases[] = {
		{"allowed, a new mode", allowed, 2, true, {"LayoutModeChanged 2"}},
		{"allowed, the same mode", allowed, 1, true, {}},
		{"refused by its registration", refused, 2, false, {}},
		{"no registration", nullptr, 2, false, {}},
	};
	for (const Case& c : cases)
	{
		RecordedGui gui(Msg(0, {{LAYOUT_MODE, 1}}), c.registration);
		g_calls.clear();
		EXPECT_EQ(gui.ChangeLayoutMode(c.mode), c.answer) << c.name;
		EXPECT_EQ(gui.CurrentLayoutMode(), c.answer ? c.mode : 1) << c.name;
		EXPECT_EQ(g_calls, c.calls) << c.name;
	}
}

TEST_F(UserAreaTest, ACustomGuiPassesValueChangesToItsParentAndReleasesItsHostPart)
{
	RecordedGui gui(Msg(0), nullptr);
	BaseContainer result;
	TakeLog();
	g_calls.clear();
	// A value change of its element goes to the parent, naming the element (0: the window is no other's element).
	EXPECT_EQ(gui.Message(Msg(MSG_VALUE_CHANGED, {{VALUE_CHANGE, 30}, {5, 6}}), result), 0);
	EXPECT_EQ(TakeLog(), Lines{"parent message 30 meva=30 5=6 meid=0: the window has no parent"});
	// Another change is the dialog's: message 30 means nothing to it.
	EXPECT_EQ(gui.Message(Msg(MSG_VALUE_CHANGED, {{VALUE_CHANGE, 31}}), result), 0);
	EXPECT_TRUE(TakeLog().empty());
	// Destroyed: the host part goes first, and a window made again builds its layout again.
	EXPECT_EQ(gui.Message(Msg(MSG_INIT), result), 1);
	EXPECT_EQ(gui.Message(Msg(MSG_DESTROY), result), 1);
	EXPECT_EQ(TakeLog(), Lines{"host part released"});
	EXPECT_EQ(gui.Message(Msg(MSG_INIT), result), 1);
	EXPECT_EQ(g_calls, (Lines{"BuildLayout", "WindowDestroyed", "BuildLayout"}));
}

} // namespace
