// The dynamics effector against the stand-in: the entry per generator, the recording of the generator's cache, the
// pull toward it by weight, what it leaves alone, memory running short in PrepareClones and Execute, and its host side:
// the elements it adds to the description, its banner, and a node without a container.
#include "descriptions.h"
#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_baseobject.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_description.h"
#include "hld_dynamics.h"
#include "hld_filename.h"
#include "hld_ids.h"
#include "hld_resource.h"

#include "binding.h"
#include "bridgetest.h"
#include "clonedata.h"
#include "hostui.h"
#include "libraries.h"
#include "memory.h"
#include "objects.h"
#include "reverixdocument.h"
#include "values.h"
#include "valuestest.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
namespace scene = standin::scene;

using clonearrays::MATRICES;
using clonearrays::WEIGHTS;
constexpr Int32 CLONE_GENERATOR = 1018544;

// A matrix at `offset` whose axes are turned and scaled, so that a change of the axes shows.
Matrix64 At(const Vector64& offset, Float64 scale = 2)
{
	return {offset, Vector64(0, 0, scale), Vector64(0, scale, 0), Vector64(-scale, 0, 0)};
}

class DynamicsTest : public ReverixDocumentTest
{
protected:
	scene::Node* _node = nullptr;
	DynamicsEffector* _effector = nullptr;
	std::vector<CloneData*> _records;

	void SetUp() override
	{
		ReverixDocumentTest::SetUp();
		// One frame after the start.
		Doc()->SetTime(BaseTime(1, 30));
		_node = scene::NodeOf(ObjectIn(_document, DynamicsEffector::PLUGIN_ID));
		_effector = static_cast<DynamicsEffector*>(DynamicsEffector::Alloc());
		ASSERT_NE(_effector, nullptr);
		scene::SetNodeData(_node, _effector);
		// The effector library makes its instance, which hands out the clone weights.
		ASSERT_TRUE(_effector->Init(scene::HandleOf<GeListNode>(_node)));
	}

	void TearDown() override
	{
		if (_effector != nullptr)
		{
			_effector->Free(scene::HandleOf<GeListNode>(_node));
			scene::SetNodeData(_node, nullptr);
			DestroyNodeData(_effector);
		}
		for (CloneData* record : _records)
			standin::clonedata::Delete(record);
		ReverixDocumentTest::TearDown();
	}

	BaseObject* Op() { return scene::HandleOf<BaseObject>(_node); }

	// A generator of `type` in the document whose cache holds one child per matrix, in order.
	BaseObject* Generator(Int32 type, const std::vector<Matrix64>& cached)
	{
		scene::Node* generator = standin::objects::NewObject(type);
		scene::HandleOf<GeListNode>(generator)->InsertUnderLast(
			scene::HandleOf<GeListNode>(scene::ObjectHead(_document.get())));
		Cache(scene::HandleOf<BaseObject>(generator), cached);
		return scene::HandleOf<BaseObject>(generator);
	}

	// Gives the generator a new cache: a Null with a child per matrix, or none at all.
	static void Cache(BaseObject* generator, const std::optional<std::vector<Matrix64>>& cached)
	{
		scene::Node* cache = nullptr;
		if (cached.has_value())
		{
			cache = standin::objects::NewObject(Onull);
			scene::Node* previous = nullptr;
			for (const Matrix64& matrix : *cached)
			{
				scene::Node* child = standin::objects::NewObject(Onull);
				scene::PlaceNode(child, previous == nullptr ? cache : nullptr, previous);
				standin::objects::SetLocalMatrix(child, matrix);
				previous = child;
			}
		}
		standin::objects::SetCache(scene::NodeOf(generator), cache);
	}

	// Clone data with these matrices and, unless left out, these weights; freed after the test.
	CloneData* Clones(const std::vector<Matrix64>& matrices, const std::optional<std::vector<Float64>>& weights)
	{
		CloneData* data = standin::clonedata::New();
		_records.push_back(data);
		EXPECT_TRUE(standin::clonedata::SetCount(data, static_cast<Int64>(matrices.size())));
		EXPECT_TRUE(standin::clonedata::AddArray(data, MATRICES, CLONEARRAYTYPE_MATRIX));
		std::copy(matrices.begin(), matrices.end(),
				  static_cast<Matrix64*>(standin::clonedata::ArrayData(data, MATRICES)));
		if (weights.has_value())
		{
			EXPECT_TRUE(standin::clonedata::AddArray(data, WEIGHTS, CLONEARRAYTYPE_FLOAT));
			std::copy(weights->begin(), weights->end(),
					  static_cast<Float64*>(standin::clonedata::ArrayData(data, WEIGHTS)));
		}
		return data;
	}

