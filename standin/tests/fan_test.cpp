// The fan generator of the test objects with each allocation of its pass failed in turn, its n-gon records' among
// them: a pass short of memory loses at most the n-gon or the custom data (or the whole fan), nothing is left behind,
// and the next pass registers the n-gon and stores the data again.
#include "binding.h"
#include "customdata.h"
#include "memory.h"
#include "objects.h"
#include "scenelibrarytest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using standin::objects::NgonRecord;

const char* const SCENE = R"([{"name": "fan", "type": 1000207, "parameters": {"1000": {"int": 6}}}])";

// The fan's cache holds its four triangles, the one n-gon over them and its two tags.
void ExpectWholeFan(const standin::scene::Node* fan)
{
	const standin::scene::Node* cache = standin::objects::CacheOf(fan);
	ASSERT_NE(cache, nullptr);
	const std::vector<NgonRecord> expected = {{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}}};
	EXPECT_EQ(standin::objects::NgonsOf(cache), expected);
	const std::vector<standin::customdata::TagView> tags = standin::customdata::TagsOf(cache);
	ASSERT_EQ(tags.size(), 2u);
	EXPECT_EQ(tags[0].recordSize, 16);
	EXPECT_EQ(tags[0].count, 6);
	EXPECT_EQ(tags[1].recordSize, 64);
	EXPECT_EQ(tags[1].count, 16);
	EXPECT_NE(standin::customdata::TextAt(tags[1].records + 64 * 14, 0), nullptr) << "the last triangle's third corner";
}

constexpr char OBJECTS_LIBRARY[] = TEST_OBJECTS_PATH;
using FanPass = standin::testing::SceneLibraryTest<OBJECTS_LIBRARY>;

TEST_F(FanPass, EachAllocationFailedInTurnLeavesNothingAndTheNextPassIsWhole)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(SCENE), &error)) << error;
	const standin::scene::Node* fan = scene.builder->Find("fan");
	scene.evaluator->Evaluate();
	ExpectWholeFan(fan);
	// What the host holds after a whole pass: the same after every failed pass and the whole one after it.
	const ostrid::Int whole = standin::memory::Live().blocks;
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 400);
		const ostrid::Int before = standin::memory::AllocationCount();
		standin::memory::FailAllocation(n);
		scene.evaluator->Evaluate();
		standin::memory::FailAllocation(0);
		const bool allFailedOnce = standin::memory::AllocationCount() - before < n;
		if (allFailedOnce)
		{
			// The pass made fewer allocations than n: every one of them has failed once.
			ExpectWholeFan(fan);
			break;
		}
		scene.evaluator->Evaluate();
		ExpectWholeFan(fan);
		// An n-gon record short of memory leaves the out-of-memory error current, which the host keeps.
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, whole) << "nothing kept from the failed pass";
	}
}

} // namespace
