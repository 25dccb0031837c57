// Data types: counting, persistence, the core module's entries and the default type operations.
#include "ostrid/console.h"
#include "ostrid/datatype.h"
#include "ostrid/debugbreak.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"

#include "datatypes.h"
#include "hosttest.h"
#include "values.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
namespace types = standin::datatypes;

class DataTypeTest : public BoundTest
{
};

TEST_F(DataTypeTest, ReferencesCountBy16AndTheLastGoesBackToTheHost)
{
	const DataTypeObject* type = types::MakeLoose("net.ostrid.test.counted");
	ASSERT_NE(type, nullptr);
	const int unreferenced = types::UnreferencedCount();
	const auto live = standin::memory::Live();
	{
		DataType held = DataType::Adopt(type);
		DataType copy = held;
		EXPECT_EQ(ReadCounter(type), 32u);
		copy.Reset();
		EXPECT_EQ(ReadCounter(type), 16u);
		EXPECT_EQ(types::UnreferencedCount(), unreferenced);
	}
	EXPECT_EQ(types::UnreferencedCount(), unreferenced + 1);
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks - 1) << "the host freed it";
}

TEST_F(DataTypeTest, APersistentTypeIsNeitherCountedNorEverHandedBack)
{
	const DataTypeObject* type = types::Define("net.ostrid.test.persistent");
	EXPECT_EQ(DataType::MarkPersistent(type), type);
	EXPECT_NE(DataType::Flags(type) & (1ULL << 48), 0u);
	EXPECT_EQ(ReadCounter(type), PERSISTENT_COUNTER);
	const int unreferenced = types::UnreferencedCount();
	for (int i = 0; i < 3; ++i)
	{
		DataType reference(type);
		DataType::Release(type);
	}
	EXPECT_EQ(ReadCounter(type), PERSISTENT_COUNTER);
	EXPECT_EQ(types::UnreferencedCount(), unreferenced);
}

TEST_F(DataTypeTest, TheHostFindsTypesByIdentifier)
{
	const DataTypeObject* defined = types::Define("net.ostrid.test.found");
	const UInt64 counter = ReadCounter(defined);
	Result<const DataTypeObject*> found;
	hostif::DataTypeLib::GetDataType(&found, LiteralId::Of("net.ostrid.test.found"));
	EXPECT_TRUE(found.IsOk());
	EXPECT_EQ(found.value, defined);
	DataType held = DataType::Adopt(found.value);
	EXPECT_EQ(ReadCounter(defined), counter + 16) << "one reference for the caller";

	Result<const DataTypeObject*> missing;
	hostif::DataTypeLib::GetDataType(&missing, LiteralId::Of("net.ostrid.test.missing"));
	EXPECT_EQ(missing.value, nullptr);
	ASSERT_NE(missing.error, nullptr);
	EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(missing.error)),
			  "net.ostrid.interface.unregistereddatatypeerror");
}

struct EntryCase
{
	CORE_DATATYPE which;
	const char* type;
};

const EntryCase ENTRIES[] = {
	{CORE_DATATYPE::CLASS_REFERENCE, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_DELEGATE, "delegate<result<void>(pointer<net.ostrid.interface.class>)>"},
	{CORE_DATATYPE::FACTORY_REFERENCE, "strongreference<const<net.ostrid.interface.factory>>"},
	{CORE_DATATYPE::DATADICTIONARY_REFERENCE, "cowreference<net.ostrid.interface.datadictionary>"},
	{CORE_DATATYPE::DESCRIPTIONPROCESSOR_REFERENCE,
	 "strongreference<const<net.ostrid.interface.descriptionprocessor>>"},
	{CORE_DATATYPE::DIMENSION_REFERENCE, "strongreference<const<net.ostrid.interface.dimension>>"},
	{CORE_DATATYPE::FILEFORMAT_REFERENCE, "strongreference<const<net.ostrid.interface.fileformat>>"},
	{CORE_DATATYPE::FILEFORMATHANDLER_REFERENCE, "strongreference<const<net.ostrid.interface.fileformathandler>>"},
	{CORE_DATATYPE::IOHANDLER_REFERENCE, "strongreference<const<net.ostrid.interface.iohandler>>"},
	{CORE_DATATYPE::UNIT_REFERENCE, "strongreference<const<net.ostrid.interface.unit>>"},
	{CORE_DATATYPE::LOGGER_REFERENCE, "strongreference<net.ostrid.interface.logger>"},
	{CORE_DATATYPE::STRINGDECODING_REFERENCE, "strongreference<net.ostrid.interface.stringdecoding>"},
	{CORE_DATATYPE::STRINGENCODING_REFERENCE, "strongreference<net.ostrid.interface.stringencoding>"},
	{CORE_DATATYPE::PARAMETRIC_TYPE_TYPE, "parametrictype"},
};
static_assert(std::size(ENTRIES) == static_cast<std::size_t>(CORE_DATATYPE::COUNT));

