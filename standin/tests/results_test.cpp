// hldhost's output files and streams: a file goes into place only when committed, a write that fails is seen, and
// the JSON stays JSON whatever bytes a name holds; a polygon object's custom data tags read as numbers and texts.
#include "results.h"

#include "customdata.h"
#include "hld_baseobject.h"
#include "hldlibraries.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "libraries.h"
#include "objects.h"
#include "outputtargets.h"
#include "tables.h"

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
		std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
		std::replace(name.begin(), name.end(), '/', '_');
		directory = fs::temp_directory_path() / ("results_test." + std::to_string(getpid()) + "." + name);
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
	std::unique_ptr<FileOutput> file = Written(directory / "taken.obj", "new\n");
	ASSERT_NE(file, nullptr);
	// Something else takes the name while the file is written.
	fs::create_directory(directory / "taken.obj");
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

// Only a missing name or a regular file (a link to one too) is replaced whole; a character device or a FIFO that
// someone reads gets the bytes in place and stays what it is; anything else is refused at once, naming what it is,
// and is left as it was. No temporary stays behind in any case.
struct TargetCase
{
	standin::testing::TargetKind kind;
	const char* refusal; // the error after "cannot write PATH: "; null when the output is made
};

void PrintTo(const TargetCase& row, std::ostream* out)
{
	standin::testing::PrintTo(row.kind, out);
}

class FileOutputTargetTest : public FileOutputTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(FileOutputTargetTest, IsReplacedWrittenInPlaceOrRefused)
{
	using standin::testing::OutputTarget;
	using standin::testing::TargetKind;
	const TargetCase& row = GetParam();
	OutputTarget target(row.kind, directory, "out.json", "old\n");
	if (!target.skip.empty())
		GTEST_SKIP() << target.skip;
	const std::vector<std::string> before = Listing();
	std::string error;
	std::unique_ptr<FileOutput> file = FileOutput::Create(target.path.string(), &error);
	if (row.refusal != nullptr)
	{
		EXPECT_EQ(file, nullptr);
		EXPECT_EQ(error, "cannot write " + target.path.string() + ": " + row.refusal);
	}
	else
	{
		ASSERT_NE(file, nullptr) << error;
		file->Out().Text("new\n");
		EXPECT_TRUE(file->Commit()) << file->Out().Error();
		file.reset();
	}
	EXPECT_EQ(target.NodeType(), target.Replaced() ? S_IFREG : target.MadeType()) << "the node keeps its kind";
	if (target.kind == TargetKind::LinkToRegular || target.kind == TargetKind::LinkToFifo)
	{
		EXPECT_EQ(target.PathType(), S_IFLNK) << "the link stays";
	}
	if (target.Replaced())
	{
		EXPECT_EQ(OutputTarget::Read(target.node), "new\n");
	}
	if (target.kind == TargetKind::FifoWithReader)
	{
		EXPECT_EQ(target.Drain(), "new\n");
	}
	if (target.kind == TargetKind::Directory)
	{
		EXPECT_TRUE(fs::is_empty(target.node));
	}
	std::vector<std::string> after = Listing();
	if (target.kind == TargetKind::Missing)
		after.erase(std::remove(after.begin(), after.end(), "out.json"), after.end());
	EXPECT_EQ(after, before) << "no temporary is left";
}

INSTANTIATE_TEST_SUITE_P(
	Kinds, FileOutputTargetTest,
	::testing::Values(TargetCase{standin::testing::TargetKind::Missing, nullptr},
					  TargetCase{standin::testing::TargetKind::Regular, nullptr},
					  TargetCase{standin::testing::TargetKind::LinkToRegular, nullptr},
					  TargetCase{standin::testing::TargetKind::FifoWithoutReader, "it is a FIFO that no one reads"},
					  TargetCase{standin::testing::TargetKind::FifoWithReader, nullptr},
					  TargetCase{standin::testing::TargetKind::CharacterDevice, nullptr},
					  TargetCase{standin::testing::TargetKind::Directory, "it is a directory"},
					  TargetCase{standin::testing::TargetKind::LinkToFifo, "it is a FIFO that no one reads"}),
	[](const ::testing::TestParamInfo<TargetCase>& info) {
		return standin::testing::TestNameOf(info.param.kind);
	});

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

