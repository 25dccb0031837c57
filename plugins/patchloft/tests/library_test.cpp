// The Patchloft library started by the stand-in's loader as the host starts it: what it says and answers when the
// host refuses one of its registrations, the resource message with and without a resource directory, the checks it
// prints with their tolerance, and a start and a pass with each allocation failed in turn. The program is built for
// the library of each generation it names.
#include "hld_basetag.h"
#include "hld_ids.h"
#include "hostconsole.h"
#include "loader.h"
#include "memory.h"
#include "objects.h"
#include "registry.h"

#include "librarytest.h"
#include "scenelibrarytest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace standin;
using ostrid::Int32;

constexpr int GENERATOR_ID = 1038329;
constexpr int SCENEHOOK_ID = 1038330;

// The host API version the library is given: the floor of the generation it is built for.
constexpr int API_VERSION = TEST_API_VERSION;
// The 17000 library prints its warnings as plain lines through the host; the others as console warnings, whose line
// carries a prefix and the location besides the text.
constexpr bool PLAIN_WARNINGS = API_VERSION == 17000;

bool Printed(const std::string& text)
{
	const std::vector<std::string> lines = console::Lines();
	return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
		return PLAIN_WARNINGS ? line == text + "\n" : line.find(text) != std::string::npos;
	});
}

LoadOptions AtThisGeneration()
{
	LoadOptions options;
	options.apiVersion = API_VERSION;
	return options;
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
		std::unique_ptr<Library> library = Open(AtThisGeneration());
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
		std::unique_ptr<Library> library = Library::Open(c.path, AtThisGeneration(), &error);
		ASSERT_NE(library, nullptr) << error;
		EXPECT_EQ(library->Initialise(), 1);
		EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(1)), c.resourceAnswer);
		EXPECT_EQ(library->Send(6, reinterpret_cast<void*>(2)), -1) << "every other id is answered false";
		ExpectCleanUnload(std::move(library));
	}
	std::filesystem::remove_all(alone);
}

// The unit square of four curves, one cell: the objects of the example scene.
nlohmann::json Square()
{
	std::ifstream file(FLAT_SQUARE_SCENE);
	return nlohmann::json::parse(file)["objects"];
}

// The generator's cache is the one-cell patch, with its UVW record.
bool HasPatch(const scene::Node* patch)
{
	const scene::Node* cache = objects::CacheOf(patch);
	Int32 records = 0;
	return cache != nullptr && objects::TagElements(cache, Tuvw, &records) != nullptr && records == 1;
}

// Marks an input changed, so that the next pass builds the patch anew.
void TouchEdge(scene::Node* edge)
{
	objects::SetLocalMatrix(edge, objects::LocalMatrix(edge));
}

// Each allocation of the start failed in turn: the start fails or succeeds, and the library leaves nothing behind.
TEST_F(PatchloftLibraryTest, EachAllocationOfTheStartFailedInTurnLeavesNothing)
{
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 400);
		std::unique_ptr<Library> library = Open(AtThisGeneration());
		ASSERT_NE(library, nullptr);
		const ostrid::Int before = memory::AllocationCount();
		memory::FailAllocation(n);
		std::string error;
		library->Start(&error);
		memory::FailAllocation(0);
		const bool allFailedOnce = memory::AllocationCount() - before < n;
		ExpectCleanUnload(std::move(library));
		if (allFailedOnce)
			break;
	}
}

constexpr char LIBRARY[] = TEST_PLUGIN_PATH;
using PatchloftPass = standin::testing::SceneLibraryTest<LIBRARY, API_VERSION>;