TEST_F(DataTypeTest, EachCoreEntryBuildsItsTypeAndKeepsItPersistent)
{
	for (const EntryCase& c : ENTRIES)
	{
		const ModuleInitEntry& entry = CoreDataTypeEntry(c.which);
		ASSERT_NE(entry.object, nullptr) << c.type;
		EXPECT_EQ(types::NameOf(entry.object), c.type);
		EXPECT_TRUE(DataType::IsPersistent(entry.object)) << c.type;
		EXPECT_EQ(ReadCounter(entry.object), PERSISTENT_COUNTER) << c.type;
	}
	EXPECT_TRUE(standin::console::Lines().empty());
}

TEST_F(DataTypeTest, RunningAnEntryAgainKeepsItsTypeAndLeavesTheTypesItUsedAsTheyWere)
{
	const DataTypeObject* classType = static_cast<const DataTypeObject*>(hostif::Class::reference.dataType);
	ASSERT_NE(classType, nullptr);
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::CLASS_DELEGATE);
	const DataTypeObject* built = entry.object;
	const UInt64 classCounter = ReadCounter(classType);
	const UInt64 voidCounter = ReadCounter(hostif::DataTypeLib::GetVoidType());

	EXPECT_EQ(entry.Init(true, nullptr), nullptr);

	EXPECT_EQ(entry.object, built);
	EXPECT_TRUE(DataType::IsPersistent(entry.object));
	EXPECT_EQ(ReadCounter(entry.object), PERSISTENT_COUNTER);
	EXPECT_EQ(ReadCounter(classType), classCounter) << "intermediate references are released";
	EXPECT_EQ(ReadCounter(hostif::DataTypeLib::GetVoidType()), voidCounter);
}

TEST_F(DataTypeTest, TheModuleRecordListsTheEntriesWithTheFirstOneLast)
{
	std::vector<const ModuleInitEntry*> listed;
	for (const ModuleInitEntry* entry = g_coreModule.initEntries; entry != nullptr; entry = entry->next)
		listed.push_back(entry);
	ASSERT_EQ(listed.size(), static_cast<std::size_t>(CORE_DATATYPE::COUNT));
	EXPECT_EQ(listed.back(), &CoreDataTypeEntry(CORE_DATATYPE::CLASS_REFERENCE));
}

// The unit interface left unbound: its reference record has no data type.
class MissingInterfaceTypeTest : public BoundTest
{
protected:
	MissingInterfaceTypeTest() { _options.leaveUnbound = {"net.ostrid.interface.unit"}; }
};

TEST_F(MissingInterfaceTypeTest, AnInterfaceWithoutTypeIsTheUnregisteredErrorAndPrintsNothing)
{
	// The getter has run it; run it again, as the next getter would.
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::UNIT_REFERENCE);
	const ErrorWord error = entry.Init(true, nullptr);
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(error)),
			  "net.ostrid.interface.unregistereddatatypeerror");
	EXPECT_EQ(entry.object, nullptr);
	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_NE(CoreDataTypeEntry(CORE_DATATYPE::CLASS_REFERENCE).object, nullptr) << "other entries still build";
}

// The strong-reference parametric type unresolved: the wrapping step has the null-pointer error.
class MissingParametricTypeTest : public BoundTest
{
protected:
	MissingParametricTypeTest() { _options.leaveUnbound = {"net.ostrid.parametrictype.strongreference"}; }
};

TEST_F(MissingParametricTypeTest, AnUnresolvedParametricTypeIsTheNullPointerErrorReportedOnlyWhenAsked)
{
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::LOGGER_REFERENCE);
	standin::console::Clear();
	EXPECT_NE(entry.Init(true, nullptr), nullptr);
	EXPECT_EQ(entry.object, nullptr);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "Error while initializing data type: net.ostrid.interface.nullptrerror\n")
		<< "the error's own text, which the stand-in's errors give as their kind";

	standin::console::Clear();
	const ErrorWord error = entry.Init(false, nullptr);
	EXPECT_EQ(error, PrivateGetNullReturnError(NULL_RETURN_REASON::NULLPTR));
	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_NE(CoreDataTypeEntry(CORE_DATATYPE::DATADICTIONARY_REFERENCE).object, nullptr)
		<< "the other parametric types still serve";
}

