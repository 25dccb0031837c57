// Opening a library: the paths the host loads from, and what a refused library leaves behind (nothing: the fixture's
// leak check ends every test).
#include "loader.h"

#include "librarytest.h"

#include <unistd.h>

#include <filesystem>
#include <string>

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

} // namespace
