// The Patchloft generator rebuilding a 1024 x 1024-cell patch from four cubic splines, loaded and evaluated by the
// stand-in host as a scene would be, against a memcpy of the bytes the patch holds (points, polygons, UVW records).
// The program prints the ratio of the rebuild to the copy after the runs, with its goal of 1.5, and exits 0 either way.
#include "loader.h"

#include <benchmark/benchmark.h>

#include "patchfixture.h"
#include "ratioreporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef PATCHLOFT_LIBRARY
#error "PATCHLOFT_LIBRARY names the built plug-in library"
#endif

namespace
{

constexpr int CELLS = PatchFixture::CELLS;
constexpr size_t POINT_BYTES = 24;   // three doubles
constexpr size_t POLYGON_BYTES = 16; // four 32-bit indices
constexpr size_t UVW_BYTES = 96;     // four corners of three Float64, the host's UVW record
constexpr size_t PATCH_BYTES = size_t{CELLS + 1} * (CELLS + 1) * POINT_BYTES
							   + size_t{CELLS} * CELLS * POLYGON_BYTES + size_t{CELLS} * CELLS * UVW_BYTES;

// The host, the plug-in and the scene, set up once for the whole program.
PatchFixture g_fixture;

void PatchRebuild(benchmark::State& state)
{
	g_fixture.TimeRebuilds(state);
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
	if (!g_fixture.Open(PATCHLOFT_LIBRARY, standin::LoadOptions{}.apiVersion, &error))
	{
		std::fprintf(stderr, "cannot set up the patch in the stand-in host: %s\n", error.c_str());
		g_fixture.Close();
		return 1;
	}
	std::printf("patch bytes: %zu (%.1f MiB)\n", PATCH_BYTES, static_cast<double>(PATCH_BYTES) / (1 << 20));
	const int status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		reporter.PrintRatio("PatchRebuild", "PatchBytesMemcpy", 1.5);
		reporter.PrintRatio("PatchBytesMemcpyFreshTarget", "PatchBytesMemcpy");
		reporter.PrintRatio("PatchRebuild", "PatchBytesMemcpyFreshTarget");
	});
	g_fixture.Close();
	return status;
}
