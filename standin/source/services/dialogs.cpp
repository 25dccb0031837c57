#include "dialogs.h"

#include "hostui.h"
#include "jobs.h"
#include "threads.h"
#include "userareas.h"

#include "containers.h"
#include "hld_dialog.h"
#include "hld_vector.h"
#include "hoststrings.h"
#include "memory.h"
#include "tables.h"
#include "trace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <thread>
#include <utility>

namespace standin
{

using namespace ostrid;
using containers::ContainerRecord;
using containers::ValueRecord;

namespace
{

using namespace hld::dialog;

// Layout kinds of entry 34 by what the host does with them.
constexpr Int32 KIND_CHILD = 17;
constexpr Int32 KIND_FREE_CHILDREN = 18;
constexpr Int32 KIND_BUTTONS = 19;
constexpr Int32 KIND_TITLE = 20;
constexpr Int32 KIND_IDS = 24;
constexpr Int32 KIND_ACTIVATE = 26;
constexpr Int32 KIND_CHECK_CLOSE = 32;
constexpr Int32 CREATOR_KINDS[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 39, 41, 42, 44, 50, 58, 62};
// Creators that answer a Bool instead of the element.
constexpr Int32 BOOL_CREATOR_KINDS[] = {46, 47, 51};
// Commands on an element: true when the element exists.
constexpr Int32 ELEMENT_KINDS[] = {25, 34, 49, 53, 56, 57, 60, 61, 64, 66};
// Commands that change nothing the stand-in plays: true.
constexpr Int32 ACCEPTED_KINDS[] = {27, 28, 29, 30, 35, 38, 40, 43, 45, 48, 52, 54, 59};

constexpr SourceLocation WINDOW_LOCATION{"stand-in dialog window", 0, nullptr};
constexpr SourceLocation ELEMENT_LOCATION{"stand-in dialog element", 0, nullptr};

template <size_t N>
bool OneOf(const Int32 (&kinds)[N], Int32 kind)
{
	return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

struct Element
{
	Int32 kind = 0; // 0 for a group
	Int32 id = 0;
	std::string name;
	Int32 flags = 0;
	Int32 width = 0;
	Int32 height = 0;
	Int32 extra = 0;
	Int32 columns = 0;
	Int32 rows = 0;
	Int32 groupFlags = 0;
	Int32 customGui = 0;
	Int32 x = 0;
	Int32 y = 0;
	std::vector<Element*> children;
	std::vector<std::pair<std::string, Int32>> entries; // a list element's children
	bool hasValue = false;
	Int32 integer = 0;
	Float64 number = 0.0;
	std::string text;
	bool hasColor = false;
	Vector64 color;
	Float64 brightness = 0.0;
	std::string shown;		 // the value as the tree prints it
	std::string lastMessage; // the last value message, rendered
};

struct Window
{
	hld::DialogMessageCallback callback = nullptr;
	void* object = nullptr;
	bool open = false;
	bool modal = false;
	Int32 type = 0;
	Int32 x = 0;
	Int32 y = 0;
	Int32 pluginId = 0;
	Int32 subId = 0;
	std::string title;
	Int32 focus = -1;
	Int32 timer = 0;
	Int32 command = -1;		   // the element whose command the dialog is handling, or -1
	bool closedItself = false; // the dialog closed the window (entry 24), not the user's close box or the host
	Int32 closedDuring = -1;   // the command during which it did, or -1
	long long clock = 0;	   // simulated milliseconds since the window opened
	bool inTimer = false;	   // a timer message is being handled
	std::vector<std::vector<std::string>> timerValues; // the value messages each timer message brought
	Element* root = nullptr;
	std::vector<Element*> groups; // the open groups, the root first
	std::vector<Element*> all;	  // every element but the root, in the order made
};

// All of it runs on the GUI thread, and dialogs call back into the host while it sends them messages: no lock.
struct State
{
	std::vector<Window*> windows;
	std::deque<dialogs::Action> script;
	int taken = 0;		 // actions of the script taken so far
	std::string refusal; // the first action the host refused, as "dialog action N: why"
	std::vector<std::string> log;
	std::vector<dialogs::ModalRun> modalRuns;
};

State& state()
{
	static State* s = new State;
	return *s;
}

void Record(std::string line)
{
	trace::Log("host: dialog %s", line.c_str());
	state().log.push_back(std::move(line));
}

std::string IdText(Int32 id)
{
	const char c[4] = {char(UInt32(id) >> 24), char(UInt32(id) >> 16), char(UInt32(id) >> 8), char(id)};
	const bool letters = std::all_of(std::begin(c), std::end(c), [](char ch) { return ch > 0x20 && ch < 0x7f; });
	return letters ? std::string(c, 4) : std::to_string(id);
}

std::string NumberText(Float64 value)
{
	char buffer[40];
	std::snprintf(buffer, sizeof(buffer), "%.17g", value);
	return buffer;
}

Float64 FloatOf(const ValueRecord* value)
{
	Float64 number = 0.0;
	std::memcpy(&number, &value->payload, sizeof(number));
	return number;
}

Int32 Int32Of(const ValueRecord* value)
{
	return static_cast<Int32>(static_cast<UInt32>(value->payload));
}

std::string ValueText(const ValueRecord* value)
{
	switch (value->type)
	{
		case containers::VALUE_INT32:
			return IdText(Int32Of(value));
		case containers::VALUE_FLOAT:
			return NumberText(FloatOf(value));
		case containers::VALUE_INT64:
			return std::to_string(static_cast<Int64>(value->payload));
		case containers::VALUE_STRING:
			return "\"" + TextOf(reinterpret_cast<const StringObject*>(static_cast<uintptr_t>(value->payload))) + "\"";
		case containers::VALUE_VECTOR:
		{
			const auto* v = reinterpret_cast<const containers::VectorRecord*>(static_cast<uintptr_t>(value->payload));
			return "(" + NumberText(v->x) + ", " + NumberText(v->y) + ", " + NumberText(v->z) + ")";
		}
		default:
			return "<type " + std::to_string(value->type) + ">";
	}
}

std::string MessageText(const ContainerRecord* msg)
{
	std::string text = IdText(msg->id);
	for (const auto& [id, value] : containers::EntriesOf(msg))
		text += " " + IdText(id) + "=" + ValueText(value);
	return text;
}

const ValueRecord* Entry(const ContainerRecord* msg, Int32 id, Int32 type)
{
	const ValueRecord* value = containers::FindValue(msg, id);
	return value != nullptr && value->type == type ? value : nullptr;
}

std::string TextOfName(const String* name)
{
	return name != nullptr ? TextOf(name->Object()) : std::string();
}

// ---- windows and elements ----

Window* WindowOf(const void* handle)
{
	for (Window* window : state().windows)
		if (window == handle)
			return window;
	return nullptr;
}

bool Live(const Window* window)
{
	return std::find(state().windows.begin(), state().windows.end(), window) != state().windows.end();
}

Element* NewElement()
{
	void* block = memory::Allocate(sizeof(Element), false, &ELEMENT_LOCATION);
	return block != nullptr ? new (block) Element : nullptr;
}

void DeleteElement(Element* element)
{
	element->~Element();
	memory::Release(element);
}

void ClearTree(Window* window)
{
	for (Element* element : window->all)
		DeleteElement(element);
	window->all.clear();
	window->root->children.clear();
	window->groups.assign(1, window->root);
	window->focus = -1;
}

void DeleteWindow(Window* window)
{
	userareas::WindowFreed(window);
	ClearTree(window);
	DeleteElement(window->root);
	window->~Window();
	memory::Release(window);
}

// An element by its pointer (one of this window's), else by its id; null when the window has no such element.
Element* ElementOf(Window* window, Int32 id, const void* pointer)
{
	if (window == nullptr)
		return nullptr;
	for (Element* element : window->all)
		if (pointer != nullptr ? element == pointer : element->id == id && element->kind != 0)
			return element;
	if (pointer == nullptr)
		for (Element* element : window->all)
			if (element->id == id)
				return element;
	return nullptr;
}

// A new element in the innermost open group; null when memory is short.
Element* AddElement(Window* window, Int32 kind, Int32 id)
{
	Element* element = NewElement();
	if (element == nullptr)
	{
		Record("element " + std::to_string(kind) + " #" + std::to_string(id) + " refused: no memory");
		return nullptr;
	}
	element->kind = kind;
	element->id = id;
	window->groups.back()->children.push_back(element);
	window->all.push_back(element);
	return element;
}

// ---- messages to the dialog ----

// Sends the window's dialog a message and records it with the answer. The dialog may free its window meanwhile.
Int32 Send(Window* window, Int32 id, Int32 element = -1)
{
	ContainerRecord msg{};
	containers::ConstructContainer(&msg, id);
	if (element >= 0)
	{
		const ValueRecord value{containers::VALUE_INT32, 0, static_cast<UInt32>(element)};
		containers::SetValue(&msg, ELEMENT_ID, &value);
	}
	const hld::DialogMessageCallback callback = window->callback;
	const Int32 handling = window->command;
	if (id == MSG_COMMAND)
		window->command = element;
	const Int32 answer = callback(window, nullptr, reinterpret_cast<const BaseContainer*>(&msg));
	if (Live(window))
		window->command = handling;
	containers::FlushContainer(&msg);
	Record(IdText(id) + (element >= 0 ? " " + std::to_string(element) : std::string()) + " -> "
		   + std::to_string(answer));
	return answer;
}

void Destroy(Window* window)
{
	window->open = false;
	Send(window, MSG_DESTROY);
}

// The dialog is asked first; unless it keeps the window open, it is destroyed. True when it closed.
bool CloseAsked(Window* window, Int32 question)
{
	if (!window->open)
		return false;
	const Int32 keep = Send(window, question);
	if (!Live(window))
		return true;
	if (keep != 0 || !window->open)
		return !window->open;
	Destroy(window);
	return true;
}

// An action the user cannot take in this window: the script is wrong, so the rest of it is dropped and the window
// destroyed; the first refusal is kept for the caller.
void Refuse(Window* window, const std::string& why)
{
	Record(why);
	if (state().refusal.empty())
		state().refusal = "dialog action " + std::to_string(state().taken) + ": " + why;
	state().script.clear();
	Destroy(window);
}

// What the user types into an element: its value, and the element reports a command.
void Type(Window* window, const dialogs::Action& action)
{
	Element* element = ElementOf(window, action.element, nullptr);
	if (element == nullptr)
	{
		Refuse(window, "no element #" + std::to_string(action.element) + " to type into");
		return;
	}
	element->hasValue = true;
	if (action.kind == dialogs::Action::Kind::SET_TEXT)
	{
		element->text = action.text;
		element->shown = "typed \"" + action.text + "\"";
	}
	else
	{
		const Float64 number = action.kind == dialogs::Action::Kind::SET_INT ? Float64(action.integer) : action.number;
		element->number = number;
		element->integer = static_cast<Int32>(action.integer);
		if (action.kind == dialogs::Action::Kind::SET_FLOAT)
			element->integer = std::isfinite(number) && std::fabs(number) < 2147483648.0 ? Int32(number) : 0;
		element->shown = "typed " + NumberText(number);
	}
	Send(window, MSG_COMMAND, action.element);
}

// Runs the GUI thread's jobs as other threads queue them until the window closes, or until the limit passes; the
// threads' work meanwhile is not held to the clock.
void Wait(Window* window)
{
	jobs::RunFreely(true);
	const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(dialogs::WAIT_LIMIT_MS);
	while (Live(window) && window->open)
	{
		// The limit holds even against jobs that keep queueing others.
		if (std::chrono::steady_clock::now() >= limit)
		{
			Record("waited " + std::to_string(dialogs::WAIT_LIMIT_MS) + " ms: the window is still open");
			break;
		}
		if (jobs::Pump() == 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	jobs::RunFreely(false);
}

// A button the user can press: an element of the window other than a group, or one of the dialog's buttons (OK and
// cancel, as its button group's flags give them).
bool Pressable(Window* window, Int32 id)
{
	for (const Element* element : window->all)
	{
		if (element->kind == KIND_BUTTONS)
		{
			if ((id == COMMAND_OK || id == COMMAND_CANCEL) && (element->flags & id) != 0)
				return true;
		}
		else if (element->kind != 0 && element->id == id)
			return true;
	}
	return false;
}

void Perform(Window* window, const dialogs::Action& action)
{
	switch (action.kind)
	{
		case dialogs::Action::Kind::SET_INT:
		case dialogs::Action::Kind::SET_FLOAT:
		case dialogs::Action::Kind::SET_TEXT:
			Type(window, action);
			return;
		case dialogs::Action::Kind::PRESS:
			if (Pressable(window, action.element))
				Send(window, MSG_COMMAND, action.element);
			else
				Refuse(window, "no element #" + std::to_string(action.element) + " to press");
			return;
		case dialogs::Action::Kind::TIMERS:
			for (long long i = 0; i < action.integer && Live(window) && window->open; ++i)
			{
				if (window->timer <= 0)
				{
					Record("no timer");
					return;
				}
				// The threads' work reaches the new time before the timer reads it.
				window->clock += window->timer;
				if (!jobs::PassTime(window->timer))
					Record("a thread neither ended nor polled its break: the timer fires");
				if (!Live(window) || !window->open)
					return;
				window->timerValues.emplace_back();
				window->inTimer = true;
				Send(window, MSG_TIMER);
				if (Live(window))
					window->inTimer = false;
			}
			return;
		case dialogs::Action::Kind::CLOSE:
			CloseAsked(window, MSG_CHECKCLOSE);
			return;
		case dialogs::Action::Kind::INPUT:
			if (void* area = userareas::AreaOf(window, action.element))
				userareas::SendInput(area, action.input);
			else
				Record("no user area at #" + std::to_string(action.element));
			return;
		case dialogs::Action::Kind::WAIT:
			Wait(window);
			return;
	}
}

// The modal loop: the scripted actions until the window closes. Between them the GUI thread runs the jobs other
// threads queued for it, as a host's event loop does.
void RunModal(Window* window)
{
	while (Live(window) && window->open)
	{
		jobs::Pump();
		if (!Live(window) || !window->open)
			return;
		if (state().script.empty())
		{
			Record("no more actions: the window is destroyed");
			Destroy(window);
			return;
		}
		const dialogs::Action action = state().script.front();
		state().script.pop_front();
		++state().taken;
		Perform(window, action);
	}
}

// ---- value messages ----

bool ApplyValue(Element* element, const ContainerRecord* msg)
{
	const Int32 id = msg->id;
	switch (id)
	{
		case SET_INT:
			if (const ValueRecord* value = Entry(msg, VALUE, containers::VALUE_INT32))
			{
				element->integer = Int32Of(value);
				element->number = element->integer;
			}
			break;
		case SET_FLOAT:
			if (const ValueRecord* value = Entry(msg, VALUE, containers::VALUE_FLOAT))
			{
				element->number = FloatOf(value);
				element->integer = std::isfinite(element->number) && std::fabs(element->number) < 2147483648.0
									   ? Int32(element->number)
									   : 0;
			}
			break;
		case SET_STRING:
			if (const ValueRecord* value = Entry(msg, SET_STRING, containers::VALUE_STRING))
				element->text = TextOf(reinterpret_cast<const StringObject*>(static_cast<uintptr_t>(value->payload)));
			break;
		case SET_SINGLE:
			if (const ValueRecord* value = Entry(msg, 1, containers::VALUE_INT32))
				element->integer = Int32Of(value);
			break;
		case SET_PAIR:
		case STATE_ON:
		case STATE_OFF:
		case PROGRESS:
			break;
		default:
			Record("element #" + std::to_string(element->id) + " does not take " + MessageText(msg));
			return false;
	}
	element->hasValue = true;
	element->lastMessage = MessageText(msg);
	element->shown = element->lastMessage;
	return true;
}

// ---- DialogFunctions ----

void* Alloc(hld::DialogMessageCallback callback, void* object)
{
	if (callback == nullptr)
		return nullptr;
	void* block = memory::Allocate(sizeof(Window), false, &WINDOW_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* window = new (block) Window;
	window->root = NewElement();
	if (window->root == nullptr)
	{
		window->~Window();
		memory::Release(window);
		return nullptr;
	}
	window->callback = callback;
	window->object = object;
	window->groups.assign(1, window->root);
	state().windows.push_back(window);
	return window;
}

void Free(void* handle)
{
	Window* window = WindowOf(handle);
	if (window == nullptr)
	{
		if (handle != nullptr)
			Record("free of a window the host did not make");
		return;
	}
	std::erase(state().windows, window);
	DeleteWindow(window);
}

void* GetObject(void* handle)
{
	Window* window = WindowOf(handle);
	return window != nullptr ? window->object : nullptr;
}

Bool Close(void* handle)
{
	Window* window = WindowOf(handle);
	if (window == nullptr)
		return false;
	const Int32 handling = window->command;
	const bool closed = CloseAsked(window, MSG_ASKCLOSE);
	if (closed && Live(window))
	{
		window->closedItself = true;
		window->closedDuring = handling;
	}
	return closed;
}

void SetTimer(void* handle, Int32 milliseconds)
{
	if (Window* window = WindowOf(handle))
		window->timer = milliseconds;
}

Bool SetColorField(void* handle, Int32 id, const Vector64* color, Float64 brightness, Float64, Int32)
{
	Element* element = ElementOf(WindowOf(handle), id, nullptr);
	if (element == nullptr || color == nullptr)
		return false;
	element->hasColor = true;
	element->color = *color;
	element->brightness = brightness;
	element->shown = "colour " + NumberText(color->x) + " " + NumberText(color->y) + " " + NumberText(color->z)
					 + " brightness " + NumberText(brightness);
	return true;
}

// The element whose value a getter reads: one that holds a value.
Element* ValueElement(void* handle, Int32 id, void* pointer)
{
	Element* element = ElementOf(WindowOf(handle), id, pointer);
	return element != nullptr && element->hasValue ? element : nullptr;
}

Bool GetInt32(void* handle, Int32 id, Int32* value, void* pointer)
{
	Element* element = ValueElement(handle, id, pointer);
	if (element == nullptr || value == nullptr)
		return false;
	*value = element->integer;
	return true;
}

Bool GetFloat(void* handle, Int32 id, Float64* value, void* pointer)
{
	Element* element = ValueElement(handle, id, pointer);
	if (element == nullptr || value == nullptr)
		return false;
	*value = element->number;
	return true;
}

Bool GetString(void* handle, Int32 id, String* value, void* pointer)
{
	Element* element = ValueElement(handle, id, pointer);
	if (element == nullptr || value == nullptr)
		return false;
	StringObject* text = MakeString(element->text);
	if (text == nullptr)
		return false;
	StringObject*& slot = value->ObjectSlot();
	const StringObject* old = slot;
	slot = text;
	if (old != nullptr)
		ReleaseString(old);
	return true;
}

Bool GetColor(void* handle, Int32 id, Vector64* color, Float64* brightness, void* pointer)
{
	Element* element = ElementOf(WindowOf(handle), id, pointer);
	if (element == nullptr || !element->hasColor || color == nullptr || brightness == nullptr)
		return false;
	*color = element->color;
	*brightness = element->brightness;
	return true;
}

Bool GroupEnd(void* handle)
{
	Window* window = WindowOf(handle);
	if (window == nullptr || window->groups.size() < 2)
		return false;
	window->groups.pop_back();
	return true;
}

Bool ScreenToLocal(void* handle, Int32* x, Int32* y)
{
	Window* window = WindowOf(handle);
	if (window == nullptr || x == nullptr || y == nullptr)
		return false;
	*x -= std::max(window->x, 0);
	*y -= std::max(window->y, 0);
	return true;
}

Bool GetElementRect(void* handle, Int32 id, Int32* x, Int32* y, Int32* width, Int32* height, void* pointer)
{
	Element* element = ElementOf(WindowOf(handle), id, pointer);
	if (element == nullptr || x == nullptr || y == nullptr || width == nullptr || height == nullptr)
		return false;
	*x = element->x;
	*y = element->y;
	*width = element->width;
	*height = element->height;
	return true;
}

void SendResult(void* handle, const BaseContainer* result)
{
	if (WindowOf(handle) != nullptr && result != nullptr)
		Record("result " + MessageText(containers::RecordOf(result)));
}

// A window of its own is no element of another dialog.
Int32 GetElementId(void*)
{
	return 0;
}

Int Layout(void* handle, Int32 kind, Int32 id, const String* name, Int32 flags, Int32 width, Int32 height, Int32 extra,
		   const BaseContainer* settings, void* pointer)
{
	Window* window = WindowOf(handle);
	if (window == nullptr)
		return 0;
	if (OneOf(CREATOR_KINDS, kind) || OneOf(BOOL_CREATOR_KINDS, kind) || kind == KIND_BUTTONS)
	{
		Element* element = AddElement(window, kind, id);
		if (element == nullptr)
			return 0;
		element->name = TextOfName(name);
		element->flags = flags;
		element->width = width;
		element->height = height;
		element->extra = extra;
		if (settings != nullptr)
			if (const ValueRecord* type =
					Entry(containers::RecordOf(settings), CUSTOMGUI_TYPE, containers::VALUE_INT32))
				element->customGui = Int32Of(type);
		return OneOf(CREATOR_KINDS, kind) ? reinterpret_cast<Int>(element) : 1;
	}
	switch (kind)
	{
		case KIND_TITLE:
			window->title = TextOfName(name);
			return 1;
		case KIND_IDS:
			window->pluginId = id;
			window->subId = flags;
			return 1;
		case KIND_CHECK_CLOSE:
			return window->open && Send(window, MSG_ASKCLOSE) == 0;
		default:
			break;
	}
	Element* element = ElementOf(window, id, pointer);
	switch (kind)
	{
		case KIND_CHILD:
			if (element == nullptr)
				return 0;
			element->entries.emplace_back(TextOfName(name), extra);
			return 1;
		case KIND_FREE_CHILDREN:
			if (element == nullptr)
				return 0;
			element->entries.clear();
			return 1;
		case KIND_ACTIVATE:
			if (element == nullptr)
				return 0;
			window->focus = element->id;
			return 1;
		default:
			break;
	}
	if (OneOf(ELEMENT_KINDS, kind))
		return element != nullptr;
	if (OneOf(ACCEPTED_KINDS, kind))
		return 1;
	Record("layout kind " + std::to_string(kind) + " is not played");
	return 0;
}

Bool SendParentMessage(void* handle, const BaseContainer* msg, Int)
{
	if (WindowOf(handle) != nullptr && msg != nullptr)
		Record("parent message " + MessageText(containers::RecordOf(msg)) + ": the window has no parent");
	return false;
}

// Builds and fills an opened window, and runs a modal one until it closes. False when the layout failed or the
// dialog freed its window meanwhile.
bool Show(Window* window)
{
	const Int32 built = Send(window, MSG_INIT);
	if (!Live(window))
		return false;
	if (built == 0)
	{
		Record("the layout failed: the window is destroyed");
		Destroy(window);
		return false;
	}
	Send(window, MSG_INITVALUES);
	if (!Live(window))
		return false;
	userareas::Open(window);
	if (!Live(window))
		return false;
	if (window->modal)
		RunModal(window);
	return true;
}

// A value for the layout whose meaning the stand-in does not play: it is recorded, named by its byte offset as the
// rest of the log names entries.
Int Entry19(void* handle, Int32 id)
{
	if (WindowOf(handle) == nullptr)
		return 0;
	Record("entry 152 " + std::to_string(id));
	return 1;
}

// Modal windows run here until they close, and what they showed is kept for TakeModalRuns; the others stay open
// when this returns.
Bool Open(void* handle, Int32 type, Int32, Int32 x, Int32 y, Int32, Int32, Int32)
{
	Window* window = WindowOf(handle);
	if (window == nullptr || window->open)
		return false;
	ClearTree(window);
	window->type = type;
	window->x = x;
	window->y = y;
	window->clock = 0;
	window->timerValues.clear();
	window->closedItself = false;
	window->closedDuring = -1;
	window->modal = type == DLG_TYPE_MODAL || type == DLG_TYPE_MODAL_RESIZEABLE;
	window->open = true;
	const bool modal = window->modal;
	const size_t logFrom = state().log.size();
	// The threads the dialog starts keep to the window's clock while it runs.
	if (modal)
		jobs::BeginPacing();
	const bool shown = Show(window);
	if (!modal)
		return shown;
	jobs::EndPacing();
	// A window its dialog freed during the run leaves its messages only.
	dialogs::ModalRun run;
	run.type = type;
	if (Live(window))
	{
		run.title = window->title;
		run.tree = dialogs::Tree(window);
		run.timers = window->timerValues;
		run.result = window->closedItself && window->closedDuring != COMMAND_CANCEL;
	}
	run.messages.assign(state().log.begin() + static_cast<std::ptrdiff_t>(logFrom), state().log.end());
	state().modalRuns.push_back(std::move(run));
	return shown;
}

// The area starts at the element's size; it is answered only for an element of the window.
void* AttachUserArea(void* handle, Int32 id, void* object, Int32 flags, void* pointer)
{
	Window* window = WindowOf(handle);
	if (window == nullptr)
		return nullptr;
	const std::string asked = "user area for #" + std::to_string(id) + " flags " + std::to_string(flags);
	Element* element = ElementOf(window, id, pointer);
	if (element == nullptr || object == nullptr)
	{
		Record(asked + ": no such element");
		return nullptr;
	}
	void* area =
		userareas::Attach(window, window->callback, element->id, object, flags, element->width, element->height);
	Record(asked + (area != nullptr ? ": attached" : ": refused, no memory"));
	return area;
}

// A message to an element that holds a user area goes to the area; the others set the element's value.
GeData* SendElementMessage(GeData* result, void* handle, Int32 id, const BaseContainer* msg, void* pointer)
{
	Element* element = ElementOf(WindowOf(handle), id, pointer);
	void* area = element != nullptr ? userareas::AreaOf(handle, element->id) : nullptr;
	Int32 taken = 0;
	if (area != nullptr)
		taken = userareas::ElementMessage(area, msg);
	else
		taken = element != nullptr && msg != nullptr && ApplyValue(element, containers::RecordOf(msg));
	if (Window* window = WindowOf(handle); window != nullptr && window->inTimer && taken != 0 && area == nullptr)
		window->timerValues.back().push_back("#" + std::to_string(element->id) + " " + element->lastMessage);
	ValueRecord* answer = containers::RecordOf(result);
	containers::FreeValue(answer);
	*answer = ValueRecord{containers::VALUE_INT32, 0, static_cast<UInt32>(taken)};
	return result;
}

// An embedded dialog gives back what the host keeps for it.
void ReleaseHostPart(void* handle)
{
	if (WindowOf(handle) != nullptr)
		Record("host part released");
}

Bool GroupBegin(void* handle, Int32 id, Int32 flags, Int32 columns, Int32 rows, const String* title, Int32 groupFlags,
				Int32 width, Int32 height)
{
	Window* window = WindowOf(handle);
	if (window == nullptr)
		return false;
	Element* group = AddElement(window, 0, id);
	if (group == nullptr)
		return false;
	group->flags = flags;
	group->columns = columns;
	group->rows = rows;
	group->name = TextOfName(title);
	group->groupFlags = groupFlags;
	group->width = width;
	group->height = height;
	window->groups.push_back(group);
	return true;
}

// ---- GeneralFunctions ----

void ShowValueRangeError(Int32 type, Float64 min, Float64 max, Int32 format)
{
	hostui::RecordValueRangeError({type, min, max, format});
	Record("range error " + std::to_string(type) + " " + NumberText(min) + " " + NumberText(max) + " format "
		   + std::to_string(format));
}

void PrintElement(std::string& out, const Element* element, int depth)
{
	out.append(size_t(depth) * 2, ' ');
	if (element->kind == 0)
		out += "group #" + std::to_string(element->id) + " flags " + std::to_string(element->flags) + " columns "
			   + std::to_string(element->columns) + " rows " + std::to_string(element->rows) + " \"" + element->name
			   + "\"";
	else
	{
		out += "element " + std::to_string(element->kind) + " #" + std::to_string(element->id) + " \"" + element->name
			   + "\" flags " + std::to_string(element->flags);
		if (element->customGui != 0)
			out += " gui " + std::to_string(element->customGui);
		for (const auto& [name, value] : element->entries)
			out += " [\"" + name + "\" " + std::to_string(value) + "]";
		if (!element->shown.empty())
			out += " = " + element->shown;
	}
	out += "\n";
	for (const Element* child : element->children)
		PrintElement(out, child, depth + 1);
}

} // namespace

namespace dialogs
{

Action SetInt(int element, int value)
{
	return {Action::Kind::SET_INT, element, value, 0.0, {}};
}

Action SetFloat(int element, double value)
{
	return {Action::Kind::SET_FLOAT, element, 0, value, {}};
}

Action SetText(int element, std::string text)
{
	return {Action::Kind::SET_TEXT, element, 0, 0.0, std::move(text)};
}

Action Press(int button)
{
	return {Action::Kind::PRESS, button, 0, 0.0, {}};
}

Action Timers(int count)
{
	return {Action::Kind::TIMERS, 0, count, 0.0, {}};
}

std::string FourLetters(int id)
{
	return IdText(id);
}

Action CloseWindow()
{
	return {Action::Kind::CLOSE, 0, 0, 0.0, {}};
}

Action Wait()
{
	return {Action::Kind::WAIT, 0, 0, 0.0, {}};
}

Action AreaInput(int element, userareas::Input input)
{
	return {Action::Kind::INPUT, element, 0, 0.0, {}, input};
}

void ScriptActions(std::vector<Action> actions)
{
	state().script.assign(actions.begin(), actions.end());
	state().taken = 0;
	state().refusal.clear();
}

std::string TakeRefusal()
{
	return std::exchange(state().refusal, {});
}

std::vector<std::string> Log()
{
	return state().log;
}

void ClearLog()
{
	state().log.clear();
}

std::string Tree(const void* handle)
{
	const Window* window = WindowOf(handle);
	if (window == nullptr)
		return {};
	std::string out = "window \"" + window->title + "\"" + (window->open ? " open" : " closed")
					  + (window->modal ? " modal" : "") + " focus " + std::to_string(window->focus) + " timer "
					  + std::to_string(window->timer) + "\n";
	for (const Element* child : window->root->children)
		PrintElement(out, child, 1);
	return out;
}

std::string LastValueMessage(const void* handle, int id)
{
	const Element* element = ElementOf(WindowOf(handle), id, nullptr);
	return element != nullptr ? element->lastMessage : std::string();
}

void SetElementRect(const void* handle, int id, int x, int y, int width, int height)
{
	if (Element* element = ElementOf(WindowOf(handle), id, nullptr))
	{
		element->x = x;
		element->y = y;
		element->width = width;
		element->height = height;
	}
}

std::vector<ModalRun> TakeModalRuns()
{
	return std::exchange(state().modalRuns, {});
}

int DropActions()
{
	const int left = static_cast<int>(state().script.size());
	state().script.clear();
	return left;
}

bool ElementOrigin(const void* handle, int id, int& x, int& y)
{
	Window* window = WindowOf(handle);
	const Element* element = ElementOf(window, id, nullptr);
	if (element == nullptr)
		return false;
	x = std::max(window->x, 0) + element->x;
	y = std::max(window->y, 0) + element->y;
	return true;
}

std::vector<const void*> Windows()
{
	return {state().windows.begin(), state().windows.end()};
}

void Reset()
{
	for (Window* window : state().windows)
		DeleteWindow(window);
	state().windows.clear();
	state().script.clear();
	state().taken = 0;
	state().refusal.clear();
	state().log.clear();
	state().modalRuns.clear();
}

} // namespace dialogs

void RegisterDialogEntries()
{
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetObject, GetObject);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Close, Close);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, SetTimer, SetTimer);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, SetColorField, SetColorField);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetInt32, GetInt32);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetFloat, GetFloat);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetString, GetString);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetColor, GetColor);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Entry19, Entry19);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GroupEnd, GroupEnd);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, ScreenToLocal, ScreenToLocal);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetElementRect, GetElementRect);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, SendResult, SendResult);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GetElementId, GetElementId);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Layout, Layout);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, SendParentMessage, SendParentMessage);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, Open, Open);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, AttachUserArea, AttachUserArea);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, ReleaseHostPart, ReleaseHostPart);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, SendElementMessage, SendElementMessage);
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, GroupBegin, GroupBegin);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, ShowValueRangeError, ShowValueRangeError);
}

} // namespace standin
