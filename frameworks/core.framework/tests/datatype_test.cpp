// Data types: counting, persistence, the core module's entries, the default type operations, equality, conversions,
// typed values, text forms and the member layout check.
#include "ostrid/console.h"
#include "ostrid/datatype.h"
#include "ostrid/debugbreak.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"

#include "breakcounter.h"
#include "datatypes.h"
#include "hosttest.h"
#include "texts.h"
#include "values.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
using texts::Text;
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
		// Worked count: Adopt takes over the creation's reference (16) and the copy adds 16,
		// making 32; Reset takes it back to 16. Leaving the scope drops the last reference.
		DataType held = DataType::Adopt(type);
		DataType copy = held;
		EXPECT_EQ(ReadCounter(type), 32u);
		copy.Reset();
		EXPECT_EQ(ReadCounter(type), 16u);
		EXPECT_EQ(types::UnreferencedCount(), unreferenced);
	}
	// The last release raises the host's unreferenced count by one, and the host frees the type's
	// block.
	EXPECT_EQ(types::UnreferencedCount(), unreferenced + 1);
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks - 1) << "the host freed it";
}

TEST_F(DataTypeTest, APersistentTypeIsNeitherCountedNorEverHandedBack)
{
	const DataTypeObject* type = types::Define("net.ostrid.test.persistent");
	// MarkPersistent answers the pointer it was given and sets bit 48 of the flags; the counter
	// then reads PERSISTENT_COUNTER.
	EXPECT_EQ(DataType::MarkPersistent(type), type);
	EXPECT_NE(DataType::Flags(type) & (1ULL << 48), 0u);
	EXPECT_EQ(ReadCounter(type), PERSISTENT_COUNTER);
	const int unreferenced = types::UnreferencedCount();
	// Each pass takes and drops references. On a persistent type the counter stays fixed, and the
	// host never counts the type as unreferenced.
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
	// GetDataType hands out a new reference: the counter grows by 16, and Adopt lets the scope
	// release it.
	hostif::DataTypeLib::GetDataType(&found, LiteralId::Of("net.ostrid.test.found"));
	EXPECT_TRUE(found.IsOk());
	EXPECT_EQ(found.value, defined);
	DataType held = DataType::Adopt(found.value);
	EXPECT_EQ(ReadCounter(defined), counter + 16) << "one reference for the caller";

	Result<const DataTypeObject*> missing;
	// An identifier that nobody defined gives a null value together with the
	// unregistered-data-type error.
	hostif::DataTypeLib::GetDataType(&missing, LiteralId::Of("net.ostrid.test.missing"));
	EXPECT_EQ(missing.value, nullptr);
	ASSERT_NE(missing.error, nullptr);
	EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(missing.error)),
			  "net.ostrid.interface.unregistereddatatypeerror");
}

// Pairs a core entry with the name the host gives the type that entry builds.
struct EntryCase
{
	CORE_DATATYPE which;
	const char* type;
};

// In the order the module builds them.
const EntryCase ENTRIES[] = {
	{CORE_DATATYPE::CLASS_REFERENCE, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_REFERENCE_2, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_REFERENCE_3, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_REFERENCE_4, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_REFERENCE_5, "strongreference<const<net.ostrid.interface.class>>"},
	{CORE_DATATYPE::CLASS_DELEGATE, "delegate<result<void>(pointer<net.ostrid.interface.class>)>"},
	{CORE_DATATYPE::FACTORY_REFERENCE, "strongreference<const<net.ostrid.interface.factory>>"},
	{CORE_DATATYPE::FACTORY_REFERENCE_2, "strongreference<const<net.ostrid.interface.factory>>"},
	{CORE_DATATYPE::FACTORY_REFERENCE_3, "strongreference<const<net.ostrid.interface.factory>>"},
	{CORE_DATATYPE::FACTORY_REFERENCE_4, "strongreference<const<net.ostrid.interface.factory>>"},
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
// One row per entry: adding a value to CORE_DATATYPE without adding a row here fails to compile.
static_assert(std::size(ENTRIES) == static_cast<std::size_t>(CORE_DATATYPE::COUNT));

// The same flag bit that the persistence test checks.
constexpr UInt64 PERSISTENT_FLAG = 1ULL << 48;

TEST_F(DataTypeTest, EachCoreEntryBuildsItsTypeAndKeepsItPersistent)
{
	for (const EntryCase& c : ENTRIES)
	{
		// The entry comes back with its type built, named as listed, persistent, and with the
		// counter at 0x3ffffffffffffff0.
		const ModuleInitEntry& entry = CoreDataTypeEntry(c.which);
		ASSERT_NE(entry.object, nullptr) << c.type;
		EXPECT_EQ(types::NameOf(entry.object), c.type);
		EXPECT_NE(DataType::Flags(entry.object) & PERSISTENT_FLAG, 0u) << c.type;
		EXPECT_EQ(ReadCounter(entry.object), 0x3ffffffffffffff0u) << c.type;
	}
	// Building all twenty-one types prints nothing.
	EXPECT_TRUE(standin::console::Lines().empty());
}

TEST_F(DataTypeTest, RunningAnEntryAgainKeepsItsTypeAndLeavesTheTypesItUsedAsTheyWere)
{
	// The class interface's reference record carries the class type that the delegate entry is
	// built from.
	const DataTypeObject* classType = static_cast<const DataTypeObject*>(hostif::Class::reference.dataType);
	ASSERT_NE(classType, nullptr);
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::CLASS_DELEGATE);
	const DataTypeObject* built = entry.object;
	const UInt64 classCounter = ReadCounter(classType);
	const UInt64 voidCounter = ReadCounter(hostif::DataTypeLib::GetVoidType());

	// Running Init again answers no error and keeps the object built before.
	EXPECT_EQ(entry.Init(true, nullptr), nullptr);

	EXPECT_EQ(entry.object, built);
	EXPECT_NE(DataType::Flags(entry.object) & PERSISTENT_FLAG, 0u);
	EXPECT_EQ(ReadCounter(entry.object), 0x3ffffffffffffff0u);
	// The class and void types read as they did before, so any references taken while building
	// were given back.
	EXPECT_EQ(ReadCounter(classType), classCounter) << "intermediate references are released";
	EXPECT_EQ(ReadCounter(hostif::DataTypeLib::GetVoidType()), voidCounter);
}

