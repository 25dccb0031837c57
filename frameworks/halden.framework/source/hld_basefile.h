// Byte-stream files: a host object reached by pointer, allocated and freed by the plug-in. The single values travel
// in the byte order the file was opened with; strings and file names as records of their own (see ReadString).
#pragma once

#include "hldos.h"

#include <cstring>

class Filename;

enum FILEOPEN : ostrid::Int32
{
	FILEOPEN_APPEND = 0,
	FILEOPEN_READ = 1,
	FILEOPEN_WRITE = 2,
	FILEOPEN_READWRITE = 3,
	FILEOPEN_READ_NOCACHE = 4,
	FILEOPEN_SHAREDREAD = 5,
	FILEOPEN_SHAREDWRITE = 6,
};

// Whether the host reports a failed open to the user.
enum FILEDIALOG : ostrid::Int32
{
	FILEDIALOG_NONE = 0,
	FILEDIALOG_ANY = 1,
	FILEDIALOG_IGNOREOPEN = 2,
};

enum FILEERROR : ostrid::Int32
{
	FILEERROR_NONE = 0,
	FILEERROR_OPEN = -1,
	FILEERROR_CLOSE = -2,
	FILEERROR_READ = -3,
	FILEERROR_WRITE = -4,
	FILEERROR_SEEK = -5,
	FILEERROR_INVALID = -6,
	FILEERROR_OUTOFMEMORY = -7,
	FILEERROR_USERBREAK = -8,
	FILEERROR_WRONG_VALUE = -100,
	FILEERROR_CHUNK_NUMBER = -102,
	FILEERROR_VALUE_NO_CHUNK = -103,
	FILEERROR_FILEEND = -104,
	FILEERROR_UNKNOWN_VALUE = -105,
};

enum BYTEORDER : ostrid::Int32
{
	BYTEORDER_V_MOTOROLA = 1,
	BYTEORDER_V_INTEL = 2,
};

class BaseFile
{
public:
	BaseFile() = delete;
	~BaseFile() = delete;

	static BaseFile* Alloc();
	// Frees the file (closing it) and clears the pointer; nothing for null.
	static void Free(BaseFile*& file);

	ostrid::Bool Open(const Filename& name, FILEOPEN mode = FILEOPEN_READ,
					  FILEDIALOG errorDialog = FILEDIALOG_IGNOREOPEN, BYTEORDER order = BYTEORDER_V_MOTOROLA);
	ostrid::Bool Close();

	// The count of bytes read, which may fall short of the length; a short read is an error of the file unless
	// justTry is set.
	ostrid::Int ReadBytes(void* data, ostrid::Int length, ostrid::Bool justTry = false);
	ostrid::Int TryReadBytes(void* data, ostrid::Int length);
	ostrid::Bool WriteBytes(const void* data, ostrid::Int length);

	// -1 where the host cannot tell (a stream without an end known in advance).
	ostrid::Int64 GetPosition();
	ostrid::Int64 GetLength();
	FILEERROR GetError();
	void SetError(FILEERROR error);

	ostrid::Bool WriteChar(ostrid::Char value);
	ostrid::Bool WriteUChar(ostrid::UChar value);
	ostrid::Bool WriteInt16(ostrid::Int16 value);
	ostrid::Bool WriteUInt16(ostrid::UInt16 value);
	ostrid::Bool WriteInt32(ostrid::Int32 value);
	ostrid::Bool WriteUInt32(ostrid::UInt32 value);
	ostrid::Bool WriteInt64(ostrid::Int64 value);
	ostrid::Bool WriteUInt64(ostrid::UInt64 value);
	ostrid::Bool WriteFloat32(ostrid::Float32 value);
	ostrid::Bool WriteFloat64(ostrid::Float64 value);

