// A fixture for tests that load the test plug-in library through the stand-in's loader, as the host does.
#pragma once

#include "hosttest.h"
#include "loader.h"

#include <memory>
#include <string>

namespace standin::testing
{

class LibraryTest : public HostTest
{
protected:
	std::unique_ptr<Library> Open(LoadOptions options = {})
	{
		std::string error;
		std::unique_ptr<Library> library = Library::Open(TEST_PLUGIN_PATH, options, &error);
		EXPECT_NE(library, nullptr) << error;
		return library;
	}

	void ExpectCleanUnload(std::unique_ptr<Library> library)
	{
		const LeakReport leaks = library->Unload();
		EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
	}
};

} // namespace standin::testing
