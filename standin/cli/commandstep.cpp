#include "commandstep.h"

#include "containers.h"
#include "dialogs.h"
#include "documents.h"
#include "files.h"
#include "hoststrings.h"
#include "hostui.h"
#include "jobs.h"
#include "registry.h"
#include "scene.h"
#include "threads.h"
#include "userareas.h"
#include "values.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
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

// The fields a command step holds beside "command".
const char* const SCRIPT_KEYS[] = {"answers", "esc", "dialog", "fileSelect", "files", "show"};

// What the user does in the modal dialogs the command opens, in order, and the files there before it runs.
struct UserScript
{
	std::vector<int> answers;
	int escapeFrom = 0;
	std::vector<dialogs::Action> actions;
	// Answers to the file selections: a path, empty for a cancelled one.
	std::vector<std::string> selections;
	// Names in the run's scratch directory and their bytes.
	std::vector<std::pair<std::string, std::string>> files;
	// The commanded object's container values to show once the command is done.
	std::vector<Int32> shown;
};

// The run's scratch directory: made for the first command step that needs it, removed by EndRun. The files of
// "files" are made there, and a relative path the user picks in a file selection lies there.
std::filesystem::path g_scratch;

bool Scratch(std::filesystem::path* directory, std::string* error)
{
	if (g_scratch.empty())
	{
		std::error_code failed;
		std::string pattern = (std::filesystem::temp_directory_path(failed) / "hldhost-XXXXXX").string();
		if (failed || mkdtemp(pattern.data()) == nullptr)
		{
			*error = "no scratch directory can be made for the command's files";
			return false;
		}
		g_scratch = pattern;
	}
	*directory = g_scratch;
	return true;
}

// A plain name inside the scratch directory: relative, without "." or ".." parts, not empty.
bool ScratchName(const std::string& name)
{
	const std::filesystem::path path(name);
	if (name.empty() || path.is_absolute())
		return false;
	return std::none_of(path.begin(), path.end(),
						[](const std::filesystem::path& part) { return part.empty() || part == "." || part == ".."; });
}

// "fileSelect": [PATH or null, ...], null a cancelled selection; "files": {NAME: TEXT, ...}.
bool ReadFileScript(const json& step, UserScript* script, std::string* error)
{
	if (step.contains("fileSelect"))
	{
		const json& answers = step["fileSelect"];
		if (!answers.is_array()
			|| !std::all_of(answers.begin(), answers.end(), [](const json& a) { return a.is_null() || a.is_string(); }))
		{
			*error = "\"fileSelect\" is a list of the user's answers to the file selections: a path, or null to cancel";
			return false;
		}
		for (const json& answer : answers)
			script->selections.push_back(answer.is_null() ? std::string() : answer.get<std::string>());
	}
	if (!step.contains("files"))
		return true;
	const json& files = step["files"];
	if (!files.is_object())
	{
		*error = "\"files\" is an object of file names and the text each file holds";
		return false;
	}
	for (const auto& [name, text] : files.items())
	{
		if (!ScratchName(name) || !text.is_string())
		{
			*error = "\"files\": \"" + name + "\" is not a relative name without \".\" or \"..\" with a text";
			return false;
		}
		script->files.emplace_back(name, text.get<std::string>());
	}
	return true;
}

// The scripted files made in the scratch directory, and the relative selections put there.
bool PrepareFiles(UserScript* script, std::string* error)
{
	if (script->files.empty()
		&& std::all_of(script->selections.begin(), script->selections.end(),
					   [](const std::string& path) { return path.empty() || path.front() == '/'; }))
		return true;
	std::filesystem::path directory;
	if (!Scratch(&directory, error))
		return false;
	for (std::string& path : script->selections)
		if (!path.empty() && path.front() != '/')
			path = (directory / path).string();
	for (const auto& [name, text] : script->files)
	{
		const std::filesystem::path file = directory / name;
		std::error_code failed;
		std::filesystem::create_directories(file.parent_path(), failed);
		std::ofstream out(file, std::ios::binary | std::ios::trunc);
		out.write(text.data(), static_cast<std::streamsize>(text.size()));
		out.close();
		if (failed || !out)
		{
			*error = "\"files\": \"" + name + "\" cannot be written";
			return false;
		}
	}
	return true;
}

