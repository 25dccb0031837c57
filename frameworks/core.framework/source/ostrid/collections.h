// The framework's containers: the growable BaseArray, the inline-buffer character array that keeps short texts on
// the stack, and the chained HashMap. Their memory comes from the host's allocator, except the inline-buffer array's
// heap blocks, which live within one call and come from the C runtime.
//
// None of them locks: one thread owns a container at a time.
#pragma once

#include "apibase.h"
#include "errors.h"
#include "interfaces.h"
#include "result.h"

#if HLD_BRIDGE_ONLY
#include "hld_classicmemory.h"
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace ostrid
{

enum class COLLECTION_RESIZE_FLAGS : Int32
{
	NONE = 0,
	ON_SHRINK_KEEP_CAPACITY = 0,
	ON_SHRINK_FIT_TO_SIZE = 1,
	ON_GROW_RESERVE_CAPACITY = 0,
	ON_GROW_FIT_TO_SIZE = 2,
	ON_GROW_UNINITIALIZED = 4,
	ON_GROW_UNSPECIFIED = 8,
	ON_RESIZE_UNSPECIFIED = 16,
	FIT_TO_SIZE = 3,
	DEFAULT = 2,
	POD_UNINITIALIZED = 6,
};

constexpr COLLECTION_RESIZE_FLAGS operator|(COLLECTION_RESIZE_FLAGS a, COLLECTION_RESIZE_FLAGS b)
{
	return static_cast<COLLECTION_RESIZE_FLAGS>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
constexpr Bool operator&(COLLECTION_RESIZE_FLAGS a, COLLECTION_RESIZE_FLAGS b)
{
	return (static_cast<Int32>(a) & static_cast<Int32>(b)) != 0;
}

enum class BASEARRAYFLAGS : Int32
{
	NONE = 0,
	// Elements are moved and copied through their constructors even when their bytes could simply be moved.
	MOVEANDCOPYOBJECTS = 1,
};

enum class HASHMAP_MODE : Int32
{
	DEFAULT = 0,
	SYNCHRONIZED = 1,
	NO_NONEMPTY_BUCKET_TABLE = 2,
};

// Where the host sees array and hash-map memory and their out-of-memory errors come from.
inline constexpr SourceLocation LOCATION_BASEARRAY =
	OSTRID_FRAMEWORK_LOCATION("frameworks/core.framework/source/ostrid/basearray", __LINE__);
inline constexpr SourceLocation LOCATION_HASHMAP =
	OSTRID_FRAMEWORK_LOCATION("frameworks/core.framework/source/ostrid/hashmap", __LINE__);

// Reports an error that a caller cannot be handed (a copy constructor that fails); defined with the console.
void ReportCriticalError(ErrorWord error);

// The host's allocator; it has no state.
#if HLD_BRIDGE_ONLY
// The bridge-only builds allocate through the host table's classic allocation.
struct DefaultAllocator
{
	static void* Alloc(Int size, const SourceLocation& location)
	{
		return hld::classicmemory::Alloc(size, location.file, static_cast<Int32>(location.line));
	}
	static void* Realloc(void* block, Int size, const SourceLocation&) { return hld::classicmemory::Realloc(block, size); }
	static void Free(void* block) { hld::classicmemory::Free(block); }
};
#else
struct DefaultAllocator
{
	static void* Alloc(Int size, const SourceLocation& location) { return hostif::System::Alloc(size, location); }
	static void* Realloc(void* block, Int size, const SourceLocation& location)
	{
		return hostif::System::Realloc(block, size, location);
	}
	static void Free(void* block) { hostif::System::Free(block); }
};
#endif

namespace collections
{

// The capacity rules below answer -1 when the request is negative or the arithmetic would overflow: a wrapped
// capacity would allocate a small block and the caller would then write past its end.

constexpr Int RoundUpToChunk(Int capacity, Int chunk)
{
	if (capacity <= 0)
		return capacity < 0 ? -1 : chunk;
	const Int rest = capacity % chunk;
	if (rest == 0)
		return capacity;
	Int rounded;
	return __builtin_add_overflow(capacity, chunk - rest, &rounded) ? -1 : rounded;
}

// Appending grows from the capacity, by half of it plus the request, so that a run of appends is amortised.
constexpr Int AppendCapacity(Int capacity, Int count, Int n, Int chunk, Bool fit)
{
	Int needed;
	if (n < 0 || __builtin_add_overflow(count, n, &needed))
		return -1;
	if (fit)
		return needed;
	if (capacity == 0)
		return RoundUpToChunk(n, chunk);
	Int sum;
	Int tripled;
	if (__builtin_add_overflow(capacity, n, &sum) || __builtin_mul_overflow(sum, 3, &tripled))
		return -1;
	return RoundUpToChunk(tripled / 2, chunk);
}

// Inserting grows from the count: an insert into a block reserved far ahead must not grow it further still.
constexpr Int InsertCapacity(Int count, Int n, Int chunk)
{
	Int needed;
	if (n < 0 || __builtin_add_overflow(count, n, &needed))
		return -1;
	if (count == 0)
		return RoundUpToChunk(n, chunk);
	Int tripled;
	if (__builtin_mul_overflow(needed, 3, &tripled))
		return -1;
	return RoundUpToChunk(tripled / 2, chunk);
}

// Bytes of a block of capacity elements of the given size, or -1 when that is beyond an Int.
constexpr Int BlockBytes(Int capacity, Int elementSize)
{
	Int bytes;
	return capacity < 0 || __builtin_mul_overflow(capacity, elementSize, &bytes) ? -1 : bytes;
}

enum class GROWTH
{
	APPEND,
	INSERT,
	FIT,
};

// The element operations both arrays share. DERIVED supplies where blocks come from:
//   Int GrowthTarget(Int n, GROWTH growth)  the capacity for n more elements, -1 when it cannot be had
//   Bool SetCapacity(Int capacity)          a block of that capacity holding the elements, false when short
//   Bool ShrinkToFit()
// BYTES says that elements move as bytes; otherwise they move through their constructors.
template <typename DERIVED, typename T, Bool BYTES>
class ArrayOperations
{
public:
	using ValueType = T;

	Int GetCount() const { return _count; }
	Int GetCapacity() const { return _capacity; }
	Bool IsEmpty() const { return _count == 0; }

	T* GetFirst() { return _data; }
	const T* GetFirst() const { return _data; }
	T& operator[](Int index) { return _data[index]; }
	const T& operator[](Int index) const { return _data[index]; }
	T* begin() { return _data; }
	T* end() { return _data + _count; }
	const T* begin() const { return _data; }
	const T* end() const { return _data + _count; }

	// The appends and inserts answer the address of the first new element, or null when memory is short or the
	// index lies beyond the count. A value may be an element of this array itself.
	T* Append()
	{
		if (_count < _capacity)
			return ::new (static_cast<void*>(_data + _count++)) T();
		return InsertConstructed(_count, 1, GROWTH::APPEND);
	}
	// With room left nothing moves, so the value is read where it is even when it is an element of this array.
	T* Append(const T& value)
	{
		if (_count < _capacity)
			return ::new (static_cast<void*>(_data + _count++)) T(value);
		return InsertFrom<false>(_count, &value, 1, GROWTH::APPEND);
	}
	T* Append(T&& value)
	{
		if (_count < _capacity)
			return ::new (static_cast<void*>(_data + _count++)) T(std::move(value));
		return InsertFrom<true>(_count, &value, 1, GROWTH::APPEND);
	}
	Bool AppendBlock(const T* values, Int n)
	{
		return n == 0 || InsertFrom<false>(_count, values, n, GROWTH::APPEND) != nullptr;
	}

	T* Insert(Int index, const T& value) { return InsertFrom<false>(index, &value, 1, GROWTH::INSERT); }
	T* Insert(Int index, T&& value) { return InsertFrom<true>(index, &value, 1, GROWTH::INSERT); }
	// n value-initialised (zeroed) elements; n below 1 inserts nothing and answers null.
	T* InsertDefault(Int index, Int n) { return InsertConstructed(index, n, GROWTH::INSERT); }
	Bool InsertBlock(Int index, const T* values, Int n)
	{
		if (n == 0)
			return index >= 0 && index <= _count;
		return InsertFrom<false>(index, values, n, GROWTH::INSERT) != nullptr;
	}

	// Removes n elements at index and closes the gap; false, changing nothing, when they are not all there.
	Bool Erase(Int index, Int n = 1)
	{
		if (!HoldsRange(index, n))
			return false;
		if (n == 0)
			return true;
		DestroyRange(index, index + n);
		if constexpr (BYTES)
			std::memmove(_data + index, _data + index + n, static_cast<size_t>(_count - index - n) * sizeof(T));
		else
			for (Int k = index + n; k < _count; ++k)
				RelocateOne(_data + k - n, _data + k);
		_count -= n;
		return true;
	}

	// Removes n elements at index and fills the hole with the last n, so the order is not kept; when those overlap
	// the hole, the elements right after it close the gap instead.
	Bool SwapErase(Int index, Int n = 1)
	{
		if (!HoldsRange(index, n))
			return false;
		if (n == 0)
			return true;
		const Int tail = _count - n;
		if (tail < index + n)
			return Erase(index, n);
		DestroyRange(index, index + n);
		if constexpr (BYTES)
			std::memcpy(_data + index, _data + tail, static_cast<size_t>(n) * sizeof(T));
		else
			for (Int k = 0; k < n; ++k)
				RelocateOne(_data + index + k, _data + tail + k);
		_count = tail;
		return true;
	}

	// Count 0; the block stays for reuse.
	void Flush()
	{
		DestroyRange(0, _count);
		_count = 0;
	}

	// Grows with zeroed elements (left as they are with ON_GROW_UNINITIALIZED, where the element type allows it),
	// or shrinks, keeping the block unless ON_SHRINK_FIT_TO_SIZE. True when the count is newCount afterwards.
	Bool Resize(Int newCount, COLLECTION_RESIZE_FLAGS flags = COLLECTION_RESIZE_FLAGS::DEFAULT)
	{
		if (newCount < 0)
			return false;
		if (newCount > _count)
		{
			const Int n = newCount - _count;
			if (!Reserve(n, flags & COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE ? GROWTH::FIT : GROWTH::APPEND))
				return false;
			if (flags & COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED)
				std::uninitialized_default_construct_n(_data + _count, n);
			else
				std::uninitialized_value_construct_n(_data + _count, n);
			_count = newCount;
			return true;
		}
		DestroyRange(newCount, _count);
		_count = newCount;
		if (flags & COLLECTION_RESIZE_FLAGS::ON_SHRINK_FIT_TO_SIZE)
			Derived().ShrinkToFit();
		return true;
	}

	// Room for capacity elements without changing the count. A capacity not above the count fits the block to it
	// with ON_SHRINK_FIT_TO_SIZE (failing below the count); ON_GROW_FIT_TO_SIZE grows to exactly the capacity.
	Bool EnsureCapacity(Int capacity, COLLECTION_RESIZE_FLAGS flags = COLLECTION_RESIZE_FLAGS::ON_GROW_RESERVE_CAPACITY)
	{
		if (capacity <= _count)
		{
			if (!(flags & COLLECTION_RESIZE_FLAGS::ON_SHRINK_FIT_TO_SIZE))
				return true;
			return capacity == _count && Derived().ShrinkToFit();
		}
		return Reserve(capacity - _count,
					   flags & COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE ? GROWTH::FIT : GROWTH::APPEND);
	}

	// Makes this array a copy of other; on failure it stays as it was.
	Result<void> CopyFrom(const DERIVED& other)
	{
		if (&other == &Derived())
			return {};
		if (other._count > _capacity && !Derived().SetCapacity(other._count))
			return {SetCurrentErrorOfType(DERIVED::LOCATION, ERROR_TYPE::OUT_OF_MEMORY)};
		Flush();
		if constexpr (BYTES)
		{
			if (other._count > 0)
				std::memcpy(_data, other._data, static_cast<size_t>(other._count) * sizeof(T));
		}
		else
			std::uninitialized_copy_n(other._data, other._count, _data);
		_count = other._count;
		return {};
	}

protected:
	ArrayOperations() = default;
	~ArrayOperations() = default;

	DERIVED& Derived() { return static_cast<DERIVED&>(*this); }

	Bool HoldsRange(Int index, Int n) const { return index >= 0 && n >= 0 && index <= _count && _count - index >= n; }

	// Room for n more elements; the elements stay where they are unless the block had to move.
	Bool Reserve(Int n, GROWTH growth)
	{
		if (n <= _capacity - _count)
			return true;
		const Int target = Derived().GrowthTarget(n, growth);
		return target >= 0 && Derived().SetCapacity(target);
	}

	// Moves one element into raw memory and ends the source.
	static void RelocateOne(T* target, T* source)
	{
		::new (static_cast<void*>(target)) T(std::move(*source));
		source->~T();
	}

	// Moves count elements into another block, in the direction that would stay correct were the blocks to
	// overlap.
	static void Relocate(T* target, T* source, Int count)
	{
		if (target < source)
			for (Int k = 0; k < count; ++k)
				RelocateOne(target + k, source + k);
		else
			for (Int k = count - 1; k >= 0; --k)
				RelocateOne(target + k, source + k);
	}

	void DestroyRange(Int from, Int to)
	{
		if constexpr (!std::is_trivially_destructible_v<T>)
			for (Int k = to - 1; k >= from; --k)
				_data[k].~T();
	}

	// Opens n slots of raw memory at index; the count already includes them.
	T* OpenGap(Int index, Int n, GROWTH growth)
	{
		if (index < 0 || index > _count || n < 1 || !Reserve(n, growth))
			return nullptr;
		T* at = _data + index;
		if constexpr (BYTES)
			std::memmove(at + n, at, static_cast<size_t>(_count - index) * sizeof(T));
		else
			for (Int k = _count - 1; k >= index; --k)
				RelocateOne(_data + k + n, _data + k);
		_count += n;
		return at;
	}

	T* InsertConstructed(Int index, Int n, GROWTH growth)
	{
		T* at = OpenGap(index, n, growth);
		if (at != nullptr)
			std::uninitialized_value_construct_n(at, n);
		return at;
	}

	// The index of an element of this array at that address, or -1 for an address outside its elements.
	Int IndexOfElement(const T* address) const
	{
		const UInt offset = reinterpret_cast<UInt>(address) - reinterpret_cast<UInt>(_data);
		if (_count == 0 || offset >= static_cast<UInt>(_count) * sizeof(T))
			return -1;
		return static_cast<Int>(offset / sizeof(T));
	}

	// Values that lie inside this array are found again after the gap has opened (and the block maybe moved).
	template <Bool MOVE>
	T* InsertFrom(Int index, const T* values, Int n, GROWTH growth)
	{
		const Int inside = IndexOfElement(values);
		T* at = OpenGap(index, n, growth);
		if (at == nullptr)
			return nullptr;
		if constexpr (BYTES)
			if (inside < 0)
			{
				std::memcpy(at, values, static_cast<size_t>(n) * sizeof(T));
				return at;
			}
		for (Int k = 0; k < n; ++k)
		{
			T& source = inside < 0 ? const_cast<T&>(values[k])
								   : _data[inside + k < index ? inside + k : inside + k + n];
			if constexpr (MOVE)
				::new (static_cast<void*>(at + k)) T(std::move(source));
			else
				::new (static_cast<void*>(at + k)) T(source);
		}
		return at;
	}

	T* _data = nullptr;
	Int _count = 0;
	Int _capacity = 0;
};

} // namespace collections

// The growable array of the framework. A block is owned by exactly one array; elements lie contiguous. Copying can
// fail, so it is explicit (CopyFrom); moving hands the block over.
template <typename T, Int MINCHUNKSIZE = 16, BASEARRAYFLAGS FLAGS = BASEARRAYFLAGS::NONE,
		  typename ALLOCATOR = DefaultAllocator>
class BaseArray
	: public collections::ArrayOperations<BaseArray<T, MINCHUNKSIZE, FLAGS, ALLOCATOR>, T,
										  std::is_trivially_copyable_v<T> && FLAGS == BASEARRAYFLAGS::NONE>
{
	static constexpr Bool BYTES = std::is_trivially_copyable_v<T> && FLAGS == BASEARRAYFLAGS::NONE;
	using Base = collections::ArrayOperations<BaseArray, T, BYTES>;
	friend Base;
	using GROWTH = collections::GROWTH;

public:
	static_assert(MINCHUNKSIZE > 0);
	static constexpr SourceLocation LOCATION = LOCATION_BASEARRAY;

	BaseArray() = default;
	~BaseArray() { Reset(); }
	BaseArray(const BaseArray&) = delete;
	BaseArray& operator=(const BaseArray&) = delete;
	BaseArray(BaseArray&& other) noexcept { Take(other); }
	BaseArray& operator=(BaseArray&& other) noexcept
	{
		if (this != &other)
		{
			Reset();
			Take(other);
		}
		return *this;
	}

	// Destroys the elements, last to first, and frees the block.
	void Reset()
	{
		this->Flush();
		if (this->_capacity > 0)
			ALLOCATOR::Free(this->_data);
		this->_data = nullptr;
		this->_capacity = 0;
	}

	// A block of exactly the count (none for an empty array); false, changing nothing, when memory is short.
	Bool ShrinkToFit()
	{
		if (this->_count == this->_capacity)
			return true;
		if (this->_count > 0)
			return SetCapacity(this->_count);
		ALLOCATOR::Free(this->_data);
		this->_data = nullptr;
		this->_capacity = 0;
		return true;
	}

private:
	void Take(BaseArray& other)
	{
		this->_data = std::exchange(other._data, nullptr);
		this->_count = std::exchange(other._count, 0);
		this->_capacity = std::exchange(other._capacity, 0);
	}

	Int GrowthTarget(Int n, GROWTH growth) const
	{
		if (growth == GROWTH::INSERT)
			return collections::InsertCapacity(this->_count, n, MINCHUNKSIZE);
		return collections::AppendCapacity(this->_capacity, this->_count, n, MINCHUNKSIZE, growth == GROWTH::FIT);
	}

	Bool SetCapacity(Int capacity)
	{
		const Int bytes = collections::BlockBytes(capacity, static_cast<Int>(sizeof(T)));
		if (bytes < 0)
			return false;
		T* const old = this->_capacity > 0 ? this->_data : nullptr;
		T* block;
		if constexpr (BYTES)
		{
			block = static_cast<T*>(ALLOCATOR::Realloc(old, bytes, LOCATION));
			if (block == nullptr)
				return false;
		}
		else
		{
			block = static_cast<T*>(ALLOCATOR::Alloc(bytes, LOCATION));
			if (block == nullptr)
				return false;
			if (old != nullptr)
			{
				Base::Relocate(block, old, this->_count);
				ALLOCATOR::Free(old);
			}
		}
		this->_data = block;
		this->_capacity = capacity;
		return true;
	}
};

// An array for short texts on the stack: its first INLINE_BYTES bytes of elements live inside the object; longer
// texts move to a C runtime block. Elements are plain data and move as bytes.
template <typename T, Int INLINE_BYTES>
class InlineBufferArrayOf : public collections::ArrayOperations<InlineBufferArrayOf<T, INLINE_BYTES>, T, true>
{
	static_assert(std::is_trivially_copyable_v<T> && INLINE_BYTES >= Int(sizeof(T)));
	using Base = collections::ArrayOperations<InlineBufferArrayOf, T, true>;
	friend Base;
	using GROWTH = collections::GROWTH;

public:
	static constexpr Int INLINE_CAPACITY = INLINE_BYTES / static_cast<Int>(sizeof(T));
	static constexpr SourceLocation LOCATION = LOCATION_BASEARRAY;

	// The capacity stays 0 until the first growth claims the inline storage.
	InlineBufferArrayOf() { this->_data = _inline; }
	~InlineBufferArrayOf()
	{
		if (OnHeap())
			std::free(this->_data);
	}
	InlineBufferArrayOf(const InlineBufferArrayOf&) = delete;
	InlineBufferArrayOf& operator=(const InlineBufferArrayOf&) = delete;

	Bool IsInlineInUse() const { return _inlineInUse; }

	// Frees a heap block and returns to the unclaimed inline storage.
	void Reset()
	{
		if (OnHeap())
			std::free(this->_data);
		this->_data = _inline;
		_inlineInUse = false;
		this->_count = 0;
		this->_capacity = 0;
	}

	// The capacity becomes the count; a heap block whose elements fit inline moves back into the object.
	Bool ShrinkToFit()
	{
		const Int count = this->_count;
		if (count == this->_capacity)
			return true;
		if (!OnHeap())
		{
			this->_capacity = count;
			_inlineInUse = count > 0;
			return true;
		}
		T* target = _inline;
		if (count > INLINE_CAPACITY)
		{
			target = static_cast<T*>(std::malloc(static_cast<size_t>(count) * sizeof(T)));
			if (target == nullptr)
				return false;
		}
		std::memcpy(target, this->_data, static_cast<size_t>(count) * sizeof(T));
		std::free(this->_data);
		this->_data = target;
		this->_capacity = count;
		_inlineInUse = target == _inline && count > 0;
		return true;
	}

private:
	Bool OnHeap() const { return !_inlineInUse && this->_capacity > 0; }

	// Appends and inserts claim the whole inline storage at once; only an exact resize asks for less.
	Int GrowthTarget(Int n, GROWTH growth) const
	{
		switch (growth)
		{
			case GROWTH::APPEND:
				if (n <= INLINE_CAPACITY - this->_capacity)
					return INLINE_CAPACITY;
				return collections::AppendCapacity(this->_capacity, this->_count, n, 16, false);
			case GROWTH::INSERT:
				if (n <= INLINE_CAPACITY - this->_count)
					return INLINE_CAPACITY;
				return collections::InsertCapacity(this->_count, n, 16);
			case GROWTH::FIT: break;
		}
		return collections::AppendCapacity(this->_capacity, this->_count, n, 16, true);
	}

	Bool SetCapacity(Int capacity)
	{
		if (capacity <= INLINE_CAPACITY && (_inlineInUse || this->_capacity == 0))
		{
			this->_data = _inline;
			_inlineInUse = true;
			this->_capacity = capacity;
			return true;
		}
		const Int bytes = collections::BlockBytes(capacity, static_cast<Int>(sizeof(T)));
		if (bytes < 0)
			return false;
		T* block;
		if (OnHeap())
			block = static_cast<T*>(std::realloc(this->_data, static_cast<size_t>(bytes)));
		else
		{
			block = static_cast<T*>(std::malloc(static_cast<size_t>(bytes)));
			if (block != nullptr)
				std::memcpy(block, this->_data, static_cast<size_t>(this->_count) * sizeof(T));
		}
		if (block == nullptr)
			return false;
		this->_data = block;
		_inlineInUse = false;
		this->_capacity = capacity;
		return true;
	}

	Bool _inlineInUse = false;
	alignas(16) T _inline[INLINE_CAPACITY];
};

// The character array of console lines and string conversions: 2048 characters on the stack.
using InlineBufferArray = InlineBufferArrayOf<Char, 2048>;

// Hashes of text keys: h = h * 31 + byte over the unsigned bytes, wrapping at 64 bits. A null text hashes as the
// empty one.
constexpr UInt64 TextHash(const Char* text)
{
	UInt64 hash = 0;
	if (text != nullptr)
		for (; *text != 0; ++text)
			hash = hash * 31 + static_cast<UChar>(*text);
	return hash;
}

// Key hashing and comparison of HashMap. Integer keys are mixed so that keys sharing their low bits (multiples of a
// power of two, pointers) still spread over the buckets, which are picked by the low bits of the hash; the mix is a
// bijection, so distinct keys never share a hash. Text keys compare byte-wise up to the zero, null as "".
struct DefaultCompare
{
	template <typename K>
		requires std::is_integral_v<K> || std::is_enum_v<K>
	static constexpr UInt64 GetHashCode(K key)
	{
		UInt64 x = static_cast<UInt64>(key);
		x ^= x >> 33;
		x *= 0xff51afd7ed558ccdULL;
		x ^= x >> 33;
		x *= 0xc4ceb9fe1a85ec53ULL;
		x ^= x >> 33;
		return x;
	}
	template <typename K>
		requires std::is_integral_v<K> || std::is_enum_v<K>
	static constexpr Bool IsEqual(K a, K b)
	{
		return a == b;
	}

	static constexpr UInt64 GetHashCode(const Char* text) { return TextHash(text); }
	static Bool IsEqual(const Char* a, const Char* b)
	{
		return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
	}
};

// A chained hash map. Buckets are picked by the low bits of the key's hash; new entries go to the head of their
// bucket. A table of the non-empty buckets, in the order they became non-empty, lets clearing, copying and
// iteration visit only the buckets in use; iteration follows that table and each chain from its head.
//
// A text key (const Char*) is held as the pointer: the caller keeps the text alive while the entry exists.
template <typename K, typename V, typename COMPARE = DefaultCompare, typename ALLOCATOR = DefaultAllocator,
		  HASHMAP_MODE MODE = HASHMAP_MODE::DEFAULT>
class HashMap
{
	static_assert(MODE == HASHMAP_MODE::DEFAULT, "only the map with a non-empty bucket table is built");

public:
	class Entry
	{
	public:
		const K& GetKey() const { return _key; }
		V& GetValue() { return _value; }
		const V& GetValue() const { return _value; }
		UInt64 GetHash() const { return _hash; }

	private:
		friend class HashMap;
		template <typename... A>
		Entry(Entry* next, UInt64 hash, const K& key, A&&... value)
			: _next(next), _hash(hash), _key(key), _value(std::forward<A>(value)...)
		{
		}

		Entry* _next;
		UInt64 _hash;
		K _key;
		V _value;
	};

	// The smallest power of two not below 29: room for 20 entries before the first doubling.
	static constexpr Int INITIAL_BUCKETS = 32;
	static constexpr SourceLocation LOCATION = LOCATION_HASHMAP;

	HashMap() = default;
	~HashMap() { Destroy(); }

	// A copy that runs out of memory reports the error and leaves this map empty.
	HashMap(const HashMap& other) { *this = other; }
	HashMap& operator=(const HashMap& other)
	{
		Result<void> copied = CopyFrom(other);
		if (copied.IsError())
			ReportCriticalError(copied.error);
		return *this;
	}
	HashMap(HashMap&& other) noexcept { Take(other); }
	HashMap& operator=(HashMap&& other) noexcept
	{
		if (this != &other)
		{
			Destroy();
			Take(other);
		}
		return *this;
	}

	// A map of its own on the host heap; null, with the error reported, when memory is short.
	static HashMap* Create()
	{
		void* block = ALLOCATOR::Alloc(static_cast<Int>(sizeof(HashMap)), LOCATION);
		if (block == nullptr)
		{
			ReportCriticalError(SetCurrentErrorOfType(LOCATION, ERROR_TYPE::OUT_OF_MEMORY));
			return nullptr;
		}
		return ::new (block) HashMap();
	}
	// Ends a map made by Create; the host runs the destructor callback before it frees the object.
	static void Free(HashMap*& map)
	{
		if (map != nullptr)
			hostif::System::FreeWithDestructorI(std::exchange(map, nullptr), &DestroyCallback);
	}
	static void DestroyCallback(void* object) { static_cast<HashMap*>(object)->~HashMap(); }

	Int GetCount() const { return _size; }
	// 0 while no bucket array exists.
	Int GetBucketCount() const { return _mask + 1; }

	V* Find(const K& key)
	{
		Entry* entry = FindEntry(key);
		return entry != nullptr ? &entry->_value : nullptr;
	}
	const V* Find(const K& key) const { return const_cast<HashMap*>(this)->Find(key); }

	// Sets the value of a key, inserting the key when it is new; the OUT_OF_MEMORY error when it cannot be.
	template <typename VV>
	Result<V*> Set(const K& key, VV&& value)
	{
		Bool created = false;
		Result<Entry*> entry = Insert(key, created, std::forward<VV>(value));
		if (entry.IsError())
			return {entry.error};
		if (!created)
			entry.value->_value = std::forward<VV>(value);
		return {nullptr, &entry.value->_value};
	}

	// The entry of a key; a new key gets a value constructed from the arguments, and created tells which happened.
	template <typename... A>
	Result<Entry*> Insert(const K& key, Bool& created, A&&... value)
	{
		created = false;
		if (_buckets == nullptr && !Rehash(INITIAL_BUCKETS))
			return {OutOfMemory()};
		const UInt64 hash = COMPARE::GetHashCode(key);
		Bucket& bucket = _buckets[hash & static_cast<UInt64>(_mask)];
		for (Entry* entry = bucket.head; entry != nullptr; entry = entry->_next)
			if (entry->_hash == hash && COMPARE::IsEqual(entry->_key, key))
				return {nullptr, entry};

		void* block = ALLOCATOR::Alloc(static_cast<Int>(sizeof(Entry)), LOCATION);
		if (block == nullptr)
			return {OutOfMemory()};
		Entry* entry = ::new (block) Entry(bucket.head, hash, key, std::forward<A>(value)...);
		if (bucket.head == nullptr)
		{
			bucket.nonEmptyIndex = _nonEmptyCount;
			_nonEmpty[_nonEmptyCount++] = &bucket;
		}
		bucket.head = entry;
		++_size;
		created = true;
		// The entry is in and stays in whether or not the map can double now; a failed doubling is tried again by
		// the next insert, as the size stays above the threshold.
		if (_size > _growThreshold && _mask < MAX_MASK)
			Rehash((_mask + 1) * 2);
		return {nullptr, entry};
	}

	// Removes a key; false when it is not in the map.
	Bool Erase(const K& key)
	{
		if (_buckets == nullptr)
			return false;
		const UInt64 hash = COMPARE::GetHashCode(key);
		Bucket& bucket = _buckets[hash & static_cast<UInt64>(_mask)];
		for (Entry** link = &bucket.head; *link != nullptr; link = &(*link)->_next)
		{
			Entry* entry = *link;
			if (entry->_hash != hash || !COMPARE::IsEqual(entry->_key, key))
				continue;
			*link = entry->_next;
			FreeEntry(entry);
			--_size;
			if (bucket.head == nullptr)
			{
				Bucket* last = _nonEmpty[--_nonEmptyCount];
				_nonEmpty[bucket.nonEmptyIndex] = last;
				last->nonEmptyIndex = bucket.nonEmptyIndex;
			}
			return true;
		}
		return false;
	}

	// Frees every entry; the buckets stay.
	void Clear()
	{
		for (Int k = 0; k < _nonEmptyCount; ++k)
		{
			Bucket* bucket = _nonEmpty[k];
			for (Entry* entry = bucket->head; entry != nullptr;)
			{
				Entry* next = entry->_next;
				FreeEntry(entry);
				entry = next;
			}
			bucket->head = nullptr;
		}
		_nonEmptyCount = 0;
		_size = 0;
	}

	// Makes this map hold a copy of every entry of other, walking other in iteration order, so each chain comes out
	// reversed. On failure the error is returned and this map is left empty.
	Result<void> CopyFrom(const HashMap& other)
	{
		if (&other == this)
			return {};
		Clear();
		if (_buckets == nullptr && !Rehash(INITIAL_BUCKETS))
			return {OutOfMemory()};
		for (const Entry& entry : other)
		{
			Bool created;
			Result<Entry*> copy = Insert(entry._key, created, entry._value);
			if (copy.IsError())
			{
				Clear();
				return {copy.error};
			}
		}
		return {};
	}

	template <typename ENTRY, typename MAP>
	class IteratorOf
	{
	public:
		IteratorOf(MAP* map, Int tableIndex) : _map(map), _tableIndex(tableIndex)
		{
			_entry = tableIndex < map->_nonEmptyCount ? map->_nonEmpty[tableIndex]->head : nullptr;
		}
		ENTRY& operator*() const { return *_entry; }
		ENTRY* operator->() const { return _entry; }
		IteratorOf& operator++()
		{
			_entry = _entry->_next;
			while (_entry == nullptr && ++_tableIndex < _map->_nonEmptyCount)
				_entry = _map->_nonEmpty[_tableIndex]->head;
			return *this;
		}
		Bool operator==(const IteratorOf& other) const { return _entry == other._entry; }

	private:
		MAP* _map;
		Int _tableIndex;
		ENTRY* _entry;
	};
	using Iterator = IteratorOf<Entry, HashMap>;
	using ConstIterator = IteratorOf<const Entry, const HashMap>;

	Iterator begin() { return Iterator(this, 0); }
	Iterator end() { return Iterator(this, _nonEmptyCount); }
	ConstIterator begin() const { return ConstIterator(this, 0); }
	ConstIterator end() const { return ConstIterator(this, _nonEmptyCount); }

private:
	struct Bucket
	{
		Entry* head;
		Int nonEmptyIndex;
	};

	// Doubling stops where the bucket block would no longer fit an Int.
	static constexpr Int MAX_MASK = (Int(1) << 58) - 1;

	static ErrorWord OutOfMemory() { return SetCurrentErrorOfType(LOCATION, ERROR_TYPE::OUT_OF_MEMORY); }

	static void FreeEntry(Entry* entry)
	{
		entry->~Entry();
		ALLOCATOR::Free(entry);
	}

	Entry* FindEntry(const K& key) const
	{
		if (_buckets == nullptr)
			return nullptr;
		const UInt64 hash = COMPARE::GetHashCode(key);
		for (Entry* entry = _buckets[hash & static_cast<UInt64>(_mask)].head; entry != nullptr; entry = entry->_next)
			if (entry->_hash == hash && COMPARE::IsEqual(entry->_key, key))
				return entry;
		return nullptr;
	}

	// Moves every entry into n buckets (a power of two), walking the old buckets in index order and each chain from
	// its head. The buckets and the non-empty table share one block. False, keeping the old map, when memory is
	// short.
	Bool Rehash(Int n)
	{
		const Int bytes = collections::BlockBytes(n, static_cast<Int>(sizeof(Bucket) + sizeof(Bucket*)));
		void* block = bytes < 0 ? nullptr : ALLOCATOR::Alloc(bytes, LOCATION);
		if (block == nullptr)
			return false;
		Bucket* buckets = static_cast<Bucket*>(block);
		Bucket** table = reinterpret_cast<Bucket**>(buckets + n);
		for (Int k = 0; k < n; ++k)
			buckets[k] = Bucket{nullptr, 0};
		Int used = 0;
		const UInt64 mask = static_cast<UInt64>(n - 1);
		for (Int k = 0; k <= _mask; ++k)
			for (Entry* entry = _buckets[k].head; entry != nullptr;)
			{
				Entry* next = entry->_next;
				Bucket& bucket = buckets[entry->_hash & mask];
				if (bucket.head == nullptr)
				{
					bucket.nonEmptyIndex = used;
					table[used++] = &bucket;
				}
				entry->_next = bucket.head;
				bucket.head = entry;
				entry = next;
			}
		if (_buckets != nullptr)
			ALLOCATOR::Free(_buckets);
		_buckets = buckets;
		_nonEmpty = table;
		_nonEmptyCount = used;
		_mask = n - 1;
		_growThreshold = (n * 10) >> 4;
		return true;
	}

	void Destroy()
	{
		Clear();
		if (_buckets != nullptr)
			ALLOCATOR::Free(_buckets);
		_buckets = nullptr;
		_nonEmpty = nullptr;
		_mask = -1;
		_growThreshold = 0;
	}

	void Take(HashMap& other)
	{
		_buckets = std::exchange(other._buckets, nullptr);
		_mask = std::exchange(other._mask, -1);
		_nonEmpty = std::exchange(other._nonEmpty, nullptr);
		_nonEmptyCount = std::exchange(other._nonEmptyCount, 0);
		_size = std::exchange(other._size, 0);
		_growThreshold = std::exchange(other._growThreshold, 0);
	}

	Bucket* _buckets = nullptr;
	Int _mask = -1;
	Bucket** _nonEmpty = nullptr;
	Int _nonEmptyCount = 0;
	Int _size = 0;
	Int _growThreshold = 0;
	Float64 _loadFactor = 0.65;
};

} // namespace ostrid
