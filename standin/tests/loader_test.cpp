// Opening a library: the paths the host loads from, and what a refused library leaves behind (nothing: the fixture's
// leak check ends every test).
#include "loader.h"

#include "filenodes.h"
#include "librarytest.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace standin;

using standin::testing::PLUGIN_PATH;

class LibraryOpenTest : public standin::testing::LibraryTest
{
};

TEST_F(LibraryOpenTest, ARefusedLibraryIsUnloadedWithItsPathFreed)
{
	const std::string plugin = TEST_PLUGIN_PATH;
	struct Case
	{
		const char* name;
		std::string path;
		memory::Int failAllocation;
		std::string error;
	} cases[] = {
		{"a file that is not there", "/nonexistent/hld_absent.so", 0, "cannot load /nonexistent/hld_absent.so: "},
		{"a bare name is not looked for on the system's library path", "libm.so.6", 0, "cannot load ./libm.so.6: "},
		{"records that cannot be bound", BROKEN_LIBRARY_PATH, 0, BROKEN_LIBRARY_PATH ": cannot bind: "},
		{"no memory for the plug-in path", plugin, 1, plugin + ": out of memory for its plug-in path"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		memory::FailAllocation(c.failAllocation);
		std::string error;
		EXPECT_EQ(Library::Open(c.path, {}, &error), nullptr);
		memory::FailAllocation(0);
		EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
		EXPECT_EQ(error.find("leaked"), std::string::npos) << error;
		EXPECT_EQ(memory::Live().blocks, _before.blocks);
	}
}

// What is not a regular file is refused at once, by the host's look at the names a library exports and by the load
// itself (which would otherwise wait at a FIFO for a writer), the reason naming the file; and so is a file of more
// than 4 GB.
TEST_F(LibraryOpenTest, ALibraryThatIsNoRegularFileIsRefusedAtOnce)
{
	using filenodes::Node;
	filenodes::Folder folder;
	using filenodes::Case;
	const Case cases[] = {
		{"fifo.so", Node::FIFO, 0, ": it is a FIFO, not a regular file"},
		{"folder.so", Node::DIRECTORY, 0, ": it is a directory, not a regular file"},
		{"link.so", Node::LINK_TO_FIFO, 0, ": it is a FIFO, not a regular file"},
		{"over.so", Node::SPARSE, (std::int64_t{4} << 30) + 1,
		 ": it is 4294967297 bytes, more than the 4 GB a plug-in library may be"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string path = folder / c.name;
		filenodes::Make(path, c.node, c.size);
		std::string error;
		EXPECT_TRUE(ExportedNames(path, &error).empty());
		EXPECT_EQ(error, "cannot read " + path + c.reason);
		error.clear();
		EXPECT_EQ(Library::Open(path, {}, &error), nullptr);
		EXPECT_EQ(error, "cannot read " + path + c.reason);
		EXPECT_EQ(memory::Live().blocks, _before.blocks);
	}
}

TEST_F(LibraryOpenTest, ABareNameIsALibraryInTheWorkingDirectory)
{
	const std::filesystem::path plugin(TEST_PLUGIN_PATH);
	const std::filesystem::path working = std::filesystem::current_path();
	std::filesystem::current_path(plugin.parent_path());
	std::string error;
	std::unique_ptr<Library> library = Library::Open(plugin.filename().string(), {}, &error);
	std::filesystem::current_path(working);
	ASSERT_NE(library, nullptr) << error;
	EXPECT_EQ(library->Path(), "./" + plugin.filename().string());

	ASSERT_TRUE(library->Start(&error)) << error;
	char path[4096] = "";
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(PLUGIN_PATH), path), 1);
	EXPECT_EQ(std::string(path), ".") << "the plug-in's directory is the one it was loaded from";
	ExpectCleanUnload(std::move(library));
}

// The leak report names each block's file as its bare name, cut to 47 characters, from the host's own copy: the text
// the location pointed at may be gone (its library unloaded) by the time the report is written.
TEST_F(LibraryOpenTest, ALiveBlockIsReportedWithItsBareFileNameAfterItsLocationTextIsGone)
{
	struct Case
	{
		const char* path;
		const char* reported;
	};
	const std::string longName(60, 'n');
	const Case cases[] = {
		{"frameworks/core.framework/source/ostrid/hashmap", "hashmap"},
		{"c:\\halden\\source\\classic.cpp", "classic.cpp"},
		{"c:\\halden/source\\classic.cpp", "source\\classic.cpp"},
		{"plain.cpp", "plain.cpp"},
		{"ends/with/", ""},
		{nullptr, "?"},
	};
	std::vector<Case> all(std::begin(cases), std::end(cases));
	const std::string longPath = "some/folder/" + longName;
	const std::string longReported = longName.substr(0, 47);
	all.push_back({longPath.c_str(), longReported.c_str()});
	for (const Case& c : all)
	{
		SCOPED_TRACE(c.reported);
		std::string text = c.path != nullptr ? c.path : "";
		const ostrid::SourceLocation location{c.path != nullptr ? text.c_str() : nullptr, 7, nullptr};
		void* block = memory::Allocate(24, false, &location);
		ASSERT_NE(block, nullptr);
		std::memset(text.data(), 'x', text.size());
		EXPECT_EQ(memory::DescribeLiveBlocks(1).at(0), "24 bytes from " + std::string(c.reported) + "(7)");
		EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
		EXPECT_EQ(static_cast<const ostrid::UInt64*>(block)[-1], 0u) << "a fresh block holds no reference";
		block = memory::Reallocate(block, 4000, nullptr);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(memory::DescribeLiveBlocks(1).at(0), "4000 bytes from " + std::string(c.reported) + "(7)")
			<< "a reallocation without a location keeps the block's";
		memory::Release(block);
	}
	EXPECT_EQ(memory::Live().blocks, _before.blocks);
}

// Threads that allocate and release at once leave the host's list and counts as they found them.
TEST_F(LibraryOpenTest, ThreadsAllocatingAtOnceLeaveTheCountsAsTheyFoundThem)
{
	const memory::Counts before = memory::Live();
	const ostrid::Int allocations = memory::AllocationCount();
	const ostrid::Int badReleases = memory::BadReleases();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([t] {
			const ostrid::SourceLocation location{"threads.cpp", t, nullptr};
			std::vector<void*> blocks;
			for (int round = 0; round < 20; ++round)
			{
				for (int k = 0; k < 200; ++k)
					blocks.push_back(memory::Allocate(16 + k, (k & 1) != 0, &location));
				for (void* block : blocks)
					memory::Release(block);
				blocks.clear();
			}
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(memory::AllocationCount() - allocations, 4 * 20 * 200);
	EXPECT_EQ(memory::Live().blocks, before.blocks);
	EXPECT_EQ(memory::Live().bytes, before.bytes);
	EXPECT_EQ(memory::BadReleases(), badReleases);
}

} // namespace
