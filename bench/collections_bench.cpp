// BaseArray appends against std::vector, and HashMap inserts and finds against std::unordered_map. The program
// prints the ratio of each container to its baseline after the runs.
#include "ostrid/collections.h"
#include "ostrid/records.h"

#include "binding.h"

#include <benchmark/benchmark.h>

#include "ratioreporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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

BENCHMARK(BaseArrayAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorPushBack)->Unit(benchmark::kMillisecond);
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

// A map run takes about a second; a few of them steady the ratio.
BENCHMARK(HashMapInsertFind<HashMap<Int64, Int64>>)
	->Name("HashMapInsertFind")
	->Unit(benchmark::kMillisecond)
	->MinTime(3.0);
BENCHMARK(UnorderedMapInsertFind)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(HashMapInsertFind<HashMap<Int64, Int64, DefaultCompare, RuntimeAllocator>>)
	->Name("HashMapInsertFind/runtime-allocator")
	->Unit(benchmark::kMillisecond)
	->MinTime(3.0);
BENCHMARK(HostAllocFree)->Unit(benchmark::kMillisecond)->MinTime(3.0);


} // namespace

int main(int argc, char** argv)
{
	standin::HostInterfaces();
	standin::HostUnresolvedError();
	standin::Binding binding;
	std::string error;
	if (!binding.Bind(&ostrid::g_ostrid, {}, &error))
	{
		std::fprintf(stderr, "cannot bind the framework to the stand-in host: %s\n", error.c_str());
		return 1;
	}
	const int status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		reporter.PrintRatio("BaseArrayAppend", "VectorPushBack");
		reporter.PrintRatio("HashMapInsertFind", "UnorderedMapInsertFind");
		reporter.PrintRatio("HashMapInsertFind/runtime-allocator", "UnorderedMapInsertFind");
		reporter.PrintRatio("HostAllocFree", "UnorderedMapInsertFind");
	});
	binding.Release();
	return status;
}
