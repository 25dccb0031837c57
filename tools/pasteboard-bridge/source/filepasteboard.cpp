/*
 * Keeps the pasteboard in one file. A lookup reads and parses the file anew through ReadStore and
 * ParseStore, and a SetString writes it through FormatStore and Store. FilePasteboard remembers
 * only the types declared since the last clear. Each SetString rebuilds the whole contents from
 * those that have strings and replaces the file, so a type already stored but not declared is
 * dropped. Runs share state only through the file.
 */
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

// Must be the exact first bytes; its length is where ParseStore starts looking for type lines.
constexpr std::string_view kHeader = "pasteboard-bridge store 1\n";
constexpr std::string_view kNoPlace =
	"no place for the pasteboard's store: set PASTEBOARD_BRIDGE_STORE, XDG_RUNTIME_DIR or HOME";

// Examples: "store" gives ".", "/store" gives "/", and "/a/b.store" gives "/a".
std::string DirectoryOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes of the store; none, and no failure, when it is missing. It is opened without blocking, so a FIFO with no
// writer is refused at once, and read only when it is a regular file of at most kMaxStoreBytes, so a device is never
// read without end.
Failure ReadStore(const std::string& path, std::optional<std::string>& bytes)
{
	const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	// A missing store returns without setting bytes, which the caller reads as an empty
	// pasteboard, not an error.
	if (fd < 0 && errno == ENOENT)
		return std::nullopt;
	// From here bytes is set on every path, so callers must test the failure before the bytes.
	bytes.emplace();
	const auto failed = [&](const std::string& reason) -> Failure {
		return "cannot read the store " + path + ": " + reason;
	};
	if (fd < 0)
		return failed(std::strerror(errno));
	struct stat status;
	std::string refusal;
	if (fstat(fd, &status) != 0)
		refusal = std::strerror(errno);
	else if (!S_ISREG(status.st_mode))
		refusal = std::string("it is ") + standin::replacefiles::KindOf(status.st_mode) + ", not a regular file";
	else if (status.st_size > kMaxStoreBytes)
		refusal = "it is " + std::to_string(status.st_size) + " bytes, more than the "
				  + std::to_string(kMaxStoreMegabytes) + " MB a store may be";
	else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
		refusal = std::strerror(errno);
	else if (const int error = ReadAll(fd, *bytes, kMaxStoreBytes); error != 0)
		refusal = error == EFBIG ? "it grew past " + std::to_string(kMaxStoreMegabytes) + " MB while it was read"
								 : std::strerror(error);
	close(fd);
	return refusal.empty() ? Failure() : failed(refusal);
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
	// Example: for the header then "t 2\nab\n", the line is "t 2", with type "t" and count 2; at
	// then moves past that line and finds "ab" followed by a newline.
	size_t at = kHeader.size();
	while (at < bytes.size())
	{
		const size_t lineEnd = bytes.find('\n', at);
		const std::string_view line = bytes.substr(at, lineEnd == std::string_view::npos ? bytes.npos : lineEnd - at);
		// The last space splits the line, so "a b 3" has type "a b"; a line that starts with its
		// only space would give an empty type and is rejected.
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
		// from_chars rejects signs, trailing characters and values too large for 64 bits, and all
		// of these are reported as not a number.
		if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
		{
			parsed.failure = "the byte count of " + type + " is not a number";
			return parsed;
		}
		at = lineEnd + 1;
		// count must be strictly less than what remains, so the newline that must follow the bytes
		// is still in range.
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

// The inverse of ParseStore: {("t", "ab")} becomes the header then "t 2\nab\n", and empty contents
// are the header alone.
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
	std::optional<std::string> bytes;
	if (Failure failure = ReadStore(_path, bytes))
		return {std::nullopt, std::move(failure)};
	if (!bytes)
		return {};
	ParsedStore parsed = ParseStore(*bytes);
	if (parsed.failure)
		return {std::nullopt, "the store " + _path + " is malformed: " + *parsed.failure};
	for (auto& [storedType, text] : parsed.contents)
	{
		// ParseStore rejects duplicates, so at most one entry matches; a match whose bytes are not
		// UTF-8 gives no text and no failure.
		if (storedType == type && IsUtf8(text))
			return {std::move(text), std::nullopt};
	}
	return {};
}

void FilePasteboard::ClearContents()
{
	// Only the in-memory types are dropped; the file keeps its contents until the next SetString.
	_declared.clear();
}

void FilePasteboard::DeclareTypes(std::span<const std::string_view> types, const void*)
{
	// Declaring also discards strings set earlier, so only strings set after this call reach the
	// store.
	_declared.clear();
	for (std::string_view type : types)
		_declared.emplace_back(std::string(type), std::nullopt);
}

Failure FilePasteboard::SetString(std::string_view text, std::string_view type)
{
	const auto declared =
		std::find_if(_declared.begin(), _declared.end(), [&](const auto& entry) { return entry.first == type; });
	// A set that follows only ClearContents fails here, because nothing has been declared.
	if (declared == _declared.end())
		return "the type " + std::string(type) + " was not declared before its string was set";
	declared->second = std::string(text);
	StoreContents contents;
	// Types still without a string are left out, so the file lists the set types in the order they
	// were declared.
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
	// Only the last directory level is created; EEXIST is accepted, since then the directory is
	// there.
	if (stat(directory.c_str(), &status) != 0 && (errno != ENOENT || mkdir(directory.c_str(), 0700) != 0)
		&& errno != EEXIST)
		return failed(errno);
	// The store is read back whole, so only a regular file (or none yet) is written, beside and renamed over.
	standin::replacefiles::Output output;
	std::string refused;
	if (!standin::replacefiles::Begin(_path, false, &output, &refused, 0600))
		return "cannot write the store " + _path + ": " + refused;
	// The first error is kept: fsync and close failures count only when every step before them
	// succeeded, and Finish runs only on success.
	int error = WriteAll(output.descriptor, FormatStore(contents));
	if (error == 0 && fsync(output.descriptor) != 0)
		error = errno;
	if (close(output.descriptor) != 0 && error == 0)
		error = errno;
	if (error == 0)
		error = standin::replacefiles::Finish(&output);
	if (error != 0)
	{
		// Every failure after Begin ends here, a failed Finish included, before its errno is
		// reported.
		standin::replacefiles::Discard(&output);
		return failed(error);
	}
	return std::nullopt;
}

} // namespace pasteboard_bridge
