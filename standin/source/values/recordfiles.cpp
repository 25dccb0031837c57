// The byte format of a record file. Every number is little-endian; floating-point values are IEEE 754 binary64 with
// their bit pattern kept (signed zeros, NaN payloads).
//
//   header     "HLRF" (48 4C 52 46), UInt32 format version (1), Int32 ident
//   records    one after another to the end of the file: a kind byte (HYPERFILEVALUE) and its payload
//
//   kind              payload
//   INT32 (15)        Int32
//   INT64 (17)        Int64
//   FLOAT (19)        binary64
//   BOOLEAN (21)      one byte, 0 or 1
//   TIME (22)         binary64 numerator, binary64 denominator
//   VECTOR (23)       binary64 x, y, z
//   MEMORY (128)      Int64 byte count n (n >= 0), then n bytes as the writer held them
//   STRING (130)      UInt32 byte count n, then n bytes of UTF-8 text
//   FILENAME (131)    as STRING: the path
//   ALIASLINK (138)   Int32 number of the target in its document; -1 for none
//   CONTAINER (132)   Int32 id, UInt32 entry count n, then n entries: Int32 entry id and a value (below)
//   LINKLIST (200)    UInt32 entry count n, then n entries: Int32 number of the object (as ALIASLINK), Int32 flags
//   START (1)         a chunk: UInt32 byte count n of its body, then the body: records, n bytes in all
//
// A container's entry value is a kind byte and its payload as above, of NONE (0, an empty value, no payload), INT32,
// INT64, FLOAT, TIME, VECTOR, STRING, FILENAME, ALIASLINK, CONTAINER or LINKLIST (an object link list; the kind is
// this host's own); a MEMORY is never a container's value. Containers nest at most MAX_NESTING deep. A count or
// length that does not fit in what is left of the file (or of its chunk) marks a corrupt file; so does a negative
// MEMORY byte count, an unknown kind and a Boolean byte other than 0 and 1.

#include "recordfiles.h"

#include "dispatch.h"
#include "hld_hyperfile.h"
#include "hld_objectlinklist.h"
#include "hoststrings.h"
#include "linklists.h"
#include "memory.h"
#include "readfiles.h"
#include "tables.h"
#include "values.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "the records are copied as the machine holds them");

namespace standin::recordfiles
{

using containers::ContainerRecord;
using containers::LinkRecord;
using containers::TimeRecord;
using containers::ValueRecord;
using containers::VectorRecord;

namespace
{

const ostrid::SourceLocation FILE_LOCATION{"stand-in record file", 0, nullptr};
const ostrid::SourceLocation BUFFER_LOCATION{"stand-in record file bytes", 0, nullptr};

constexpr unsigned char MAGIC[4] = {'H', 'L', 'R', 'F'};
constexpr ostrid::UInt32 FORMAT_VERSION = 1;
constexpr Int HEADER_SIZE = 12;
// Marks a live file, so a stray handle is refused instead of being read as one.
constexpr UInt64 LIVE = 0x4c52464c49564521;
// Deeper sub-containers than this are refused on writing and taken for corruption on reading.
constexpr int MAX_NESTING = 64;
// The kind of an object link list among a container's values.
constexpr Int32 KIND_LINKLIST = 200;

// ---- waiting links ----

std::mutex g_pendingMutex;
std::vector<PendingLinks*>& PendingLists()
{
	static std::vector<PendingLinks*> lists;
	return lists;
}

// ---- reading bytes ----

// What is left to read of a level: bytes from `position` up to `end`.
struct Cursor
{
	const unsigned char* data;
	Int position;
	Int end;

	bool Take(void* out, Int count)
	{
		if (count < 0 || count > end - position)
			return false;
		std::memcpy(out, data + position, static_cast<size_t>(count));
		position += count;
		return true;
	}

	template <typename T>
	bool Number(T* value)
	{
		return Take(value, sizeof(T));
	}

	bool Kind(Int32* kind)
	{
		unsigned char byte = 0;
		if (!Take(&byte, 1))
			return false;
		*kind = byte;
		return true;
	}

	// A UInt32 count of bytes that must fit in what is left.
	bool Length(Int* length)
	{
		ostrid::UInt32 count = 0;
		if (!Number(&count) || count > end - position)
			return false;
		*length = count;
		return true;
	}

	bool Text(std::string* text)
	{
		Int length = 0;
		if (!Length(&length))
			return false;
		text->assign(reinterpret_cast<const char*>(data + position), static_cast<size_t>(length));
		position += length;
		return true;
	}

	// A MEMORY payload's byte count, which must fit in what is left.
	bool MemoryLength(Int* length)
	{
		Int64 count = -1;
		if (!Number(&count) || count < 0 || count > end - position)
			return false;
		*length = count;
		return true;
	}

	// A MEMORY payload of exactly `size` bytes into `out`; `out` untouched otherwise.
	bool Memory(void* out, Int size)
	{
		Int length = 0;
		if (!MemoryLength(&length) || length != size)
			return false;
		return length == 0 || Take(out, length);
	}

