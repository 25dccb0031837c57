// A clone generator's pass with the test effectors, with each of its allocations failed in turn: the pass fails
// whole (no clone data, no cache), nothing is left behind, and the next pass lays the clones out again.
#include "benchscene.h"
#include "clonedata.h"
#include "clonegenerators.h"
#include "loader.h"
#include "memory.h"
#include "objects.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using standin::Library;
using standin::LoadOptions;
namespace clones = standin::clones;

const char* const SCENE = R"([
	{"name": "row", "type": "cloner", "clones": {"count": 4, "step": [100, 0, 0], "weights": [1, 0.5]},
	 "effectors": ["double", "push"]},
	{"name": "double", "type": 1000212},
	{"name": "push", "type": 1000213, "strength": 0.5}
])";

const clones::State* ClonesOf(const std::vector<standin::evaluation::Outcome>& outcomes)
{
	for (const standin::evaluation::Outcome& outcome : outcomes)
		if (outcome.role == standin::evaluation::Role::Clones)
			return outcome.clones;
	return nullptr;
}

// Clone 1 after the two effectors: doubled to x 200, then lifted by 10 x 0.5 (strength) x 0.5 (weight).
void ExpectWholePass(const std::vector<standin::evaluation::Outcome>& outcomes)
{
	const clones::State* state = ClonesOf(outcomes);
	ASSERT_NE(state, nullptr);
	ASSERT_NE(state->Data(), nullptr);
	ASSERT_EQ(standin::clonedata::Count(state->Data()), 4);
	const auto* matrices =
		static_cast<const Matrix64*>(standin::clonedata::ArrayData(state->Data(), clones::ARRAY_MATRIX));
	EXPECT_EQ(matrices[1].off, Vector64(200, 2.5, 0));
	EXPECT_EQ(state->Effectors().size(), 2u);
}

TEST(ClonePass, EachAllocationFailedInTurnLeavesNothingAndTheNextPassIsWhole)
{
	std::string error;
	std::unique_ptr<Library> library = Library::Open(TEST_EFFECTORS_PATH, LoadOptions{}, &error);
	ASSERT_NE(library, nullptr) << error;
	ASSERT_TRUE(library->Start(&error)) << error;
	{
		BenchScene scene;
		ASSERT_TRUE(scene.Build(nlohmann::json::parse(SCENE), &error)) << error;
		// What the host keeps of the scene once a pass has failed: the same after every failed pass. (A whole pass
		// leaves the host a snapshot of the generator's settings, which it keeps to see later changes.)
		std::optional<ostrid::Int> idle;
		for (ostrid::Int n = 1;; ++n)
		{
			SCOPED_TRACE(n);
			ASSERT_LT(n, 200);
			const ostrid::Int before = standin::memory::AllocationCount();
			standin::memory::FailAllocation(n);
			const std::vector<standin::evaluation::Outcome> outcomes = scene.evaluator->Evaluate();
			standin::memory::FailAllocation(0);
			if (standin::memory::AllocationCount() - before < n)
			{
				// The pass made fewer allocations than n: every one of them has failed once.
				ExpectWholePass(outcomes);
				break;
			}
			const clones::State* state = ClonesOf(outcomes);
			ASSERT_NE(state, nullptr);
			// A pass short of memory fails whole, or an effector goes on without what it could not have.
			if (state->Data() == nullptr)
			{
				EXPECT_EQ(standin::objects::CacheOf(scene.builder->Find("row")), nullptr);
				if (!idle.has_value())
					idle = standin::memory::Live().blocks;
				EXPECT_EQ(standin::memory::Live().blocks, *idle) << "nothing kept";
			}
			ExpectWholePass(scene.evaluator->Evaluate());
		}
		scene.Close();
	}
	EXPECT_TRUE(library->Unload().Clean());
}

} // namespace