	// Each read leaves its target as it was when it fails.
	ostrid::Bool ReadChar(ostrid::Char* value);
	ostrid::Bool ReadUChar(ostrid::UChar* value);
	ostrid::Bool ReadInt16(ostrid::Int16* value);
	ostrid::Bool ReadUInt16(ostrid::UInt16* value);
	ostrid::Bool ReadInt32(ostrid::Int32* value);
	ostrid::Bool ReadUInt32(ostrid::UInt32* value);
	ostrid::Bool ReadInt64(ostrid::Int64* value);
	ostrid::Bool ReadUInt64(ostrid::UInt64* value);
	ostrid::Bool ReadFloat32(ostrid::Float32* value);
	ostrid::Bool ReadFloat64(ostrid::Float64* value);

	// One byte; any byte but 0 reads as true.
	ostrid::Bool ReadBool(ostrid::Bool* value);
	ostrid::Bool WriteBool(ostrid::Bool value);

	// A string record: an Int32 count n, then n bytes, the text in UTF-8 and a terminating zero. A count of 0 reads
	// as the empty string. A record that does not fit the rest of the file, lacks its zero or holds no UTF-8 fails
	// with FILEERROR_WRONG_VALUE; a short read fails with the read's error; the target keeps its text on failure.
	ostrid::Bool ReadString(ostrid::String* value);
	ostrid::Bool WriteString(const ostrid::String& value);
	ostrid::Bool ReadFilename(Filename* value);
	ostrid::Bool WriteFilename(const Filename& value);

	// Vectors are three values x, y, z; matrices four vectors in the order the matrix stores them (the offset, then
	// the three axes). A read fills its target only when every value was read.
	template <typename V>
	ostrid::Bool ReadVector32(V* value)
	{
		return ReadRecord<ostrid::Float32, 3>(value);
	}
	template <typename V>
	ostrid::Bool ReadVector64(V* value)
	{
		return ReadRecord<ostrid::Float64, 3>(value);
	}
	template <typename M>
	ostrid::Bool ReadMatrix32(M* value)
	{
		return ReadRecord<ostrid::Float32, 12>(value);
	}
	template <typename M>
	ostrid::Bool ReadMatrix64(M* value)
	{
		return ReadRecord<ostrid::Float64, 12>(value);
	}
	template <typename V>
	ostrid::Bool WriteVector32(const V& value)
	{
		return WriteRecord<ostrid::Float32, 3>(value);
	}
	template <typename V>
	ostrid::Bool WriteVector64(const V& value)
	{
		return WriteRecord<ostrid::Float64, 3>(value);
	}
	template <typename M>
	ostrid::Bool WriteMatrix32(const M& value)
	{
		return WriteRecord<ostrid::Float32, 12>(value);
	}
	template <typename M>
	ostrid::Bool WriteMatrix64(const M& value)
	{
		return WriteRecord<ostrid::Float64, 12>(value);
	}

private:
	// Each stops at the first value that fails.
	ostrid::Bool ReadValues(ostrid::Float32* values, ostrid::Int count);
	ostrid::Bool ReadValues(ostrid::Float64* values, ostrid::Int count);
	ostrid::Bool WriteValues(const ostrid::Float32* values, ostrid::Int count);
	ostrid::Bool WriteValues(const ostrid::Float64* values, ostrid::Int count);

	template <typename F, ostrid::Int N, typename T>
	ostrid::Bool ReadRecord(T* target)
	{
		static_assert(sizeof(T) == N * sizeof(F), "a record of N values of the width");
		F values[N];
		if (!ReadValues(values, N))
			return false;
		std::memcpy(static_cast<void*>(target), values, sizeof(values));
		return true;
	}

	template <typename F, ostrid::Int N, typename T>
	ostrid::Bool WriteRecord(const T& source)
	{
		static_assert(sizeof(T) == N * sizeof(F), "a record of N values of the width");
		F values[N];
		std::memcpy(values, static_cast<const void*>(&source), sizeof(values));
		return WriteValues(values, N);
	}
};
