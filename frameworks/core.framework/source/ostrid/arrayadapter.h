// Arrays handed to the host. An adapter is {method table, array}: the host grows, fills and reads a framework array
// through the adapter's table without knowing the array's type, as the string conversions that write into the
// caller's array do. The table's entries are the rows of OSTRID_ARRAY_ADAPTER_ENTRIES; the adapter's first word
// points just past the last of the 44, and the host finds entry k at index k - 44 from there.
//
// Three arrays have a table, each its own with the same entries: the inline-buffer Char array of console lines and
// C-text conversions, BaseArray of Utf32Char, and the inline-buffer Utf32Char array that holds a transcoding's
// source on the stack.
#pragma once

#include "collections.h"
#include "string.h"

#include <array>
#include <cstddef>

namespace ostrid
{

struct ArraySpan
{
	void* data;
	Int count;
};

// The host's generic blocks carry two more words after the stride; every framework array gives 255 and 0.
struct ArrayBlock
{
	void* data;
	Int count;
	Int stride; // bytes from one element to the next
	UInt32 marker;
	UInt32 reserved;
};
static_assert(sizeof(ArrayBlock) == 32);

struct ArrayRange
{
	Int from;
	Int to;
};

// The positions of the block iterations around the current one: ten on the spot, more in a block of the host
// allocator that grows as a BaseArray's does, by tens.
class PositionStack
{
public:
	static constexpr Int INLINE_COUNT = 10;

	PositionStack() = default;
	~PositionStack();
	PositionStack(const PositionStack&) = delete;
	PositionStack& operator=(const PositionStack&) = delete;

	// False, changing nothing, when the stack cannot grow.
	Bool Push(Int position);
	// False when the stack is empty.
	Bool Pop(Int& position);
	Int GetCount() const { return _count; }
	Int GetCapacity() const { return _capacity; }

private:
	Int* Data() { return _heap != nullptr ? _heap : _inline; }

	Int* _heap = nullptr;
	Int _count = 0;
	Int _capacity = INLINE_COUNT;
	Int _inline[INLINE_COUNT];
};

// What the host holds: the table pointer and the array come first, the rest is the adapter's own.
struct ArrayAdapter
{
	void* const* methods;
	void* array;
	// The block iteration: where the current one stands, and where the ones around it stood.
	Int position = 0;
	PositionStack outer;
};
static_assert(std::is_standard_layout_v<ArrayAdapter>);
static_assert(offsetof(ArrayAdapter, methods) == 0 && offsetof(ArrayAdapter, array) == 8);

namespace arrayentry
{

inline constexpr Int TABLE_SIZE = 44;

// Entry K of an adapter's table, called as the host calls it: through the adapter's table pointer at K - 44.
template <Int K, typename SIGNATURE>
struct Entry;

template <Int K, typename R, typename SELF, typename... P>
struct Entry<K, R(SELF, P...)>
{
	using Function = R (*)(SELF, P...);
	static constexpr Int INDEX = K - TABLE_SIZE;