// As the host reads them: the list at byte 112 of the core module's record, the entry built last first.
TEST_F(DataTypeTest, TheModuleRecordListsTheTwentyOneEntriesWithTheFirstOneLast)
{
	const void* head;
	// memcpy reads the pointer from its fixed place without assuming the record's alignment at
	// that byte.
	std::memcpy(&head, reinterpret_cast<const unsigned char*>(&g_coreModule) + 112, sizeof(head));
	std::vector<const ModuleInitEntry*> listed;
	// The bound stops the walk at 22 entries, so a list that loops or runs long fails the size
	// check below instead of hanging the test.
	for (auto* entry = static_cast<const ModuleInitEntry*>(head); entry != nullptr && listed.size() <= 21;
		 entry = entry->next)
		listed.push_back(entry);
	ASSERT_EQ(listed.size(), 21u);
	for (std::size_t i = 0; i < listed.size(); ++i)
	{
		// The list runs with the newest entry first, so position i holds the entry of row 20 - i.
		const EntryCase& c = ENTRIES[std::size(ENTRIES) - 1 - i];
		EXPECT_EQ(listed[i], &CoreDataTypeEntry(c.which)) << i << ": " << c.type;
		EXPECT_EQ(types::NameOf(listed[i]->object), c.type) << i;
	}
}

// The unit and class interfaces left unbound: their reference records have no data type.
class MissingInterfaceTypeTest : public BoundTest
{
protected:
	MissingInterfaceTypeTest() { _options.leaveUnbound = {"net.ostrid.interface.unit", "net.ostrid.interface.class"}; }
};

TEST_F(MissingInterfaceTypeTest, AnInterfaceWithoutTypeIsTheUnregisteredErrorAndPrintsNothing)
{
	// UNIT_REFERENCE needs the unit interface, and CLASS_REFERENCE_5 and CLASS_DELEGATE need the
	// class interface. Each is asked to report, yet this error prints nothing.
	for (const CORE_DATATYPE which :
		 {CORE_DATATYPE::UNIT_REFERENCE, CORE_DATATYPE::CLASS_REFERENCE_5, CORE_DATATYPE::CLASS_DELEGATE})
	{
		// The getter has run it; run it again, as the next getter would.
		ModuleInitEntry& entry = CoreDataTypeEntry(which);
		const ErrorWord error = entry.Init(true, nullptr);
		ASSERT_NE(error, nullptr) << static_cast<int>(which);
		EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(error)),
				  "net.ostrid.interface.unregistereddatatypeerror");
		// On failure the entry holds no object.
		EXPECT_EQ(entry.object, nullptr);
	}
	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_NE(CoreDataTypeEntry(CORE_DATATYPE::FACTORY_REFERENCE_4).object, nullptr) << "other entries still build";
}

// The strong-reference parametric type unresolved: the wrapping step has the null-pointer error.
class MissingParametricTypeTest : public BoundTest
{
protected:
	MissingParametricTypeTest() { _options.leaveUnbound = {"net.ostrid.parametrictype.strongreference"}; }
};

TEST_F(MissingParametricTypeTest, AnUnresolvedParametricTypeIsTheNullPointerErrorReportedOnlyWhenAsked)
{
	// According to the table above, the logger entry wraps its interface in the strongreference
	// parametric type, which is left unbound here.
	ModuleInitEntry& entry = CoreDataTypeEntry(CORE_DATATYPE::LOGGER_REFERENCE);
	standin::console::Clear();
	// Asked to report, the failure prints one line carrying the error's text.
	EXPECT_NE(entry.Init(true, nullptr), nullptr);
	EXPECT_EQ(entry.object, nullptr);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "Error while initializing data type: net.ostrid.interface.nullptrerror\n")
		<< "the error's own text, which the stand-in's errors give as their kind";

	standin::console::Clear();
	// Not asked to report, the same failure returns the shared null-return error for NULLPTR and
	// prints nothing.
	const ErrorWord error = entry.Init(false, nullptr);
	EXPECT_EQ(error, PrivateGetNullReturnError(NULL_RETURN_REASON::NULLPTR));
	EXPECT_TRUE(standin::console::Lines().empty());
	// The data dictionary entry uses the cowreference parametric type, which is still bound.
	EXPECT_NE(CoreDataTypeEntry(CORE_DATATYPE::DATADICTIONARY_REFERENCE).object, nullptr)
		<< "the other parametric types still serve";
}

// An entry whose build fails with the framework's own unresolved error, which has no class to ask.
TEST_F(DataTypeTest, AnErrorWithoutClassIsReportedAsNullptr)
{
	ModuleInitEntry entry{};
	// A hand-made entry whose init only fails; no other field of the entry is set.
	entry.init = [](Result<const DataTypeObject*>* out, Bool, const void*) {
		*out = {};
		out->error = FrameworkUnresolvedError();
	};
	// Init answers the same error that its init set.
	EXPECT_EQ(entry.Init(true, nullptr), FrameworkUnresolvedError());
	EXPECT_EQ(entry.object, nullptr);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	// An error without a class is named "nullptr" in the report.
	EXPECT_EQ(lines[0], "Error while initializing data type: nullptr\n");
}

using breakcounter::CountBreak;
using breakcounter::g_breaks;

// Reports as the console writes them: the first report has probed the debugger, which then reads as present (lines
// begin with the location, and breaks are counted) or absent (the location follows in brackets).
class ReportTest : public BoundTest
{
protected:
	// The flag that the test runs with; SetUp sets it only after the probe has run.
	explicit ReportTest(Bool debugger) : _debuggerDuringTest(debugger) {}

	void SetUp() override
	{
		BoundTest::SetUp();
		// Debug breaks go to CountBreak, which counts them in g_breaks; TearDown puts the previous
		// hook back.
		_previousHook = SetDebugBreakHook(&CountBreak);
		g_breaks = 0;
		_debugger = g_isDebuggerPresent;
		_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "", 0, ""); // the first report probes the debugger
		// Set after the probe, because the probe would otherwise overwrite it.
		g_isDebuggerPresent = _debuggerDuringTest;
		// Drops the probe report's output, so each test sees only its own lines.
		standin::console::Clear();
	}
	void TearDown() override
	{
		// Undoes SetUp: the hook comes back before the flag and the console are restored.
		SetDebugBreakHook(_previousHook);
		g_isDebuggerPresent = _debugger;
		ResetConsoleForTesting();
		BoundTest::TearDown();
	}

	Bool _debuggerDuringTest;
	DebugBreakHook _previousHook = nullptr;
	Bool _debugger = false;
};

class DefaultOperationsTest : public ReportTest
{
protected:
	// With the debugger flag set, lines begin with the location, and each stop counts a break.
	DefaultOperationsTest() : ReportTest(true) {}
	void SetUp() override
	{
		ReportTest::SetUp();
		// A type without an operations table, so each call below reaches the default operation;
		// TearDown releases it.
		_type = types::MakeLoose("net.ostrid.test.nooperations");
	}
	void TearDown() override
	{
		DataType::Release(_type);
		ReportTest::TearDown();
	}

	const DataTypeObject* _type = nullptr;
};

