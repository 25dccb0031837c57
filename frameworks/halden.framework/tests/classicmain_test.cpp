// hld_main of a bridge-only build, with the generation probe plug-in as its library, against a host table of the
// test's own (classichost.h). Each test ends the library and checks that every block and string object the host made
// was given back.
#include "classichost.h"
#include "hld_pmain.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace classichost;

// What a library of each generation must write, as the host reads it.
struct Layout
{
	Int32 floor;
	Int allocator;
	Int getVirtualObjects;
	Int zeroWord; // -1: none
};
constexpr Layout LAYOUTS[] = {
	{19000, 0x68, 0x160, -1},
	{17000, 0x68, 0x168, 0x160},
	{15000, 0x68, 0x160, -1},
	{14000, 0x68, 0x168, 0x160},
};

const Layout& ThisLayout()
{
	for (const Layout& layout : LAYOUTS)
		if (layout.floor == HLD_API_VERSION)
			return layout;
	throw std::logic_error("no layout for this floor");
}

class ClassicMain : public ::testing::Test
{
protected:
	void SetUp() override { g_host = Host{}; }

	void TearDown() override
	{
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
		EXPECT_TRUE(g_host.files.empty()) << g_host.files.size() << " path records left";
	}

	std::string _hostPath = "/plugins/probe.so"; // the host's path record, as this host reads it
};

TEST_F(ClassicMain, StartRegistersTheObjectThroughEntry45InTheGenerationsLayout)
{
	Table table(HLD_API_VERSION);
	ASSERT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &_hostPath), 1);
	ASSERT_EQ(hld_main(HLDMAIN_START, nullptr, nullptr, nullptr), 1);

	ASSERT_EQ(g_host.registrations.size(), 1u);
	const Registration& registration = g_host.registrations[0];
	const Layout& layout = ThisLayout();
	EXPECT_EQ(registration.floor, layout.floor);
	EXPECT_EQ(registration.type, 5);
	EXPECT_EQ(registration.id, 1000501);
	EXPECT_EQ(registration.name, "Generation probe");
	ASSERT_EQ(registration.size, 576);
	EXPECT_NE(WordAt<void*>(registration.record, layout.getVirtualObjects), nullptr);
	if (layout.zeroWord >= 0)
	{
		EXPECT_EQ(WordAt<void*>(registration.record, layout.zeroWord), nullptr);
	}

	// An instance comes from the classic allocation and goes back to it through the destructor callback.
	auto allocate = WordAt<NodeData* (*)()>(registration.record, layout.allocator);
	auto destroy = WordAt<void (*)(NodeData*)>(registration.record, 0x08);
	ASSERT_NE(allocate, nullptr);
	ASSERT_NE(destroy, nullptr);
	const std::size_t before = g_host.blocks.size();
	NodeData* instance = allocate();
	ASSERT_NE(instance, nullptr);
	EXPECT_EQ(g_host.blocks.size(), before + 1);
	EXPECT_EQ(g_host.calls.back(), "AllocClear 8 standin/tests/generations/main.cpp 20");
	destroy(instance);
	EXPECT_EQ(g_host.blocks.size(), before);

	EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
}

TEST_F(ClassicMain, PathRecordIsBuiltThroughTheFilenameEntriesAndDestroyedBeforeItIsFreed)
{
	Table table(HLD_API_VERSION);
	ASSERT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &_hostPath), 1);
	EXPECT_EQ(g_host.calls, (std::vector<std::string>{
								"AllocClear 48 frameworks/halden.framework/source/hld_pmain.cpp 48",
								"Filename Construct", "Filename CopyTo"}));
	ASSERT_EQ(g_host.files.size(), 1u);
	EXPECT_EQ(g_host.files.begin()->first, static_cast<const void*>(hld::path_storage));
	EXPECT_EQ(g_host.files.begin()->second, _hostPath);

	// A nested pair only counts.
	EXPECT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &_hostPath), 1);
	EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(g_host.calls.size(), 3u);

	g_host.calls.clear();
	EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(g_host.calls, (std::vector<std::string>{"Filename Destruct", "Free"}));
	EXPECT_EQ(hld::path_storage, nullptr);
}

// Each allocation of start, registration and an instance answered null in turn: the library still starts and
// registers, an instance is simply not made, and nothing is left behind.
TEST_F(ClassicMain, EveryFailedAllocationIsSurvivedWithoutALeak)
{
	for (int n = 1;; ++n)
	{
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		g_host = Host{};
		g_host.failAt = n;
		Table table(HLD_API_VERSION);
		EXPECT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, &_hostPath), 1);
		EXPECT_EQ(hld_main(HLDMAIN_START, nullptr, nullptr, nullptr), 1);
		ASSERT_EQ(g_host.registrations.size(), 1u);
		const Registration& registration = g_host.registrations[0];
		auto allocate = WordAt<NodeData* (*)()>(registration.record, ThisLayout().allocator);
		auto destroy = WordAt<void (*)(NodeData*)>(registration.record, 0x08);
		if (NodeData* instance = allocate())
			destroy(instance);
		EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
		EXPECT_TRUE(g_host.blocks.empty());
		EXPECT_TRUE(g_host.files.empty());
		if (g_host.allocations < n)
			break;
	}
}

// A refused library has called no host entry, so it holds nothing; the end message that matches it frees nothing.
TEST_F(ClassicMain, RefusalComesBeforeAnyAllocation)
{
	struct Case
	{
		Int32 version;
		bool withPath;
	};
	for (const Case& c : {Case{HLD_API_VERSION - 1, true}, Case{0, true}, Case{HLD_API_VERSION, false}})
	{
		SCOPED_TRACE(c.version);
		Table table(c.version);
		EXPECT_EQ(hld_main(HLDMAIN_INITSYS, &table.hldos, nullptr, c.withPath ? &_hostPath : nullptr), -3);
		EXPECT_TRUE(g_host.calls.empty());
		EXPECT_EQ(hld::path_storage, nullptr);
		EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
		EXPECT_TRUE(g_host.calls.empty());
	}
}

} // namespace