	static std::vector<Matrix64> MatricesOf(const CloneData* data)
	{
		const auto* first = static_cast<const Matrix64*>(standin::clonedata::ArrayData(data, MATRICES));
		return {first, first + standin::clonedata::Count(data)};
	}

	static std::vector<Matrix64> Recorded(const DynamicsGeneratorEntry& entry)
	{
		return {entry.GetMatrices().begin(), entry.GetMatrices().end()};
	}

	void Prepare(BaseObject* generator, CloneData* clones = nullptr)
	{
		_effector->PrepareClones(Op(), generator, Doc(), nullptr, clones, nullptr);
	}

	EXECUTIONRESULT Execute() { return _effector->Execute(Op(), Doc(), nullptr, 3000, static_cast<EXECUTIONFLAGS>(0)); }

	// The generator's turn in one pass after an execution: its entry, then the pull.
	void Modify(BaseObject* generator, CloneData* clones)
	{
		Prepare(generator, clones);
		_effector->ModifyClones(Op(), generator, Doc(), nullptr, clones);
	}
};

// Each clone's offset goes the clone's weight of the way to where the cache had it; its axes stay its own.
TEST_F(DynamicsTest, EachCloneMovesByItsWeightTowardTheRecordedOffset)
{
	BaseObject* generator =
		Generator(CLONE_GENERATOR, {At({10, 0, 0}, 5), At({10, 20, 0}, 5), At({0, 0, 8}, 5), At({-4, 4, 4}, 5)});
	Prepare(generator);
	EXPECT_EQ(Execute(), EXECUTIONRESULT_OK) << "the library's answer";
	const std::vector<Matrix64> before = {At({0, 0, 0}), At({0, 0, 0}), At({0, 0, 0}), At({4, 0, 0})};
	CloneData* clones = Clones(before, std::vector<Float64>{0.5, 1, 0, 0.25});
	Modify(generator, clones);

	const Vector64 expected[] = {{5, 0, 0}, {10, 20, 0}, {0, 0, 0}, {2, 1, 1}};
	const std::vector<Matrix64> after = MatricesOf(clones);
	ASSERT_EQ(after.size(), 4u);
	for (size_t j = 0; j < after.size(); ++j)
	{
		EXPECT_EQ(after[j].off, expected[j]) << "clone " << j;
		EXPECT_EQ(after[j].v1, before[j].v1) << "clone " << j;
		EXPECT_EQ(after[j].v2, before[j].v2) << "clone " << j;
		EXPECT_EQ(after[j].v3, before[j].v3) << "clone " << j;
	}
}

// Only the host's four clone generators have their clones moved; an entry for any other object changes nothing.
TEST_F(DynamicsTest, OnlyTheFourCloneGeneratorTypesAreMoved)
{
	struct Case
	{
		Int32 type;
		bool moved;
	} cases[] = {{1018544, true}, {1018791, true},	{1036557, true},  {1019268, true},
				 {Onull, false},  {1018545, false}, {1055389, false}, {Opolygon, false}};
	for (const Case& c : cases)
	{
		BaseObject* generator = Generator(c.type, {At({10, 0, 0})});
		Prepare(generator);
		ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
		CloneData* clones = Clones({At({0, 0, 0})}, std::vector<Float64>{1});
		Modify(generator, clones);
		EXPECT_EQ(MatricesOf(clones)[0].off, c.moved ? Vector64(10, 0, 0) : Vector64()) << c.type;
	}
}