// A triangle whose points carry weights and whose corners carry texts, made through the custom data tag library.
class CustomDataJsonTest : public standin::testing::HostTest
{
protected:
	template <typename Function>
	static Function Entry(ostrid::Int offset)
	{
		Function function;
		std::memcpy(&function,
					reinterpret_cast<const unsigned char*>(standin::libraries::HostTableOf(hld::LibCustomDataTag::ID))
						+ offset,
					sizeof(function));
		return function;
	}

	standin::HostTable _table{23000};
};

TEST_F(CustomDataJsonTest, AnEvaluationListsEachTagsModeSizeAndRecords)
{
	namespace lib = hld::LibCustomDataTag;
	namespace objects = standin::objects;
	standin::scene::Node* triangle = objects::NewObject(Opolygon);
	ASSERT_TRUE(objects::ResizeGeometry(triangle, 3, 1));
	ostrid::Int32 count = 0;
	static_cast<CPolygon*>(objects::TagElements(triangle, Tpolygon, &count))[0] = CPolygon{0, 1, 2, 2};
	auto* object = standin::scene::HandleOf<BaseObject>(triangle);
	const auto create = Entry<lib::Create_Entry::Function>(lib::OFFSET_Create);
	ostrid::Result<void> result;
	CustomDataTag* weights = nullptr;
	CustomDataTag* labels = nullptr;
	create(object, &result, 16, standin::customdata::MODE_VERTEX, &weights);
	create(object, &result, 64, standin::customdata::MODE_POLYVERTEX, &labels);
	ASSERT_NE(labels, nullptr);
	const double weight[2] = {0.75, -2.0};
	Entry<lib::SetRecord16_Entry::Function>(lib::OFFSET_SetRecord16)(
		weights, reinterpret_cast<const CustomDataRecord16*>(weight), 1);
	// The library owns the references of the copy it is handed.
	struct
	{
		const ostrid::StringObject* text;
		ostrid::Int64 value;
	} label[4] = {{standin::MakeString("tip"), 7}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
	Entry<lib::SetRecord64_Entry::Function>(lib::OFFSET_SetRecord64)(labels,
																	 reinterpret_cast<CustomDataRecord64*>(label), 2);

	std::vector<standin::results::Entry> entries(1);
	entries[0].name = "triangle";
	entries[0].role = "object";
	entries[0].geometry = triangle;
	for (const bool geometry : {true, false})
	{
		SCOPED_TRACE(geometry ? "with geometry" : "counts only");
		Writer memory;
		standin::results::EvaluationJson(memory, 1, entries, geometry);
		const nlohmann::json record = nlohmann::json::parse(memory.Take());
		const nlohmann::json& tags = record["evaluate"][0]["geometry"]["customData"];
		ASSERT_EQ(tags.size(), 2u) << record.dump();
		EXPECT_EQ(tags[0]["mode"], "vertex");
		EXPECT_EQ(tags[0]["recordSize"], 16);
		EXPECT_EQ(tags[0]["records"], nlohmann::json::parse("[[0.0,0.0],[0.75,-2.0],[0.0,0.0]]"));
		EXPECT_EQ(tags[1]["mode"], "polyvertex");
		EXPECT_EQ(tags[1]["records"].size(), 4u);
		const nlohmann::json empty = nlohmann::json::parse(R"({"text":"","value":0})");
		EXPECT_EQ(tags[1]["records"][2][0], nlohmann::json::parse(R"({"text":"tip","value":7})"));
		EXPECT_EQ(tags[1]["records"][2][1], empty);
		EXPECT_EQ(tags[1]["records"][0][0], empty);
	}
	standin::scene::FreeNode(triangle);
}

} // namespace
