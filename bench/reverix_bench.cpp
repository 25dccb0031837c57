// The caching effector's cache files: a cache of 100 frames of 10,000 clones, each frame a matrix array (type 25) and
// a colour array (type 23), exported one file per frame through ExportOrLoadCache and loaded back through it, against
// fwrite of the same bytes (each frame's count x element sizes) to as many files and fread of them into fresh buffers,
// all in one scratch directory below TMPDIR. The cache is recorded the way a user records it: a build over the frames of a clone
// generator that carries the cache tag. The program prints the ratios export / fwrite and load / fread, the load's
// with its goal.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_basetag.h"
#include "hld_clonedata.h"
#include "hld_filename.h"
#include "hld_pmain.h"
#include "hld_reverix.h"

#include "areas.h"
#include "binding.h"
#include "clonedata.h"
#include "clonegenerators.h"
#include "dispatch.h"
#include "objects.h"
#include "tables.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "ratioreporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ostrid::Int32;
using ostrid::Int64;

constexpr Int32 FRAMES = 100;
constexpr Int32 CLONES = 10000;
constexpr Int32 MATRIX_TYPE = 25;
constexpr Int32 COLOUR_TYPE = 23;
// The most a load may take against fread of the same frames, and an export against fwrite of them.
constexpr double LOAD_GOAL = 1.5;
constexpr double EXPORT_GOAL = 6;

struct Fixture
{
	std::optional<standin::HostTable> host;
	standin::Binding binding;
	BenchScene scene;
	Reverix* effector = nullptr;
	std::filesystem::path directory;
	// Each frame's arrays as the baseline writes them: copies of the bytes of the recorded frames, whose records the
	// loads replace.
	std::vector<std::vector<std::vector<char>>> blocks;

	BaseDocument* Doc() const { return standin::scene::HandleOf<BaseDocument>(scene.document); }
	Filename PathOf(const std::string& name) const { return Filename((directory / name).c_str()); }
	std::string BaselineName(Int32 frame) const
	{
		char name[32];
		std::snprintf(name, sizeof(name), "plain_%05d.bin", static_cast<int>(frame));
		return (directory / name).string();
	}

	bool Open(std::string* error)
	{
		standin::HostInterfaces();
		standin::HostUnresolvedError();
		standin::ResetAreas();
		if (!binding.Bind(&ostrid::g_ostrid, standin::BindOptions{}, error))
			return false;
		host.emplace(23000);
		hld::InitOS(host->Get());

		// Both sides write to the same scratch directory, below TMPDIR (or /tmp).
		std::error_code failed;
		std::string pattern = (std::filesystem::temp_directory_path(failed) / "reverix_bench_XXXXXX").string();
		if (failed || mkdtemp(pattern.data()) == nullptr)
		{
			*error = "cannot make a scratch directory";
			return false;
		}
		directory = pattern;

		// The effector keeps its parameters in the container of an object of the scene, as a plug-in object does.
		const nlohmann::json objects = {
			{{"name", "row"},
			 {"type", "cloner"},
			 {"tags", nlohmann::json::array({standin::clones::CACHE_TAG_TYPE})},
			 {"clones", {{"count", CLONES}, {"step", {10, 0, 0}}, {"velocity", {0, 0, 30}}}}},
			{{"name", "holder"}, {"type", "null"}}};
		if (!scene.Build(objects, error))
			return false;
		const std::vector<standin::scene::Node*> tags = standin::objects::TagsOf(scene.builder->Find("row"));
		effector = static_cast<Reverix*>(Reverix::Alloc());
		if (tags.size() != 1 || effector == nullptr)
		{
			*error = "the cache tag or the effector is missing";
			return false;
		}
		auto* node = standin::scene::HandleOf<BaseList2D>(scene.builder->Find("holder"));
		if (!effector->InitEffectorData(node))
		{
			*error = "the effector refuses its defaults";
			return false;
		}
		BaseContainer& data = *node->GetDataInstance();
		data.SetBool(Reverix::CUSTOM_RANGE, true);
		data.SetInt32(Reverix::RANGE_FIRST, 0);
		data.SetInt32(Reverix::RANGE_LAST, FRAMES - 1);
		if (!effector->BuildCache(Doc(), &data, standin::scene::HandleOf<BaseTag>(tags[0])))
		{
			*error = "the build failed";
			return false;
		}
		const reverix::FrameList& frames = effector->GetFrames();
		if (frames.GetCount() != FRAMES)
		{
			*error = "the build recorded " + std::to_string(frames.GetCount()) + " frames";
			return false;
		}
		for (ostrid::Int i = 0; i < frames.GetCount(); ++i)
		{
			const CloneData* record = frames[i];
			if (standin::clonedata::ArrayIds(record)
					!= std::vector<Int32>{standin::clones::ARRAY_MATRIX, standin::clones::ARRAY_COLOUR}
				|| standin::clonedata::ArrayType(record, standin::clones::ARRAY_MATRIX) != MATRIX_TYPE
				|| standin::clonedata::ArrayType(record, standin::clones::ARRAY_COLOUR) != COLOUR_TYPE
				|| record->GetCount() != CLONES)
			{
				*error = "cached frame " + std::to_string(i) + " is not a matrix and a colour array of every clone";
				return false;
			}
			std::vector<std::vector<char>>& arrays = blocks.emplace_back();
			for (const Int32 id : {standin::clones::ARRAY_MATRIX, standin::clones::ARRAY_COLOUR})
			{
				const auto* bytes = static_cast<const char*>(standin::clonedata::ArrayData(record, id));
				const Int64 size =
					record->GetCount() * standin::clonedata::ElementSize(standin::clonedata::ArrayType(record, id));
				arrays.emplace_back(bytes, bytes + size);
			}
		}
		// One export and one load before timing: the files are there for the load, and both work.
		if (!Export() || !Load())
		{
			*error = "the export or the load failed";
			return false;
		}
		return true;
	}

