// Configuration entries: the queue filled at load, its hand-over to the host and its release, the records that
// announce the configuration unit, and the stack back-trace beside them.
#include "ostrid/configuration.h"
#include "ostrid/console.h"
#include "ostrid/debugglobals.h"
#include "ostrid/interfaces.h"
#include "ostrid/string.h"

#include "configuration.h"
#include "hostconsole.h"
#include "hosttest.h"
#include "values.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
namespace host = standin::configuration;

// Collects the entry names in the host's order, so a whole registration sequence can be checked in
// one comparison; an empty list gives an empty vector.
std::vector<std::string> NamesOf(const std::vector<host::Entry>& entries)
{
	std::vector<std::string> names;
	for (const host::Entry& entry : entries)
		names.push_back(entry.name);
	return names;
}

// Entries the tests register at run time; the queue is cut back to what the library registered at load.
class ConfigurationTest : public BoundTest
{
protected:
	// Counts the queue only after the base fixture has bound the library, so the records queued at
	// load are counted and each test's own registrations land after them.
	void SetUp() override
	{
		BoundTest::SetUp();
		_loaded = ConfigurationQueue::Count();
	}
	void TearDown() override
	{
		// Free runs while the test's records are still queued, so any string variables they handed
		// to the host are released before those records are cut away.
		ConfigurationQueue::Free();
		// Cuts the queue back to the load-time count so each test starts from the library's own
		// records; the base teardown runs last.
		ConfigurationQueue::TruncateForTesting(_loaded);
		BoundTest::TearDown();
	}

	// Number of records queued at load, taken in SetUp; the tests rely on the two framework
	// entries sitting at positions 0 and 1.
	Int _loaded = 0;
};

TEST_F(ConfigurationTest, TheFrameworkEntriesReachTheHostInOrderWhenItBindsTheLibrary)
{
	// The host's view holds exactly these two, because the binding handed the queue over before
	// any test registered more.
	ASSERT_GE(_loaded, 2);
	EXPECT_STREQ(ConfigurationQueue::Record(0).name, "g_enableDebugBreak");
	EXPECT_STREQ(ConfigurationQueue::Record(1).name, "g_enableParallelFor");

	const std::vector<host::Entry> entries = host::EntriesOf(&g_ostrid);
	ASSERT_EQ(entries.size(), 2u);
	struct Expected
	{
		const char* name;
		const void* target;
		const char* help;
	} expected[] = {
		{"g_enableDebugBreak", &g_enableDebugBreak, "enable debug breaks (when debugger is attached)"},
		{"g_enableParallelFor", &g_enableParallelFor, "enable parallel execution of all ParallelFor loops"},
	};
	for (std::size_t i = 0; i < entries.size(); ++i)
	{
		EXPECT_EQ(entries[i].name, expected[i].name);
		EXPECT_EQ(entries[i].record.target, expected[i].target) << expected[i].name;
		EXPECT_EQ(entries[i].record.kind, static_cast<Int32>(CONFIGURATION_KIND::BOOL)) << expected[i].name;
		EXPECT_EQ(entries[i].record.category, static_cast<Int32>(CONFIGURATION_CATEGORY::DEVELOPMENT));
		EXPECT_EQ(entries[i].help, expected[i].help);
		// defaultText is the host's text form of the default; both framework flags default to
		// true.
		EXPECT_EQ(entries[i].defaultText, "true") << expected[i].name;
	}
}

TEST_F(ConfigurationTest, TheHostForgetsTheEntriesWhenItTakesItsBindingBack)
{
	ASSERT_FALSE(host::EntriesOf(&g_ostrid).empty());
	_binding.Release();
	EXPECT_TRUE(host::EntriesOf(&g_ostrid).empty());
}

Bool g_flag = false;
Int g_count = 0;
Float64 g_scale = 0;
String g_path;
String g_mode;

