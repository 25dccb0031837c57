// Prints what the build needs to know of each host generation, read from the generations header, one line per
// generation: its floor, its runtime (FRAMEWORK or BRIDGE_ONLY) and the names a library of it exports. The build runs
// this at configure time, so that the header stays the one place these facts are written.
#include "hld_generations.h"

#include <cstdio>

int main()
{
	using namespace hld::generations;
	for (const Generation& generation : GENERATIONS)
	{
		std::printf("%d %s hld_main", static_cast<int>(generation.floor),
					generation.runtime == Runtime::FRAMEWORK ? "FRAMEWORK" : "BRIDGE_ONLY");
		if (generation.chainExport.name != nullptr)
			std::printf(" %s", generation.chainExport.name);
		std::printf("\n");
	}
	return 0;
}