TEST_F(DefaultOperationsTest, MissingOperationsStopAndAnswerNeutrally)
{
	namespace ops = DefaultTypeOperations;
	int value = 0;
	const DataTypeObject* t = _type;
	// The void operations answer 0 through the comma operator, so every row has the same call
	// shape. Compare's neutral result, read as an Int32, is -2.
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
		// find is used rather than equality, because with the debugger flag the line starts with
		// the path in front of datatype.cpp.
		EXPECT_NE(lines[0].find("datatype.cpp(" + std::to_string(c.line) + ")"), std::string::npos) << lines[0];
		// Each missing operation stops exactly once.
		EXPECT_EQ(g_breaks, 1) << c.function;
	}
}

TEST_F(DefaultOperationsTest, WithoutATypeTheMessageNamesNullptr)
{
	// Without a debugger the line ends in the bracketed location, so it can be compared whole.
	g_isDebuggerPresent = false;
	// With all three arguments null the answer is still INCOMPARABLE, and the message names
	// nullptr for the type.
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
	// The failed CopyFrom left the destination as it was.
	EXPECT_EQ(a, 1);
	EXPECT_TRUE(standin::console::Lines().empty());
	// These two operations fail by returning an error: no line is printed and no break is counted.
	EXPECT_EQ(g_breaks, 0);
}

// ---- value types of the tests ----

// What the test types' operations did.
struct Counts
{
	// How many times each operation of the test types ran; TypedValueTest::SetUp resets the
	// counts.
	int constructed = 0;
	int destructed = 0;
	int copied = 0;
	int moved = 0;
};
Counts g_counts;
// When set, Copy fails before writing anything.
Bool g_failCopy = false;

// Operations over values of T, whose first Int64 is what they compare and print.
template <typename T>
struct Operations
{
	// Values are read through their first Int64, which both Small and Large start with.
	static Int64 First(const void* value) { return *static_cast<const Int64*>(value); }
	// Placement new with value-initialization, so a fresh value's first word is 0.
	static void Construct(const DataTypeObject*, void* value)
	{
		::new (value) T{};
		++g_counts.constructed;
	}
	static void Destruct(const DataTypeObject*, void* value)
	{
		static_cast<T*>(value)->~T();
		++g_counts.destructed;
	}
	static void Move(const DataTypeObject*, void* destination, void* source)
	{
		::new (destination) T(std::move(*static_cast<T*>(source)));
		++g_counts.moved;
	}
	static ErrorWord Copy(const DataTypeObject*, void* destination, const void* source)
	{
		// Sets ILLEGAL_STATE as the current error and returns it, leaving the destination
		// untouched and no copy counted.
		if (g_failCopy)
			return SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::ILLEGAL_STATE);
		*static_cast<T*>(destination) = *static_cast<const T*>(source);
		++g_counts.copied;
		return nullptr;
	}
	static COMPARERESULT Compare(const DataTypeObject*, const void* a, const void* b)
	{
		return First(a) < First(b) ? COMPARERESULT::LESS
								   : (First(a) > First(b) ? COMPARERESULT::GREATER : COMPARERESULT::EQUAL);
	}
	static void Text(Result<StringObject*>* out, const DataTypeObject*, const void* value,
					 const FormatStatement* formatStatement)
	{
		*out = {};
		// Detach passes the string object's reference to out.
		out->value = ToString(First(value), formatStatement).Detach();
	}
	static constexpr DataTypeOperations TABLE = {&Construct, &Destruct, &Move,    &Copy, nullptr,
												 &Compare,   nullptr,    nullptr, &Text};
};
using Small = Int64;
using Large = std::array<Int64, 4>;

// By default the shape describes a type of the given size with no operations, flags, base or full
// name.
types::TypeShape Shape(Int size, const DataTypeOperations* operations = nullptr, UInt64 flags = 0,
					   const DataTypeObject* base = nullptr, std::string fullName = {})
{
	types::TypeShape shape;
	shape.size = size;
	shape.operations = operations;
	shape.flags = flags;
	shape.base = base;
	shape.fullName = std::move(fullName);
	return shape;
}

const DataTypeObject* SmallType()
{
	// Defining the same name again answers the same descriptor, which lets tests compare a value's
	// type with SmallType().
	return types::Define("net.ostrid.test.small", Shape(sizeof(Small), &Operations<Small>::TABLE));
}

const DataTypeObject* LargeType()
{
	return types::Define("net.ostrid.test.large", Shape(sizeof(Large), &Operations<Large>::TABLE));
}

Int64& FirstOf(TypedValue& value)
{
	// Holds only for a value whose type's layout starts with an Int64.
	return *static_cast<Int64*>(value.Get());
}

// Makes the value one of the type whose first word is `first`.
void Hold(TypedValue& value, const DataTypeObject* type, Int64 first)
{
	// An ASSERT failure returns from Hold only and skips the write; the calling test goes on and
	// fails its later checks.
	ASSERT_TRUE(value.Init(type).IsOk());
	FirstOf(value) = first;
}

// An error as "kind: message", or "ok".
std::string Outcome(ErrorWord error)
{
	if (error == nullptr)
		return "ok";
	const auto* object = static_cast<const ObjectInstance*>(error);
	const StringObject* message = hostif::virt::Error::GetMessage(object);
	// Without a message, only the kind remains.
	return standin::ErrorKindOf(object) + (message != nullptr ? ": " + standin::TextOf(message) : std::string());
}

// A conversion that adds a fixed amount to the source; it counts the callables alive.
struct AddOffset
{
	// The number of live callables, counting moved-from ones until they are destroyed.
	static int live;
	Int64 offset;

	explicit AddOffset(Int64 amount) : offset(amount) { ++live; }
	// A moved-from callable adds nothing that a test would take for its own amount.
	AddOffset(AddOffset&& other) noexcept : offset(std::exchange(other.offset, -1000000)) { ++live; }
	// Copying is deleted, so a delegate can only take the callable by move.
	AddOffset(const AddOffset&) = delete;
	~AddOffset() { --live; }

	Result<void> operator()(void* destination, const void* source, const DataTypeObject*) const
	{
		*static_cast<Int64*>(destination) = *static_cast<const Int64*>(source) + offset;
		return {};
	}
};
int AddOffset::live = 0;

// ---- the edges ----

class DataTypeEdgeTest : public ReportTest
{
protected:
	// Without the debugger flag, lines end in the bracketed location.
	DataTypeEdgeTest() : ReportTest(false) {}
	void SetUp() override
	{
		ReportTest::SetUp();
		const auto shape = Shape(sizeof(Small), &Operations<Small>::TABLE);
		_meters = DataType::Adopt(types::MakeLoose("net.ostrid.test.edge.meters", shape));
		_feet = DataType::Adopt(types::MakeLoose("net.ostrid.test.edge.feet", shape));
		_unrelated = DataType::Adopt(types::MakeLoose("net.ostrid.test.edge.unrelated", shape));
		// The same size as the other three types, but with no operations.
		_bare = DataType::Adopt(types::MakeLoose("net.ostrid.test.edge.bare", Shape(sizeof(Small))));
	}
	void TearDown() override
	{
		for (DataType* type : {&_meters, &_feet, &_unrelated, &_bare})
			type->Reset();
		ReportTest::TearDown();
	}

