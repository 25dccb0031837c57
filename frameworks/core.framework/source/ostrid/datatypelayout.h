// Data-type descriptors as both sides of the host boundary see them: plain records of fixed layout. The host makes
// and owns descriptors; the module reads the fields below, appends to their conversion lists and calls through their
// type factories.
#pragma once

#include "hosttypes.h"

#include <new>
#include <type_traits>
#include <utility>

namespace ostrid
{

// Flag bits of a descriptor's flags word.
inline constexpr UInt64 DATATYPE_MATCHES_ANY = 0x2;        // equal to every type
inline constexpr UInt64 DATATYPE_EQUAL_BY_ID = 0x10;       // equal to another such type of the same identifier
inline constexpr UInt64 DATATYPE_INDIRECT = 0x200;         // a value is one pointer to a counted object
inline constexpr UInt64 DATATYPE_POINTER_LIKE = 0x2000;    // compared through its target type
inline constexpr UInt64 DATATYPE_ALIAS = 0x180000000ULL;   // stands for its base type
// References to a persistent descriptor neither add nor release; its counter word holds PERSISTENT_COUNTER.
inline constexpr UInt64 DATATYPE_PERSISTENT = 1ULL << 48;

// GetDataTypeName's flag for the full name; the flag word is ours to choose.
inline constexpr UInt32 DATATYPE_NAME_FULL = 1;

enum class COMPARERESULT : Int32
{
	LESS = -1,
	EQUAL = 0,
	GREATER = 1,
	INCOMPARABLE = -2,
};

struct FormatStatement;

// A type's operations as the host keeps them. An empty entry means the type lacks the operation; the framework's
// default (DefaultTypeOperations) answers in its place. Values are passed by address.
struct DataTypeOperations
{
	void (*construct)(const DataTypeObject* type, void* value);
	void (*destruct)(const DataTypeObject* type, void* value);
	void (*moveConstruct)(const DataTypeObject* type, void* destination, void* source);
	ErrorWord (*copyFrom)(const DataTypeObject* type, void* destination, const void* source);
	Bool (*isEqual)(const DataTypeObject* type, const void* a, const void* b);
	COMPARERESULT (*compare)(const DataTypeObject* type, const void* a, const void* b);
	UInt64 (*getHashCode)(const DataTypeObject* type, const void* value);
	ErrorWord (*describeIO)(const DataTypeObject* type, const void* description);
	// The value's text; a type without one shows its values by address.
	void (*toString)(Result<StringObject*>* out, const DataTypeObject* type, const void* value,
					 const FormatStatement* formatStatement);
};

// One member of a tuple type's member table: its type and its name, each with one reference held by the table.
struct TupleMember
{
	const DataTypeObject* type;    // 0
	const InternedIdBlock* name;   // 8
};
static_assert(sizeof(TupleMember) == 16);
static_assert(offsetof(TupleMember, name) == 8);

// A counted object: the member count, then the members.
struct TupleMemberTable
{
	Int count;

	TupleMember* Members() { return reinterpret_cast<TupleMember*>(this + 1); }
	const TupleMember* Members() const { return reinterpret_cast<const TupleMember*>(this + 1); }
};
static_assert(sizeof(TupleMemberTable) == 8);

// The callable of a conversion, kept in its inline storage. The manager moves it into another delegate (MOVE: the
// source is destroyed afterwards, as every moved-from value) and destroys it (DESTROY, source null).
struct ConversionDelegate
{
	enum MANAGE : Int32
	{
		DESTROY = 1,
		MOVE = 3,
	};
	using Invoke = ErrorWord (*)(const void* callable, void* destination, const void* source,
								 const DataTypeObject* sourceType);
	using Manager = void (*)(Int32 code, ConversionDelegate* target, ConversionDelegate* source);
	static constexpr std::size_t STORAGE = 40;

	alignas(8) UChar storage[STORAGE]; // 0
	Invoke invoke = nullptr;           // 40
	const void* callable = nullptr;    // 48: the storage while it holds a callable
	Manager manager = nullptr;         // 56

	ConversionDelegate() = default;
	ConversionDelegate(ConversionDelegate&& other) noexcept
	{
		if (other.manager != nullptr)
			other.manager(MOVE, this, &other);
	}
	ConversionDelegate(const ConversionDelegate&) = delete;
	ConversionDelegate& operator=(const ConversionDelegate&) = delete;
	ConversionDelegate& operator=(ConversionDelegate&&) = delete;
	~ConversionDelegate()
	{
		if (manager != nullptr)
			manager(DESTROY, this, nullptr);
	}

