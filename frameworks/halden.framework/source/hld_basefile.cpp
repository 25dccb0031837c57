/*
 * Wraps the host's byte-stream entries for BaseFile and builds composite records on the
 * single-value reads and writes. Booleans travel as one Char, strings through a
 * framework-allocated scratch block sized by the record's count, file names through the string
 * record, and vector and matrix records through the float loops. Each composite step checks the
 * one before it, returns false at the first failure and sets a file error for the failures it
 * detects itself.
 */
#include "hld_basefile.h"

#include "hld_filename.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"
#include "ostrid/string.h"

#include <limits>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::String::reference.header,
	&::ostrid::hostif::System::reference.header)

using ostrid::Bool;
using ostrid::Char;
using ostrid::Int;
using ostrid::Int32;

namespace
{

constexpr const Char* LOCATION_BASEFILE = "frameworks/halden.framework/source/hld_basefile.cpp";

// A string record's count comes from the file. Where the host knows the file's end, a record must fit in what is
// left of it; on a stream of unknown length a count beyond this is taken for a corrupt one rather than allocated.
constexpr Int MAX_RECORD_WITHOUT_END = Int{64} << 20;

// A block of the framework allocator that goes back when it leaves scope, whichever way that happens.
class ScopedBlock
{
public:
	// The block comes from the framework allocator; Get is null when the allocation failed, so
	// callers must check it before use.
	ScopedBlock(Int size, const ostrid::SourceLocation& location)
		: _data(static_cast<Char*>(ostrid::hostif::System::Alloc(size, location)))
	{
	}
	~ScopedBlock()
	{
		if (_data != nullptr)
			ostrid::hostif::System::Free(_data);
	}
	ScopedBlock(const ScopedBlock&) = delete;
	ScopedBlock& operator=(const ScopedBlock&) = delete;

	Char* Get() const { return _data; }

private:
	Char* _data;
};

// Adds 15 and clears the low four bits: a count of 5 becomes 16, 16 stays 16, and 17 becomes 32.
Int RoundUpTo16(Int count)
{
	return (count + 15) & ~Int{15};
}

} // namespace

BaseFile* BaseFile::Alloc()
{
	return hld::BaseFileFunctions::Alloc();
}

// Clearing the caller's pointer makes a second Free through the same variable do nothing.
void BaseFile::Free(BaseFile*& file)
{
	if (file == nullptr)
		return;
	hld::BaseFileFunctions::Free(file);
	file = nullptr;
}

Bool BaseFile::Open(const Filename& name, FILEOPEN mode, FILEDIALOG errorDialog, BYTEORDER order)
{
	return hld::BaseFileFunctions::Open(this, &name, mode, errorDialog, order);
}

Bool BaseFile::Close()
{
	return hld::BaseFileFunctions::Close(this);
}

Int BaseFile::ReadBytes(void* data, Int length, Bool justTry)
{
	return hld::BaseFileFunctions::ReadBytes(this, data, length, justTry);
}

Int BaseFile::TryReadBytes(void* data, Int length)
{
	// The same host read as ReadBytes with justTry set, so a short read is not made an error of
	// the file.
	return hld::BaseFileFunctions::ReadBytes(this, data, length, true);
}

Bool BaseFile::WriteBytes(const void* data, Int length)
{
	return hld::BaseFileFunctions::WriteBytes(this, data, length);
}

ostrid::Int64 BaseFile::GetPosition()
{
	return hld::BaseFileFunctions::GetPosition(this);
}

ostrid::Int64 BaseFile::GetLength()
{
	return hld::BaseFileFunctions::GetLength(this);
}

FILEERROR BaseFile::GetError()
{
	return static_cast<FILEERROR>(hld::BaseFileFunctions::GetError(this));
}

void BaseFile::SetError(FILEERROR error)
{
	hld::BaseFileFunctions::SetError(this, error);
}

// ---- single values ----