	bool Bool(bool* value)
	{
		unsigned char byte = 2;
		if (!Take(&byte, 1) || byte > 1)
			return false;
		*value = byte == 1;
		return true;
	}
};

bool CheckHeader(Cursor& cursor, Int32 ident)
{
	unsigned char magic[4];
	ostrid::UInt32 version = 0;
	Int32 fileIdent = 0;
	return cursor.Take(magic, 4) && std::memcmp(magic, MAGIC, 4) == 0 && cursor.Number(&version)
		   && version == FORMAT_VERSION && cursor.Number(&fileIdent) && fileIdent == ident;
}

// The kind byte of a value in a container, for a value the file can hold; -1 for one it cannot.
Int32 KindOfValue(const ValueRecord* value)
{
	switch (value->type)
	{
		case containers::VALUE_NONE:
			return HYPERFILEVALUE_NONE;
		case containers::VALUE_INT32:
			return HYPERFILEVALUE_INT32;
		case containers::VALUE_INT64:
			return HYPERFILEVALUE_INT64;
		case containers::VALUE_FLOAT:
			return HYPERFILEVALUE_FLOAT;
		case containers::VALUE_TIME:
			return HYPERFILEVALUE_TIME;
		case containers::VALUE_VECTOR:
			return HYPERFILEVALUE_VECTOR;
		case containers::VALUE_STRING:
			return HYPERFILEVALUE_STRING;
		case containers::VALUE_FILENAME:
			return HYPERFILEVALUE_FILENAME;
		case containers::VALUE_LINK:
			return HYPERFILEVALUE_ALIASLINK;
		case containers::VALUE_CONTAINER:
			return HYPERFILEVALUE_CONTAINER;
		case CUSTOMDATATYPE_OBJECTLINKLIST:
			return KIND_LINKLIST;
		default:
			return -1;
	}
}

template <typename T>
T* BoxOf(const ValueRecord* value)
{
	return reinterpret_cast<T*>(static_cast<uintptr_t>(value->payload));
}

// Every value of the container, and of its sub-containers, is one the file can hold.
bool Writable(const ContainerRecord* container, int depth)
{
	if (depth > MAX_NESTING)
		return false;
	for (const auto& [id, value] : containers::EntriesOf(container))
	{
		if (KindOfValue(value) < 0)
			return false;
		if (value->type == containers::VALUE_CONTAINER && !Writable(BoxOf<ContainerRecord>(value), depth + 1))
			return false;
	}
	return true;
}

std::string TextOfValue(const ValueRecord* value)
{
	return TextOf(BoxOf<const ostrid::StringObject>(value));
}

} // namespace

// ---- waiting links ----

PendingLinks::PendingLinks()
{
	std::lock_guard lock(g_pendingMutex);
	PendingLists().push_back(this);
}

PendingLinks::~PendingLinks()
{
	std::lock_guard lock(g_pendingMutex);
	auto& lists = PendingLists();
	lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void PendingLinks::Add(LinkRecord* link, Int32 number)
{
	std::lock_guard lock(g_pendingMutex);
	_links[link] = number;
}

size_t PendingLinks::Count() const
{
	std::lock_guard lock(g_pendingMutex);
	return _links.size();
}

void PendingLinks::Resolve(const std::function<scene::Node*(Int32 number)>& nodeOf)
{
	std::unordered_map<const LinkRecord*, Int32> links;
	{
		std::lock_guard lock(g_pendingMutex);
		links.swap(_links);
	}
	for (const auto& [link, number] : links)
		const_cast<LinkRecord*>(link)->target = containers::TargetIdentityOf(nodeOf(number));
}

void ForgetLink(const LinkRecord* link)
{
	std::lock_guard lock(g_pendingMutex);
	for (PendingLinks* list : PendingLists())
		list->_links.erase(link);
}

void LinkCopied(const LinkRecord* source, LinkRecord* copy)
{
	std::lock_guard lock(g_pendingMutex);
	for (PendingLinks* list : PendingLists())
	{
		const auto found = list->_links.find(source);
		if (found != list->_links.end())
			list->_links[copy] = found->second;
		else
			list->_links.erase(copy);
	}
}

// ---- the file ----

// The record work that needs the file's insides: appending, and reading one record against the current level.
struct Codec
{
	RecordFile& file;

	bool Reserve(Int more)
	{
		// Beyond this the doubling below would overflow; no file gets that large anyway.
		if (more < 0 || more > std::numeric_limits<Int>::max() / 4 - file._size)
			return false;
		if (more > file._capacity - file._size)
		{
			Int capacity = std::max<Int>(256, file._capacity);
			while (capacity - file._size < more)
				capacity *= 2;
			void* grown = memory::Reallocate(file._data, capacity, &BUFFER_LOCATION);
			if (grown == nullptr)
				return false;
			file._data = static_cast<unsigned char*>(grown);
			file._capacity = capacity;
		}
		return true;
	}

	// Appends, or marks the file failed.
	bool Append(const void* bytes, Int count)
	{
		if (file._writeFailed || !Reserve(count))
		{
			file._writeFailed = true;
			return false;
		}
		std::memcpy(file._data + file._size, bytes, static_cast<size_t>(count));
		file._size += count;
		return true;
	}

	template <typename T>
	bool Number(T value)
	{
		return Append(&value, sizeof(T));
	}

	bool Kind(Int32 kind)
	{
		const auto byte = static_cast<unsigned char>(kind);
		return Append(&byte, 1);
	}

	bool Text(const std::string& text)
	{
		if (text.size() > UINT32_MAX)
			return false;
		return Number(static_cast<ostrid::UInt32>(text.size())) && Append(text.data(), static_cast<Int>(text.size()));
	}

	// One record, written whole or not at all: `payload` appends it after the kind byte.
	template <typename F>
	bool Record(Int32 kind, F payload)
	{
		if (file._state != RecordFile::State::Writing || file._writeFailed)
			return false;
		const Int start = file._size;
		if (Kind(kind) && payload())
			return true;
		file._size = start;
		file._writeFailed = true;
		return false;
	}

	Int32 LinkNumber(UInt64 target)
	{
		const LinkNumbering* numbering = file._numbering;
		if (numbering == nullptr || !numbering->numberOf)
			return NO_NUMBER;
		scene::Node* node = static_cast<scene::Node*>(containers::ResolveTarget(target, numbering->document, 0));
		return node != nullptr ? numbering->numberOf(node) : NO_NUMBER;
	}

	bool Value(const ValueRecord* value, int depth)
	{
		switch (value->type)
		{
			case containers::VALUE_NONE:
				return true;
			case containers::VALUE_INT32:
				return Number(static_cast<Int32>(value->payload));
			case containers::VALUE_INT64:
			case containers::VALUE_FLOAT:
				return Number(value->payload);
			case containers::VALUE_TIME:
				return Append(BoxOf<TimeRecord>(value), sizeof(TimeRecord));
			case containers::VALUE_VECTOR:
				return Append(BoxOf<VectorRecord>(value), sizeof(VectorRecord));
			case containers::VALUE_STRING:
				return Text(TextOfValue(value));
			case containers::VALUE_FILENAME:
				return Text(PathOf(BoxOf<FilenameObject>(value)));
			case containers::VALUE_LINK:
				return Number(LinkNumber(BoxOf<LinkRecord>(value)->target));
			case containers::VALUE_CONTAINER:
				return Container(BoxOf<ContainerRecord>(value), depth + 1);
			case CUSTOMDATATYPE_OBJECTLINKLIST:
			{
				const std::vector<linklists::Link> links = linklists::LinksOf(value);
				if (!Number(static_cast<ostrid::UInt32>(links.size())))
					return false;
				for (const linklists::Link& link : links)
					if (!Number(LinkNumber(link.identity)) || !Number(link.flags))
						return false;
				return true;
			}
			default:
				return false;
		}
	}

	bool Container(const ContainerRecord* container, int depth)
	{
		const auto entries = containers::EntriesOf(container);
		if (!Number(container->id) || !Number(static_cast<ostrid::UInt32>(entries.size())))
			return false;
		for (const auto& [id, value] : entries)
			if (!Number(id) || !Kind(KindOfValue(value)) || !Value(value, depth))
				return false;
		return true;
	}

	// One record of the current level: `decode` reads its payload and answers whether it was whole. A failure marks
	// the level failed and leaves the position where it was.
	template <typename F>
	bool Read(Int32 kind, F decode)
	{
		if (file._state != RecordFile::State::Reading)
			return false;
		RecordFile::Level& level = file._levels[file._depth];
		if (level.failed)
			return false;
		Cursor cursor{file._data, file._position, level.end};
		Int32 found = -1;
		if (!cursor.Kind(&found) || found != kind || !decode(cursor))
		{
			level.failed = true;
			return false;
		}
		file._position = cursor.position;
		return true;
	}

	// A value of a container's entry into `into`, under `id`; false for corruption or when memory is short.
	bool Entry(Cursor& cursor, ContainerRecord* into, Int32 id, int depth)
	{
		Int32 kind = -1;
		if (!cursor.Kind(&kind))
			return false;
		ValueRecord value{};
		switch (kind)
		{
			case HYPERFILEVALUE_NONE:
				return containers::SetValue(into, id, &value);
			case HYPERFILEVALUE_INT32:
			{
				Int32 number = 0;
				if (!cursor.Number(&number))
					return false;
				value = {containers::VALUE_INT32, 0, 0};
				std::memcpy(&value.payload, &number, sizeof(number));
				return containers::SetValue(into, id, &value);
			}
			case HYPERFILEVALUE_INT64:
			case HYPERFILEVALUE_FLOAT:
				value.type = kind == HYPERFILEVALUE_INT64 ? containers::VALUE_INT64 : containers::VALUE_FLOAT;
				return cursor.Number(&value.payload) && containers::SetValue(into, id, &value);
			case HYPERFILEVALUE_TIME:
			{
				TimeRecord time{};
				value = {containers::VALUE_TIME, 0, reinterpret_cast<uintptr_t>(&time)};
				return cursor.Take(&time, sizeof(time)) && containers::SetValue(into, id, &value);
			}
			case HYPERFILEVALUE_VECTOR:
			{
				VectorRecord vector{};
				value = {containers::VALUE_VECTOR, 0, reinterpret_cast<uintptr_t>(&vector)};
				return cursor.Take(&vector, sizeof(vector)) && containers::SetValue(into, id, &value);
			}
			case HYPERFILEVALUE_STRING:
			{
				std::string text;
				if (!cursor.Text(&text) || !containers::MakeStringValue(&value, text))
					return false;
				const bool stored = containers::SetValue(into, id, &value);
				containers::FreeValue(&value);
				return stored;
			}
			case HYPERFILEVALUE_FILENAME:
			{
				std::string path;
				if (!cursor.Text(&path))
					return false;
				FilenameObject* name = MakeFilenameObject(path);
				if (name == nullptr)
					return false;
				value = {containers::VALUE_FILENAME, 0, reinterpret_cast<uintptr_t>(name)};
				const bool stored = containers::SetValue(into, id, &value);
				containers::FreeValue(&value);
				return stored;
			}
			case HYPERFILEVALUE_ALIASLINK:
			{
				Int32 number = NO_NUMBER;
				LinkRecord link{0};
				value = {containers::VALUE_LINK, 0, reinterpret_cast<uintptr_t>(&link)};
				if (!cursor.Number(&number) || !containers::SetValue(into, id, &value))
					return false;
				Wait(BoxOf<LinkRecord>(containers::FindValue(into, id)), number);
				return true;
			}
			case HYPERFILEVALUE_CONTAINER:
			{
				if (depth >= MAX_NESTING)
					return false;
				ContainerRecord sub{};
				value = {containers::VALUE_CONTAINER, 0, reinterpret_cast<uintptr_t>(&sub)};
				const bool stored = Container(cursor, &sub, depth + 1) && containers::SetValue(into, id, &value);
				containers::FlushContainer(&sub);
				return stored;
			}
			case KIND_LINKLIST:
			{
				ostrid::UInt32 count = 0;
				if (!cursor.Number(&count) || count > (cursor.end - cursor.position) / 8)
					return false;
				std::vector<linklists::Link> links(count);
				for (linklists::Link& link : links)
				{
					Int32 number = NO_NUMBER;
					if (!cursor.Number(&number) || !cursor.Number(&link.flags))
						return false;
					// The object's number stands in for its identity until the whole document is read.
					link.identity =
						file._pending != nullptr && number >= 0 ? UNRESOLVED_LINK | static_cast<UInt64>(number) : 0;
				}
				const bool stored = linklists::MakeListValue(&value, links) && containers::SetValue(into, id, &value);
				containers::FreeValue(&value);
				return stored;
			}
			default:
				return false;
		}
	}

	// The entries of a container into `into`, which keeps what it had; its id becomes the one read.
	bool Container(Cursor& cursor, ContainerRecord* into, int depth)
	{
		Int32 id = 0;
		ostrid::UInt32 count = 0;
		if (!cursor.Number(&id) || !cursor.Number(&count))
			return false;
		// Each entry takes at least its id and a kind byte.
		if (count > (cursor.end - cursor.position) / 5)
			return false;
		into->id = id;
		for (ostrid::UInt32 i = 0; i < count; ++i)
		{
			Int32 entryId = 0;
			if (!cursor.Number(&entryId) || !Entry(cursor, into, entryId, depth))
				return false;
		}
		return true;
	}

	void Wait(LinkRecord* link, Int32 number)
	{
		ForgetLink(link);
		link->target = 0;
		if (file._pending != nullptr && number >= 0)
			file._pending->Add(link, number);
	}
};

RecordFile::~RecordFile()
{
	if (_output.descriptor >= 0)
		::close(_output.descriptor);
	replacefiles::Discard(&_output);
	if (_data != nullptr)
		memory::Release(_data);
}

RecordFile* RecordFile::New()
{
	void* block = memory::Allocate(sizeof(RecordFile), true, &FILE_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* file = new (block) RecordFile;
	file->_live = LIVE;
	return file;
}

void RecordFile::Free(RecordFile* file)
{
	if (file == nullptr)
		return;
	if (file->IsOpen())
		static_cast<void>(file->Close());
	file->_live = 0;
	file->~RecordFile();
	memory::Release(file);
}

RecordFile* RecordFile::Of(const HyperFile* handle)
{
	auto* file = reinterpret_cast<RecordFile*>(const_cast<HyperFile*>(handle));
	if (file == nullptr || !memory::Owns(file) || memory::SizeOf(file) != static_cast<Int>(sizeof(RecordFile))
		|| file->_live != LIVE)
		return nullptr;
	return file;
}

namespace
{

// Reads a whole file into a block of the host heap; null when it cannot be read, is not a regular file, is larger
// than a record file may be or memory is short, with the reason in *error when one is asked for.
unsigned char* ReadWholeFile(const std::string& path, Int* size, std::string* error = nullptr)
{
	std::string reason;
	std::int64_t length = 0;
	const int descriptor = readfiles::Open(path, readfiles::RECORD_FILE, &length, &reason);
	if (descriptor < 0)
	{
		if (error != nullptr)
			*error = reason;
		return nullptr;
	}
	auto* data = static_cast<unsigned char*>(memory::Allocate(std::max<Int>(length, 1), false, &BUFFER_LOCATION));
	if (data == nullptr)
		reason = "cannot read " + path + ": out of memory for its " + std::to_string(length) + " bytes";
	else if (!readfiles::ReadAt(descriptor, 0, data, length))
	{
		memory::Release(data);
		data = nullptr;
		reason = "cannot read " + path + ": it ended before its " + std::to_string(length) + " bytes or a read failed";
	}
	::close(descriptor);
	if (data == nullptr && error != nullptr)
		*error = reason;
	*size = length;
	return data;
}

bool WriteAll(int descriptor, const unsigned char* data, Int size)
{
	Int done = 0;
	while (done < size)
	{
		const ssize_t put = ::write(descriptor, data + done, static_cast<size_t>(size - done));
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		done += put;
	}
	return true;
}

} // namespace

bool RecordFile::Open(Int32 ident, const std::string& path, Int32 mode)
{
	if (IsOpen() || (mode != FILEOPEN_READ && mode != FILEOPEN_WRITE))
		return false;
	if (mode == FILEOPEN_WRITE)
	{
		if (!OpenMemory(ident))
			return false;
		// Written to a temporary beside the path, put in place by a Close that succeeds: a failed write keeps the
		// file that was there. Only a regular file or a missing name is written, since the file is read back.
		std::string refused;
		if (!replacefiles::Begin(path, false, &_output, &refused))
		{
			_state = State::Closed;
			_size = 0;
			return false;
		}
		_memory = false;
		_path = path;
		return true;
	}
	Int size = 0;
	unsigned char* data = ReadWholeFile(path, &size);
	if (data == nullptr)
		return false;
	Cursor cursor{data, 0, size};
	if (!CheckHeader(cursor, ident))
	{
		memory::Release(data);
		return false;
	}
	StartReading(data, size, false);
	_path = path;
	return true;
}

void RecordFile::StartReading(unsigned char* data, Int size, bool inMemory)
{
	if (_data != nullptr)
		memory::Release(_data);
	_data = data;
	_size = _capacity = size;
	_position = HEADER_SIZE;
	_levels[0] = {size, false};
	_depth = 0;
	_memory = inMemory;
	_state = State::Reading;
}

bool RecordFile::OpenMemory(Int32 ident)
{
	if (IsOpen())
		return false;
	_size = 0;
	_depth = 0;
	_writeFailed = false;
	_memory = true;
	_state = State::Writing;
	Codec codec{*this};
	if (codec.Append(MAGIC, 4) && codec.Number(FORMAT_VERSION) && codec.Number(ident))
		return true;
	_state = State::Closed;
	_size = 0;
	return false;
}

bool RecordFile::OpenMemory(Int32 ident, const void* bytes, Int size)
{
	if (IsOpen() || size < 0)
		return false;
	Cursor check{static_cast<const unsigned char*>(bytes), 0, size};
	if (!CheckHeader(check, ident))
		return false;
	auto* data = static_cast<unsigned char*>(memory::Allocate(size, false, &BUFFER_LOCATION));
	if (data == nullptr)
		return false;
	std::memcpy(data, bytes, static_cast<size_t>(size));
	StartReading(data, size, true);
	return true;
}

bool RecordFile::Close()
{
	if (!IsOpen())
		return false;
	bool ok = true;
	if (_state == State::Writing)
	{
		// A chunk never ended would leave its length unset.
		ok = !_writeFailed && _depth == 0;
		if (!_memory)
		{
			ok = ok && WriteAll(_output.descriptor, _data, _size) && ::fsync(_output.descriptor) == 0;
			ok = ::close(_output.descriptor) == 0 && ok;
			_output.descriptor = -1;
			ok = ok && replacefiles::Finish(&_output) == 0;
			replacefiles::Discard(&_output);
		}
		else if (!ok)
			_size = 0;
	}
	if (!_memory || _state == State::Reading)
	{
		if (_data != nullptr)
			memory::Release(_data);
		_data = nullptr;
		_size = _capacity = 0;
	}
	_state = State::Closed;
	_depth = 0;
	_position = 0;
	return ok;
}

std::vector<unsigned char> RecordFile::Bytes() const
{
	if (_state != State::Closed || !_memory || _data == nullptr)
		return {};
	return std::vector<unsigned char>(_data, _data + _size);
}

bool RecordFile::Failed() const
{
	switch (_state)
	{
		case State::Writing:
			return _writeFailed;
		case State::Reading:
			return _levels[_depth].failed;
		default:
			return false;
	}
}

Int RecordFile::Remaining() const
{
	if (_state != State::Reading || _levels[_depth].failed)
		return 0;
	return std::max<Int>(_levels[_depth].end - _position, 0);
}

// ---- writing ----

bool RecordFile::WriteInt32(Int32 value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_INT32, [&] { return codec.Number(value); });
}

bool RecordFile::WriteInt64(Int64 value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_INT64, [&] { return codec.Number(value); });
}

bool RecordFile::WriteFloat(Float value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_FLOAT, [&] { return codec.Number(value); });
}

