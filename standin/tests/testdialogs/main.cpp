// An object plug-in for the stand-in's dialog scenes: the probe, whose description commands talk to the user. One
// opens a modal dialog with a count field it checks on OK, a check box, a list and a user area that counts the input
// it gets, and shows the values taken in a message box; one asks a yes/no question; one polls the keyboard until ESC
// is held, a bounded number of times; one runs a progress dialog over a piece of work; one opens its web page; one
// evaluates its document; one asks the user for a file and says whether it exists. Each command answers what it
// learnt: whether the dialog closed with OK, the question's answer, whether ESC stopped the polls, whether the work
// ran to its end, whether the evaluation ran, whether a file was chosen.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_description.h"
#include "hld_dialog.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_gui.h"
#include "hld_ids.h"
#include "hld_objectplugin.h"
#include "hld_pmain.h"
#include "hld_userarea.h"
#include "ostrid/module.h"

#include <algorithm>
#include <cstdio>

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_testdialogs",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"))

namespace
{

using ostrid::Bool;
using ostrid::Int32;
using ostrid::String;

constexpr Int32 PROBE_ID = 1000206;

// A command to an object: its data starts with the command's description id.
constexpr Int32 MESSAGE_COMMAND = 18;
constexpr Int32 COMMAND_DIALOG = 1;
constexpr Int32 COMMAND_QUESTION = 2;
constexpr Int32 COMMAND_ESCAPE = 3;
constexpr Int32 COMMAND_PROGRESS = 4;
constexpr Int32 COMMAND_URL = 5;
constexpr Int32 COMMAND_EVALUATE = 6;
constexpr Int32 COMMAND_CHOOSE_FILE = 7;

// The keyboard is asked at most this often before the polls give up.
constexpr Int32 MAX_POLLS = 100;

// The dialog's elements.
constexpr Int32 GROUP_VALUES = 1000;
constexpr Int32 TEXT_LABEL = 1001;
constexpr Int32 FIELD_COUNT = 1002;
constexpr Int32 CHECK_KEEP = 1003;
constexpr Int32 LIST_ENTRY = 1004;
constexpr Int32 AREA_TALLY = 1005;
constexpr Int32 AREA_WIDTH = 60;
constexpr Int32 AREA_HEIGHT = 12;
// The tally's bar grows this much with each input, up to the area's width.
constexpr Int32 TALLY_STEP = 10;
// A host colour id the tally's bar is drawn in.
constexpr Int32 COLOR_TALLY = 1001;
constexpr Int32 COUNT_MIN = 0;
constexpr Int32 COUNT_MAX = 10;
constexpr Int32 TIMER_MS = 500;
// The dialog's button group: OK and cancel.
constexpr Int32 BUTTONS_OK_CANCEL = 3;

const ostrid::SourceLocation ALLOCATION{"hld_testdialogs", 0, nullptr};

String Text(const char* format, auto... values)
{
	char buffer[128];
	std::snprintf(buffer, sizeof(buffer), format, values...);
	return String(buffer);
}

// A user area that counts the input it gets and draws the count as a bar over its background.
class TallyArea : public GeUserArea
{
public:
	Int32 inputs = 0;

	void DrawArea(Int32 x1, Int32 y1, Int32 x2, Int32 y2) override
	{
		GeUserArea::DrawArea(x1, y1, x2, y2);
		if (inputs == 0)
			return;
		SetPen(GeData(COLOR_TALLY));
		const Int32 width = std::min(inputs, GetWidth() / TALLY_STEP) * TALLY_STEP;
		hld::UserAreaFunctions::FillRect(Get(), 0, 0, width - 1, GetHeight() - 1);
	}

	Bool HandleInput(const BaseContainer&) override
	{
		++inputs;
		Redraw();
		return true;
	}
};

// A count from 0 to 10, whether to keep it, and one of three entries; OK takes them only when the count is in range.
class CountDialog : public GeModalDialog
{
public:
	Int32 count = 3;
	Bool keep = false;
	Int32 entry = 1;
	TallyArea tally;

	Bool BuildLayout() override
	{
		SetTitle(String("Probe"));
		Bool built = GroupBegin(GROUP_VALUES, 63, 2, 0, String("Values"), 0);
		built = AddStaticText(TEXT_LABEL, 8, 0, 0, String("Count"), 0) != nullptr && built;
		built = AddPlainElement(PlainElementKind::K7, FIELD_COUNT, 0, 70, 0) != nullptr && built;
		built = AddNamedElement(NamedElementKind::K2, CHECK_KEEP, 0, 0, 0, String("Keep")) != nullptr && built;
		built = AddPlainElement(PlainElementKind::K9, LIST_ENTRY, 0, 0, 0) != nullptr && built;
		built = AddChild(LIST_ENTRY, String("First"), 1) && AddChild(LIST_ENTRY, String("Second"), 2)
				&& AddChild(LIST_ENTRY, String("Third"), 3) && built;
		built = AddPlainElement(PlainElementKind::K7, AREA_TALLY, 0, AREA_WIDTH, AREA_HEIGHT) != nullptr && built;
		built = AttachUserArea(tally, AREA_TALLY) && built;
		built = GroupEnd() && built;
		return AddDlgGroup(BUTTONS_OK_CANCEL) && built;
	}