// Each allocation of a rebuild failed in turn: the patch is lost for that pass at most, nothing is kept from it, and
// the next pass builds the patch again.
TEST_F(PatchloftPass, EachAllocationOfARebuildFailedInTurnLeavesNothingAndTheNextPassBuilds)
{
	ASSERT_TRUE(scene.Build(Square(), &error)) << error;
	scene::Node* patch = scene.builder->Find("patch");
	scene::Node* edge = scene.builder->Find("edge v0");
	ASSERT_NE(patch, nullptr);
	ASSERT_NE(edge, nullptr);
	scene.evaluator->Evaluate();
	ASSERT_TRUE(HasPatch(patch));
	const ostrid::Int whole = memory::Live().blocks;
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 400);
		TouchEdge(edge);
		const ostrid::Int before = memory::AllocationCount();
		memory::FailAllocation(n);
		scene.evaluator->Evaluate();
		memory::FailAllocation(0);
		const bool allFailedOnce = memory::AllocationCount() - before < n;
		TouchEdge(edge);
		scene.evaluator->Evaluate();
		EXPECT_TRUE(HasPatch(patch));
		ClearCurrentErrors();
		EXPECT_EQ(memory::Live().blocks, whole) << "nothing kept from the failed pass";
		if (allFailedOnce)
			break;
	}
}

// The checks on the host console, each line with the tolerance as the host writes it: three decimals, and the
// generation's fill where the whole part leaves a place, '0' at 17000 and a blank at 20004 to 22000; the 23000 library
// prints nothing. Curve 4 lies 0.5 above the unit square: a tolerance of 0.25 fails its pair and both its junctions,
// one of 12.5 lets every end meet.
TEST_F(PatchloftPass, TheChecksPrintTheToleranceWithThisGenerationsFill)
{
	const std::vector<std::string> quarter17000 = {
		"Patchloft >> S0 and T0 are aligned [ Tol: 0.250]\n",
		"Patchloft >> S1 and T1 are not aligned [ Tol: 0.250]\n",
		"Patchloft >> Curve 3 and 4 are not joined [ Tol: 0.250]\n",
		"Patchloft >> Curve 4 and 1 are not joined [ Tol: 0.250]\n",
	};
	const std::vector<std::string> quarter = {
		"Patchloft >> S0 and T0 are aligned [ Tol:  .250]\n",
		"Patchloft >> S1 and T1 are not aligned [ Tol:  .250]\n",
		"Patchloft >> Curve 3 and 4 are not joined [ Tol:  .250]\n",
		"Patchloft >> Curve 4 and 1 are not joined [ Tol:  .250]\n",
	};
	const std::vector<std::string> wide = {
		"Patchloft >> S0 and T0 are aligned [ Tol: 12.500]\n",
		"Patchloft >> S1 and T1 are aligned [ Tol: 12.500]\n",
	};
	struct Case
	{
		double tolerance;
		bool patch;
		std::vector<std::string> printed;
	} cases[] = {
		{0.25, false, API_VERSION == 23000 ? std::vector<std::string>{} : API_VERSION == 17000 ? quarter17000 : quarter},
		{12.5, true, API_VERSION == 23000 ? std::vector<std::string>{} : wide},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.tolerance);
		nlohmann::json objects = nlohmann::json::parse(R"([
			{"name": "patch", "type": 1038329, "parameters": {"1000": {"int": 1}, "1001": {"int": 1}},
			 "children": [
				{"name": "edge v0", "type": "spline", "points": [[0, 0, 0], [1, 0, 0]]},
				{"name": "edge u0", "type": "spline", "points": [[0, 0, 0], [0, 1, 0]]},
				{"name": "edge v1", "type": "spline", "points": [[0, 1, 0], [1, 1, 0]]},
				{"name": "edge u1", "type": "spline", "points": [[1, 0, 0.5], [1, 1, 0.5]]}]}])");
		objects[0]["parameters"]["1023"] = c.tolerance;
		ASSERT_TRUE(scene.Build(objects, &error)) << error;
		console::Clear();
		scene.evaluator->Evaluate();
		EXPECT_EQ(console::Lines(), c.printed);
		EXPECT_EQ(HasPatch(scene.builder->Find("patch")), c.patch);
		scene.Close();
	}
}

} // namespace
