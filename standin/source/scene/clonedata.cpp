/*
 * Implements the host's clone data: a Record on the host heap holding a clone count and a growable
 * list of typed arrays, each with one element per clone. The handles given to plug-ins are record
 * addresses. RecordOf accepts only a live host block of exactly a Record's size that carries the
 * LIVE mark, so every entry point treats any other pointer as no record. Resizing, copying and
 * reading build their new blocks first and then swap them in, so a memory shortage or a bad file
 * leaves the target record as it was. Records are written to and read from one chunk of a record
 * file, and typed views expose an array's elements to plug-ins.
 */
#include "clonedata.h"

#include "hld_clonedata.h"
#include "libraries.h"
#include "memory.h"
#include "recordfiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace standin
{

namespace clonedata
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::UInt64;

namespace
{

const ostrid::SourceLocation RECORD_LOCATION{"stand-in clone data", 0, nullptr};
const ostrid::SourceLocation ARRAY_LOCATION{"stand-in clone array", 0, nullptr};

// FreeRecord clears this mark, so a freed handle also fails the LIVE check.
constexpr UInt64 LIVE = 0x434c4f4e45444154; // "CLONEDAT"
constexpr Int32 FORMAT_VERSION = 1;
// A MEMORY record's kind byte and Int64 byte count, ahead of its bytes.
constexpr Int64 MEMORY_HEADER = 1 + 8;

// No array may exceed this many bytes, so that count x size never overflows; no record holds more clones than an
// array of the largest elements can.
constexpr Int64 MAX_ARRAY_BYTES = std::numeric_limits<Int64>::max() / 2;
// 96 is the element size of code 25, the largest, so a count up to MAX_COUNT never overflows for
// any known type.
constexpr Int64 MAX_COUNT = MAX_ARRAY_BYTES / 96;

struct Array
{
	Int32 id;
	Int32 type;
	unsigned char* bytes; // count x ElementSize(type) bytes on the host heap; null while the count is 0
};

struct Record
{
	UInt64 live;
	Int64 count;
	Int32 arrayCount;
	// arrayCount of the capacity slots are in use, and the ids among them are distinct, because
	// AddArray and ReadBody both refuse an id already present.
	Int32 capacity;
	Array* arrays; // room for `capacity` arrays on the host heap
};

Record* RecordOf(const CloneData* handle)
{
	auto* record = reinterpret_cast<Record*>(const_cast<CloneData*>(handle));
	// Ownership and size are checked before live is read, so a block of any other size is never
	// taken for a record.
	if (record == nullptr || !memory::Owns(record) || memory::SizeOf(record) != static_cast<Int>(sizeof(Record))
		|| record->live != LIVE)
		return nullptr;
	return record;
}

CloneData* HandleOf(Record* record)
{
	return reinterpret_cast<CloneData*>(record);
}

Record* NewRecord()
{
	// The record is allocated cleared, so count, arrayCount, capacity and arrays all start at zero
	// or null.
	auto* record = static_cast<Record*>(memory::Allocate(sizeof(Record), true, &RECORD_LOCATION));
	if (record != nullptr)
		record->live = LIVE;
	return record;
}

void FreeArrays(Record* record)
{
	// An array whose record count is 0 holds no block, hence the null test.
	for (Int32 i = 0; i < record->arrayCount; ++i)
		if (record->arrays[i].bytes != nullptr)
			memory::Release(record->arrays[i].bytes);
	if (record->arrays != nullptr)
		memory::Release(record->arrays);
	record->arrays = nullptr;
	record->arrayCount = record->capacity = 0;
	record->count = 0;
}

void FreeRecord(Record* record)
{
	if (record == nullptr)
		return;
	FreeArrays(record);
	record->live = 0;
	memory::Release(record);
}

// Byte size of `count` elements of `type`; -1 when it would be too large.
Int64 BytesOf(Int64 count, Int32 type)
{
	const Int64 size = ElementSize(type);
	// An unknown type has size 0 and is refused. Example: a count of 10 of code 25 gives 960
	// bytes, and MAX_ARRAY_BYTES / 96 is the largest count that code still accepts.
	if (size == 0 || count < 0 || count > MAX_ARRAY_BYTES / size)
		return -1;
	return count * size;
}

// A block of `bytes`, zeroed unless the caller fills every byte itself, or null for none; `failed` when memory was
// short.
unsigned char* NewElements(Int64 bytes, bool* failed, bool zeroed = true)
{
	*failed = false;
	// Zero bytes give no block, and this is not a failure.
	if (bytes == 0)
		return nullptr;
	auto* block = static_cast<unsigned char*>(memory::Allocate(bytes, zeroed, &ARRAY_LOCATION));
	*failed = block == nullptr;
	return block;
}

Array* FindArray(const Record* record, Int32 id)
{
	for (Int32 i = 0; i < record->arrayCount; ++i)
		if (record->arrays[i].id == id)
			return &record->arrays[i];
	return nullptr;
}

const Array* ArrayAt(const Record* record, Int32 index)
{
	return record != nullptr && index >= 0 && index < record->arrayCount ? &record->arrays[index] : nullptr;
}

// Room for one more array; false when memory is short.
bool Reserve(Record* record)
{
	if (record->arrayCount < record->capacity)
		return true;
	// Doubling stops before the capacity would overflow Int32.
	if (record->capacity > std::numeric_limits<Int32>::max() / 2)
		return false;
	// Capacity grows 4, 8, 16 and so on. Existing entries are copied into the new list before the
	// old one is released, and a shortage leaves the old list in place.
	const Int32 capacity = record->capacity == 0 ? 4 : record->capacity * 2;
	auto* arrays =
		static_cast<Array*>(memory::Allocate(static_cast<Int>(sizeof(Array)) * capacity, true, &RECORD_LOCATION));
	if (arrays == nullptr)
		return false;
	if (record->arrayCount > 0)
		std::memcpy(arrays, record->arrays, sizeof(Array) * static_cast<size_t>(record->arrayCount));
	if (record->arrays != nullptr)
		memory::Release(record->arrays);
	record->arrays = arrays;
	record->capacity = capacity;
	return true;
}

// Appends an array holding `bytes` (taken over).
bool Append(Record* record, Int32 id, Int32 type, unsigned char* bytes)
{
	if (!Reserve(record))
		return false;
	record->arrays[record->arrayCount++] = Array{id, type, bytes};
	return true;
}

// Appends an array of the record's count of elements, which `elements` receives (null for none): zero, unless
// `zeroed` is false because the caller writes every byte before anyone reads them. False, with the record unchanged,
// for a count the type cannot hold or when memory is short.
bool AppendArray(Record* record, Int32 id, Int32 type, unsigned char** elements, bool zeroed = true)
{
	// For a record with count 0, the array is appended with no block.
	const Int64 bytes = BytesOf(record->count, type);
	bool failed = bytes < 0;
	*elements = failed ? nullptr : NewElements(bytes, &failed, zeroed);
	if (failed)
		return false;
	if (!Append(record, id, type, *elements))
	{
		// Append fails only when the list could not grow; the fresh block is then released so that
		// nothing is left behind.
		if (*elements != nullptr)
			memory::Release(*elements);
		return false;
	}
	return true;
}

// `destination` becomes a copy of `source`; false, with the destination unchanged, when memory is short.
bool CopyRecord(const Record* source, Record* destination)
{
	Record* copy = NewRecord();
	if (copy == nullptr)
		return false;
	copy->count = source->count;
	for (Int32 i = 0; i < source->arrayCount; ++i)
	{
		const Array& array = source->arrays[i];
		unsigned char* elements = nullptr;
		// The block is left unzeroed because every byte is copied from the source right after.
		if (!AppendArray(copy, array.id, array.type, &elements, false))
		{
			FreeRecord(copy);
			return false;
		}
		if (elements != nullptr)
			std::memcpy(elements, array.bytes, static_cast<size_t>(BytesOf(source->count, array.type)));
	}
	// The destination's old content is freed only after the whole copy has been built. After the
	// swaps, the copy holds the destination's emptied fields, so FreeRecord releases just the
	// copy's own record.
	FreeArrays(destination);
	std::swap(destination->count, copy->count);
	std::swap(destination->arrayCount, copy->arrayCount);
	std::swap(destination->capacity, copy->capacity);
	std::swap(destination->arrays, copy->arrays);
	FreeRecord(copy);
	return true;
}

// ---- files ----

bool WriteRecord(const Record* record, recordfiles::RecordFile* file)
{
	// Inside the chunk come the format version, the count and the array count, then for each array
	// its id, its type and its elements as one memory record.
	if (!file->BeginChunk())
		return false;
	bool ok =
		file->WriteInt32(FORMAT_VERSION) && file->WriteInt64(record->count) && file->WriteInt32(record->arrayCount);
	for (Int32 i = 0; ok && i < record->arrayCount; ++i)
	{
		const Array& array = record->arrays[i];
		ok = file->WriteInt32(array.id) && file->WriteInt32(array.type)
			 && file->WriteMemory(array.bytes, BytesOf(record->count, array.type));
	}
	// EndChunk runs even after a failed write, so the chunk is always closed; ok is checked after
	// it.
	return file->EndChunk() && ok;
}

// Reads the body of a record's chunk into `record`, an empty one of the caller's.
bool ReadBody(recordfiles::RecordFile* file, Record* record)
{
	Int32 version = 0;
	Int64 count = 0;
	Int32 arrays = 0;
	// A wrong version, a negative or too large count, or a negative array count fails before
	// anything is allocated.
	if (!file->ReadInt32(&version) || version != FORMAT_VERSION || !file->ReadInt64(&count) || !file->ReadInt32(&arrays)
		|| count < 0 || count > MAX_COUNT || arrays < 0)
		return false;
	// Each array takes at least its id and type records and a MEMORY record's kind and byte count.
	constexpr Int64 ARRAY_HEADER = 2 * (1 + 4) + MEMORY_HEADER;
	// The array count is bounded by the bytes left, so a corrupt count cannot make the list grow
	// beyond what the file could hold. Example: with 100 bytes left and 19 bytes per array, at
	// most 5 arrays are accepted.
	if (arrays > file->Remaining() / ARRAY_HEADER)
		return false;
	record->count = count;
	for (Int32 i = 0; i < arrays; ++i)
	{
		Int32 id = 0;
		Int32 type = 0;
		// An unknown type, or an id already read, fails the whole read.
		if (!file->ReadInt32(&id) || !file->ReadInt32(&type) || ElementSize(type) == 0
			|| FindArray(record, id) != nullptr)
			return false;
		// The count is at most MAX_COUNT, so the byte size is never refused here.
		const Int64 bytes = BytesOf(count, type);
		unsigned char* elements = nullptr;
		// The byte count is checked against what is left after the memory record's header before
		// the block is allocated. The block is left unzeroed because ReadMemory fills it.
		if (bytes > file->Remaining() - MEMORY_HEADER || !AppendArray(record, id, type, &elements, false)
			|| !file->ReadMemory(elements, bytes))
			return false;
		// Any other byte would be a Bool the plug-ins cannot tell from true or false.
		if (type == 21 && std::any_of(elements, elements + bytes, [](unsigned char b) { return b > 1; }))
			return false;
	}
	return true;
}

bool ReadRecord(Record* record, recordfiles::RecordFile* file)
{
	if (!file->EnterChunk())
		return false;
	Record* read = NewRecord();
	// LeaveChunk is called even when the body failed, so the chunk is always left.
	const bool whole = read != nullptr && ReadBody(file, read);
	const bool left = file->LeaveChunk();
	// Only a chunk that was read whole and left cleanly replaces the record's content. Otherwise
	// the record keeps what it had, and the partly read record is freed.
	if (whole && left)
	{
		FreeArrays(record);
		std::swap(record->count, read->count);
		std::swap(record->arrayCount, read->arrayCount);
		std::swap(record->capacity, read->capacity);
		std::swap(record->arrays, read->arrays);
	}
	FreeRecord(read);
	return whole && left;
}

// ---- the library's entries ----

CloneData* Alloc()
{
	return New();
}

void Free(CloneData** data)
{
	// Deletes the record but leaves *data pointing at it.
	if (data != nullptr)
		Delete(*data);
}

Bool Read(CloneData* data, HyperFile* handle)
{
	Record* record = RecordOf(data);
	recordfiles::RecordFile* file = recordfiles::RecordFile::Of(handle);
	// Reading needs a file open for reading; Write below needs one that is open and not reading.
	return record != nullptr && file != nullptr && file->IsReading() && ReadRecord(record, file);
}

Bool Write(const CloneData* data, HyperFile* handle)
{
	const Record* record = RecordOf(data);
	recordfiles::RecordFile* file = recordfiles::RecordFile::Of(handle);
	return record != nullptr && file != nullptr && file->IsOpen() && !file->IsReading() && WriteRecord(record, file);
}

Int64 GetMemorySize(const CloneData* data)
{
	const Record* record = RecordOf(data);
	if (record == nullptr)
		return 0;
	Int64 sum = 0;
	for (Int32 i = 0; i < record->arrayCount; ++i)
		sum += ElementSize(record->arrays[i].type);
	// The count times the sum of the element sizes. Example: 10 clones with arrays of codes 15 and
	// 3 give 10 x (4 + 24) = 280; the record and its list of arrays are not counted.
	return record->count * sum;
}

Int64 GetCount(const CloneData* data)
{
	return Count(data);
}

Int32 GetArrayCount(const CloneData* data)
{
	const Record* record = RecordOf(data);
	return record != nullptr ? record->arrayCount : 0;
}

Int32 GetArrayId(const CloneData* data, Int32 index)
{
	const Array* array = ArrayAt(RecordOf(data), index);
	return array != nullptr ? array->id : 0;
}

Int32 GetArrayType(const CloneData* data, Int32 index)
{
	const Array* array = ArrayAt(RecordOf(data), index);
	return array != nullptr ? array->type : 0;
}

Bool RemoveArray(CloneData* data, Int32 id)
{
	Record* record = RecordOf(data);
	Array* array = record != nullptr ? FindArray(record, id) : nullptr;
	if (array == nullptr)
		return false;
	if (array->bytes != nullptr)
		memory::Release(array->bytes);
	// Later arrays move down one slot so the list stays contiguous; the capacity is unchanged.
	const Int64 index = array - record->arrays;
	std::memmove(array, array + 1, sizeof(Array) * static_cast<size_t>(record->arrayCount - index - 1));
	--record->arrayCount;
	return true;
}

Bool CopyTo(const CloneData* source, CloneData* destination, Bool, Int64)
{
	const Record* from = RecordOf(source);
	Record* to = RecordOf(destination);
	if (from == nullptr || to == nullptr)
		return false;
	// Copying a record onto itself succeeds and does nothing. The Bool and Int64 parameters are
	// ignored.
	return from == to || CopyRecord(from, to);
}

// The codes each view kind reads.
bool Reads(const Bool*, Int32 type)
{
	return type == 21;
}
bool Reads(const ostrid::Char*, Int32 type)
{
	return type == 11;
}
bool Reads(const ostrid::UChar*, Int32 type)
{
	return type == 12;
}
bool Reads(const Int32*, Int32 type)
{
	return type == 15;
}
bool Reads(const ostrid::UInt32*, Int32 type)
{
	return type == 16;
}
bool Reads(const Int64*, Int32 type)
{
	return type == 17;
}
bool Reads(const ostrid::Float64*, Int32 type)
{
	return type == 19;
}
bool Reads(const Vector64*, Int32 type)
{
	return type == 3 || type == 23;
}
bool Reads(const Matrix64*, Int32 type)
{
	return type == 25;
}

// The whole view: the array's elements when it is there and of the view's kind, else none; the default given.
template <typename T>
void FillView(CloneArrayView<T>* view, const Record* record, const Array* array, const T& fallback)
{
	// A missing record, a missing array or an array of another kind gives null data and count 0,
	// but the view still carries the default.
	const bool readable = record != nullptr && array != nullptr && Reads(static_cast<const T*>(nullptr), array->type);
	view->data = readable ? reinterpret_cast<T*>(array->bytes) : nullptr;
	view->defaultElement = fallback;
	// An array of a record with count 0 has no block, so its view has count 0 too.
	view->count = readable && view->data != nullptr ? record->count : 0;
}

template <typename T>
const T& Fallback(const T& value)
{
	return value;
}
// Defaults for some kinds arrive as pointers; a null pointer stands for a zero-initialised value.
template <typename T>
const T& Fallback(const T* value)
{
	static const T zero{};
	return value != nullptr ? *value : zero;
}

template <typename T, typename D>
void ViewById(const CloneData* data, CloneArrayView<T>* view, Int32 id, D fallback)
{
	const Record* record = RecordOf(data);
	FillView(view, record, record != nullptr ? FindArray(record, id) : nullptr,
			 static_cast<const T&>(Fallback<T>(fallback)));
}

template <typename T, typename D>
void ViewByKey(const CloneData*, CloneArrayView<T>* view, const void*, D fallback)
{
	FillView(view, nullptr, nullptr, static_cast<const T&>(Fallback<T>(fallback)));
}

// Matrix64{} is the identity.
template <typename T>
void ViewAt(const CloneData* data, CloneArrayView<T>* view, Int32 index)
{
	const Record* record = RecordOf(data);
	FillView(view, record, ArrayAt(record, index), T{});
}

} // namespace

CloneData* New()
{
	return HandleOf(NewRecord());
}

void Delete(CloneData* data)
{
	FreeRecord(RecordOf(data));
}

CloneData* Copy(const CloneData* source)
{
	const Record* from = RecordOf(source);
	// The copy is built into a fresh record. If anything fails, that record is freed and null is
	// returned.
	Record* copy = from != nullptr ? NewRecord() : nullptr;
	if (copy == nullptr || !CopyRecord(from, copy))
	{
		FreeRecord(copy);
		return nullptr;
	}
	return HandleOf(copy);
}

bool SetCount(CloneData* data, Int64 count)
{
	Record* record = RecordOf(data);
	if (record == nullptr || count < 0 || count > MAX_COUNT)
		return false;
	// Every new block first, so that a shortage leaves the record as it was.
	unsigned char** blocks = nullptr;
	if (record->arrayCount > 0)
	{
		// The list of new blocks is itself host-heap memory and is released before the function
		// returns.
		blocks = static_cast<unsigned char**>(
			memory::Allocate(static_cast<Int>(sizeof(unsigned char*)) * record->arrayCount, true, &RECORD_LOCATION));
		if (blocks == nullptr)
			return false;
	}
	bool ok = true;
	for (Int32 i = 0; ok && i < record->arrayCount; ++i)
	{
		const Int64 bytes = BytesOf(count, record->arrays[i].type);
		bool failed = bytes < 0;
		if (!failed)
			blocks[i] = NewElements(bytes, &failed);
		ok = !failed;
	}
	for (Int32 i = 0; i < record->arrayCount; ++i)
	{
		Array& array = record->arrays[i];
		if (!ok)
		{
			// On a shortage, every block already made is released, and the arrays keep their old
			// bytes and count.
			if (blocks[i] != nullptr)
				memory::Release(blocks[i]);
			continue;
		}
		// Elements up to the smaller of the old and new counts are kept, and the rest of a grown
		// array stays zero. Example: growing from 3 to 5 with code 17 copies 24 bytes and leaves
		// 16 bytes zero.
		const Int64 kept = std::min(count, record->count) * ElementSize(array.type);
		if (kept > 0)
			std::memcpy(blocks[i], array.bytes, static_cast<size_t>(kept));
		if (array.bytes != nullptr)
			memory::Release(array.bytes);
		array.bytes = blocks[i];
	}
	if (blocks != nullptr)
		memory::Release(blocks);
	if (ok)
		record->count = count;
	return ok;
}

bool AddArray(CloneData* data, Int32 id, Int32 type)
{
	Record* record = RecordOf(data);
	if (record == nullptr || ElementSize(type) == 0)
		return false;
	// An existing id succeeds only when its type matches, and nothing is changed.
	if (const Array* existing = FindArray(record, id))
		return existing->type == type;
	unsigned char* elements = nullptr;
	// A new array starts zeroed, with one element for each clone of the current count.
	return AppendArray(record, id, type, &elements);
}

void* ArrayData(const CloneData* data, Int32 id)
{
	const Record* record = RecordOf(data);
	const Array* array = record != nullptr ? FindArray(record, id) : nullptr;
	return array != nullptr ? array->bytes : nullptr;
}

Int32 ArrayType(const CloneData* data, Int32 id)
{
	const Record* record = RecordOf(data);
	const Array* array = record != nullptr ? FindArray(record, id) : nullptr;
	return array != nullptr ? array->type : 0;
}

Int64 Count(const CloneData* data)
{
	const Record* record = RecordOf(data);
	return record != nullptr ? record->count : 0;
}

std::vector<Int32> ArrayIds(const CloneData* data)
{
	std::vector<Int32> ids;
	if (const Record* record = RecordOf(data))
		for (Int32 i = 0; i < record->arrayCount; ++i)
			ids.push_back(record->arrays[i].id);
	return ids;
}

Int64 ElementSize(Int32 type)
{
	// Bytes per element for each type code the record accepts. 0 marks an unknown code, and every
	// caller treats it as a refusal.
	switch (type)
	{
		case 11:
		case 12:
		case 21:
			return 1;
		case 15:
		case 16:
			return 4;
		case 17:
		case 19:
			return 8;
		case 3:
		case 23:
			return 24;
		case 25:
			return 96;
		default:
			return 0;
	}
}

} // namespace clonedata

