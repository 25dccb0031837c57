#include "resources.h"

#include "containers.h"
#include "descriptions.h"
#include "hldos.h"
#include "hoststrings.h"
#include "memory.h"
#include "readfiles.h"
#include "tables.h"
#include "trace.h"
#include "values.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace standin
{

namespace resources
{

namespace
{

std::atomic<int> g_liveHandles{0};

std::mutex g_directoryMutex;
std::string g_lastDirectory;

struct Unreadable
{
	std::mutex mutex;
	std::vector<std::string> messages;
};
Unreadable& unreadable()
{
	static Unreadable* u = new Unreadable;
	return *u;
}

// Reads `"text"` at `at` with the escapes \" \\ \n and \t; false when the line does not hold exactly that.
bool ReadQuoted(const std::string& line, size_t at, std::string* text)
{
	if (at >= line.size() || line[at] != '"')
		return false;
	text->clear();
	for (size_t i = at + 1; i < line.size(); ++i)
	{
		const char c = line[i];
		if (c == '"')
			return line.find_first_not_of(" \t\r", i + 1) == std::string::npos;
		if (c != '\\')
		{
			*text += c;
			continue;
		}
		if (++i == line.size())
			return false;
		switch (line[i])
		{
			case '"':
			case '\\':
				*text += line[i];
				break;
			case 'n':
				*text += '\n';
				break;
			case 't':
				*text += '\t';
				break;
			default:
				return false;
		}
	}
	return false;
}

// The string table, strings.txt in the resource directory, is UTF-8 text of one string per line:
//
//     <id> "<text>"
//
// a decimal id, blanks, then the text in double quotes with the escapes \" \\ \n and \t. Blank lines and lines that
// start with // are skipped, and so is a UTF-8 byte-order mark at the start of the file. An id given twice, or any other line, makes the whole table unreadable, so that a
// mistake in a resource file shows instead of a string going missing.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool ReadStringTable(const std::string& directory, std::map<int, std::string>* strings, std::string* error)
{
	const std::string path = directory + "/strings.txt";
	std::string bytes;
	if (!readfiles::ReadWhole(path, readfiles::STRING_TABLE, &bytes, error))
		return false;
	std::istringstream file(bytes);
	return ParseStringTable(file, path, strings, error);
}

} // namespace

bool ParseStringTable(std::istream& file, const std::string& path, std::map<int, std::string>* strings,
					  std::string* error)
{
	strings->clear();
	std::string line;
	for (int number = 1; std::getline(file, line); ++number)
	{
		if (number == 1 && line.rfind(BYTE_ORDER_MARK, 0) == 0)
			line.erase(0, BYTE_ORDER_MARK.size());
		const size_t first = line.find_first_not_of(" \t\r");
		if (first == std::string::npos || line.compare(first, 2, "//") == 0)
			continue;
		size_t end = first;
		while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
			++end;
		const size_t quote = line.find_first_not_of(" \t", end);
		std::string text;
		if (end == first || end - first > 9 || quote == end || !ReadQuoted(line, quote, &text))
		{
			*error = path + ":" + std::to_string(number) + ": not <id> \"<text>\"";
			return false;
		}
		const int id = std::stoi(line.substr(first, end - first));
		if (!strings->emplace(id, text).second)
		{
			*error = path + ":" + std::to_string(number) + ": id " + std::to_string(id) + " given twice";
			return false;
		}
	}
	return true;
}

namespace
{

// A word of a description resource, or one of { } ;, with the line it stands on.
struct Token
{
	std::string text;
	int line;
};

// The words and marks of a description resource; // starts a comment that runs to the end of its line.
std::vector<Token> Tokenize(const std::string& bytes)
{
	std::vector<Token> tokens;
	int line = 1;
	for (size_t i = 0; i < bytes.size();)
	{
		const char c = bytes[i];
		if (c == '\n')
			++line;
		if (std::isspace(static_cast<unsigned char>(c)))
			++i;
		else if (bytes.compare(i, 2, "//") == 0)
			i = bytes.find('\n', i) == std::string::npos ? bytes.size() : bytes.find('\n', i);
		else if (c == '{' || c == '}' || c == ';')
			tokens.push_back({std::string(1, c), line}), ++i;
		else
		{
			const size_t end = bytes.find_first_of(" \t\r\n\v\f{};", i);
			const size_t stop = std::min(end == std::string::npos ? bytes.size() : end, bytes.find("//", i));
			tokens.push_back({bytes.substr(i, stop - i), line});
			i = stop;
		}
	}
	return tokens;
}

bool IsId(const std::string& word)
{
	return !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

bool ReadDescriptionKinds(const std::string& directory, const std::string& name, std::map<int, int>* kinds,
						  std::string* error)
{
	// The element keywords that hold a value, and the container value type of it. A button holds none.
	static const std::map<std::string, int> KINDS = {
		{"LONG", containers::VALUE_INT32},		 {"BOOL", containers::VALUE_INT32},
		{"REAL", containers::VALUE_FLOAT},		 {"VECTOR", containers::VALUE_VECTOR},
		{"STRING", containers::VALUE_STRING},	 {"LINK", containers::VALUE_LINK},
		{"FILENAME", containers::VALUE_FILENAME}};
	kinds->clear();
	const std::string path = directory + "/description/" + name + ".res";
	struct stat status;
	if (name.empty() || name.find('/') != std::string::npos || stat(path.c_str(), &status) != 0)
		return true;
	std::string bytes;
	if (!readfiles::ReadWhole(path, readfiles::DESCRIPTION, &bytes, error))
		return false;
	const auto refuse = [&](int line, const std::string& reason) {
		*error = path + ":" + std::to_string(line) + ": " + reason;
		kinds->clear();
		return false;
	};
	const std::vector<Token> tokens = Tokenize(bytes);
	// The lines of the braces still open: a container's or a group's, whose elements are read.
	std::vector<int> open;
	for (size_t i = 0; i < tokens.size(); ++i)
	{
		const Token& token = tokens[i];
		if (token.text == "{")
			open.push_back(token.line);
		else if (token.text == "}")
		{
			if (open.empty())
				return refuse(token.line, "} closes no {");
			open.pop_back();
		}
		else if (token.text == ";" || token.text == "GROUP" || token.text == "CONTAINER")
			continue;
		else
		{
			// An element is a keyword and its id, with a body in braces (its options) that is skipped.
			const auto kind = KINDS.find(token.text);
			const bool hasId = i + 1 < tokens.size() && IsId(tokens[i + 1].text);
			if (kind != KINDS.end() && !hasId)
				return refuse(token.line, token.text + " is not followed by its id");
			if (!hasId)
				continue; // a name: of the container, of a group, or after NAME or INCLUDE
			const std::string& id = tokens[++i].text;
			if (kind != KINDS.end() && !kinds->emplace(std::stoi(id), kind->second).second)
				return refuse(token.line, "id " + id + " given twice");
			if (i + 1 < tokens.size() && tokens[i + 1].text == "{")
			{
				const int line = tokens[++i].line;
				for (int depth = 1; depth > 0;)
				{
					if (++i == tokens.size())
						return refuse(line, "{ is not closed");
					depth += tokens[i].text == "{" ? 1 : tokens[i].text == "}" ? -1 : 0;
				}
			}
		}
	}
	if (!open.empty())
		return refuse(open.back(), "{ is not closed");
	return true;
}

std::string LastDirectory()
{
	std::lock_guard lock(g_directoryMutex);
	return g_lastDirectory;
}

int LiveHandles()
{
	return g_liveHandles;
}

void ReportUnreadable(const std::string& message)
{
	std::lock_guard lock(unreadable().mutex);
	unreadable().messages.push_back(message);
}

std::vector<std::string> TakeUnreadable()
{
	std::vector<std::string> taken;
	std::lock_guard lock(unreadable().mutex);
	taken.swap(unreadable().messages);
	return taken;
}

void Reset()
{
	TakeUnreadable();
}

} // namespace resources

namespace
{

using namespace ostrid;

// What a data handle leads to: the directory's strings as the host's own String objects.
struct ResourceData
{
	std::map<Int32, StringObject*> strings;
};

const SourceLocation RESOURCE_LOCATION{"stand-in resource data", 0, nullptr};
StringObject* const g_missingString = nullptr;

void Release(ResourceData* data)
{
	for (auto& [id, text] : data->strings)
		if (text != nullptr)
			ReleaseString(text);
	data->~ResourceData();
	memory::Release(data);
	--resources::g_liveHandles;
}

// The data of a resource directory; null when the directory or its string table cannot be read.
void* Load(const Filename* directory)
{
	const std::string path = PathOf(*reinterpret_cast<FilenameObject* const*>(directory));
	struct stat status;
	std::map<int, std::string> texts;
	std::string error;
	if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
	{
		trace::Log("host: no resource directory %s", path.c_str());
		return nullptr;
	}
	{
		std::lock_guard lock(resources::g_directoryMutex);
		resources::g_lastDirectory = path;
	}
	if (!resources::ReadStringTable(path, &texts, &error))
	{
		resources::ReportUnreadable(error);
		return nullptr;
	}
	void* block = memory::Allocate(static_cast<Int>(sizeof(ResourceData)), true, &RESOURCE_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* data = new (block) ResourceData;
	++resources::g_liveHandles;
	for (const auto& [id, text] : texts)
	{
		StringObject* object = text.empty() ? nullptr : MakeString(text);
		if (object == nullptr && !text.empty())
		{
			Release(data);
			return nullptr;
		}
		data->strings.emplace(id, object);
	}
	return data;
}

const String* LoadString(void* handle, Int32 id)
{
	const auto& strings = static_cast<ResourceData*>(handle)->strings;
	const auto found = strings.find(id);
	const StringObject* const* slot = found != strings.end() ? &found->second : &g_missingString;
	return reinterpret_cast<const String*>(slot);
}

void FreeData(void* handle, Bool)
{
	if (handle != nullptr)
		Release(static_cast<ResourceData*>(handle));
}

// The stand-in host has no menu resources.
BaseContainer* GetMenuResource(const String*)
{
	return nullptr;
}

} // namespace

void RegisterResourceEntries()
{
	// The description library (a value) reads its resource files through the resources.
	static const DescriptionResources descriptionResources{&resources::LastDirectory, &resources::ReadDescriptionKinds,
														   &resources::ReportUnreadable};
	SetDescriptionResources(&descriptionResources);
	STANDIN_IMPLEMENT_ENTRY(GeResourceFunctions, Load, Load);
	STANDIN_IMPLEMENT_ENTRY(GeResourceFunctions, LoadString, LoadString);
	STANDIN_IMPLEMENT_ENTRY(GeResourceFunctions, FreeData, FreeData);
	STANDIN_IMPLEMENT_ENTRY(GeResourceFunctions, GetMenuResource, GetMenuResource);
}

} // namespace standin
