// The stand-in pasteboard of the Linux build: one store file that every run of the program shares.
//
// The store is the line "pasteboard-bridge store 1", then for each type a line "<type> <byte count>", that many bytes
// and a newline; the type is everything before the line's last space. A missing file is an empty pasteboard. The
// contents are replaced as a whole, through a temporary file beside the store that is renamed over it, so a reader
// sees the old contents or the new ones and of two writers one wins whole. Stored bytes that are not UTF-8 are no
// string.
#pragma once

#include "bridge.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pasteboard_bridge
{

// The largest store read. A copy stores one command-line argument (at most 128 KB on Linux); other types are written
// by hand. A larger store, like one that is not a regular file, is refused with a message and nothing is pasted.
inline constexpr int64_t kMaxStoreMegabytes = 16;
inline constexpr int64_t kMaxStoreBytes = kMaxStoreMegabytes << 20;

// The strings of a pasteboard, by type, in their order in the store.
using StoreContents = std::vector<std::pair<std::string, std::string>>;

struct ParsedStore
{
	StoreContents contents;
	Failure failure; // what is wrong with the bytes
};

ParsedStore ParseStore(std::string_view bytes);
std::string FormatStore(const StoreContents& contents);

// Where the store lies: $PASTEBOARD_BRIDGE_STORE, else $XDG_RUNTIME_DIR/pasteboard-bridge.store, else
// $HOME/.cache/pasteboard-bridge.store; a variable set to the empty string counts as unset. Empty when none is set.
std::string StorePath(const std::function<const char*(const char*)>& environment);

class FilePasteboard final : public Pasteboard
{
public:
	// An empty path is a pasteboard that fails every read and write, saying where a store could be put.
	explicit FilePasteboard(std::string path) : _path(std::move(path)) {}

	StringLookup StringForType(std::string_view type) override;
	void ClearContents() override;
	void DeclareTypes(std::span<const std::string_view> types, const void* owner) override;
	// Writes the whole of the current contents: the strings set since they were cleared or declared. The store's
	// directory is made (0700) when it is missing; the store is left 0600.
	Failure SetString(std::string_view text, std::string_view type) override;

private:
	Failure Store(const StoreContents& contents) const;

	std::string _path;
	// The types of the current contents, each with its string once it is set. Nothing reaches the file until a
	// string is set, so a copy's clear, declare and set land in one rename.
	std::vector<std::pair<std::string, std::optional<std::string>>> _declared;
};

} // namespace pasteboard_bridge
