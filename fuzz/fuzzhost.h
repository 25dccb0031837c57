// What the fuzz targets that run on the stand-in host share: the host as a fresh run of hldhost finds it, and the
// checks after each input that the host's leak check and trap records make in the tests.
#pragma once

#include "areas.h"
#include "binding.h"
#include "dispatch.h"
#include "memory.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzhost
{

// The host's interfaces bound and every area reset.
inline void ResetHost()
{
	standin::HostInterfaces();
	standin::HostUnresolvedError();
	standin::ResetAreas();
}

// Aborts, so that the fuzzer keeps the input, when blocks are live that were not before the input was read, or when
// the reader hit an entry the host does not implement.
inline void CheckHost(const standin::memory::Counts& before, const char* target)
{
	for (const standin::TrapRecord& trap : standin::Traps())
	{
		std::fprintf(stderr, "%s: trap: %s entry %lld (%s)\n", target, trap.table.c_str(),
					 static_cast<long long>(trap.entry), trap.function.c_str());
		std::abort();
	}
	const standin::memory::Counts after = standin::memory::Live();
	if (after.blocks != before.blocks || after.bytes != before.bytes)
	{
		std::fprintf(stderr, "%s: %lld blocks live after the input, %lld before\n", target,
					 static_cast<long long>(after.blocks), static_cast<long long>(before.blocks));
		for (const std::string& block : standin::memory::DescribeLiveBlocks(10))
			std::fprintf(stderr, "  live: %s\n", block.c_str());
		std::abort();
	}
}

// Aborts with the message when a property of a read that succeeded does not hold.
inline void Require(bool holds, const char* target, const char* what)
{
	if (!holds)
	{
		std::fprintf(stderr, "%s: %s\n", target, what);
		std::abort();
	}
}

} // namespace fuzzhost
