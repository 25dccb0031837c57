// hld_main of a bridge-only build, with the generation probe plug-in as its library, against a host table of the
// test's own that serves only the classic entries: registration (general 45), the classic allocation, String and
// Filename. Whatever else the library called would reach a null entry. Each test ends the library and checks that
// every block and string object the host made was given back.
#include "hld_pmain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using ostrid::Char;
using ostrid::Int;
using ostrid::Int32;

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

struct Registration
{
	Int32 floor, type, id, size;
	std::string name;
	std::vector<unsigned char> record;
};

struct Host
{
	std::map<void*, Int> blocks;			 // live blocks and their sizes
	std::map<const void*, std::string> text; // live string objects, by the String that holds one
	std::map<const void*, std::string> files; // live path records, by address
	std::vector<std::string> calls;
	std::vector<Registration> registrations;
	int allocations = 0;
	int failAt = 0; // the allocation that answers null, counted from 1; 0: none
};
Host g_host;

void* AllocClear(Int size, const Char* file, Int32 line)
{
	if (++g_host.allocations == g_host.failAt)
		return nullptr;
	void* block = ::operator new(static_cast<std::size_t>(size));
	std::memset(block, 0, static_cast<std::size_t>(size));
	g_host.blocks[block] = size;
	g_host.calls.push_back("AllocClear " + std::to_string(size) + " " + file + " " + std::to_string(line));
	return block;
}

void Free(void* block)
{
	if (block == nullptr)
		return;
	ASSERT_EQ(g_host.blocks.erase(block), 1u) << "a block the host did not make";
	::operator delete(block);
	g_host.calls.push_back("Free");
}

void StringConstruct(ostrid::String* string)
{
	g_host.text[string] = "";
}

void StringDestruct(ostrid::String* string)
{
	EXPECT_EQ(g_host.text.erase(string), 1u) << "a String the host did not construct";
}

void StringCopyTo(const ostrid::String* source, ostrid::String* destination)
{
	g_host.text.at(destination) = g_host.text.at(source);
}

void StringSetCString(ostrid::String* string, const Char* text, Int32)
{
	g_host.text.at(string) = text;
}

void FilenameConstruct(Filename* filename)
{
	g_host.files[filename] = "";
	g_host.calls.push_back("Filename Construct");
}

void FilenameDestruct(Filename* filename)
{
	EXPECT_EQ(g_host.files.erase(filename), 1u);
	g_host.calls.push_back("Filename Destruct");
}

void FilenameCopyTo(const Filename* source, Filename* destination)
{
	g_host.files.at(destination) = *reinterpret_cast<const std::string*>(source);
	g_host.calls.push_back("Filename CopyTo");
}

ostrid::Bool RegisterPlugin(Int32 floor, Int32 type, Int32 id, const ostrid::String* name, void* record, Int32 size)
{
	const auto* bytes = static_cast<const unsigned char*>(record);
	g_host.registrations.push_back({floor, type, id, size, g_host.text.at(name), {bytes, bytes + size}});
	return true;
}

struct Table
{
	std::array<void*, 52> general{};
	std::array<void*, 17> strings{};
	std::array<void*, 20> filenames{};
	hld::HLDOS hldos{};

	explicit Table(Int32 version)
	{
		general[45] = reinterpret_cast<void*>(&RegisterPlugin);
		general[48] = reinterpret_cast<void*>(&AllocClear);
		general[50] = reinterpret_cast<void*>(&Free);
		strings[1] = reinterpret_cast<void*>(&StringConstruct);
		strings[2] = reinterpret_cast<void*>(&StringDestruct);
		strings[3] = reinterpret_cast<void*>(&StringCopyTo);
		strings[4] = reinterpret_cast<void*>(&StringSetCString);
		filenames[17] = reinterpret_cast<void*>(&FilenameConstruct);
		filenames[18] = reinterpret_cast<void*>(&FilenameDestruct);
		filenames[19] = reinterpret_cast<void*>(&FilenameCopyTo);
		hldos.version = version;
		hldos.GeneralFunctions = general.data();
		hldos.StringFunctions = strings.data();
		hldos.FilenameFunctions = filenames.data();
	}
};

template <typename T>
T WordAt(const std::vector<unsigned char>& record, Int offset)
{
	T word{};
	std::memcpy(&word, record.data() + offset, sizeof word);
	return word;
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