Bool BaseFile::WriteChar(Char value)
{
	return hld::BaseFileFunctions::WriteChar(this, value);
}
Bool BaseFile::WriteUChar(ostrid::UChar value)
{
	return hld::BaseFileFunctions::WriteUChar(this, value);
}
Bool BaseFile::WriteInt16(ostrid::Int16 value)
{
	return hld::BaseFileFunctions::WriteInt16(this, value);
}
Bool BaseFile::WriteUInt16(ostrid::UInt16 value)
{
	return hld::BaseFileFunctions::WriteUInt16(this, value);
}
Bool BaseFile::WriteInt32(Int32 value)
{
	return hld::BaseFileFunctions::WriteInt32(this, value);
}
Bool BaseFile::WriteUInt32(ostrid::UInt32 value)
{
	return hld::BaseFileFunctions::WriteUInt32(this, value);
}
Bool BaseFile::WriteInt64(ostrid::Int64 value)
{
	return hld::BaseFileFunctions::WriteInt64(this, value);
}
Bool BaseFile::WriteUInt64(ostrid::UInt64 value)
{
	return hld::BaseFileFunctions::WriteUInt64(this, value);
}
Bool BaseFile::WriteFloat32(ostrid::Float32 value)
{
	return hld::BaseFileFunctions::WriteFloat32(this, value);
}
Bool BaseFile::WriteFloat64(ostrid::Float64 value)
{
	return hld::BaseFileFunctions::WriteFloat64(this, value);
}

Bool BaseFile::ReadChar(Char* value)
{
	return hld::BaseFileFunctions::ReadChar(this, value);
}
Bool BaseFile::ReadUChar(ostrid::UChar* value)
{
	return hld::BaseFileFunctions::ReadUChar(this, value);
}
Bool BaseFile::ReadInt16(ostrid::Int16* value)
{
	return hld::BaseFileFunctions::ReadInt16(this, value);
}
Bool BaseFile::ReadUInt16(ostrid::UInt16* value)
{
	return hld::BaseFileFunctions::ReadUInt16(this, value);
}
Bool BaseFile::ReadInt32(Int32* value)
{
	return hld::BaseFileFunctions::ReadInt32(this, value);
}
Bool BaseFile::ReadUInt32(ostrid::UInt32* value)
{
	return hld::BaseFileFunctions::ReadUInt32(this, value);
}
Bool BaseFile::ReadInt64(ostrid::Int64* value)
{
	return hld::BaseFileFunctions::ReadInt64(this, value);
}
Bool BaseFile::ReadUInt64(ostrid::UInt64* value)
{
	return hld::BaseFileFunctions::ReadUInt64(this, value);
}
Bool BaseFile::ReadFloat32(ostrid::Float32* value)
{
	return hld::BaseFileFunctions::ReadFloat32(this, value);
}
Bool BaseFile::ReadFloat64(ostrid::Float64* value)
{
	return hld::BaseFileFunctions::ReadFloat64(this, value);
}

// ---- composite records ----

// The byte goes to the target only when it was read: a failed read leaves nothing to decode.
Bool BaseFile::ReadBool(Bool* value)
{
	Char byte = 0;
	if (!ReadChar(&byte))
		return false;
	*value = byte != 0;
	return true;
}

Bool BaseFile::WriteBool(Bool value)
{
	// Always one byte, 1 for true and 0 for false, which ReadBool turns back into the same value.
	return WriteChar(value ? 1 : 0);
}

