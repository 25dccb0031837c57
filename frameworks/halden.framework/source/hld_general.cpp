/*
 * Forwards general host functions to the host's GeneralFunctions table, adding a step where a call
 * needs one. Command messages are built as containers and sent only when the host takes commands,
 * and the host info container is copied out of its answer. A callable is destroyed once the host
 * has answered, and text can go to the console behind a marker. The byte-order helpers work in
 * place without the host.
 */
#include "hld_general.h"

#include "hld_basecontainer.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_pmain.h"
#include "hldos_generations.h"

#include <bit>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;


HostCallable::HostCallable(HostCallable&& other) noexcept
	: state(other.state), invoke(other.invoke), manager(other.manager)
{
	// Emptying the source leaves its destructor nothing to destroy, so the manager runs once per
	// callable.
	other.state = nullptr;
	other.invoke = nullptr;
	other.manager = nullptr;
}

void HostCallable::Destroy()
{
	if (manager != nullptr)
		manager(this, 0, 1);
	// Clearing the words makes a second Destroy do nothing, such as the destructor running after
	// an explicit call.
	state = nullptr;
	invoke = nullptr;
	manager = nullptr;
}

// ---- registration and lookup ----

Bool GeRegisterPlugin(PLUGINTYPE type, Int32 id, const ostrid::String& name, void* record, Int32 recordSize)
{
	return hld::GeneralFunctions::RegisterPlugin(hld::API_FLOOR, static_cast<Int32>(type), id, &name, record,
												 recordSize);
}

void* HostPlugin::GetPluginRecord()
{
	return hld::GeneralFunctions::GetPluginRecord(this);
}

Int32 HostPlugin::GetInfo()
{
	return hld::GeneralFunctions::GetPluginInfo(this);
}

// ---- the user ----

void GePrintMarked(const ostrid::String& text)
{
	ostrid::String marked = ostrid::String::Literal("\x01");
	// Short of memory for the marked copy, the text still goes out, unmarked.
	GePrint(marked.Append(text).IsOk() ? marked : text);
}

void GeDebugOut(const ostrid::Char*, ...)
{
}

void ClearStatusBar()
{
	hld::GeneralFunctions::ClearStatusBar();
}

void GeneralBetweenStatusCalls()
{
	hld::GeneralFunctions::BetweenStatusCalls();
}

void SetStatusBarPercent(Int32 percent)
{
	hld::GeneralFunctions::SetStatusBarPercent(percent);
}

void SetStatusBarText(const ostrid::String& text)
{
	hld::GeneralFunctions::SetStatusBarText(&text);
}

GEMB_R GeMessageBox(const ostrid::String& text, GEMB type)
{
	return static_cast<GEMB_R>(hld::GeneralFunctions::ShowMessageBox(&text, type));
}

void SetInteractionState(Int32 state)
{
	hld::GeneralFunctions::SetInteractionState(state);
}

void OpenUrl(const ostrid::String& url)
{
	hld::GeneralFunctions::OpenUrl(&url);
}

// ---- host messages and commands ----

namespace
{

Bool TakesCommands()
{
	return hld::GeneralFunctions::Entry216();
}

// Asks about a command: a container of the question's id holding the command under the same id.
GeData AskAboutCommand(Int32 question, Int32 command)
{
	BaseContainer message(question);
	message.SetInt32(question, command);
	return SendMessageContainer(MESSAGE_COMMAND, message, 0);
}

} // namespace

GeData SendMessageContainer(Int32 message, const BaseContainer& container, Int32 argument)
{
	// The answer starts empty, and the host writes its reply into it.
	GeData answer;
	hld::GeneralFunctions::SendMessageContainer(&answer, message, &container, argument);
	return answer;
}

BaseContainer QueryHostInfo(Int32 argument)
{
	BaseContainer info;
	const BaseContainer message(CONTAINER_HOST_INFO);
	// The answer is released by its destructor when the function returns, so its container is
	// copied into info first; with no container, info stays empty.
	const GeData answer = SendMessageContainer(MESSAGE_COMMAND, message, argument);
	if (const BaseContainer* answered = answer.GetContainer())
		answered->CopyTo(&info, COPYFLAGS_NONE, nullptr);
	return info;
}

void RunHostCommand(Int32 command, Int32 subId)
{
	if (!TakesCommands())
		return;
	// The container's id and the command both use COMMAND_RUN, with the sub-id beside it under
	// COMMAND_SUBID.
	BaseContainer message(COMMAND_RUN);
	message.SetInt32(COMMAND_RUN, command);
	message.SetInt32(COMMAND_SUBID, subId);
	SendMessageContainer(MESSAGE_COMMAND, message, 0);
}

ostrid::String GetHostCommandName(Int32 command)
{
	if (!TakesCommands())
		return {};
	// The String is returned by value, so it is copied before the temporary answer is released.
	return AskAboutCommand(COMMAND_NAME, command).GetString();
}

