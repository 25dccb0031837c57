/*
 * Implements the framework side of custom and resource data types: the default bodies of the
 * CustomTypeClass slots, the forwarding of ResourceDataTypeClass slots to a wrapped custom record,
 * and the filling, registering and look-up of host records. Registration builds a zeroed record,
 * writes its header words and one thunk per entry so that the host's calls reach the subclass's
 * overrides, then hands it to GeRegisterPlugin, which either takes the class object or leaves it
 * to be freed here. DataTypeValueClass finds its type's registry data once and caches it in
 * _record, with a sentinel so that a miss is reported and searched only once.
 */
#include "hld_customdatatype.h"

#include "hld_basecontainer.h"
#include "hld_gedata.h"
#include "hldos.h"
#include "ostrid/console.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

namespace
{

// The location passed to ReportStop by the two "Stop" reports below.
constexpr const ostrid::Char* LOCATION_CUSTOMDATATYPE = "frameworks/halden.framework/source/hld_customdatatype.cpp";

// The cache word of a lookup that found nothing.
constexpr ostrid::UInt FAILED_LOOKUP = ~ostrid::UInt{0};

// Tests mask 2, the second-lowest bit: flags 6 (binary 110) gives true and flags 5 (binary 101)
// gives false.
Bool FlagBit1(Int32 flags)
{
	return (flags & 2) != 0;
}

} // namespace

// ---- CustomTypeClass defaults ----

Int CustomTypeClass::Operation2(Int, Int, Int)
{
	return 0;
}

Int32 CustomTypeClass::GetResourceTypeId()
{
	return 0;
}

Int32 CustomTypeClass::GetResourceTypeIds(const Int32** ids)
{
	// The id is stored in the object before its address is handed out, so the pointer stays valid
	// as long as the object does; each call refreshes it from a possibly overridden
	// GetResourceTypeId.
	_resourceTypeId = GetResourceTypeId();
	// A null `ids` asks only for the count.
	if (ids != nullptr)
		*ids = &_resourceTypeId;
	return 1;
}

Bool CustomTypeClass::Operation5(Int32 flags)
{
	return FlagBit1(flags);
}

void CustomTypeClass::FillDefaults(BaseContainer*)
{
}

const CustomDataTypeRegistration* CustomTypeClass::GetLinkedRecord()
{
	return nullptr;
}

Bool CustomTypeClass::Operation8(Int32 flags)
{
	return FlagBit1(flags);
}

Bool CustomTypeClass::Operation9(Int32 flags)
{
	return FlagBit1(flags);
}

Int CustomTypeClass::Operation10(Int, Int, Int)
{
	return 0;
}

Bool CustomTypeClass::Operation11(Int, Int, Int)
{
	return false;
}

Bool CustomTypeClass::Operation12(Int, Int, Int)
{
	return true;
}

Int32 CustomTypeClass::Operation13(Int, Int, Int)
{
	return 2;
}

void CustomTypeClass::Operation14(Int, Int, Int)
{
}

Int CustomTypeClass::Operation15(Int, Int, Int)
{
	return 0;
}

Bool CustomTypeClass::Operation16(Int, Int, Int)
{
	return false;
}

Bool CustomTypeClass::Operation17(Int, Int, Int)
{
	return true;
}

void CustomTypeClass::Operation18(Int, Int, Int)
{
}

Int CustomTypeClass::Operation19(Int, Int, Int)
{
	return 0;
}

Bool CustomTypeClass::Operation20(Int, Int, Int)
{
	return false;
}

void CustomTypeClass::Operation21(Int, Int, Int)
{
}

Int CustomTypeClass::Operation22(Int, Int, Int)
{
	return 0;
}

Int CustomTypeClass::Operation23(Int, Int, Int)
{
	return 0;
}

Bool CustomTypeClass::Operation24(Int, Int, Int)
{
	return true;
}

Int CustomTypeClass::Operation25(Int, Int, Int)
{
	return 0;
}

void CustomTypeClass::Operation26(Int, Int, Int)
{
}

Bool CustomTypeClass::Operation27(Int, Int, Int)
{
	return false;
}

Int CustomTypeClass::Operation28(Int, Int, Int)
{
	return 0;
}

Int32 CustomTypeClass::Operation29(Int, Int, Int)
{
	return 2;
}

// ---- ResourceDataTypeClass ----

namespace
{

// Calls the wrapped record's entry with the wrapped class object first; `fallback` without a record or an entry.
template <typename R, typename... P>
R Forward(const CustomDataTypeRegistration* wrapped, R (*CustomDataTypeRegistration::*entry)(CustomTypeClass*, P...),
		  R fallback, P... arguments)
{
	// A wrapped record may be absent, and so may any of its entries. For example, Operation4 with
	// a null _wrapped answers false without calling anything.
	if (wrapped == nullptr || wrapped->*entry == nullptr)
		return fallback;
	// The wrapped record's own class object goes first, so the thunk in that entry calls that
	// custom class's override rather than a method of this resource class.
	return (wrapped->*entry)(wrapped->classObject, arguments...);
}

} // namespace

