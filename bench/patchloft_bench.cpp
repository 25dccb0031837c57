// The Patchloft generator rebuilding a 1024 x 1024-cell patch from four cubic splines, loaded and evaluated by the
// stand-in host as a scene would be, against a memcpy of the bytes the patch holds (points, polygons, UVW records).
// The program prints the ratio of the rebuild to the copy after the runs.
#include "documents.h"
#include "hld_basetag.h"
#include "evaluation.h"
#include "loader.h"
#include "objects.h"
#include "scenefile.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "patchscene.h"
#include "ratioreporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef PATCHLOFT_LIBRARY
#error "PATCHLOFT_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Int32;

constexpr int CELLS = 1024;
constexpr size_t POINT_BYTES = 24;   // three doubles
constexpr size_t POLYGON_BYTES = 16; // four 32-bit indices
constexpr size_t UVW_BYTES = 96;     // four corners of three Float64, the host's UVW record
constexpr size_t PATCH_BYTES = size_t{CELLS + 1} * (CELLS + 1) * POINT_BYTES
							   + size_t{CELLS} * CELLS * POLYGON_BYTES + size_t{CELLS} * CELLS * UVW_BYTES;

// The host, the plug-in and the scene, set up once for the whole program.
struct Fixture
{
	std::unique_ptr<Library> library;
	BenchScene run;
	scene::Node* patch = nullptr;
	scene::Node* edge = nullptr;

	bool Open(std::string* error)
	{
		library = Library::Open(PATCHLOFT_LIBRARY, LoadOptions{}, error);
		if (library == nullptr || !library->Start(error))
			return false;
		if (!run.Build(nlohmann::json::parse(PatchScene(CELLS))["objects"], error))
			return false;
		patch = run.builder->Find("patch");
		edge = run.builder->Find("edge v0");
		if (patch == nullptr || edge == nullptr)
			return false;
		// The patch must have every cell, each with its UVW record.
		const scene::Node* geometry = Rebuild();
		Int32 records = 0;
		if (geometry == nullptr || objects::TagElements(geometry, Tuvw, &records) == nullptr
			|| records != CELLS * CELLS)
		{
			*error = "the generator built no " + std::to_string(CELLS) + " x " + std::to_string(CELLS) + " patch";
			return false;
		}
		return true;
	}

	void Close()
	{
		run.Close();
		if (library != nullptr)
			library->Unload();
		library.reset();
	}

	// One pass with an input marked changed, so the generator builds the patch anew; the pass frees the last one.
	const scene::Node* Rebuild()
	{
		objects::SetLocalMatrix(edge, objects::LocalMatrix(edge));
		for (const evaluation::Outcome& outcome : run.evaluator->Evaluate())
			if (outcome.object == patch)
				return outcome.rebuilt ? outcome.geometry : nullptr;
		return nullptr;
	}
};

Fixture g_fixture;

void PatchRebuild(benchmark::State& state)
{
	for (auto _ : state)
	{
		const scene::Node* geometry = g_fixture.Rebuild();
		if (geometry == nullptr)
		{
			state.SkipWithError("the generator did not rebuild the patch");
			break;
		}
		benchmark::DoNotOptimize(geometry);
		benchmark::ClobberMemory();
	}
}

void PatchBytesMemcpy(benchmark::State& state)
{
	std::vector<char> source(PATCH_BYTES, 1);
	std::vector<char> target(PATCH_BYTES, 0);
	for (auto _ : state)
	{
		std::memcpy(target.data(), source.data(), PATCH_BYTES);
		benchmark::DoNotOptimize(target.data());
		benchmark::ClobberMemory();
	}
}

// The same copy into a block allocated for it and freed after, as the patch's arrays are: tells how much of the
// rebuild goes to the system handing out fresh pages rather than to the generator's own work.
void PatchBytesMemcpyFreshTarget(benchmark::State& state)
{
	std::vector<char> source(PATCH_BYTES, 1);
	for (auto _ : state)
	{
		char* target = static_cast<char*>(std::malloc(PATCH_BYTES));
		std::memcpy(target, source.data(), PATCH_BYTES);
		benchmark::DoNotOptimize(target);
		benchmark::ClobberMemory();
		std::free(target);
	}
}

BENCHMARK(PatchRebuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(PatchBytesMemcpy)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(PatchBytesMemcpyFreshTarget)->Unit(benchmark::kMillisecond)->MinTime(3.0);


} // namespace

int main(int argc, char** argv)
{
	std::string error;
	if (!g_fixture.Open(&error))
	{
		std::fprintf(stderr, "cannot set up the patch in the stand-in host: %s\n", error.c_str());
		g_fixture.Close();
		return 1;
	}
	std::printf("patch bytes: %zu (%.1f MiB)\n", PATCH_BYTES, static_cast<double>(PATCH_BYTES) / (1 << 20));
	const int status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		reporter.PrintRatio("PatchRebuild", "PatchBytesMemcpy");
		reporter.PrintRatio("PatchBytesMemcpyFreshTarget", "PatchBytesMemcpy");
		reporter.PrintRatio("PatchRebuild", "PatchBytesMemcpyFreshTarget");
	});
	g_fixture.Close();
	return status;
}
