// The host's registries: class entries and their twin, the registry of data types, and what a library leaves behind.
#include "ostrid/datatype.h"
#include "ostrid/interfaces.h"
#include "ostrid/registries.h"

#include "datatypes.h"
#include "hostregistries.h"
#include "hosttest.h"
#include "values.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
namespace registries = standin::hostregistries;

constexpr const char* CLASSES = "net.ostrid.registry.classes";

EntityHeader ClassRecord(const char* id)
{
	// Value-initialised, so every field besides the type and id is zero; the tests find entries by
	// this id.
	EntityHeader record{};
	record.type = EntityBase::TYPE::CLASS;
	record.id = LiteralId::Of(id);
	return record;
}

// Any counted object of the host serves as a class here: the registry only counts it.
const ClassObject* AsClass(const ObjectInstance* object)
{
	return reinterpret_cast<const ClassObject*>(object);
}

std::string KindOf(ErrorWord error)
{
	// A null error word means success and reads as "ok", so one string comparison checks both
	// outcomes and error kinds.
	return error != nullptr ? standin::ErrorKindOf(static_cast<const ObjectInstance*>(error)) : "ok";
}

class RegistryTest : public BoundTest
{
protected:
	void TearDown() override
	{
		// Releases the reference each NewObject created, before the base class tears down the
		// binding.
		for (ObjectInstance* object : _objects)
			standin::ReleaseObject(object);
		BoundTest::TearDown();
	}

	ObjectInstance* NewObject(const char* name)
	{
		// The host object starts with one reference, 16 in the checks below, which _objects owns
		// until TearDown.
		return _objects.emplace_back(standin::MakeObject(name));
	}

	std::vector<ObjectInstance*> _objects;
};

TEST_F(RegistryTest, AClassIsKeptUnderItsRecordsIdUntilItsTwinRemovesIt)
{
	const ObjectInstance* value = NewObject("sample class");
	const EntityHeader record = ClassRecord("net.ostrid.class.test.sample");
	ASSERT_TRUE(RegisterClassEntry(record, AsClass(value)).IsOk());

	const std::vector<registries::EntryView> entries = registries::Entries(CLASSES);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].id, "net.ostrid.class.test.sample");
	EXPECT_EQ(entries[0].type, CoreDataTypeEntry(CORE_DATATYPE::CLASS_REFERENCE).object);
	EXPECT_EQ(standin::datatypes::NameOf(entries[0].type), "strongreference<const<net.ostrid.interface.class>>");
	EXPECT_EQ(entries[0].value, value);
	EXPECT_EQ(ReadCounter(value), 32u) << "the registry keeps a reference of its own";

	// The host's own object of the registry finds it too.
	const ObjectInstance* hostRegistry = hostif::Registry::Find(LiteralId::Of(CLASSES));
	ASSERT_NE(hostRegistry, nullptr);
	const void* stored = hostif::Registry::FindEntryValue(hostRegistry, record.id);
	ASSERT_NE(stored, nullptr);
	// FindEntryValue answers the address of the stored slot, so one more dereference yields the
	// class pointer itself.
	EXPECT_EQ(*static_cast<const void* const*>(stored), value);

	ASSERT_TRUE(UnregisterClassEntry(record).IsOk());
	EXPECT_TRUE(registries::Entries(CLASSES).empty());
	// Removing the entry gives the registry's reference back.
	EXPECT_EQ(ReadCounter(value), 16u);
	EXPECT_TRUE(UnregisterClassEntry(record).IsOk()) << "an id the registry does not hold";
}

TEST_F(RegistryTest, ANullClassIsNotRegisteredAndAnIdIsTakenOnce)
{
	const EntityHeader record = ClassRecord("net.ostrid.class.test.once");
	// A null class counts as success but adds no entry.
	EXPECT_TRUE(RegisterClassEntry(record, nullptr).IsOk());
	EXPECT_TRUE(registries::Entries(CLASSES).empty());

	const ObjectInstance* first = NewObject("first");
	const ObjectInstance* second = NewObject("second");
	ASSERT_TRUE(RegisterClassEntry(record, AsClass(first)).IsOk());
	// A second registration under a taken id is refused, and the first entry stays.
	EXPECT_EQ(KindOf(RegisterClassEntry(record, AsClass(second)).error), "net.ostrid.interface.illegalargumenterror");
	EXPECT_EQ(ReadCounter(second), 16u) << "nothing kept of the refused one";
	ASSERT_EQ(registries::Entries(CLASSES).size(), 1u);
	EXPECT_EQ(registries::Entries(CLASSES)[0].value, first);
	ASSERT_TRUE(UnregisterClassEntry(record).IsOk());
}