bool RecordFile::WriteBool(bool value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_BOOLEAN, [&] { return codec.Number(static_cast<unsigned char>(value)); });
}

bool RecordFile::WriteString(const std::string& utf8)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_STRING, [&] { return codec.Text(utf8); });
}

bool RecordFile::WriteFilename(const std::string& path)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_FILENAME, [&] { return codec.Text(path); });
}

bool RecordFile::WriteTime(const TimeRecord& value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_TIME, [&] { return codec.Append(&value, sizeof(value)); });
}

bool RecordFile::WriteVector(const VectorRecord& value)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_VECTOR, [&] { return codec.Append(&value, sizeof(value)); });
}

bool RecordFile::WriteMemory(const void* bytes, Int size)
{
	if (size < 0 || (bytes == nullptr && size > 0))
		return false;
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_MEMORY,
						[&] { return codec.Number(Int64{size}) && (size == 0 || codec.Append(bytes, size)); });
}

bool RecordFile::WriteContainer(const ContainerRecord* container)
{
	if (container == nullptr || !Writable(container, 0))
		return false;
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_CONTAINER, [&] { return codec.Container(container, 0); });
}

bool RecordFile::WriteLink(UInt64 target)
{
	Codec codec{*this};
	return codec.Record(HYPERFILEVALUE_ALIASLINK, [&] { return codec.Number(codec.LinkNumber(target)); });
}

