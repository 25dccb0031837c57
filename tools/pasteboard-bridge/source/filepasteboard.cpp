#include "filepasteboard.h"

#include "descriptors.h"
#include "replacefiles.h"
#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pasteboard_bridge
{

namespace
{

constexpr std::string_view kHeader = "pasteboard-bridge store 1\n";
constexpr std::string_view kNoPlace =
	"no place for the pasteboard's store: set PASTEBOARD_BRIDGE_STORE, XDG_RUNTIME_DIR or HOME";

std::string DirectoryOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

ParsedStore ParseStore(std::string_view bytes)
{
	ParsedStore parsed;
	if (!bytes.starts_with(kHeader))
	{
		parsed.failure = "it does not start with the line \"pasteboard-bridge store 1\"";
		return parsed;
	}
	size_t at = kHeader.size();
	while (at < bytes.size())
	{
		const size_t lineEnd = bytes.find('\n', at);
		const std::string_view line = bytes.substr(at, lineEnd == std::string_view::npos ? bytes.npos : lineEnd - at);
		const size_t space = line.rfind(' ');
		if (lineEnd == std::string_view::npos || space == std::string_view::npos || space == 0)
		{
			parsed.failure = "a type's line is not \"<type> <byte count>\"";
			return parsed;
		}
		const std::string type(line.substr(0, space));
		const std::string_view digits = line.substr(space + 1);
		uint64_t count = 0;
		const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
		if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
		{
			parsed.failure = "the byte count of " + type + " is not a number";
			return parsed;
		}
		at = lineEnd + 1;
		if (count >= bytes.size() - at || bytes[at + count] != '\n')
		{
			parsed.failure = "the bytes of " + type + " are not as many as its count, then a newline";
			return parsed;
		}
		const bool repeated = std::any_of(parsed.contents.begin(), parsed.contents.end(),
										  [&](const auto& entry) { return entry.first == type; });
		if (repeated)
		{
			parsed.failure = type + " is stored twice";
			return parsed;
		}
		parsed.contents.emplace_back(type, std::string(bytes.substr(at, count)));
		at += count + 1;
	}
	return parsed;
}

std::string FormatStore(const StoreContents& contents)
{
	std::string bytes(kHeader);
	for (const auto& [type, text] : contents)
	{
		bytes += type + ' ' + std::to_string(text.size()) + '\n';
		bytes += text;
		bytes += '\n';
	}
	return bytes;
}

std::string StorePath(const std::function<const char*(const char*)>& environment)
{
	const auto value = [&](const char* name) -> std::string {
		const char* text = environment(name);
		return text ? text : "";
	};
	if (std::string path = value("PASTEBOARD_BRIDGE_STORE"); !path.empty())
		return path;
	if (const std::string runtime = value("XDG_RUNTIME_DIR"); !runtime.empty())
		return runtime + "/pasteboard-bridge.store";
	if (const std::string home = value("HOME"); !home.empty())
		return home + "/.cache/pasteboard-bridge.store";
	return "";
}

StringLookup FilePasteboard::StringForType(std::string_view type)
{
	if (_path.empty())
		return {std::nullopt, std::string(kNoPlace)};
	const int fd = open(_path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0 && errno == ENOENT)
		return {};
	std::string bytes;
	const int error = fd < 0 ? errno : ReadAll(fd, bytes);
	if (fd >= 0)
		close(fd);
	if (error != 0)
		return {std::nullopt, "cannot read the store " + _path + ": " + std::strerror(error)};
	ParsedStore parsed = ParseStore(bytes);
	if (parsed.failure)
		return {std::nullopt, "the store " + _path + " is malformed: " + *parsed.failure};
	for (auto& [storedType, text] : parsed.contents)
	{
		if (storedType == type && IsUtf8(text))
			return {std::move(text), std::nullopt};
	}
	return {};
}

void FilePasteboard::ClearContents()
{
	_declared.clear();
}

void FilePasteboard::DeclareTypes(std::span<const std::string_view> types, const void*)
{
	_declared.clear();
	for (std::string_view type : types)
		_declared.emplace_back(std::string(type), std::nullopt);
}

Failure FilePasteboard::SetString(std::string_view text, std::string_view type)
{
	const auto declared =
		std::find_if(_declared.begin(), _declared.end(), [&](const auto& entry) { return entry.first == type; });
	if (declared == _declared.end())
		return "the type " + std::string(type) + " was not declared before its string was set";
	declared->second = std::string(text);
	StoreContents contents;
	for (const auto& [declaredType, string] : _declared)
	{
		if (string)
			contents.emplace_back(declaredType, *string);
	}
	return Store(contents);
}

Failure FilePasteboard::Store(const StoreContents& contents) const
{
	if (_path.empty())
		return std::string(kNoPlace);
	const auto failed = [&](int error) -> Failure {
		return "cannot write the store " + _path + ": " + std::strerror(error);
	};
	const std::string directory = DirectoryOf(_path);
	struct stat status;
	if (stat(directory.c_str(), &status) != 0 && (errno != ENOENT || mkdir(directory.c_str(), 0700) != 0)
		&& errno != EEXIST)
		return failed(errno);
	// The store is read back whole, so only a regular file (or none yet) is written, beside and renamed over.
	standin::replacefiles::Output output;
	std::string refused;
	if (!standin::replacefiles::Begin(_path, false, &output, &refused, 0600))
		return "cannot write the store " + _path + ": " + refused;
	int error = WriteAll(output.descriptor, FormatStore(contents));
	if (error == 0 && fsync(output.descriptor) != 0)
		error = errno;
	if (close(output.descriptor) != 0 && error == 0)
		error = errno;
	if (error == 0)
		error = standin::replacefiles::Finish(&output);
	if (error != 0)
	{
		standin::replacefiles::Discard(&output);
		return failed(error);
	}
	return std::nullopt;
}

} // namespace pasteboard_bridge
