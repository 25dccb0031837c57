// The plug-in's host side against the stand-in: the curve registry in the scene hook's container, the curve clean-up
// and natural sampling helpers, the errors of the fill and clean-up, and the generator giving back everything it
// allocated when the polygon object cannot be filled.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_basetag.h"
#include "hld_patchloft_helpers.h"
#include "hld_patchloft_objectdata.h"
#include "hld_patchloft_scenehookdata.h"
#include "hld_scenehookplugin.h"

#include "bridgetest.h"
#include "documents.h"
#include "memory.h"
#include "values.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using ostrid::Float;
using ostrid::Int32;

constexpr const char* NULL_POINTER = "net.ostrid.interface.nullptrerror";
constexpr const char* ILLEGAL_ARGUMENT = "net.ostrid.interface.illegalargumenterror";
constexpr const char* OUT_OF_MEMORY = "net.ostrid.interface.outofmemoryerror";

std::string KindOf(ostrid::ErrorWord error)
{
	return standin::ErrorKindOf(static_cast<const ostrid::ObjectInstance*>(error));
}

class PatchloftTest : public bridgetest::BridgeTest
{
protected:
	std::vector<BaseObject*> _owned;
	BaseDocument* _document = nullptr;

	void TearDown() override
	{
		for (BaseObject*& object : _owned)
			BaseObject::Free(object);
		if (_document != nullptr)
			BaseDocument::Free(_document);
		standin::documents::Reset();
		BridgeTest::TearDown();
	}

	BaseObject* Own(BaseObject* object)
	{
		_owned.push_back(object);
		return object;
	}

	BaseDocument* Document()
	{
		if (_document == nullptr)
			_document = BaseDocument::Alloc();
		return _document;
	}

	// A linear spline lying loose (owned by the test) or, with a parent, as its last child.
	SplineObject* Line(std::vector<Vector64> points, BaseObject* parent = nullptr)
	{
		SplineObject* spline = SplineObject::Alloc(static_cast<Int32>(points.size()), SPLINETYPE_LINEAR);
		std::copy(points.begin(), points.end(), spline->GetPointW());
		if (parent != nullptr)
			spline->InsertUnderLast(parent);
		else
			Own(spline);
		return spline;
	}

	// An object at the top of the test's document.
	BaseObject* InDocument(Int32 type = Onull)
	{
		BaseObject* object = BaseObject::Alloc(type);
		Document()->InsertObject(object, nullptr, nullptr);
		return object;
	}

	void RegisterHook()
	{
		ASSERT_TRUE(RegisterSceneHookPlugin(hld_patchloft_SceneHook::PLUGIN_ID, ostrid::String(), 0,
											&hld_patchloft_SceneHook::Alloc, 0, 0));
		standin::documents::SetActiveDocument(standin::scene::NodeOf(Document()));
	}
};

// The generators recorded for a curve, in order; empty when the curve has no entry.
std::vector<BaseObject*> GeneratorsOf(const PatchloftRegistryLock& lock, BaseObject* curve,
									  const BaseDocument* document)
{
	const ostrid::Result<BaseContainer*> found = RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, curve, document);
	EXPECT_FALSE(found.IsError());
	std::vector<BaseObject*> generators;
	if (found.IsError() || found.value == nullptr)
		return generators;
	const Int32 count = found.value->GetInt32(0);
	for (Int32 k = 0; k < count; ++k)
		generators.push_back(static_cast<BaseObject*>(found.value->GetLink(10 + k, document)));
	return generators;
}

TEST_F(PatchloftTest, RegistryIsMissingWithoutTheSceneHook)
{
	const PatchloftRegistryLock lock;
	const ostrid::Result<BaseContainer*> found = RetrievePatchloftSceneHookBC(lock);
	ASSERT_TRUE(found.IsError());
	EXPECT_EQ(KindOf(found.error), NULL_POINTER);
	EXPECT_TRUE(AddCurveToPatchloftSceneHookBC(lock, nullptr, nullptr, Document()).IsError());
}

TEST_F(PatchloftTest, RegistryRecordsEachPairOnceAndAnswersTheGeneratorsOfACurve)
{
	RegisterHook();
	BaseObject* curve = InDocument();
	BaseObject* other = InDocument();
	BaseObject* first = InDocument();
	BaseObject* second = InDocument();

	const PatchloftRegistryLock lock;
	EXPECT_TRUE(GeneratorsOf(lock, curve, Document()).empty()) << "nothing recorded yet";
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, first, Document()).IsError());
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, first, Document()).IsError());
	EXPECT_EQ(GeneratorsOf(lock, curve, Document()), std::vector<BaseObject*>{first}) << "a second add records nothing";

	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, second, Document()).IsError());
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, other, second, Document()).IsError());
	EXPECT_EQ(GeneratorsOf(lock, curve, Document()), (std::vector<BaseObject*>{first, second}));
	EXPECT_EQ(GeneratorsOf(lock, other, Document()), std::vector<BaseObject*>{second});
	EXPECT_EQ(RetrievePatchloftSceneHookBC(lock).value->GetInt32(0), 2) << "one entry per curve";

	const ostrid::Result<BaseContainer*> none =
		RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, nullptr, Document());
	EXPECT_FALSE(none.IsError());
	EXPECT_EQ(none.value, nullptr);
}