	DataType _meters;
	DataType _feet;
	DataType _unrelated;
	DataType _bare;
};

const char* CompareName(COMPARERESULT result)
{
	switch (result)
	{
		case COMPARERESULT::LESS: return "LESS";
		case COMPARERESULT::EQUAL: return "EQUAL";
		case COMPARERESULT::GREATER: return "GREATER";
		case COMPARERESULT::INCOMPARABLE: return "INCOMPARABLE";
	}
	return "?";
}

TEST_F(DataTypeEdgeTest, EachEdgeAnswersAndPrintsAsTheTypesSay)
{
	ASSERT_TRUE(RegisterConversion(_meters.Get(), _feet.Get(), 1, ConversionDelegate::Of(AddOffset(1000))).IsOk());
	// Two conversions from feet to meters: the first with flags 1 and offset 1000, the second with
	// flags 2 and offset 2000.
	ASSERT_TRUE(RegisterConversion(_meters.Get(), _feet.Get(), 2, ConversionDelegate::Of(AddOffset(2000))).IsOk());
	const auto convert = [](const DataType& to, const DataType& from, Int32 flags) {
		Int64 destination = 0;
		const Int64 source = 42;
		// The source is 42, so the destination shows what the chosen conversion added.
		const ErrorWord error = ConvertTypedValue(&destination, to.Get(), &source, from.Get(), flags).error;
		return Outcome(error) + (error == nullptr ? " " + std::to_string(destination) : std::string());
	};
	// For the flags row: the call's flags 1 share a bit with the first entry's flags 1, so that
	// entry is skipped, and the entry with flags 2 adds 2000, giving 2042.
	struct Edge
	{
		const char* edge;
		std::function<std::string()> observe;
		std::string expected; // the answer, then what the console printed
	} edges[] = {
		{"values of a type without a Compare operation",
		 [&] {
			 const TypedStorage::Word a = nullptr;
			 const TypedStorage::Word b = nullptr;
			 return std::string(CompareName(TypedStorage::Compare(_bare.Get(), a, b)));
		 },
		 "INCOMPARABLE\nCRITICAL: Stop: Function Compare not implemented by net.ostrid.test.edge.bare. "
		 "[datatype.cpp(480)]\n"},
		{"identical types", [&] { return convert(_meters, _meters, 0); }, "ok 42"},
		{"unrelated types without a conversion", [&] { return convert(_meters, _unrelated, 0); },
		 "net.ostrid.interface.unsupportedargumenterror: No known conversion from net.ostrid.test.edge.unrelated to "
		 "net.ostrid.test.edge.meters."},
		{"a conversion whose flags meet the call's", [&] { return convert(_meters, _feet, 1); }, "ok 2042"},
		{"a typed pointer without value", [&] { return Text(TypedPointer{_meters.Get(), nullptr}.ToString()); },
		 "net.ostrid.test.edge.meters"},
		{"a typed pointer without type and value", [&] { return Text(TypedPointer{}.ToString()); }, "null"},
		{"an entry failing with the unregistered-data-type error, asked to report",
		 [&] {
			 // A hand-made entry whose init sets the unregistered-data-type error as the current
			 // error; asked to report, it still prints nothing.
			 ModuleInitEntry entry{};
			 entry.init = [](Result<const DataTypeObject*>* out, Bool, const void*) {
				 *out = {};
				 out->error = hostif::System::SetCurrentErrorShared(
					 DeclarationObject(hostif::decl::ErrorUnregisteredDataType::reference));
			 };
			 return Outcome(entry.Init(true, nullptr));
		 },
		 "net.ostrid.interface.unregistereddatatypeerror"},
	};
	for (const Edge& e : edges)
	{
		standin::console::Clear();
		std::string observed = e.observe();
		for (const std::string& line : standin::console::Lines())
			observed += "\n" + line;
		// Each expected string is the answer followed by each console line, each line after a
		// newline.
		EXPECT_EQ(observed, e.expected) << e.edge;
	}
	// The two registered callables live on with _meters until TearDown releases it.
	EXPECT_EQ(AddOffset::live, 2);
}

// ---- equality ----

TEST_F(DataTypeTest, TypesAreEqualThroughAliasesIdentifiersAndPointerTargets)
{
	// Defines an 8-byte type with the given flags and base and no operations.
	const auto define = [](const char* name, UInt64 flags = 0, const DataTypeObject* base = nullptr) {
		return types::Define(name, Shape(8, nullptr, flags, base));
	};
	const DataTypeObject* plain = define("net.ostrid.test.eq.plain");
	const DataTypeObject* other = define("net.ostrid.test.eq.other");
	const DataTypeObject* alias = define("net.ostrid.test.eq.alias", DATATYPE_ALIAS, plain);
	const DataTypeObject* aliasOfAlias = define("net.ostrid.test.eq.aliasofalias", DATATYPE_ALIAS, alias);
	const DataTypeObject* any = define("net.ostrid.test.eq.any", DATATYPE_MATCHES_ANY);
	const DataTypeObject* base = define("net.ostrid.test.eq.base");
	const DataTypeObject* derived = define("net.ostrid.test.eq.derived", 0, base);
	const DataTypeObject* toBase = define("net.ostrid.test.eq.pointer.base", DATATYPE_POINTER_LIKE, base);
	const DataTypeObject* toDerived = define("net.ostrid.test.eq.pointer.derived", DATATYPE_POINTER_LIKE, derived);
	const DataTypeObject* toOther = define("net.ostrid.test.eq.pointer.other", DATATYPE_POINTER_LIKE, other);
	const DataTypeObject* notPointer = define("net.ostrid.test.eq.notpointer", 0, derived);
	// Two descriptors of one identifier; and two identifiers of one length and hash, so one word.
	static_assert(IdWordOf("net.ostrid.test.eq.Aa") == IdWordOf("net.ostrid.test.eq.BB"));
	// DATATYPE_EQUAL_BY_ID lets two descriptors match by identifier; the unflagged descriptor
	// below does not have it.
	const auto byId = Shape(8, nullptr, DATATYPE_EQUAL_BY_ID);
	DataType sameId = DataType::Adopt(types::MakeLoose("net.ostrid.test.eq.byid", byId));
	DataType sameIdAgain = DataType::Adopt(types::MakeLoose("net.ostrid.test.eq.byid", byId));
	DataType sameIdUnflagged = DataType::Adopt(types::MakeLoose("net.ostrid.test.eq.byid", Shape(8)));
	DataType oneWord = DataType::Adopt(types::MakeLoose("net.ostrid.test.eq.Aa", byId));
	DataType oneWordAgain = DataType::Adopt(types::MakeLoose("net.ostrid.test.eq.BB", byId));

	struct Case
	{
		const char* what;
		const DataTypeObject* a;
		const DataTypeObject* b;
		Bool equal;
	} cases[] = {
		{"one descriptor", plain, plain, true},
		{"two types", plain, other, false},
		{"a type and none", plain, nullptr, false},
		{"none and a type", nullptr, plain, false},
		{"an alias and its base", alias, plain, true},
		{"a base and its alias", plain, alias, true},
		{"an alias of an alias and the base", aliasOfAlias, plain, true},
		{"an alias and another type", alias, other, false},
		{"the type matching any, first", any, plain, true},
		{"the type matching any, second", plain, any, false},
		{"one identifier, both flagged", sameId.Get(), sameIdAgain.Get(), true},
		{"one identifier, one flagged", sameId.Get(), sameIdUnflagged.Get(), false},
		{"one identifier word of two texts", oneWord.Get(), oneWordAgain.Get(), false},
		{"pointers to a base and to a derived type", toBase, toDerived, true},
		{"pointers to a derived type and to its base", toDerived, toBase, true},
		{"pointers to unrelated types", toBase, toOther, false},
		{"a pointer and a type with the same base", toBase, notPointer, false},
	};
	// Rules read from the table: aliases resolve through any depth and on either side. The
	// matches-any type equals another only as the first argument. By-identifier equality needs
	// both descriptors flagged and the same text, not just the same word. Pointer-like types match
	// when one target derives from the other, in either order. A pointer-like type never equals a
	// plain type with the same base.
	for (const Case& c : cases)
		EXPECT_EQ(IsSameType(c.a, c.b), c.equal) << c.what;
}

