// What the host shows the user: the console print of the general table, the status bar, message boxes, the updates
// a plug-in queues, the host's commands with the message that names, tests and runs them, the interaction state and
// value-range reports of dialogs, the keyboard's state, and the text of value pairs. Tests read what was shown and
// script what the user answers and presses.
#pragma once

#include <string>
#include <vector>

namespace standin::hostui
{

struct StatusBar
{
	std::string text;
	int percent = -1; // -1: no progress shown
};
StatusBar CurrentStatusBar();
// Every status-bar call since the last reset, in order: a text set, a clear, or the call of the general entry that
// follows the text's in the 19000 table, with its three arguments.
struct StatusCall
{
	enum Kind
	{
		TEXT,
		CLEAR,
		ENTRY_AFTER_TEXT
	} kind = TEXT;
	std::string text;
	long long arguments[3] = {};
};
std::vector<StatusCall> StatusCalls();

struct MessageBoxShown
{
	std::string text;
	int type = 0;
	int answer = 0;
};
// The buttons the user presses in the next message boxes, in order (GEMB_R values). A box without a scripted answer
// is answered with its first button.
void ScriptMessageBoxAnswers(std::vector<int> answers);
std::vector<MessageBoxShown> MessageBoxes();
// The scripted answers no box has taken yet; they are forgotten.
int DropMessageBoxAnswers();

// The flags of every update queued with EventAdd, in order.
std::vector<int> Events();

// The addresses handed to OpenUrl, in order; the stand-in opens nothing.
std::vector<std::string> OpenedUrls();

// Commands the host offers, by id, and those a plug-in ran through the command message.
struct HostCommand
{
	std::string name;
	std::string help;
	bool enabled = true;
	bool checked = false;
};
void AddCommand(int id, HostCommand command);
struct CommandRun
{
	int command = 0;
	int subId = 0;
};
std::vector<CommandRun> CommandsRun();
// Whether the host takes command messages now (what general entry 216 answers); true unless a test says otherwise.
void SetCommandsAvailable(bool available);

// The interaction states plug-ins set, in order; the interaction starts they announced, with the entry's three
// values; the value-range errors they reported.
std::vector<int> InteractionStates();
struct InteractionStart
{
	int kind = 0;
	bool first = false;
	bool second = false;
};
std::vector<InteractionStart> InteractionStarts();
struct ValueRangeError
{
	int range = 0;
	double minimum = 0.0;
	double maximum = 0.0;
	int format = 0;
};
std::vector<ValueRangeError> ValueRangeErrors();
// Keeps a range error the host showed (the dialogs area shows them, as part of a dialog's run).
void RecordValueRangeError(const ValueRangeError& error);

// From the n-th query of the keyboard's state on (1: the next query) the user holds ESC; before that, and with 0,
// no key. The host answers only for the keyboard.
void HoldEscapeFrom(int n);
// Queries of the keyboard's state so far.
int KeyboardQueries();

// The host's text for a pair of values: "first:second".
std::string PairText(int first, int second);

// Clears the status bar, the scripted answers and keys, the commands and the logs.
void Reset();

} // namespace standin::hostui
