// Custom and resource data types: the class a plug-in derives to implement a parameter data type of its own, the
// records that register such a class and its resource wrapper with the host, the call thunks those records point to,
// and the look-ups of a registered type's host record.
#pragma once

#include "hld_baseplugin.h"
#include "hld_general.h"
#include "hld_ids.h"
#include "ostrid/interfaces.h"

#include <cstddef>
#include <new>

class BaseContainer;
class CustomDataType;
class GeData;
class CustomTypeClass;
class ResourceDataTypeClass;
struct CustomDataTypeRegistration;

// The implementation object of a data type. The host reaches its operations through the registration record; what
// each operation means to the host is the host's, the framework fixes only their order and gives the defaults below.
// Operations whose role the host alone knows are named by their slot and take their arguments as words.
class CustomTypeClass : public BaseData
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	// Slot 1: the data type id.
	virtual Int32 GetId() = 0;
	virtual Int Operation2(Int first, Int second, Int third);
	// Slot 3: the resource type id GetResourceTypeIds hands out.
	virtual Int32 GetResourceTypeId();
	// Slot 4: keeps GetResourceTypeId in the object and points `ids` at it; answers the count, 1.
	virtual Int32 GetResourceTypeIds(const Int32** ids);
	// Slots 5, 8 and 9 answer bit 1 of the flags.
	virtual Bool Operation5(Int32 flags);
	// Slot 6: writes the type's default description settings into `settings`; writes nothing by default.
	virtual void FillDefaults(BaseContainer* settings);
	// Slot 7: the host record of the type this one leads to, or null.
	virtual const CustomDataTypeRegistration* GetLinkedRecord();
	virtual Bool Operation8(Int32 flags);
	virtual Bool Operation9(Int32 flags);
	virtual Int Operation10(Int first, Int second, Int third);
	virtual Bool Operation11(Int first, Int second, Int third);
	virtual Bool Operation12(Int first, Int second, Int third);
	virtual Int32 Operation13(Int first, Int second, Int third);
	virtual void Operation14(Int first, Int second, Int third);
	virtual Int Operation15(Int first, Int second, Int third);
	virtual Bool Operation16(Int first, Int second, Int third);
	virtual Bool Operation17(Int first, Int second, Int third);
	virtual void Operation18(Int first, Int second, Int third);
	virtual Int Operation19(Int first, Int second, Int third);
	virtual Bool Operation20(Int first, Int second, Int third);
	virtual void Operation21(Int first, Int second, Int third);
	virtual Int Operation22(Int first, Int second, Int third);
	// Slot 23 has no record entry.
	virtual Int Operation23(Int first, Int second, Int third);
	virtual Bool Operation24(Int first, Int second, Int third);
	virtual Int Operation25(Int first, Int second, Int third);
	virtual void Operation26(Int first, Int second, Int third);
	virtual Bool Operation27(Int first, Int second, Int third);
	virtual Int Operation28(Int first, Int second, Int third);
	virtual Int32 Operation29(Int first, Int second, Int third);

private:
	Int32 _resourceTypeId = 0;
};

// A resource data type: wraps the host record of a registered custom data type for the host's description
// resources. Slots 4 to 8 forward to the wrapped record's entries of the custom class's slots 12, 10, 11, 24 and 29,
// with the wrapped class object first; without a wrapped record or entry they answer 0, false or nothing.
class ResourceDataTypeClass : public BaseData
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	ResourceDataTypeClass(Int32 resourceTypeId, const CustomDataTypeRegistration* wrapped)
		: _resourceTypeId(resourceTypeId), _wrapped(wrapped)
	{
	}

	// Slot 1: the data type id, answered by each subclass.
	virtual Int32 GetId() = 0;
	// Slot 2.
	virtual Int32 GetResourceTypeId();
	// Slot 3.
	virtual const CustomDataTypeRegistration* GetWrappedRecord();
	virtual Bool Operation4(Int first, Int second, Int third);
	virtual Int Operation5(Int first, Int second, Int third);
	virtual Bool Operation6(Int first, Int second, Int third);
	virtual Bool Operation7(Int first, Int second, Int third);
	virtual Int32 Operation8(Int first, Int second, Int third);

private:
	Int32 _resourceTypeId;
	const CustomDataTypeRegistration* _wrapped;
};

namespace hld
{

// A record entry: a plain function that takes the class object first and makes the virtual call, so the host reaches
// the subclass's own override.
template <auto Method>
struct TypeThunk;

template <typename C, typename R, typename... P, R (C::*Method)(P...)>
struct TypeThunk<Method>
{
	static R Call(C* self, P... p) { return (self->*Method)(p...); }
};

template <typename C, typename Sig>
struct TypeEntryOf;

template <typename C, typename R, typename... P>
struct TypeEntryOf<C, R(P...)>
{
	using Type = R (*)(C*, P...);
};

using DataTypeClassDestructor = void (*)(BaseData*);

} // namespace hld

