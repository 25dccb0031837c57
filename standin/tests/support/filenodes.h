// What a reader of outside files meets instead of the file it expects, made where a test says (in a folder of its
// own): an empty file, a sparse file of any size (it takes no disk), a FIFO with no writer, a directory, a link to a
// FIFO. No test writes to a system device.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace filenodes
{

enum class Node
{
	EMPTY,
	SPARSE, // of the size given
	FIFO,
	DIRECTORY,
	LINK_TO_FIFO,
};

// Makes `path` (its folder included) as `node`.
// One row of a reader's table of nodes: the node made under `name`, and the reason the reader gives after the path.
struct Case
{
	const char* name;
	Node node;
	std::int64_t size;
	std::string reason;
};

inline void Make(const std::string& path, Node node, std::int64_t size = 0)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	switch (node)
	{
		case Node::EMPTY:
		case Node::SPARSE:
		{
			const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
			ASSERT_GE(descriptor, 0) << path;
			EXPECT_EQ(::ftruncate(descriptor, node == Node::SPARSE ? size : 0), 0) << path;
			::close(descriptor);
			break;
		}
		case Node::FIFO:
			ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
			break;
		case Node::DIRECTORY:
			ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
			break;
		case Node::LINK_TO_FIFO:
			ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0600), 0) << path;
			std::filesystem::create_symlink(path + ".fifo", path);
			break;
	}
}

// A folder of the test's own, removed with what it holds.
class Folder
{
public:
	Folder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "hld_nodes_XXXXXX").string();
		if (::mkdtemp(pattern.data()) != nullptr)
			_path = pattern;
	}
	~Folder()
	{
		std::error_code error;
		if (!_path.empty())
			std::filesystem::remove_all(_path, error);
	}
	Folder(const Folder&) = delete;
	Folder& operator=(const Folder&) = delete;

	std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
	std::string _path;
};

} // namespace filenodes