	static Function Of(const ArrayAdapter* adapter) { return reinterpret_cast<Function>(adapter->methods[INDEX]); }
	static R Call(SELF self, P... p) { return Of(self)(self, p...); }
};

#define OSTRID_ARRAY_ENTRY_TYPE(entry, Ident, Ret, Params) using Ident = Entry<entry, Ret Params>;
OSTRID_ARRAY_ADAPTER_ENTRIES(OSTRID_ARRAY_ENTRY_TYPE)
#undef OSTRID_ARRAY_ENTRY_TYPE

// The capability word of every framework adapter; bit 0x10 says its elements can be compared.
inline constexpr UInt64 CAPABILITIES = 112;
inline constexpr UInt64 CAPABILITY_EQUALITY = 0x10;
// A block's marker word.
inline constexpr UInt32 BLOCK_MARKER = 255;
// What an adapter adds to its capacity when it tells its memory use.
inline constexpr Int ADAPTER_OVERHEAD = 24;

} // namespace arrayentry

// One step of an adapter's element hash; x is the element as 32 bits, zero-extended.
constexpr UInt64 ElementHashStep(UInt64 hash, UInt32 element)
{
	const UInt64 x = element;
	const UInt64 t = x ^ (x >> 12) ^ (x >> 20);
	const UInt64 u = t ^ ((t ^ (t >> 3)) >> 4);
	return u + 1 - hash * 0x40a7b892e31b1a47ULL;
}

namespace adapter
{

// The element kinds an adapter knows: their data-type declaration and their value as 32 bits for the hash (a Char
// sign-extended).
template <typename T>
struct Element;

template <>
struct Element<Char>
{
	static DeclarationReference& Type() { return hostif::decl::DataTypeChar::reference; }
	static UInt32 Bits(Char c) { return static_cast<UInt32>(static_cast<Int32>(c)); }
};

template <>
struct Element<Utf32Char>
{
	static DeclarationReference& Type() { return hostif::decl::DataTypeUtf32Char::reference; }
	static UInt32 Bits(Utf32Char c) { return static_cast<UInt32>(c); }
};

// The parts every table shares, whatever the array.
ErrorWord Unsupported(ArrayAdapter* self);
void DoNothing(ArrayAdapter* self);
Int GetFirstIndex(const ArrayAdapter* self);
Int GetPositionBytes(const ArrayAdapter* self, Int count);
const void* GetNullObject(const ArrayAdapter* self);
UInt64 GetCapabilities(const ArrayAdapter* self);
Bool IsEqual(const ArrayAdapter* self, ArrayAdapter* other);
Bool PopPosition(ArrayAdapter* self);
// Answers the block from the current position to the end; the position moves past it.
void NextBlockOf(ArrayAdapter* self, void* data, Int count, Int stride, ArrayBlock* block);
// Keeps the current position and starts an iteration at index (0 to count); an error when the position cannot be
// kept or the index lies outside.
ErrorWord StartIteration(ArrayAdapter* self, Int index, Int count);
// The named-tuple description of a table's element type, asked of the host once (cached and asked are the table's).
const void* NamedTupleMembers(const void*& cached, Bool& asked, const DataTypeObject* type);
// A block of the host allocator for an adapter that Copy hands out, with one holder; FreeCopy ends it, destroy
// running the destructor of what the block holds.
void* AllocCopy(Int size);
void FreeCopy(ArrayAdapter* self, DestructorCallback destroy);

// "{", the elements' texts separated by ",", "}"; text(k, out) makes element k's text.
template <typename F>
void ElementsText(Result<StringObject*>* out, Int count, const F& text)
{
	*out = {};
	String joined;
	ErrorWord error = AppendLiteral(joined, String::Literal("{"));
	for (Int k = 0; error == nullptr && k < count; ++k)
	{
		if (k > 0)
			error = AppendLiteral(joined, String::Literal(","));
		String element;
		if (error == nullptr)
			error = text(k, element);
		if (error == nullptr)
			error = joined.Append(element).error;
	}
	if (error == nullptr)
		error = AppendLiteral(joined, String::Literal("}"));
	if (error != nullptr)
	{
		out->error = error;
		return;
	}
	out->value = joined.Detach();
}

// The entries of one array type's table.
template <typename ARRAY>
struct Entries
{
	using T = typename ARRAY::ValueType;
	static constexpr Int STRIDE = static_cast<Int>(sizeof(T));

	// An adapter that Copy hands out: the adapter and its own array in one block of the host allocator.
	struct Copied
	{
		ArrayAdapter adapter;
		ARRAY array;
	};

	static void* const* Table();

	// What every table shares, and entries that serve twice.
	static constexpr arrayentry::Unsupported::Function Unsupported = &adapter::Unsupported;
	static constexpr arrayentry::DoNothing::Function DoNothing = &adapter::DoNothing;
	static constexpr arrayentry::GetNullObject::Function GetNullObject = &adapter::GetNullObject;
	static constexpr arrayentry::GetCapabilities::Function GetCapabilities = &adapter::GetCapabilities;
	static constexpr arrayentry::IsEqual::Function IsEqual = &adapter::IsEqual;
	static constexpr arrayentry::GetFirstIndex::Function GetFirstIndex = &adapter::GetFirstIndex;
	static constexpr arrayentry::GetPositionBytes::Function GetPositionBytes = &adapter::GetPositionBytes;
	static constexpr arrayentry::PopPosition::Function PopPosition = &adapter::PopPosition;

