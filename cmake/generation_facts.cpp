// Prints what the build needs to know of each host generation on each platform, read from the generations and
// platforms headers, one line per generation and platform: its floor, its runtime (FRAMEWORK or BRIDGE_ONLY), the
// platform and the names a library of it exports. The build runs this at configure time, so that the headers stay the
// one place these facts are written.
#include "hld_generations.h"
#include "hld_platforms.h"

#include <cstdio>

int main()
{
	using namespace hld::generations;
	using namespace hld::platforms;
	for (const Generation& generation : GENERATIONS)
		for (const PlatformFacts& platform : PLATFORMS)
		{
			if (!IsBuiltFor(platform, generation))
				continue;
			std::printf("%d %s %s hld_main", static_cast<int>(generation.floor),
						generation.runtime == Runtime::FRAMEWORK ? "FRAMEWORK" : "BRIDGE_ONLY", platform.name);
			if (generation.chainExport.name != nullptr)
				std::printf(" %s", generation.chainExport.name);
			for (const AddedExport& added : ADDED_EXPORTS)
				if (added.platform == platform.platform && added.floor == generation.floor)
					std::printf(" %s", added.name);
			std::printf("\n");
		}
	return 0;
}
