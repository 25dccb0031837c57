/*
 * Wraps the content-browser library for the plug-in: counted node references, the BrowserUrl
 * location value, navigation and name helpers, and two bridge classes. Each wrapper forwards to
 * one library entry. Every entry that hands out a node goes through TakeBrowserNode, so each
 * holder ends with exactly one reference of its own, which it later gives back with
 * ClearBrowserNodeRef or SetBrowserNodeRef. BrowserUrl hands itself to the library's location
 * entries, which work on its three words in place. SDKBrowserContentNodeInfo reaches the library
 * through a static table of free functions that call its virtual slots. SDKBrowserPreviewDialog
 * sends every call through one dispatcher, passing a selector and the address of its handle.
 */
#include "hld_contentbrowser.h"

#include "hld_classicmemory.h"

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::String;

namespace cb = hld::LibContentBrowser;

// ---- node references ----

void RetainBrowserNode(BrowserNode* node)
{
	cb::RetainNode(node);
}

void ReleaseBrowserNode(BrowserNode* node)
{
	cb::ReleaseNode(node);
}

void CopyBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source)
{
	// A null source is stored without a retain, so a null holder never needs a release.
	if (source != nullptr)
		RetainBrowserNode(source);
	*destination = source;
}

void ClearBrowserNodeRef(BrowserNodeRef* holder)
{
	if (*holder != nullptr)
		ReleaseBrowserNode(*holder);
	*holder = nullptr;
}

void AssignBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source)
{
	CopyBrowserNodeRef(destination, source);
}

void SetBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source)
{
	// The old node is saved before the copy overwrites the destination. Retaining first means
	// setting a node over itself keeps it alive: a count of 1 goes to 2, then back to 1.
	BrowserNode* const before = *destination;
	CopyBrowserNodeRef(destination, source);
	if (before != nullptr)
		ReleaseBrowserNode(before);
}

void TakeBrowserNode(BrowserNodeRef* holder, BrowserNode* handedOut)
{
	// After this the holder owns one reference. Say the entry hands out a node with count 1: the
	// set retains it to 2, and the release here brings it back to 1. Whatever the holder held
	// before is released by SetBrowserNodeRef.
	SetBrowserNodeRef(holder, handedOut);
	if (handedOut != nullptr)
		ReleaseBrowserNode(handedOut);
}

// ---- locations ----

BrowserUrl::BrowserUrl()
{
	// Every other constructor delegates here, so the library sets up the three words before any
	// copy or set touches them.
	cb::Location::Init(this);
}

BrowserUrl::BrowserUrl(const BrowserUrl& other) : BrowserUrl()
{
	cb::Location::CopyFrom(this, &other);
}

BrowserUrl::BrowserUrl(const void* pointer) : BrowserUrl()
{
	cb::Location::SetFromPointer(this, pointer);
}

BrowserUrl::BrowserUrl(Form form, Int value) : BrowserUrl()
{
	// FIRST selects location entry 32, and every other form selects entry 40.
	if (form == Form::FIRST)
		cb::Location::Entry32(this, value, 0, 0);
	else
		cb::Location::Entry40(this, value, 0, 0);
}

BrowserUrl::~BrowserUrl()
{
	cb::Location::Free(this);
}

BrowserUrl& BrowserUrl::operator=(const BrowserUrl& other)
{
	// Self-assignment is skipped, so the library is never asked to copy a location onto itself.
	if (this != &other)
		cb::Location::CopyFrom(this, &other);
	return *this;
}

BrowserUrl& BrowserUrl::operator=(const void* pointer)
{
	cb::Location::SetFromPointer(this, pointer);
	return *this;
}

String BrowserUrl::GetString() const
{
	String text;
	cb::Location::GetString(this, &text);
	return text;
}

Bool BrowserUrl::operator==(const BrowserUrl& other) const
{
	// Equality compares only the text, so any two locations whose text is empty compare equal.
	return GetString().Compare(other.GetString()) == 0;
}

