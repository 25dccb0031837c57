// The bytes the stand-in holds per clone: the peak memory of `hldhost eval` on a scene of one clone generator
// evaluated twice, at a large count of clones and at one clone.
//
// Each run is a hldhost of the release build spawned on its own, and its peak is the resident set the kernel reports
// for that child when it ends (wait4, ru_maxrss). The run of one clone holds the program and the host's own set-up;
// what the large run holds beyond it, divided by its count, is what a clone costs at the peak of two passes: its
// clone data, its Null in the generator's cache, and whatever a second pass keeps of the first while it runs. The
// JSON goes to /dev/null with --no-geometry, so that no clone's values are written as text.
//
//   clone_memory_bench [CLONES]      (1000000 when not given)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hldhostruns.h"

namespace
{

namespace fs = std::filesystem;

// What a clone may cost a run at its peak.
constexpr long long GOAL_BYTES = 512;

// One generator of `count` clones, each moving and turning with time, evaluated at two times so that the second
// pass lays every clone out anew.
std::string CloneScene(long long count)
{
	return R"({"objects": [{"name": "row", "type": "cloner", "clones": {"count": )" + std::to_string(count)
		   + R"(, "step": [1, 0, 0], "velocity": [0, 0, 30], "rotation": 0.001, "timeStep": 0.01}}],
 "steps": ["evaluate", {"time": 1}, "evaluate"]})";
}

} // namespace

int main(int argc, char** argv)
{
	const long long clones = argc > 1 ? std::atoll(argv[1]) : 1000000;
	if (argc > 2 || clones < 2)
	{
		std::fprintf(stderr, "usage: clone_memory_bench [CLONES]   (CLONES at least 2, 1000000 when not given)\n");
		return 2;
	}
	std::string directoryTemplate = (fs::temp_directory_path() / "clone_memory_bench.XXXXXX").string();
	if (mkdtemp(directoryTemplate.data()) == nullptr)
	{
		std::fprintf(stderr, "cannot make a directory: %s\n", std::strerror(errno));
		return 1;
	}
	const fs::path directory = directoryTemplate;
	const std::string one = (directory / "one.json").string();
	const std::string many = (directory / "many.json").string();
	const bool written = Write(one, CloneScene(1)) && Write(many, CloneScene(clones));
	const long long baseline = written ? PeakOfRun({"eval", one, "--no-geometry"}, "/dev/null") : -1;
	const long long peak = written ? PeakOfRun({"eval", many, "--no-geometry"}, "/dev/null") : -1;
	fs::remove_all(directory);
	if (baseline <= 0 || peak <= 0)
	{
		std::fprintf(stderr, "the runs did not all succeed\n");
		return 1;
	}

	std::printf("hldhost eval of one clone generator, two passes, JSON with --no-geometry\n");
	std::printf("peak resident set, 1 clone (the baseline)  %8.1f MiB\n", MiB(baseline));
	std::printf("peak resident set, %lld clones %*s %8.1f MiB\n", clones,
				static_cast<int>(23 - std::to_string(clones).size()), "", MiB(peak));
	std::printf("\n");
	const long long perClone = (peak - baseline + clones - 1) / clones;
	std::printf("bytes per clone (peak - baseline) / %lld = %lld  (%s %lld)\n", clones, perClone,
				perClone <= GOAL_BYTES ? "within" : "OVER", GOAL_BYTES);
	return 0;
}