// ---- member description and layout ----

class MemberLayoutTest : public ReportTest
{
protected:
	// With the debugger flag set, lines begin with the source path, and each stop counts a break.
	MemberLayoutTest() : ReportTest(true) {}
};

// The member table's record as the host's tuple factory makes it from the framework's description.
DataType DescribedTuple()
{
	MemberList members;
	// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
	// DataType; after a failure the test goes on with a null type.
	EXPECT_TRUE(DescribeTupleMember(members).IsOk());
	Result<const DataTypeObject*> made;
	CreateDataType(&made, types::TupleFactory(), members);
	EXPECT_TRUE(made.IsOk());
	return DataType::Adopt(made.value);
}

std::string IdText(const InternedId& id)
{
	// A null character pointer reads as the empty text.
	return std::string(id.Get().characters != nullptr ? id.Get().characters : "", id.Get().Length());
}

TEST_F(MemberLayoutTest, TheMemberRecordIsATupleOfItsTypeThenItsName)
{
	MemberList members;
	ASSERT_TRUE(DescribeTupleMember(members).IsOk());
	ASSERT_EQ(members.GetCount(), 2);
	EXPECT_EQ(IdText(members[0].name), "type");
	EXPECT_EQ(members[0].offset, 0);
	EXPECT_EQ(members[0].type.Get(), hostif::DataTypeLib::GetDataTypeType());
	EXPECT_EQ(IdText(members[1].name), "name");
	// The name member follows the 8-byte type member.
	EXPECT_EQ(members[1].offset, 8);
	EXPECT_EQ(types::NameOf(members[1].type.Get()), "net.ostrid.datatype.internedid");

	const DataType tuple = DescribedTuple();
	EXPECT_EQ(types::NameOf(tuple.Get()), "tuple<datatype type,net.ostrid.datatype.internedid name>");
	// Two 8-byte members make 16 bytes.
	EXPECT_EQ(DescriptorOf(tuple.Get()).size, 16);
}

TEST_F(MemberLayoutTest, EachMemberPlacedOrTypedOtherwiseIsReportedAndStops)
{
	const DataType tuple = DescribedTuple();
	const std::string type = types::NameOf(tuple.Get());
	const auto line = [](int number, const std::string& text) {
		return std::string("frameworks/core.framework/source/ostrid/datatype.cpp(") + std::to_string(number)
			   + "): CRITICAL: " + text + "\n";
	};
	const DataTypeObject* internedId = types::Find("net.ostrid.datatype.internedid");
	const DataTypeObject* const framework[] = {hostif::DataTypeLib::GetDataTypeType(), internedId};
	// Both members typed as the interned id, so the type member does not match.
	const DataTypeObject* const namesOnly[] = {internedId, internedId};
	// The offsets and types stand for the framework's side; a null types array leaves the types
	// unchecked. An offset list shorter than the host's member list reports the missing member as
	// an offset mismatch.
	struct Case
	{
		const char* what;
		std::vector<Int> offsets;
		const DataTypeObject* const* types;
		std::vector<std::string> lines;
	} cases[] = {
		{"the framework's own layout", {0, 8}, framework, {}},
		{"a member placed elsewhere", {0, 12}, nullptr,
		 {line(169, "Offset mismatch of member name of " + type + "."), line(170, "Stop")}},
		{"a member the framework lacks", {0}, nullptr,
		 {line(169, "Offset mismatch of member name of " + type + "."), line(170, "Stop")}},
		{"a member of another type", {0, 8}, namesOnly,
		 {line(174, "Type mismatch of member type of " + type + "."), line(175, "Stop")}},
	};
	for (const Case& c : cases)
	{
		standin::console::Clear();
		g_breaks = 0;
		FrameworkTypeRecord record;
		// Each mismatch prints its critical line and then a Stop line, and a break is counted
		// after each line.
		CheckMemberLayout(record, tuple.Get(), c.offsets.data(), static_cast<Int>(c.offsets.size()), c.types);
		EXPECT_EQ(standin::console::Lines(), c.lines) << c.what;
		EXPECT_EQ(g_breaks, static_cast<int>(c.lines.size())) << c.what << ": a break after each line";
		// Even after a mismatch, the record takes the host type, its size of 16 and its two-member
		// table.
		EXPECT_EQ(record.hostType.Get(), tuple.Get()) << c.what;
		EXPECT_EQ(record.size, 16) << c.what;
		ASSERT_NE(record.members.Get(), nullptr) << c.what;
		EXPECT_EQ(record.members.Get()->count, 2) << c.what;
	}
}

// The host lets go of its descriptor first; the record's reference to the member table is then the last, and its
// release ends the members' references too (the host's leak check sees them all back).
TEST_F(MemberLayoutTest, TheRecordKeepsTheMemberTableAfterTheHostLetsGo)
{
	FrameworkTypeRecord record;
	{
		DataType tuple = DescribedTuple();
		const Int offsets[] = {0, 8};
		CheckMemberLayout(record, tuple.Get(), offsets, 2);
		// The record drops its host type too, so after the scope only the record's reference to
		// the member table is left.
		record.hostType.Reset();
	}
	ASSERT_NE(record.members.Get(), nullptr);
	// 16 means one reference, the record's.
	EXPECT_EQ(ReadCounter(record.members.Get()), 16u);
	// Reading the stored name shows that the table is still readable.
	EXPECT_EQ(IdText(*reinterpret_cast<const InternedId*>(&record.members.Get()->Members()[1].name)), "name");
	// Releasing this last reference frees the table together with its members' references.
	record.members.Reset();
	EXPECT_TRUE(standin::console::Lines().empty());
}

