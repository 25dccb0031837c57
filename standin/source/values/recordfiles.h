// The host's record files: files of typed records over a real file or over a growable buffer on the host heap (a
// memory file, for the host's own saving through memory and for tests). They stand behind the HyperFile handles of
// the plug-ins (HyperFileFunctions) and behind a link's Read and Write; the byte format is described at the top of
// recordfiles.cpp, its reader.
//
// A file is opened either for writing or for reading. Each record carries its kind; a read of another kind, of a
// corrupt record or past the end answers false, leaves its target untouched, and makes every later read of the file
// fail. Chunks frame a run of records with its length: a reader enters a chunk, reads what it knows of it and leaves
// it, which puts it at the chunk's end whatever was read inside, so a reader that takes too little or too much never
// disturbs what follows. Inside a chunk a failure poisons only the rest of that chunk.
//
// Links travel as the number of their target in the document being saved. While a document is written, a
// LinkNumbering says which number a node has (none for a node outside the document); while one is read, every link
// read waits in a PendingLinks list with its number until the document code has made every object and resolves them.
// Without either, a link is written as none and reads back empty.
//
// A file is used by one thread at a time.
#pragma once

#include "containers.h"
#include "replacefiles.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class HyperFile;

namespace standin::scene
{
struct Node;
}

namespace standin::recordfiles
{
// An object link list read from a document keeps, in place of each object's identity, this bit with the object's
// number in the file; the reader of the document replaces them once its objects exist (ResolveListLinks).
inline constexpr ostrid::UInt64 UNRESOLVED_LINK = ostrid::UInt64{1} << 63;

using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::UInt64;

// The number of a link's target when it has none in the document.
inline constexpr Int32 NO_NUMBER = -1;

// While a document is written: the document the links are numbered in, and each node's number in it (NO_NUMBER for
// a node it does not save).
struct LinkNumbering
{
	const scene::Node* document = nullptr;
	std::function<Int32(scene::Node* node)> numberOf;
};

// Links read while a document is loaded, each waiting with the number of its target. A link freed while it waits is
// forgotten; a copy made of it waits as well.
class PendingLinks
{
public:
	PendingLinks();
	~PendingLinks();
	PendingLinks(const PendingLinks&) = delete;
	PendingLinks& operator=(const PendingLinks&) = delete;

	// Points every waiting link at the node `nodeOf` answers for its number (null: the link becomes empty) and forgets
	// them all.
	void Resolve(const std::function<scene::Node*(Int32 number)>& nodeOf);
	// Links waiting now.
	size_t Count() const;

	// Adds a link waiting for `number`.
	void Add(containers::LinkRecord* link, Int32 number);

private:
	friend void ForgetLink(const containers::LinkRecord* link);
	friend void LinkCopied(const containers::LinkRecord* source, containers::LinkRecord* copy);
	std::unordered_map<const containers::LinkRecord*, Int32> _links;
};

// The host's link frees and copies report here, so that waiting links stay right (containers.cpp calls them).
void ForgetLink(const containers::LinkRecord* link);
void LinkCopied(const containers::LinkRecord* source, containers::LinkRecord* copy);

// The host object behind a HyperFile handle. Made and freed on the host heap.
class RecordFile
{
public:
	// A new closed file; null when memory is short.
	static RecordFile* New();
	// Closes the file (as Close) and frees it; nothing for null.
	static void Free(RecordFile* file);
	// The live file of a handle; null for anything else.
	static RecordFile* Of(const HyperFile* handle);
	HyperFile* Handle() { return reinterpret_cast<HyperFile*>(this); }

	// A real file: FILEOPEN_WRITE opens a temporary beside the path (a missing name or a regular file; anything else
	// answers false), the records reach it at Close and it is renamed over the path then; FILEOPEN_READ
	// reads it whole and checks its header and ident. Any other mode, an open file, a file that cannot be created
	// or read, a corrupt header or another ident answers false.
	bool Open(Int32 ident, const std::string& path, Int32 mode);
	// A memory file to write.
	bool OpenMemory(Int32 ident);
	// A memory file to read: a copy of the bytes, checked as a real file's are.
	bool OpenMemory(Int32 ident, const void* bytes, Int size);
	// Ends the file. A real file written gets its bytes now and goes into place; when a write failed before or the
	// bytes cannot be put there, only the temporary is removed (the path keeps what it had) and Close answers false.
	// A memory file written keeps its bytes (Bytes) until it is opened again or freed. False for a file that was not
	// open.
	bool Close();

