// Reading files from outside the host: scenes, documents, record files, string tables, description resources, bitmaps,
// libraries. Every reader opens through here, so that none of them blocks on what a name leads to (a FIFO with no
// writer waits at open forever) or reads on without end (a device such as /dev/zero has no end).
#pragma once

#include <cstdint>
#include <string>

namespace standin::readfiles
{

// How large a file one reader takes, and what it calls the file in a refusal ("more than the 256 MB a scene may
// be").
struct Limit
{
	const char* what;
	std::int64_t bytes;
};

inline constexpr std::int64_t MB = std::int64_t{1} << 20;

// Every reader's limit, each chosen from what its format holds. The README lists them beside the readers.
//
// A scene is JSON written by hand or by a script: a million points is about 50 MB of it, and the parsed value takes
// several times its text.
inline constexpr Limit SCENE{"a scene", 256 * MB};
// A document a load step reads, and the scratch files a command step lists, carry whatever plug-ins store in them, as
// record files do.
inline constexpr Limit DOCUMENT{"a document", 1024 * MB};
inline constexpr Limit SCRATCH_FILE{"a scratch file", 1024 * MB};
// A record file is read whole into the host heap before its records are taken from it.
inline constexpr Limit RECORD_FILE{"a record file", 1024 * MB};
// A plug-in's strings.txt: a few hundred short lines in practice.
inline constexpr Limit STRING_TABLE{"a string table", 16 * MB};
// A plug-in's description resource (res/description/<name>.res): a few dozen elements in practice.
inline constexpr Limit DESCRIPTION{"a description resource", 16 * MB};
// A bitmap is text of up to nine bytes a pixel: 256 MB holds an RGBA image of 5,000 x 5,000 pixels.
inline constexpr Limit BITMAP{"a bitmap", 256 * MB};
// A plug-in library: only its header and dynamic symbols are read, but a build with debug information runs to
// hundreds of megabytes.
inline constexpr Limit LIBRARY{"a plug-in library", 4096 * MB};
// A content browser item: only its first line, at most MAX_TYPE_LINE bytes, is read, so any size will do.
inline constexpr Limit BROWSER_ITEM{"a content browser item", INT64_MAX};

// Opens a regular file of at most `limit` bytes for reading, without blocking whatever the name leads to: the
// descriptor (blocking again), with the file's size in *size. -1 when it cannot be opened, is not a regular file or is
// larger, with the reason naming the file in *error ("cannot read F: it is a FIFO, not a regular file") and, when
// `missing` is given, whether the name leads to nothing.
int Open(const std::string& path, const Limit& limit, std::int64_t* size, std::string* error,
		 bool* missing = nullptr);

// Reads `length` bytes at `offset`, going on after short reads and interruptions; false when the file ends first or a
// read fails.
bool ReadAt(int descriptor, std::int64_t offset, void* into, std::int64_t length);

// The whole of a file opened as Open does, into *bytes; false with the reason.
bool ReadWhole(const std::string& path, const Limit& limit, std::string* bytes, std::string* error,
			   bool* missing = nullptr);

// A size for people: "1.5 GB", "256 MB", "12 KB", "100 bytes" (1 KB is 1,024 bytes), with one decimal where it is not
// whole.
std::string SizeText(std::int64_t bytes);

} // namespace standin::readfiles
