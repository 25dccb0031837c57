// The test plug-in loaded as the host loads it: its strings come from the res directory beside the library, and an
// icon it loads from there is registered with the icon library, which keeps a copy of its own.
#include "bitmaps.h"
#include "librarytest.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using standin::Library;
using standin::testing::LibraryTest;

// The test plug-in's message-6 requests (testplugin/main.cpp).
constexpr long PATH_IS_STORED = 2;
constexpr long LOAD_STRING = 10;
constexpr long REGISTER_ICON = 11;

struct StringRequest
{
	int id;
	int count;
	const char* parameters[2];
	char text[256];
};

struct IconRequest
{
	int iconId;
	const char* file;
	double pixelRatio;
};

constexpr int TEST_ICON = 1000050;

class PluginResourceTest : public LibraryTest
{
protected:
	void TearDown() override
	{
		standin::bitmaps::ForgetIcons();
		LibraryTest::TearDown();
	}

	std::unique_ptr<Library> Started()
	{
		std::unique_ptr<Library> library = Open();
		std::string error;
		EXPECT_TRUE(library != nullptr && library->Start(&error)) << error;
		return library;
	}
};

TEST_F(PluginResourceTest, StringsComeFromTheResDirectoryBesideTheLibrary)
{
	std::unique_ptr<Library> library = Started();
	ASSERT_NE(library, nullptr);
	struct Case
	{
		int id;
		int count;
		const char* first;
		const char* second;
		std::string text;
	} cases[] = {
		{1000, 0, nullptr, nullptr, "Test plug-in"},
		{1001, 2, "3", "#4", "3 of #4 registered"},
		{1001, 1, "3", nullptr, "3 of # registered"},
		{1000, 1, "3", nullptr, ""},
		{4242, 0, nullptr, nullptr, ""},
	};
	for (const Case& c : cases)
	{
		StringRequest request{c.id, c.count, {c.first, c.second}, {}};
		EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(LOAD_STRING), &request), 1) << c.id;
		EXPECT_EQ(std::string(request.text), c.text) << c.id << " with " << c.count << " parameters";
	}
	ExpectCleanUnload(std::move(library));
}

// A working directory of the test's own with a res directory of strings in it, for as long as the value lives.
class WorkingDirectoryWithResources
{
public:
	WorkingDirectoryWithResources()
	{
		std::filesystem::create_directories(_directory / "res");
		std::ofstream(_directory / "res" / "strings.txt") << "1000 \"from the working directory\"\n";
		std::filesystem::current_path(_directory);
	}
	~WorkingDirectoryWithResources()
	{
		std::filesystem::current_path(_previous);
		std::filesystem::remove_all(_directory);
	}

private:
	const std::filesystem::path _previous = std::filesystem::current_path();
	const std::filesystem::path _directory =
		std::filesystem::temp_directory_path() / ("hld_resources_" + std::to_string(getpid()));
};

// The plug-in's copy of its path is its first allocation at message 1; without it there is no resource directory,
// not even the working directory's res.
TEST_F(PluginResourceTest, WithoutItsPathThePluginReadsNoResourcesFromTheWorkingDirectory)
{
	const WorkingDirectoryWithResources working;
	std::unique_ptr<Library> library = Open();
	ASSERT_NE(library, nullptr);
	standin::memory::FailAllocation(1);
	std::string error;
	EXPECT_TRUE(library->Start(&error)) << error;
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(PATH_IS_STORED), nullptr), -1);
	StringRequest request{1000, 0, {nullptr, nullptr}, {}};
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(LOAD_STRING), &request), 1);
	EXPECT_EQ(std::string(request.text), "");
	ExpectCleanUnload(std::move(library));
}

TEST_F(PluginResourceTest, AnIconFromResIsRegisteredAsTheHostsOwnCopy)
{
	std::unique_ptr<Library> library = Started();
	ASSERT_NE(library, nullptr);
	IconRequest missing{TEST_ICON, "Omissing.tif", 1.0};
	EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(REGISTER_ICON), &missing), -1);
	EXPECT_FALSE(standin::bitmaps::RegisteredIcon(TEST_ICON).has_value());

	IconRequest request{TEST_ICON, "Otestplugin.tif", 1.0};
	ASSERT_EQ(library->Send(6, reinterpret_cast<void*>(REGISTER_ICON), &request), 1);
	ExpectCleanUnload(std::move(library));

	const std::optional<standin::bitmaps::Icon> icon = standin::bitmaps::RegisteredIcon(TEST_ICON);
	ASSERT_TRUE(icon.has_value()) << "the icon outlives the plug-in's bitmap and the library";
	EXPECT_EQ(icon->flags, 1);
	ASSERT_EQ(icon->image.width, 4);
	ASSERT_EQ(icon->image.height, 2);
	EXPECT_TRUE(icon->image.alpha);
	EXPECT_EQ(icon->image.At(0, 0), 0xff0000ffu);
	EXPECT_EQ(icon->image.At(3, 0), 0xffffff80u);
	EXPECT_EQ(icon->image.At(1, 1), 0x11223344u);
}

} // namespace