void BrowserUrl::SetFromNode(BrowserNode* node)
{
	// The node's address goes to entry 64 as a plain word.
	cb::Location::Entry64(this, reinterpret_cast<Int>(node), 0, 0);
}

Int BrowserUrl::Entry48(Int a, Int b, Int c)
{
	return cb::Location::Entry48(this, a, b, c);
}

Int BrowserUrl::Entry48WithTemporary(const void* pointer)
{
	// The temporary lives only until this function returns, so the library gets an address that is
	// valid only during the call.
	BrowserUrl temporary(pointer);
	return cb::Location::Entry48(this, reinterpret_cast<Int>(&temporary), 0, 0);
}

Int BrowserUrl::Entry72(String* out, Int a, Int b) const
{
	return cb::Location::Entry72(this, out, a, b);
}

Int BrowserUrl::Entry96(String* out, Int a, Int b) const
{
	return cb::Location::Entry96(this, out, a, b);
}

Int BrowserUrl::Entry80(Int a, Int b, Int c)
{
	return cb::Location::Entry80(this, a, b, c);
}

Int BrowserUrl::Entry88(Int a, Int b, Int c)
{
	return cb::Location::Entry88(this, a, b, c);
}

Int BrowserUrl::Entry104(Int a, Int b, Int c)
{
	return cb::Location::Entry104(this, a, b, c);
}

// ---- navigation ----

void GetBrowserRootNode(BrowserNodeRef* holder, Int32 index)
{
	TakeBrowserNode(holder, cb::Globals::GetRootNode(index));
}

void GetBrowserChildNode(BrowserNode* node, BrowserNodeRef* holder)
{
	TakeBrowserNode(holder, cb::Navigation::GetChildNode(node));
}

void GetBrowserNextNode(BrowserNode* node, BrowserNodeRef* holder)
{
	TakeBrowserNode(holder, cb::Navigation::GetNextNode(node));
}

Int32 GetBrowserNodeTypeCode(BrowserNode* node)
{
	return cb::NodeInfo::GetTypeCode(node);
}

void GetBrowserNodeTypeName(BrowserNode* node, String* holder, Int32 flag)
{
	cb::NodeInfo::GetTypeName(node, holder, flag);
}

void GetBrowserNodeUrl(BrowserNode* node, BrowserUrl* url, Int32 form, Int32* result)
{
	// The entry runs and its answer is computed even when no result pointer is given.
	const Int32 answer = cb::NodeInfo::GetUrl(node, url, form);
	if (result != nullptr)
		*result = answer;
}

// ---- further wrappers ----

void CreateBrowserNode(BrowserNodeRef* holder, SDKBrowserContentNodeInfo* info)
{
	// The library receives the object together with the shared member table, and the node it makes
	// is taken into the holder.
	TakeBrowserNode(holder, cb::NodeInfo::CreateNode(info, SDKBrowserContentNodeInfo::MemberTable()));
}

Bool GetBrowserNodePair(void* a, BrowserNodeRef* first, BrowserNodeRef* second)
{
	// Both outputs start null, so an entry that writes nothing leaves its holder null, with that
	// holder's previous node released.
	BrowserNode* firstOut = nullptr;
	BrowserNode* secondOut = nullptr;
	const Bool answer = cb::Globals::Entry136(a, &firstOut, &secondOut);
	TakeBrowserNode(first, firstOut);
	TakeBrowserNode(second, secondOut);
	return answer;
}

Bool GetBrowserNodeName(BrowserNode* node, Int32 flag, String* out)
{
	return cb::NodeInfo::Entry40(node, flag, out);
}

Int GetBrowserNodeString(void* node, String* out, Int a, Int b)
{
	return cb::NodeInfo::Entry48(node, out, a, b);
}