ostrid::String GetHostCommandHelp(Int32 command)
{
	if (!TakesCommands())
		return {};
	return AskAboutCommand(COMMAND_HELP, command).GetString();
}

Bool IsHostCommandEnabled(Int32 command)
{
	// The && skips the host query when commands are not taken, so the answer is false.
	return TakesCommands() && AskAboutCommand(COMMAND_ENABLED, command).GetInt32() != 0;
}

Bool IsHostCommandChecked(Int32 command)
{
	return TakesCommands() && AskAboutCommand(COMMAND_CHECKED, command).GetInt32() != 0;
}

// ---- host updates ----

void EventAdd(EVENT flags)
{
	hld::GeneralFunctions::EventAdd(flags);
}

void GeneralAfterEventAdd(Int argument)
{
	hld::GeneralFunctions::AfterEventAdd(argument);
}

void UncalledGeneralFunction(Int argument)
{
	hld::GeneralFunctions::UncalledGeneralFunction(argument);
}

// ---- general entries with a step of their own ----

Int32 General45()
{
	return hld::GeneralFunctions::Entry45();
}

Bool IsGeneral45InSet()
{
	// Bit n of SET marks value n as a member: for 10, (0x5c30 >> 10) & 1 is 1; for 6 it is 0.
	constexpr ostrid::UInt32 SET = 0x5c30;
	const Int32 value = General45();
	// The range test comes first, so the shift never uses a negative or too large count.
	return value >= 0 && value <= 14 && ((SET >> value) & 1) != 0;
}

void** General13(void** result)
{
	*result = nullptr;
	return hld::GeneralFunctions::Entry13(result);
}

BaseContainer General33()
{
	BaseContainer result;
	hld::GeneralFunctions::Entry33(&result);
	return result;
}

ostrid::String General89AsString()
{
	Filename name;
	// The host writes into a local Filename; only its text leaves, and the Filename is released at
	// return.
	hld::GeneralFunctions::Entry89(&name);
	return name.GetString();
}

void* General127(void* result, Int first, Int second, Int third, Int fourth)
{
	return hld::GeneralFunctions::Entry127(result, first, second, third, fourth, Int{0});
}

Bool General103(Int first, Int second, Int third, Int fourth, Int fifth, HostCallable callable)
{
	// The host gets the address of this parameter copy, which stays alive across the call.
	const Bool answer = hld::GeneralFunctions::Entry103(first, second, third, fourth, fifth, &callable);
	// The callable is destroyed right after the answer; the parameter's destructor then finds the
	// words cleared and does nothing.
	callable.Destroy();
	return answer;
}

// ---- byte order ----

namespace
{

ostrid::UInt16 Reversed(ostrid::UInt16 word)
{
	// Reverses byte order; for example, 0x1234 becomes 0x3412.
	return __builtin_bswap16(word);
}
ostrid::UInt32 Reversed(ostrid::UInt32 word)
{
	return __builtin_bswap32(word);
}
ostrid::UInt64 Reversed(ostrid::UInt64 word)
{
	return __builtin_bswap64(word);
}

template <typename W>
void Swap(W* words, ostrid::Int64 count)
{
	for (ostrid::Int64 i = 0; i < count; ++i)
		words[i] = Reversed(words[i]);
}

template <typename W>
void ToOrder(std::endian order, W* words, ostrid::Int64 count)
{
	// Swaps only when the wanted order is not the build's native one; on a little-endian build the
	// ToLittleEndian functions leave the words as they are.
	if (order != std::endian::native)
		Swap(words, count);
}

} // namespace

void ToBigEndian16(ostrid::UInt16* words, ostrid::Int64 count)
{
	ToOrder(std::endian::big, words, count);
}
void ToBigEndian32(ostrid::UInt32* words, ostrid::Int64 count)
{
	ToOrder(std::endian::big, words, count);
}
void ToBigEndian64(ostrid::UInt64* words, ostrid::Int64 count)
{
	ToOrder(std::endian::big, words, count);
}
void ToLittleEndian16(ostrid::UInt16* words, ostrid::Int64 count)
{
	ToOrder(std::endian::little, words, count);
}
void ToLittleEndian32(ostrid::UInt32* words, ostrid::Int64 count)
{
	ToOrder(std::endian::little, words, count);
}
void ToLittleEndian64(ostrid::UInt64* words, ostrid::Int64 count)
{
	ToOrder(std::endian::little, words, count);
}
void SwapBytes16(ostrid::UInt16* words, ostrid::Int64 count)
{
	// Swaps unconditionally, whatever the native order.
	Swap(words, count);
}
void SwapBytes32(ostrid::UInt32* words, ostrid::Int64 count)
{
	Swap(words, count);
}
void SwapBytes64(ostrid::UInt64* words, ostrid::Int64 count)
{
	Swap(words, count);
}