Int32 ResourceDataTypeClass::GetResourceTypeId()
{
	return _resourceTypeId;
}

const CustomDataTypeRegistration* ResourceDataTypeClass::GetWrappedRecord()
{
	return _wrapped;
}

Bool ResourceDataTypeClass::Operation4(Int first, Int second, Int third)
{
	return Forward(_wrapped, &CustomDataTypeRegistration::Operation12, Bool{false}, first, second, third);
}

Int ResourceDataTypeClass::Operation5(Int first, Int second, Int third)
{
	return Forward(_wrapped, &CustomDataTypeRegistration::Operation10, Int{0}, first, second, third);
}

Bool ResourceDataTypeClass::Operation6(Int first, Int second, Int third)
{
	return Forward(_wrapped, &CustomDataTypeRegistration::Operation11, Bool{false}, first, second, third);
}

Bool ResourceDataTypeClass::Operation7(Int first, Int second, Int third)
{
	return Forward(_wrapped, &CustomDataTypeRegistration::Operation24, Bool{false}, first, second, third);
}

Int32 ResourceDataTypeClass::Operation8(Int first, Int second, Int third)
{
	return Forward(_wrapped, &CustomDataTypeRegistration::Operation29, Int32{0}, first, second, third);
}

// ---- registration ----

void FillCustomDataTypeRegistration(CustomDataTypeRegistration* record, Int32 info, CustomTypeClass* object,
									Int32 value)
{
	record->info = info;
	// The destructor callback that gives the class object's block back.
	record->destructor = &DestroyBaseData;
	record->classObject = object;
	record->value = value;
#define HLD_FILL_CUSTOMTYPE_ENTRY(Offset, Method, Ret, Params)                                                         \
	record->Method = &hld::TypeThunk<&CustomTypeClass::Method>::Call;
	// Expands to one assignment per entry of HLD_CUSTOMTYPE_ENTRIES, each pointing at the
	// TypeThunk of the method with the same name. For example, the entry at offset 144 reaches the
	// subclass's Operation5.
	HLD_CUSTOMTYPE_ENTRIES(HLD_FILL_CUSTOMTYPE_ENTRY)
#undef HLD_FILL_CUSTOMTYPE_ENTRY
}

void FillResourceDataTypeRegistration(ResourceDataTypeRegistration* record, Int32 info, ResourceDataTypeClass* object,
									  Int32 value)
{
	record->info = info;
	record->destructor = &DestroyBaseData;
	record->classObject = object;
	record->value = value;
#define HLD_FILL_RESOURCETYPE_ENTRY(Offset, Method, Ret, Params)                                                       \
	record->Method = &hld::TypeThunk<&ResourceDataTypeClass::Method>::Call;
	// Same as above for the six resource entries; the reserved bytes stay as the caller left them.
	HLD_RESOURCETYPE_ENTRIES(HLD_FILL_RESOURCETYPE_ENTRY)
#undef HLD_FILL_RESOURCETYPE_ENTRY
}

namespace
{

template <typename Record, typename Class, typename Fill>
Bool RegisterDataType(PLUGINTYPE type, const ostrid::String& name, Int32 info, Class* object, Int32 value, Fill fill)
{
	if (object == nullptr)
		return false;
	// Value-initialised so that every reserved byte is zero, because the fill functions write only
	// the named fields.
	Record record{};
	fill(&record, info, object, value);
	// The plug-in id comes from the object's own GetId (slot 1); the record goes with its full
	// size, 640 or 384 bytes.
	if (GeRegisterPlugin(type, object->GetId(), name, &record, static_cast<Int32>(sizeof(record))))
		return true;
	// The host refused the record and so took no ownership: the object is freed here, and the
	// caller must not use it after a false return.
	DestroyBaseData(object);
	return false;
}

} // namespace

Bool RegisterCustomDataType(const ostrid::String& name, Int32 info, CustomTypeClass* object, Int32 value)
{
	return RegisterDataType<CustomDataTypeRegistration>(PLUGINTYPE_CUSTOMDATATYPE, name, info, object, value,
														&FillCustomDataTypeRegistration);
}

Bool RegisterResourceDataType(const ostrid::String& name, Int32 info, ResourceDataTypeClass* object, Int32 value)
{
	return RegisterDataType<ResourceDataTypeRegistration>(PLUGINTYPE_RESOURCEDATATYPE, name, info, object, value,
														  &FillResourceDataTypeRegistration);
}

// ---- look-ups ----

