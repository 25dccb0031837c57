// A fixture for tests that run one test plug-in library's objects in a scene: the library opened and started before
// each test, the scene closed and the library unloaded with nothing of it left after.
#pragma once

#include "benchscene.h"
#include "loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace standin::testing
{

template <const char* Path>
class SceneLibraryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		library = Library::Open(Path, LoadOptions{}, &error);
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