	// A delegate holding `function`, called as function(destination, source, sourceType) -> Result<void>.
	template <typename F>
	static ConversionDelegate Of(F function)
	{
		static_assert(sizeof(F) <= STORAGE && alignof(F) <= 8, "the callable must fit the inline storage");
		static_assert(std::is_nothrow_move_constructible_v<F>);
		ConversionDelegate delegate;
		::new (static_cast<void*>(delegate.storage)) F(std::move(function));
		delegate.callable = delegate.storage;
		delegate.invoke = [](const void* callable, void* destination, const void* source,
							 const DataTypeObject* sourceType) -> ErrorWord {
			return (*static_cast<const F*>(callable))(destination, source, sourceType).error;
		};
		delegate.manager = &Manage<F>;
		return delegate;
	}

private:
	template <typename F>
	static void Manage(Int32 code, ConversionDelegate* target, ConversionDelegate* source)
	{
		if (code == MOVE)
		{
			::new (static_cast<void*>(target->storage)) F(std::move(*reinterpret_cast<F*>(source->storage)));
			target->invoke = source->invoke;
			target->callable = target->storage;
			target->manager = source->manager;
		}
		else if (code == DESTROY)
			reinterpret_cast<F*>(target->storage)->~F();
	}
};
static_assert(sizeof(ConversionDelegate) == 64);
static_assert(offsetof(ConversionDelegate, invoke) == 40);
static_assert(offsetof(ConversionDelegate, callable) == 48);
static_assert(offsetof(ConversionDelegate, manager) == 56);

// The words of a descriptor's conversion list, as the host allocates the descriptor: the module keeps them as a
// BaseArray of ConversionEntry (data, count, capacity), starting out zero.
struct ConversionEntryWords;
struct ConversionListWords
{
	ConversionEntryWords* data;
	Int count;
	Int capacity;
};

// A generic converter a descriptor may have, asked when no registered conversion serves.
struct DataTypeConverter;
struct DataTypeConverterEntries
{
	ErrorWord (*convert)(const DataTypeConverter* self, void* destination, const DataTypeObject* destinationType,
						 const void* source, const DataTypeObject* sourceType);
};
struct DataTypeConverter
{
	const DataTypeConverterEntries* entries;
};

// A descriptor as the host lays it out, behind its counter word. The inner layout of a descriptor is the host's
// business; this one is our choice, made once here, and the stand-in host's descriptors follow it. The module reads
// these fields and appends to the conversion list; everything else is the host's.
struct DataTypeDescriptor
{
	IdWords id;                            // 0: its identifier (its own text)
	const DataTypeObject* base;            // 16: an alias's base, a pointer-like type's target; one reference
	Int size;                              // 24: bytes of a value
	UInt64 flags;                          // 32
	const TupleMemberTable* members;       // 40: a tuple's member table (counted), or null
	const DataTypeOperations* operations;  // 48: null: no operation of its own
	const DataTypeConverter* converter;    // 56: the generic converter, or null
	ConversionListWords conversions;       // 64
};
static_assert(offsetof(DataTypeDescriptor, id) == 0);
static_assert(offsetof(DataTypeDescriptor, base) == 16);
static_assert(offsetof(DataTypeDescriptor, size) == 24);
static_assert(offsetof(DataTypeDescriptor, flags) == 32);
static_assert(offsetof(DataTypeDescriptor, members) == 40);
static_assert(offsetof(DataTypeDescriptor, operations) == 48);
static_assert(offsetof(DataTypeDescriptor, converter) == 56);
static_assert(offsetof(DataTypeDescriptor, conversions) == 64);
static_assert(sizeof(DataTypeDescriptor) == 88);

inline const DataTypeDescriptor& DescriptorOf(const DataTypeObject* type)
{
	return *reinterpret_cast<const DataTypeDescriptor*>(type);
}

// One member of a tuple as a type factory reads it (MemberDescriptor in datatype.h): its type, its name and its offset
// in the tuple.
struct MemberDescriptorWords
{
	const DataTypeObject* type;   // 0
	const InternedIdBlock* name;  // 8
	Int offset;                   // 16
};
static_assert(sizeof(MemberDescriptorWords) == 24);

// One conversion as the host reads it (ConversionEntry in datatype.h): the source type (one reference), the flags
// and the delegate.
struct ConversionEntryWords
{
	const DataTypeObject* source;  // 0
	Int32 flags;                   // 8
	ConversionDelegate delegate;   // 16
};
static_assert(sizeof(ConversionEntryWords) == 80);
static_assert(offsetof(ConversionEntryWords, delegate) == 16);

// A type factory as the host makes it (the parametric types of the "net.ostrid.parametrictype.*" declarations, and
// the host's tuple factories): its first word leads to its entries. Both creation entries answer the new type with
// one reference for the caller. The first takes over the one reference to the argument it is handed; the second
// reads the members and takes its own references to what it keeps.
struct ParametricTypeObject;
struct ParametricTypeEntries
{
	void (*create)(Result<const DataTypeObject*>* out, const ParametricTypeObject* self,
				   const DataTypeObject* argument, const void* zeroBlock);
	void (*createFromMembers)(Result<const DataTypeObject*>* out, const ParametricTypeObject* self,
							  const MemberDescriptorWords* members, Int count);
};
struct ParametricTypeObject
{
	const ParametricTypeEntries* entries;
};

} // namespace ostrid