TEST_F(RegistryTest, WhatALibraryLeftInARegistryGoesWhenItIsUnloaded)
{
	const ObjectInstance* value = NewObject("left behind");
	ASSERT_TRUE(RegisterClassEntry(ClassRecord("net.ostrid.class.test.left"), AsClass(value)).IsOk());
	EXPECT_EQ(ReadCounter(value), 32u);
	// Releasing the binding, as unloading the library does, removes what the library registered
	// and drops the registry's reference.
	_binding.Release();
	EXPECT_TRUE(registries::Entries(CLASSES).empty());
	EXPECT_EQ(ReadCounter(value), 16u);
}

TEST_F(RegistryTest, TheRegistryOfDataTypesAnswersTheHostsLookUp)
{
	DataType type = DataType::Adopt(standin::datatypes::MakeLoose("net.ostrid.test.registered"));
	const LiteralId id = LiteralId::Of("net.ostrid.test.registered");
	const auto lookUp = [&] {
		Result<const DataTypeObject*> found;
		hostif::DataTypeLib::GetDataType(&found, id);
		// The look-up's own reference is released at once. Reading the name afterwards relies on
		// the registry's reference keeping the type alive.
		DataType::Release(found.value);
		return found.IsOk() ? standin::datatypes::NameOf(found.value) : KindOf(found.error);
	};
	EXPECT_EQ(lookUp(), "net.ostrid.interface.unregistereddatatypeerror");

	const ObjectInstance* registry = DeclarationObject(hostif::decl::RegistryDataTypes::reference);
	ASSERT_NE(registry, nullptr);
	ASSERT_TRUE(InsertRegistryEntry(registry, id, hostif::DataTypeLib::GetDataTypeType(), type.Get()).IsOk());
	// Two references: the Adopt holder's and the one the insert takes.
	EXPECT_EQ(ReadCounter(type.Get()), 32u);
	EXPECT_EQ(lookUp(), "net.ostrid.test.registered");
	EXPECT_EQ(ReadCounter(type.Get()), 32u) << "the look-up's reference went back";

	// EraseEntry answers a null error word on success and gives back the registry's reference.
	ASSERT_EQ(hostif::Registry::EraseEntry(registry, id), nullptr);
	EXPECT_EQ(ReadCounter(type.Get()), 16u);
	EXPECT_EQ(lookUp(), "net.ostrid.interface.unregistereddatatypeerror");
}

// The host left the classes registry unresolved: both calls answer the shared unresolved error.
class UnresolvedRegistryTest : public RegistryTest
{
protected:
	// Set in the constructor, which gtest runs before SetUp, so the base class binds everything
	// except the classes registry.
	UnresolvedRegistryTest() { _options.leaveUnbound = {CLASSES}; }
};

TEST_F(UnresolvedRegistryTest, RegisteringAndRemovingAreTheUnresolvedError)
{
	const EntityHeader record = ClassRecord("net.ostrid.class.test.unresolved");
	EXPECT_EQ(KindOf(RegisterClassEntry(record, AsClass(NewObject("unresolved"))).error),
			  "net.ostrid.interface.unresolvederror");
	EXPECT_EQ(KindOf(UnregisterClassEntry(record).error), "net.ostrid.interface.unresolvederror");
}

// The class interface has no data type, so the first entry cannot build the entries' type.
class MissingClassTypeTest : public RegistryTest
{
protected:
	MissingClassTypeTest() { _options.leaveUnbound = {"net.ostrid.interface.class"}; }
};

TEST_F(MissingClassTypeTest, AClassIsNotRegisteredWithoutItsType)
{
	// An entry built by an earlier test keeps its persistent type; this one starts as at load.
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::CLASS_REFERENCE);
	// Clearing the cached entry makes registration build the class-reference type, which fails
	// while the class interface is unbound. The old value is restored at the end so later tests
	// keep it.
	const DataTypeObject* built = std::exchange(entry.object, nullptr);
	const ObjectInstance* value = NewObject("untyped");
	standin::console::Clear();
	EXPECT_EQ(KindOf(RegisterClassEntry(ClassRecord("net.ostrid.class.test.untyped"), AsClass(value)).error),
			  "net.ostrid.interface.unregistereddatatypeerror");
	// The failure reaches the caller only as the returned error; nothing is written to the
	// console.
	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_TRUE(registries::Entries(CLASSES).empty());
	// The refused registration keeps no reference.
	EXPECT_EQ(ReadCounter(value), 16u);
	entry.object = built;
}

} // namespace
