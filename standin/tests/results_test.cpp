// hldhost's output files and streams: a file goes into place only when committed, a write that fails is seen, and
// the JSON stays JSON whatever bytes a name holds.
#include "results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using standin::results::FileOutput;
using standin::results::JsonDocument;
using standin::results::Writer;
namespace fs = std::filesystem;

// A directory of its own for each test, with one file in it that holds "old\n".
class FileOutputTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		directory = fs::temp_directory_path()
					/ ("results_test." + std::to_string(getpid()) + "."
					   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(directory);
		fs::create_directories(directory);
		target = directory / "scene.obj";
		std::ofstream(target) << "old\n";
	}
	void TearDown() override { fs::remove_all(directory); }

	static std::string Read(const fs::path& path)
	{
		std::ostringstream text;
		text << std::ifstream(path).rdbuf();
		return text.str();
	}

	std::vector<std::string> Listing() const
	{
		std::vector<std::string> names;
		for (const fs::directory_entry& entry : fs::directory_iterator(directory))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	std::unique_ptr<FileOutput> Written(const fs::path& path, const std::string& text)
	{
		std::string error;
		std::unique_ptr<FileOutput> file = FileOutput::Create(path.string(), &error);
		EXPECT_NE(file, nullptr) << error;
		if (file != nullptr)
			file->Out().Text(text);
		return file;
	}

	fs::path directory;
	fs::path target;
};

TEST_F(FileOutputTest, CommitPutsTheFileInPlaceWithTheModeItHad)
{
	fs::permissions(target, static_cast<fs::perms>(0640));
	std::unique_ptr<FileOutput> file = Written(target, "new\n");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(Read(target), "old\n") << "the path keeps what it had until the commit";
	ASSERT_TRUE(file->Commit()) << file->Out().Error();
	file.reset();
	EXPECT_EQ(Read(target), "new\n");
	EXPECT_EQ(Listing(), std::vector<std::string>{"scene.obj"});
	EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
}

TEST_F(FileOutputTest, ANewFileGetsTheModeOfAnyNewFile)
{
	std::unique_ptr<FileOutput> file = Written(directory / "new.obj", "new\n");
	ASSERT_NE(file, nullptr);
	ASSERT_TRUE(file->Commit()) << file->Out().Error();
	const mode_t mask = umask(0);
	umask(mask);
	EXPECT_EQ(fs::status(directory / "new.obj").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(FileOutputTest, WithoutACommitThePathKeepsWhatItHad)
{
	Written(target, "new\n").reset();
	EXPECT_EQ(Read(target), "old\n");
	EXPECT_EQ(Listing(), std::vector<std::string>{"scene.obj"});
}

TEST_F(FileOutputTest, ACommitThatCannotRenameFailsAndLeavesNothing)
{
	fs::create_directory(directory / "taken.obj");
	std::unique_ptr<FileOutput> file = Written(directory / "taken.obj", "new\n");
	ASSERT_NE(file, nullptr);
	EXPECT_FALSE(file->Commit());
	EXPECT_EQ(file->Out().Error(), "cannot write " + (directory / "taken.obj").string() + ": Is a directory");
	file.reset();
	EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.obj", "taken.obj"}));
	EXPECT_TRUE(fs::is_empty(directory / "taken.obj"));
}

TEST_F(FileOutputTest, ALinkIsFollowedAndStays)
{
	fs::create_symlink(target, directory / "link.obj");
	std::unique_ptr<FileOutput> file = Written(directory / "link.obj", "new\n");
	ASSERT_NE(file, nullptr);
	ASSERT_TRUE(file->Commit()) << file->Out().Error();
	EXPECT_TRUE(fs::is_symlink(directory / "link.obj"));
	EXPECT_EQ(Read(target), "new\n");
}

TEST_F(FileOutputTest, ADirectoryThatIsNotThereIsRefusedAtOnce)
{
	std::string error;
	EXPECT_EQ(FileOutput::Create((directory / "missing" / "scene.obj").string(), &error), nullptr);
	EXPECT_EQ(error, "cannot write " + (directory / "missing" / "scene.obj").string() + ": No such file or directory");
}

// A few bytes wait in the buffers, so the failure shows only when they are flushed; it must show then.
TEST(WriterTest, AFullDeviceFailsTheFlush)
{
	std::FILE* full = std::fopen("/dev/full", "w");
	ASSERT_NE(full, nullptr);
	Writer writer(full, "/dev/full");
	writer.Text("{}\n");
	EXPECT_FALSE(writer.Flush());
	EXPECT_EQ(writer.Error(), "cannot write /dev/full: No space left on device");
	writer.Text("more");
	EXPECT_FALSE(writer.Close(false));
	EXPECT_EQ(writer.Error(), "cannot write /dev/full: No space left on device") << "the first reason is kept";
}

// A scene's path comes from the command line and may be any bytes; the JSON must still read.
TEST(JsonDocumentTest, ASceneNameThatIsNotUtf8StaysJson)
{
	Writer memory;
	JsonDocument json(memory, "scenes/\xff\xfe.json", true);
	json.End(0, 0);
	const nlohmann::json document = nlohmann::json::parse(memory.Take());
	EXPECT_EQ(document["scene"], "scenes/\xEF\xBF\xBD\xEF\xBF\xBD.json");
	EXPECT_EQ(document["steps"], nlohmann::json::array());
}

} // namespace