TEST_F(PatchloftTest, MarkingDirtySkipsTheCallerAndLinksThatNoLongerResolve)
{
	RegisterHook();
	BaseObject* curve = InDocument();
	BaseObject* caller = InDocument();
	BaseObject* deleted = InDocument();
	BaseObject* other = InDocument();
	const PatchloftRegistryLock lock;
	for (BaseObject* generator : {caller, deleted, other})
		ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, generator, Document()).IsError());
	BaseObject::Free(deleted);

	caller->IsDirty(DIRTYFLAGS_DATA);
	other->IsDirty(DIRTYFLAGS_DATA);
	const ostrid::Result<BaseContainer*> generators =
		RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, curve, Document());
	ASSERT_NE(generators.value, nullptr);
	EXPECT_FALSE(SetDirtyAffectedGenerators(lock, generators.value, Document(), caller).IsError());
	EXPECT_FALSE(caller->IsDirty(DIRTYFLAGS_DATA));
	EXPECT_TRUE(other->IsDirty(DIRTYFLAGS_DATA));

	const ostrid::Result<void> missing = SetDirtyAffectedGenerators(lock, nullptr, Document(), caller);
	ASSERT_TRUE(missing.IsError());
	EXPECT_EQ(KindOf(missing.error), ILLEGAL_ARGUMENT);
}