TEST_F(ConfigurationTest, EveryKindReachesTheHostWithItsLimitsAndDefault)
{
	// Bool, Int and Float registrations return the default, which is assigned back so the variable
	// starts with it; String and Option return only success.
	g_flag = RegisterConfigurationBool("g_flag", &g_flag, true, CONFIGURATION_CATEGORY::REGULAR, "a flag");
	g_count = RegisterConfigurationInt("g_count", &g_count, 7, -5, 10, CONFIGURATION_CATEGORY::MODULE, "a count");
	g_scale = RegisterConfigurationFloat("g_scale", &g_scale, 1.5, 0.5, 2.5, CONFIGURATION_CATEGORY::EXTENSION,
										 "a scale");
	EXPECT_TRUE(RegisterConfigurationString("g_path", &g_path, "/tmp/cache", CONFIGURATION_CATEGORY::NONE, "a path"));
	EXPECT_TRUE(
		RegisterConfigurationOption("g_mode", &g_mode, "fast", CONFIGURATION_CATEGORY::IMPLEMENTATION, "a mode"));
	// Five records are appended after the load-time ones, whatever that count is.
	EXPECT_EQ(ConfigurationQueue::Count(), _loaded + 5);
	EXPECT_EQ(g_path.Object(), nullptr) << "a string variable waits for the host";

	// Register hands over the whole queue, including the load-time records, which is why the name
	// list below starts with the two framework entries.
	EXPECT_TRUE(ConfigurationQueue::Register().IsOk());

	const std::vector<host::Entry> entries = host::EntriesOf(&g_ostrid);
	EXPECT_EQ(NamesOf(entries), (std::vector<std::string>{"g_enableDebugBreak", "g_enableParallelFor", "g_flag",
														   "g_count", "g_scale", "g_path", "g_mode"}));
	ASSERT_EQ(entries.size(), 7u);
	struct Expected
	{
		CONFIGURATION_KIND kind;
		CONFIGURATION_CATEGORY category;
		const char* defaultText;
	} expected[] = {
		{CONFIGURATION_KIND::BOOL, CONFIGURATION_CATEGORY::REGULAR, "true"},
		{CONFIGURATION_KIND::INT, CONFIGURATION_CATEGORY::MODULE, "7"},
		{CONFIGURATION_KIND::FLOAT, CONFIGURATION_CATEGORY::EXTENSION, "1.5"},
		{CONFIGURATION_KIND::STRING, CONFIGURATION_CATEGORY::NONE, "/tmp/cache"},
		{CONFIGURATION_KIND::OPTION, CONFIGURATION_CATEGORY::IMPLEMENTATION, "fast"},
	};
	for (std::size_t i = 0; i < std::size(expected); ++i)
	{
		// The offset 2 skips the framework entries: i = 0 reads entries[2], which is g_flag.
		const host::Entry& entry = entries[i + 2];
		EXPECT_EQ(entry.record.kind, static_cast<Int32>(expected[i].kind)) << entry.name;
		EXPECT_EQ(entry.record.category, static_cast<Int32>(expected[i].category)) << entry.name;
		EXPECT_EQ(entry.defaultText, expected[i].defaultText) << entry.name;
	}
	// Limits are kept in first and second. g_count at entries[3] stores integers -5 and 10, and
	// g_scale at entries[4] stores reals 0.5 and 2.5.
	EXPECT_EQ(entries[3].record.first.integer, -5);
	EXPECT_EQ(entries[3].record.second.integer, 10);
	EXPECT_EQ(entries[4].record.first.real, 0.5);
	EXPECT_EQ(entries[4].record.second.real, 2.5);
	// Only after the hand-over do the string variables hold host objects carrying their default
	// text.
	EXPECT_EQ(standin::TextOf(g_path.Object()), "/tmp/cache");
	EXPECT_EQ(standin::TextOf(g_mode.Object()), "fast");
}