// The entries of the custom data type record in record order, which is not slot order: M(offset, Method, Ret, Params).
#define HLD_CUSTOMTYPE_ENTRIES(M)                                                                                      \
	M(136, GetResourceTypeIds, Int32, (const Int32**))                                                                 \
	M(144, Operation5, Bool, (Int32))                                                                                  \
	M(152, FillDefaults, void, (BaseContainer*))                                                                       \
	M(160, GetLinkedRecord, const CustomDataTypeRegistration*, ())                                                     \
	M(168, Operation8, Bool, (Int32))                                                                                  \
	M(176, Operation9, Bool, (Int32))                                                                                  \
	M(184, Operation10, Int, (Int, Int, Int))                                                                          \
	M(192, Operation11, Bool, (Int, Int, Int))                                                                         \
	M(200, Operation12, Bool, (Int, Int, Int))                                                                         \
	M(208, Operation13, Int32, (Int, Int, Int))                                                                        \
	M(216, Operation14, void, (Int, Int, Int))                                                                         \
	M(224, Operation15, Int, (Int, Int, Int))                                                                          \
	M(232, Operation16, Bool, (Int, Int, Int))                                                                         \
	M(240, Operation17, Bool, (Int, Int, Int))                                                                         \
	M(248, Operation18, void, (Int, Int, Int))                                                                         \
	M(256, Operation19, Int, (Int, Int, Int))                                                                          \
	M(264, Operation20, Bool, (Int, Int, Int))                                                                         \
	M(272, Operation21, void, (Int, Int, Int))                                                                         \
	M(280, Operation22, Int, (Int, Int, Int))                                                                          \
	M(288, GetResourceTypeId, Int32, ())                                                                               \
	M(296, Operation2, Int, (Int, Int, Int))                                                                           \
	M(304, Operation24, Bool, (Int, Int, Int))                                                                         \
	M(312, Operation25, Int, (Int, Int, Int))                                                                          \
	M(320, Operation26, void, (Int, Int, Int))                                                                         \
	M(328, Operation27, Bool, (Int, Int, Int))                                                                         \
	M(336, Operation29, Int32, (Int, Int, Int))                                                                        \
	M(344, Operation28, Int, (Int, Int, Int))

// The entries of the resource data type record in record order: M(offset, Method, Ret, Params).
#define HLD_RESOURCETYPE_ENTRIES(M)                                                                                    \
	M(136, Operation5, Int, (Int, Int, Int))                                                                           \
	M(144, Operation6, Bool, (Int, Int, Int))                                                                          \
	M(152, Operation4, Bool, (Int, Int, Int))                                                                          \
	M(160, GetWrappedRecord, const CustomDataTypeRegistration*, ())                                                    \
	M(168, Operation7, Bool, (Int, Int, Int))                                                                          \
	M(176, Operation8, Int32, (Int, Int, Int))

// The record of a custom data type (Windows layout); every byte not named stays zero.
struct CustomDataTypeRegistration
{
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	Int32 info;								 // 0
	Int32 reserved4;						 // 4
	hld::DataTypeClassDestructor destructor; // 8
	ostrid::UChar reserved16[48];			 // 16
	CustomTypeClass* classObject;			 // 64
	ostrid::UChar reserved72[56];			 // 72 (120 is a word the host expects 0)
	Int32 value;							 // 128: the fourth argument of the registration
	Int32 reserved132;						 // 132
#define HLD_CUSTOMTYPE_FIELD(Offset, Method, Ret, Params) hld::TypeEntryOf<CustomTypeClass, Ret Params>::Type Method;
	HLD_CUSTOMTYPE_ENTRIES(HLD_CUSTOMTYPE_FIELD) // 136 to 344
#undef HLD_CUSTOMTYPE_FIELD
	ostrid::UChar reserved352[288]; // 352
};

struct ResourceDataTypeRegistration
{
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	Int32 info;								 // 0
	Int32 reserved4;						 // 4
	hld::DataTypeClassDestructor destructor; // 8
	ostrid::UChar reserved16[48];			 // 16
	ResourceDataTypeClass* classObject;		 // 64
	ostrid::UChar reserved72[56];			 // 72
	Int32 value;							 // 128
	Int32 reserved132;						 // 132
#define HLD_RESOURCETYPE_FIELD(Offset, Method, Ret, Params)                                                            \
	hld::TypeEntryOf<ResourceDataTypeClass, Ret Params>::Type Method;
	HLD_RESOURCETYPE_ENTRIES(HLD_RESOURCETYPE_FIELD) // 136 to 176
#undef HLD_RESOURCETYPE_FIELD
	ostrid::UChar reserved184[200]; // 184
};