void FormatBrowserName(BrowserNode* node, const String& name, String* out)
{
	cb::NodeFunctions::Entry32(node, &name, out);
}

Int QueryBrowserNode(void* node, Int32 id, Int a, Int b)
{
	return cb::NodeInfo::Entry96(node, id, a, b);
}

// ---- the node-information object ----

namespace
{

// This is the flag GetTypeName passes to node-information entry 40.
constexpr Int32 TYPE_NAME_FLAG = static_cast<Int32>(0x80000000u);

// The library's calls into a node-information object, by member-table position.
template <Int (SDKBrowserContentNodeInfo::*Slot)(Int, Int, Int)>
Int WordSlot(SDKBrowserContentNodeInfo* info, Int a, Int b, Int c)
{
	// The call goes through a member pointer, so a derived class's override is the one that runs.
	return (info->*Slot)(a, b, c);
}

template <Int32 (SDKBrowserContentNodeInfo::*Slot)()>
Int32 AnswerSlot(SDKBrowserContentNodeInfo* info)
{
	return (info->*Slot)();
}

template <Int32 (SDKBrowserContentNodeInfo::*Slot)(BrowserNodeRef*)>
Int32 HeldSlot(SDKBrowserContentNodeInfo* info, BrowserNodeRef* held)
{
	return (info->*Slot)(held);
}

// The destructor callback and slot 1 alike: the object is destroyed and its block freed.
void FreeInfo(SDKBrowserContentNodeInfo* info)
{
	info->Free();
}

} // namespace

Bool SDKBrowserContentNodeInfo::Init(BrowserNode* node)
{
	// The node is stored without a retain, so it must outlive this object.
	_node = node;
	return true;
}

void SDKBrowserContentNodeInfo::Free()
{
	// The virtual destructor runs first, so derived members are torn down before the block goes
	// back to the host's allocator.
	this->~SDKBrowserContentNodeInfo();
	hld::classicmemory::Free(this);
}

String SDKBrowserContentNodeInfo::GetTypeName()
{
	String formatted;
	if (_node == nullptr)
		return formatted;
	String name;
	// If the library gives no name, the result stays empty rather than formatting an empty name.
	if (!GetBrowserNodeName(_node, TYPE_NAME_FLAG, &name))
		return formatted;
	FormatBrowserName(_node, name, &formatted);
	return formatted;
}

Int32 SDKBrowserContentNodeInfo::Slot11()
{
	return -1;
}

Int32 SDKBrowserContentNodeInfo::Slot12()
{
	return static_cast<Int32>(0x80000001u);
}

Int32 SDKBrowserContentNodeInfo::Slot13()
{
	return static_cast<Int32>(0x80000010u);
}

Int32 SDKBrowserContentNodeInfo::Slot14(BrowserNodeRef* held)
{
	// The held node is released and the holder cleared before the fixed answer is returned.
	ClearBrowserNodeRef(held);
	return static_cast<Int32>(0x80000002u);
}

Int32 SDKBrowserContentNodeInfo::Slot15(BrowserNodeRef* held)
{
	ClearBrowserNodeRef(held);
	return static_cast<Int32>(0x80000004u);
}

Int32 SDKBrowserContentNodeInfo::Slot16()
{
	return static_cast<Int32>(0x80000008u);
}

void* const* SDKBrowserContentNodeInfo::MemberTable()
{
	using Info = SDKBrowserContentNodeInfo;
	// The table is built once and shared by all objects. Positions 0 and 1 both free the object.
	// Positions 2 to 4 call Slot2 to Slot4, and from position 5 onward each position calls the
	// next slot, so position 5 calls Slot6 and position 15 calls Slot16.
	static void* const table[16] = {
		reinterpret_cast<void*>(&FreeInfo),
		reinterpret_cast<void*>(&FreeInfo),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot2>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot3>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot4>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot6>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot7>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot8>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot9>),
		reinterpret_cast<void*>(&WordSlot<&Info::Slot10>),
		reinterpret_cast<void*>(&AnswerSlot<&Info::Slot11>),
		reinterpret_cast<void*>(&AnswerSlot<&Info::Slot12>),
		reinterpret_cast<void*>(&AnswerSlot<&Info::Slot13>),
		reinterpret_cast<void*>(&HeldSlot<&Info::Slot14>),
		reinterpret_cast<void*>(&HeldSlot<&Info::Slot15>),
		reinterpret_cast<void*>(&AnswerSlot<&Info::Slot16>),
	};
	return table;
}

