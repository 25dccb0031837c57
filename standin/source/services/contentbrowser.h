// The host's content browser (library 1017645) over a real directory: the directory's entries in name order are the
// browser's roots, siblings of each other; a folder is a folder node with its entries as its children, in name order,
// a folder named *.hldpak a library node, a regular file an item whose type name is the file's first line, trimmed.
// A node's location is "preset://" followed by its path below the directory, with '/' between the names.
//
// The directory is only read, once, when it is opened. Nothing from the data is taken as a path: every path is built
// from the names of directory entries below the directory. A symbolic link is followed only when it leads to a file
// or folder inside the directory, and not to a folder that already lies on the way down to it (which would loop);
// other links, and entries that are neither files nor folders, are left out.
//
// Nodes are counted: every node the browser hands out is retained once for the taker, who releases it when done.
// Snapshot and CountsBack let the host check that a step gave back every node it took.
//
// Through the library's table: retain (8) and release (16); globals 8 the index-th root; navigation 8 and 16 the
// first child and the next sibling; node information 32 the type code, 56 fills a location with the node's (its
// first word then points at a host block holding it, which location 8 frees; with the location table withheld it
// fills none and answers 0, as nothing could free that block), 144 the type name; location 0
// initialises a location, 24 copies one, 56 gives its string form. Every other sub-table entry, and the globals
// dispatcher (128) with its selector, only records its call and answers neutrally. A handle that is no node of the
// browser is answered neutrally and reported as a trap.
#pragma once

#include "ostrid/apibase.h"

#include <string>
#include <vector>

namespace standin::contentbrowser
{

using ostrid::Int32;

// The type codes of the three kinds of node; only items carry a type name.
inline constexpr Int32 TYPE_FOLDER = 1;
inline constexpr Int32 TYPE_LIBRARY = 2;
inline constexpr Int32 TYPE_ITEM = 3;

// How deep folders may nest below the directory; a deeper tree is refused.
inline constexpr int MAX_DEPTH = 256;
// How many nodes the browser shows at most; a folder with more (links can repeat a folder many times over) is
// refused.
inline constexpr size_t MAX_NODES = 100000;
// How much of a file is read for its type name.
inline constexpr size_t MAX_TYPE_LINE = 4096;

struct Node;

// Makes the directory the browser's content; false with the reason (and no content) when it does not exist, is not a
// folder, cannot be read or holds more than `maxNodes` files and folders. A browser that was open is closed first.
bool Open(const std::string& directory, std::string* error, size_t maxNodes = MAX_NODES);
// Drops the content: the browser has no roots.
void Close();
bool IsOpen();

// The index-th root, the first child and the next sibling of a node, each retained for the caller; null when there is
// none, or for a handle that is no node of the browser.
Node* Root(Int32 index);
Node* FirstChild(const void* node);
Node* NextSibling(const void* node);

// The node behind a handle; null for a null handle or one that is no node of the open browser.
Node* NodeOf(const void* handle);

// Counting. Releasing a node more often than it was retained is counted as a fault, not below zero.
void Retain(const void* node);
void Release(const void* node);
// How often a node is retained now; 0 for a handle that is no node.
long RetainCount(const void* node);

// A node's type code, type name (empty but for items) and location.
Int32 TypeCode(const Node& node);
const std::string& TypeName(const Node& node);
const std::string& Location(const Node& node);

// The retain counts of every node, and the over-releases, at one moment.
struct Counts
{
	std::vector<long> retained;
	long overReleases = 0;
};
Counts Snapshot();
// False with the first difference when a node is retained more (or less) than at `before`, or a node was released
// more often than it was retained since.
bool CountsBack(const Counts& before, std::string* error);

// The library's sub-tables, each of which a test can withhold: the library's table then has a null pointer there.
enum class SubTable
{
	Globals,
	Location,
	Navigation,
	NodeInformation,
	Further,
};
void Withhold(SubTable table, bool withheld = true);
bool Withheld(SubTable table);

// A call the library recorded rather than played: an unnamed entry, or the globals dispatcher with its selector.
struct Call
{
	std::string table; // "library", "globals", "location", "navigation", "nodeinfo" or "further"
	long long offset;
	long long selector; // the dispatcher's selector; 0 for other entries
};
void RecordCall(const std::string& table, long long offset, long long selector = 0);
const std::vector<Call>& Calls();

// Back to a fresh host: no content, nothing withheld, no calls.
void Reset();

} // namespace standin::contentbrowser
