/*
 * Defines CloneData's non-inline members. Most of them look up their library entry with Find and,
 * when it is there, let it fill a local view or text through its address, then return that local
 * by value. A missing entry leaves the local as it started: a view with a null pointer, count 0
 * and the caller's default, an empty String, or a shared zeroed block. GetArrayDescID and
 * GetArrayContainer call the library wrappers directly instead.
 */
#include "hld_clonedata.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Char;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::UChar;
using ostrid::UInt32;

namespace lib = hld::LibCloneData;

namespace
{

// Fills a view through `Entry`: without the entry the view keeps the null pointer, count 0 and its default.
template <typename Entry, typename T, typename... A>
CloneArrayView<T> ViewThrough(const CloneData* data, const T& fallback, A... arguments)
{
	// The view starts with a null pointer and count 0, so every index reaches the fallback until
	// the entry sets both; without the entry, view[5] returns the fallback.
	CloneArrayView<T> view(fallback);
	if (const auto fill = Entry::Find())
		fill(data, &view, arguments...);
	return view;
}

// Matrix and vector defaults go to the library as the address of a copy, so it cannot reach the caller's value.
template <typename Entry, typename Where, typename T>
CloneArrayView<T> ViewWithCopiedDefault(const CloneData* data, Where where, const T& fallback)
{
	// The copy lives until the entry returns. The view keeps the fallback as its own default
	// element, apart from the copy whose address the library gets.
	const T copy = fallback;
	return ViewThrough<Entry>(data, fallback, where, &copy);
}

template <typename Entry>
ostrid::String TextThrough(const CloneData* data, auto value)
{
	// The text starts empty and is written by the entry through its address, so a missing entry
	// returns the empty string.
	ostrid::String text;
	if (const auto fill = Entry::Find())
		fill(data, &text, value);
	return text;
}

// What Entry176 answers without the library: zeroed bytes nobody owns.
alignas(16) UChar g_emptyBlock[64] = {};

} // namespace

void CloneData::Free(CloneData*& data)
{
	if (data == nullptr)
		return;
	if (const auto release = lib::Free_Entry::Find())
	{
		// The entry writes through the address of a local copy, so nothing it writes there reaches
		// the caller's variable, which is cleared here instead. Without the entry, the caller's
		// pointer is kept.
		CloneData* copy = data;
		release(&copy);
		data = nullptr;
	}
}

// Each use defines the three views of one element type. By-key and by-id calls pass the view
// first, then the key or id, then the fallback again by value. Position calls pass only the index,
// with T{} as the view's default.
#define HLD_CLONE_VIEWS(Kind, T)                                                                                       \
	CloneArrayView<T> CloneData::Get##Kind##ArrayByKey(const void* key, T fallback) const                              \
	{                                                                                                                  \
		return ViewThrough<lib::Get##Kind##ArrayByKey_Entry>(this, fallback, key, fallback);                           \
	}                                                                                                                  \
	CloneArrayView<T> CloneData::Get##Kind##Array(Int32 id, T fallback) const                                          \
	{                                                                                                                  \
		return ViewThrough<lib::Get##Kind##Array_Entry>(this, fallback, id, fallback);                                 \
	}                                                                                                                  \
	CloneArrayView<T> CloneData::Get##Kind##ArrayAt(Int32 index) const                                                 \
	{                                                                                                                  \
		return ViewThrough<lib::Get##Kind##ArrayAt_Entry>(this, T{}, index);                                           \
	}

// Float views hold Float64 elements under the Float name.
HLD_CLONE_VIEWS(Bool, Bool)
HLD_CLONE_VIEWS(Char, Char)
HLD_CLONE_VIEWS(Int32, Int32)
HLD_CLONE_VIEWS(UInt32, UInt32)
HLD_CLONE_VIEWS(UChar, UChar)
HLD_CLONE_VIEWS(Int64, Int64)
HLD_CLONE_VIEWS(Float, Float64)
#undef HLD_CLONE_VIEWS

CloneArrayView<Matrix64> CloneData::GetMatrixArrayByKey(const void* key, const Matrix64& fallback) const
{
	return ViewWithCopiedDefault<lib::GetMatrixArrayByKey_Entry>(this, key, fallback);
}

CloneArrayView<Vector64> CloneData::GetVectorArrayByKey(const void* key, const Vector64& fallback) const
{
	return ViewWithCopiedDefault<lib::GetVectorArrayByKey_Entry>(this, key, fallback);
}

CloneArrayView<Matrix64> CloneData::GetMatrixArray(Int32 id, const Matrix64& fallback) const
{
	return ViewWithCopiedDefault<lib::GetMatrixArray_Entry>(this, id, fallback);
}

CloneArrayView<Vector64> CloneData::GetVectorArray(Int32 id, const Vector64& fallback) const
{
	return ViewWithCopiedDefault<lib::GetVectorArray_Entry>(this, id, fallback);
}

// Matrix64{} is the identity.
CloneArrayView<Matrix64> CloneData::GetMatrixArrayAt(Int32 index) const
{
	// The position entries take no default argument, so Matrix64{} and Vector64{} become only the
	// view's own default, with no copy made for the library.
	return ViewThrough<lib::GetMatrixArrayAt_Entry>(this, Matrix64{}, index);
}

CloneArrayView<Vector64> CloneData::GetVectorArrayAt(Int32 index) const
{
	return ViewThrough<lib::GetVectorArrayAt_Entry>(this, Vector64{}, index);
}

DescID CloneData::GetArrayDescID(Int32 index) const
{
	DescID id;
	// The id starts default-constructed and is filled through its address by the wrapper, which is
	// not guarded by Find here.
	lib::GetArrayDescID(this, &id, index);
	return id;
}

BaseContainer CloneData::GetArrayContainer(Int32 index) const
{
	BaseContainer settings;
	lib::GetArrayContainer(this, &settings, index);
	return settings;
}

void* CloneData::Entry176()
{
	// Without the entry, every record and every call answers the same 64-byte static block, which
	// is aligned to 16.
	if (const auto entry = lib::Entry176_Entry::Find())
		return entry(this);
	return g_emptyBlock;
}

ostrid::String CloneData::Entry336(Int a) const
{
	// Entry336 passes an Int and the other two pass an Int32; each returns a fresh String filled
	// through its address.
	return TextThrough<lib::Entry336_Entry>(this, a);
}

ostrid::String CloneData::Entry344(Int32 a) const
{
	return TextThrough<lib::Entry344_Entry>(this, a);
}

ostrid::String CloneData::Entry352(Int32 a) const
{
	return TextThrough<lib::Entry352_Entry>(this, a);
}
