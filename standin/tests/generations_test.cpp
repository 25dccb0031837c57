// The generation probe loaded as each generation's host loads it, with every allocation of its start and its
// registration made to fail in turn: at 14000, the first bridge-only generation (classic allocation, long node part,
// shifted object record), and at 20004, the last framework generation before 23000's records. A failed allocation may
// fail the start; it may not crash, trap or leave a block behind.
#include "loader.h"
#include "memory.h"

#include "librarytest.h"

#include <string>

namespace
{

using namespace standin;

class GenerationSweep : public standin::testing::LibraryTest
{
};

TEST_F(GenerationSweep, EveryFailedAllocationOfStartAndRegistrationIsSurvivedWithoutALeak)
{
	struct Case
	{
		int floor;
		const char* path;
	} cases[] = {
		{14000, PROBE_14000_PATH},
		{20004, PROBE_20004_PATH},
	};
	for (const Case& c : cases)
	{
		int swept = 0;
		for (ostrid::Int n = 1;; ++n)
		{
			SCOPED_TRACE("api " + std::to_string(c.floor) + ", allocation " + std::to_string(n) + " fails");
			LoadOptions options;
			options.apiVersion = c.floor;
			std::string error;
			std::unique_ptr<Library> library = Library::Open(c.path, options, &error);
			ASSERT_NE(library, nullptr) << error;
			const ostrid::Int before = memory::AllocationCount();
			memory::FailAllocation(n);
			library->Start(&error);
			library->End();
			const bool reached = memory::AllocationCount() - before >= n;
			memory::FailAllocation(0);
			ExpectCleanUnload(std::move(library));
			if (!reached)
				break;
			++swept;
		}
		EXPECT_GT(swept, 0) << "api " << c.floor << ": start and registration allocated nothing";
	}
}

} // namespace
