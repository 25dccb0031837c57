// A fixture for tests that run one plug-in library's objects in a scene, given the host API version of its
// generation: the library opened and started before each test, the scene closed and the library unloaded with nothing of it left after.
#pragma once

#include "benchscene.h"
#include "loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace standin::testing
{

template <const char* Path, int ApiVersion = 23000>
class SceneLibraryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		LoadOptions options;
		options.apiVersion = ApiVersion;
		library = Library::Open(Path, options, &error);
		ASSERT_NE(library, nullptr) << error;
		ASSERT_TRUE(library->Start(&error)) << error;
	}

	void TearDown() override
	{
		scene.Close();
		if (library != nullptr)
		{
			EXPECT_TRUE(library->Unload().Clean());
		}
	}

	std::string error;
	std::unique_ptr<Library> library;
	BenchScene scene;
};

} // namespace standin::testing