// 64-bit FNV-1a over the file's bytes, as 16 hexadecimal digits; null when the file cannot be read.
nlohmann::ordered_json Digest(const std::filesystem::path& file)
{
	std::string bytes;
	std::string error;
	if (!scenefile::ReadFile(file.string(), readfiles::SCRATCH_FILE, &bytes, &error))
		return nullptr;
	std::uint64_t hash = 0xcbf29ce484222325ULL;
	for (const char byte : bytes)
	{
		hash ^= static_cast<unsigned char>(byte);
		hash *= 0x100000001b3ULL;
	}
	char text[17];
	std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
	return text;
}

// The files in the scratch directory, by relative name in order, each with its size and digest, so that a scene can
// tell two writes of the same bytes from two of different ones.
nlohmann::ordered_json ScratchListing()
{
	nlohmann::ordered_json listing = nlohmann::ordered_json::object();
	std::error_code failed;
	std::vector<std::pair<std::string, std::uintmax_t>> found;
	for (auto entry = std::filesystem::recursive_directory_iterator(g_scratch, failed);
		 !failed && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failed))
		if (entry->is_regular_file(failed))
			found.emplace_back(std::filesystem::relative(entry->path(), g_scratch, failed).string(),
							   entry->file_size(failed));
	std::sort(found.begin(), found.end());
	for (const auto& [name, size] : found)
		listing[name] = {{"bytes", size}, {"digest", Digest(g_scratch / name)}};
	return listing;
}

// A path relative to the scratch directory when it lies there, else as it is.
std::string InScratch(std::string path)
{
	if (!g_scratch.empty() && path.starts_with(g_scratch.string() + "/"))
		path.erase(0, g_scratch.string().size() + 1);
	return path;
}

// A container value as the output writes it: a Bool is the Int32 1 or 0 the container keeps it as, a file name its
// path, a type the output has no form for {"type": N}; null for none.
nlohmann::ordered_json ValueJson(const containers::ValueRecord* value)
{
	if (value == nullptr)
		return nullptr;
	switch (value->type)
	{
		case containers::VALUE_NONE:
			return nullptr;
		case containers::VALUE_INT32:
			return static_cast<Int32>(static_cast<std::uint32_t>(value->payload));
		case containers::VALUE_INT64:
			return static_cast<std::int64_t>(value->payload);
		case containers::VALUE_FLOAT:
		{
			double number = 0;
			std::memcpy(&number, &value->payload, sizeof(number));
			return number;
		}
		case containers::VALUE_VECTOR:
		{
			const auto* v = reinterpret_cast<const containers::VectorRecord*>(static_cast<uintptr_t>(value->payload));
			return {v->x, v->y, v->z};
		}
		case containers::VALUE_STRING:
			return TextOf(reinterpret_cast<const ostrid::StringObject*>(static_cast<uintptr_t>(value->payload)));
		case containers::VALUE_FILENAME:
			return InScratch(PathOf(reinterpret_cast<const FilenameObject*>(static_cast<uintptr_t>(value->payload))));
		default:
			return {{"type", value->type}};
	}
}

// "show": [ID, ...], parameter ids.
bool ReadShow(const json& step, UserScript* script, std::string* error)
{
	if (!step.contains("show"))
		return true;
	const json& ids = step["show"];
	bool valid = ids.is_array();
	for (size_t i = 0; valid && i < ids.size(); ++i)
		valid = scenefile::ReadInt32(ids[i], &script->shown.emplace_back());
	if (!valid)
		*error = "\"show\" is a list of the whole-number parameter ids whose values the step shows";
	return valid;
}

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

// The first key of a record that is not one of `known`, or empty.
std::string UnknownKey(const json& record, std::initializer_list<const char*> known)
{
	for (const auto& [key, value] : record.items())
		if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == name; }))
			return key;
	return {};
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

const char* const ACTION_KEYS[] = {"set", "press", "timers", "close", "click", "wait"};