namespace hld::datatype_layout
{
static_assert(sizeof(CustomDataTypeRegistration) == 640);
static_assert(offsetof(CustomDataTypeRegistration, info) == 0);
static_assert(offsetof(CustomDataTypeRegistration, reserved4) == 4);
static_assert(offsetof(CustomDataTypeRegistration, destructor) == 8);
static_assert(offsetof(CustomDataTypeRegistration, classObject) == 64);
static_assert(offsetof(CustomDataTypeRegistration, reserved72) + 48 == 120);
static_assert(offsetof(CustomDataTypeRegistration, value) == 128);
static_assert(offsetof(CustomDataTypeRegistration, reserved352) == 352);
#define HLD_CUSTOMTYPE_OFFSET(Offset, Method, Ret, Params)                                                             \
	static_assert(offsetof(CustomDataTypeRegistration, Method) == Offset);
HLD_CUSTOMTYPE_ENTRIES(HLD_CUSTOMTYPE_OFFSET)
#undef HLD_CUSTOMTYPE_OFFSET

static_assert(sizeof(ResourceDataTypeRegistration) == 384);
static_assert(offsetof(ResourceDataTypeRegistration, info) == 0);
static_assert(offsetof(ResourceDataTypeRegistration, destructor) == 8);
static_assert(offsetof(ResourceDataTypeRegistration, classObject) == 64);
static_assert(offsetof(ResourceDataTypeRegistration, value) == 128);
static_assert(offsetof(ResourceDataTypeRegistration, reserved184) == 184);
#define HLD_RESOURCETYPE_OFFSET(Offset, Method, Ret, Params)                                                           \
	static_assert(offsetof(ResourceDataTypeRegistration, Method) == Offset);
HLD_RESOURCETYPE_ENTRIES(HLD_RESOURCETYPE_OFFSET)
#undef HLD_RESOURCETYPE_OFFSET
} // namespace hld::datatype_layout

// A data type's class object in a cleared block of the host allocator, charged to `location`; null when the host
// has no memory. The registration's destructor callback gives the block back.
template <typename T, typename... A>
T* NewDataTypeClass(const ostrid::SourceLocation& location, A... arguments)
{
	void* block = ostrid::hostif::System::AllocClear(static_cast<ostrid::Int>(sizeof(T)), location);
	return block != nullptr ? ::new (block) T(arguments...) : nullptr;
}

// Writes the record of `object`: info, destructor callback, class object, value and every entry. Touches no other
// byte; the caller zero-fills the record first.
void FillCustomDataTypeRegistration(CustomDataTypeRegistration* record, ostrid::Int32 info, CustomTypeClass* object,
									ostrid::Int32 value);
void FillResourceDataTypeRegistration(ResourceDataTypeRegistration* record, ostrid::Int32 info,
									  ResourceDataTypeClass* object, ostrid::Int32 value);

// Registers the class under its own id (slot 1). False without calling the host when `object` is null. The host
// owns the object once it accepts the record; when it refuses, the object is freed here, so nothing is left behind.
ostrid::Bool RegisterCustomDataType(const ostrid::String& name, ostrid::Int32 info, CustomTypeClass* object,
									ostrid::Int32 value);
ostrid::Bool RegisterResourceDataType(const ostrid::String& name, ostrid::Int32 info, ResourceDataTypeClass* object,
									  ostrid::Int32 value);

// The host's record of the registered custom data type `id`, or null.
const CustomDataTypeRegistration* FindDataTypeRegistration(ostrid::Int32 id);

// Makes `settings` an empty container whose id is `id` and lets the registered type of that id write its default
// description settings into it; an id the host has no record for leaves it empty. Answers `settings`.
BaseContainer& GetDataTypeDefaults(BaseContainer& settings, ostrid::Int32 id);

// Follows the record of `id` to the record its class leads to (slot 7) and answers that record's slot 2 with the
// arguments. 0 for id 0 or an unknown id; 0 and a "Stop" report when the class leads nowhere.
ostrid::Int FollowDataTypeRecord(ostrid::Int32 id, ostrid::Int first, ostrid::Int second, ostrid::Int third);

// The value side of a data type: a class that answers its data type id and tests a custom value against an item,
// with the framework's defaults over them.
class DataTypeValueClass
{
public:
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;

	DataTypeValueClass() = default;
	virtual ~DataTypeValueClass() = default;
	DataTypeValueClass(const DataTypeValueClass&) = delete;
	DataTypeValueClass& operator=(const DataTypeValueClass&) = delete;

	virtual Int32 GetDataTypeId() = 0;
	virtual Bool TestCustomData(const CustomDataType* value, const CustomDataType* item) = 0;

	// The host's data of the registry entry (type 27) of this class's data type, which begins with the Int32 id;
	// looked up once and kept. Null, with one "Stop" report, when the registry lacks the type; a lookup that failed
	// is not repeated.
	void* FindDataTypeRecord();

	// Sets `result` to a value of this class's type holding items[0][index]; false when the items, their array or
	// the indexed item are null, or when the host could not store the value.
	Bool ItemToGeData(const CustomDataType* const* const* items, Int32 index, GeData& result);
	// TestCustomData of the custom value `value` holds of this class's type and items[0][index]; false when the
	// items, their array or the indexed item are null.
	Bool TestItem(const GeData& value, const CustomDataType* const* const* items, Int32 index);
	// Sets `result` to `data` as a value of `type` when the type is this class's: 0 on success, 2 when the type
	// differs, the data is null or the value stays empty.
	Int32 DataToGeData(Int32 type, const CustomDataType* data, GeData& result);

private:
	// Null before the lookup, the found data after it, FAILED_LOOKUP when it found nothing.
	ostrid::UInt _record = 0;
};
