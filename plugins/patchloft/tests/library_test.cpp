// The Patchloft library started by the stand-in's loader as the host starts it: what it says and answers when the
// host refuses one of its registrations, and the resource message with and without a resource directory.
#include "hld_ids.h"
#include "hostconsole.h"
#include "loader.h"
#include "registry.h"

#include "librarytest.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{

using namespace standin;

constexpr int GENERATOR_ID = 1038329;
constexpr int SCENEHOOK_ID = 1038330;

bool Printed(const std::string& text)
{
	const std::vector<std::string> lines = console::Lines();
	return std::any_of(lines.begin(), lines.end(),
					   [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class PatchloftLibraryTest : public standin::testing::LibraryTest
{
};

TEST_F(PatchloftLibraryTest, ARefusedRegistrationStopsTheStartAndSaysWhich)
{
	const std::string objectText = "Failed to register Patchloft object generator. Please notify the developer.";
	const std::string hookText = "Failed to register Patchloft scene hook. Please notify the developer.";
	struct Case
	{
		const char* name;
		int refused;
		bool generatorRegistered;
	} cases[] = {
		{"the generator refused", GENERATOR_ID, false},
		{"the scene hook refused", SCENEHOOK_ID, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		console::Clear();
		std::unique_ptr<Library> library = Open();
		ASSERT_NE(library, nullptr);
		registry::RefuseRegistrationsOf(c.refused);
		EXPECT_EQ(library->Initialise(), 1);
		EXPECT_EQ(library->Send(2), 0);
		registry::RefuseRegistrationsOf(0);
		EXPECT_EQ(registry::Find(PLUGINTYPE_OBJECT, GENERATOR_ID) != nullptr, c.generatorRegistered);
		EXPECT_EQ(registry::Find(PLUGINTYPE_SCENEHOOK, SCENEHOOK_ID), nullptr) << "never after a refused generator";
		EXPECT_EQ(Printed(objectText), !c.generatorRegistered);
		EXPECT_EQ(Printed(hookText), c.generatorRegistered);
		ExpectCleanUnload(std::move(library));
	}
}

TEST_F(PatchloftLibraryTest, TheResourceMessageAnswersWhetherTheResourceDirectoryLoaded)
{
	// A copy of the library in a directory of its own, without the res/ that lies beside the built one.
	const std::filesystem::path alone =
		std::filesystem::temp_directory_path() / ("patchloft-alone-" + std::to_string(::getpid()));
	std::filesystem::create_directories(alone);
	const std::filesystem::path copy = alone / std::filesystem::path(TEST_PLUGIN_PATH).filename();
	std::filesystem::copy_file(TEST_PLUGIN_PATH, copy, std::filesystem::copy_options::overwrite_existing);
	struct Case
	{
		const char* name;
		std::string path;
		int resourceAnswer;
	} cases[] = {
		{"beside its res/", TEST_PLUGIN_PATH, 1},
		{"without res/", copy.string(), -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string error;
		std::unique_ptr<Library> library = Library::Open(c.path, LoadOptions{}, &error);
		ASSERT_NE(library, nullptr) << error;
		EXPECT_EQ(library->Initialise(), 1);
		EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(1)), c.resourceAnswer);
		EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(2)), -1) << "every other id is answered false";
		ExpectCleanUnload(std::move(library));
	}
	std::filesystem::remove_all(alone);
}

} // namespace