// At the document's start time the clones stay where the generator put them, whatever terms the times are kept in.
TEST_F(DynamicsTest, AtTheStartTimeNothingMoves)
{
	struct Case
	{
		BaseTime time, start;
		bool moved;
	} cases[] = {
		{BaseTime(0, 30), BaseTime(0, 30), false}, {BaseTime(10, 30), BaseTime(1, 3), false},
		{BaseTime(2, 60), BaseTime(1, 30), false}, {BaseTime(1, 30), BaseTime(0, 30), true},
		{BaseTime(-1, 30), BaseTime(0, 30), true}, {BaseTime(10, 30), BaseTime(11, 30), true},
	};
	BaseObject* generator = Generator(CLONE_GENERATOR, {At({10, 0, 0})});
	Prepare(generator);
	ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
	for (const Case& c : cases)
	{
		Doc()->SetMinTime(c.start);
		Doc()->SetTime(c.time);
		CloneData* clones = Clones({At({0, 0, 0})}, std::vector<Float64>{1});
		Modify(generator, clones);
		EXPECT_EQ(MatricesOf(clones)[0].off, c.moved ? Vector64(10, 0, 0) : Vector64())
			<< c.time.GetNumerator() << "/" << c.time.GetDenominator() << " from " << c.start.GetNumerator() << "/"
			<< c.start.GetDenominator();
	}
}

// No weight view (the library without its weights entry), or a view without weights (clone data without a weights
// array): no clone says how far it goes, and none moves.
TEST_F(DynamicsTest, WithoutWeightsNothingMoves)
{
	BaseObject* generator = Generator(CLONE_GENERATOR, {At({10, 0, 0}), At({20, 0, 0})});
	Prepare(generator);
	ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
	const std::vector<Matrix64> before = {At({1, 2, 3}), At({4, 5, 6})};

	CloneData* unweighted = Clones(before, std::nullopt);
	const CloneWeights* view = _effector->GetCloneWeights(Doc(), generator, unweighted, 0);
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->weights, nullptr);
	Modify(generator, unweighted);
	EXPECT_EQ(MatricesOf(unweighted), before) << "a view without weights";

	standin::libraries::SetStatedSize(hld::LibEffector::ID, 152);
	CloneData* weighted = Clones(before, std::vector<Float64>{1, 1});
	ASSERT_EQ(_effector->GetCloneWeights(Doc(), generator, weighted, 0), nullptr);
	Modify(generator, weighted);
	EXPECT_EQ(MatricesOf(weighted), before) << "no view";
}

// A clone moves only when the last recording has a place for it: clones added since stay, and a recording longer than
// the clone data reaches no further than its clones.
TEST_F(DynamicsTest, OnlyClonesWithARecordedPlaceMove)
{
	struct Case
	{
		std::vector<Matrix64> cached;
		std::vector<Vector64> before, after;
	} cases[] = {
		{{At({10, 0, 0}), At({20, 0, 0})},
		 {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {30, 0, 0}},
		 {{10, 0, 0}, {20, 0, 0}, {0, 0, 0}, {30, 0, 0}}},
		{{At({10, 0, 0}), At({20, 0, 0}), At({30, 0, 0})}, {{0, 0, 0}}, {{10, 0, 0}}},
		{{}, {{7, 0, 0}}, {{7, 0, 0}}},
	};
	for (const Case& c : cases)
	{
		BaseObject* generator = Generator(CLONE_GENERATOR, c.cached);
		Prepare(generator);
		ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
		std::vector<Matrix64> matrices;
		for (const Vector64& offset : c.before)
			matrices.push_back(At(offset));
		CloneData* clones = Clones(matrices, std::vector<Float64>(matrices.size(), 1.0));
		Modify(generator, clones);
		std::vector<Vector64> offsets;
		for (const Matrix64& matrix : MatricesOf(clones))
			offsets.push_back(matrix.off);
		EXPECT_EQ(offsets, c.after) << c.cached.size() << " recorded for " << c.before.size() << " clones";
	}
}

// Each generator gets one entry, the first time it prepares, and its clones go toward its own recording.
TEST_F(DynamicsTest, EachGeneratorKeepsItsOwnEntry)
{
	BaseObject* first = Generator(CLONE_GENERATOR, {At({10, 0, 0})});
	BaseObject* second = Generator(1018791, {At({0, 50, 0})});
	Prepare(first);
	Prepare(second);
	Prepare(first);
	const ostrid::BaseArray<DynamicsGeneratorEntry>& entries = _effector->GetGenerators();
	ASSERT_EQ(entries.GetCount(), 2);
	EXPECT_EQ(entries[0].GetLink()->GetLink(Doc()), first);
	EXPECT_EQ(entries[1].GetLink()->GetLink(Doc()), second);
	EXPECT_TRUE(entries[0].GetMatrices().IsEmpty()) << "nothing recorded before the first execution";

	ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
	CloneData* secondClones = Clones({At({0, 0, 0})}, std::vector<Float64>{0.5});
	CloneData* firstClones = Clones({At({0, 0, 0})}, std::vector<Float64>{0.5});
	Modify(second, secondClones);
	Modify(first, firstClones);
	EXPECT_EQ(MatricesOf(secondClones)[0].off, Vector64(0, 25, 0));
	EXPECT_EQ(MatricesOf(firstClones)[0].off, Vector64(5, 0, 0));
	EXPECT_EQ(entries.GetCount(), 2);
}