// ---- typed values ----

class TypedValueTest : public DataTypeTest
{
protected:
	void SetUp() override
	{
		DataTypeTest::SetUp();
		// g_counts and g_failCopy are globals, so each test starts them clean.
		g_counts = {};
		g_failCopy = false;
	}
	void TearDown() override
	{
		g_failCopy = false;
		DataTypeTest::TearDown();
	}
};

TEST_F(TypedValueTest, SmallValuesLieInTheWordAndLargeOnesInAHostBlock)
{
	struct Case
	{
		const char* what;
		const DataTypeObject* type;
		Bool inWord;
	} cases[] = {{"8 bytes", SmallType(), true}, {"32 bytes", LargeType(), false}};
	for (const Case& c : cases)
	{
		g_counts = {};
		const auto live = standin::memory::Live();
		{
			TypedValue a;
			ASSERT_TRUE(a.Init(c.type).IsOk()) << c.what;
			EXPECT_EQ(g_counts.constructed, 1) << c.what;
			const auto* word = reinterpret_cast<const UChar*>(&a);
			// "In the word" means the value's address lies inside the TypedValue object itself.
			const Bool inside = a.Get() >= word && a.Get() < word + sizeof(a);
			EXPECT_EQ(inside, c.inWord) << c.what;
			EXPECT_EQ(standin::memory::Live().blocks, live.blocks + (c.inWord ? 0 : 1)) << c.what;
			if (!c.inWord)
			{
				// A large value gets a host block of exactly its 32 bytes.
				EXPECT_EQ(standin::memory::SizeOf(a.Get()), 32) << c.what;
			}
			FirstOf(a) = 7;

			TypedValue b;
			// Copying into an empty value constructs a value first and then copies into it.
			ASSERT_TRUE(b.CopyFrom(a).IsOk()) << c.what;
			EXPECT_EQ(FirstOf(b), 7) << c.what;
			EXPECT_EQ(b.Compare(a), COMPARERESULT::EQUAL) << c.what;
			FirstOf(b) = 9;
			EXPECT_EQ(a.Compare(b), COMPARERESULT::LESS) << c.what;
			EXPECT_EQ(b.Compare(a), COMPARERESULT::GREATER) << c.what;
			// Copying into a value of the same type copies over it without constructing, so the
			// constructed count stays at 2.
			ASSERT_TRUE(b.CopyFrom(a).IsOk()) << c.what;
			EXPECT_EQ(FirstOf(b), 7) << c.what;
			EXPECT_EQ(g_counts.constructed, 2) << c.what << ": a value of the same type is copied over";
			EXPECT_EQ(g_counts.copied, 2) << c.what;

			const void* before = a.Get();
			const int moved = g_counts.moved;
			// A value held in a block moves by handing the block over, with no Move call. A value
			// held in the word is moved with one Move call. Either way the source is left without
			// a type.
			TypedValue m(std::move(a));
			EXPECT_EQ(a.GetType(), nullptr) << c.what;
			EXPECT_EQ(m.Get() == before, !c.inWord) << c.what << ": a block changes hands";
			EXPECT_EQ(g_counts.moved - moved, c.inWord ? 1 : 0) << c.what;
			EXPECT_EQ(FirstOf(m), 7) << c.what;
			FirstOf(m) = 5;
			b = std::move(m);
			EXPECT_EQ(FirstOf(b), 5) << c.what;
			EXPECT_EQ(m.GetType(), nullptr) << c.what;

			TypedValue other;
			ASSERT_TRUE(other.Init(c.inWord ? LargeType() : SmallType()).IsOk());
			// Values of different types are incomparable, and two empty values compare equal.
			EXPECT_EQ(b.Compare(other), COMPARERESULT::INCOMPARABLE) << c.what;
			EXPECT_EQ(TypedValue().Compare(TypedValue()), COMPARERESULT::EQUAL) << c.what;
		}
		// Every value that was constructed or moved into is destructed once.
		EXPECT_EQ(g_counts.destructed, g_counts.constructed + g_counts.moved) << c.what << ": every value ended once";
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << c.what;
	}
}

TEST_F(TypedValueTest, AFailedCopyLeavesTheValueAsItWas)
{
	TypedValue large;
	Hold(large, LargeType(), 7);
	TypedValue small;
	Hold(small, SmallType(), 3);
	TypedValue sameType;
	Hold(sameType, LargeType(), 4);
	const auto live = standin::memory::Live();
	const int destructed = g_counts.destructed;

	g_failCopy = true;
	// small holds another type, so the copy first builds a fresh large value. The failure leaves
	// small with its own type and the value 3.
	const Result<void> intoFresh = small.CopyFrom(large);
	EXPECT_EQ(Outcome(intoFresh.error), "net.ostrid.interface.illegalstateerror") << "the type's own error";
	EXPECT_EQ(small.GetType(), SmallType());
	EXPECT_EQ(FirstOf(small), 3);
	// Over a value of the same type the copy writes in place, and the failure leaves 4.
	const Result<void> over = sameType.CopyFrom(large);
	EXPECT_EQ(Outcome(over.error), "net.ostrid.interface.illegalstateerror");
	EXPECT_EQ(FirstOf(sameType), 4);
	standin::ClearCurrentErrors();
	// The block and the value made for the failed copy into small are both gone: one destruction
	// and no block left over.
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "the fresh block went";
	EXPECT_EQ(g_counts.destructed - destructed, 1) << "the fresh value ended";
}

// Runs the attempt with the n-th allocation failing, n = 1, 2, ... until it succeeds. Every failure is the
// out-of-memory error, leaves what `state` describes as it was and no block behind.
void FailEachAllocationInTurn(const char* what, const std::function<Result<void>()>& attempt,
							  const std::function<std::string()>& state)
{
	// n starts at 1 and grows until the attempt succeeds. FailAllocation(0) turns failing off
	// before any check runs.
	for (Int n = 1;; ++n)
	{
		standin::ClearCurrentErrors();
		const std::string before = state();
		const auto live = standin::memory::Live();
		standin::memory::FailAllocation(n);
		const Result<void> result = attempt();
		standin::memory::FailAllocation(0);
		if (result.IsOk())
		{
			// Succeeding at the first n would mean the path never allocated, and that counts as a
			// failure of the test.
			EXPECT_GT(n, 1) << what << ": the path allocates";
			return;
		}
		EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(result.error)),
				  "net.ostrid.interface.outofmemoryerror")
			<< what << ", allocation " << n;
		standin::ClearCurrentErrors();
		EXPECT_EQ(state(), before) << what << ", allocation " << n;
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << what << ", allocation " << n;
		// The bound stops a path that never succeeds from looping forever.
		ASSERT_LT(n, 20) << what;
	}
}

