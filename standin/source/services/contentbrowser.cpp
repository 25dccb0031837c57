#include "contentbrowser.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <unordered_map>

namespace standin::contentbrowser
{

namespace fs = std::filesystem;

struct Node
{
	Int32 type = TYPE_FOLDER;
	std::string typeName;
	std::string location;
	Node* firstChild = nullptr;
	Node* next = nullptr;
	long retained = 0;
};

namespace
{

const std::string LOCATION_SCHEME = "preset://";
const std::string LIBRARY_SUFFIX = ".hldpak";

struct Browser
{
	// Every node, in the order they were made; the index of a node here is its place in a Counts snapshot.
	std::vector<std::unique_ptr<Node>> nodes;
	std::unordered_map<const void*, size_t> index;
	std::vector<Node*> roots;
	long overReleases = 0;
};

Browser g_browser;
bool g_open = false;
std::array<bool, 5> g_withheld{};
std::vector<Call> g_calls;

// The file's first line without the white space around it; at most MAX_TYPE_LINE bytes are read.
std::string FirstLine(const fs::path& path)
{
	std::ifstream file(path, std::ios::binary);
	std::string line;
	char c = 0;
	while (line.size() < MAX_TYPE_LINE && file.get(c) && c != '\n')
		line.push_back(c);
	const auto space = [](unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; };
	const auto first = std::find_if_not(line.begin(), line.end(), space);
	const auto last = std::find_if_not(line.rbegin(), line.rend(), space).base();
	return first < last ? std::string(first, last) : std::string();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
	return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// True when `path` (canonical) is `root` or lies below it.
bool Inside(const fs::path& path, const fs::path& root)
{
	const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
	return rootEnd == root.end();
}

class Reader
{
public:
	explicit Reader(const fs::path& root) : _root(root) {}

	// The nodes of the entries of `folder`, linked as siblings in name order, into `made`; `way` holds the canonical
	// paths of the folders on the way down to it. False with the reason.
	bool ReadFolder(const fs::path& folder, const std::string& below, std::vector<fs::path>& way, int depth,
					std::vector<Node*>* made, std::string* error)
	{
		if (depth > MAX_DEPTH)
		{
			*error = "folders nest deeper than " + std::to_string(MAX_DEPTH) + " levels at " + LOCATION_SCHEME + below;
			return false;
		}
		std::error_code code;
		std::vector<std::string> names;
		for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
			names.push_back(it->path().filename().string());
		if (code)
		{
			*error = "cannot read " + folder.string() + ": " + code.message();
			return false;
		}
		std::sort(names.begin(), names.end());
		Node* previous = nullptr;
		for (const std::string& name : names)
		{
			const fs::path path = folder / name;
			const std::string location = below.empty() ? name : below + "/" + name;
			fs::path real;
			fs::file_status status;
			if (!Follow(path, way, &real, &status))
				continue;
			Node* node = nullptr;
			if (fs::is_directory(status))
			{
				node = Make(EndsWith(name, LIBRARY_SUFFIX) ? TYPE_LIBRARY : TYPE_FOLDER, location);
				std::vector<Node*> children;
				way.push_back(real);
				const bool ok = ReadFolder(path, location, way, depth + 1, &children, error);
				way.pop_back();
				if (!ok)
					return false;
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
		g_browser.index.emplace(node.get(), g_browser.nodes.size());
		g_browser.nodes.push_back(std::move(node));
		return g_browser.nodes.back().get();
	}

	fs::path _root;
};

// The node handed out to a caller: retained for it.
Node* HandOut(Node* node)
{
	if (node != nullptr)
		++node->retained;
	return node;
}

} // namespace

bool Open(const std::string& directory, std::string* error)
{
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
	const fs::path root = fs::canonical(directory, code);
	if (code)
	{
		*error = "browser " + directory + ": " + code.message();
		return false;
	}
	Reader reader(root);
	std::vector<fs::path> way{root};
	std::string reason;
	if (!reader.ReadFolder(root, "", way, 1, &g_browser.roots, &reason))
	{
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
	const auto found = handle != nullptr ? g_browser.index.find(handle) : g_browser.index.end();
	return found != g_browser.index.end() ? g_browser.nodes[found->second].get() : nullptr;
}

Node* Root(Int32 index)
{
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
		const long was = i < before.retained.size() ? before.retained[i] : 0;
		const long now = g_browser.nodes[i]->retained;
		if (now != was)
		{
			*error = "content browser: node " + g_browser.nodes[i]->location + " is retained " + std::to_string(now) +
					 " time(s), " + std::to_string(was) + " before the step";
			return false;
		}
	}
	return true;
}

void Withhold(SubTable table, bool withheld)
{
	g_withheld[static_cast<size_t>(table)] = withheld;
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
	g_withheld = {};
	g_calls.clear();
}

} // namespace standin::contentbrowser
