// The two directories a plug-in asks the host for, asked from inside a loaded library: its own, the directory of the
// path the host passed with message 1, and the host's start-up directory.
#include "files.h"
#include "loader.h"

#include "hosttest.h"
#include "librarytest.h"

#include <filesystem>

namespace
{

using namespace standin;

using standin::testing::PLUGIN_PATH;
using standin::testing::STARTUP_PATH;

class PluginPathTest : public standin::testing::HostTest
{
protected:
	void TearDown() override
	{
		files::Reset();
		HostTest::TearDown();
	}
};

TEST_F(PluginPathTest, ThePluginGetsItsDirectoryAndTheHostsStartupDirectory)
{
	files::SetStartupPath("/opt/halden/23");
	std::string error;
	std::unique_ptr<Library> library = Library::Open(TEST_PLUGIN_PATH, {}, &error);
	ASSERT_NE(library, nullptr) << error;
	ASSERT_TRUE(library->Start(&error)) << error;

	char path[4096] = "";
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(PLUGIN_PATH), path), 1);
	EXPECT_EQ(std::string(path), std::filesystem::path(TEST_PLUGIN_PATH).parent_path().string());
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(STARTUP_PATH), path), 1);
	EXPECT_EQ(std::string(path), "/opt/halden/23");

	library->End();
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(PLUGIN_PATH), path), 1);
	EXPECT_EQ(std::string(path), "") << "the path went with the last end message";

	const LeakReport leaks = library->Unload();
	EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
}

} // namespace