	static ARRAY& Of(const ArrayAdapter* self) { return *static_cast<ARRAY*>(self->array); }

	static void GetWholeBlock(const ArrayAdapter* self, ArraySpan* span)
	{
		ARRAY& array = Of(self);
		*span = ArraySpan{array.GetFirst(), array.GetCount()};
	}
	static Bool Resize(ArrayAdapter* self, Int count, COLLECTION_RESIZE_FLAGS flags)
	{
		return Of(self).Resize(count, flags);
	}
	static Bool EnsureCapacity(ArrayAdapter* self, Int capacity, COLLECTION_RESIZE_FLAGS flags)
	{
		return Of(self).EnsureCapacity(capacity, flags);
	}
	static void* InsertZero(ArrayAdapter* self, Int index) { return Of(self).InsertDefault(index, 1); }
	// The array finds values that lie among its own elements again after the gap opens, so one entry serves both
	// the plain and the overlapping insert.
	static Bool InsertBlock(ArrayAdapter* self, Int index, const void* values, Int count)
	{
		return Of(self).InsertBlock(index, static_cast<const T*>(values), count);
	}
	static constexpr arrayentry::InsertOverlappingBlock::Function InsertOverlappingBlock = &InsertBlock;
	static void* AppendZero(ArrayAdapter* self) { return Of(self).Append(); }
	static Bool Erase(ArrayAdapter* self, Int index, Int count) { return Of(self).Erase(index, count); }
	static Bool SwapErase(ArrayAdapter* self, Int index, Int count) { return Of(self).SwapErase(index, count); }
	static void Reset(ArrayAdapter* self) { Of(self).Reset(); }
	static void Flush(ArrayAdapter* self) { Of(self).Flush(); }

	// Another adapter of the same table; a null one is an empty array.
	static ErrorWord CopyFrom(ArrayAdapter* self, const ArrayAdapter* other)
	{
		if (other == nullptr || other->array == nullptr)
		{
			Of(self).Flush();
			return nullptr;
		}
		if (other->methods != Table())
			return SetCurrentErrorOfType(ARRAY::LOCATION, ERROR_TYPE::ILLEGAL_ARGUMENT);
		return Of(self).CopyFrom(Of(other)).error;
	}

	static Int GetMemoryUse(const ArrayAdapter* self) { return Of(self).GetCapacity() + arrayentry::ADAPTER_OVERHEAD; }
	static Int GetCount(const ArrayAdapter* self) { return Of(self).GetCount(); }

	static const void* GetConstElement(const ArrayAdapter* self, Int index)
	{
		ARRAY& array = Of(self);
		return index >= 0 && index < array.GetCount() ? array.GetFirst() + index : nullptr;
	}
	static void* GetElement(ArrayAdapter* self, Int index) { return const_cast<void*>(GetConstElement(self, index)); }

	static void GetConstBlock(const ArrayAdapter* self, ArrayBlock* block)
	{
		ARRAY& array = Of(self);
		*block = ArrayBlock{array.GetFirst(), array.GetCount(), STRIDE, arrayentry::BLOCK_MARKER, 0};
	}
	static void GetBlock(ArrayAdapter* self, ArrayBlock* block) { GetConstBlock(self, block); }

	static const DataTypeObject* GetElementType(const ArrayAdapter*)
	{
		return reinterpret_cast<const DataTypeObject*>(DeclarationObject(Element<T>::Type()));
	}

	static const void* GetNamedTupleMembers(const ArrayAdapter* self)
	{
		static const void* cached = nullptr;
		static Bool asked = false;
		return NamedTupleMembers(cached, asked, GetElementType(self));
	}

