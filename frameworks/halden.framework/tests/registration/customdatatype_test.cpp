// Custom and resource data types: the bytes of both records, the class operation each record entry reaches, the
// registrations the host keeps and frees, the defaults of a registered type, the record look-ups and the value
// defaults; and the test effectors' data type through the same host.
#include "hld_customdatatype.h"

#include "bridgetest.h"
#include "containers.h"
#include "datatype.h"
#include "hld_basecontainer.h"
#include "hld_gedata.h"
#include "memory.h"
#include "registry.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using bridgetest::StopsAt;
using standin::registry::Find;

// Ids the probes register under. UNKNOWN_ID is never registered.
constexpr Int32 PROBE_ID = 1000400;
constexpr Int32 LINKED_ID = 1000401;
constexpr Int32 UNKNOWN_ID = 1000499;
const SourceLocation PROBE_LOCATION{"customdatatype_test.cpp", 1, nullptr};

// What the probes saw: each call leaves "Name(arguments)" behind.
std::vector<std::string> g_calls;
// Counts probe destructions, to show when the host or the record's destructor frees a class
// object.
int g_destroyed = 0;

// Arguments that are not given print as 0. For example, Call("GetLinkedRecord") gives
// "GetLinkedRecord(0,0,0)".
std::string Call(const char* name, Int first = 0, Int second = 0, Int third = 0)
{
	return std::string(name) + "(" + std::to_string(first) + "," + std::to_string(second) + "," + std::to_string(third)
		   + ")";
}

// Answers 0 so a probe can add its arguments to the answer. Operation2(1, 2, 3) answers 6, and the
// flag probes answer true.
Int Seen(const char* name, Int first = 0, Int second = 0, Int third = 0)
{
	g_calls.push_back(Call(name, first, second, third));
	return 0;
}

// Overrides every operation; word operations answer the sum of their arguments.
class CustomProbe : public CustomTypeClass
{
public:
	explicit CustomProbe(Int32 id = PROBE_ID, const CustomDataTypeRegistration* linked = nullptr)
		: _id(id), _linked(linked)
	{
	}
	// Probes are made with NewDataTypeClass and freed through a record's destructor, so this count
	// shows whether the host released them.
	~CustomProbe() override { ++g_destroyed; }