// ---- reading ----

bool RecordFile::ReadInt32(Int32* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_INT32, [&](Cursor& c) { return c.Number(value); });
}

bool RecordFile::ReadInt64(Int64* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_INT64, [&](Cursor& c) { return c.Number(value); });
}

bool RecordFile::ReadFloat(Float* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_FLOAT, [&](Cursor& c) { return c.Number(value); });
}

bool RecordFile::ReadBool(bool* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_BOOLEAN, [&](Cursor& c) { return c.Bool(value); });
}

bool RecordFile::ReadString(std::string* utf8)
{
	return Codec{*this}.Read(HYPERFILEVALUE_STRING, [&](Cursor& c) { return c.Text(utf8); });
}

bool RecordFile::ReadFilename(std::string* path)
{
	return Codec{*this}.Read(HYPERFILEVALUE_FILENAME, [&](Cursor& c) { return c.Text(path); });
}

bool RecordFile::ReadTime(TimeRecord* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_TIME, [&](Cursor& c) { return c.Number(value); });
}

bool RecordFile::ReadVector(VectorRecord* value)
{
	return Codec{*this}.Read(HYPERFILEVALUE_VECTOR, [&](Cursor& c) { return c.Number(value); });
}

bool RecordFile::ReadMemory(void* out, Int size)
{
	return Codec{*this}.Read(HYPERFILEVALUE_MEMORY, [&](Cursor& c) { return c.Memory(out, size); });
}