	// Every export after the first overwrites the set; the host's question is answered with its first button, yes.
	bool Export() { return effector->ExportOrLoadCache(Doc(), PathOf("anim"), true); }
	bool Load()
	{
		return effector->ExportOrLoadCache(Doc(), PathOf("anim_00000.rvx"), false)
			   && effector->GetFrames().GetCount() == FRAMES;
	}

	bool WritePlain() const
	{
		for (Int32 frame = 0; frame < FRAMES; ++frame)
		{
			std::FILE* file = std::fopen(BaselineName(frame).c_str(), "wb");
			if (file == nullptr)
				return false;
			bool written = true;
			for (const std::vector<char>& bytes : blocks[static_cast<size_t>(frame)])
				written = written && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
			if (std::fclose(file) != 0 || !written)
				return false;
		}
		return true;
	}

	bool ReadPlain() const
	{
		// Every buffer is kept until the last file is read, as a loaded cache keeps its frames.
		std::vector<void*> kept;
		bool read = true;
		for (Int32 frame = 0; frame < FRAMES && read; ++frame)
		{
			std::FILE* file = std::fopen(BaselineName(frame).c_str(), "rb");
			if (file == nullptr)
				break;
			for (const std::vector<char>& bytes : blocks[static_cast<size_t>(frame)])
			{
				const size_t size = bytes.size();
				void* fresh = std::malloc(size);
				read = read && fresh != nullptr && std::fread(fresh, 1, size, file) == size;
				benchmark::DoNotOptimize(fresh);
				kept.push_back(fresh);
			}
			std::fclose(file);
		}
		for (void* buffer : kept)
			std::free(buffer);
		return read && kept.size() == static_cast<size_t>(FRAMES) * blocks[0].size();
	}

	void Close()
	{
		if (effector != nullptr)
		{
			effector->~Reverix();
			ostrid::DefaultAllocator::Free(effector);
		}
		effector = nullptr;
		scene.Close();
		binding.Release();
		if (!directory.empty())
			std::filesystem::remove_all(directory);
	}
};

Fixture g_fixture;

// The first writes into fresh file pages cost far more than later ones on some machines: every side warms up before
// it is timed, long enough for a few passes over the whole cache.
void Timed(benchmark::internal::Benchmark* benchmark)
{
	benchmark->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
}

void ExportThroughEffector(benchmark::State& state)
{
	for (auto _ : state)
		if (!g_fixture.Export())
			state.SkipWithError("the export failed");
}
BENCHMARK(ExportThroughEffector)->Apply(Timed);

void FwriteFrames(benchmark::State& state)
{
	for (auto _ : state)
		if (!g_fixture.WritePlain())
			state.SkipWithError("fwrite failed");
}
BENCHMARK(FwriteFrames)->Apply(Timed);

void LoadThroughEffector(benchmark::State& state)
{
	for (auto _ : state)
		if (!g_fixture.Load())
			state.SkipWithError("the load failed");
}
BENCHMARK(LoadThroughEffector)->Apply(Timed);

void FreadFrames(benchmark::State& state)
{
	// The baseline reads what it wrote.
	if (!g_fixture.WritePlain())
		state.SkipWithError("fwrite failed");
	for (auto _ : state)
		if (!g_fixture.ReadPlain())
			state.SkipWithError("fread failed");
}
BENCHMARK(FreadFrames)->Apply(Timed);

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	int status = 1;
	if (g_fixture.Open(&error))
		status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
			reporter.PrintRatio("ExportThroughEffector", "FwriteFrames", EXPORT_GOAL);
			reporter.PrintRatio("LoadThroughEffector", "FreadFrames", LOAD_GOAL);
		});
	else
		std::fprintf(stderr, "cannot record the cache in the stand-in host: %s\n", error.c_str());
	g_fixture.Close();
	return status;
}