// Execute takes the local matrices of the cache's children anew each time; an entry whose generator, cache or first
// child is missing keeps the matrices it had.
TEST_F(DynamicsTest, ExecuteRecordsTheCacheOrKeepsWhatItHad)
{
	const std::vector<Matrix64> first = {At({1, 0, 0}), At({2, 0, 0}, 3), At({3, 0, 0})};
	struct Case
	{
		const char* what;
		std::optional<std::vector<Matrix64>> cache;
		bool deleted;
		std::vector<Matrix64> recorded;
	} cases[] = {
		{"a new cache", std::vector<Matrix64>{At({7, 0, 0}, 4)}, false, {At({7, 0, 0}, 4)}},
		{"a cache without children", std::vector<Matrix64>{}, false, first},
		{"no cache", std::nullopt, false, first},
		{"the generator deleted", first, true, first},
	};
	for (const Case& c : cases)
	{
		BaseObject* generator = Generator(CLONE_GENERATOR, first);
		Prepare(generator);
		ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
		const DynamicsGeneratorEntry& entry = _effector->GetGenerators()[_effector->GetGenerators().GetCount() - 1];
		ASSERT_EQ(Recorded(entry), first) << c.what;
		Cache(generator, c.cache);
		if (c.deleted)
			scene::FreeNode(scene::NodeOf(generator));
		EXPECT_EQ(Execute(), EXECUTIONRESULT_OK) << c.what;
		EXPECT_EQ(Recorded(entry), c.recorded) << c.what;
	}
}

// Without a generator or a document there is nothing an entry could find again, and none is added.
TEST_F(DynamicsTest, NoEntryWithoutAGeneratorOrADocument)
{
	BaseObject* generator = Generator(CLONE_GENERATOR, {At({10, 0, 0})});
	_effector->PrepareClones(Op(), nullptr, Doc(), nullptr, nullptr, nullptr);
	_effector->PrepareClones(Op(), generator, nullptr, nullptr, nullptr, nullptr);
	_effector->PrepareClones(nullptr, generator, Doc(), nullptr, nullptr, nullptr);
	EXPECT_TRUE(_effector->GetGenerators().IsEmpty());
	CloneData* clones = Clones({At({0, 0, 0})}, std::vector<Float64>{1});
	_effector->ModifyClones(Op(), nullptr, Doc(), nullptr, clones);
	_effector->ModifyClones(Op(), generator, Doc(), nullptr, nullptr);
	EXPECT_EQ(MatricesOf(clones)[0].off, Vector64());
}

// Runs `call` with each of its allocations failed in turn, the current error cleared before, until a run makes fewer
// allocations than the one to fail; `check` looks at each run, told whether an allocation failed in it.
template <typename CALL, typename CHECK>
void EachAllocationFailedInTurn(CALL&& call, CHECK&& check)
{
	for (Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 100);
		standin::ClearCurrentErrors();
		const Int before = standin::memory::AllocationCount();
		standin::memory::FailAllocation(n);
		call();
		standin::memory::FailAllocation(0);
		const bool failed = standin::memory::AllocationCount() - before >= n;
		check(failed);
		if (!failed)
			return;
	}
}

bool OutOfMemoryRaised()
{
	const ostrid::ObjectInstance* error = standin::CurrentError();
	return error != nullptr && standin::ErrorKindOf(error) == "net.ostrid.interface.outofmemoryerror";
}

