#include "commandstep.h"

#include "dialogs.h"
#include "hostui.h"
#include "jobs.h"
#include "threads.h"
#include "userareas.h"

#include <sstream>
#include <vector>

namespace standin::commandstep
{

namespace
{

using nlohmann::json;
using ostrid::Int32;

// Timer intervals one action may let pass: each is a message to the dialog, and a scene is no place to wait.
constexpr Int32 MAX_TIMERS = 10000;
// A click in a user area is the left mouse button.
constexpr int DEVICE_MOUSE = 0x6d6f7573;  // 'mous'
constexpr int CHANNEL_LEFT = 0x6c6d6274; // 'lmbt'

const char* const ACTION_FORMS =
	"is {\"set\": ...}, {\"press\": ID}, {\"timers\": N}, {\"close\": true}, {\"click\": ...} or {\"wait\": true}";

const char* const SCRIPT_KEYS[] = {"answers", "esc", "dialog"};

// What the user does in the modal dialogs the command opens, in order.
struct UserScript
{
	std::vector<int> answers;
	int escapeFrom = 0;
	std::vector<dialogs::Action> actions;
};

bool ReadAnswers(const json& answers, std::vector<int>* out)
{
	if (!answers.is_array())
		return false;
	for (const json& answer : answers)
	{
		Int32 button = 0;
		if (!scenefile::ReadInt32(answer, &button))
			return false;
		out->push_back(button);
	}
	return true;
}

// {"id": N, "int": N | "float": X | "text": S}
bool ReadSet(const json& set, dialogs::Action* action)
{
	Int32 element = 0;
	if (!set.is_object() || set.size() != 2 || !set.contains("id") || !scenefile::ReadInt32(set["id"], &element))
		return false;
	Int32 whole = 0;
	if (set.contains("int") && scenefile::ReadInt32(set["int"], &whole))
		*action = dialogs::SetInt(element, whole);
	else if (set.contains("float") && set["float"].is_number())
		*action = dialogs::SetFloat(element, set["float"].get<double>());
	else if (set.contains("text") && set["text"].is_string())
		*action = dialogs::SetText(element, set["text"].get<std::string>());
	else
		return false;
	return true;
}

// {"id": N, "x": N, "y": N}
bool ReadClick(const json& click, dialogs::Action* action)
{
	Int32 element = 0;
	Int32 x = 0;
	Int32 y = 0;
	if (!click.is_object() || click.size() != 3 || !click.contains("id") || !click.contains("x")
		|| !click.contains("y") || !scenefile::ReadInt32(click["id"], &element) || !scenefile::ReadInt32(click["x"], &x)
		|| !scenefile::ReadInt32(click["y"], &y))
		return false;
	*action = dialogs::AreaInput(element, userareas::Input{DEVICE_MOUSE, CHANNEL_LEFT, x, y});
	return true;
}

bool ReadAction(const json& entry, dialogs::Action* action, std::string* error)
{
	if (!entry.is_object() || entry.size() != 1)
	{
		*error = ACTION_FORMS;
		return false;
	}
	const std::string key = entry.begin().key();
	const json& value = entry.begin().value();
	Int32 number = 0;
	if (key == "set")
	{
		if (ReadSet(value, action))
			return true;
		*error = "\"set\" is {\"id\": ID} with one of \"int\": a whole number, \"float\": a number, \"text\": a text";
	}
	else if (key == "press")
	{
		if (scenefile::ReadInt32(value, &number))
		{
			*action = dialogs::Press(number);
			return true;
		}
		*error = "\"press\" is the whole-number id of a button";
	}
	else if (key == "timers")
	{
		if (scenefile::ReadInt32(value, &number) && number >= 1 && number <= MAX_TIMERS)
		{
			*action = dialogs::Timers(number);
			return true;
		}
		*error = "\"timers\" is a whole number from 1 to " + std::to_string(MAX_TIMERS);
	}
	else if (key == "close")
	{
		if (value == true)
		{
			*action = dialogs::CloseWindow();
			return true;
		}
		*error = "\"close\" is true";
	}
	else if (key == "click")
	{
		if (ReadClick(value, action))
			return true;
		*error = "\"click\" is {\"id\": ID, \"x\": X, \"y\": Y}, whole numbers: the element and the point in its area";
	}
	else if (key == "wait")
	{
		if (value == true)
		{
			*action = dialogs::Wait();
			return true;
		}
		*error = "\"wait\" is true";
	}
	else
		*error = ACTION_FORMS;
	return false;
}

bool ReadScript(const json& step, UserScript* script, std::string* error)
{
	if (step.contains("answers") && !ReadAnswers(step["answers"], &script->answers))
	{
		*error = "\"answers\" is a list of whole numbers, the buttons the user presses";
		return false;
	}
	Int32 escapeFrom = 0;
	if (step.contains("esc") && (!scenefile::ReadInt32(step["esc"], &escapeFrom) || escapeFrom < 1))
	{
		*error = "\"esc\" is the keyboard query from which ESC is held, a whole number from 1";
		return false;
	}
	script->escapeFrom = escapeFrom;
	if (!step.contains("dialog"))
		return true;
	if (!step["dialog"].is_array())
	{
		*error = "\"dialog\" is a list of what the user does in the dialogs";
		return false;
	}
	for (const json& entry : step["dialog"])
	{
		dialogs::Action action{};
		if (!ReadAction(entry, &action, error))
		{
			*error = "dialog action " + std::to_string(script->actions.size() + 1) + " " + *error;
			return false;
		}
		script->actions.push_back(std::move(action));
	}
	return true;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The lines of a growing list from `from` on, under `key` when there are any.
void AddSince(nlohmann::ordered_json* record, const char* key, const std::vector<std::string>& lines, size_t from)
{
	for (size_t i = from; i < lines.size(); ++i)
		(*record)[key].push_back(lines[i]);
}

// Forgets what the user was to do and did not; the counts are what was left.
std::pair<int, int> DropScript()
{
	hostui::HoldEscapeFrom(0);
	const int answers = hostui::DropMessageBoxAnswers();
	return {answers, dialogs::DropActions()};
}

} // namespace

bool MisplacedScript(const json& step)
{
	if (!step.is_object() || step.contains("command"))
		return false;
	for (const char* key : SCRIPT_KEYS)
		if (step.contains(key))
			return true;
	return false;
}

bool Run(const json& step, scenefile::Builder& builder, nlohmann::ordered_json* record, std::string* error)
{
	UserScript script;
	if (!ReadScript(step, &script, error))
		return false;
	for (const auto& [key, value] : step.items())
		if (key != "command" && key != "answers" && key != "esc" && key != "dialog")
		{
			*error = "a command step holds \"command\", \"answers\", \"esc\" and \"dialog\", not \"" + key + "\"";
			return false;
		}
	const size_t boxesBefore = hostui::MessageBoxes().size();
	const int queriesBefore = hostui::KeyboardQueries();
	const size_t areaLinesBefore = userareas::Log().size();
	const size_t threadsBefore = jobs::StartedThreads().size();
	const size_t jobsRunBefore = jobs::JobsRun().size();
	const size_t jobsDroppedBefore = jobs::JobsSkipped().size();
	dialogs::TakeModalRuns();
	hostui::ScriptMessageBoxAnswers(script.answers);
	hostui::HoldEscapeFrom(script.escapeFrom);
	dialogs::ScriptActions(script.actions);
	const bool sent = builder.Command(step["command"], error);
	const auto [answersLeft, actionsLeft] = DropScript();
	if (!sent)
		return false;

	(*record)["command"] = step["command"];
	for (const dialogs::ModalRun& run : dialogs::TakeModalRuns())
	{
		nlohmann::ordered_json shown = {
			{"type", run.type}, {"title", run.title}, {"tree", Lines(run.tree)}, {"messages", run.messages}};
		if (!run.timers.empty())
			shown["timers"] = run.timers;
		shown["result"] = run.result;
		(*record)["dialogs"].push_back(std::move(shown));
	}
	const std::vector<hostui::MessageBoxShown> boxes = hostui::MessageBoxes();
	for (size_t i = boxesBefore; i < boxes.size(); ++i)
		(*record)["boxes"].push_back({{"text", boxes[i].text}, {"type", boxes[i].type}, {"answer", boxes[i].answer}});
	if (const int queries = hostui::KeyboardQueries() - queriesBefore; queries > 0)
		(*record)["queries"] = queries;
	if (answersLeft > 0)
		(*record)["unused answers"] = answersLeft;
	if (actionsLeft > 0)
		(*record)["unused dialog actions"] = actionsLeft;
	AddSince(record, "areas", userareas::Log(), areaLinesBefore);
	AddSince(record, "threads", jobs::StartedThreads(), threadsBefore);
	AddSince(record, "jobs run", jobs::JobsRun(), jobsRunBefore);
	AddSince(record, "jobs dropped", jobs::JobsSkipped(), jobsDroppedBefore);
	return true;
}

} // namespace standin::commandstep