// An entry whose build fails with the framework's own unresolved error, which has no class to ask.
TEST_F(DataTypeTest, AnErrorWithoutClassIsReportedAsNullptr)
{
	ModuleInitEntry entry{};
	entry.init = [](Result<const DataTypeObject*>* out, Bool, const void*) {
		*out = {};
		out->error = FrameworkUnresolvedError();
	};
	EXPECT_EQ(entry.Init(true, nullptr), FrameworkUnresolvedError());
	EXPECT_EQ(entry.object, nullptr);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "Error while initializing data type: nullptr\n");
}

int g_breaks = 0;
void CountBreak()
{
	++g_breaks;
}

class DefaultOperationsTest : public BoundTest
{
protected:
	void SetUp() override
	{
		BoundTest::SetUp();
		_previousHook = SetDebugBreakHook(&CountBreak);
		g_breaks = 0;
		_debugger = g_isDebuggerPresent;
		_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "", 0, ""); // the first report probes the debugger
		g_isDebuggerPresent = true;
		standin::console::Clear();
		_type = types::MakeLoose("net.ostrid.test.nooperations");
	}
	void TearDown() override
	{
		DataType::Release(_type);
		SetDebugBreakHook(_previousHook);
		g_isDebuggerPresent = _debugger;
		ResetConsoleForTesting();
		BoundTest::TearDown();
	}

	DebugBreakHook _previousHook = nullptr;
	Bool _debugger = false;
	const DataTypeObject* _type = nullptr;
};

TEST_F(DefaultOperationsTest, MissingOperationsStopAndAnswerNeutrally)
{
	namespace ops = DefaultTypeOperations;
	int value = 0;
	const DataTypeObject* t = _type;
	struct Case
	{
		const char* function;
		int line;
		std::function<Int()> call;
		Int answer;
	} cases[] = {
		{"Construct", 448, [&] { return ops::Construct(t, &value), Int{0}; }, 0},
		{"Destruct", 453, [&] { return ops::Destruct(t, &value), Int{0}; }, 0},
		{"MoveConstruct", 458, [&] { return ops::MoveConstruct(t, &value, &value), Int{0}; }, 0},
		{"IsEqual", 474, [&] { return Int{ops::IsEqual(t, &value, &value)}; }, 0},
		{"Compare", 480, [&] { return Int{static_cast<Int32>(ops::Compare(t, &value, &value))}; }, -2},
		{"GetHashCode", 486, [&] { return static_cast<Int>(ops::GetHashCode(t, &value)); }, 0},
	};
	for (const Case& c : cases)
	{
		standin::console::Clear();
		g_breaks = 0;
		EXPECT_EQ(c.call(), c.answer) << c.function;
		const std::string expected = std::string("CRITICAL: Stop: Function ") + c.function
									 + " not implemented by net.ostrid.test.nooperations.";
		const std::vector<std::string> lines = standin::console::Lines();
		ASSERT_EQ(lines.size(), 1u) << c.function;
		EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
		EXPECT_NE(lines[0].find("datatype.cpp(" + std::to_string(c.line) + ")"), std::string::npos) << lines[0];
		EXPECT_EQ(g_breaks, 1) << c.function;
	}
}

TEST_F(DefaultOperationsTest, WithoutATypeTheMessageNamesNullptr)
{
	g_isDebuggerPresent = false;
	EXPECT_EQ(DefaultTypeOperations::Compare(nullptr, nullptr, nullptr), COMPARERESULT::INCOMPARABLE);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "CRITICAL: Stop: Function Compare not implemented by nullptr. [datatype.cpp(480)]\n");
}

TEST_F(DefaultOperationsTest, CopyAndDescriptionFailWithTheNotImplementedErrorWithoutReport)
{
	int a = 1;
	int b = 2;
	struct Case
	{
		const char* message;
		std::function<ErrorWord()> fail;
	} cases[] = {
		{"Function CopyFrom not implemented by net.ostrid.test.nooperations.",
		 [&] { return DefaultTypeOperations::CopyFrom(_type, &a, &b); }},
		{"Function DescribeIO not implemented by net.ostrid.test.nooperations.",
		 [&] { return DefaultTypeOperations::DescribeIO(_type, &a); }},
	};
	// Each error is checked while it is still the thread's current one.
	for (const Case& c : cases)
	{
		const ErrorWord error = c.fail();
		ASSERT_NE(error, nullptr);
		EXPECT_EQ(standin::TextOf(hostif::virt::Error::GetMessage(static_cast<const ObjectInstance*>(error))),
				  c.message);
		const auto* object = static_cast<const ObjectInstance*>(error);
		EXPECT_EQ(standin::ErrorKindOf(object), "net.ostrid.interface.functionnotimplementederror");
		const SourceLocation* location = ErrorLocation(object);
		ASSERT_NE(location, nullptr);
		EXPECT_NE(location->file, nullptr) << "the failure carries its location";
	}
	EXPECT_EQ(a, 1);
	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_EQ(g_breaks, 0);
}

} // namespace