Bool BaseFile::ReadString(ostrid::String* value)
{
	Int32 count = 0;
	if (!ReadInt32(&count))
		return false;
	if (count == 0)
	{
		*value = ostrid::String();
		return true;
	}

	// The room is length minus position when both are known and in order: for a 100-byte file read
	// up to 40, room is 60 and a count of 61 is refused. A position or length of -1 falls back to
	// the fixed limit.
	const ostrid::Int64 position = GetPosition();
	const ostrid::Int64 length = GetLength();
	const Int room = position >= 0 && length >= position ? length - position : MAX_RECORD_WITHOUT_END;
	// A negative count never reaches the allocator or the last-byte check.
	if (count < 0 || count > room)
	{
		SetError(FILEERROR_WRONG_VALUE);
		return false;
	}

	const ostrid::SourceLocation location = OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEFILE, __LINE__);
	// A 5-byte record takes a 16-byte block, of which only the first 5 bytes are read.
	ScopedBlock buffer(RoundUpTo16(count), location);
	if (buffer.Get() == nullptr)
	{
		ostrid::SetCurrentErrorOfType(location, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		SetError(FILEERROR_OUTOFMEMORY);
		return false;
	}
	if (ReadBytes(buffer.Get(), count, false) != count)
	{
		// An error the host already set is kept; only a silent short read is reported as
		// FILEERROR_READ.
		if (GetError() == FILEERROR_NONE)
			SetError(FILEERROR_READ);
		return false;
	}
	// The count is at least 1 here, so the last byte exists, and the record must end in its zero.
	if (buffer.Get()[count - 1] != 0)
	{
		SetError(FILEERROR_WRONG_VALUE);
		return false;
	}

	ostrid::String decoded;
	// A count of 1 holds only the zero and yields the empty string without decoding.
	if (count > 1)
	{
		ostrid::StringObject* writable = decoded.MakeWritable(true);
		if (writable == nullptr)
		{
			SetError(FILEERROR_OUTOFMEMORY);
			return false;
		}
		// The zero is left out of the decoded length; a non-null return from the host is taken as
		// a decoding failure.
		if (ostrid::hostif::String::SetCString(writable, buffer.Get(), count - 1, ostrid::GetUtf8StringDecoding())
			!= nullptr)
		{
			SetError(FILEERROR_WRONG_VALUE);
			return false;
		}
	}
	*value = std::move(decoded);
	return true;
}

Bool BaseFile::WriteString(const ostrid::String& value)
{
	// With no buffer, this first call only measures the UTF-8 length, without the zero.
	const ostrid::StringTransformation* encoding = ostrid::GetUtf8StringEncoding();
	ostrid::Result<Int> length;
	ostrid::hostif::String::GetCString(&length, value.Object(), nullptr, 0, encoding);
	// The length must stay below the Int32 maximum, so that length plus the zero still fits the
	// Int32 count written in front.
	if (length.IsError() || length.value < 0 || length.value >= std::numeric_limits<Int32>::max())
	{
		SetError(FILEERROR_OUTOFMEMORY);
		return false;
	}
	// For the text abc the length is 3 and the count 4: the record is the Int32 4, then the three
	// bytes and a zero.
	const Int count = length.value + 1;
	const ostrid::SourceLocation location = OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEFILE, __LINE__);
	ScopedBlock buffer(RoundUpTo16(count), location);
	if (buffer.Get() == nullptr)
	{
		ostrid::SetCurrentErrorOfType(location, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		SetError(FILEERROR_OUTOFMEMORY);
		return false;
	}
	ostrid::Result<Int> written;
	ostrid::hostif::String::GetCString(&written, value.Object(), buffer.Get(), count, encoding);
	// The host writes only when the text and its zero fit, so a text that grew in between is refused here.
	if (written.IsError() || written.value != length.value)
	{
		SetError(FILEERROR_OUTOFMEMORY);
		return false;
	}
	// The bytes are written only when the count was.
	return WriteInt32(static_cast<Int32>(count)) && WriteBytes(buffer.Get(), count);
}

Bool BaseFile::ReadFilename(Filename* value)
{
	ostrid::String path;
	if (!ReadString(&path))
		return false;
	value->SetString(path);
	return true;
}

Bool BaseFile::WriteFilename(const Filename& value)
{
	return WriteString(value.GetString());
}

Bool BaseFile::ReadValues(ostrid::Float32* values, Int count)
{
	// Values before a failing read are already stored; ReadRecord reads into a local array, so its
	// target still stays as it was.
	for (Int i = 0; i < count; ++i)
		if (!ReadFloat32(&values[i]))
			return false;
	return true;
}

Bool BaseFile::ReadValues(ostrid::Float64* values, Int count)
{
	for (Int i = 0; i < count; ++i)
		if (!ReadFloat64(&values[i]))
			return false;
	return true;
}

Bool BaseFile::WriteValues(const ostrid::Float32* values, Int count)
{
	for (Int i = 0; i < count; ++i)
		if (!WriteFloat32(values[i]))
			return false;
	return true;
}

Bool BaseFile::WriteValues(const ostrid::Float64* values, Int count)
{
	for (Int i = 0; i < count; ++i)
		if (!WriteFloat64(values[i]))
			return false;
	return true;
}