// ---- the preview dialog ----

namespace
{

// The dispatcher's selectors for the dialog's own life and calls.
enum PreviewSelector : Int32
{
	PREVIEW_MADE = 0,
	PREVIEW_DESTROYED = 1,
	PREVIEW_BUILD_LAYOUT = 10,
	PREVIEW_FILL_VALUES = 11,
	PREVIEW_CORE_MESSAGE = 12,
	PREVIEW_COMMAND = 14,
	PREVIEW_QUERY_CLOSE = 15,
	PREVIEW_TIMER = 16,
	PREVIEW_WINDOW_DESTROYED = 17,
	PREVIEW_MESSAGE = 18,
};

Int Word(const void* pointer)
{
	return reinterpret_cast<Int>(pointer);
}

} // namespace

SDKBrowserPreviewDialog::SDKBrowserPreviewDialog()
{
	// The handle is still null at this point, and the library may fill it through the address the
	// dispatcher passes.
	Dispatch(PREVIEW_MADE);
}

SDKBrowserPreviewDialog::~SDKBrowserPreviewDialog()
{
	Dispatch(PREVIEW_DESTROYED);
}

Int SDKBrowserPreviewDialog::Dispatch(Int32 selector, Int a, Int b, Int c)
{
	// The handle is passed by address so the library can read it and replace it.
	return cb::Globals::Dispatch(static_cast<void*>(this), &_handle, selector, a, b, c);
}

Bool SDKBrowserPreviewDialog::BuildLayout()
{
	return Dispatch(PREVIEW_BUILD_LAYOUT) != 0;
}

Bool SDKBrowserPreviewDialog::FillValues()
{
	return Dispatch(PREVIEW_FILL_VALUES) != 0;
}

Bool SDKBrowserPreviewDialog::HandleCoreMessage(Int32 id, const BaseContainer& msg)
{
	// The message travels as an address word, so it is valid only for the length of the call.
	return Dispatch(PREVIEW_CORE_MESSAGE, id, Word(&msg)) != 0;
}

Bool SDKBrowserPreviewDialog::HandleCommand(Int32 id, const BaseContainer& msg)
{
	return Dispatch(PREVIEW_COMMAND, id, Word(&msg)) != 0;
}

Bool SDKBrowserPreviewDialog::QueryClose()
{
	return Dispatch(PREVIEW_QUERY_CLOSE) != 0;
}

void SDKBrowserPreviewDialog::HandleTimer(const BaseContainer& msg)
{
	Dispatch(PREVIEW_TIMER, Word(&msg));
}

void SDKBrowserPreviewDialog::WindowDestroyed()
{
	Dispatch(PREVIEW_WINDOW_DESTROYED);
}

Int32 SDKBrowserPreviewDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
	// The dispatcher's word-sized answer is narrowed to the 32-bit result.
	return static_cast<Int32>(Dispatch(PREVIEW_MESSAGE, Word(&msg), Word(&result)));
}

Int SDKBrowserPreviewDialog::Send(Int32 selector, Int a, Int b, Int c)
{
	// For example, Send(5) and Send(19) are dispatched, while Send(10) or Send(0) answer 0 without
	// any call.
	const Bool further = (selector >= 2 && selector <= 9) || selector == 19;
	return further ? Dispatch(selector, a, b, c) : 0;
}
