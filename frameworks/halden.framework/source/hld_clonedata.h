// Clone data: the record in which a clone generator keeps its clones (a count and per-clone arrays, each under an
// Int32 array id and of an element type code), owned by the host and reached only through its clone data library.
// Every member is one library call; without the library, or without the entry called, each answers its neutral
// value: no record, false, 0, an empty view.
#pragma once

#include "hld_basecontainer.h"
#include "hld_description.h"
#include "hld_matrix.h"
#include "hldlibraries.h"

class HyperFile;

// Array ids of a clone record are 40000000 + n; the first holds the clones' matrices.
inline constexpr ostrid::Int32 CLONEARRAY_MATRIX = 40000000;

// Element type codes of clone arrays.
enum CLONEARRAYTYPE : ostrid::Int32
{
	CLONEARRAYTYPE_VECTOR = 3,
	CLONEARRAYTYPE_INT32 = 15,
	CLONEARRAYTYPE_FLOAT = 19,
	CLONEARRAYTYPE_VECTOR64 = 23,
	CLONEARRAYTYPE_MATRIX = 25,
};

// A view of one array of a clone record, filled by the library: the first element (null when there is no such
// array), the view's own default element in place, the number of elements. It does not own the array. Element j is
// the array's when the pointer is set and 0 <= j < count; every other index reaches the default, so a write there
// changes only the view.
template <typename T>
struct CloneArrayView
{
	T* data = nullptr;
	T defaultElement{};
	ostrid::Int64 count = 0;

	CloneArrayView() = default;
	explicit CloneArrayView(const T& fallback) : defaultElement(fallback) {}

	ostrid::Bool Holds(ostrid::Int64 j) const { return data != nullptr && j >= 0 && j < count; }
	T& operator[](ostrid::Int64 j) { return Holds(j) ? data[j] : defaultElement; }
	const T& operator[](ostrid::Int64 j) const { return Holds(j) ? data[j] : defaultElement; }
};

// The host's layout: one 8-byte slot for a default of 1, 4 or 8 bytes.
static_assert(offsetof(CloneArrayView<ostrid::Char>, defaultElement) == 8);
static_assert(offsetof(CloneArrayView<ostrid::Char>, count) == 16 && sizeof(CloneArrayView<ostrid::Char>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::Bool>, count) == 16 && sizeof(CloneArrayView<ostrid::Bool>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::UChar>, count) == 16 && sizeof(CloneArrayView<ostrid::UChar>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::Int32>, defaultElement) == 8);
static_assert(offsetof(CloneArrayView<ostrid::Int32>, count) == 16 && sizeof(CloneArrayView<ostrid::Int32>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::UInt32>, count) == 16 && sizeof(CloneArrayView<ostrid::UInt32>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::Int64>, count) == 16 && sizeof(CloneArrayView<ostrid::Int64>) == 24);
static_assert(offsetof(CloneArrayView<ostrid::Float64>, defaultElement) == 8);
static_assert(offsetof(CloneArrayView<ostrid::Float64>, count) == 16 && sizeof(CloneArrayView<ostrid::Float64>) == 24);
static_assert(offsetof(CloneArrayView<Vector64>, defaultElement) == 8);
static_assert(offsetof(CloneArrayView<Vector64>, count) == 32 && sizeof(CloneArrayView<Vector64>) == 40);
static_assert(offsetof(CloneArrayView<Matrix64>, defaultElement) == 8);
static_assert(offsetof(CloneArrayView<Matrix64>, count) == 104 && sizeof(CloneArrayView<Matrix64>) == 112);

class CloneData
{
public:
	CloneData() = delete;
	~CloneData() = delete;

	// A new empty record; null without the library.
	static CloneData* Alloc() { return hld::LibCloneData::Alloc(); }
	// Hands the library a copy of the pointer and clears the caller's; without the library the pointer stays.
	static void Free(CloneData*& data);