const CustomDataTypeRegistration* FindDataTypeRegistration(Int32 id)
{
	return static_cast<const CustomDataTypeRegistration*>(hld::GeneralFunctions::FindDataTypeRegistration(id));
}

BaseContainer& GetDataTypeDefaults(BaseContainer& settings, Int32 id)
{
	// The container is flushed and given its id before the look-up, so an unknown id still answers
	// an empty container carrying that id.
	settings.FlushAll();
	settings.SetId(id);
	const CustomDataTypeRegistration* record = FindDataTypeRegistration(id);
	// Both the record and its FillDefaults entry may be missing; either way `settings` stays
	// empty.
	if (record != nullptr && record->FillDefaults != nullptr)
		record->FillDefaults(record->classObject, &settings);
	return settings;
}

Int FollowDataTypeRecord(Int32 id, Int first, Int second, Int third)
{
	// Id 0 answers 0 without a host look-up.
	if (id == 0)
		return 0;
	const CustomDataTypeRegistration* record = FindDataTypeRegistration(id);
	if (record == nullptr || record->GetLinkedRecord == nullptr)
		return 0;
	const CustomDataTypeRegistration* linked = record->GetLinkedRecord(record->classObject);
	// The class exists but leads to no record: this is reported as a "Stop", unlike the quiet 0 of
	// an unknown id.
	if (linked == nullptr)
	{
		ostrid::ReportStop(LOCATION_CUSTOMDATATYPE, 45);
		return 0;
	}
	if (linked->Operation2 == nullptr)
		return 0;
	return linked->Operation2(linked->classObject, first, second, third);
}

// ---- DataTypeValueClass defaults ----

void* DataTypeValueClass::FindDataTypeRecord()
{
	// The cache word has three states: FAILED_LOOKUP answers null at once, a non-zero value is the
	// data found earlier, and 0 means no lookup has run yet.
	if (_record == FAILED_LOOKUP)
		return nullptr;
	if (_record != 0)
		return reinterpret_cast<void*>(_record);
	const Int32 id = GetDataTypeId();
	// Walks the host's data type registry in order, stepping through each entry as a GeListNode.
	for (Registry* entry = GeRegistryGetFirst(REGISTRYTYPE_DATATYPE); entry != nullptr;
		 entry = reinterpret_cast<Registry*>(reinterpret_cast<GeListNode*>(entry)->GetNext()))
	{
		// An entry without data names no type: there is nothing to read.
		void* data = entry->GetData();
		if (data == nullptr)
			continue;
		Int32 entryId;
		// Copies the leading Int32 id out of the data rather than reading it in place through a
		// cast pointer.
		std::memcpy(&entryId, data, sizeof(entryId));
		if (entryId == id)
		{
			_record = reinterpret_cast<ostrid::UInt>(data);
			return data;
		}
	}
	// Reached only when no entry matched; storing the sentinel keeps later calls from searching or
	// reporting again.
	ostrid::ReportStop(LOCATION_CUSTOMDATATYPE, 149);
	_record = FAILED_LOOKUP;
	return nullptr;
}

namespace
{

// `items` points to a pointer to the item array; the index is used as given, so it must lie within
// that array.
const CustomDataType* ItemAt(const CustomDataType* const* const* items, Int32 index)
{
	if (items == nullptr || *items == nullptr)
		return nullptr;
	return (*items)[index];
}

} // namespace

Bool DataTypeValueClass::ItemToGeData(const CustomDataType* const* const* items, Int32 index, GeData& result)
{
	const CustomDataType* item = ItemAt(items, index);
	if (item == nullptr)
		return false;
	GeData value;
	value.SetCustomDataType(GetDataTypeId(), *item);
	// The host may leave the value empty; because the check comes first, `result` is left
	// untouched on that failure.
	if (value.GetType() == GEDATATYPE_NONE)
		return false;
	result = value;
	return true;
}

Bool DataTypeValueClass::TestItem(const GeData& value, const CustomDataType* const* const* items, Int32 index)
{
	const CustomDataType* item = ItemAt(items, index);
	if (item == nullptr)
		return false;
	// The custom value is read as this class's data type and compared with the item by the
	// subclass's TestCustomData.
	return TestCustomData(value.GetCustomDataType(GetDataTypeId()), item);
}

Int32 DataTypeValueClass::DataToGeData(Int32 type, const CustomDataType* data, GeData& result)
{
	constexpr Int32 SET = 0;
	constexpr Int32 NOT_SET = 2;
	// For example, with type 1000 against a class id of 1001, this answers 2 and leaves `result`
	// unchanged.
	if (type != GetDataTypeId() || data == nullptr)
		return NOT_SET;
	// From here on `result` is written even when the answer turns out to be 2: it is then left
	// empty.
	result.SetCustomDataType(type, *data);
	return result.GetType() == GEDATATYPE_NONE ? NOT_SET : SET;
}
