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
	std::vector<StatusCall> statusCalls;
	std::deque<int> answers;
	std::vector<MessageBoxShown> boxes;
	std::vector<int> events;
	std::vector<std::string> urls;
	std::map<int, HostCommand> commands;
	std::vector<CommandRun> runs;
	bool commandsAvailable = true;
	std::vector<int> interactionStates;
	std::vector<InteractionStart> interactionStarts;
	std::vector<ValueRangeError> rangeErrors;
	int escapeFrom = 0; // the keyboard query from which ESC is held; 0: never
	int keyboardQueries = 0;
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

std::vector<StatusCall> StatusCalls()
{
	std::lock_guard lock(state().mutex);
	return state().statusCalls;
}

void ScriptMessageBoxAnswers(std::vector<int> answers)
{
	std::lock_guard lock(state().mutex);
	state().answers.assign(answers.begin(), answers.end());
}

int DropMessageBoxAnswers()
{
	std::lock_guard lock(state().mutex);
	const int left = static_cast<int>(state().answers.size());
	state().answers.clear();
	return left;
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

std::vector<std::string> OpenedUrls()
{
	std::lock_guard lock(state().mutex);
	return state().urls;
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

std::vector<int> InteractionStates()
{
	std::lock_guard lock(state().mutex);
	return state().interactionStates;
}

std::vector<InteractionStart> InteractionStarts()
{
	std::lock_guard lock(state().mutex);
	return state().interactionStarts;
}

void RecordValueRangeError(const ValueRangeError& error)
{
	trace::Log("host: value out of range (check %d, %g .. %g, format %d)", error.range, error.minimum, error.maximum,
			   error.format);
	std::lock_guard lock(state().mutex);
	state().rangeErrors.push_back(error);
}

std::vector<ValueRangeError> ValueRangeErrors()
{
	std::lock_guard lock(state().mutex);
	return state().rangeErrors;
}

void HoldEscapeFrom(int n)
{
	std::lock_guard lock(state().mutex);
	state().escapeFrom = n > 0 ? state().keyboardQueries + n : 0;
}

int KeyboardQueries()
{
	std::lock_guard lock(state().mutex);
	return state().keyboardQueries;
}

std::string PairText(int first, int second)
{
	return std::to_string(first) + ":" + std::to_string(second);
}

void Reset()
{
	std::lock_guard lock(state().mutex);
	state().interactionStates.clear();
	state().interactionStarts.clear();
	state().rangeErrors.clear();
	state().escapeFrom = 0;
	state().keyboardQueries = 0;
	state().statusBar = {};
	state().statusCalls.clear();
	state().answers.clear();
	state().boxes.clear();
	state().events.clear();
	state().urls.clear();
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
void WriteToConsole(const std::string& text)
{
	using ConsoleOutput = void (*)(const Char*, const SourceLocation&);
	const auto& system = HostInterfaces().at(hostif::System::ID);
	const auto output = reinterpret_cast<ConsoleOutput>(system.functions.at(hostif::System::SLOT_ConsoleOutput));
	output(text.c_str(), SourceLocation{nullptr, 0, nullptr});
}

void Print(const String* text)
{
	WriteToConsole(TextOfValue(text) + "\n");
}

// The debug output of the bridge-only generations, to the same console: a C format and its one argument. Their
// console passes "%s" and a piece of a report, the pieces making up the line between them, so a piece is written as
// it comes. Only %s and %% are converted; any other conversion is written as it stands, so that a format never
// reads an argument that is not there.
void DebugOut(const Char* format, const Char* text)
{
	if (format == nullptr)
		return;
	std::string written;
	for (const Char* c = format; *c != 0; ++c)
	{
		if (c[0] == '%' && c[1] == 's')
		{
			written += text != nullptr ? text : "(null)";
			++c;
		}
		else if (c[0] == '%' && c[1] == '%')
		{
			written += '%';
			++c;
		}
		else
			written += *c;
	}
	WriteToConsole(written);
}

// The stand-in opens no browser: it keeps the address for the run's record.
void OpenUrl(const String* url)
{
	std::string text = TextOfValue(url);
	trace::Log("host: open %s", text.c_str());
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().urls.push_back(std::move(text));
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

void SetInteractionState(Int32 interaction)
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().interactionStates.push_back(interaction);
}

void NotifyInteractionStart(Int32 kind, Bool first, Bool second)
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().interactionStarts.push_back(hostui::InteractionStart{kind, first, second});
}


// The keyboard's state holds the key held under INPUT_CHANNEL; the host knows no other device. The first argument
// is the host's own and passes unread.
Bool GetInputState(Int32, Int32 device, BaseContainer* result)
{
	if (device != INPUT_DEVICE_KEYBOARD || result == nullptr)
		return false;
	Int32 key = 0;
	{
		std::lock_guard lock(hostui::state().mutex);
		const int query = ++hostui::state().keyboardQueries;
		if (hostui::state().escapeFrom != 0 && query >= hostui::state().escapeFrom)
			key = KEY_ESC;
	}
	const containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<UInt32>(key)};
	return containers::SetValue(containers::RecordOf(result), INPUT_CHANNEL, &value);
}

// Without memory for the text the result is left empty.
String* PairToString(String* result, Int32 first, Int32 second)
{
	StringObject*& slot = result->ObjectSlot();
	StringObject* old = slot;
	slot = MakeString(hostui::PairText(first, second));
	if (old != nullptr)
		ReleaseString(old);
	return result;
}

void ClearStatusBar()
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().statusBar = {};
	hostui::state().statusCalls.push_back({hostui::StatusCall::CLEAR, {}, {}});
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
	hostui::state().statusCalls.push_back({hostui::StatusCall::TEXT, line, {}});
}

// The 19000 general entry after the status-bar text's: the stand-in only records its arguments and answers 0.
Int StatusBarEntryAfterText(Int first, Int second, Int third)
{
	std::lock_guard lock(hostui::state().mutex);
	hostui::state().statusCalls.push_back({hostui::StatusCall::ENTRY_AFTER_TEXT, {}, {first, second, third}});
	return 0;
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
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, DebugOut, DebugOut);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, OpenUrl, OpenUrl);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, ShowMessageBox, ShowMessageBox);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SetInteractionState, SetInteractionState);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, NotifyInteractionStart, NotifyInteractionStart);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetInputState, GetInputState);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, PairToString, PairToString);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, ClearStatusBar, ClearStatusBar);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SetStatusBarPercent, SetStatusBarPercent);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SetStatusBarText, SetStatusBarText);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(19000, GeneralFunctions, Entry29, StatusBarEntryAfterText);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, EventAdd, EventAdd);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, Entry216, CommandsAvailable);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SendMessageContainer, SendMessageContainer);
}

} // namespace standin
