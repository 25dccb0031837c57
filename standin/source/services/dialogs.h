// The host's dialog windows. A window is made for a plug-in's dialog object and reports to the callback it was made
// with; its layout calls (elements, groups, title, buttons, focus) grow a tree of elements, element messages set an
// element's value and the getters read it back. Opening sends the window its build and fill messages, and starts its
// user areas (userareas.h); a modal window then runs on the calling thread (the GUI thread) until it closes, driven by
// the actions a test scripted: the user sets an element's value, presses a button, uses a user area, lets timers fire
// at the interval the dialog asked for, or closes the window; before each action the GUI thread runs the jobs queued
// for it (jobs.h). Time is simulated: the threads started while the window runs keep to its clock (threads.h), so a
// timer fires once their work has come as far as the new time allows, and nothing waits in real time. The user may
// also wait for a window that closes when other threads are done: the GUI thread then runs their jobs as they come,
// the threads running freely, for a few seconds of real time at most. Closing asks the dialog first. Every message
// sent to a dialog is recorded with its answer, beside the host's other answers to the user (range errors, user areas
// attached; what an area is sent and draws is logged by userareas.h).
//
// Windows and elements are blocks of the host allocator, so a test can refuse one. A handle the host did not make is
// answered as a failure, never looked behind.
#pragma once

#include "userareas.h"

#include <string>
#include <vector>

namespace standin::dialogs
{

// What the user does in a modal window, in order.
struct Action
{
	enum class Kind
	{
		SET_INT,   // types a whole number into an element, which then reports a command
		SET_FLOAT, // types a number
		SET_TEXT,  // types a text
		PRESS,	   // presses a button: the element reports a command
		TIMERS,	   // `count` timer intervals pass
		CLOSE,	   // closes the window with its close box
		INPUT,	   // uses the pointer or the keyboard inside the user area of an element
		WAIT,	   // waits until the window closes, running the GUI thread's jobs, for WAIT_LIMIT_MS at most
	};
	Kind kind;
	int element = 0;
	long long integer = 0; // the number typed, or the count of intervals
	double number = 0.0;
	std::string text;
	userareas::Input input{0, 0};
};
Action SetInt(int element, int value);
Action SetFloat(int element, double value);
Action SetText(int element, std::string text);
Action Press(int button);
Action Timers(int count);
Action CloseWindow();
Action AreaInput(int element, userareas::Input input);
Action Wait();

// The real time a wait lasts at most; the window is then still open and the next action follows.
inline constexpr int WAIT_LIMIT_MS = 5000;

// The actions of the next modal windows, taken in order; a modal window still open when they run out is destroyed
// (that is recorded).
void ScriptActions(std::vector<Action> actions);
// The first action the host refused since the script was given, as "dialog action N: why" (typing into or pressing
// an element the window does not have), or empty; it is forgotten. A refused action destroys its window and drops
// the rest of the script.
std::string TakeRefusal();

// Every message sent to a dialog as "<id> [<element>] -> <answer>" (four-letter ids as text), and the host's other
// answers ("range error ...", "user area ..."), in order.
std::vector<std::string> Log();
void ClearLog();

// The window's element tree, one element a line, indented by group, with each element's value: the last message that
// set it, or what the user typed. Empty for a handle the host did not make.
std::string Tree(const void* window);
// The last value message an element received, as "<id> key=value ...", or empty.
std::string LastValueMessage(const void* window, int element);
// Places an element (a new element has its initial size at 0, 0).
void SetElementRect(const void* window, int element, int x, int y, int width, int height);

// What a modal window showed by the time its run ended: its type and title, its element tree (as Tree prints it),
// the log lines of its run from the build message on, what each timer message had it show (the value messages its
// elements received while it was handled, as "#<element> <message>"), and its result. A modal dialog closes its own window when it
// is done: on OK once the command passed its checks, or when its work ends (a progress dialog's closing job); on
// cancel (element 2) it closes it too, with false. So the result is true when the dialog closed the window itself,
// other than while handling cancel; false for cancel, the close box, and a window the host destroyed.
struct ModalRun
{
	int type = 0;
	std::string title;
	std::string tree;
	std::vector<std::string> messages;
	std::vector<std::vector<std::string>> timers;
	bool result = false;
};
// The modal runs ended since last asked, in order; they are forgotten.
std::vector<ModalRun> TakeModalRuns();
// The actions scripted and not yet taken; they are forgotten.
int DropActions();

// Where an element lies in screen space (the window's place plus the element's); false for an element the window
// does not have.
bool ElementOrigin(const void* window, int element, int& x, int& y);

// The windows alive, in the order they were made.
std::vector<const void*> Windows();

// A message id as the log shows it: four letters when it is one, else the number.
std::string FourLetters(int id);

// Forgets the script and the log, and frees windows a test left.
void Reset();

} // namespace standin::dialogs