bool ReadAction(const json& entry, dialogs::Action* action, std::string* error)
{
	if (!entry.is_object())
	{
		*error = ACTION_FORMS;
		return false;
	}
	for (const auto& [name, ignored] : entry.items())
		if (std::find_if(std::begin(ACTION_KEYS), std::end(ACTION_KEYS), [&](const char* k) { return name == k; })
			== std::end(ACTION_KEYS))
		{
			*error = "\"" + name + "\" is no action: an action " + ACTION_FORMS;
			return false;
		}
	if (entry.size() != 1)
	{
		*error = ACTION_FORMS;
		return false;
	}
	const std::string key = entry.begin().key();
	const json& value = entry.begin().value();
	Int32 number = 0;
	// A record's key of no action is named.
	if (value.is_object())
		if (const std::string unknown = key == "set"	 ? UnknownKey(value, {"id", "int", "float", "text"})
										: key == "click" ? UnknownKey(value, {"id", "x", "y"})
														 : std::string();
			!unknown.empty())
		{
			*error = "\"" + key + "\" has no \"" + unknown + "\"";
			return false;
		}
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
	if (!ReadFileScript(step, script, error) || !ReadShow(step, script, error))
		return false;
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
struct Leftovers
{
	int answers;
	int actions;
	int selections;
};
Leftovers DropScript()
{
	hostui::HoldEscapeFrom(0);
	const int answers = hostui::DropMessageBoxAnswers();
	const int actions = dialogs::DropActions();
	return {answers, actions, files::DropFileSelections()};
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

namespace
{

// A container as the output writes it: an object of its values by id, a sub-container as an object in turn.
// The object keeps its members in a plain list, where setting a member first looks for its key among those already
// there: a document's list of many thousand entries would take time growing with the square of its length. A
// container holds each id once, so every value is appended as it is, into room made for all of them at once (growing
// the list would copy each sub-container's members again).
nlohmann::ordered_json ContainerJson(const containers::ContainerRecord* container)
{
	using Members = nlohmann::ordered_json::object_t;
	nlohmann::ordered_json written = nlohmann::ordered_json::object();
	if (container == nullptr)
		return written;
	const std::vector<std::pair<Int32, const containers::ValueRecord*>> entries = containers::EntriesOf(container);
	Members& members = written.get_ref<Members&>();
	members.reserve(entries.size());
	for (const auto& [id, value] : entries)
		members.Members::Container::emplace_back(
			std::to_string(id),
			value->type == containers::VALUE_CONTAINER
				? ContainerJson(
					  reinterpret_cast<const containers::ContainerRecord*>(static_cast<uintptr_t>(value->payload)))
				: ValueJson(value));
	return written;
}

// {"command": ID}: the registered command's Execute through its record, with the scene's document active and passed.
bool RunRegisteredCommand(const json& step, scenefile::Builder& builder, nlohmann::ordered_json* record,
						  std::string* error)
{
	// The record's command object and its Execute entry.
	constexpr size_t COMMAND_OBJECT = 64;
	constexpr size_t EXECUTE = 144;
	if (step.size() != 1)
	{
		*error = "a {\"command\": ID} step holds nothing else";
		return false;
	}
	const json& id = step["command"];
	if (!id.is_number_integer() || id.get<std::int64_t>() < INT32_MIN || id.get<std::int64_t>() > INT32_MAX)
	{
		*error = "\"command\": " + id.dump() + " is not a command id";
		return false;
	}
	const registry::Registration* registration = registry::Find(PLUGINTYPE_COMMAND, id.get<Int32>());
	if (registration == nullptr || registration->record.size() < EXECUTE + sizeof(void*))
	{
		*error = "no command " + id.dump() + " is registered";
		return false;
	}
	void* command = nullptr;
	ostrid::Bool (*execute)(void*, BaseDocument*) = nullptr;
	std::memcpy(&command, registration->record.data() + COMMAND_OBJECT, sizeof(command));
	std::memcpy(&execute, registration->record.data() + EXECUTE, sizeof(execute));
	if (command == nullptr || execute == nullptr)
	{
		*error = "command " + id.dump() + " has no object or no Execute";
		return false;
	}
	scene::Node* document = builder.Document();
	documents::SetActiveDocument(document);
	const size_t statusBefore = hostui::StatusCalls().size();
	const bool result = execute(command, scene::HandleOf<BaseDocument>(document));

	(*record)["command"] = id;
	(*record)["result"] = result;
	nlohmann::ordered_json status = nlohmann::ordered_json::array();
	const std::vector<hostui::StatusCall> calls = hostui::StatusCalls();
	for (size_t i = statusBefore; i < calls.size(); ++i)
	{
		const hostui::StatusCall& call = calls[i];
		if (call.kind == hostui::StatusCall::TEXT)
			status.push_back({{"text", call.text}});
		else if (call.kind == hostui::StatusCall::CLEAR)
			status.push_back({{"clear", true}});
		else
			status.push_back({{"call", {call.arguments[0], call.arguments[1], call.arguments[2]}}});
	}
	(*record)["status"] = status;
	(*record)["data"] = ContainerJson(scene::DataOf(document));
	return true;
}

} // namespace

bool Run(const json& step, scenefile::Builder& builder, nlohmann::ordered_json* record, std::string* error)
{
	if (step["command"].is_number())
		return RunRegisteredCommand(step, builder, record, error);
	UserScript script;
	if (!ReadScript(step, &script, error))
		return false;
	for (const auto& [key, value] : step.items())
		if (key != "command" && std::find(std::begin(SCRIPT_KEYS), std::end(SCRIPT_KEYS), key) == std::end(SCRIPT_KEYS))
		{
			*error = "a command step holds \"command\", \"answers\", \"esc\", \"dialog\", \"fileSelect\", \"files\" "
					 "and \"show\", not \""
					 + key + "\"";
			return false;
		}
	if (!PrepareFiles(&script, error))
		return false;
	const size_t selectionsBefore = files::FileSelections().size();
	const size_t boxesBefore = hostui::MessageBoxes().size();
	const int queriesBefore = hostui::KeyboardQueries();
	const size_t areaLinesBefore = userareas::Log().size();
	const size_t threadsBefore = jobs::StartedThreads().size();
	const size_t jobsRunBefore = jobs::JobsRun().size();
	const size_t jobsDroppedBefore = jobs::JobsSkipped().size();
	const size_t urlsBefore = hostui::OpenedUrls().size();
	dialogs::TakeModalRuns();
	hostui::ScriptMessageBoxAnswers(script.answers);
	hostui::HoldEscapeFrom(script.escapeFrom);
	dialogs::ScriptActions(script.actions);
	files::ScriptFileSelections(script.selections);
	const bool sent = builder.Command(step["command"], error);
	const auto [answersLeft, actionsLeft, selectionsLeft] = DropScript();
	if (!sent)
		return false;
	if (std::string refused = dialogs::TakeRefusal(); !refused.empty())
	{
		*error = std::move(refused);
		return false;
	}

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
	// A selection's path is shown relative to the scratch directory when it lies there.
	const std::vector<files::FileSelection> selections = files::FileSelections();
	for (size_t i = selectionsBefore; i < selections.size(); ++i)
	{
		const std::string answer = InScratch(selections[i].answer);
		(*record)["fileSelections"].push_back(
			{{"title", selections[i].title},
			 {"answer", answer.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(answer)}});
	}
	if (selectionsLeft > 0)
		(*record)["unused file selections"] = selectionsLeft;
	if (!g_scratch.empty())
		(*record)["files"] = ScratchListing();
	AddSince(record, "urls", hostui::OpenedUrls(), urlsBefore);
	AddSince(record, "areas", userareas::Log(), areaLinesBefore);
	AddSince(record, "threads", jobs::StartedThreads(), threadsBefore);
	AddSince(record, "jobs run", jobs::JobsRun(), jobsRunBefore);
	AddSince(record, "jobs dropped", jobs::JobsSkipped(), jobsDroppedBefore);
	if (!script.shown.empty())
	{
		// Read once the command and every message it sent are done.
		scene::Node* object = builder.Find(step["command"]["object"].get<std::string>());
		containers::ContainerRecord* data = object != nullptr ? scene::DataOf(object) : nullptr;
		nlohmann::ordered_json& shown = (*record)["shown"] = nlohmann::ordered_json::object();
		for (const Int32 id : script.shown)
			shown[std::to_string(id)] = ValueJson(data != nullptr ? containers::FindValue(data, id) : nullptr);
	}
	return true;
}

void EndRun()
{
	if (g_scratch.empty())
		return;
	std::error_code failed;
	std::filesystem::remove_all(g_scratch, failed);
	g_scratch.clear();
}

} // namespace standin::commandstep