void RegisterCloneDataEntries()
{
	using namespace clonedata;
	// The host libraries are installed first, then the clone data library's entries are set.
	libraries::InstallHostLibraries();
	STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(LibCloneData)
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Alloc, Alloc);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Free, Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Read, Read);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Write, Write);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, GetMemorySize, GetMemorySize);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, GetCount, GetCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, GetArrayCount, GetArrayCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, GetArrayId, GetArrayId);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, GetArrayType, GetArrayType);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, RemoveArray, RemoveArray);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, CopyTo, CopyTo);
// Each element kind gets three entries, by key, by id and by index, from ViewByKey, ViewById and
// ViewAt instantiated for that kind and the type its default arrives as.
#define STANDIN_CLONEDATA_VIEWS(Kind, T, D)                                                                            \
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Get##Kind##ArrayByKey, (ViewByKey<T, D>));                           \
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Get##Kind##Array, (ViewById<T, D>));                                 \
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCloneData, Get##Kind##ArrayAt, ViewAt<T>);
	STANDIN_CLONEDATA_VIEWS(Bool, ostrid::Bool, ostrid::Bool)
	STANDIN_CLONEDATA_VIEWS(Char, ostrid::Char, ostrid::Char)
	STANDIN_CLONEDATA_VIEWS(Int32, Int32, Int32)
	STANDIN_CLONEDATA_VIEWS(UInt32, ostrid::UInt32, ostrid::UInt32)
	STANDIN_CLONEDATA_VIEWS(UChar, ostrid::UChar, ostrid::UChar)
	STANDIN_CLONEDATA_VIEWS(Int64, Int64, Int64)
	STANDIN_CLONEDATA_VIEWS(Float, ostrid::Float64, ostrid::Float64)
	STANDIN_CLONEDATA_VIEWS(Matrix, Matrix64, const Matrix64*)
	STANDIN_CLONEDATA_VIEWS(Vector, Vector64, const Vector64*)
#undef STANDIN_CLONEDATA_VIEWS
}

} // namespace standin
