// BaseArray appends against std::vector, and HashMap inserts and finds against std::unordered_map. The program
// prints the ratio of each container to its baseline, with its goal, after the runs.
//
// The allocators' state follows whatever ran before: a container timed after another one's million blocks were freed
// runs on a different heap than one timed first. So each comparison runs in a process of its own: without a
// --benchmark_filter the program runs itself once per comparison, filtered to its two sides, with repetitions in
// turns, and prints every verdict again at the end. With a filter it runs what it selects in this process.
#include "ostrid/collections.h"
#include "ostrid/records.h"

#include "binding.h"

#include <benchmark/benchmark.h>

#include "ratioreporter.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace
{

using namespace ostrid;

constexpr Int COUNT = 1'000'000;

const std::vector<Int64>& Keys()
{
	static const std::vector<Int64> keys = [] {
		std::mt19937_64 random(20240611);
		std::vector<Int64> k(COUNT);
		for (Int64& key : k)
			key = static_cast<Int64>(random());
		return k;
	}();
	return keys;
}

void BaseArrayAppend(benchmark::State& state)
{
	for (auto _ : state)
	{
		BaseArray<Int64> array;
		for (Int64 k = 0; k < COUNT; ++k)
			array.Append(k);
		benchmark::DoNotOptimize(array.GetFirst());
		benchmark::ClobberMemory();
	}
}

void VectorPushBack(benchmark::State& state)
{
	for (auto _ : state)
	{
		std::vector<Int64> vector;
		for (Int64 k = 0; k < COUNT; ++k)
			vector.push_back(k);
		benchmark::DoNotOptimize(vector.data());
		benchmark::ClobberMemory();
	}
}

template <typename MAP>
void HashMapInsertFind(benchmark::State& state)
{
	const std::vector<Int64>& keys = Keys();
	for (auto _ : state)
	{
		MAP map;
		for (Int64 k = 0; k < COUNT; ++k)
			map.Set(keys[static_cast<size_t>(k)], k);
		Int64 sum = 0;
		for (Int64 key : keys)
			sum += *map.Find(key);
		benchmark::DoNotOptimize(sum);
	}
}

void UnorderedMapInsertFind(benchmark::State& state)
{
	const std::vector<Int64>& keys = Keys();
	for (auto _ : state)
	{
		std::unordered_map<Int64, Int64> map;
		for (Int64 k = 0; k < COUNT; ++k)
			map.insert_or_assign(keys[static_cast<size_t>(k)], k);
		Int64 sum = 0;
		for (Int64 key : keys)
			sum += map.find(key)->second;
		benchmark::DoNotOptimize(sum);
	}
}

// The C runtime's allocator in place of the host's: tells how much of the map's time the host's allocator takes.
struct RuntimeAllocator
{
	static void* Alloc(Int size, const SourceLocation&) { return std::malloc(static_cast<size_t>(size)); }
	static void* Realloc(void* block, Int size, const SourceLocation&)
	{
		return std::realloc(block, static_cast<size_t>(size));
	}
	static void Free(void* block) { std::free(block); }
};

// The host keeps its last few large released blocks, so the heap under BaseArray settles only once that set has
// turned over a few times: until then every run faults in fresh pages. Both sides warm up past that.
BENCHMARK(BaseArrayAppend)->Unit(benchmark::kMillisecond)->MinWarmUpTime(3.0);
BENCHMARK(VectorPushBack)->Unit(benchmark::kMillisecond)->MinWarmUpTime(3.0);
// What one map entry costs the host: a block of an entry's size allocated and freed, COUNT times.
void HostAllocFree(benchmark::State& state)
{
	using Entry = HashMap<Int64, Int64>::Entry;
	std::vector<void*> blocks(COUNT);
	for (auto _ : state)
	{
		for (void*& block : blocks)
			block = DefaultAllocator::Alloc(static_cast<Int>(sizeof(Entry)), LOCATION_HASHMAP);
		for (void* block : blocks)
			DefaultAllocator::Free(block);
		benchmark::ClobberMemory();
	}
}

// A map run takes a few hundred milliseconds; the warm-up and the repetitions steady the ratio.
BENCHMARK(HashMapInsertFind<HashMap<Int64, Int64>>)
	->Name("HashMapInsertFind")
	->Unit(benchmark::kMillisecond)
	->MinTime(1.0)
	->MinWarmUpTime(0.5);
BENCHMARK(UnorderedMapInsertFind)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MinWarmUpTime(0.5);
BENCHMARK(HashMapInsertFind<HashMap<Int64, Int64, DefaultCompare, RuntimeAllocator>>)
	->Name("HashMapInsertFind/runtime-allocator")
	->Unit(benchmark::kMillisecond)
	->MinTime(1.0)
	->MinWarmUpTime(0.5);
BENCHMARK(HostAllocFree)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MinWarmUpTime(0.5);

// Each comparison the program reports: the measured operation, its baseline and the ratio's goal.
struct Comparison
{
	const char* operation;
	const char* baseline;
	double goal;
};
// The HashMap goals are the issue's; the others were set from runs of today with room (BaseArray 0.6 to 1.05, the
// host's share of an unordered_map run 0.08 to 0.13).
constexpr Comparison COMPARISONS[] = {
	{"BaseArrayAppend", "VectorPushBack", 1.5},
	{"HashMapInsertFind", "UnorderedMapInsertFind", 1.3},
	{"HashMapInsertFind/runtime-allocator", "UnorderedMapInsertFind", 1.0},
	{"HostAllocFree", "UnorderedMapInsertFind", 0.25},
};

void Report(const RatioReporter& reporter)
{
	for (const Comparison& comparison : COMPARISONS)
		reporter.PrintRatio(comparison.operation, comparison.baseline, comparison.goal);
}

// A benchmark's filter pattern: its name exactly (the regular expression's special characters escaped), followed by
// nothing or by the minimum times Google Benchmark appends to it.
std::string ExactPattern(const char* name)
{
	std::string pattern = "^";
	for (const char* c = name; *c != 0; ++c)
	{
		if (std::strchr(".[]()*+?{}|^$\\", *c) != nullptr)
			pattern += '\\';
		pattern += *c;
	}
	return pattern + "(/min_[a-z_]+:[0-9.]+)*$";
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
	return text.substr(0, prefix.size()) == prefix;
}

// Runs this program on one comparison, passing its output through; answers the child's report lines (those after
// the empty line that ends its benchmark table), or nothing when the child did not succeed.
bool RunComparison(const Comparison& comparison, const std::vector<std::string>& forwarded, std::string* report)
{
	std::vector<std::string> arguments = {"collections_bench", "--benchmark_filter=" +
											  ExactPattern(comparison.operation) + "|" +
											  ExactPattern(comparison.baseline)};
	arguments.insert(arguments.end(), forwarded.begin(), forwarded.end());
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	int output[2];
	if (pipe(output) != 0)
		return false;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, output[0]);
	posix_spawn_file_actions_addclose(&actions, output[1]);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(output[1]);
	std::string text;
	char buffer[4096];
	for (;;)
	{
		const ssize_t got = read(output[0], buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
		std::fflush(stdout);
		text.append(buffer, static_cast<size_t>(got));
	}
	close(output[0]);
	if (spawned != 0)
		return false;
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR)
	{
	}
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return false;
	const size_t end = text.rfind("\n\n");
	*report = end == std::string::npos ? std::string() : text.substr(end + 2);
	return true;
}

