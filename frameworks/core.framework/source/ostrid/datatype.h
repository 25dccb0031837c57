// Data types: descriptors of the framework's types that the host makes and owns. The module holds them by counted
// references, obtains the ones it needs for its own types once through module-initialisation entries, and keeps
// those persistent for its whole life.
#pragma once

#include "hosttypes.h"
#include "records.h"
#include "refcount.h"

namespace ostrid
{

// What the module reads of a host descriptor: its identifier (its text) and its flags word. The words between
// belong to the host.
struct DataTypeHeader
{
	IdWords id;          // 0
	UInt64 hostWords[2]; // 16
	UInt64 flags;        // 32
};
static_assert(offsetof(DataTypeHeader, id) == 0);
static_assert(offsetof(DataTypeHeader, flags) == 32);

// References to a persistent descriptor neither add nor release; its counter word holds PERSISTENT_COUNTER.
inline constexpr UInt64 DATATYPE_PERSISTENT = 1ULL << 48;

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
		return __atomic_load_n(&reinterpret_cast<const DataTypeHeader*>(type)->flags, __ATOMIC_RELAXED);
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

// A parametric type as the host makes it (the objects of the "net.ostrid.parametrictype.*" declarations): a type
// factory whose first word leads to its entries. The creation entry takes over the one reference to the argument
// it is handed and answers the instantiated type with one reference for the caller.
struct ParametricTypeObject;
struct ParametricTypeEntries
{
	void (*create)(Result<const DataTypeObject*>* out, const ParametricTypeObject* self,
				   const DataTypeObject* argument, const void* zeroBlock);
};
struct ParametricTypeObject
{
	const ParametricTypeEntries* entries;
};

// Hands a descriptor (with one added reference unless persistent) to a type factory's creation entry; a null
// descriptor gives the NULLPTR error.
void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const DataTypeObject* argument);

enum class COMPARERESULT : Int32
{
	LESS = -1,
	EQUAL = 0,
	GREATER = 1,
	INCOMPARABLE = -2,
};

// The operations the host installs for a type that lacks its own. The first six are programming errors: a
// CRITICAL "Stop: Function ... not implemented by <type>." and the debug-break rule, then a neutral answer. The last
// two fail with the function-not-implemented error.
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

// The data types the core module builds for its own types, one module-initialisation entry each.
enum class CORE_DATATYPE : Int32
{
	CLASS_REFERENCE,                // strongreference of const of the class interface
	CLASS_DELEGATE,                 // delegate: result of void, taking pointer of the class interface
	FACTORY_REFERENCE,              // strongreference of const of the factory interface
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

// Builds the first entry; the start-up hooks of the core module's first unit call it.
void BuildFirstDataTypeEntry();

// File text of the data-type reports.
inline constexpr const Char* LOCATION_DATATYPE = "frameworks/core.framework/source/ostrid/datatype.cpp";

} // namespace ostrid
