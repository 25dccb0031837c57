// A fixture for tests that load the test plug-in library through the stand-in's loader, as the host does.
#pragma once

#include "hosttest.h"
#include "loader.h"

#include <memory>
#include <string>

namespace standin::testing
{

// Messages the test plug-in answers through hld_main message 6 by writing a path into a 4096-byte buffer (see
// testplugin/main.cpp): its plug-in path, and the host's start-up path.
inline constexpr long PLUGIN_PATH = 4;
inline constexpr long STARTUP_PATH = 5;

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