bool RecordFile::ReadContainer(ContainerRecord* container, bool flush)
{
	Codec codec{*this};
	return codec.Read(HYPERFILEVALUE_CONTAINER, [&](Cursor& c) {
		// The entries go into a copy, which replaces the container only when the whole record was read.
		ContainerRecord read{};
		containers::ConstructContainer(&read, container->id);
		const bool whole = (flush || containers::CopyContainer(container, &read)) && codec.Container(c, &read, 0);
		if (whole)
		{
			std::swap(read.store, container->store);
			container->id = read.id;
		}
		containers::FlushContainer(&read);
		return whole;
	});
}

bool RecordFile::ReadLink(LinkRecord* link)
{
	Codec codec{*this};
	Int32 number = NO_NUMBER;
	if (!codec.Read(HYPERFILEVALUE_ALIASLINK, [&](Cursor& c) { return c.Number(&number); }))
		return false;
	codec.Wait(link, number);
	return true;
}

// ---- chunks ----

bool RecordFile::BeginChunk()
{
	if (_depth >= MAX_CHUNK_DEPTH)
		return false;
	Codec codec{*this};
	const Int start = _size;
	if (!codec.Record(HYPERFILEVALUE_START, [&] { return codec.Number(ostrid::UInt32{0}); }))
		return false;
	_chunkStarts[_depth++] = start + 1;
	return true;
}

