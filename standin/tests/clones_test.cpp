// A clone generator's pass with the test effectors, with each of its allocations failed in turn: the pass fails
// whole (no clone data, no cache) and says why, nothing is left behind, and the next pass lays the clones out again;
// a count out of range or memory short under a cap fails it the same way. What the host hands plug-ins around the
// pass: the effector library's description gate, the generator's cache tag, and the pass a plug-in asks for over its
// document.
#include "clonedata.h"
#include "clonegenerators.h"
#include "containers.h"
#include "documents.h"
#include "effectors.h"
#include "linklists.h"
#include "memory.h"
#include "objects.h"
#include "scenelibrarytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace
{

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

constexpr char EFFECTORS_LIBRARY[] = TEST_EFFECTORS_PATH;
using ClonePass = standin::testing::SceneLibraryTest<EFFECTORS_LIBRARY>;

TEST_F(ClonePass, EachAllocationFailedInTurnLeavesNothingAndTheNextPassIsWhole)
{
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
		// A pass short of memory fails whole and says so, or an effector goes on without what it could not have.
		if (state->Data() == nullptr)
		{
			EXPECT_EQ(state->Failure().rfind("out of memory for ", 0), 0u) << state->Failure();
			EXPECT_EQ(standin::evaluation::Failure(outcomes),
					  "clone generator \"row\" made no clones: " + state->Failure());
			EXPECT_EQ(standin::objects::CacheOf(scene.builder->Find("row")), nullptr);
			if (!idle.has_value())
				idle = standin::memory::Live().blocks;
			EXPECT_EQ(standin::memory::Live().blocks, *idle) << "nothing kept";
		}
		else
			EXPECT_EQ(standin::evaluation::Failure(outcomes), "");
		ExpectWholePass(scene.evaluator->Evaluate());
	}
}

// A generator that cannot make its clones makes none and says why: a count its settings hold beyond the limit (a
// plug-in or a user's edit puts it there past the scene reader's check), and memory short for the clones under a cap
// on the size of one allocation, the limit's own count included. Once the cause is gone the next pass is whole.
TEST_F(ClonePass, AGeneratorThatCannotMakeItsClonesSaysWhy)
{
	struct Case
	{
		const char* name;
		ostrid::Int32 count;
		ostrid::Int allocationCap;
		const char* failure;
	};
	const Case CASES[] = {
		{"one past the limit", 6600001, 0, "its count 6600001 is not from 0 to 6600000"},
		{"the most an Int32 holds", 2147483647, 0, "its count 2147483647 is not from 0 to 6600000"},
		{"negative", -1, 0, "its count -1 is not from 0 to 6600000"},
		{"the limit, memory short", 6600000, 1 << 20, "out of memory for 6600000 clones"},
		{"a few, memory short", 1000, 64 << 10, "out of memory for 1000 clones"},
	};
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(SCENE), &error)) << error;
	standin::scene::Node* row = scene.builder->Find("row");
	const auto setCount = [row](ostrid::Int32 count) {
		standin::containers::ValueRecord value{standin::containers::VALUE_INT32, 0, 0};
		std::memcpy(&value.payload, &count, sizeof(count));
		return standin::containers::SetValue(standin::scene::DataOf(row), clones::CLONER_COUNT, &value);
	};
	ExpectWholePass(scene.evaluator->Evaluate());
	const standin::memory::Counts whole = standin::memory::Live();
	for (const Case& c : CASES)
	{
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(setCount(c.count));
		standin::memory::FailAllocationsAbove(c.allocationCap);
		const std::vector<standin::evaluation::Outcome> outcomes = scene.evaluator->Evaluate();
		standin::memory::FailAllocationsAbove(0);
		const clones::State* state = ClonesOf(outcomes);
		ASSERT_NE(state, nullptr);
		EXPECT_EQ(state->Data(), nullptr);
		EXPECT_TRUE(state->Effectors().empty());
		EXPECT_EQ(state->Failure(), c.failure);
		EXPECT_EQ(standin::evaluation::Failure(outcomes),
				  std::string("clone generator \"row\" made no clones: ") + c.failure);
		EXPECT_EQ(standin::objects::CacheOf(row), nullptr);
		EXPECT_LT(standin::memory::Live().blocks, whole.blocks) << "the clone data and the cache are gone";

		ASSERT_TRUE(setCount(4));
		const std::vector<standin::evaluation::Outcome> again = scene.evaluator->Evaluate();
		ExpectWholePass(again);
		EXPECT_EQ(ClonesOf(again)->Failure(), "");
		EXPECT_EQ(standin::evaluation::Failure(again), "");
	}
}