// Each allocation of PrepareClones and of Execute failed in turn: PrepareClones adds no entry and Execute answers 1
// with the last recording whole, each raising the out-of-memory error; once memory suffices both do their work, and
// nothing is left behind.
TEST_F(DynamicsTest, EachAllocationOfPrepareClonesAndExecuteFailedInTurn)
{
	BaseObject* generator = Generator(CLONE_GENERATOR, {At({10, 0, 0})});
	EachAllocationFailedInTurn([&] { Prepare(generator); },
							   [&](bool failed) {
								   EXPECT_EQ(_effector->GetGenerators().GetCount(), failed ? 0 : 1);
								   EXPECT_EQ(OutOfMemoryRaised(), failed);
							   });
	ASSERT_EQ(_effector->GetGenerators().GetCount(), 1);

	ASSERT_EQ(Execute(), EXECUTIONRESULT_OK);
	const DynamicsGeneratorEntry& entry = _effector->GetGenerators()[0];
	const std::vector<Matrix64> first = Recorded(entry);
	// More children than the first recording had room for.
	std::vector<Matrix64> larger;
	for (int j = 0; j < 40; ++j)
		larger.push_back(At({static_cast<Float64>(j), 0, 0}));
	Cache(generator, larger);
	EXECUTIONRESULT result = EXECUTIONRESULT_OK;
	EachAllocationFailedInTurn([&] { result = Execute(); },
							   [&](bool failed) {
								   EXPECT_EQ(static_cast<Int32>(result), failed ? 1 : 0);
								   EXPECT_EQ(Recorded(entry), failed ? first : larger);
								   EXPECT_EQ(OutOfMemoryRaised(), failed);
							   });
	EXPECT_EQ(Recorded(entry), larger);
}

// The effector with the library's string table and the host's record of opened addresses.
class DynamicsHostSideTest : public DynamicsTest
{
protected:
	void SetUp() override
	{
		DynamicsTest::SetUp();
		standin::hostui::Reset();
		ASSERT_TRUE(resource.Init(Filename(REVERIX_RESOURCES), true));
	}

	void TearDown() override
	{
		FreeResource();
		standin::hostui::Reset();
		DynamicsTest::TearDown();
	}

	// What the effector adds when the host asks for the element `asked` (every element when empty); null when it
	// refused.
	std::optional<std::vector<Int32>> Described(GeListNode* node, const std::vector<standin::libraries::Level>& asked)
	{
		Description* description = Description::Alloc();
		EXPECT_NE(description, nullptr);
		if (!asked.empty())
			standin::libraries::SetSingleDescID(description, asked);
		DESCFLAGS_DESC flags = static_cast<DESCFLAGS_DESC>(0);
		std::optional<std::vector<Int32>> added;
		if (_effector->AddEffectorDescription(node, description, flags))
			added = standin::libraries::ElementIdsOf(description);
		else
			EXPECT_TRUE(standin::libraries::ElementIdsOf(description).empty());
		Description::Free(description);
		return added;
	}

	bool Command(Int32 type, Int32 id)
	{
		DescriptionCommand command{DescID(id)};
		return _effector->Message(Op(), type, &command);
	}
};