	Int32 GetId() override { return _id; }
	Int Operation2(Int a, Int b, Int c) override { return Seen("Operation2", a, b, c) + a + b + c; }
	Int32 GetResourceTypeId() override { return static_cast<Int32>(Seen("GetResourceTypeId")); }
	Int32 GetResourceTypeIds(const Int32**) override { return static_cast<Int32>(Seen("GetResourceTypeIds")); }
	Bool Operation5(Int32 flags) override { return Seen("Operation5", flags) == 0; }
	void FillDefaults(BaseContainer*) override { Seen("FillDefaults"); }
	// Answers the record given at construction, so a test can chain one class to a second record.
	const CustomDataTypeRegistration* GetLinkedRecord() override
	{
		Seen("GetLinkedRecord");
		return _linked;
	}
	Bool Operation8(Int32 flags) override { return Seen("Operation8", flags) == 0; }
	Bool Operation9(Int32 flags) override { return Seen("Operation9", flags) == 0; }
// Each word probe logs its name and arguments, then answers their sum cast to the slot's return
// type. The void probes only log.
#define PROBE_WORDS(Ret, Name)                                                                                         \
	Ret Name(Int a, Int b, Int c) override                                                                             \
	{                                                                                                                  \
		return static_cast<Ret>(Seen(#Name, a, b, c) + a + b + c);                                                     \
	}
#define PROBE_VOID(Name)                                                                                               \
	void Name(Int a, Int b, Int c) override                                                                            \
	{                                                                                                                  \
		Seen(#Name, a, b, c);                                                                                          \
	}
	PROBE_WORDS(Int, Operation10)
	PROBE_WORDS(Bool, Operation11)
	PROBE_WORDS(Bool, Operation12)
	PROBE_WORDS(Int32, Operation13)
	PROBE_VOID(Operation14)
	PROBE_WORDS(Int, Operation15)
	PROBE_WORDS(Bool, Operation16)
	PROBE_WORDS(Bool, Operation17)
	PROBE_VOID(Operation18)
	PROBE_WORDS(Int, Operation19)
	PROBE_WORDS(Bool, Operation20)
	PROBE_VOID(Operation21)
	PROBE_WORDS(Int, Operation22)
	PROBE_WORDS(Int, Operation23)
	PROBE_WORDS(Bool, Operation24)
	PROBE_WORDS(Int, Operation25)
	PROBE_VOID(Operation26)
	PROBE_WORDS(Bool, Operation27)
	PROBE_WORDS(Int, Operation28)
	PROBE_WORDS(Int32, Operation29)

private:
	Int32 _id;
	const CustomDataTypeRegistration* _linked;
};

// Overrides the slots of its own; slots 4 to 8 keep the framework's forwarding unless `overrides` is set.
class ResourceProbe : public ResourceDataTypeClass
{
public:
	ResourceProbe(Int32 resourceTypeId, const CustomDataTypeRegistration* wrapped, Bool overrides)
		: ResourceDataTypeClass(resourceTypeId, wrapped), _overrides(overrides)
	{
	}
	~ResourceProbe() override { ++g_destroyed; }

	// The host files a resource registration under this id, not under the resource type id passed
	// to the constructor.
	Int32 GetId() override { return PROBE_ID + 50; }
	Int32 GetResourceTypeId() override
	{
		Seen("Resource.GetResourceTypeId");
		return ResourceDataTypeClass::GetResourceTypeId();
	}
	const CustomDataTypeRegistration* GetWrappedRecord() override
	{
		Seen("Resource.GetWrappedRecord");
		return ResourceDataTypeClass::GetWrappedRecord();
	}
// Without _overrides the probe logs nothing itself, so the only call seen is the one the
// framework's default forwards to the wrapped class.
#define RESOURCE_PROBE(Ret, Name)                                                                                      \
	Ret Name(Int a, Int b, Int c) override                                                                             \
	{                                                                                                                  \
		if (!_overrides)                                                                                               \
			return ResourceDataTypeClass::Name(a, b, c);                                                               \
		return static_cast<Ret>(Seen("Resource." #Name, a, b, c) + a + b + c);                                         \
	}
	RESOURCE_PROBE(Bool, Operation4)
	RESOURCE_PROBE(Int, Operation5)
	RESOURCE_PROBE(Bool, Operation6)
	RESOURCE_PROBE(Bool, Operation7)
	RESOURCE_PROBE(Int32, Operation8)

private:
	Bool _overrides;
};

template <typename T, typename... A>
T* New(A... arguments)
{
	// The class object comes from the framework's allocator with this probe's location, so record
	// destructors can free it.
	return NewDataTypeClass<T>(PROBE_LOCATION, arguments...);
}

template <typename T>
T WordAt(const void* record, size_t offset)
{
	// Read with memcpy, so any offset in a byte record can be read without alignment or aliasing
	// trouble.
	T value;
	std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

// Calls the record entry at `offset` as the host would, with the class object first and the words 11, 22, 33 (or
// the flags word 6, or nothing, as the entry takes).
enum class Shape
{
	Words,
	Flags,
	Pointer,
	None
};

// The class object at byte 64 is passed first, and the entry is cast to the shape it takes. A null
// entry fails the ASSERT, which returns only from this function and skips the call.
void CallEntry(const void* record, size_t offset, Shape shape)
{
	void* object = WordAt<void*>(record, 64);
	void* entry = WordAt<void*>(record, offset);
	ASSERT_NE(entry, nullptr) << "entry at " << offset;
	switch (shape)
	{
		case Shape::Words:
			reinterpret_cast<Int (*)(void*, Int, Int, Int)>(entry)(object, 11, 22, 33);
			break;
		case Shape::Flags:
			reinterpret_cast<Bool (*)(void*, Int32)>(entry)(object, 6);
			break;
		case Shape::Pointer:
			reinterpret_cast<void (*)(void*, void*)>(entry)(object, nullptr);
			break;
		case Shape::None:
			reinterpret_cast<void* (*)(void*)>(entry)(object);
			break;
	}
}

class CustomDataTypeTest : public bridgetest::BridgeTest
{
protected:
	void SetUp() override
	{
		BridgeTest::SetUp();
		// The globals are cleared per test, so counts and logs never carry over.
		g_calls.clear();
		g_destroyed = 0;
	}

	// The record the host keeps of a registration, or null.
	static const unsigned char* Kept(PLUGINTYPE type, Int32 id)
	{
		const standin::registry::Registration* registration = Find(type, id);
		return registration != nullptr ? registration->record.data() : nullptr;
	}
};

// Bytes are pre-filled with 0xa5, and only the named fields may change: the id, the destructor,
// the class object, the Int32 at 128 and the entry words. Any other changed byte fails. The object
// address is never dereferenced.
TEST_F(CustomDataTypeTest, FillingWritesTheNamedBytesAndNothingElse)
{
	constexpr unsigned char UNTOUCHED = 0xa5;
	struct Case
	{
		const char* record;
		size_t size;
		std::function<void(void*, void*)> fill;
		size_t entriesEnd;
	} cases[] = {
		{"custom", 640,
		 [](void* record, void* object) {
			 FillCustomDataTypeRegistration(static_cast<CustomDataTypeRegistration*>(record), 0x31,
											static_cast<CustomTypeClass*>(object), -7);
		 },
		 352},
		{"resource", 384,
		 [](void* record, void* object) {
			 FillResourceDataTypeRegistration(static_cast<ResourceDataTypeRegistration*>(record), 0x31,
											  static_cast<ResourceDataTypeClass*>(object), -7);
		 },
		 184},
	};
	EXPECT_EQ(sizeof(CustomDataTypeRegistration), 640u);
	EXPECT_EQ(sizeof(ResourceDataTypeRegistration), 384u);
	auto* object = reinterpret_cast<void*>(0x5a5a50);
	for (const Case& c : cases)
	{
		std::vector<unsigned char> bytes(c.size, UNTOUCHED);
		c.fill(bytes.data(), object);
		EXPECT_EQ(WordAt<Int32>(bytes.data(), 0), 0x31) << c.record;
		EXPECT_EQ(WordAt<void*>(bytes.data(), 8), reinterpret_cast<void*>(&DestroyBaseData)) << c.record;
		EXPECT_EQ(WordAt<void*>(bytes.data(), 64), object) << c.record;
		EXPECT_EQ(WordAt<Int32>(bytes.data(), 128), -7) << c.record;
		for (size_t offset = 136; offset < c.entriesEnd; offset += 8)
			EXPECT_NE(WordAt<void*>(bytes.data(), offset), nullptr) << c.record << " entry at " << offset;
		// Offsets 0-4 hold the id, 8-16 the destructor, 64-72 the class object, 128-132 the last
		// argument, and 136 up to entriesEnd the entries.
		const auto written = [&](size_t offset) {
			return offset < 4 || (offset >= 8 && offset < 16) || (offset >= 64 && offset < 72)
				   || (offset >= 128 && offset < 132) || (offset >= 136 && offset < c.entriesEnd);
		};
		for (size_t offset = 0; offset < c.size; ++offset)
			EXPECT_TRUE(written(offset) || bytes[offset] == UNTOUCHED) << c.record << " byte " << offset;
	}
}

TEST_F(CustomDataTypeTest, EachCustomRecordEntryReachesItsSlot)
{
	struct Row
	{
		size_t offset;
		const char* slot;
		Shape shape;
	};
	// Record order, which is not slot order: slots 3 and 2 follow slot 22, and slot 29 comes before slot 28.
	const Row rows[] = {
		{136, "GetResourceTypeIds", Shape::Pointer}, {144, "Operation5", Shape::Flags},
		{152, "FillDefaults", Shape::Pointer},		 {160, "GetLinkedRecord", Shape::None},
		{168, "Operation8", Shape::Flags},			 {176, "Operation9", Shape::Flags},
		{184, "Operation10", Shape::Words},			 {192, "Operation11", Shape::Words},
		{200, "Operation12", Shape::Words},			 {208, "Operation13", Shape::Words},
		{216, "Operation14", Shape::Words},			 {224, "Operation15", Shape::Words},
		{232, "Operation16", Shape::Words},			 {240, "Operation17", Shape::Words},
		{248, "Operation18", Shape::Words},			 {256, "Operation19", Shape::Words},
		{264, "Operation20", Shape::Words},			 {272, "Operation21", Shape::Words},
		{280, "Operation22", Shape::Words},			 {288, "GetResourceTypeId", Shape::None},
		{296, "Operation2", Shape::Words},			 {304, "Operation24", Shape::Words},
		{312, "Operation25", Shape::Words},			 {320, "Operation26", Shape::Words},
		{328, "Operation27", Shape::Words},			 {336, "Operation29", Shape::Words},
		{344, "Operation28", Shape::Words},
	};
	CustomDataTypeRegistration record{};
	FillCustomDataTypeRegistration(&record, 0, New<CustomProbe>(), 0);
	for (const Row& row : rows)
	{
		g_calls.clear();
		CallEntry(&record, row.offset, row.shape);
		// Word entries log 11, 22, 33 and flag entries log 6. Pointer and None entries log zeros,
		// because their probes pass nothing to Seen.
		const std::string expected = row.shape == Shape::Words	 ? Call(row.slot, 11, 22, 33)
									 : row.shape == Shape::Flags ? Call(row.slot, 6)
																 : Call(row.slot);
		EXPECT_EQ(g_calls, std::vector<std::string>{expected}) << "entry at " << row.offset;
	}
	// Entries end at 352. Everything after that must stay null, since the record was
	// zero-initialised and the fill writes nothing there.
	for (size_t offset = 352; offset < sizeof(record); offset += 8)
		EXPECT_EQ(WordAt<void*>(&record, offset), nullptr) << "slot 23 has no entry; byte " << offset;
	// The record's destructor must delete the probe exactly once.
	record.destructor(record.classObject);
	EXPECT_EQ(g_destroyed, 1);
}

TEST_F(CustomDataTypeTest, EachResourceRecordEntryReachesItsSlotAndTheDefaultsForwardToTheWrappedRecord)
{
	CustomDataTypeRegistration wrapped{};
	FillCustomDataTypeRegistration(&wrapped, 0, New<CustomProbe>(), 0);
	struct Row
	{
		size_t offset;
		const char* slot;
		// What the framework's default of that slot reaches through the wrapped record.
		const char* forwarded;
	};
	const Row rows[] = {
		{136, "Resource.Operation5", "Operation10"}, {144, "Resource.Operation6", "Operation11"},
		{152, "Resource.Operation4", "Operation12"}, {168, "Resource.Operation7", "Operation24"},
		{176, "Resource.Operation8", "Operation29"},
	};
	// Runs once with the probe's own slots and once with the framework defaults, which must reach
	// the named operation of the wrapped class with the same three words. For example, entry 136
	// reaches Resource.Operation5 or Operation10.
	for (Bool overrides : {true, false})
	{
		ResourceDataTypeRegistration record{};
		FillResourceDataTypeRegistration(&record, 0, New<ResourceProbe>(PROBE_ID + 51, &wrapped, overrides), 0);
		for (const Row& row : rows)
		{
			g_calls.clear();
			CallEntry(&record, row.offset, Shape::Words);
			EXPECT_EQ(g_calls, std::vector<std::string>{Call(overrides ? row.slot : row.forwarded, 11, 22, 33)})
				<< "entry at " << row.offset << (overrides ? "" : " (default)");
		}
		g_calls.clear();
		// The record entry goes through the probe's override, which logs and then answers the
		// wrapped record the constructor was given.
		EXPECT_EQ(record.GetWrappedRecord(record.classObject), &wrapped);
		EXPECT_EQ(g_calls, std::vector<std::string>{Call("Resource.GetWrappedRecord")});
		EXPECT_EQ(record.classObject->GetResourceTypeId(), PROBE_ID + 51);
		record.destructor(record.classObject);
	}
	wrapped.destructor(wrapped.classObject);
	// Three destructions: the two resource probes and the wrapped custom probe.
	EXPECT_EQ(g_destroyed, 3);
}

TEST_F(CustomDataTypeTest, WithoutAWrappedRecordTheResourceDefaultsAnswerNeutrally)
{
	// With a null wrapped record, the defaults answer false or 0 and log no call.
	ResourceProbe probe(PROBE_ID + 51, nullptr, false);
	EXPECT_FALSE(probe.Operation4(1, 2, 3));
	EXPECT_EQ(probe.Operation5(1, 2, 3), 0);
	EXPECT_EQ(probe.Operation8(1, 2, 3), 0);
	EXPECT_TRUE(g_calls.empty());
}

TEST_F(CustomDataTypeTest, TheFrameworkDefaultsOfACustomType)
{
	struct Plain : CustomTypeClass
	{
		Int32 GetId() override { return PROBE_ID; }
		Int32 GetResourceTypeId() override { return 4321; }
	} plain;
	const Int32* ids = nullptr;
	// The default reports one id and points at the slot 3 answer, kept inside the object.
	EXPECT_EQ(plain.GetResourceTypeIds(&ids), 1);
	ASSERT_NE(ids, nullptr);
	EXPECT_EQ(*ids, 4321) << "the slot 3 id, kept in the object";
	for (Int32 flags : {0, 1, 2, 3, 4, 0x7ffffffe})
	{
		// Operations 5, 8 and 9 default to bit 1 of the flags. Flags 3 and 0x7ffffffe answer true,
		// while 1 and 4 answer false.
		const Bool bit1 = (flags & 2) != 0;
		EXPECT_EQ(plain.Operation5(flags), bit1) << flags;
		EXPECT_EQ(plain.Operation8(flags), bit1) << flags;
		EXPECT_EQ(plain.Operation9(flags), bit1) << flags;
	}
	EXPECT_EQ(plain.GetLinkedRecord(), nullptr);
	EXPECT_EQ(plain.Operation2(1, 2, 3), 0);
	EXPECT_TRUE(plain.Operation12(1, 2, 3));
	EXPECT_FALSE(plain.Operation11(1, 2, 3));
	EXPECT_EQ(plain.Operation13(1, 2, 3), 2);
	EXPECT_EQ(plain.Operation29(1, 2, 3), 2);
}

// The host's RegisterPlugin as a counter that refuses.
int g_registerCalls = 0;
// Stands in for the host's RegisterPlugin: it counts each call and always refuses.
Bool CountRegistration(Int32, Int32, Int32, const String*, void*, Int32)
{
	++g_registerCalls;
	return false;
}

TEST_F(CustomDataTypeTest, ANullClassObjectFailsWithoutCallingTheHost)
{
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, RegisterPlugin, &CountRegistration);
	// The bridge is pointed at the patched table for the rest of this test.
	hld::InitOS(patched.Get());
	g_registerCalls = 0;
	EXPECT_FALSE(RegisterCustomDataType(String("none"), 0, nullptr, 0));
	EXPECT_FALSE(RegisterResourceDataType(String("none"), 0, nullptr, 0));
	EXPECT_EQ(g_registerCalls, 0);

	// The host refuses this one, so the framework must delete the class object itself, and
	// g_destroyed goes to 1.
	EXPECT_FALSE(RegisterCustomDataType(String("refused"), 0, New<CustomProbe>(), 0));
	EXPECT_EQ(g_registerCalls, 1);
	EXPECT_EQ(g_destroyed, 1) << "a class object the host did not take is freed, not left behind";
}

TEST_F(CustomDataTypeTest, TheHostKeepsBothRecordsAnswersTheCustomOneAndFreesTheClassesWithTheLibrary)
{
	ASSERT_TRUE(RegisterCustomDataType(String("Probe data"), 5, New<CustomProbe>(), 9));
	const unsigned char* custom = Kept(PLUGINTYPE_CUSTOMDATATYPE, PROBE_ID);
	ASSERT_NE(custom, nullptr);
	const standin::registry::Registration* registration = Find(PLUGINTYPE_CUSTOMDATATYPE, PROBE_ID);
	EXPECT_EQ(registration->record.size(), 640u);
	EXPECT_EQ(registration->name, "Probe data");
	// The second argument of the registration lands in the first Int32, and the last argument
	// lands at byte 128.
	EXPECT_EQ(WordAt<Int32>(custom, 0), 5);
	EXPECT_EQ(WordAt<Int32>(custom, 4), 0);
	EXPECT_EQ(WordAt<void*>(custom, 120), nullptr);
	EXPECT_EQ(WordAt<Int32>(custom, 128), 9);
	// Bytes past the last entry stay zero in the host's kept copy.
	for (size_t offset = 352; offset < 640; ++offset)
		EXPECT_EQ(custom[offset], 0) << "byte " << offset;

	ASSERT_TRUE(RegisterResourceDataType(
		String("Probe resource"), 0, New<ResourceProbe>(PROBE_ID + 51, FindDataTypeRegistration(PROBE_ID), false), 3));
	const standin::registry::Registration* resource = Find(PLUGINTYPE_RESOURCEDATATYPE, PROBE_ID + 50);
	ASSERT_NE(resource, nullptr) << "registered under the resource class's own id";
	EXPECT_EQ(resource->record.size(), 384u);
	EXPECT_EQ(WordAt<Int32>(resource->record.data(), 128), 3);

	// Entry 81 answers the kept custom record; the resource record is no custom data type.
	EXPECT_EQ(static_cast<const void*>(FindDataTypeRegistration(PROBE_ID)), custom);
	EXPECT_EQ(FindDataTypeRegistration(PROBE_ID + 50), nullptr);
	EXPECT_EQ(FindDataTypeRegistration(UNKNOWN_ID), nullptr);

	// The kept resource record reaches the custom class through the kept custom record.
	g_calls.clear();
	// Entry 152 is Operation4's default, which forwards to Operation12 of the custom class through
	// the kept record.
	CallEntry(resource->record.data(), 152, Shape::Words);
	EXPECT_EQ(g_calls, std::vector<std::string>{Call("Operation12", 11, 22, 33)});

	// Dropping the library must free both class objects and remove the custom record from the
	// look-up.
	standin::registry::DropLibrary(TEST_LIBRARY);
	EXPECT_EQ(g_destroyed, 2);
	EXPECT_EQ(FindDataTypeRegistration(PROBE_ID), nullptr);
}

// Writes Float 20 and Int32 7 into the defaults.
class DefaultsProbe : public CustomProbe
{
public:
	void FillDefaults(BaseContainer* settings) override
	{
		settings->SetFloat(20, 0.5);
		// Writing the container's id shows whether the id was set before FillDefaults ran.
		settings->SetInt32(7, settings->GetId());
	}
};

int Entries(const BaseContainer& container)
{
	// Counts the entries by browsing the container until GetNext answers false.
	BrowseContainer browse(&container);
	Int32 id;
	GeData* value;
	int count = 0;
	while (browse.GetNext(&id, &value))
		++count;
	return count;
}

TEST_F(CustomDataTypeTest, DefaultsOfAnUnknownTypeAreAnEmptyContainerWithItsIdAndAKnownTypeFillsThem)
{
	ASSERT_TRUE(RegisterCustomDataType(String("Probe data"), 0, New<DefaultsProbe>(), 0));
	BaseContainer settings(3);
	settings.SetInt32(1, 1);
	// For an unknown type, the caller's container is emptied, its id set, and the same reference
	// handed back.
	BaseContainer& answered = GetDataTypeDefaults(settings, UNKNOWN_ID);
	EXPECT_EQ(&answered, &settings);
	EXPECT_EQ(settings.GetId(), UNKNOWN_ID);
	EXPECT_EQ(Entries(settings), 0) << "what was there before is gone";

	GetDataTypeDefaults(settings, PROBE_ID);
	EXPECT_EQ(settings.GetId(), PROBE_ID);
	// A known type's defaults replace whatever was there, so only the probe's two entries remain.
	EXPECT_EQ(Entries(settings), 2);
	EXPECT_EQ(settings.GetFloat(20), 0.5);
	EXPECT_EQ(settings.GetInt32(7), PROBE_ID) << "the id is set before the class fills the container";
}

TEST_F(CustomDataTypeTest, FollowingARecord)
{
	// The second record: slot 2 of its class answers the sum of the further arguments.
	CustomDataTypeRegistration second{};
	// This record is filled locally and never registered, so the test frees its class object
	// itself at the end.
	FillCustomDataTypeRegistration(&second, 0, New<CustomProbe>(LINKED_ID + 1), 0);
	ASSERT_TRUE(RegisterCustomDataType(String("leads nowhere"), 0, New<CustomProbe>(PROBE_ID), 0));
	ASSERT_TRUE(RegisterCustomDataType(String("leads on"), 0, New<CustomProbe>(LINKED_ID, &second), 0));

	struct Case
	{
		const char* what;
		Int32 id;
		Int answer;
		int stops;
		std::vector<std::string> calls;
	} cases[] = {
		{"id 0", 0, 0, 0, {}},
		{"an unknown id", UNKNOWN_ID, 0, 0, {}},
		{"no second record", PROBE_ID, 0, 1, {Call("GetLinkedRecord")}},
		{"both records", LINKED_ID, 6, 0, {Call("GetLinkedRecord"), Call("Operation2", 1, 2, 3)}},
	};
	for (const Case& c : cases)
	{
		// The console is cleared per case, so StopsAt counts only this case's stops.
		standin::console::Clear();
		g_calls.clear();
		EXPECT_EQ(FollowDataTypeRecord(c.id, 1, 2, 3), c.answer) << c.what;
		EXPECT_EQ(StopsAt("hld_customdatatype.cpp", 45), c.stops) << c.what;
		EXPECT_EQ(g_calls, c.calls) << c.what;
	}
	second.destructor(second.classObject);
}

// A value class of a data type with a test of custom values that leaves what it saw behind.
class ValueProbe : public DataTypeValueClass
{
public:
	explicit ValueProbe(Int32 id) : _id(id) {}

	Int32 GetDataTypeId() override { return _id; }
	Bool TestCustomData(const CustomDataType* value, const CustomDataType* item) override
	{
		// Keeps both pointers in call order, so a test can check which value came first.
		seen = {value, item};
		return true;
	}

	std::vector<const CustomDataType*> seen;

private:
	Int32 _id;
};

TEST_F(CustomDataTypeTest, AMissingTypeIsReportedOnceAndAnsweredNullBothTimes)
{
	ValueProbe probe(UNKNOWN_ID);
	EXPECT_EQ(probe.FindDataTypeRecord(), nullptr);
	// Asking twice reports the missing type only once, yet both answers are null.
	EXPECT_EQ(probe.FindDataTypeRecord(), nullptr);
	EXPECT_EQ(StopsAt("hld_customdatatype.cpp", 149), 1);
}

TEST_F(CustomDataTypeTest, TheLookupSkipsRegistryEntriesWithoutDataAndKeepsWhatItFound)
{
	// A data-type registry entry with null data, which the look-up must pass over.
	ASSERT_TRUE(RegistryAdd(PROBE_ID + 90, REGISTRYTYPE_DATATYPE, nullptr));
	ASSERT_TRUE(RegisterCustomDataType(String("first"), 0, New<CustomProbe>(PROBE_ID), 0));
	ASSERT_TRUE(RegisterCustomDataType(String("second"), 0, New<CustomProbe>(LINKED_ID), 0));

	ValueProbe probe(LINKED_ID);
	void* found = probe.FindDataTypeRecord();
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(WordAt<Int32>(found, 0), LINKED_ID) << "the registry's data of the type begins with its id";
	// The word at 8 of the registry data is the host's kept custom record.
	EXPECT_EQ(WordAt<const void*>(found, 8), FindDataTypeRegistration(LINKED_ID));

	// Kept: once the registry no longer answers the type, the object still does.
	ASSERT_TRUE(standin::registry::RemoveEntry(LINKED_ID, REGISTRYTYPE_DATATYPE));
	// The found pointer is kept in the object, so removing the registry entry changes neither the
	// answer nor the stop count.
	EXPECT_EQ(probe.FindDataTypeRecord(), found);
	EXPECT_EQ(StopsAt("hld_customdatatype.cpp", 149), 0);
}

constexpr Int32 STORED_TYPE = 1000460;
constexpr Int32 UNSTORED_TYPE = 1000461;

struct Item
{
	Int64 first;
	Int64 second;
};

class ValueDefaultsTest : public CustomDataTypeTest
{
protected:
	void SetUp() override
	{
		CustomDataTypeTest::SetUp();
		standin::containers::RegisterCustomDataKind(STORED_TYPE, sizeof(Item));
	}

	static const CustomDataType* AsCustom(const Item& item) { return reinterpret_cast<const CustomDataType*>(&item); }
};

TEST_F(ValueDefaultsTest, AnItemBecomesAValueOfTheClassType)
{
	const Item item{41, 42};
	const CustomDataType* array[] = {nullptr, AsCustom(item)};
	const CustomDataType* const* items = array;
	const CustomDataType* const* nullArray = nullptr;
	struct Case
	{
		const char* what;
		Int32 type;
		// A pointer to the caller's pointer to the item array, so a null may appear at either
		// level.
		const CustomDataType* const* const* items;
		Int32 index;
		Bool answer;
	} cases[] = {
		{"no items", STORED_TYPE, nullptr, 1, false},
		{"no array", STORED_TYPE, &nullArray, 1, false},
		{"a null item", STORED_TYPE, &items, 0, false},
		{"a type the host cannot store", UNSTORED_TYPE, &items, 1, false},
		{"an item", STORED_TYPE, &items, 1, true},
	};
	for (const Case& c : cases)
	{
		ValueProbe probe(c.type);
		// Preset to Int32 5, so a refusal can be seen to leave the value untouched.
		GeData result(Int32{5});
		EXPECT_EQ(probe.ItemToGeData(c.items, c.index, result), c.answer) << c.what;
		if (!c.answer)
		{
			EXPECT_EQ(result.GetInt32(), 5) << c.what << ": the caller's value is left as it was";
			continue;
		}
		ASSERT_EQ(result.GetType(), STORED_TYPE);
		const auto* stored = reinterpret_cast<const Item*>(result.GetCustomDataType(STORED_TYPE));
		ASSERT_NE(stored, nullptr);
		EXPECT_EQ(stored->first, 41);
		// The stored value holds a copy of both Int64 fields of the item.
		EXPECT_EQ(stored->second, 42);
	}
}

TEST_F(ValueDefaultsTest, AnItemIsTestedAgainstTheCustomValueOfTheClassType)
{
	const Item item{1, 2};
	const CustomDataType* array[] = {nullptr, AsCustom(item)};
	const CustomDataType* const* items = array;
	const CustomDataType* const* nullArray = nullptr;
	GeData value;
	value.SetCustomDataType(STORED_TYPE, *AsCustom(Item{7, 8}));

	ValueProbe probe(STORED_TYPE);
	// No items, a null array and a null item at the index all answer false before the class is
	// called.
	EXPECT_FALSE(probe.TestItem(value, nullptr, 1));
	EXPECT_FALSE(probe.TestItem(value, &nullArray, 1));
	EXPECT_FALSE(probe.TestItem(value, &items, 0));
	EXPECT_TRUE(probe.seen.empty()) << "nothing reaches the class without an item";

	ASSERT_TRUE(probe.TestItem(value, &items, 1));
	ASSERT_EQ(probe.seen.size(), 2u);
	// The value's custom data is passed first and the item second.
	EXPECT_EQ(probe.seen[0], value.GetCustomDataType(STORED_TYPE));
	EXPECT_EQ(probe.seen[1], AsCustom(item));
}

TEST_F(ValueDefaultsTest, DataBecomesAValueOnlyOfTheClassType)
{
	const Item item{3, 4};
	struct Case
	{
		const char* what;
		Int32 classType;
		Int32 type;
		const CustomDataType* data;
		Int32 answer;
	} cases[] = {
		{"another type", STORED_TYPE, STORED_TYPE + 1, AsCustom(item), 2},
		{"no data", STORED_TYPE, STORED_TYPE, nullptr, 2},
		{"a value that stays empty", UNSTORED_TYPE, UNSTORED_TYPE, AsCustom(item), 2},
		{"the class type", STORED_TYPE, STORED_TYPE, AsCustom(item), 0},
	};
	for (const Case& c : cases)
	{
		ValueProbe probe(c.classType);
		GeData result;
		EXPECT_EQ(probe.DataToGeData(c.type, c.data, result), c.answer) << c.what;
		EXPECT_EQ(result.GetType(), c.answer == 0 ? STORED_TYPE : GEDATATYPE_NONE) << c.what;
	}
}

TEST_F(CustomDataTypeTest, TheTestEffectorTypesRegisterAndWriteTheirDefaults)
{
	using namespace testeffectors;
	ASSERT_TRUE(RegisterTestDataTypes());
	const CustomDataTypeRegistration* custom = FindDataTypeRegistration(TEST_DATATYPE_ID);
	ASSERT_NE(custom, nullptr);
	const standin::registry::Registration* resource = Find(PLUGINTYPE_RESOURCEDATATYPE, TEST_RESOURCETYPE_ID);
	ASSERT_NE(resource, nullptr);
	// The kept resource record holds a class object at byte 64.
	EXPECT_NE(WordAt<const void*>(resource->record.data(), 64), nullptr);

	// The resource type wraps the host's record of the custom type, and its slot 2 answers its own id.
	const auto* kept = reinterpret_cast<const ResourceDataTypeRegistration*>(resource->record.data());
	EXPECT_EQ(kept->GetWrappedRecord(kept->classObject), custom);
	EXPECT_EQ(kept->classObject->GetResourceTypeId(), TEST_RESOURCETYPE_ID);
	const Int32* ids = nullptr;
	// The custom type's GetResourceTypeIds lists exactly one id, the resource type's.
	EXPECT_EQ(custom->GetResourceTypeIds(custom->classObject, &ids), 1);
	ASSERT_NE(ids, nullptr);
	EXPECT_EQ(*ids, TEST_RESOURCETYPE_ID);

	BaseContainer settings;
	GetDataTypeDefaults(settings, TEST_DATATYPE_ID);
	EXPECT_EQ(settings.GetId(), TEST_DATATYPE_ID);
	EXPECT_EQ(settings.GetFloat(TEST_DEFAULT_ID), TEST_DEFAULT_VALUE);
	EXPECT_EQ(settings.GetType(15), GEDATATYPE_NONE) << "Bool 15 is the caller's to set";
	// The defaults hold only the single float, because the type writes nothing else.
	EXPECT_EQ(Entries(settings), 1);

	// A second registration fails because both ids are already registered.
	EXPECT_FALSE(RegisterTestDataTypes()) << "the ids are taken";
}

} // namespace