	bool IsOpen() const { return _state != State::Closed; }
	bool IsReading() const { return _state == State::Reading; }
	// The bytes of a memory file written and closed, header included; empty otherwise.
	std::vector<unsigned char> Bytes() const;

	// A failed write (memory short) answers false and fails every later write, so that Close answers false. A value
	// the file cannot hold (a custom-type or pointer value in a container) answers false and writes nothing; the file
	// goes on.
	bool WriteInt32(Int32 value);
	bool WriteInt64(Int64 value);
	bool WriteFloat(Float value);
	bool WriteBool(bool value);
	bool WriteString(const std::string& utf8);
	bool WriteFilename(const std::string& path);
	bool WriteTime(const containers::TimeRecord& value);
	bool WriteVector(const containers::VectorRecord& value);
	// `size` bytes as they are in memory; a negative size, or null bytes with a size, writes nothing.
	bool WriteMemory(const void* bytes, Int size);
	bool WriteContainer(const containers::ContainerRecord* container);
	// A link to the node of an identity (0: none).
	bool WriteLink(UInt64 target);

	bool ReadInt32(Int32* value);
	bool ReadInt64(Int64* value);
	bool ReadFloat(Float* value);
	bool ReadBool(bool* value);
	bool ReadString(std::string* utf8);
	bool ReadFilename(std::string* path);
	bool ReadTime(containers::TimeRecord* value);
	bool ReadVector(containers::VectorRecord* value);
	// The bytes of a MEMORY record into `out`, which has room for `size`; a record of any other byte count fails as
	// a read of the wrong kind does. The caller knows the size it wants before it allocates, and checks it against
	// Remaining first.
	bool ReadMemory(void* out, Int size);
	// With `flush` the container becomes the one read (its id and entries); without, the entries read are set over
	// its own and the id is the one read.
	bool ReadContainer(containers::ContainerRecord* container, bool flush);
	// The link waits for its number in the PendingLinks given; without one it becomes empty.
	bool ReadLink(containers::LinkRecord* link);

	// Writing: a chunk's records go between BeginChunk and EndChunk, which puts its length in place. Chunks nest up to
	// MAX_CHUNK_DEPTH.
	bool BeginChunk();
	bool EndChunk();
	// Reading: EnterChunk reads the start of a chunk (a record like any other); reads then end at the chunk's end.
	// LeaveChunk goes to the chunk's end and reads on in the enclosing level as it stood.
	bool EnterChunk();
	bool LeaveChunk();
	static constexpr int MAX_CHUNK_DEPTH = 32;

	// Borrowed for as long as they are set; null ends them.
	void SetLinkNumbering(const LinkNumbering* numbering) { _numbering = numbering; }
	void SetPendingLinks(PendingLinks* pending) { _pending = pending; }

	// Whether a read failed at the current level (the file, or the chunk read now), or a write failed.
	bool Failed() const;
	// Reading: the bytes left before the end of the current level, so that a reader can check a count it read
	// against them before it allocates for it. 0 when not reading or after a failed read.
	Int Remaining() const;

private:
	enum class State
	{
		Closed,
		Writing,
		Reading,
	};

	struct Level
	{
		Int end;     // reads stop here
		bool failed; // a read of this level failed
	};

	RecordFile() = default;
	~RecordFile();
	// Takes a checked file's bytes (host heap) and reads from its first record.
	void StartReading(unsigned char* data, Int size, bool inMemory);

	friend struct Codec;

	UInt64 _live = 0;
	State _state = State::Closed;
	bool _memory = false;
	bool _writeFailed = false;
	std::string _path;
	replacefiles::Output _output; // a real file being written
	unsigned char* _data = nullptr; // host heap
	Int _size = 0;
	Int _capacity = 0;
	Int _position = 0;
	Level _levels[MAX_CHUNK_DEPTH + 1] = {};
	int _depth = 0;           // chunks entered (reading) or begun (writing)
	Int _chunkStarts[MAX_CHUNK_DEPTH] = {};
	const LinkNumbering* _numbering = nullptr;
	PendingLinks* _pending = nullptr;
};

// Writes a readable listing of a record file, one record per line (chunks and containers indented), to `out`.
// False, with what is wrong in `error`, for a file that cannot be read or is corrupt; what came before the fault is
// listed.
bool Dump(const std::string& path, std::string* out, std::string* error);
// The same listing of a record file's `size` bytes at `data`.
bool DumpBytes(const unsigned char* data, Int size, std::string* out, std::string* error);

} // namespace standin::recordfiles