// The whole description gets every element in order; an asked id gets the element it is part of, which takes the
// element's data type into account; a node type without a registered description gets nothing.
TEST_F(DynamicsHostSideTest, TheDescriptionGainsItsElementsWholeOrTheOneAskedFor)
{
	ASSERT_TRUE(Description_Register(DynamicsEffector::PLUGIN_ID, ostrid::String("oedynamics"), nullptr));
	const struct
	{
		std::vector<standin::libraries::Level> asked;
		std::vector<Int32> elements;
	} cases[] = {
		{{}, {1101, 1104, 1102, 1100, 1103, 5105, 5113, 5115, 5116}},
		{{{1100, 0, 0}}, {1100}},
		{{{1104, 11, 0}}, {1104}},
		{{{1104, 1, 0}}, {}},
		{{{5115, 0, 0}}, {5115}},
		{{{1105, 0, 0}}, {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.asked.empty() ? 0 : c.asked[0].id);
		EXPECT_EQ(Described(Op(), c.asked), c.elements);
	}
	// Registrations stay for the life of the host: a type no test registers stands for a missing resource.
	BaseList2D* unregistered = ObjectIn(_document, 1055391);
	EXPECT_EQ(Described(unregistered, {}), std::nullopt);
}

// Each element sits in its group with its data type's defaults and its own settings: the groups open, the separator,
// the banner button with the banner's icon and no label, the note from the string table, the library's elements
// hidden.
TEST_F(DynamicsHostSideTest, EachElementHasItsGroupAndSettings)
{
	ASSERT_TRUE(Description_Register(DynamicsEffector::PLUGIN_ID, ostrid::String("oedynamics"), nullptr));
	const auto hidden = [](BaseContainer& s) { s.SetBool(15, true); };
	const auto open = [](BaseContainer& s) { s.SetInt32(22, 1); };
	const struct
	{
		Int32 id, dataType, group;
		void (*settings)(BaseContainer&);
	} cases[] = {
		{1101, 1, 1000491, open},
		{1104, 11, 1101,
		 [](BaseContainer& s) {
			 s.SetInt32(21, 11);
			 s.SetBool(18, true);
		 }},
		{1102, 1, 1101, open},
		{1100, 1001053, 1102,
		 [](BaseContainer& s) {
			 s.SetInt32(21, 1000479);
			 s.SetBool(0x62757474, true);	  // 'butt'
			 s.SetInt32(0x62726472, 0);		  // 'brdr'
			 s.SetInt32(0x69636f31, 1055333); // 'ico1'
			 s.SetBool(32, true);
			 s.SetString(1, ostrid::String());
		 }},
		{1103, 130, 1101,
		 [](BaseContainer& s) {
			 s.SetInt32(21, 12);
			 s.SetString(1, ostrid::String("Records the clone data of one generator per frame."));
		 }},
		{5105, 15, 5100, hidden},
		{5113, 400006001, 5100, hidden},
		{5115, 400006001, 5100, hidden},
		{5116, 8, 5100, hidden},
	};
	Description* description = Description::Alloc();
	ASSERT_NE(description, nullptr);
	DESCFLAGS_DESC flags = static_cast<DESCFLAGS_DESC>(0);
	EXPECT_TRUE(_effector->AddEffectorDescription(Op(), description, flags));
	for (const auto& c : cases)
	{
		BaseContainer expected(c.dataType);
		c.settings(expected);
		BaseContainer settings;
		Int32 group = 0;
		ASSERT_TRUE(standin::libraries::CopyElement(description, c.id, &settings, &group)) << c.id;
		EXPECT_EQ(group, c.group) << c.id;
		EXPECT_TRUE(settings == expected) << c.id;
	}
	Description::Free(description);
}

// Only a description command of the banner opens the help page, the address of the string table; every message
// then goes on to the library.
TEST_F(DynamicsHostSideTest, TheBannerOpensTheHelpPage)
{
	const struct
	{
		Int32 type, id;
		bool opens;
	} cases[] = {
		{DynamicsEffector::MSG_DESCRIPTION_COMMAND, 1100, true},
		{DynamicsEffector::MSG_DESCRIPTION_COMMAND, 1102, false},
		{DynamicsEffector::MSG_DESCRIPTION_COMMAND, 1128, false},
		{19, 1100, false},
	};
	for (const auto& c : cases)
	{
		standin::hostui::Reset();
		EXPECT_TRUE(Command(c.type, c.id)) << c.type << " " << c.id;
		EXPECT_EQ(standin::hostui::OpenedUrls(),
				  c.opens ? std::vector<std::string>{"https://reverix.example/help"} : std::vector<std::string>{})
			<< c.type << " " << c.id;
	}
	EXPECT_TRUE(_effector->Message(Op(), DynamicsEffector::MSG_DESCRIPTION_COMMAND, nullptr))
		<< "a command without its id";
	EXPECT_TRUE(standin::hostui::OpenedUrls().empty());
}

// The effector writes no defaults of its own, leaves what the container holds, and asks the host for options 3.
TEST_F(DynamicsHostSideTest, InitWritesNoDefaults)
{
	BaseContainer& data = *Op()->GetDataInstance();
	data.SetInt32(1101, 7);
	const BaseContainer before(data);
	EXPECT_TRUE(_effector->InitEffectorData(Op()));
	EXPECT_TRUE(data == before);
	EXPECT_EQ(_effector->GetEffectorOptions(), 3);
}

BaseContainer* NoContainer(const BaseList2D*)
{
	return nullptr;
}

// A node the host gives no container: Init and every message answer false, and the banner opens nothing.
TEST_F(DynamicsHostSideTest, WithoutAContainerInitAndMessagesAnswerFalse)
{
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, BaseList2DFunctions, GetDataInstance, &NoContainer);
	hld::InitOS(patched.Get());
	EXPECT_FALSE(_effector->InitEffectorData(Op()));
	EXPECT_FALSE(Command(DynamicsEffector::MSG_DESCRIPTION_COMMAND, DynamicsEffector::BANNER));
	EXPECT_FALSE(_effector->Message(Op(), 19, nullptr));
	hld::InitOS(_host.Get());
	EXPECT_TRUE(standin::hostui::OpenedUrls().empty());
}

} // namespace