	static void Copy(Result<ArrayAdapter*>* out, const ArrayAdapter* self)
	{
		*out = {};
		void* block = AllocCopy(static_cast<Int>(sizeof(Copied)));
		if (block == nullptr)
		{
			out->error = SetCurrentErrorOfType(ARRAY::LOCATION, ERROR_TYPE::OUT_OF_MEMORY);
			return;
		}
		auto* copied = ::new (block) Copied{};
		copied->adapter.methods = Table();
		copied->adapter.array = &copied->array;
		const Result<void> filled = copied->array.CopyFrom(Of(self));
		if (filled.IsError())
		{
			Free(&copied->adapter);
			out->error = filled.error;
			return;
		}
		out->value = &copied->adapter;
	}
	static void MakeWritable(Result<ArrayAdapter*>* out, ArrayAdapter* self)
	{
		if (IsWritableInPlace(self))
			*out = {nullptr, self};
		else
			Copy(out, self);
	}
	static void Destroy(void* copied) { static_cast<Copied*>(copied)->~Copied(); }
	static void Free(ArrayAdapter* self) { FreeCopy(self, &Destroy); }

	static void ToString(Result<StringObject*>* out, const ArrayAdapter* self, const FormatStatement* formatStatement)
	{
		if (self == nullptr || self->array == nullptr)
		{
			*out = {};
			String none;
			out->error = AppendLiteral(none, String::Literal("nullptr"));
			out->value = none.Detach();
			return;
		}
		const ARRAY& array = Of(self);
		ElementsText(out, array.GetCount(), [&](Int k, String& text) {
			return formatters::NumberInto(text, array[k], formatStatement);
		});
	}

	static UInt64 GetHashCode(const ArrayAdapter* self)
	{
		UInt64 hash = 0;
		for (const T& element : Of(self))
			hash = ElementHashStep(hash, Element<T>::Bits(element));
		return hash;
	}

	static constexpr arrayentry::GetHashValue::Function GetHashValue = &GetHashCode;

	static void GetIndexRange(const ArrayAdapter* self, ArrayRange* range) { *range = ArrayRange{0, GetCount(self)}; }

	static ErrorWord FirstBlock(ArrayAdapter* self, ArrayBlock* block) { return BlockFromIndex(self, 0, block); }
	static ErrorWord BlockFromIndex(ArrayAdapter* self, Int index, ArrayBlock* block)
	{
		ErrorWord error = StartIteration(self, index, Of(self).GetCount());
		if (error != nullptr)
		{
			*block = ArrayBlock{nullptr, 0, STRIDE, arrayentry::BLOCK_MARKER, 0};
			return error;
		}
		NextBlock(self, block);
		return nullptr;
	}
	static void NextBlock(ArrayAdapter* self, ArrayBlock* block)
	{
		ARRAY& array = Of(self);
		NextBlockOf(self, array.GetFirst(), array.GetCount(), STRIDE, block);
	}
	static void SetPosition(ArrayAdapter* self, Int position)
	{
		const Int count = Of(self).GetCount();
		self->position = position < 0 ? 0 : (position > count ? count : position);
	}
};

template <typename ARRAY>
void* const* Entries<ARRAY>::Table()
{
	static const std::array<void*, arrayentry::TABLE_SIZE> table = [] {
		std::array<void*, arrayentry::TABLE_SIZE> entries{};
#define OSTRID_ARRAY_ENTRY_SET(entry, Ident, Ret, Params)                                                            \
	entries[entry] = reinterpret_cast<void*>(static_cast<arrayentry::Ident::Function>(Entries::Ident));
		OSTRID_ARRAY_ADAPTER_ENTRIES(OSTRID_ARRAY_ENTRY_SET)
#undef OSTRID_ARRAY_ENTRY_SET
		return entries;
	}();
	return table.data() + arrayentry::TABLE_SIZE;
}

} // namespace adapter

// An array handed to the host for the length of one call. The host reads a counter word in front of an adapter (an
// adapter with one holder is its own writable copy), so the adapter on the stack carries one.
template <typename ARRAY>
class AdapterOf
{
public:
	explicit AdapterOf(ARRAY& array)
	{
		_frame.adapter.methods = adapter::Entries<ARRAY>::Table();
		_frame.adapter.array = &array;
	}
	AdapterOf(const AdapterOf&) = delete;
	AdapterOf& operator=(const AdapterOf&) = delete;

	ArrayAdapter* Get() { return &_frame.adapter; }

private:
	struct Frame
	{
		UInt64 counter = REFERENCE_UNIT;
		ArrayAdapter adapter;
	};
	static_assert(offsetof(Frame, adapter) == sizeof(UInt64));
	Frame _frame;
};

} // namespace ostrid
