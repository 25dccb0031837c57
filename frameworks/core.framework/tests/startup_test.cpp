// The placeholders that hold the releasing slots of the host tables until the host binds them.
#include "ostrid/console.h"
#include "ostrid/datatype.h"
#include "ostrid/debugbreak.h"
#include "ostrid/interfaces.h"
#include "ostrid/startup.h"

#include "breakcounter.h"
#include "datatypes.h"
#include "hosttest.h"

#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

using breakcounter::CountBreak;
using breakcounter::g_breaks;

class UnboundFreeTest : public BoundTest
{
protected:
	void SetUp() override
	{
		BoundTest::SetUp();
		_previousHook = SetDebugBreakHook(&CountBreak);
		_debugger = g_isDebuggerPresent;
		_enabled = g_enableDebugBreak;
	}
	void TearDown() override
	{
		SetDebugBreakHook(_previousHook);
		g_isDebuggerPresent = _debugger;
		g_enableDebugBreak = _enabled;
		BoundTest::TearDown();
	}

	DebugBreakHook _previousHook = nullptr;
	Bool _debugger = false;
	Bool _enabled = true;
};

// A block freed before binding cannot be the host's: a programming error, reported as a "Stop" under the usual
// break rule, and the block is left alone.
TEST_F(UnboundFreeTest, AForeignBlockIsAStopUnderTheBreakRuleAndIsLeftAlone)
{
	void* block = hostif::System::Alloc(16, OSTRID_HERE);
	ASSERT_NE(block, nullptr);
	_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, "", 0, ""); // the first report probes the debugger; do it before the cases
	struct Case
	{
		Bool debugger;
		Bool enabled;
		int breaks;
	} cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
	for (const Case& c : cases)
	{
		g_isDebuggerPresent = c.debugger;
		g_enableDebugBreak = c.enabled;
		g_breaks = 0;
		standin::console::Clear();
		const auto live = standin::memory::Live();

		UnboundFree(block);

		EXPECT_EQ(g_breaks, c.breaks) << "debugger " << c.debugger << " enabled " << c.enabled;
		const std::vector<std::string> lines = standin::console::Lines();
		ASSERT_EQ(lines.size(), 1u);
		EXPECT_NE(lines[0].find("CRITICAL: Stop"), std::string::npos) << lines[0];
		EXPECT_NE(lines[0].find("startup.cpp("), std::string::npos) << lines[0];
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "the block is not freed";
	}
	hostif::System::Free(block);
}

TEST_F(UnboundFreeTest, NullIsNothing)
{
	g_isDebuggerPresent = true;
	g_enableDebugBreak = true;
	g_breaks = 0;
	UnboundFree(nullptr);
	EXPECT_EQ(g_breaks, 0);
	EXPECT_TRUE(standin::console::Lines().empty());
}

// The data-type library left unbound: the last release of a type reaches the placeholder, which leaves the type to
// the host, and nothing reports the library as unresolvable.
class UnboundDataTypeLibTest : public BoundTest
{
protected:
	UnboundDataTypeLibTest() { _options.leaveUnbound = {"net.ostrid.interface.datatypelib"}; }
	void SetUp() override
	{
		// A host that took its binding back leaves empty slots; the library as loaded has its placeholders.
		WriteStartupPlaceholders();
		BoundTest::SetUp();
	}
};

TEST_F(UnboundDataTypeLibTest, TheLastReleaseOfATypeReachesThePlaceholderSilently)
{
	EXPECT_EQ(hostif::DataTypeLib::table[hostif::DataTypeLib::SLOT_PrivateHandleUnreferencedType],
			  reinterpret_cast<void*>(&UnboundHandleUnreferencedType));
	const DataTypeObject* type = standin::datatypes::MakeLoose("net.ostrid.test.unbound");
	ASSERT_NE(type, nullptr);
	const auto live = standin::memory::Live();
	const int unreferenced = standin::datatypes::UnreferencedCount();

	DataType::Release(type);

	EXPECT_TRUE(standin::console::Lines().empty());
	EXPECT_EQ(standin::datatypes::UnreferencedCount(), unreferenced) << "the host never heard of it";
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks);
	// What the bound library would have done.
	const auto& host = standin::HostInterfaces().at(hostif::DataTypeLib::ID);
	reinterpret_cast<hostif::DataTypeLib::PrivateHandleUnreferencedType_Caller::Function>(
		host.functions[hostif::DataTypeLib::SLOT_PrivateHandleUnreferencedType])(type);
}

} // namespace
