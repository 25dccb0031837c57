/*
 * Gives CommandData a default answer for each host call and builds the 384-byte
 * CommandRegistration through which the host reaches a command. RegisterCommand copies the info,
 * destructor, command object, help pointer and icon into the record and points each method entry
 * at a thunk of the matching virtual, in the header's record order, before handing it to
 * GeRegisterPlugin. The file overload loads the icon from res/ first. RegisterManagerInformation
 * sends a zeroed record of the same size.
 */
#include "hld_command.h"

#include "hld_basebitmap.h"
#include "hld_filename.h"
#include "hld_filesystem.h"

#include <cstring>

using ostrid::Bool;
using ostrid::Int32;

// Execute, RestoreLayout and Message answer true, the sub and option variants and GetSubContainer
// false, GetState CMD_ENABLED, and GetScriptName an empty String.
Bool CommandData::Execute(BaseDocument*)
{
	return true;
}

Bool CommandData::ExecuteSubID(BaseDocument*, Int32)
{
	return false;
}

Bool CommandData::ExecuteOptionID(BaseDocument*, Int32, Int32)
{
	return false;
}

Int32 CommandData::GetState(BaseDocument*)
{
	return CMD_ENABLED;
}

Bool CommandData::GetSubContainer(BaseDocument*, BaseContainer&)
{
	return false;
}

Bool CommandData::RestoreLayout(void*)
{
	return true;
}

ostrid::String CommandData::GetScriptName()
{
	return ostrid::String();
}

Bool CommandData::Message(Int32, void*)
{
	return true;
}

Bool RegisterCommand(Int32 id, const ostrid::String& name, Int32 info, BaseBitmap* icon, const ostrid::String& help,
					 CommandData* command)
{
	// A null command registers nothing.
	if (command == nullptr)
		return false;

	CommandRegistration record{};
	record.info = info;
	record.destructor = &DestroyBaseData;
	record.command = command;
	// The classic String is one pointer to the host's string object; the record carries that pointer.
	std::memcpy(&record.help, &help, sizeof(record.help));
	record.icon = icon;
#define HLD_FILL_COMMAND_ENTRY(Method, Ret, Params) record.Method = &hld::TypeThunk<&CommandData::Method>::Call;
	HLD_COMMAND_ENTRIES_HEAD(HLD_FILL_COMMAND_ENTRY)
	record.zeroWord = nullptr;
	HLD_COMMAND_ENTRIES_TAIL(HLD_FILL_COMMAND_ENTRY)
#undef HLD_FILL_COMMAND_ENTRY
	return GeRegisterPlugin(PLUGINTYPE_COMMAND, id, name, &record, static_cast<Int32>(sizeof(record)));
}

Bool RegisterCommand(Int32 id, const ostrid::String& name, Int32 info, const ostrid::String& iconFile,
					 const ostrid::String& help, CommandData* command)
{
	if (command == nullptr)
		return false;
	if (iconFile.IsEmpty())
		return RegisterCommand(id, name, info, static_cast<BaseBitmap*>(nullptr), help, command);

	BaseBitmap* icon = BaseBitmap::Alloc();
	if (icon == nullptr)
		return false;
	const Filename path = GeGetPluginPath() + Filename("res") + Filename(iconFile);
	const Bool registered =
		icon->Init(path, -1, nullptr) == IMAGERESULT_OK && RegisterCommand(id, name, info, icon, help, command);
	BaseBitmap::Free(icon);
	return registered;
}

Bool RegisterManagerInformation(Int32 id, const ostrid::String& name, Int32 value)
{
	ostrid::UChar record[sizeof(CommandRegistration)]{};
	// Only `value` is written, at the offset where a command record keeps its help pointer (128).
	std::memcpy(record + offsetof(CommandRegistration, help), &value, sizeof(value));
	// The word at 64, where a command record has its object, stays 0.
	return GeRegisterPlugin(PLUGINTYPE_MANAGERINFORMATION, id, name, record, static_cast<Int32>(sizeof(record)));
}