	ostrid::Bool Read(HyperFile* file) { return hld::LibCloneData::Read(this, file); }
	ostrid::Bool Write(HyperFile* file) const { return hld::LibCloneData::Write(this, file); }
	ostrid::Int64 GetMemorySize() const { return hld::LibCloneData::GetMemorySize(this); }
	ostrid::Int64 GetCount() const { return hld::LibCloneData::GetCount(this); }
	ostrid::Int32 GetArrayCount() const { return hld::LibCloneData::GetArrayCount(this); }
	// By the array's position among the record's arrays.
	ostrid::Int32 GetArrayId(ostrid::Int32 index) const { return hld::LibCloneData::GetArrayId(this, index); }
	ostrid::Int32 GetArrayType(ostrid::Int32 index) const { return hld::LibCloneData::GetArrayType(this, index); }
	ostrid::Bool RemoveArray(ostrid::Int32 id) { return hld::LibCloneData::RemoveArray(this, id); }
	// The destination then holds a copy of this record.
	ostrid::Bool CopyTo(CloneData* destination, ostrid::Bool flag, ostrid::Int64 value) const
	{
		return hld::LibCloneData::CopyTo(this, destination, flag, value);
	}

	// Views by a pointer-sized key, with the default element given.
	CloneArrayView<ostrid::Bool> GetBoolArrayByKey(const void* key, ostrid::Bool fallback) const;
	CloneArrayView<ostrid::Char> GetCharArrayByKey(const void* key, ostrid::Char fallback) const;
	CloneArrayView<ostrid::Int32> GetInt32ArrayByKey(const void* key, ostrid::Int32 fallback) const;
	CloneArrayView<ostrid::UInt32> GetUInt32ArrayByKey(const void* key, ostrid::UInt32 fallback) const;
	CloneArrayView<ostrid::UChar> GetUCharArrayByKey(const void* key, ostrid::UChar fallback) const;
	CloneArrayView<ostrid::Int64> GetInt64ArrayByKey(const void* key, ostrid::Int64 fallback) const;
	CloneArrayView<ostrid::Float64> GetFloatArrayByKey(const void* key, ostrid::Float64 fallback) const;
	CloneArrayView<Matrix64> GetMatrixArrayByKey(const void* key, const Matrix64& fallback) const;
	CloneArrayView<Vector64> GetVectorArrayByKey(const void* key, const Vector64& fallback) const;

	// Views by array id, with the default element given.
	CloneArrayView<ostrid::Bool> GetBoolArray(ostrid::Int32 id, ostrid::Bool fallback) const;
	CloneArrayView<ostrid::Char> GetCharArray(ostrid::Int32 id, ostrid::Char fallback) const;
	CloneArrayView<ostrid::Int32> GetInt32Array(ostrid::Int32 id, ostrid::Int32 fallback) const;
	CloneArrayView<ostrid::UInt32> GetUInt32Array(ostrid::Int32 id, ostrid::UInt32 fallback) const;
	CloneArrayView<ostrid::UChar> GetUCharArray(ostrid::Int32 id, ostrid::UChar fallback) const;
	CloneArrayView<ostrid::Int64> GetInt64Array(ostrid::Int32 id, ostrid::Int64 fallback) const;
	CloneArrayView<ostrid::Float64> GetFloatArray(ostrid::Int32 id, ostrid::Float64 fallback) const;
	CloneArrayView<Matrix64> GetMatrixArray(ostrid::Int32 id, const Matrix64& fallback) const;
	CloneArrayView<Vector64> GetVectorArray(ostrid::Int32 id, const Vector64& fallback) const;

	// Views by the array's position; the default element is zero, the identity for matrices.
	CloneArrayView<ostrid::Bool> GetBoolArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::Char> GetCharArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::Int32> GetInt32ArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::UInt32> GetUInt32ArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::UChar> GetUCharArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::Int64> GetInt64ArrayAt(ostrid::Int32 index) const;
	CloneArrayView<ostrid::Float64> GetFloatArrayAt(ostrid::Int32 index) const;
	CloneArrayView<Matrix64> GetMatrixArrayAt(ostrid::Int32 index) const;
	CloneArrayView<Vector64> GetVectorArrayAt(ostrid::Int32 index) const;

