// General host functions: registration and plug-in lookup, the host registry, the status bar, the message box, the
// event queue, the host console print, and the byte-order helpers that need no host.
#pragma once

#include "hld_ids.h"
#include "hld_listnode.h"
#include "hld_vector.h"
#include "hldos.h"

// Flags of a host update queued with EventAdd.
enum EVENT : ostrid::Int32
{
	EVENT_NONE = 0,
	EVENT_FORCEREDRAW = 1,
	EVENT_ANIMATE = 2,
	EVENT_NOEXPRESSION = 4,
	EVENT_GLHACK = 8,
	EVENT_CAMERAEXPRESSION = 16,
	EVENT_ENQUEUE_REDRAW = 32,
	EVENT_DONT_OVERWRITE_RENDERING = 64,
};

// A message box: its buttons, combined with an icon and the modifiers.
enum GEMB : ostrid::Int32
{
	GEMB_OK = 0,
	GEMB_OKCANCEL = 1,
	GEMB_ABORTRETRYIGNORE = 2,
	GEMB_YESNOCANCEL = 3,
	GEMB_YESNO = 4,
	GEMB_RETRYCANCEL = 5,
	GEMB_ICONSTOP = 16,
	GEMB_ICONQUESTION = 32,
	GEMB_ICONEXCLAMATION = 48,
	GEMB_ICONASTERISK = 64,
	GEMB_MULTILINE = 128,
	GEMB_FORCEDIALOG = 32768,
};

// The button the user pressed.
enum GEMB_R : ostrid::Int32
{
	GEMB_R_V_UNDEFINED = 0,
	GEMB_R_V_OK = 1,
	GEMB_R_V_CANCEL = 2,
	GEMB_R_V_ABORT = 3,
	GEMB_R_V_RETRY = 4,
	GEMB_R_V_IGNORE = 5,
	GEMB_R_V_YES = 6,
	GEMB_R_V_NO = 7,
};

// One entry of the host registry: an id, a REGISTRYTYPE and a data pointer.
class Registry
{
public:
	Registry() = delete;
	~Registry() = delete;

	// 0, 0 and null when the host cannot read the entry.
	ostrid::Int32 GetId() const;
	ostrid::Int32 GetType() const;
	void* GetData() const;
	// The next entry of the same type, or null.
	Registry* GetNext() const;
};

// A registered plug-in as the host keeps it: a list element, whose data container lives as long as the registration.
class HostPlugin : public BaseList2D
{
public:
	HostPlugin() = delete;
	~HostPlugin() = delete;

	// The host's copy of the registration record.
	void* GetPluginRecord();
	// The info flags the plug-in registered with.
	ostrid::Int32 GetInfo();
};

// A callable as the host takes one by value: three words. Their layout is ours, the host's being open: word 0 the
// callable's state, word 1 the function that calls it, word 2 its manager. Destroying a callable calls the manager
// with the callable, 0 and 1, and clears the three words; an empty callable (no manager) has nothing to destroy. A
// move hands the words over and empties the source, so that each callable is destroyed once.
struct HostCallable
{
	using Manager = void (*)(HostCallable* callable, ostrid::Int32 operation, ostrid::Int32 flag);

	void* state = nullptr;
	void* invoke = nullptr;
	Manager manager = nullptr;

	HostCallable() = default;
	HostCallable(void* state, void* invoke, Manager manager) : state(state), invoke(invoke), manager(manager) {}
	HostCallable(HostCallable&& other) noexcept;
	HostCallable(const HostCallable&) = delete;
	HostCallable& operator=(const HostCallable&) = delete;
	~HostCallable() { Destroy(); }

	void Destroy();
};
static_assert(sizeof(HostCallable) == 24);

// ---- registration and lookup ----

// Hands a registration record to the host, with this build's API floor in front; true when the host accepted it.
ostrid::Bool GeRegisterPlugin(PLUGINTYPE type, ostrid::Int32 id, const ostrid::String& name, void* record,
							  ostrid::Int32 recordSize);
// The registered plug-in of an id and type, or null.
HostPlugin* FindPlugin(ostrid::Int32 id, PLUGINTYPE type);

