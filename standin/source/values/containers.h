// The host's containers, variant values and links.
//
// A variant value is the 16-byte record the framework knows (type at byte 0, payload at byte 8). Plain values (Int32,
// Float, Int64, a pointer) sit in the payload; every other value is a block on the host heap that the payload points
// to, or a counted host object (strings, file names). A container is a 32-byte record whose first word points to its
// store on the host heap (null while it has no entries) and whose id sits at byte 8; the store keeps the entries in
// the order their ids were first set. A link is a host block that holds the identity of the node it refers to, so it
// resolves only while that node is alive.
#pragma once

#include "hld_ids.h"
#include "hldos.h"

#include <string>
#include <utility>
#include <vector>

namespace standin::containers
{

using ostrid::Int32;
using ostrid::UInt64;

// The host's value types. Custom data types take their data-type id as value type.
enum ValueType : Int32
{
	VALUE_NONE = GEDATATYPE_NONE,
	VALUE_CONTAINER = 1,
	VALUE_INT64 = 5,
	VALUE_INT32 = GEDATATYPE_INT32,
	VALUE_FLOAT = GEDATATYPE_FLOAT,
	VALUE_TIME = 22,
	VALUE_POINTER = GEDATATYPE_POINTER,
	VALUE_VECTOR = 24,
	VALUE_STRING = 130,
	VALUE_FILENAME = 131,
	VALUE_LINK = 133,
};

struct ValueRecord
{
	Int32 type;
	Int32 padding;
	UInt64 payload;
};
static_assert(sizeof(ValueRecord) == 16);

struct Store;

struct ContainerRecord
{
	Store* store;
	Int32 id;
	Int32 reserved;
	UInt64 spare[2];
};
static_assert(sizeof(ContainerRecord) == 32);

struct TimeRecord
{
	ostrid::Float64 numerator;
	ostrid::Float64 denominator;
};

struct VectorRecord
{
	ostrid::Float64 x;
	ostrid::Float64 y;
	ostrid::Float64 z;
};

struct LinkRecord
{
	UInt64 target; // identity of the linked node; 0 for none
};

inline ContainerRecord* RecordOf(BaseContainer* container)
{
	return reinterpret_cast<ContainerRecord*>(container);
}
inline const ContainerRecord* RecordOf(const BaseContainer* container)
{
	return reinterpret_cast<const ContainerRecord*>(container);
}
inline ValueRecord* RecordOf(GeData* value)
{
	return reinterpret_cast<ValueRecord*>(value);
}
inline const ValueRecord* RecordOf(const GeData* value)
{
	return reinterpret_cast<const ValueRecord*>(value);
}

// Host-side work on the records, for the node model and for tests.
void ConstructContainer(ContainerRecord* container, Int32 id);
void FlushContainer(ContainerRecord* container);
// Exactly the source's id and entries; false, with the destination as it was, when memory is short.
bool CopyContainer(const ContainerRecord* source, ContainerRecord* destination);
bool ContainersEqual(const ContainerRecord* a, const ContainerRecord* b);
int EntryCount(const ContainerRecord* container);
// The entries in the order their ids were first set.
std::vector<std::pair<Int32, const ValueRecord*>> EntriesOf(const ContainerRecord* container);
// The value of an id, or null.
ValueRecord* FindValue(const ContainerRecord* container, Int32 id);
// Sets a copy of the value; false when memory is short.
bool SetValue(ContainerRecord* container, Int32 id, const ValueRecord* value);
// Sets every entry of the source, keeping the destination's other entries.
bool MergeContainer(const ContainerRecord* source, ContainerRecord* destination);

void FreeValue(ValueRecord* value);
// The destination's old value is released; false, with the destination empty, when memory is short.
bool CopyValue(const ValueRecord* source, ValueRecord* destination);
bool ValuesEqual(const ValueRecord* a, const ValueRecord* b);
// Values the framework has no setter for.
void MakeInt64Value(ValueRecord* value, ostrid::Int64 number);
bool MakeTimeValue(ValueRecord* value, ostrid::Float64 numerator, ostrid::Float64 denominator);
void MakePointerValue(ValueRecord* value, void* pointer);
bool MakeStringValue(ValueRecord* value, const std::string& text);
bool MakeFilenameValue(ValueRecord* value, const std::string& path);
bool MakeLinkValue(ValueRecord* value, UInt64 target);
// A value of a registered custom data type holding a copy of `bytes`; false, with the value empty, for a type the
// host cannot store or when memory is short.
bool MakeCustomValue(ValueRecord* value, Int32 type, const void* bytes);
// The bytes of a value of that custom data type; null for another value.
void* CustomBytesOf(const ValueRecord* value, Int32 type);

// Custom data types the host can store, copy and compare: blocks of a given size. Plain bytes unless the kind says
// otherwise: `copy` fills a fresh zeroed block from a source's bytes (false when memory is short: the copy is dropped),
// `release` frees what a block's bytes own before the block goes, `equal` compares two blocks' bytes. A kind whose
// bytes own host memory gives all three, so that a container holding it copies it deeply and frees it.
struct CustomDataKind
{
	bool (*copy)(const void* source, void* destination) = nullptr;
	void (*release)(void* bytes) = nullptr;
	bool (*equal)(const void* a, const void* b) = nullptr;
};
void RegisterCustomDataKind(Int32 type, ostrid::Int size, CustomDataKind kind = {});

// Link targets are the scene's nodes, a layer above the values: the scene installs how a handle and an identity are
// answered (SetLinkTargets) when it makes its first node. Until then no handle is a node, and no identity resolves.
struct LinkTargets
{
	// The identity of the live node of a handle; 0 for anything else.
	UInt64 (*identityOf)(const void* handle);
	// The live node of an identity when it lies in `document` (null: in no document) and answers to the instance type
	// (0: any); null otherwise.
	void* (*resolve)(UInt64 identity, const void* document, Int32 instanceType);
	// Whether a handle is a live node that answers to the instance type.
	bool (*isInstanceOf)(const void* handle, Int32 instanceType);
};
// `targets` stays the host's for the life of the process.
void SetLinkTargets(const LinkTargets* targets);
UInt64 TargetIdentityOf(const void* handle);
void* ResolveTarget(UInt64 identity, const void* document, Int32 instanceType);
bool TargetIsInstanceOf(const void* handle, Int32 instanceType);

} // namespace standin::containers
