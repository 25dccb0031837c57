// Data types: descriptors of the framework's types that the host makes and owns. The module holds them by counted
// references, obtains the ones it needs for its own types once through module-initialisation entries, and keeps
// those persistent for its whole life. Around them: equality, conversions, typed values and their storage, text
// forms, the description of tuple members and the check of the member layout the host describes.
#pragma once

#include "collections.h"
#include "datatypelayout.h"
#include "hosttypes.h"
#include "records.h"
#include "refcount.h"
#include "string.h"

namespace ostrid
{

// A counted reference to a host descriptor; the last release hands the descriptor back to the host.
class DataType
{
public:
	DataType() = default;
	// Takes one more reference to `type`.
	explicit DataType(const DataTypeObject* type) : _type(type) { AddReference(type); }
	~DataType() { Reset(); }
	DataType(const DataType& other) : DataType(other._type) {}
	DataType(DataType&& other) noexcept : _type(other._type) { other._type = nullptr; }
	DataType& operator=(const DataType& other)
	{
		AddReference(other._type);
		Release(_type);
		_type = other._type;
		return *this;
	}
	DataType& operator=(DataType&& other) noexcept
	{
		if (this != &other)
		{
			Release(_type);
			_type = other._type;
			other._type = nullptr;
		}
		return *this;
	}

	// Takes over one reference the caller owns.
	static DataType Adopt(const DataTypeObject* type)
	{
		DataType adopted;
		adopted._type = type;
		return adopted;
	}
	// Hands the reference to the caller.
	const DataTypeObject* Detach()
	{
		const DataTypeObject* type = _type;
		_type = nullptr;
		return type;
	}
	void Reset()
	{
		const DataTypeObject* type = _type;
		_type = nullptr;
		Release(type);
	}

	const DataTypeObject* Get() const { return _type; }
	explicit operator bool() const { return _type != nullptr; }

	static UInt64 Flags(const DataTypeObject* type)
	{
		return __atomic_load_n(&DescriptorOf(type).flags, __ATOMIC_RELAXED);
	}
	static Bool IsPersistent(const DataTypeObject* type) { return (Flags(type) & DATATYPE_PERSISTENT) != 0; }

	// Adds 16 to the counter word unless the type is persistent; null is ignored.
	static void AddReference(const DataTypeObject* type)
	{
		if (type != nullptr && !IsPersistent(type))
			ostrid::AddReference(type);
	}
	// Nothing for a persistent type; the last reference goes back to the host (PrivateHandleUnreferencedType).
	static void Release(const DataTypeObject* type);
	// Takes a reference and makes the type persistent: flag bit 48 and PERSISTENT_COUNTER, by plain stores, so only
	// while no other thread can see the type yet (module start).
	static const DataTypeObject* MarkPersistent(const DataTypeObject* type);

private:
	const DataTypeObject* _type = nullptr;
};
static_assert(sizeof(DataType) == sizeof(void*));

// One member of a tuple being described to the host: its type, its name and its offset in the tuple.
struct MemberDescriptor
{
	DataType type;     // 0
	InternedId name;   // 8
	Int offset = 0;    // 16
};
static_assert(sizeof(MemberDescriptor) == 24);
static_assert(offsetof(MemberDescriptor, name) == 8);
static_assert(offsetof(MemberDescriptor, offset) == 16);
static_assert(sizeof(MemberDescriptor) == sizeof(MemberDescriptorWords));
using MemberList = BaseArray<MemberDescriptor>;

// Hands a descriptor (with one added reference unless persistent) to a type factory's creation entry; a null
// descriptor gives the NULLPTR error.
void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const DataTypeObject* argument);
// Hands a list of members to a type factory's creation entry.
void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const MemberList& members);

// Describes the record of a member table, {type, name}, as a tuple: "type" at offset 0 with the type of data types,
// then "name" at offset 8 with "net.ostrid.datatype.internedid". The first failure is returned, and the list is then
// as it was.
Result<void> DescribeTupleMember(MemberList& members);

// The operations that answer for a type that lacks its own (an empty entry of its operations). The first six are
// programming errors: a CRITICAL "Stop: Function ... not implemented by <type>." and the debug-break rule, then a
// neutral answer. The last two fail with the function-not-implemented error.
namespace DefaultTypeOperations
{
void Construct(const DataTypeObject* type, void* value);
void Destruct(const DataTypeObject* type, void* value);
void MoveConstruct(const DataTypeObject* type, void* destination, void* source);
Bool IsEqual(const DataTypeObject* type, const void* a, const void* b);
COMPARERESULT Compare(const DataTypeObject* type, const void* a, const void* b);
UInt64 GetHashCode(const DataTypeObject* type, const void* value);
ErrorWord CopyFrom(const DataTypeObject* type, void* destination, const void* source);
ErrorWord DescribeIO(const DataTypeObject* type, const void* description);
} // namespace DefaultTypeOperations