ostrid::Bool RegistryAdd(ostrid::Int32 id, REGISTRYTYPE type, void* data);
// The entry of an id and type, or null.
Registry* GeRegistryFind(ostrid::Int32 id, REGISTRYTYPE type);
// The first entry of a type, or null.
Registry* GeRegistryGetFirst(REGISTRYTYPE type);

// ---- the user: console, status bar, message box, interaction ----

void GePrint(const ostrid::String& text);
// The text behind the one character of code 1, through the host console print.
void GePrintMarked(const ostrid::String& text);
// Nothing in these builds.
void GeDebugOut(const ostrid::Char* format, ...);

void ClearStatusBar();
void GeneralBetweenStatusCalls();
// 0 to 100.
void SetStatusBarPercent(ostrid::Int32 percent);
void SetStatusBarText(const ostrid::String& text);

GEMB_R GeMessageBox(const ostrid::String& text, GEMB type);
void SetInteractionState(ostrid::Int32 state);
// Tells the host an interaction starts.
void NotifyInteractionStart();
// The same entry without the two flags.
void NotifyInteractionStartPlain();
// Reports a dialog value out of its range; the kinds are CHECKVALUERANGE and CHECKVALUEFORMAT.
void ShowValueRangeError(ostrid::Int32 range, ostrid::Float minimum, ostrid::Float maximum, ostrid::Int32 format);
void OpenUrl(const ostrid::String& url);
// A viewport colour by its id; the flag is false at every call of the system.
Vector64 GetViewColor(ostrid::Int32 colorId, ostrid::Bool flag = false);

// ---- host messages and commands ----

// Sends a message with a container; the host's answer.
GeData SendMessageContainer(ostrid::Int32 message, const BaseContainer& container, ostrid::Int32 argument);
// A copy of the host's information container, or an empty container when the host gives none.
BaseContainer QueryHostInfo(ostrid::Int32 argument);
// The command functions ask the host first whether it takes command messages now; when it does not they send
// nothing and answer nothing (an empty String, false).
void RunHostCommand(ostrid::Int32 command, ostrid::Int32 subId);
ostrid::String GetHostCommandName(ostrid::Int32 command);
ostrid::String GetHostCommandHelp(ostrid::Int32 command);
ostrid::Bool IsHostCommandEnabled(ostrid::Int32 command);
// True when the command shows a check mark.
ostrid::Bool IsHostCommandChecked(ostrid::Int32 command);

void EventAdd(EVENT flags = EVENT_NONE);
void GeneralAfterEventAdd(ostrid::Int argument);
ostrid::Bool SendModelingCommand(ostrid::Int32 command, ModelingCommandData* data);
void UncalledGeneralFunction(ostrid::Int argument);

// ---- general entries with a step of their own ----

ostrid::Int32 General45();
// True when entry 45 answers 4, 5, 10, 11, 12 or 14.
ostrid::Bool IsGeneral45InSet();
// Entry 13 with the result handle cleared first.
void** General13(void** result);
// The container entry 33 fills, constructed empty before the call.
BaseContainer General33();
// The file name entry 89 writes, as a String.
ostrid::String General89AsString();
// Entry 127 with 0 as its sixth argument.
void* General127(void* result, ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth);
// Entry 103 with five values and a callable, handed to the host as it takes a callable by value: the address of the
// wrapper's own copy, which the wrapper destroys once the host has answered. The host's answer.
ostrid::Bool General103(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth,
						ostrid::Int fifth, HostCallable callable);

// ---- byte order ----

// Each converts count words in place; a count of 0 or less does nothing. Big-endian is Motorola order,
// little-endian Intel order; the platforms of this system are little-endian.
void ToBigEndian16(ostrid::UInt16* words, ostrid::Int64 count);
void ToBigEndian32(ostrid::UInt32* words, ostrid::Int64 count);
void ToBigEndian64(ostrid::UInt64* words, ostrid::Int64 count);
void ToLittleEndian16(ostrid::UInt16* words, ostrid::Int64 count);
void ToLittleEndian32(ostrid::UInt32* words, ostrid::Int64 count);
void ToLittleEndian64(ostrid::UInt64* words, ostrid::Int64 count);
void SwapBytes16(ostrid::UInt16* words, ostrid::Int64 count);
void SwapBytes32(ostrid::UInt32* words, ostrid::Int64 count);
void SwapBytes64(ostrid::UInt64* words, ostrid::Int64 count);