	// The library's other entries, passed through; the Int results are 0 without the library.
	ostrid::Int Entry8(ostrid::Int32 a) { return hld::LibCloneData::Entry8(this, a); }
	void Entry16(ostrid::Int32 a) { hld::LibCloneData::Entry16(this, a); }
	ostrid::Int Entry24(void* a) { return hld::LibCloneData::Entry24(this, a); }
	void Entry32(ostrid::UChar a) { hld::LibCloneData::Entry32(this, a); }
	ostrid::Int Entry64(ostrid::Int a) { return hld::LibCloneData::Entry64(this, a); }
	// The description id of the array at a position; an empty id without the library.
	DescID GetArrayDescID(ostrid::Int32 index) const;
	ostrid::Int Entry112(ostrid::Int32 a) { return hld::LibCloneData::Entry112(this, a); }
	ostrid::Int Entry120(ostrid::Int a) { return hld::LibCloneData::Entry120(this, a); }
	ostrid::Int Entry128(ostrid::Int32 a) { return hld::LibCloneData::Entry128(this, a); }
	ostrid::Int Entry136(ostrid::Int a) { return hld::LibCloneData::Entry136(this, a); }
	ostrid::Int Entry144(ostrid::Int32 a) { return hld::LibCloneData::Entry144(this, a); }
	ostrid::Int Entry152(ostrid::Int32 a) { return hld::LibCloneData::Entry152(this, a); }
	// The settings of the array at a position; an empty container without the library.
	BaseContainer GetArrayContainer(ostrid::Int32 index) const;
	void Entry168(ostrid::Int a, ostrid::Int32 b) { hld::LibCloneData::Entry168(this, a, b); }
	// Never null: a shared empty block without the library.
	void* Entry176();
	ostrid::Int Entry184(ostrid::Int a, ostrid::Int b, ostrid::Int32 c)
	{
		return hld::LibCloneData::Entry184(this, a, b, c);
	}
	ostrid::Int Entry192(ostrid::Int32 a, ostrid::Int32 b, ostrid::Int c, ostrid::Int32 d)
	{
		return hld::LibCloneData::Entry192(this, a, b, c, d);
	}
	ostrid::Int Entry200(ostrid::Int a) { return hld::LibCloneData::Entry200(this, a); }
	ostrid::Int Entry216(ostrid::Int a) { return hld::LibCloneData::Entry216(this, a); }
	ostrid::Int Entry224(ostrid::Int32 a) { return hld::LibCloneData::Entry224(this, a); }
	ostrid::Int Entry232(ostrid::Int32 a) { return hld::LibCloneData::Entry232(this, a); }
	void Entry240(void* a, ostrid::Int32 b) { hld::LibCloneData::Entry240(this, a, b); }
	void Entry248(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry248(this, a, b); }
	void Entry256(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry256(this, a, b); }
	void Entry264(void* a, ostrid::Int32 b) { hld::LibCloneData::Entry264(this, a, b); }
	void Entry272(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry272(this, a, b); }
	void Entry280(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry280(this, a, b); }
	void Entry288(ostrid::Int a, ostrid::Int32 b) { hld::LibCloneData::Entry288(this, a, b); }
	void Entry296(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry296(this, a, b); }
	void Entry304(ostrid::Int32 a, ostrid::Int32 b) { hld::LibCloneData::Entry304(this, a, b); }
	void Entry312(ostrid::Int a, ostrid::Int b) { hld::LibCloneData::Entry312(this, a, b); }
	void Entry320(ostrid::Int32 a, ostrid::Int b) { hld::LibCloneData::Entry320(this, a, b); }
	void Entry328(ostrid::Int32 a, ostrid::Int b) { hld::LibCloneData::Entry328(this, a, b); }
	// Texts the library gives; empty without it.
	ostrid::String Entry336(ostrid::Int a) const;
	ostrid::String Entry344(ostrid::Int32 a) const;
	ostrid::String Entry352(ostrid::Int32 a) const;
	ostrid::Int Entry360(void* a) { return hld::LibCloneData::Entry360(this, a); }
	ostrid::Int Entry440(ostrid::Int32 a, ostrid::Int32 b) { return hld::LibCloneData::Entry440(this, a, b); }
	ostrid::Int Entry520(ostrid::Int32 a) { return hld::LibCloneData::Entry520(this, a); }
	ostrid::Int Entry608(ostrid::Int a, ostrid::Float64 b) { return hld::LibCloneData::Entry608(this, a, b); }
	void Entry616() { hld::LibCloneData::Entry616(this); }
	void Entry624(ostrid::Int a) { hld::LibCloneData::Entry624(this, a); }
	void Entry632(ostrid::Int a) { hld::LibCloneData::Entry632(this, a); }
};
