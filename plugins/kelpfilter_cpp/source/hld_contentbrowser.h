// The content browser library: counted node references, the location value BrowserUrl and the wrappers over the
// library's sub-tables. Without the library, a sub-table or an entry, nothing is called: navigation answers no node,
// type codes 0, names and strings come back empty and locations stay as constructed.
#pragma once

#include "hld_dialog.h"
#include "hld_filename.h"
#include "hldlibraries.h"

// ---- node references ----

// A node reference held by a caller: null, or one reference the holder releases.
using BrowserNodeRef = BrowserNode*;

void RetainBrowserNode(BrowserNode* node);
void ReleaseBrowserNode(BrowserNode* node);
// Retains the source (when set) and stores it; what the destination held is not released.
void CopyBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source);
// Releases the held node (when set) and clears the holder.
void ClearBrowserNodeRef(BrowserNodeRef* holder);
// Retains the source (when set) and stores it without releasing what the destination held.
void AssignBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source);
// Retains the source, stores it, then releases what the destination held before (so a node set over itself stays).
void SetBrowserNodeRef(BrowserNodeRef* destination, BrowserNode* source);
// Stores a reference an entry handed out into the holder (retained there) and releases the entry's own.
void TakeBrowserNode(BrowserNodeRef* holder, BrowserNode* handedOut);

// ---- locations ----

// A location in the content browser, owned by its holder: one word of the library's, a Filename and a String, set up
// by the library's location entries.
class BrowserUrl
{
public:
	// The two integer forms a location is made from.
	enum class Form
	{
		FIRST,	// location entry 32
		SECOND, // location entry 40
	};

	BrowserUrl();
	BrowserUrl(const BrowserUrl& other);
	explicit BrowserUrl(const void* pointer);
	BrowserUrl(Form form, ostrid::Int value);
	~BrowserUrl();
	BrowserUrl& operator=(const BrowserUrl& other);
	BrowserUrl& operator=(const void* pointer);

	// The location as text; empty without the library.
	ostrid::String GetString() const;
	// Two locations are equal when their text is.
	ostrid::Bool operator==(const BrowserUrl& other) const;
	ostrid::Bool operator!=(const BrowserUrl& other) const { return !(*this == other); }

	// Sets the location from a node's.
	void SetFromNode(BrowserNode* node);
	// Entry 48 on this location, or on a temporary location made from `pointer`.
	ostrid::Int Entry48(ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);
	ostrid::Int Entry48WithTemporary(const void* pointer);
	// Entries 72 and 96 write a String.
	ostrid::Int Entry72(ostrid::String* out, ostrid::Int a = 0, ostrid::Int b = 0) const;
	ostrid::Int Entry96(ostrid::String* out, ostrid::Int a = 0, ostrid::Int b = 0) const;
	ostrid::Int Entry80(ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);
	ostrid::Int Entry88(ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);
	ostrid::Int Entry104(ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);

private:
	ostrid::Int _word = 0; // the library's
	Filename _filename;
	ostrid::String _string;
};
// The library reads and writes the value in place: three words.
static_assert(sizeof(BrowserUrl) == 3 * sizeof(void*));

// ---- the navigation the Sievebrowser command uses ----

// The index-th root node into the holder (null without the library).
void GetBrowserRootNode(BrowserNodeRef* holder, ostrid::Int32 index);
// The first child and the next sibling of a node into the holder; null when there is none.
void GetBrowserChildNode(BrowserNode* node, BrowserNodeRef* holder);
void GetBrowserNextNode(BrowserNode* node, BrowserNodeRef* holder);
// The node's type code: 3 for an item with a type name; 0 without the library.
ostrid::Int32 GetBrowserNodeTypeCode(BrowserNode* node);
// The node's type name into the holder; left empty without the library.
void GetBrowserNodeTypeName(BrowserNode* node, ostrid::String* holder, ostrid::Int32 flag);
// Lets the library fill `url` (a location the caller constructed) with the node's; the entry's answer (0 without the
// library) goes to `result` when given.
void GetBrowserNodeUrl(BrowserNode* node, BrowserUrl* url, ostrid::Int32 form, ostrid::Int32* result = nullptr);

// ---- further wrappers ----

// Node information entry 0: a node the library makes for a node-information object and its member table, into the
// holder.
void CreateBrowserNode(BrowserNodeRef* holder, SDKBrowserContentNodeInfo* info);
// The entries that hand out a node for three words (globals 32, 120, 184; navigation 24, 32; node information 8,
// 120, 128; further node functions 48, 80 to 104); Entry is the row's wrapper type, such as
// hld::LibContentBrowser::Globals::Entry32_Entry.
template <typename Entry>
void GetBrowserNode(BrowserNodeRef* holder, void* a = nullptr, ostrid::Int b = 0, ostrid::Int c = 0)
{
	TakeBrowserNode(holder, Entry::Call(a, b, c));
}
// Globals 136: two nodes into two holders.
ostrid::Bool GetBrowserNodePair(void* a, BrowserNodeRef* first, BrowserNodeRef* second);
// Node information 40 and 48: a name of a node into a String.
ostrid::Bool GetBrowserNodeName(BrowserNode* node, ostrid::Int32 flag, ostrid::String* out);
ostrid::Int GetBrowserNodeString(void* node, ostrid::String* out, ostrid::Int a = 0, ostrid::Int b = 0);
// Further node functions 32: a name formatted into a String.
void FormatBrowserName(BrowserNode* node, const ostrid::String& name, ostrid::String* out);