bool RecordFile::EndChunk()
{
	if (_state != State::Writing || _depth == 0 || _writeFailed)
		return false;
	const Int lengthAt = _chunkStarts[--_depth];
	const Int length = _size - lengthAt - 4;
	if (length > UINT32_MAX)
	{
		_writeFailed = true;
		return false;
	}
	const auto count = static_cast<ostrid::UInt32>(length);
	std::memcpy(_data + lengthAt, &count, sizeof(count));
	return true;
}

bool RecordFile::EnterChunk()
{
	if (_state == State::Reading && _depth >= MAX_CHUNK_DEPTH)
	{
		_levels[_depth].failed = true;
		return false;
	}
	Int end = 0;
	if (!Codec{*this}.Read(HYPERFILEVALUE_START, [&](Cursor& c) {
			Int length = 0;
			if (!c.Length(&length))
				return false;
			end = c.position + length;
			return true;
		}))
		return false;
	_levels[++_depth] = {end, false};
	return true;
}

bool RecordFile::LeaveChunk()
{
	if (_state != State::Reading || _depth == 0)
		return false;
	_position = _levels[_depth--].end;
	return true;
}

// ---- the listing ----

namespace
{

struct Lister
{
	std::string* out;
	std::string* error;

	void Line(int indent, const std::string& text)
	{
		out->append(static_cast<size_t>(indent) * 2, ' ');
		out->append(text);
		out->push_back('\n');
	}

	bool Fail(const Cursor& cursor, const std::string& what)
	{
		*error = what + " at byte " + std::to_string(cursor.position);
		return false;
	}

	static std::string Quoted(const std::string& text)
	{
		std::string quoted = "\"";
		for (char c : text)
		{
			if (c == '"' || c == '\\')
				quoted.push_back('\\');
			if (static_cast<unsigned char>(c) < 0x20)
			{
				char escaped[8];
				std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned char>(c));
				quoted += escaped;
			}
			else
				quoted.push_back(c);
		}
		return quoted + "\"";
	}

	static std::string Number(double value)
	{
		char text[40];
		std::snprintf(text, sizeof(text), "%.17g", value);
		return text;
	}

