// The peak memory of `hldhost eval` on a large Patchloft patch written as OBJ, against the patch's own bytes.
//
// The patch's own bytes are what the stand-in holds for the generator's cache: its point array (one Vector64 per
// point), its polygon array (one CPolygon per cell) and its UVW tag (one UVWStruct per cell), at the counts hldhost
// reports for it. Each run is a hldhost of the release build spawned on its own, and its peak is the resident set
// the kernel reports for that child when it ends (wait4, ru_maxrss). What the large run needs for the patch is its
// peak less the peak of the same hldhost evaluating a patch of one cell in the same run, which holds the program, the
// plug-in library and the host's own set-up. The program prints each run and the ratio of that difference to the
// patch's bytes, for the OBJ written with the full JSON on standard output and with --no-geometry.
//
//   eval_memory_bench [CELLS]      (2048 when not given)
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "patchscene.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hldhostruns.h"

#ifndef PLUGIN_DIRECTORY
#error "PLUGIN_DIRECTORY names the directory of the built plug-ins"
#endif

namespace
{

namespace fs = std::filesystem;

// The bytes of the patch's point, polygon and UVW arrays, at the counts hldhost's --no-geometry JSON gives for the
// generator's cache; -1 when it gives none.
long long PatchBytes(const std::string& jsonPath)
{
	std::ifstream input(jsonPath);
	const nlohmann::json json = nlohmann::json::parse(input, nullptr, false);
	if (json.is_discarded())
		return -1;
	for (const nlohmann::json& entry : json["steps"][0]["evaluate"])
		if (entry["name"] == "patch" && entry["role"] == "generator" && entry["geometry"].is_object())
		{
			const nlohmann::json& geometry = entry["geometry"];
			return geometry.value("pointCount", 0LL) * static_cast<long long>(sizeof(Vector64))
				   + geometry.value("polygonCount", 0LL) * static_cast<long long>(sizeof(CPolygon))
				   + geometry.value("uvwCount", 0LL) * static_cast<long long>(sizeof(UVWStruct));
		}
	return -1;
}

} // namespace

int main(int argc, char** argv)
{
	const int cells = argc > 1 ? std::atoi(argv[1]) : 2048;
	if (argc > 2 || cells < 2)
	{
		std::fprintf(stderr, "usage: eval_memory_bench [CELLS]   (CELLS at least 2, 2048 when not given)\n");
		return 2;
	}
	std::string directoryTemplate = (fs::temp_directory_path() / "eval_memory_bench.XXXXXX").string();
	if (mkdtemp(directoryTemplate.data()) == nullptr)
	{
		std::fprintf(stderr, "cannot make a directory: %s\n", std::strerror(errno));
		return 1;
	}
	const fs::path directory = directoryTemplate;
	const std::string tiny = (directory / "tiny.json").string();
	const std::string patch = (directory / "patch.json").string();
	const std::string obj = (directory / "patch.obj").string();
	const std::string json = (directory / "patch-no-geometry.json").string();
	bool ok = Write(tiny, PatchScene(1)) && Write(patch, PatchScene(cells));

	const std::string plugins = PLUGIN_DIRECTORY;
	struct Measured
	{
		const char* what;
		long long peak;
	};
	std::vector<Measured> runs;
	if (ok)
		runs = {
			{"1 x 1 patch, OBJ (the baseline)",
			 PeakOfRun({"eval", tiny, "--plugins", plugins, "--out", obj}, "/dev/null")},
			{"OBJ, the full JSON to /dev/null",
			 PeakOfRun({"eval", patch, "--plugins", plugins, "--out", obj}, "/dev/null")},
			{"OBJ, the JSON with --no-geometry",
			 PeakOfRun({"eval", patch, "--plugins", plugins, "--out", obj, "--no-geometry"}, json)},
		};
	const long long patchBytes = ok ? PatchBytes(json) : -1;
	fs::remove_all(directory);
	for (const Measured& run : runs)
		ok = ok && run.peak > 0;
	if (!ok || patchBytes <= 0)
	{
		std::fprintf(stderr, "the runs did not all succeed\n");
		return 1;
	}

	std::printf("hldhost eval of a %d x %d Patchloft patch written as OBJ\n", cells, cells);
	std::printf("patch bytes (points, polygons, UVW as the host holds them): %lld (%.1f MiB)\n", patchBytes,
				MiB(patchBytes));
	for (const Measured& run : runs)
		std::printf("peak resident set, %-36s %8.1f MiB\n", run.what, MiB(run.peak));
	std::printf("\n");
	// The goal: a run holds at most three times the patch's own bytes beyond what the one-cell run holds.
	constexpr double GOAL = 3.0;
	const long long baseline = runs.front().peak;
	for (size_t i = 1; i < runs.size(); ++i)
	{
		const double ratio = static_cast<double>(runs[i].peak - baseline) / static_cast<double>(patchBytes);
		std::printf("(peak - baseline) / patch bytes, %-36s = %.2f  (%s %.2f)\n", runs[i].what, ratio,
					ratio <= GOAL ? "within" : "OVER", GOAL);
	}
	return 0;
}
