// Menu commands of the bridge-only generations: the CommandData base class with a default for every host call, the
// 384-byte registration record, both ways of registering a command and the manager-information registration.
#pragma once

#include "hld_baseplugin.h"
#include "hld_customdatatype.h"
#include "hld_general.h"
#include "ostrid/string.h"

#include <cstddef>

class BaseDocument;
class BaseBitmap;
class BaseContainer;

// A command's enabled state, as GetState answers it.
inline constexpr ostrid::Int32 CMD_ENABLED = 0x40000000;
// The registration type of a manager's information record.
inline constexpr PLUGINTYPE PLUGINTYPE_MANAGERINFORMATION = static_cast<PLUGINTYPE>(21);

// A menu command. The host owns the object once it is registered and frees it through the record's destructor
// callback. Slot 0 is the deleting destructor; the host's calls follow from slot 1 in declaration order.
class CommandData : public BaseData
{
public:
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	virtual Bool Execute(BaseDocument* document);									   // 1
	virtual Bool ExecuteSubID(BaseDocument* document, Int32 subId);					   // 2
	virtual Bool ExecuteOptionID(BaseDocument* document, Int32 optionId, Int32 value); // 3
	virtual Int32 GetState(BaseDocument* document);									   // 4
	virtual Bool GetSubContainer(BaseDocument* document, BaseContainer& subContainer); // 5
	virtual Bool RestoreLayout(void* layout);										   // 6
	virtual ostrid::String GetScriptName();											   // 7
	virtual Bool Message(Int32 type, void* data);									   // 8
};

// The command's entries of the record in record order: M(Method, Ret, Params). A zero word lies between
// RestoreLayout and Message.
#define HLD_COMMAND_ENTRIES_HEAD(M)                                                                                    \
	M(Execute, Bool, (BaseDocument*))                                                                                  \
	M(GetState, Int32, (BaseDocument*))                                                                                \
	M(RestoreLayout, Bool, (void*))
#define HLD_COMMAND_ENTRIES_TAIL(M)                                                                                    \
	M(Message, Bool, (Int32, void*))                                                                                   \
	M(GetScriptName, ostrid::String, ())                                                                               \
	M(GetSubContainer, Bool, (BaseDocument*, BaseContainer&))                                                          \
	M(ExecuteSubID, Bool, (BaseDocument*, Int32))                                                                      \
	M(ExecuteOptionID, Bool, (BaseDocument*, Int32, Int32))

// The registration record of a command; every byte not named stays zero.
struct CommandRegistration
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	Int32 info;					   // 0
	ostrid::UChar reserved4[4];	   // 4
	void (*destructor)(BaseData*); // 8: the host frees the command object through it
	ostrid::UChar reserved16[48];  // 16
	CommandData* command;		   // 64
	ostrid::UChar reserved72[56];  // 72
	void* help;					   // 128: the help String's host object
	BaseBitmap* icon;			   // 136
#define HLD_COMMAND_ENTRY_FIELD(Method, Ret, Params) hld::TypeEntryOf<CommandData, Ret Params>::Type Method;
	HLD_COMMAND_ENTRIES_HEAD(HLD_COMMAND_ENTRY_FIELD)
	void* zeroWord; // 168
	HLD_COMMAND_ENTRIES_TAIL(HLD_COMMAND_ENTRY_FIELD)
#undef HLD_COMMAND_ENTRY_FIELD
	ostrid::UChar reservedTail[168]; // 216
};

static_assert(sizeof(CommandRegistration) == 384);
static_assert(offsetof(CommandRegistration, info) == 0);
static_assert(offsetof(CommandRegistration, destructor) == 8);
static_assert(offsetof(CommandRegistration, command) == 64);
static_assert(offsetof(CommandRegistration, help) == 128);
static_assert(offsetof(CommandRegistration, icon) == 136);
static_assert(offsetof(CommandRegistration, Execute) == 144);
static_assert(offsetof(CommandRegistration, GetState) == 152);
static_assert(offsetof(CommandRegistration, RestoreLayout) == 160);
static_assert(offsetof(CommandRegistration, zeroWord) == 168);
static_assert(offsetof(CommandRegistration, Message) == 176);
static_assert(offsetof(CommandRegistration, GetScriptName) == 184);
static_assert(offsetof(CommandRegistration, GetSubContainer) == 192);
static_assert(offsetof(CommandRegistration, ExecuteSubID) == 200);
static_assert(offsetof(CommandRegistration, ExecuteOptionID) == 208);
static_assert(offsetof(CommandRegistration, reservedTail) == 216);
static_assert(sizeof(ostrid::String) == sizeof(void*), "the help text is stored as the String's host object");

// Registers a command (PLUGINTYPE COMMAND) with a 384-byte record; the host owns `command` from then on. False when
// `command` is null or the host refuses.
ostrid::Bool RegisterCommand(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info, BaseBitmap* icon,
							 const ostrid::String& help, CommandData* command);
// The same with the icon loaded from the plug-in's res/ folder when `iconFile` is not empty. An icon that does not
// load registers nothing and answers false; the bitmap is freed after the registration either way.
ostrid::Bool RegisterCommand(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
							 const ostrid::String& iconFile, const ostrid::String& help, CommandData* command);
// Registers a manager's information record (PLUGINTYPE MANAGERINFORMATION) carrying `value`.
ostrid::Bool RegisterManagerInformation(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 value);