// A later pass moves the Nulls of the generator's cache to the clones' new places rather than making them again, so
// that a generator never holds two caches' worth of Nulls at once: it makes only the Nulls its count grew by. Whatever
// the count does, the cache holds a Null per clone at the clone's matrix, in clone order, and no other node stays.
TEST_F(ClonePass, ALaterPassPlacesTheCachesNullsAnew)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(R"([{"name": "row", "type": "cloner",
		"clones": {"count": 1000, "step": [1, 0, 0], "velocity": [0, 0, 30], "rotation": 0.5, "spin": 1}}])"),
							&error))
		<< error;
	standin::scene::Node* row = scene.builder->Find("row");
	const auto setCount = [row](ostrid::Int32 count) {
		standin::containers::ValueRecord value{standin::containers::VALUE_INT32, 0, 0};
		std::memcpy(&value.payload, &count, sizeof(count));
		return standin::containers::SetValue(standin::scene::DataOf(row), clones::CLONER_COUNT, &value);
	};
	ASSERT_NE(ClonesOf(scene.evaluator->Evaluate()), nullptr);
	// The nodes of the scene itself: all but the cache's Null and its 1000 children.
	const ostrid::Int sceneNodes = standin::scene::LiveNodeCount() - 1001;
	struct Case
	{
		const char* name;
		ostrid::Int32 count;
		ostrid::Int32 frame;
		// The host allocations the pass may make: its clone data and the cache's own Null, with room to spare, and
		// one Null for each clone past the last pass's count.
		ostrid::Int allocations;
	};
	const Case CASES[] = {
		{"the same count, later", 1000, 15, 100},
		{"more", 1500, 30, 600},
		{"fewer", 10, 45, 100},
		{"none", 0, 60, 100},
		{"some again", 7, 75, 107},
	};
	for (const Case& c : CASES)
	{
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(setCount(c.count));
		ASSERT_TRUE(standin::documents::SetFrame(scene.document, c.frame));
		const ostrid::Int before = standin::memory::AllocationCount();
		const clones::State* state = ClonesOf(scene.evaluator->Evaluate());
		EXPECT_LE(standin::memory::AllocationCount() - before, c.allocations);
		ASSERT_NE(state, nullptr);
		ASSERT_NE(state->Data(), nullptr);
		ASSERT_EQ(standin::clonedata::Count(state->Data()), c.count);
		const auto* matrices =
			static_cast<const Matrix64*>(standin::clonedata::ArrayData(state->Data(), clones::ARRAY_MATRIX));
		const standin::scene::Node* cache = standin::objects::CacheOf(row);
		ASSERT_NE(cache, nullptr);
		ostrid::Int32 j = 0;
		for (const standin::scene::Node* clone = standin::scene::FirstChildOf(cache); clone != nullptr;
			 clone = standin::scene::NextOf(clone), ++j)
		{
			ASSERT_LT(j, c.count);
			ASSERT_EQ(standin::scene::TypeOf(clone), Onull);
			ASSERT_EQ(standin::scene::FirstChildOf(clone), nullptr);
			ASSERT_EQ(standin::objects::LocalMatrix(clone), matrices[j]) << "clone " << j;
		}
		EXPECT_EQ(j, c.count);
		EXPECT_EQ(standin::scene::LiveNodeCount(), sceneNodes + 1 + c.count);
	}
	// A clone that something named or tagged is not taken over: the next cache's clones are all plain Nulls again.
	standin::scene::Node* first = standin::scene::FirstChildOf(standin::objects::CacheOf(row));
	ASSERT_NE(first, nullptr);
	standin::scene::SetNameOf(first, "marked");
	ASSERT_NE(standin::objects::AppendTag(standin::scene::NextOf(first), clones::CACHE_TAG_TYPE, 0), nullptr);
	ASSERT_NE(ClonesOf(scene.evaluator->Evaluate()), nullptr);
	for (const standin::scene::Node* clone = standin::scene::FirstChildOf(standin::objects::CacheOf(row));
		 clone != nullptr; clone = standin::scene::NextOf(clone))
	{
		EXPECT_EQ(standin::scene::NameOf(clone), "");
		EXPECT_TRUE(standin::objects::TagsOf(clone).empty());
	}
	EXPECT_EQ(standin::scene::LiveNodeCount(), sceneNodes + 1 + 7);
}

// The effector library's init writes the gate an effector's description reads, Int32 1, into every effector node.
TEST_F(ClonePass, EffectorNodesCarryTheDescriptionGate)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(SCENE), &error)) << error;
	EXPECT_EQ(standin::effectors::EFFECTOR_DESCRIPTION_GATE, 440000245);
	for (const char* name : {"double", "push"})
	{
		SCOPED_TRACE(name);
		const standin::containers::ValueRecord* gate =
			standin::containers::FindValue(standin::scene::DataOf(scene.builder->Find(name)), 440000245);
		ASSERT_NE(gate, nullptr);
		EXPECT_EQ(gate->type, standin::containers::VALUE_INT32);
		EXPECT_EQ(static_cast<ostrid::Int32>(gate->payload), 1);
	}
	EXPECT_EQ(standin::containers::FindValue(standin::scene::DataOf(scene.builder->Find("row")), 440000245), nullptr);
}