// Equality of types: the same descriptor, or the first matches any type; otherwise their alias bases are the same,
// both are equal-by-identifier types of the same identifier, or both are pointer-like with targets of which one is
// the other or its base. A null type equals only itself.
Bool IsSameType(const DataTypeObject* a, const DataTypeObject* b);
// The type an alias chain ends at; the type itself when it is no alias. Null stays null.
const DataTypeObject* ResolveAlias(const DataTypeObject* type);

// ---- conversions ----

// One registered conversion, kept in the destination descriptor's conversion list.
struct ConversionEntry
{
	DataType source;              // 0
	Int32 flags = 0;              // 8
	ConversionDelegate delegate;  // 16

	ConversionEntry(const DataTypeObject* sourceType, Int32 conversionFlags, ConversionDelegate&& conversion)
		: source(sourceType), flags(conversionFlags), delegate(std::move(conversion))
	{
	}
	ConversionEntry(ConversionEntry&& other) noexcept = default;
	ConversionEntry(const ConversionEntry&) = delete;
	ConversionEntry& operator=(const ConversionEntry&) = delete;
};
static_assert(sizeof(ConversionEntry) == sizeof(ConversionEntryWords));
static_assert(offsetof(ConversionEntry, flags) == offsetof(ConversionEntryWords, flags));
static_assert(offsetof(ConversionEntry, delegate) == offsetof(ConversionEntryWords, delegate));

using ConversionList = BaseArray<ConversionEntry>;
static_assert(sizeof(ConversionList) == sizeof(ConversionListWords));

// Appends a conversion from `source` to the destination's list, the delegate moved in. Registration happens at
// module start, before other threads convert. OUT_OF_MEMORY leaves the list and the delegate as they were; a missing
// type or an empty delegate is the NULLPTR error.
Result<void> RegisterConversion(const DataTypeObject* destination, const DataTypeObject* source, Int32 flags,
								ConversionDelegate&& delegate);

// Converts the source value into the existing destination value: equal types copy; otherwise the first registered
// conversion of the destination type from the source type whose flags share no bit with `flags`, else the
// destination type's generic converter. Both types go through their alias chains first. Fails with the
// illegal-argument error for a missing type or destination and with the unsupported-argument error ("No known
// conversion from <source> to <destination>.") when nothing converts.
Result<void> ConvertTypedValue(void* destination, const DataTypeObject* destinationType, const void* source,
							   const DataTypeObject* sourceType, Int32 flags);

// ---- text forms ----

// A descriptor's text: with the format statement's "datatype" option set to "fullname" the host's full name when it
// has one, otherwise its identifier; "nullptr" for none. Each text form gives the empty String when the host fails.
String DataTypeToString(const DataTypeObject* type, const FormatStatement* formatStatement = nullptr);
// An address whose value is not to be read, with its type: "type(address)", the address in hexadecimal.
String AddressToString(const DataTypeObject* type, const void* address,
					   const FormatStatement* formatStatement = nullptr);

namespace formatters
{
// "@" arguments: the address of a descriptor pointer.
void DataTypeValue(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
} // namespace formatters

// A value of a type, not owned: "type value", only the type without a value, "null" without either.
struct TypedPointer
{
	const DataTypeObject* type = nullptr;
	const void* value = nullptr;

	String ToString(const FormatStatement* formatStatement = nullptr) const;
};

// ---- typed value storage ----

// A value of a type held in one storage word: a value of up to 8 bytes lies in the word itself, a larger one in a
// host heap block the word points at. The type's own operations do the work; where it lacks one the default
// answers. The caller keeps the type alive while the storage holds a value.
namespace TypedStorage
{
using Word = void*;

// The value's address: the word itself, or the block.
void* Access(const DataTypeObject* type, Word& word);
const void* Access(const DataTypeObject* type, const Word& word);
// A default value; OUT_OF_MEMORY when the block cannot be had, the word then left empty.
Result<void> Construct(const DataTypeObject* type, Word& word);
// Ends the value and frees its block; the word is empty afterwards.
void Destruct(const DataTypeObject* type, Word& word);
// A copy of the value at `source` into an empty word; on failure the fresh value is ended and the error returned.
Result<void> CopyConstruct(const DataTypeObject* type, Word& word, const void* source);
// Copies the value at `source` over the value the word holds.
Result<void> CopyAssign(const DataTypeObject* type, Word& word, const void* source);
// Moves the source's value into an empty word: small values through the move operation, then the source's value
// ends; a block changes hands. The source word is empty afterwards.
void MoveConstruct(const DataTypeObject* type, Word& word, Word& source);
// The same over the value the word holds, which ends first.
void MoveAssign(const DataTypeObject* type, Word& word, Word& source);
COMPARERESULT Compare(const DataTypeObject* type, const Word& a, const Word& b);
} // namespace TypedStorage

// An owned value of any type: the type and the value's storage word.
class TypedValue
{
public:
	TypedValue() = default;
	~TypedValue() { Reset(); }
	TypedValue(TypedValue&& other) noexcept;
	TypedValue& operator=(TypedValue&& other) noexcept;
	TypedValue(const TypedValue&) = delete;
	TypedValue& operator=(const TypedValue&) = delete;