	// The payload of a value of `kind` as text; false for corruption.
	bool Value(Cursor& cursor, Int32 kind, int indent, int depth, std::string* text)
	{
		switch (kind)
		{
			case HYPERFILEVALUE_NONE:
				*text = "none";
				return true;
			case HYPERFILEVALUE_INT32:
			case HYPERFILEVALUE_ALIASLINK:
			{
				Int32 number = 0;
				if (!cursor.Number(&number))
					return Fail(cursor, "a cut record");
				*text = (kind == HYPERFILEVALUE_INT32 ? "int32 " : "link ")
						+ (kind == HYPERFILEVALUE_ALIASLINK && number < 0 ? std::string("none") : std::to_string(number));
				return true;
			}
			case HYPERFILEVALUE_INT64:
			{
				Int64 number = 0;
				if (!cursor.Number(&number))
					return Fail(cursor, "a cut record");
				*text = "int64 " + std::to_string(number);
				return true;
			}
			case HYPERFILEVALUE_FLOAT:
			{
				double number = 0;
				if (!cursor.Number(&number))
					return Fail(cursor, "a cut record");
				*text = "float " + Number(number);
				return true;
			}
			case HYPERFILEVALUE_BOOLEAN:
			{
				bool value = false;
				if (!cursor.Bool(&value))
					return Fail(cursor, "a cut or wrong Boolean");
				*text = value ? "bool true" : "bool false";
				return true;
			}
			case HYPERFILEVALUE_TIME:
			{
				TimeRecord time{};
				if (!cursor.Number(&time))
					return Fail(cursor, "a cut record");
				*text = "time " + Number(time.numerator) + "/" + Number(time.denominator);
				return true;
			}
			case HYPERFILEVALUE_VECTOR:
			{
				VectorRecord vector{};
				if (!cursor.Number(&vector))
					return Fail(cursor, "a cut record");
				*text = "vector " + Number(vector.x) + " " + Number(vector.y) + " " + Number(vector.z);
				return true;
			}
			case HYPERFILEVALUE_STRING:
			case HYPERFILEVALUE_FILENAME:
			{
				std::string value;
				if (!cursor.Text(&value))
					return Fail(cursor, "a text longer than what is left");
				*text = (kind == HYPERFILEVALUE_STRING ? "string " : "filename ") + Quoted(value);
				return true;
			}
			case HYPERFILEVALUE_CONTAINER:
				return Container(cursor, indent, depth, text);
			case KIND_LINKLIST:
			{
				ostrid::UInt32 count = 0;
				if (!cursor.Number(&count) || count > (cursor.end - cursor.position) / 8)
					return Fail(cursor, "a link list whose entries do not fit");
				*text = "link list";
				for (ostrid::UInt32 i = 0; i < count; ++i)
				{
					Int32 number = 0;
					Int32 flags = 0;
					if (!cursor.Number(&number) || !cursor.Number(&flags))
						return Fail(cursor, "a cut record");
					*text += " " + (number < 0 ? std::string("none") : std::to_string(number)) + "/" + std::to_string(flags);
				}
				return true;
			}
			default:
				return Fail(cursor, "an unknown record kind " + std::to_string(kind));
		}
	}

	// The container's first line goes to `text`; its entries follow as lines of their own.
	bool Container(Cursor& cursor, int indent, int depth, std::string* text)
	{
		if (depth >= MAX_NESTING)
			return Fail(cursor, "containers nested too deep");
		Int32 id = 0;
		ostrid::UInt32 count = 0;
		if (!cursor.Number(&id) || !cursor.Number(&count) || count > (cursor.end - cursor.position) / 5)
			return Fail(cursor, "a container whose entries do not fit");
		Line(indent, "container id " + std::to_string(id) + ", " + std::to_string(count) + " entries");
		text->clear();
		for (ostrid::UInt32 i = 0; i < count; ++i)
		{
			Int32 entryId = 0;
			Int32 kind = -1;
			std::string value;
			if (!cursor.Number(&entryId) || !cursor.Kind(&kind))
				return Fail(cursor, "a cut container entry");
			const Int lineAt = static_cast<Int>(out->size());
			if (!Value(cursor, kind, indent + 1, depth + 1, &value))
				return false;
			if (kind != HYPERFILEVALUE_CONTAINER)
				Line(indent + 1, std::to_string(entryId) + ": " + value);
			else
				out->insert(static_cast<size_t>(lineAt) + static_cast<size_t>(indent + 1) * 2,
							std::to_string(entryId) + ": ");
		}
		return true;
	}

	// The records up to the cursor's end; chunks indent what they hold.
	bool Records(Cursor& cursor, int indent, int depth)
	{
		while (cursor.position < cursor.end)
		{
			Int32 kind = -1;
			cursor.Kind(&kind);
			if (kind == HYPERFILEVALUE_START)
			{
				Int length = 0;
				if (depth >= RecordFile::MAX_CHUNK_DEPTH || !cursor.Length(&length))
					return Fail(cursor, "a chunk that does not fit");
				Line(indent, "chunk " + std::to_string(length) + " bytes");
				Cursor body{cursor.data, cursor.position, cursor.position + length};
				if (!Records(body, indent + 1, depth + 1))
					return false;
				cursor.position = body.end;
				Line(indent, "end of chunk");
				continue;
			}
			if (kind == HYPERFILEVALUE_MEMORY)
			{
				Int length = 0;
				if (!cursor.MemoryLength(&length))
					return Fail(cursor, "a memory block that does not fit");
				cursor.position += length;
				Line(indent, "memory " + std::to_string(length) + " bytes");
				continue;
			}
			std::string text;
			if (!Value(cursor, kind, indent, 0, &text))
				return false;
			if (kind != HYPERFILEVALUE_CONTAINER)
				Line(indent, text);
		}
		return true;
	}
};

} // namespace

bool Dump(const std::string& path, std::string* out, std::string* error)
{
	Int size = 0;
	unsigned char* data = ReadWholeFile(path, &size, error);
	if (data == nullptr)
		return false;
	const bool ok = DumpBytes(data, size, out, error);
	memory::Release(data);
	return ok;
}

bool DumpBytes(const unsigned char* data, Int size, std::string* out, std::string* error)
{
	Cursor cursor{data, 0, size};
	unsigned char magic[4] = {};
	ostrid::UInt32 version = 0;
	Int32 ident = 0;
	bool ok = false;
	Lister lister{out, error};
	if (!cursor.Take(magic, 4) || std::memcmp(magic, MAGIC, 4) != 0)
		*error = "not a record file";
	else if (!cursor.Number(&version) || version != FORMAT_VERSION)
		*error = "record file format " + std::to_string(version) + " is not known";
	else if (!cursor.Number(&ident))
		*error = "a cut header";
	else
	{
		lister.Line(0, "record file, format " + std::to_string(version) + ", ident " + std::to_string(ident));
		ok = lister.Records(cursor, 0, 0);
	}
	return ok;
}

