/*
 * Builds the content browser's node tree from a directory and answers the library's entries over
 * it. Open walks the directory once through Reader, which makes every Node into g_browser, links
 * first children and siblings, and records each node's place for lookup. Entries turn plug-in
 * handles back into nodes through NodeOf, hand nodes out retained, and keep a location's text in a
 * host-heap record hung on the location's first word. Close and Reset replace g_browser with an
 * empty one. Registration first points every sub-table entry at a recorder, then lays the played
 * entries over them.
 */
#include "contentbrowser.h"

#include "dispatch.h"
#include "hldlibraries.h"
#include "hoststrings.h"
#include "libraries.h"
#include "memory.h"
#include "readfiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <unordered_map>
#include <unistd.h>

namespace standin::contentbrowser
{

namespace fs = std::filesystem;

// One node of the tree. Its address is the handle plug-ins get, and g_browser.nodes owns it, so it
// lives until the browser is closed.
struct Node
{
	// Make always sets this; the default is never kept.
	Int32 type = TYPE_FOLDER;
	// Set only for items, from the file's first line; empty for folders and libraries.
	std::string typeName;
	std::string location;
	// Children form a singly linked list: firstChild is its head and each child's next leads to
	// the following one in name order. Null ends the list.
	Node* firstChild = nullptr;
	Node* next = nullptr;
	// Outstanding retains. HandOut and Retain raise it; Release lowers it but never below 0.
	long retained = 0;
};

namespace
{

// Make puts this in front of every location.
const std::string LOCATION_SCHEME = "preset://";
// A folder whose name ends with this and is longer than it becomes a library node.
const std::string LIBRARY_SUFFIX = ".hldpak";

struct Browser
{
	// Every node, in the order they were made; the index of a node here is its place in a Counts snapshot.
	std::vector<std::unique_ptr<Node>> nodes;
	// Maps a node's address to its place in nodes, so NodeOf can judge any handle without
	// dereferencing it.
	std::unordered_map<const void*, size_t> index;
	// The heads of the directory's own entries in name order; Open has ReadFolder fill this
	// directly.
	std::vector<Node*> roots;
	// Releases of nodes already at 0. CountsBack fails whenever this differs from a snapshot.
	long overReleases = 0;
};

Browser g_browser;
bool g_open = false;
// Indexed by SubTable, one flag per row of SUB_TABLES.
std::array<bool, 5> g_withheld{};
// Close leaves this alone; only Reset clears it.
std::vector<Call> g_calls;

// The file's first line without the white space around it; at most MAX_TYPE_LINE bytes are read.
std::string FirstLine(const fs::path& path)
{
	std::int64_t size = 0;
	std::string error;
	const int descriptor = readfiles::Open(path.string(), readfiles::BROWSER_ITEM, &size, &error);
	// The buffer is sized to the file, capped at MAX_TYPE_LINE. A failed open or read leaves it
	// empty.
	std::string line(static_cast<size_t>(std::min<std::int64_t>(size, MAX_TYPE_LINE)), '\0');
	if (descriptor < 0 || !readfiles::ReadAt(descriptor, 0, line.data(), static_cast<std::int64_t>(line.size())))
		line.clear();
	if (descriptor >= 0)
		::close(descriptor);
	// find gives npos when there is no newline, so the whole buffer is kept then. For example, "
	// Cube\r\nrest" becomes "  Cube\r" and, once trimmed, "Cube".
	line.resize(std::min(line.size(), line.find('\n')));
	const auto space = [](unsigned char ch) {
		return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f';
	};
	const auto first = std::find_if_not(line.begin(), line.end(), space);
	const auto last = std::find_if_not(line.rbegin(), line.rend(), space).base();
	// For an all-space line, first ends up at the end and last at the start, so the test gives
	// empty.
	return first < last ? std::string(first, last) : std::string();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
	// Strictly longer: "x.hldpak" matches, while ".hldpak" alone does not.
	return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// True when `path` (canonical) is `root` or lies below it.
bool Inside(const fs::path& path, const fs::path& root)
{
	// Compares whole path components, so root /a/b does not contain /a/bc. A path shorter than the
	// root leaves the root unfinished and gives false.
	const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
	return rootEnd == root.end();
}

class Reader
{
public:
	// maxNodes is checked against every node in g_browser, not just this reader's.
	Reader(const fs::path& root, size_t maxNodes) : _root(root), _maxNodes(maxNodes) {}

	// The nodes of the entries of `folder`, linked as siblings in name order, into `made`; `way` holds the canonical
	// paths of the folders on the way down to it. False with the reason.
	bool ReadFolder(const fs::path& folder, const std::string& below, std::vector<fs::path>& way, int depth,
					std::vector<Node*>* made, std::string* error)
	{
		// Open reads the directory's own entries at depth 1. Entries down to depth MAX_DEPTH are
		// read; deeper ones fail the whole Open.
		if (depth > MAX_DEPTH)
		{
			*error = "folders nest deeper than " + std::to_string(MAX_DEPTH) + " levels at " + LOCATION_SCHEME + below;
			return false;
		}
		std::error_code code;
		std::vector<std::string> names;
		// The error_code overloads keep the loop from throwing. It stops at the first error, and
		// that error fails the read.
		for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
			names.push_back(it->path().filename().string());
		if (code)
		{
			*error = "cannot read " + folder.string() + ": " + code.message();
			return false;
		}
		// Byte order of the names, so in ASCII upper case sorts before lower case.
		std::sort(names.begin(), names.end());
		Node* previous = nullptr;
		for (const std::string& name : names)
		{
			const fs::path path = folder / name;
			// For example, below "a" and name "b" give "a/b"; Make adds the scheme.
			const std::string location = below.empty() ? name : below + "/" + name;
			fs::path real;
			fs::file_status status;
			// Entries that Follow does not take are skipped without error.
			if (!Follow(path, way, &real, &status))
				continue;
			// Checked before Make, so the browser never holds more than _maxNodes nodes. With a
			// limit of 3, a fourth entry fails.
			if (g_browser.nodes.size() >= _maxNodes)
			{
				*error = "more than " + std::to_string(_maxNodes) + " files and folders";
				return false;
			}
			Node* node = nullptr;
			if (fs::is_directory(status))
			{
				// The folder is made before its children, so in nodes (and a Counts snapshot) a
				// folder comes before everything below it.
				node = Make(EndsWith(name, LIBRARY_SUFFIX) ? TYPE_LIBRARY : TYPE_FOLDER, location);
				std::vector<Node*> children;
				// On the way only for the recursion. Siblings never see each other, so a link may
				// repeat a sibling folder; the node limit bounds that.
				way.push_back(real);
				const bool ok = ReadFolder(path, location, way, depth + 1, &children, error);
				way.pop_back();
				if (!ok)
					return false;
				// The recursive call already linked the children to each other; the folder keeps
				// only the first.
				node->firstChild = children.empty() ? nullptr : children.front();
			}
			else
			{
				node = Make(TYPE_ITEM, location);
				node->typeName = FirstLine(path);
			}
			if (previous != nullptr)
				previous->next = node;
			previous = node;
			made->push_back(node);
		}
		return true;
	}

private:
	// Whether an entry is taken, with its canonical path and what it is: a file or folder, or a link to one inside the
	// root that does not lead back to a folder on the way down.
	bool Follow(const fs::path& path, const std::vector<fs::path>& way, fs::path* real, fs::file_status* status) const
	{
		std::error_code code;
		// symlink_status looks at the entry itself, not at what a link points to.
		const fs::file_status own = fs::symlink_status(path, code);
		if (code)
			return false;
		if (!fs::is_symlink(own))
		{
			*status = own;
			if (!fs::is_directory(own) && !fs::is_regular_file(own))
				return false;
			*real = fs::is_directory(own) ? fs::canonical(path, code) : path;
			return !code;
		}
		*real = fs::canonical(path, code);
		if (code || !Inside(*real, _root))
			return false;
		*status = fs::status(path, code);
		if (code || (!fs::is_directory(*status) && !fs::is_regular_file(*status)))
			return false;
		// A link to a folder on the way down, or to one above it, would nest that folder inside
		// itself, so it is refused. Links to files and to other folders are taken.
		if (fs::is_directory(*status))
			for (const fs::path& above : way)
				if (Inside(above, *real))
					return false;
		return true;
	}

	Node* Make(Int32 type, const std::string& location)
	{
		auto node = std::make_unique<Node>();
		node->type = type;
		node->location = LOCATION_SCHEME + location;
		// The index entry is made before the push, so size() is the new node's place.
		g_browser.index.emplace(node.get(), g_browser.nodes.size());
		g_browser.nodes.push_back(std::move(node));
		return g_browser.nodes.back().get();
	}

	fs::path _root;
	size_t _maxNodes;
};

// The node handed out to a caller: retained for it.
Node* HandOut(Node* node)
{
	// Null passes through unretained, so callers can answer "none" directly.
	if (node != nullptr)
		++node->retained;
	return node;
}

} // namespace

bool Open(const std::string& directory, std::string* error, size_t maxNodes)
{
	// Closing first means a failed Open also leaves no content from before.
	Close();
	std::error_code code;
	const fs::file_status status = fs::status(directory, code);
	if (code || !fs::exists(status))
	{
		*error = "browser " + directory + ": no such folder";
		return false;
	}
	if (!fs::is_directory(status))
	{
		*error = "browser " + directory + ": not a folder";
		return false;
	}
	// A canonical root lets Inside compare it with canonical link targets component by component.
	const fs::path root = fs::canonical(directory, code);
	if (code)
	{
		*error = "browser " + directory + ": " + code.message();
		return false;
	}
	Reader reader(root, maxNodes);
	// The root starts on the way, so a link back to the directory itself is refused.
	std::vector<fs::path> way{root};
	std::string reason;
	if (!reader.ReadFolder(root, "", way, 1, &g_browser.roots, &reason))
	{
		// Drops the nodes made before the failure, including roots already linked.
		Close();
		*error = "browser " + directory + ": " + reason;
		return false;
	}
	g_open = true;
	return true;
}

void Close()
{
	g_browser = Browser{};
	g_open = false;
}

bool IsOpen()
{
	return g_open;
}

Node* NodeOf(const void* handle)
{
	// A null handle is never looked up; it goes straight to not found.
	const auto found = handle != nullptr ? g_browser.index.find(handle) : g_browser.index.end();
	return found != g_browser.index.end() ? g_browser.nodes[found->second].get() : nullptr;
}

Node* Root(Int32 index)
{
	// A negative index is rejected before the cast to size_t could turn it into a huge one.
	if (index < 0 || static_cast<size_t>(index) >= g_browser.roots.size())
		return nullptr;
	return HandOut(g_browser.roots[static_cast<size_t>(index)]);
}

Node* FirstChild(const void* handle)
{
	Node* node = NodeOf(handle);
	return node != nullptr ? HandOut(node->firstChild) : nullptr;
}

Node* NextSibling(const void* handle)
{
	Node* node = NodeOf(handle);
	return node != nullptr ? HandOut(node->next) : nullptr;
}

void Retain(const void* handle)
{
	if (Node* node = NodeOf(handle))
		++node->retained;
}

void Release(const void* handle)
{
	Node* node = NodeOf(handle);
	if (node == nullptr)
		return;
	if (node->retained > 0)
		--node->retained;
	else
		++g_browser.overReleases;
}

long RetainCount(const void* handle)
{
	const Node* node = NodeOf(handle);
	return node != nullptr ? node->retained : 0;
}

Int32 TypeCode(const Node& node)
{
	return node.type;
}

const std::string& TypeName(const Node& node)
{
	return node.typeName;
}

const std::string& Location(const Node& node)
{
	return node.location;
}

Counts Snapshot()
{
	Counts counts;
	counts.retained.reserve(g_browser.nodes.size());
	for (const std::unique_ptr<Node>& node : g_browser.nodes)
		counts.retained.push_back(node->retained);
	counts.overReleases = g_browser.overReleases;
	return counts;
}

bool CountsBack(const Counts& before, std::string* error)
{
	if (g_browser.overReleases != before.overReleases)
	{
		*error = "content browser: a node was released more often than it was retained";
		return false;
	}
	for (size_t i = 0; i < g_browser.nodes.size(); ++i)
	{
		// Nodes made after the snapshot are compared against 0. With a snapshot {0, 1} and node 1
		// now at 2, the error reads "retained 2 time(s), 1 before the step".
		const long was = i < before.retained.size() ? before.retained[i] : 0;
		const long now = g_browser.nodes[i]->retained;
		if (now != was)
		{
			*error = "content browser: node " + g_browser.nodes[i]->location + " is retained " + std::to_string(now)
					 + " time(s), " + std::to_string(was) + " before the step";
			return false;
		}
	}
	return true;
}

bool Withheld(SubTable table)
{
	return g_withheld[static_cast<size_t>(table)];
}

void RecordCall(const std::string& table, long long offset, long long selector)
{
	g_calls.push_back({table, offset, selector});
}

const std::vector<Call>& Calls()
{
	return g_calls;
}

void Reset()
{
	Close();
	// Only withheld tables are put back, each through Withhold, so the library's table gets its
	// pointer again too.
	for (size_t table = 0; table < g_withheld.size(); ++table)
		if (g_withheld[table])
			Withhold(static_cast<SubTable>(table), false);
	g_calls.clear();
}

namespace
{

namespace LibContentBrowser = hld::LibContentBrowser;
using ostrid::Bool;
using ostrid::Int;

// Given to memory::Allocate for every location record.
const ostrid::SourceLocation LOCATION_LOCATION{"stand-in content browser location", 0, nullptr};

// Marks a location the library filled, so that a stray word is not read as one.
constexpr ostrid::UInt32 LIVE_LOCATION = 0xb0c0a710;

// What a BrowserUrl's first word points at once the library filled it: a block of the host heap.
struct LocationRecord
{
	// Set on construction. RecordOf passes this marker to libraries::LiveObject together with the
	// location's word.
	ostrid::UInt32 live = LIVE_LOCATION;
	std::string location;
};

// The node behind a handle a plug-in passed; a handle that is no node is also reported as a trap of the entry, named
// with its table ("LibContentBrowser" or "LibContentBrowser." and the sub-table).
Node* Passed(const BrowserNode* handle, const char* table, Int offset, const char* function)
{
	// A null handle gives null without a trap; only a non-null handle that is no node is reported.
	Node* node = NodeOf(handle);
	if (node == nullptr && handle != nullptr)
		ReportTrap(table, offset, std::string(function) + " on a handle that is no node of the browser");
	return node;
}

BrowserNode* Handle(Node* node)
{
	return reinterpret_cast<BrowserNode*>(node);
}

LocationRecord*& WordOf(const BrowserUrl* url)
{
	// The location's first word serves as the record pointer. The const_cast lets RecordOf and
	// FreeRecord work on a location given as const.
	return *reinterpret_cast<LocationRecord**>(const_cast<BrowserUrl*>(url));
}

// The record a location holds, null while it holds none.
LocationRecord* RecordOf(const BrowserUrl* url, Int offset, const char* function)
{
	if (url == nullptr)
		return nullptr;
	return libraries::LiveObject<LocationRecord>(WordOf(url), LIVE_LOCATION, "LibContentBrowser.Location", offset,
												 function);
}

void FreeRecord(const BrowserUrl* url, Int offset, const char* function)
{
	if (LocationRecord* record = RecordOf(url, offset, function))
	{
		// SetRecord constructs the record in place, so it is destroyed by hand before its block
		// goes back.
		record->~LocationRecord();
		memory::Release(record);
	}
	// The word is cleared even when it held no record.
	if (url != nullptr)
		WordOf(url) = nullptr;
}

// Makes a location hold `location`; false when memory is short (it then holds none).
bool SetRecord(BrowserUrl* url, const std::string& location, Int offset, const char* function)
{
	// The old record goes first, so a refill leaves nothing behind.
	FreeRecord(url, offset, function);
	void* block = memory::Allocate(sizeof(LocationRecord), false, &LOCATION_LOCATION);
	if (block == nullptr)
		return false;
	auto* record = new (block) LocationRecord;
	record->location = location;
	WordOf(url) = record;
	return true;
}

// Writes text into a String the plug-in holds: a fresh host string replaces the one it had.
void SetString(ostrid::String* result, const std::string& text)
{
	if (result == nullptr)
		return;
	ostrid::StringObject*& slot = *reinterpret_cast<ostrid::StringObject**>(result);
	// Empty text is stored as a null object. If making the string fails, the old one stays in
	// place.
	ostrid::StringObject* fresh = text.empty() ? nullptr : MakeString(text);
	if (fresh == nullptr && !text.empty())
		return;
	// The old string is released only after the new one exists.
	if (slot != nullptr)
		ReleaseString(slot);
	slot = fresh;
}

// ---- the library's entries ----

void RetainNodeEntry(BrowserNode* node)
{
	if (Passed(node, "LibContentBrowser", LibContentBrowser::OFFSET_RetainNode, "RetainNode") != nullptr)
		Retain(node);
}

void ReleaseNodeEntry(BrowserNode* node)
{
	if (Passed(node, "LibContentBrowser", LibContentBrowser::OFFSET_ReleaseNode, "ReleaseNode") != nullptr)
		Release(node);
}

BrowserNode* GetRootNode(Int32 index)
{
	return Handle(Root(index));
}

Int Dispatch(void*, void**, Int32 selector, Int, Int, Int)
{
	RecordCall("globals", LibContentBrowser::Globals::OFFSET_Dispatch, selector);
	return 0;
}

void LocationInit(BrowserUrl* url)
{
	if (url != nullptr)
		WordOf(url) = nullptr;
}

void LocationFree(BrowserUrl* url)
{
	FreeRecord(url, LibContentBrowser::Location::OFFSET_Free, "Free");
}

void LocationCopyFrom(BrowserUrl* url, const BrowserUrl* source)
{
	const Int offset = LibContentBrowser::Location::OFFSET_CopyFrom;
	// Copying a location onto itself would free its record before reading it, so the location is
	// left as it is.
	if (url == nullptr || source == url)
		return;
	// A source that holds no record empties the target.
	if (const LocationRecord* from = RecordOf(source, offset, "CopyFrom"))
		SetRecord(url, from->location, offset, "CopyFrom");
	else
		FreeRecord(url, offset, "CopyFrom");
}

void LocationGetString(const BrowserUrl* url, ostrid::String* result)
{
	const LocationRecord* record = RecordOf(url, LibContentBrowser::Location::OFFSET_GetString, "GetString");
	SetString(result, record != nullptr ? record->location : std::string());
}

BrowserNode* GetChildNode(BrowserNode* node)
{
	// A foreign handle is reported by Passed; FirstChild then gets null and answers null.
	return Handle(FirstChild(Passed(node, "LibContentBrowser.Navigation",
									LibContentBrowser::Navigation::OFFSET_GetChildNode, "GetChildNode")));
}

BrowserNode* GetNextNode(BrowserNode* node)
{
	return Handle(NextSibling(Passed(node, "LibContentBrowser.Navigation",
									 LibContentBrowser::Navigation::OFFSET_GetNextNode, "GetNextNode")));
}

Int32 GetTypeCode(BrowserNode* node)
{
	const Node* found =
		Passed(node, "LibContentBrowser.NodeInfo", LibContentBrowser::NodeInfo::OFFSET_GetTypeCode, "GetTypeCode");
	// 0 matches none of the three type codes.
	return found != nullptr ? TypeCode(*found) : 0;
}

// Fills the location with the node's; 1 when it did, 0 for no node or when memory is short. The block it hangs on the
// location is the host's, freed by location entry 8: while the location table is withheld nothing could read or free
// it, so the location stays as constructed and the entry answers 0.
Int32 GetUrl(BrowserNode* node, BrowserUrl* url, Int32)
{
	const Int offset = LibContentBrowser::NodeInfo::OFFSET_GetUrl;
	const Node* found = Passed(node, "LibContentBrowser.NodeInfo", offset, "GetUrl");
	if (found == nullptr || url == nullptr || Withheld(SubTable::Location))
		return 0;
	return SetRecord(url, Location(*found), offset, "GetUrl") ? 1 : 0;
}

void GetTypeName(BrowserNode* node, ostrid::String* result, Int32)
{
	const Node* found =
		Passed(node, "LibContentBrowser.NodeInfo", LibContentBrowser::NodeInfo::OFFSET_GetTypeName, "GetTypeName");
	SetString(result, found != nullptr ? TypeName(*found) : std::string());
}

// An entry whose role the host does not play: it records its call and answers neutrally.
template <const char* Table, Int Offset, typename Function>
struct Recorded;

// Answer takes exactly the entry's parameters, so its address fits the entry's slot. R() gives 0,
// null or false, and nothing for void. The call is recorded with selector 0.
template <const char* Table, Int Offset, typename R, typename... P>
struct Recorded<Table, Offset, R (*)(P...)>
{
	static R Answer(P...)
	{
		RecordCall(Table, Offset);
		return R();
	}
};

// These arrays have linkage so they can be template arguments of Recorded; their text is the table
// name Calls reports.
constexpr char GLOBALS[] = "globals";
constexpr char LOCATION[] = "location";
constexpr char NAVIGATION[] = "navigation";
constexpr char NODEINFO[] = "nodeinfo";
constexpr char FURTHER[] = "further";

struct SubTableRow
{
	SubTable table;
	Int pointerOffset;
};

// Indexed by SubTable, so the rows keep the enum's order.
constexpr std::array<SubTableRow, 5> SUB_TABLES = {{
	{SubTable::Globals, LibContentBrowser::Globals::POINTER_OFFSET},
	{SubTable::Location, LibContentBrowser::Location::POINTER_OFFSET},
	{SubTable::Navigation, LibContentBrowser::Navigation::POINTER_OFFSET},
	{SubTable::NodeInformation, LibContentBrowser::NodeInfo::POINTER_OFFSET},
	{SubTable::Further, LibContentBrowser::NodeFunctions::POINTER_OFFSET},
}};

} // namespace

void Withhold(SubTable table, bool withheld)
{
	libraries::InstallHostLibraries();
	g_withheld[static_cast<size_t>(table)] = withheld;
	// The row gives where the sub-table's pointer lies in the library's table.
	libraries::WithholdSubTable(LibContentBrowser::ID, SUB_TABLES[static_cast<size_t>(table)].pointerOffset, withheld);
}

} // namespace standin::contentbrowser

namespace standin
{

void RegisterContentBrowserEntries()
{
	using namespace contentbrowser;
	libraries::InstallHostLibraries();
	// Every entry of the sub-tables records its call; the ones the host plays are registered over them.
#define STANDIN_RECORDED_SUBENTRY(Library, Sub, Offset, Ident, Ret, Params)                                            \
	libraries::SetLibrarySubEntry(                                                                                     \
		::hld::Library::ID, ::hld::Library::Sub::POINTER_OFFSET, Offset,                                               \
		reinterpret_cast<void*>(                                                                                       \
			&Recorded<SUB_NAME_##Sub, Offset, ::hld::Library::Sub::Ident##_Entry::Function>::Answer));
// Maps the Sub token pasted by STANDIN_RECORDED_SUBENTRY to the name its calls are recorded under;
// NodeFunctions records as "further".
#define SUB_NAME_Globals GLOBALS
#define SUB_NAME_Location LOCATION
#define SUB_NAME_Navigation NAVIGATION
#define SUB_NAME_NodeInfo NODEINFO
#define SUB_NAME_NodeFunctions FURTHER
	// Each list macro expands into a recorder for every entry of one sub-table.
	HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Globals(STANDIN_RECORDED_SUBENTRY)
		HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Location(STANDIN_RECORDED_SUBENTRY)
			HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Navigation(STANDIN_RECORDED_SUBENTRY)
				HLD_LIBRARY_SUBENTRIES_LibContentBrowser_NodeInfo(STANDIN_RECORDED_SUBENTRY)
					HLD_LIBRARY_SUBENTRIES_LibContentBrowser_NodeFunctions(STANDIN_RECORDED_SUBENTRY)
#undef SUB_NAME_Globals
#undef SUB_NAME_Location
#undef SUB_NAME_Navigation
#undef SUB_NAME_NodeInfo
#undef SUB_NAME_NodeFunctions
#undef STANDIN_RECORDED_SUBENTRY

						STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibContentBrowser, RetainNode, RetainNodeEntry);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibContentBrowser, ReleaseNode, ReleaseNodeEntry);
	// Set after the recorders, so each of these sub-entries replaces its recorder.
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Globals, GetRootNode, GetRootNode);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Globals, Dispatch, Dispatch);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Location, Init, LocationInit);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Location, Free, LocationFree);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Location, CopyFrom, LocationCopyFrom);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Location, GetString, LocationGetString);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Navigation, GetChildNode, GetChildNode);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, Navigation, GetNextNode, GetNextNode);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, NodeInfo, GetTypeCode, GetTypeCode);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, NodeInfo, GetUrl, GetUrl);
	STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(LibContentBrowser, NodeInfo, GetTypeName, GetTypeName);
}

} // namespace standin
