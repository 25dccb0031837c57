// A fixture with a store in a fresh temporary directory, removed with all it holds after the test, and whole-file
// reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pasteboard_bridge
{

class StoreDirectory : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "pasteboard-bridge-XXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		directory = pattern;
		storeDirectory = directory / "store";
		std::filesystem::create_directory(storeDirectory);
		store = (storeDirectory / "pasteboard-bridge.store").string();
	}
	void TearDown() override
	{
		// A test may have taken the write permission away.
		std::filesystem::permissions(storeDirectory, std::filesystem::perms::owner_all);
		std::filesystem::remove_all(directory);
	}

	static std::string ReadFile(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}
	static void WriteFile(const std::string& path, const std::string& bytes)
	{
		std::ofstream(path, std::ios::binary) << bytes;
	}

	std::filesystem::path directory;
	std::filesystem::path storeDirectory;
	std::string store;
};

} // namespace pasteboard_bridge