TEST_F(TypedValueTest, EveryAllocationFailedInTurnIsOutOfMemoryAndChangesNothing)
{
	TypedValue value;
	Hold(value, SmallType(), 5);
	TypedValue large;
	Hold(large, LargeType(), 7);
	// The state is the value's type name followed by its first word.
	const auto valueState = [&] { return types::NameOf(value.GetType()) + " " + std::to_string(FirstOf(value)); };
	DataType destination = DataType::Adopt(types::MakeLoose("net.ostrid.test.oom.destination", Shape(8)));
	const auto conversions = [&] { return std::to_string(types::ConversionCount(destination.Get())); };
	// Each registration attempt makes its own delegate; a failed one must still hold its callable.
	const auto registerOne = [&] {
		ConversionDelegate delegate = ConversionDelegate::Of(AddOffset(1));
		const Result<void> registered = RegisterConversion(destination.Get(), SmallType(), 0, std::move(delegate));
		if (registered.IsError())
		{
			Int64 converted = 0;
			const Int64 source = 41;
			// The delegate still holds AddOffset(1), so 41 becomes 42.
			EXPECT_EQ(delegate.invoke(delegate.callable, &converted, &source, SmallType()), nullptr);
			EXPECT_EQ(converted, 42) << "the delegate stays with the caller";
		}
		return registered;
	};
	MemberList members;

	// Initializing to the large type fails at each allocation and must leave the small value 5 as
	// it was.
	FailEachAllocationInTurn("a large value", [&] { return value.Init(LargeType()); }, valueState);
	ASSERT_TRUE(value.Init(SmallType()).IsOk());
	FailEachAllocationInTurn("a copy of a large value", [&] { return value.CopyFrom(large); }, valueState);
	FailEachAllocationInTurn("the first conversion", registerOne, conversions);
	// Fills the list to 16 conversions, so the next registration is the one that grows the list.
	while (types::ConversionCount(destination.Get()) < 16)
		ASSERT_TRUE(registerOne().IsOk());
	FailEachAllocationInTurn("a conversion that grows the list", registerOne, conversions);
	FailEachAllocationInTurn("the member description", [&] { return DescribeTupleMember(members); },
							 [&] { return std::to_string(members.GetCount()); });
	// The tuple attempt has no state beyond the blocks that the helper counts.
	FailEachAllocationInTurn(
		"a tuple made by the host",
		[&] {
			Result<const DataTypeObject*> made;
			CreateDataType(&made, types::TupleFactory(), members);
			DataType::Release(made.value);
			return Result<void>{made.error};
		},
		[] { return std::string(); });
	// 17 callables: one from the first registration, fifteen more to reach 16, and one from the
	// registration that grew the list. Each failed attempt destroyed its own callable.
	EXPECT_EQ(AddOffset::live, 17);
	destination.Reset();
	// Releasing the type destroys all 17 callables.
	EXPECT_EQ(AddOffset::live, 0) << "the host destroyed the list through the managers";
}

// ---- conversions ----

class ConversionTest : public DataTypeTest
{
protected:
	void SetUp() override
	{
		DataTypeTest::SetUp();
		const auto shape = Shape(sizeof(Small), &Operations<Small>::TABLE);
		_meters = DataType::Adopt(types::MakeLoose("net.ostrid.test.meters", shape));
		_feet = DataType::Adopt(types::MakeLoose("net.ostrid.test.feet", shape));
	}
	void TearDown() override
	{
		_meters.Reset();
		_feet.Reset();
		// Checked after both types are released, because releasing them destroys their conversion
		// lists.
		EXPECT_EQ(AddOffset::live, 0) << "every callable destroyed with its list";
		DataTypeTest::TearDown();
	}

	Int64 Convert(const DataTypeObject* to, const DataTypeObject* from, Int32 flags, std::string* outcome = nullptr)
	{
		// -1 marks a destination that no conversion wrote.
		Int64 destination = -1;
		const Int64 source = 42;
		const ErrorWord error = ConvertTypedValue(&destination, to, &source, from, flags).error;
		if (outcome != nullptr)
			*outcome = Outcome(error);
		return destination;
	}

	DataType _meters;
	DataType _feet;
};

TEST_F(ConversionTest, EntriesKeepTheirCallablesWhileTheListGrowsAndGoWithTheType)
{
	// Entry i has flags 1 << i and adds 1000 + i.
	for (Int32 i = 0; i < 20; ++i)
		ASSERT_TRUE(
			RegisterConversion(_meters.Get(), _feet.Get(), 1 << i, ConversionDelegate::Of(AddOffset(1000 + i))).IsOk());
	EXPECT_EQ(types::ConversionCount(_meters.Get()), 20);
	EXPECT_EQ(AddOffset::live, 20) << "moved through their managers, never copied or lost";
	// Flags 0 share no bit with entry 0, so it adds 1000 to 42.
	EXPECT_EQ(Convert(_meters.Get(), _feet.Get(), 0), 1042) << "the first entry";
	// Flags 1 share a bit with entry 0 only, so entry 1 adds 1001, giving 1043.
	EXPECT_EQ(Convert(_meters.Get(), _feet.Get(), 1), 1043) << "the first whose flags share no bit";
	// Bits 0 to 18 set skip entries 0 to 18, so entry 19 adds 1019, giving 1061.
	EXPECT_EQ(Convert(_meters.Get(), _feet.Get(), (1 << 19) - 1), 1061);
	std::string outcome;
	// With bits 0 to 19 set, every entry is skipped and the call fails.
	Convert(_meters.Get(), _feet.Get(), (1 << 20) - 1, &outcome);
	EXPECT_EQ(outcome, "net.ostrid.interface.unsupportedargumenterror: No known conversion from "
					   "net.ostrid.test.feet to net.ostrid.test.meters.");
	// The reverse direction has no entry, so the destination keeps -1.
	EXPECT_EQ(Convert(_feet.Get(), _meters.Get(), 0, &outcome), -1) << "a conversion goes one way";
}

TEST_F(ConversionTest, AliasesConvertAsTheTypesTheyStandFor)
{
	ASSERT_TRUE(RegisterConversion(_meters.Get(), _feet.Get(), 0, ConversionDelegate::Of(AddOffset(1))).IsOk());
	DataType metersAlias =
		DataType::Adopt(types::MakeLoose("net.ostrid.test.metersalias", Shape(8, nullptr, DATATYPE_ALIAS, _meters.Get())));
	DataType feetAlias =
		DataType::Adopt(types::MakeLoose("net.ostrid.test.feetalias", Shape(8, nullptr, DATATYPE_ALIAS, _feet.Get())));
	// Both aliases resolve to their bases, so the feet-to-meters entry adds 1, giving 43.
	EXPECT_EQ(Convert(metersAlias.Get(), feetAlias.Get(), 0), 43);
	EXPECT_EQ(Convert(metersAlias.Get(), _meters.Get(), 0), 42) << "an alias copies as its base";
}