TEST_F(ConfigurationTest, WhatTheHostWritesIsWhatTheFrameworkReads)
{
	g_count = RegisterConfigurationInt("g_count", &g_count, 7, 0, 100, CONFIGURATION_CATEGORY::REGULAR, "a count");
	g_scale = RegisterConfigurationFloat("g_scale", &g_scale, 1.5, 0, 10, CONFIGURATION_CATEGORY::REGULAR, "a scale");
	RegisterConfigurationString("g_path", &g_path, "/tmp/cache", CONFIGURATION_CATEGORY::REGULAR, "a path");
	ASSERT_TRUE(ConfigurationQueue::Register().IsOk());

	// Each setter writes through the target address the record gave the host, so the framework's
	// variables change directly.
	EXPECT_TRUE(host::SetInt(&g_ostrid, "g_count", 42));
	EXPECT_TRUE(host::SetFloat(&g_ostrid, "g_scale", 0.25));
	EXPECT_TRUE(host::SetString(&g_ostrid, "g_path", "/var/cache"));
	// A setter of the wrong kind is refused and leaves g_path as set above.
	EXPECT_FALSE(host::SetInt(&g_ostrid, "g_path", 1)) << "the kind must match";
	EXPECT_EQ(g_count, 42);
	EXPECT_EQ(g_scale, 0.25);
	EXPECT_EQ(standin::TextOf(g_path.Object()), "/var/cache");

	// The break rule follows the value the host gives g_enableDebugBreak.
	static int breaks = 0;
	breaks = 0;
	// The hook counts breaks instead of stopping; the previous hook is kept and restored at the
	// end.
	const DebugBreakHook previous = SetDebugBreakHook([] { ++breaks; });
	const Bool debugger = g_isDebuggerPresent;
	_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "", 0, ""); // the first report probes the debugger
	// Forcing a debugger to look present leaves the value of g_enableDebugBreak as the only thing
	// deciding whether ReportStop breaks.
	g_isDebuggerPresent = true;
	EXPECT_TRUE(host::SetBool(&g_ostrid, "g_enableDebugBreak", false));
	ReportStop("here.cpp", 1);
	EXPECT_EQ(breaks, 0);
	EXPECT_TRUE(host::SetBool(&g_ostrid, "g_enableDebugBreak", true));
	ReportStop("here.cpp", 2);
	EXPECT_EQ(breaks, 1);
	EXPECT_TRUE(host::SetBool(&g_ostrid, "g_enableParallelFor", false));
	EXPECT_FALSE(g_enableParallelFor);
	// Restores every global this test changed, so later tests see the defaults and the real
	// debugger state.
	g_enableParallelFor = true;
	g_isDebuggerPresent = debugger;
	SetDebugBreakHook(previous);
	ResetConsoleForTesting();
}

TEST_F(ConfigurationTest, TheReleaseEmptiesStringVariablesAndLeavesTheOthers)
{
	g_flag = RegisterConfigurationBool("g_flag", &g_flag, true, CONFIGURATION_CATEGORY::REGULAR, "a flag");
	RegisterConfigurationString("g_path", &g_path, "/tmp/cache", CONFIGURATION_CATEGORY::REGULAR, "a path");
	RegisterConfigurationOption("g_mode", &g_mode, "fast", CONFIGURATION_CATEGORY::REGULAR, "a mode");
	ASSERT_TRUE(ConfigurationQueue::Register().IsOk());
	ASSERT_NE(g_path.Object(), nullptr);
	// The snapshot is taken after the hand-over, so the host already owns the blocks for g_path
	// and g_mode.
	const auto live = standin::memory::Live();

	ConfigurationQueue::Free();

	EXPECT_EQ(g_path.Object(), nullptr);
	EXPECT_EQ(g_mode.Object(), nullptr);
	EXPECT_TRUE(g_flag);
	// Two blocks fewer: one per string or option variable, while the Bool keeps its value.
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks - 2) << "both strings went back to the host";
}

TEST_F(ConfigurationTest, AFullQueueStillGivesEveryVariableItsDefault)
{
	// Sized to the full capacity but indexed from the current count, so the slots below the
	// load-time count stay unused.
	static Bool fillers[ConfigurationQueue::CAPACITY];
	for (Int i = ConfigurationQueue::Count(); i < ConfigurationQueue::CAPACITY; ++i)
		fillers[i] = RegisterConfigurationBool("g_filler", &fillers[i], true, CONFIGURATION_CATEGORY::REGULAR, "");
	ASSERT_EQ(ConfigurationQueue::Count(), ConfigurationQueue::CAPACITY);

	Bool flag = false;
	// Once the queue is full, a registration is not queued, yet Bool, Int and Float variables
	// still receive their defaults.
	EXPECT_TRUE(RegisterConfigurationBool("g_late", &flag, true, CONFIGURATION_CATEGORY::REGULAR, ""));
	EXPECT_TRUE(flag);
	Int count = 0;
	EXPECT_EQ(RegisterConfigurationInt("g_late", &count, 3, 0, 9, CONFIGURATION_CATEGORY::REGULAR, ""), 3);
	EXPECT_EQ(count, 3);
	Float64 scale = 0;
	EXPECT_EQ(RegisterConfigurationFloat("g_late", &scale, 2.0, 0, 9, CONFIGURATION_CATEGORY::REGULAR, ""), 2.0);
	EXPECT_EQ(scale, 2.0);
	String text;
	// String and Option report success, but their variable stays empty because only the host fills
	// strings and this record never reaches it.
	EXPECT_TRUE(RegisterConfigurationString("g_late", &text, "x", CONFIGURATION_CATEGORY::REGULAR, ""));
	EXPECT_TRUE(RegisterConfigurationOption("g_late", &text, "x", CONFIGURATION_CATEGORY::REGULAR, ""));
	EXPECT_EQ(text.Object(), nullptr);
	EXPECT_EQ(ConfigurationQueue::Count(), ConfigurationQueue::CAPACITY);
	// The last slot still holds a filler, which shows the late records were dropped instead of
	// overwriting it.
	EXPECT_STRNE(ConfigurationQueue::Record(ConfigurationQueue::CAPACITY - 1).name, "g_late");
}