	// A default value of the type in place of the current one; on failure this value is as it was.
	Result<void> Init(const DataTypeObject* type);
	// A copy of the other value (copied over the current one when both have the same type); on failure this value is
	// as it was, unless the type's own copy failed halfway.
	Result<void> CopyFrom(const TypedValue& other);
	void Reset();

	const DataTypeObject* GetType() const { return _type.Get(); }
	// The value's address; null without a type.
	void* Get() { return _type ? TypedStorage::Access(_type.Get(), _word) : nullptr; }
	const void* Get() const { return _type ? TypedStorage::Access(_type.Get(), _word) : nullptr; }
	// Values of the same type by the type's comparison; values of different types are INCOMPARABLE, two empty ones
	// EQUAL.
	COMPARERESULT Compare(const TypedValue& other) const;
	// As a typed pointer; "nulldata" without a type.
	String ToString(const FormatStatement* formatStatement = nullptr) const;

private:
	DataType _type;
	TypedStorage::Word _word = nullptr;
};

// ---- member layout ----

// A counted reference to a tuple member table; the last release ends its members and frees it.
class MemberTableReference
{
public:
	MemberTableReference() = default;
	~MemberTableReference() { Reset(); }
	MemberTableReference(const MemberTableReference&) = delete;
	MemberTableReference& operator=(const MemberTableReference&) = delete;

	// One more reference to `table`, the previous one released.
	void Assign(const TupleMemberTable* table);
	void Reset();
	const TupleMemberTable* Get() const { return _table; }

private:
	const TupleMemberTable* _table = nullptr;
};

// What the framework keeps of one of its struct types once the host has described it: the host's descriptor, the
// size of a value and the member table. Destroyed at unload, releasing what it holds.
struct FrameworkTypeRecord
{
	const Char* name = nullptr; // the type as reports name it
	DataType hostType;
	Int size = 0;
	MemberTableReference members;
};

// Takes the host's descriptor of a framework struct type into the record and checks each member of its table
// against the framework's offsets and, when given, the framework's member types: a member whose offset differs,
// or that the framework does not have, is reported "Offset mismatch of member <name> of <type>.", a member whose
// type differs "Type mismatch of member <name> of <type>.", each followed by "Stop" and the debug-break rule after
// either line. The check never fails the caller.
void CheckMemberLayout(FrameworkTypeRecord& record, const DataTypeObject* descriptor, const Int* offsets, Int count,
					   const DataTypeObject* const* types = nullptr);

// The core module's module-initialisation entries, one enumerator each, in the order they are built: the first with
// the start-up hooks, the others by a later initialiser. Several entries build the same type: each unit of the module
// that keeps a type has an entry of its own (the first class reference is the classes registry's).
enum class CORE_DATATYPE : Int32
{
	CLASS_REFERENCE,                // strongreference of const of the class interface
	CLASS_REFERENCE_2,
	CLASS_REFERENCE_3,
	CLASS_REFERENCE_4,
	CLASS_REFERENCE_5,
	CLASS_DELEGATE,                 // delegate: result of void, taking pointer of the class interface
	FACTORY_REFERENCE,              // strongreference of const of the factory interface
	FACTORY_REFERENCE_2,
	FACTORY_REFERENCE_3,
	FACTORY_REFERENCE_4,
	DATADICTIONARY_REFERENCE,       // cowreference of the data-dictionary interface
	DESCRIPTIONPROCESSOR_REFERENCE, // strongreference of const of the interface
	DIMENSION_REFERENCE,
	FILEFORMAT_REFERENCE,
	FILEFORMATHANDLER_REFERENCE,
	IOHANDLER_REFERENCE,
	UNIT_REFERENCE,
	LOGGER_REFERENCE,               // strongreference of the interface
	STRINGDECODING_REFERENCE,
	STRINGENCODING_REFERENCE,
	PARAMETRIC_TYPE_TYPE,           // the type of parametric types
	COUNT,
};

// The entry getter: runs the entry while it is empty and returns it (its object may still be null after a failure).
ModuleInitEntry& CoreDataTypeEntry(CORE_DATATYPE which);
// The same, answering the entry's data type, or the error of the run that failed to build it.
Result<const DataTypeObject*> CoreDataType(CORE_DATATYPE which);

// Builds the first entry; the start-up hooks of the core module's first unit call it.
void BuildFirstDataTypeEntry();

// File text of the data-type reports.
inline constexpr const Char* LOCATION_DATATYPE = "frameworks/core.framework/source/ostrid/datatype.cpp";

} // namespace ostrid
