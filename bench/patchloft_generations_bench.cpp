// The Patchloft generator rebuilding the same 1024 x 1024-cell patch through the library of each host generation it
// is built for, in one run: every older library's rebuild against the 23000 library's, which it is to stay within
// 1.1 times of. The libraries register the same ids, so the host holds one at a time: each benchmark loads its
// library with the host table of its generation (unloading the one before, with the leak check) and builds the scene
// anew. The older libraries write their checks on the host's console when their generator first builds the patch,
// before any timed pass; the console keeps the lines in memory and echoes nothing.
#include "hostconsole.h"
#include "loader.h"

#include <benchmark/benchmark.h>

#include "patchfixture.h"
#include "ratioreporter.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#ifndef PATCHLOFT_LIBRARY
#error "PATCHLOFT_LIBRARY names the built 23000 plug-in library"
#endif
#ifndef PATCHLOFT_OLDER_LIBRARIES
#error "PATCHLOFT_OLDER_LIBRARIES lists the built libraries of the older generations as {API, PATH} pairs"
#endif

namespace
{

struct Generation
{
	int apiVersion = 0;
	const char* library = nullptr;
};

constexpr Generation NEWEST{23000, PATCHLOFT_LIBRARY};
constexpr Generation OLDER[] = {PATCHLOFT_OLDER_LIBRARIES};
constexpr double LIMIT = 1.1;

std::string RebuildName(const Generation& generation)
{
	return "PatchRebuild/api" + std::to_string(generation.apiVersion);
}

PatchFixture g_fixture;
const Generation* g_held = nullptr; // the generation whose library the fixture holds
std::vector<std::string> g_failures;

// Unloads the library the fixture holds, noting blocks it left behind.
void Release()
{
	if (g_held == nullptr)
		return;
	const standin::LeakReport leaks = g_fixture.Close();
	if (!leaks.Clean())
		g_failures.push_back("the " + std::to_string(g_held->apiVersion) + " library left "
							 + std::to_string(leaks.after.blocks - leaks.before.blocks) + " blocks ("
							 + std::to_string(leaks.after.bytes - leaks.before.bytes) + " bytes) behind");
	g_held = nullptr;
	standin::console::Clear();
}

// Makes the fixture hold the library of `generation`, set up with the patch.
bool Hold(const Generation& generation, std::string* error)
{
	if (g_held == &generation)
		return true;
	Release();
	g_held = &generation;
	if (g_fixture.Open(generation.library, generation.apiVersion, error))
		return true;
	*error = std::string(generation.library) + ": " + *error;
	Release();
	return false;
}

void TimeRebuilds(benchmark::State& state, const Generation* generation)
{
	std::string error;
	if (!Hold(*generation, &error))
	{
		g_failures.push_back(error);
		state.SkipWithError(error.c_str());
		return;
	}
	if (!g_fixture.TimeRebuilds(state))
		g_failures.push_back(std::string(generation->library) + ": " + PatchFixture::NO_REBUILD);
}

void Register(const Generation& generation)
{
	benchmark::RegisterBenchmark(RebuildName(generation).c_str(), TimeRebuilds, &generation)
		->Unit(benchmark::kMillisecond)
		->MinTime(3.0);
}

} // namespace

int main(int argc, char** argv)
{
	Register(NEWEST);
	for (const Generation& generation : OLDER)
		Register(generation);
	int measured = 0;
	bool within = true;
	const int status = RunBenchmarks(argc, argv, [&](const RatioReporter& reporter) {
		const std::string newest = RebuildName(NEWEST);
		for (const Generation& generation : OLDER)
		{
			const double ratio = reporter.PrintRatio(RebuildName(generation).c_str(), newest.c_str(), LIMIT);
			if (ratio > 0)
				++measured;
			within = within && ratio <= LIMIT;
		}
	});
	Release();
	for (const std::string& failure : g_failures)
		std::fprintf(stderr, "%s\n", failure.c_str());
	if (status != 0 || !g_failures.empty())
		return 1;
	// A selection of the benchmarks on the command line may leave some out; the verdict is for a whole run.
	if (measured == static_cast<int>(std::size(OLDER)))
		std::printf("%s older library within %.1f times the %d one\n", within ? "every" : "NOT every", LIMIT,
					NEWEST.apiVersion);
	return 0;
}