// A refusal keeps the entry at its default and must not fail the module's start: the hand-over succeeds, reports
// the entry the host refused, and still hands over the records after it.
TEST_F(ConfigurationTest, ARefusedRecordIsReportedAndTheOthersStillGoOver)
{
	g_flag = RegisterConfigurationBool("g_flag", &g_flag, true, CONFIGURATION_CATEGORY::REGULAR, "a flag");
	// A null target gives the host nothing to write through, so this record is the one it refuses.
	RegisterConfigurationBool("g_orphan", nullptr, true, CONFIGURATION_CATEGORY::REGULAR, "no variable");
	g_count = RegisterConfigurationInt("g_count", &g_count, 7, 0, 9, CONFIGURATION_CATEGORY::REGULAR, "a count");
	standin::console::Clear();

	const Result<void> result = ConfigurationQueue::Register();

	EXPECT_TRUE(result.IsOk());
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	// rfind with position 0 tests for a prefix, because the text after the file name carries a
	// source position that is not fixed.
	EXPECT_EQ(lines[0].rfind("WARNING: The host refused the configuration entry g_orphan; it keeps its default. "
							 "[configuration.cpp(",
							 0),
			  0u)
		<< lines[0];
	// g_orphan is absent, while g_count, queued after it, still reached the host.
	EXPECT_EQ(NamesOf(host::EntriesOf(&g_ostrid)),
			  (std::vector<std::string>{"g_enableDebugBreak", "g_enableParallelFor", "g_flag", "g_count"}));
}

TEST_F(ConfigurationTest, ALibraryWithACoreModuleKeepsItsQueue)
{
	RegisterConfigurationBool("g_flag", &g_flag, true, CONFIGURATION_CATEGORY::REGULAR, "a flag");
	// The flags are saved and restored before the checks, so a failing expectation cannot leave
	// g_coreModule marked as core.
	const UInt32 flags = g_coreModule.header.flags;
	g_coreModule.header.flags |= EntityBase::FLAGS::CORE;
	const Result<void> result = ConfigurationQueue::Register();
	g_coreModule.header.flags = flags;
	EXPECT_TRUE(result.IsOk());
	// With the core flag set, Register hands nothing over; the host holds only the two entries
	// from the binding.
	EXPECT_EQ(host::EntriesOf(&g_ostrid).size(), 2u) << "only what the binding handed over";
}

// A host that left the system interface unbound: nothing can take the queue.
class UnboundSystemConfigurationTest : public BoundTest
{
protected:
	UnboundSystemConfigurationTest()
	{
		// Set in the constructor so the base SetUp binds with these options; the load-time
		// hand-over is the one startup failure expected.
		_options.leaveUnbound = {"net.ostrid.interface.system"};
		_expectedStartupFailures = 1;
	}
};

TEST_F(UnboundSystemConfigurationTest, TheHandOverFailsInsteadOfCallingAnEmptySlot)
{
	EXPECT_TRUE(host::EntriesOf(&g_ostrid).empty()) << "the binding survived its init callback";
	// A second hand-over fails the same way and returns UnresolvedErrorWord as its error.
	const Result<void> result = ConfigurationQueue::Register();
	EXPECT_TRUE(result.IsError());
	EXPECT_EQ(result.error, UnresolvedErrorWord());
}

