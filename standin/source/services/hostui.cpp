#include "hostui.h"

#include "containers.h"
#include "hld_ids.h"
#include "hoststrings.h"
#include "tables.h"
#include "trace.h"

#include <deque>
#include <map>
#include <mutex>

namespace standin
{

using namespace ostrid;

namespace hostui
{

namespace
{

struct State
{
	std::mutex mutex;
	StatusBar statusBar;
	std::deque<int> answers;
	std::vector<MessageBoxShown> boxes;
	std::vector<int> events;
	std::map<int, HostCommand> commands;
	std::vector<CommandRun> runs;
	bool commandsAvailable = true;
};

State& state()
{
	static State* s = new State;
	return *s;
}

} // namespace

StatusBar CurrentStatusBar()
{
	std::lock_guard lock(state().mutex);
	return state().statusBar;
}

void ScriptMessageBoxAnswers(std::vector<int> answers)
{
	std::lock_guard lock(state().mutex);
	state().answers.assign(answers.begin(), answers.end());
}

std::vector<MessageBoxShown> MessageBoxes()
{
	std::lock_guard lock(state().mutex);
	return state().boxes;
}

std::vector<int> Events()
{
	std::lock_guard lock(state().mutex);
	return state().events;
}

void AddCommand(int id, HostCommand command)
{
	std::lock_guard lock(state().mutex);
	state().commands[id] = std::move(command);
}

std::vector<CommandRun> CommandsRun()
{
	std::lock_guard lock(state().mutex);
	return state().runs;
}

void SetCommandsAvailable(bool available)
{
	std::lock_guard lock(state().mutex);
	state().commandsAvailable = available;
}

void Reset()
{
	std::lock_guard lock(state().mutex);
	state().statusBar = {};
	state().answers.clear();
	state().boxes.clear();
	state().events.clear();
	state().commands.clear();
	state().runs.clear();
	state().commandsAvailable = true;
}

} // namespace hostui

namespace
{

std::string TextOfValue(const String* text)
{
	return text != nullptr ? TextOf(*reinterpret_cast<StringObject* const*>(text)) : std::string();
}

// The host console is the one the framework's reports reach: the line goes through the system interface's console
// entry as the host implements it.
void Print(const String* text)
{
	using ConsoleOutput = void (*)(const Char*, const SourceLocation&);
	const auto& system = HostInterfaces().at(hostif::System::ID);
	const auto output = reinterpret_cast<ConsoleOutput>(system.functions.at(hostif::System::SLOT_ConsoleOutput));
	const std::string line = TextOfValue(text) + "\n";
	output(line.c_str(), SourceLocation{nullptr, 0, nullptr});
}

// The first button of each kind of box: what a user who only confirms presses.
Int32 FirstButton(Int32 type)
{
	switch (type & 0xf)
	{
		case 2: // ABORTRETRYIGNORE
			return 3;
		case 3: // YESNOCANCEL
		case 4: // YESNO
			return 6;
		case 5: // RETRYCANCEL
			return 4;
		default: // OK, OKCANCEL
			return 1;
	}
}

Int32 ShowMessageBox(const String* text, Int32 type)
{
	hostui::MessageBoxShown box{TextOfValue(text), type, FirstButton(type)};
	std::lock_guard lock(hostui::state().mutex);
	if (!hostui::state().answers.empty())
	{
		box.answer = hostui::state().answers.front();
		hostui::state().answers.pop_front();
	}
	trace::Log("host: message box \"%s\" (type %d) -> %d", box.text.c_str(), type, box.answer);
	hostui::state().boxes.push_back(box);
	return box.answer;
}

void ClearStatusBar()
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().statusBar = {};
}

void SetStatusBarPercent(Int32 percent)
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().statusBar.percent = percent;
}

void SetStatusBarText(const String* text)
{
	const std::string line = TextOfValue(text);
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().statusBar.text = line;
}

void EventAdd(Int32 flags)
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().events.push_back(flags);
}

Bool CommandsAvailable()
{
	std::lock_guard lock(hostui::state().mutex);
	return hostui::state().commandsAvailable;
}

Int32 Int32Of(const containers::ContainerRecord* message, Int32 id)
{
	const containers::ValueRecord* value = containers::FindValue(message, id);
	return value != nullptr && value->type == containers::VALUE_INT32
			   ? static_cast<Int32>(static_cast<UInt32>(value->payload))
			   : 0;
}

void AnswerInt32(GeData* answer, Int32 number)
{
	const containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<UInt32>(number)};
	containers::CopyValue(&value, containers::RecordOf(answer));
}

// The command message: the container's id says what is asked, the entry of the same id names the command. Any other
// message, and a command the host does not offer, leaves the answer empty.
GeData* SendMessageContainer(GeData* answer, Int32 message, const BaseContainer* container, Int32)
{
	if (message != MESSAGE_COMMAND || container == nullptr)
		return answer;
	const containers::ContainerRecord* record = containers::RecordOf(container);
	const Int32 kind = record->id;
	const Int32 command = Int32Of(record, kind);
	std::unique_lock lock(hostui::state().mutex);
	if (kind == COMMAND_RUN)
	{
		hostui::state().runs.push_back(hostui::CommandRun{command, Int32Of(record, COMMAND_SUBID)});
		return answer;
	}
	auto found = hostui::state().commands.find(command);
	if (found == hostui::state().commands.end())
		return answer;
	const hostui::HostCommand offered = found->second;
	lock.unlock();
	switch (kind)
	{
		case COMMAND_NAME:
			containers::MakeStringValue(containers::RecordOf(answer), offered.name);
			break;
		case COMMAND_HELP:
			containers::MakeStringValue(containers::RecordOf(answer), offered.help);
			break;
		case COMMAND_ENABLED:
			AnswerInt32(answer, offered.enabled ? 1 : 0);
			break;
		case COMMAND_CHECKED:
			AnswerInt32(answer, offered.checked ? 1 : 0);
			break;
		default:
			break;
	}
	return answer;
}

} // namespace

void RegisterHostUiEntries()
{
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, Print, Print);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, ShowMessageBox, ShowMessageBox);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, ClearStatusBar, ClearStatusBar);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SetStatusBarPercent, SetStatusBarPercent);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SetStatusBarText, SetStatusBarText);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, EventAdd, EventAdd);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, Entry216, CommandsAvailable);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SendMessageContainer, SendMessageContainer);
}

} // namespace standin