// The fixed ids node-information entry 96 is asked with.
inline constexpr ostrid::Int32 BROWSER_NODE_QUERY_IDS[] = {1018030, 1018031, 1018107, 1018108, 1018109,
														   1018110, 1018111, 1018112, 1018113};
ostrid::Int QueryBrowserNode(void* node, ostrid::Int32 id, ostrid::Int a = 0, ostrid::Int b = 0);

// ---- bridge classes ----

// What the library asks of a node a plug-in made (node information entry 0). The library calls it through a table
// of sixteen member entries: the destructor callback, then slots 1 to 4 and 6 to 16.
class SDKBrowserContentNodeInfo
{
public:
	SDKBrowserContentNodeInfo() = default;
	SDKBrowserContentNodeInfo(const SDKBrowserContentNodeInfo&) = delete;
	SDKBrowserContentNodeInfo& operator=(const SDKBrowserContentNodeInfo&) = delete;

	// 0: takes the node (not retained); true.
	virtual ostrid::Bool Init(BrowserNode* node);
	// 1: destroys the object without freeing it, then gives its memory back to the host (the object must live in a
	// block of the host's).
	virtual void Free();
	virtual ostrid::Int Slot2(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot3(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot4(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	// 5: the type name the library gives the node for 0x80000000, formatted; empty without a node or a name.
	virtual ostrid::String GetTypeName();
	virtual ostrid::Int Slot6(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot7(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot8(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot9(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot10(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int32 Slot11();
	virtual ostrid::Int32 Slot12();
	virtual ostrid::Int32 Slot13();
	// 14 and 15 release the node the argument holds and clear it.
	virtual ostrid::Int32 Slot14(BrowserNodeRef* held);
	virtual ostrid::Int32 Slot15(BrowserNodeRef* held);
	virtual ostrid::Int32 Slot16();
	// 17
	virtual ~SDKBrowserContentNodeInfo() = default;

	// The member table handed to the library, built on first use.
	static void* const* MemberTable();

protected:
	ostrid::Int32 _type = 0;
	BrowserNode* _node = nullptr;
};

// What the library asks of a plug-in interface; a derived class supplies all twelve slots.
class SDKBrowserPluginInterfaceInfo
{
public:
	SDKBrowserPluginInterfaceInfo() = default;
	virtual ~SDKBrowserPluginInterfaceInfo() = default;
	virtual ostrid::Int Slot1(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot2(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot3(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot4(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot5(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot6(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot7(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot8(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot9(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot10(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot11(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;
	virtual ostrid::Int Slot12(ostrid::Int a, ostrid::Int b, ostrid::Int c) = 0;

protected:
	void* _data = nullptr;
};

// A preview embedded in a dialog, run by the library: the sub-dialog's window with the library's own handle beside
// it. Everything goes through the globals dispatcher (globals 128) with the dialog, the address of its handle and a
// selector: 0 when made, 1 when destroyed (before the window goes), 10 to 18 for the dialog's calls. Without the
// library nothing is called and each call answers 0 (false).
class SDKBrowserPreviewDialog : public SubDialog
{
public:
	SDKBrowserPreviewDialog();
	~SDKBrowserPreviewDialog() override;

	ostrid::Bool BuildLayout() override;												 // 10
	ostrid::Bool FillValues() override;													 // 11
	ostrid::Bool HandleCoreMessage(ostrid::Int32 id, const BaseContainer& msg) override; // 12
	ostrid::Bool HandleCommand(ostrid::Int32 id, const BaseContainer& msg) override;	 // 14
	ostrid::Bool QueryClose() override;													 // 15
	void HandleTimer(const BaseContainer& msg) override;								 // 16
	void WindowDestroyed() override;													 // 17
	ostrid::Int32 Message(const BaseContainer& msg, BaseContainer& result) override;	 // 18

	// The library's further selectors (2 to 9 and 19) with their arguments; any other selector answers 0 without a
	// call, so that the dialog's own ones cannot be sent twice.
	ostrid::Int Send(ostrid::Int32 selector, ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);

	void* GetPreviewHandle() const { return _handle; }

private:
	ostrid::Int Dispatch(ostrid::Int32 selector, ostrid::Int a = 0, ostrid::Int b = 0, ostrid::Int c = 0);

	void* _handle = nullptr;
};