// A converter that answers every request with the destination type's size.
struct SizeConverter
{
	static int calls;
	static ErrorWord Convert(const DataTypeConverter*, void* destination, const DataTypeObject* destinationType,
							 const void*, const DataTypeObject*)
	{
		++calls;
		*static_cast<Int64*>(destination) = DescriptorOf(destinationType).size;
		return nullptr;
	}
};
int SizeConverter::calls = 0;
const DataTypeConverterEntries SIZE_CONVERTER_ENTRIES = {&SizeConverter::Convert};
const DataTypeConverter SIZE_CONVERTER = {&SIZE_CONVERTER_ENTRIES};

TEST_F(ConversionTest, TheGenericConverterServesWhatNoEntryDoes)
{
	types::TypeShape shape = Shape(sizeof(Small), &Operations<Small>::TABLE);
	shape.converter = &SIZE_CONVERTER;
	DataType converting = DataType::Adopt(types::MakeLoose("net.ostrid.test.converting", shape));
	ASSERT_TRUE(RegisterConversion(converting.Get(), _feet.Get(), 0, ConversionDelegate::Of(AddOffset(1))).IsOk());
	SizeConverter::calls = 0;
	// The registered feet conversion wins over the converter, which is not called here.
	EXPECT_EQ(Convert(converting.Get(), _feet.Get(), 0), 43) << "a registered conversion first";
	// There is no entry from meters, so the converter writes the size of the destination type, 8.
	EXPECT_EQ(Convert(converting.Get(), _meters.Get(), 0), 8);
	EXPECT_EQ(SizeConverter::calls, 1);
}

TEST_F(ConversionTest, MissingTypesOrDestinationAreIllegalArguments)
{
	Int64 destination = 0;
	const Int64 source = 1;
	// The type condition is checked first, so it names the failure whenever a type is missing,
	// even when the destination is missing too.
	const std::string types = "net.ostrid.interface.illegalargumenterror: Illegal argument: Condition srcType && t not "
							  "fulfilled. ";
	struct Case
	{
		const char* what;
		void* destination;
		const DataTypeObject* to;
		const DataTypeObject* from;
		std::string outcome;
	} cases[] = {
		{"no source type", &destination, _meters.Get(), nullptr, types},
		{"no destination type", &destination, nullptr, _meters.Get(), types},
		{"neither type nor destination", nullptr, nullptr, nullptr, types},
		{"no destination", nullptr, _meters.Get(), _meters.Get(),
		 "net.ostrid.interface.illegalargumenterror: Illegal argument: Condition &dest != nullptr not fulfilled. "},
	};
	for (const Case& c : cases)
	{
		const Result<void> converted = ConvertTypedValue(c.destination, c.to, &source, c.from, 0);
		EXPECT_EQ(Outcome(converted.error), c.outcome) << c.what;
		ASSERT_NE(ErrorLocation(static_cast<const ObjectInstance*>(converted.error)), nullptr) << c.what;
	}
	// No failing call wrote to the destination.
	EXPECT_EQ(destination, 0);
	// A null source type and an empty delegate both fail with the null-pointer error.
	EXPECT_EQ(Outcome(RegisterConversion(_meters.Get(), nullptr, 0, ConversionDelegate::Of(AddOffset(1))).error),
			  "net.ostrid.interface.nullptrerror");
	EXPECT_EQ(Outcome(RegisterConversion(_meters.Get(), _feet.Get(), 0, ConversionDelegate()).error),
			  "net.ostrid.interface.nullptrerror")
		<< "an empty delegate";
}

// ---- text forms ----

TEST_F(TypedValueTest, TypesAndTypedValuesReadAsText)
{
	const DataTypeObject* named = types::Define(
		"net.ostrid.test.text.named", Shape(sizeof(Small), &Operations<Small>::TABLE, 0, nullptr, "test type (full)"));
	const DataTypeObject* plain = types::Define("net.ostrid.test.text.plain", Shape(8));
	FormatStatement full;
	// The "datatype" option set to "fullname" asks for full names; any other value keeps the
	// identifier.
	ASSERT_TRUE(full.Set(CString::Literal("datatype"), CString::Literal("fullname")).IsOk());
	FormatStatement other;
	ASSERT_TRUE(other.Set(CString::Literal("datatype"), CString::Literal("short")).IsOk());
	const Int64 value = 42;
	// A type without a Text operation prints this address in hex.
	const void* address = reinterpret_cast<const void*>(0x1234);
	TypedValue held;
	Hold(held, named, 7);
	struct Case
	{
		const char* what;
		String text;
		std::string expected;
	} cases[] = {
		{"a type", DataTypeToString(named), "net.ostrid.test.text.named"},
		{"a type asked for its full name", DataTypeToString(named, &full), "test type (full)"},
		{"a type the host has no full name for", DataTypeToString(plain, &full), "net.ostrid.test.text.plain"},
		{"another option value", DataTypeToString(named, &other), "net.ostrid.test.text.named"},
		{"no type", DataTypeToString(nullptr), "nullptr"},
		{"a typed pointer", TypedPointer{named, &value}.ToString(), "net.ostrid.test.text.named 42"},
		{"a typed pointer asked for full names", TypedPointer{named, &value}.ToString(&full), "test type (full) 42"},
		{"a value whose type has no text", TypedPointer{plain, address}.ToString(), "net.ostrid.test.text.plain 0x1234"},
		{"a typed pointer without value", TypedPointer{named, nullptr}.ToString(), "net.ostrid.test.text.named"},
		{"a typed pointer without type and value", TypedPointer{}.ToString(), "null"},
		{"an address with its type", AddressToString(named, address), "net.ostrid.test.text.named(0x1234)"},
		{"a typed value", held.ToString(), "net.ostrid.test.text.named 7"},
		{"a typed value without type", TypedValue().ToString(), "nulldata"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Text(c.text), c.expected) << c.what;

	// Memory short anywhere on the way: the empty text, and nothing left behind.
	for (Int n = 1;; ++n)
	{
		standin::memory::FailAllocation(n);
		const String text = TypedPointer{named, &value}.ToString(&full);
		standin::memory::FailAllocation(0);
		// The loop ends at the first try whose failing allocation did not affect the text. Every
		// earlier try gave either the empty text or the identifier form.
		if (Text(text) == "test type (full) 42")
			break;
		EXPECT_TRUE(Text(text).empty() || Text(text) == "net.ostrid.test.text.named 42") << Text(text);
		ASSERT_LT(n, 20);
	}
}

} // namespace