TEST_F(ConfigurationTest, ThreeUnitsNameTheConfigurationUnitThroughItsDependencyRecord)
{
	const DependencyEntity& dependency = g_configurationDependency;
	// The id is built from its characters and Length, since it is not read as a null-terminated
	// string.
	EXPECT_EQ(std::string(dependency.header.id.characters, dependency.header.id.Length()), "configuration");
	EXPECT_EQ(dependency.header.type, EntityBase::TYPE::DEPENDENCY);
	// The HIDDEN bit is set on the dependency record.
	EXPECT_NE(dependency.header.flags & EntityBase::FLAGS::HIDDEN, 0u);

	const TranslationUnit* owner = dependency.header.owner;
	EXPECT_EQ(std::string(owner->header.id.characters, owner->header.id.Length()), "configuration.cpp");
	// The dependency is the first entity of configuration.cpp, and the initialization entity
	// follows it through header.next.
	ASSERT_EQ(owner->Entities(), &dependency.header);
	const auto* initialization = reinterpret_cast<const InitializationEntity*>(dependency.header.next);
	ASSERT_NE(initialization, nullptr);
	EXPECT_EQ(initialization->header.type, EntityBase::TYPE::INITIALIZATION);
	// The init and free slots hold Register and Free, which ties the queue's hand-over and release
	// to the unit's initialization record.
	EXPECT_EQ(initialization->init, &ConfigurationQueue::Register);
	EXPECT_EQ(initialization->free, &ConfigurationQueue::Free);

	std::vector<const TranslationUnit*> naming;
	// Walks every unit of the core module through header.next and each unit's usage list; each
	// usage named ".configuration" must be a dependency usage whose two pointers both lead to the
	// same record.
	for (const TranslationUnit* unit = g_coreModule.units; unit != nullptr;
		 unit = reinterpret_cast<const TranslationUnit*>(unit->header.next))
		for (const EntityUsage* usage = unit->usages; usage != nullptr; usage = usage->next)
			if (std::strcmp(usage->Name(), ".configuration") == 0)
			{
				EXPECT_EQ(usage->Kind(), EntityBase::TYPE::DEPENDENCY);
				EXPECT_EQ(usage->dependency, &dependency);
				EXPECT_EQ(usage->dependencyAgain, &dependency);
				naming.push_back(unit);
			}
	// Three units name it, and both the core register unit and the owning unit must be among them.
	ASSERT_EQ(naming.size(), 3u);
	EXPECT_NE(std::find(naming.begin(), naming.end(), &g_coreRegisterUnit), naming.end());
	EXPECT_NE(std::find(naming.begin(), naming.end(), owner), naming.end());
}

// ---- stack back-trace ----

__attribute__((noinline)) UInt16 CaptureFromHere(Int32 skip, void** frames, Int capacity, void** returnAddress)
{
	*returnAddress = __builtin_return_address(0);
	// With skip 0, frames[0] lies inside this function and frames[1] is the address the caller
	// returns to.
	const UInt16 captured = CaptureStackBackTrace(skip, StackFrameBuffer{frames, capacity});
	asm volatile("" ::: "memory"); // keeps the capture from becoming a tail call
	return captured;
}

TEST(StackBackTrace, SkipsFromTheCallerOnAndEndsShortListsWithZero)
{
	void* frames[64];
	void* returnAddress = nullptr;

	// Every slot is filled with 1 first, so a slot that was never written can be told apart from
	// the null written after the last frame.
	std::fill(std::begin(frames), std::end(frames), reinterpret_cast<void*>(1));
	const UInt16 all = CaptureFromHere(0, frames, 64, &returnAddress);
	ASSERT_GT(all, 2);
	ASSERT_LT(all, 64);
	// With fewer frames than the capacity, a null follows the last frame written.
	EXPECT_EQ(frames[all], nullptr) << "the entry after the last";
	EXPECT_EQ(frames[1], returnAddress) << "the caller's own frame comes first";

	const UInt16 skipped = CaptureFromHere(1, frames, 64, &returnAddress);
	// A skip of 1 drops this function's own frame: one fewer frame, and the caller's return
	// address comes first.
	EXPECT_EQ(skipped, all - 1);
	EXPECT_EQ(frames[0], returnAddress);

	std::fill(std::begin(frames), std::end(frames), reinterpret_cast<void*>(1));
	// Exactly two frames fit, so no null is written and frames[2] keeps its 1; a capacity of 0
	// captures nothing.
	EXPECT_EQ(CaptureFromHere(0, frames, 2, &returnAddress), 2);
	EXPECT_EQ(frames[2], reinterpret_cast<void*>(1)) << "a full buffer is not written beyond";
	EXPECT_EQ(CaptureFromHere(0, frames, 0, &returnAddress), 0);
}

} // namespace