	Bool FillValues() override
	{
		SetTimer(TIMER_MS);
		return SetInt32(FIELD_COUNT, count, COUNT_MIN, COUNT_MAX) && SetBool(CHECK_KEEP, keep)
			   && SetInt32(LIST_ENTRY, entry, 1, 3);
	}

	// The label counts the timer's ticks.
	void HandleTimer(const BaseContainer&) override { SetString(TEXT_LABEL, Text("Count (%d ticks)", ++_ticks)); }

	Bool HandleCommand(Int32 id, const BaseContainer&) override
	{
		if (id != hld::dialog::COMMAND_OK)
			return true;
		// A count the host cannot deliver is refused as out of range; the other values keep theirs.
		Int32 value = COUNT_MIN - 1;
		if (!GetInt32(FIELD_COUNT, value))
			value = COUNT_MIN - 1;
		if (CheckRangeInt32(FIELD_COUNT, CHECKVALUERANGE_BETWEENOREQUAL, value, COUNT_MIN, COUNT_MAX))
		{
			count = value;
			GetBool(CHECK_KEEP, keep);
			GetInt32(LIST_ENTRY, entry);
		}
		return true;
	}

private:
	Int32 _ticks = 0;
};

// A piece of work in four quarters, in steps that each poll the break and stop the work when it is raised: the first
// quarter is done after 20 steps, each next one after 40 more. The host counts a poll as 5 ms of its clock, so the
// quarters fall midway between the dialog's 200 ms timers, and each timer reads the quarters done by then: 25%, 50%,
// ...
class WorkDialog : public ProgressDialog
{
public:
	static constexpr Int32 QUARTERS = 4;
	static constexpr Int32 FIRST_STEPS = 20;
	static constexpr Int32 QUARTER_STEPS = 40;

	String GetTitle() override { return String("Probe work"); }

	void Main(ProgressThread* thread) override
	{
		for (Int32 quarter = 1; quarter <= QUARTERS; ++quarter)
		{
			for (Int32 step = 0; step < (quarter == 1 ? FIRST_STEPS : QUARTER_STEPS); ++step)
				if (thread->TestBreak())
					return;
			SetProgress(ostrid::Float(quarter) / QUARTERS);
		}
	}
};

class Probe : public ObjectData
{
public:
	Bool Message(GeListNode* node, Int32 type, void* data) override
	{
		if (type != MESSAGE_COMMAND || data == nullptr)
			return true;
		switch ((*static_cast<const DescID*>(data))[0].id)
		{
			case COMMAND_DIALOG:
				return RunDialog();
			case COMMAND_QUESTION:
				return AskYesNo(String("Keep the count?"));
			case COMMAND_ESCAPE:
				return PollUntilEscape();
			case COMMAND_PROGRESS:
				return WorkDialog().Open();
			case COMMAND_URL:
				OpenUrl(String("https://example.org/probe"));
				return true;
			case COMMAND_EVALUATE:
			{
				BaseDocument* document = node->GetDocument();
				return document != nullptr && document->EvaluateScene(nullptr, true, true, true, 0);
			}
			case COMMAND_CHOOSE_FILE:
				return ChooseFile();
			default:
				return false;
		}
	}

private:
	static Bool RunDialog()
	{
		CountDialog dialog;
		if (!dialog.Open())
			return false;
		ShowMessageBox(Text("count %d, keep %s, entry %d, inputs %d", dialog.count, dialog.keep ? "on" : "off",
							dialog.entry, dialog.tally.inputs));
		return true;
	}

	// The chosen file's name and whether it is there, in a box.
	static Bool ChooseFile()
	{
		Filename name;
		if (!name.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Probe file")))
			return false;
		String text = name.GetFileString();
		text += GeFileExists(name) ? " exists" : " is missing";
		ShowMessageBox(text);
		return true;
	}

	// As a long loop checks for the user's ESC between its steps.
	static Bool PollUntilEscape()
	{
		for (Int32 poll = 0; poll < MAX_POLLS; ++poll)
		{
			BaseContainer state;
			if (QueryInputState(INPUT_DEVICE_KEYBOARD, state) && state.GetInt32(INPUT_CHANNEL, 0) == KEY_ESC)
				return true;
		}
		return false;
	}
};

NodeData* AllocateProbe()
{
	return NewNodeData<Probe>(ALLOCATION);
}

} // namespace

ostrid::Bool PluginStart()
{
	return RegisterObjectPlugin(PROBE_ID, String(), OBJECTINFO_MODIFIER, &AllocateProbe, String(), nullptr, 0);
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(Int32, void*)
{
	return true;
}