TEST(PatchloftRegistryLockTest, ASecondHolderWaitsUntilTheFirstLetsGo)
{
	std::atomic<bool> entered{false};
	std::thread other;
	{
		const PatchloftRegistryLock lock;
		other = std::thread([&entered] {
			const PatchloftRegistryLock second;
			entered = true;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		EXPECT_FALSE(entered);
	}
	other.join();
	EXPECT_TRUE(entered);
}

TEST_F(PatchloftTest, CleanUpKeepsPointsFartherThanTheDistanceFromTheLastKept)
{
	const SplineObject* line = Line({{0, 0, 0}, {0.05, 0, 0}, {0.12, 0, 0}, {0.2, 0, 0}});
	struct Case
	{
		Float distance;
		std::vector<double> kept;
	} cases[] = {
		{0.0, {0, 0.05, 0.12, 0.2}},
		{0.06, {0, 0.12, 0.2}}, // 0.2 is 0.08 from 0.12, farther than 0.06
		{0.1, {0, 0.12}},      // 0.05 is dropped, so 0.12 is measured from 0
		{0.5, {0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.distance);
		const ostrid::Result<SplineObject*> cleaned = patchloft::CleanUpCurve(line, false, c.distance);
		ASSERT_FALSE(cleaned.IsError());
		ASSERT_NE(cleaned.value, nullptr);
		ASSERT_EQ(cleaned.value->GetPointCount(), static_cast<Int32>(c.kept.size()));
		for (std::size_t k = 0; k < c.kept.size(); ++k)
			EXPECT_DOUBLE_EQ(cleaned.value->GetPointR()[k].x, c.kept[k]);
		SplineObject* copy = cleaned.value;
		SplineObject::Free(copy);
	}

	const ostrid::Result<SplineObject*> none = patchloft::CleanUpCurve(nullptr, false, 0.1);
	ASSERT_TRUE(none.IsError());
	EXPECT_EQ(KindOf(none.error), ILLEGAL_ARGUMENT);
	EXPECT_EQ(none.value, nullptr);
}

TEST_F(PatchloftTest, NaturalSamplingStepsEquallyAlongTheArc)
{
	// Spans of 1 and 9: uniform steps go half the parameter to the second point, natural ones follow the length.
	SplineObject* line = Line({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
	SplineLengthData* lengths = SplineLengthData::Alloc();
	ASSERT_NE(lengths, nullptr);
	ASSERT_TRUE(lengths->Init(line, 0));
	const Matrix64 identity;
	const patchloft::Sampler natural = patchloft::SplineSampler(line, identity, lengths);
	const patchloft::Sampler uniform = patchloft::SplineSampler(line, identity, nullptr);
	for (double t : {0.0, 0.1, 0.25, 0.5, 0.75, 1.0})
	{
		SCOPED_TRACE(t);
		EXPECT_NEAR(natural(t).x, 10.0 * t, 1e-9);
	}
	EXPECT_NEAR(uniform(0.5).x, 1.0, 1e-9);
	SplineLengthData::Free(lengths);
}

TEST_F(PatchloftTest, FillFailuresGiveTheirErrorKinds)
{
	const std::optional<patchloft::Grid> grid = patchloft::MakeGrid(2, 2);
	ASSERT_TRUE(grid.has_value());
	struct Case
	{
		const char* name;
		Int32 points;
		Int32 polygons;
		int failAllocation;
		const char* kind;
	} cases[] = {
		{"no points", 0, 4, 0, NULL_POINTER},
		{"no polygons", 9, 0, 0, NULL_POINTER},
		{"polygon count fits no layout", 9, 5, 0, ILLEGAL_ARGUMENT},
		{"UVW tag allocation fails", 9, 4, 1, OUT_OF_MEMORY},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		PolygonObject* object = PolygonObject::Alloc(c.points, c.polygons);
		ASSERT_NE(object, nullptr);
		standin::memory::FailAllocation(c.failAllocation);
		const ostrid::Result<void> filled = patchloft::FillPolygonObjectData(object, *grid, nullptr, false);
		standin::memory::FailAllocation(0);
		EXPECT_TRUE(filled.IsError());
		if (filled.IsError())
		{
			EXPECT_EQ(KindOf(filled.error), c.kind);
		}
		PolygonObject::Free(object);
	}
}

// The unit square as four children of a generator in the test's document.
class GeneratorTest : public PatchloftTest
{
protected:
	BaseObject* Square()
	{
		BaseObject* op = InDocument();
		Line({{0, 0, 0}, {1, 0, 0}}, op);
		Line({{0, 0, 0}, {0, 1, 0}}, op);
		Line({{0, 1, 0}, {1, 1, 0}}, op);
		Line({{1, 0, 0}, {1, 1, 0}}, op);
		return op;
	}
};

TEST_F(GeneratorTest, EveryFailedAllocationGivesANullObjectAndLeavesNothingBehind)
{
	// One successful build counts its allocations; then each of them fails in turn, the polygon object and its UVW
	// tag among them. Whatever the build allocated before the failure must be back when the Null object comes.
	Document();
	ostrid::Int allocations = 0;
	int failures = 0;
	for (ostrid::Int n = 0; n <= allocations; ++n)
	{
		SCOPED_TRACE(n);
		const standin::memory::Counts before = standin::memory::Live();
		BaseObject* op = Square();
		hld_patchloft_ObjectGenerator generator;
		ASSERT_TRUE(generator.Init(op));
		op->GetDataInstance()->SetInt32(hld_patchloft_ObjectGenerator::CELLS_U, 1);
		op->GetDataInstance()->SetInt32(hld_patchloft_ObjectGenerator::CELLS_V, 1);
		BaseObject* result = nullptr;
		{
			standin::documents::Hierarchy hierarchy;
			const ostrid::Int start = standin::memory::AllocationCount();
			standin::memory::FailAllocation(n);
			result = generator.GetVirtualObjects(op, hierarchy.Get());
			standin::memory::FailAllocation(0);
			if (n == 0)
				allocations = standin::memory::AllocationCount() - start;
		}
		standin::ClearCurrentErrors();
		EXPECT_NE(result, nullptr);
		if (result != nullptr)
		{
			if (n == 0)
			{
				EXPECT_EQ(result->GetType(), Opolygon) << "with enough memory the patch is built";
			}
			else if (result->GetType() != Opolygon)
			{
				++failures;
				EXPECT_EQ(result->GetType(), Onull);
			}
			BaseObject::Free(result);
		}
		BaseObject::Free(op);
		EXPECT_EQ(standin::memory::Live().blocks, before.blocks);
	}
	EXPECT_GT(allocations, 0);
	EXPECT_GT(failures, 0);
}

TEST_F(GeneratorTest, AGeneratorOfADocumentThatIsNotActiveFindsItsCurvesInTheRegistry)
{
	RegisterHook();
	BaseDocument* other = BaseDocument::Alloc();
	BaseObject* op = BaseObject::Alloc(Onull);
	other->InsertObject(op, nullptr, nullptr);
	hld_patchloft_ObjectGenerator generator;
	ASSERT_TRUE(generator.Init(op));
	BaseContainer* data = op->GetDataInstance();
	data->SetInt32(hld_patchloft_ObjectGenerator::CELLS_U, 1);
	data->SetInt32(hld_patchloft_ObjectGenerator::CELLS_V, 1);
	const std::vector<Vector64> edges[] = {
		{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}};
	for (Int32 k = 0; k < 4; ++k)
	{
		SplineObject* edge = SplineObject::Alloc(2, SPLINETYPE_LINEAR);
		std::copy(edges[k].begin(), edges[k].end(), edge->GetPointW());
		other->InsertObject(edge, nullptr, nullptr);
		data->SetLink(hld_patchloft_ObjectGenerator::LINK + k, edge);
	}
	for (int rebuild = 0; rebuild < 3; ++rebuild)
	{
		standin::documents::Hierarchy hierarchy;
		BaseObject* patch = generator.GetVirtualObjects(op, hierarchy.Get());
		ASSERT_NE(patch, nullptr);
		EXPECT_EQ(patch->GetType(), Opolygon);
		BaseObject::Free(patch);
	}
	{
		const PatchloftRegistryLock lock;
		EXPECT_EQ(RetrievePatchloftSceneHookBC(lock).value->GetInt32(0), 4) << "one entry per curve however often it "
																			  "rebuilds";
	}
	BaseDocument::Free(other);
}

} // namespace