namespace
{

RecordFile* LiveFile(HyperFile* handle, const char* table, Int entry, const char* function)
{
	RecordFile* file = RecordFile::Of(handle);
	if (file == nullptr)
		ReportTrap(table, entry, std::string(function) + " on a handle that is no live record file");
	return file;
}

// ---- BaseLinkFunctions ----

ostrid::Bool LinkRead(BaseLink* link, HyperFile* handle)
{
	RecordFile* file = LiveFile(handle, "BaseLinkFunctions", hld::BaseLinkFunctions::ENTRY_Read, "Read");
	return file != nullptr && file->ReadLink(reinterpret_cast<LinkRecord*>(link));
}

ostrid::Bool LinkWrite(const BaseLink* link, HyperFile* handle)
{
	RecordFile* file = LiveFile(handle, "BaseLinkFunctions", hld::BaseLinkFunctions::ENTRY_Write, "Write");
	return file != nullptr && file->WriteLink(reinterpret_cast<const LinkRecord*>(link)->target);
}

// ---- HyperFileFunctions ----

template <Int Entry>
RecordFile* FileOf(HyperFile* handle, const char* function)
{
	return LiveFile(handle, "HyperFileFunctions", Entry, function);
}

HyperFile* FileAlloc()
{
	RecordFile* file = RecordFile::New();
	return file != nullptr ? file->Handle() : nullptr;
}

// Takes the address of the caller's pointer and clears it.
void FileFree(HyperFile** handle)
{
	if (handle == nullptr || *handle == nullptr)
		return;
	if (RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_Free>(*handle, "Free"))
		RecordFile::Free(file);
	*handle = nullptr;
}

// The host shows no dialog: a failed open is the answer false.
ostrid::Bool FileOpen(HyperFile* handle, Int32 ident, const Filename* name, Int32 mode, Int32)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_Open>(handle, "Open");
	return file != nullptr && name != nullptr
		   && file->Open(ident, PathOf(*reinterpret_cast<FilenameObject* const*>(name)), mode);
}

ostrid::Bool FileClose(HyperFile* handle)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_Close>(handle, "Close");
	return file != nullptr && file->Close();
}

ostrid::Bool FileWriteInt32(HyperFile* handle, Int32 value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_WriteInt32>(handle, "WriteInt32");
	return file != nullptr && file->WriteInt32(value);
}

ostrid::Bool FileWriteFloat(HyperFile* handle, Float value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_WriteFloat>(handle, "WriteFloat");
	return file != nullptr && file->WriteFloat(value);
}

ostrid::Bool FileWriteBool(HyperFile* handle, ostrid::Bool value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_WriteBool>(handle, "WriteBool");
	return file != nullptr && file->WriteBool(value);
}

ostrid::Bool FileWriteContainer(HyperFile* handle, const BaseContainer* value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_WriteContainer>(handle, "WriteContainer");
	return file != nullptr && value != nullptr && file->WriteContainer(containers::RecordOf(value));
}

ostrid::Bool FileWriteInt64(HyperFile* handle, Int64 value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_WriteInt64>(handle, "WriteInt64");
	return file != nullptr && file->WriteInt64(value);
}

ostrid::Bool FileReadInt32(HyperFile* handle, Int32* value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_ReadInt32>(handle, "ReadInt32");
	return file != nullptr && value != nullptr && file->ReadInt32(value);
}

ostrid::Bool FileReadFloat(HyperFile* handle, Float* value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_ReadFloat>(handle, "ReadFloat");
	return file != nullptr && value != nullptr && file->ReadFloat(value);
}

ostrid::Bool FileReadBool(HyperFile* handle, ostrid::Bool* value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_ReadBool>(handle, "ReadBool");
	return file != nullptr && value != nullptr && file->ReadBool(value);
}

ostrid::Bool FileReadContainer(HyperFile* handle, BaseContainer* value, ostrid::Bool flush)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_ReadContainer>(handle, "ReadContainer");
	return file != nullptr && value != nullptr && file->ReadContainer(containers::RecordOf(value), flush);
}

ostrid::Bool FileReadInt64(HyperFile* handle, Int64* value)
{
	RecordFile* file = FileOf<hld::HyperFileFunctions::ENTRY_ReadInt64>(handle, "ReadInt64");
	return file != nullptr && value != nullptr && file->ReadInt64(value);
}

} // namespace

} // namespace standin::recordfiles

namespace standin
{

void RegisterRecordFileEntries()
{
	using namespace recordfiles;
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, Read, LinkRead);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, Write, LinkWrite);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, Alloc, FileAlloc);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, Free, FileFree);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, Open, FileOpen);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, Close, FileClose);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, WriteInt32, FileWriteInt32);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, WriteFloat, FileWriteFloat);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, WriteBool, FileWriteBool);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, WriteContainer, FileWriteContainer);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, WriteInt64, FileWriteInt64);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, ReadInt32, FileReadInt32);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, ReadFloat, FileReadFloat);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, ReadBool, FileReadBool);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, ReadContainer, FileReadContainer);
	STANDIN_IMPLEMENT_ENTRY(HyperFileFunctions, ReadInt64, FileReadInt64);
}

} // namespace standin