// Each comparison in a process of its own, five repetitions in turns unless the arguments say otherwise; then every
// verdict once more, in the order of COMPARISONS. Answers main's exit status: 0 whether or not the goals are met.
int RunEachComparisonAlone(int argc, char** argv)
{
	std::vector<std::string> forwarded(argv + 1, argv + argc);
	const auto given = [&](std::string_view option) {
		for (const std::string& argument : forwarded)
			if (StartsWith(argument, option))
				return true;
		return false;
	};
	if (!given("--benchmark_repetitions"))
		forwarded.push_back("--benchmark_repetitions=5");
	if (!given("--benchmark_enable_random_interleaving"))
		forwarded.push_back("--benchmark_enable_random_interleaving=true");
	std::string verdicts;
	for (const Comparison& comparison : COMPARISONS)
	{
		std::string report;
		if (!RunComparison(comparison, forwarded, &report))
		{
			std::fprintf(stderr, "collections_bench: the run of %s against %s did not succeed\n",
						 comparison.operation, comparison.baseline);
			return 1;
		}
		verdicts += report;
	}
	std::printf("\neach comparison in a process of its own:\n%s", verdicts.c_str());
	return 0;
}


} // namespace

int main(int argc, char** argv)
{
	// A block the C runtime maps on its own and unmaps when freed, or heap it gives back to the system, comes back
	// as fresh pages that fault in again, and the runtime moves both limits as blocks come and go: a container's
	// time then followed the blocks that ran before it (who freed what, and in which order) far more than its own
	// work. Fixed limits make every heap block reused once it has been touched, for both sides alike.
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
	mallopt(M_TRIM_THRESHOLD, 1 << 30);

	bool filtered = false;
	for (int k = 1; k < argc; ++k)
		filtered = filtered || StartsWith(argv[k], "--benchmark_filter") || StartsWith(argv[k], "--benchmark_list_tests");
	if (!filtered)
		return RunEachComparisonAlone(argc, argv);

	standin::HostInterfaces();
	standin::HostUnresolvedError();
	standin::Binding binding;
	std::string error;
	if (!binding.Bind(&ostrid::g_ostrid, {}, &error))
	{
		std::fprintf(stderr, "cannot bind the framework to the stand-in host: %s\n", error.c_str());
		return 1;
	}
	const int status = RunBenchmarks(argc, argv, Report);
	binding.Release();
	return status;
}