// The cache tag hands out the clone data of its generator's last pass: the generator's own record, or a copy the asker
// frees when the tag is set to hand owned copies; nothing before a pass, nothing on an object that is no generator.
TEST_F(ClonePass, CacheTagAnswersWithTheLastPassesCloneData)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(R"([
			{"name": "row", "type": "cloner", "clones": {"count": 3, "step": [10, 0, 0]},
			 "tags": [1018625, {"type": 1018625, "owned": true}]},
			{"name": "plain", "type": "null", "tags": [1018625]}
		])"),
							&error))
		<< error;
	const std::vector<standin::scene::Node*> tags = standin::objects::TagsOf(scene.builder->Find("row"));
	ASSERT_EQ(tags.size(), 2u);
	clones::CloneDataRequest request{};
	EXPECT_FALSE(standin::scene::SendMessage(tags[0], 1019522, &request)) << "no pass yet";
	EXPECT_EQ(request.data, nullptr);
	EXPECT_TRUE(standin::scene::SendMessage(tags[0], 1019521, nullptr)) << "other messages";

	const clones::State* state = ClonesOf(scene.evaluator->Evaluate());
	ASSERT_NE(state, nullptr);
	ASSERT_TRUE(standin::scene::SendMessage(tags[0], 1019522, &request));
	EXPECT_EQ(request.data, state->Data());
	EXPECT_FALSE(request.owned);

	clones::CloneDataRequest copy{};
	ASSERT_TRUE(standin::scene::SendMessage(tags[1], 1019522, &copy));
	ASSERT_NE(copy.data, nullptr);
	EXPECT_NE(copy.data, state->Data());
	EXPECT_TRUE(copy.owned);
	ASSERT_EQ(standin::clonedata::Count(copy.data), 3);
	EXPECT_EQ(standin::clonedata::ArrayIds(copy.data), standin::clonedata::ArrayIds(state->Data()));
	const auto* matrices = static_cast<const Matrix64*>(standin::clonedata::ArrayData(copy.data, clones::ARRAY_MATRIX));
	EXPECT_EQ(matrices[2].off, Vector64(20, 0, 0));
	standin::clonedata::Delete(copy.data);

	clones::CloneDataRequest none{};
	const std::vector<standin::scene::Node*> plainTags = standin::objects::TagsOf(scene.builder->Find("plain"));
	ASSERT_EQ(plainTags.size(), 1u);
	EXPECT_FALSE(standin::scene::SendMessage(plainTags[0], 1019522, &none));
	EXPECT_EQ(none.data, nullptr);
}

// A generator always has its effector list (entry 2009, an object link list, custom data type 1009290), empty until an
// effector is named, so that an effector linked to the generator later can list itself there.
TEST_F(ClonePass, EveryGeneratorHasItsEffectorListEmptyUntilOneIsNamed)
{
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(R"([{"name": "row", "type": "cloner", "clones": {"count": 2}}])"),
							&error))
		<< error;
	standin::scene::Node* made = clones::NewCloneGenerator();
	ASSERT_NE(made, nullptr);
	for (standin::scene::Node* generator : {made, scene.builder->Find("row")})
	{
		auto* data = reinterpret_cast<BaseContainer*>(standin::scene::DataOf(generator));
		EXPECT_NE(standin::containers::CustomBytesOf(standin::containers::FindValue(standin::scene::DataOf(generator),
																					2009),
												   1009290),
				  nullptr);
		EXPECT_TRUE(standin::linklists::Resolve(data, 2009, nullptr).empty());
	}
	standin::scene::FreeNode(made);
}

// A pass a plug-in asks for over its document is the evaluation's whole pass over it: the clone generator lays its
// clones out again at the document's new time. A document no evaluation holds gets no such pass.
TEST(ClonePassOverADocument, APassAskedForOverADocumentLaysTheClonesOutAgain)
{
	std::string error;
	BenchScene scene;
	ASSERT_TRUE(scene.Build(nlohmann::json::parse(R"([
		{"name": "row", "type": "cloner", "clones": {"count": 1, "velocity": [30, 0, 0]}}
	])"),
							&error))
		<< error;
	const clones::State* state = ClonesOf(scene.evaluator->Evaluate());
	ASSERT_NE(state, nullptr);
	ASSERT_TRUE(standin::documents::SetFrame(scene.document, 15));
	EXPECT_TRUE(standin::evaluation::EvaluateDocument(scene.document, nullptr));
	ASSERT_NE(state->Data(), nullptr);
	const auto* matrices =
		static_cast<const Matrix64*>(standin::clonedata::ArrayData(state->Data(), clones::ARRAY_MATRIX));
	EXPECT_EQ(matrices[0].off, Vector64(15, 0, 0)) << "half a second at 30 units per second";

	standin::scene::Node* loose = standin::scene::NewDocument();
	ASSERT_NE(loose, nullptr);
	EXPECT_FALSE(standin::evaluation::EvaluateDocument(loose, nullptr));
	standin::scene::FreeNode(loose);
	scene.Close();
}

} // namespace
