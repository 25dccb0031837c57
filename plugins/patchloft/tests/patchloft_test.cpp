// The plug-in's host side against the stand-in: the curve registry in the scene hook's container, the curve clean-up
// and natural sampling helpers, the errors of the fill and clean-up, and the generator giving back everything it
// allocated when the polygon object cannot be filled.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_basetag.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "hld_patchloft_helpers.h"
#include "hld_patchloft_objectdata.h"
#include "hld_patchloft_scenehookdata.h"
#include "hld_scenehookplugin.h"

#include "bridgetest.h"
#include "documents.h"
#include "memory.h"
#include "threads.h"
#include "values.h"

#include <atomic>
#include <numbers>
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
constexpr Int32 SPLINE_OBJECT = 5101;

// Turns the error of a failed Result into its kind string through standin::ErrorKindOf, so that a
// test can compare it with the three constants above.
std::string KindOf(ostrid::ErrorWord error)
{
	return standin::ErrorKindOf(static_cast<const ostrid::ObjectInstance*>(error));
}

// Fixture that frees what a test made: loose objects handed to Own, and the document that Document
// creates on first use. Objects placed in the document or under a parent are never added to
// _owned.
class PatchloftTest : public bridgetest::BridgeTest
{
protected:
	std::vector<BaseObject*> _owned;
	BaseDocument* _document = nullptr;

	// Owned objects are freed first, then the document if one was made. standin::documents::Reset
	// runs after both and before the base class's own tear-down.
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
		// Own answers its argument, so an allocation can be wrapped in place, as in
		// Own(BaseObject::Alloc(Onull)).
		_owned.push_back(object);
		return object;
	}

	BaseDocument* Document()
	{
		// The document is allocated on the first call and kept until TearDown, so every call
		// within one test answers the same document.
		if (_document == nullptr)
			_document = BaseDocument::Alloc();
		return _document;
	}

	// A linear spline lying loose (owned by the test) or, with a parent, as its last child.
	SplineObject* Line(std::vector<Vector64> points, BaseObject* parent = nullptr)
	{
		// The spline has exactly as many points as given, and the copy writes all of them. With a
		// parent the spline joins that hierarchy and is not added to _owned.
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
		// The type is Onull unless another is given. The object is inserted with no parent and no
		// predecessor, and it is not added to _owned.
		BaseObject* object = BaseObject::Alloc(type);
		Document()->InsertObject(object, nullptr, nullptr);
		return object;
	}

	void RegisterHook()
	{
		// The registry functions need this hook. Without it RetrievePatchloftSceneHookBC fails
		// with the null-pointer kind, as the first test shows. The test's document is made active
		// after the registration.
		ASSERT_TRUE(RegisterSceneHookPlugin(hld_patchloft_SceneHook::PLUGIN_ID, ostrid::String(), 0,
											&hld_patchloft_SceneHook::Alloc, 0, 0));
		standin::documents::SetActiveDocument(standin::scene::NodeOf(Document()));
	}
};

// The generators recorded for a curve, in order; empty when the curve has no entry.
std::vector<BaseObject*> GeneratorsOf(const PatchloftRegistryLock& lock, BaseObject* curve,
									  const BaseDocument* document)
{
	// A curve's entry holds its generator count at id 0 and its links from id 10 on, so two
	// generators sit at 10 and 11. A curve with no entry is not an error: value is null and the
	// list stays empty.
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
	// RegisterHook is not called here, so the registry cannot be found, and adding a curve fails
	// as well.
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
	// Adding the same curve and generator twice keeps one link. A new generator is appended after
	// the earlier ones, and one generator may serve several curves.
	EXPECT_TRUE(GeneratorsOf(lock, curve, Document()).empty()) << "nothing recorded yet";
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, first, Document()).IsError());
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, first, Document()).IsError());
	EXPECT_EQ(GeneratorsOf(lock, curve, Document()), std::vector<BaseObject*>{first}) << "a second add records nothing";

	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, second, Document()).IsError());
	ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, other, second, Document()).IsError());
	EXPECT_EQ(GeneratorsOf(lock, curve, Document()), (std::vector<BaseObject*>{first, second}));
	EXPECT_EQ(GeneratorsOf(lock, other, Document()), std::vector<BaseObject*>{second});
	// Two curves were added, curve and other, so the registry's own count at id 0 is 2 however
	// many generators each curve holds.
	EXPECT_EQ(RetrievePatchloftSceneHookBC(lock).value->GetInt32(0), 2) << "one entry per curve";

	// A null curve is answered with no error and a null container, the same as a curve without an
	// entry.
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
	// All three generators are recorded before deleted is freed, so the registry keeps a link that
	// no longer resolves.
	for (BaseObject* generator : {caller, deleted, other})
		ASSERT_FALSE(AddCurveToPatchloftSceneHookBC(lock, curve, generator, Document()).IsError());
	BaseObject::Free(deleted);

	// Both flags are read once here, so the checks below see only what the marking sets after this
	// point.
	caller->IsDirty(DIRTYFLAGS_DATA);
	other->IsDirty(DIRTYFLAGS_DATA);
	const ostrid::Result<BaseContainer*> generators =
		RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, curve, Document());
	ASSERT_NE(generators.value, nullptr);
	// The marking skips the caller and the link that no longer resolves without failing, and it
	// marks other.
	EXPECT_FALSE(SetDirtyAffectedGenerators(lock, generators.value, Document(), caller).IsError());
	EXPECT_FALSE(caller->IsDirty(DIRTYFLAGS_DATA));
	EXPECT_TRUE(other->IsDirty(DIRTYFLAGS_DATA));

	// A null container is an illegal argument, not an empty list.
	const ostrid::Result<void> missing = SetDirtyAffectedGenerators(lock, nullptr, Document(), caller);
	ASSERT_TRUE(missing.IsError());
	EXPECT_EQ(KindOf(missing.error), ILLEGAL_ARGUMENT);
}

// The second thread constructs its lock while the first lock is held, and 50 ms later it must
// still be waiting. Once the scope releases the first lock, the join returns with entered set.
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

// Points at x = 0, 0.05, 0.12 and 0.2. A distance of 0 keeps all four, since every gap is above
// zero, and 0.5 keeps only the first point. With 0.1 the end point 0.2 lies only 0.08 from the
// kept 0.12 and is dropped, so the last point gets no place of its own.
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
		// The clean-up answers a new spline, which the caller frees in each round. The input line
		// is left to TearDown.
		const ostrid::Result<SplineObject*> cleaned = patchloft::CleanUpCurve(line, false, c.distance);
		ASSERT_FALSE(cleaned.IsError());
		ASSERT_NE(cleaned.value, nullptr);
		ASSERT_EQ(cleaned.value->GetPointCount(), static_cast<Int32>(c.kept.size()));
		for (std::size_t k = 0; k < c.kept.size(); ++k)
			EXPECT_DOUBLE_EQ(cleaned.value->GetPointR()[k].x, c.kept[k]);
		SplineObject* copy = cleaned.value;
		SplineObject::Free(copy);
	}

	// A null curve fails with the illegal-argument kind and a null value.
	const ostrid::Result<SplineObject*> none = patchloft::CleanUpCurve(nullptr, false, 0.1);
	ASSERT_TRUE(none.IsError());
	EXPECT_EQ(KindOf(none.error), ILLEGAL_ARGUMENT);
	EXPECT_EQ(none.value, nullptr);
}

TEST_F(PatchloftTest, SamplesFollowTheCurveInPatchOrientationUniformlyOrAlongTheArc)
{
	// Spans of 1 and 9: uniform steps go half the parameter to the second point, natural ones follow the length; a
	// reversed curve is sampled from its end, and the matrix places every sample.
	SplineObject* line = Line({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
	// Length records of the line, used by the natural cases. The uniform cases pass null in their
	// place.
	SplineLengthData* lengths = SplineLengthData::Alloc();
	ASSERT_NE(lengths, nullptr);
	ASSERT_TRUE(lengths->Init(line, 0));
	// Lifted two units along z, so every sample must come out at z = 2, whether or not the curve
	// is reversed.
	Matrix64 lifted;
	lifted.off = {0, 0, 2};
	// Uniform sampling takes five steps of 0.25 over two spans. Parameter 0.25 is half of the
	// first span, x = 0.5, and 0.75 is half of the second, 1 + 4.5 = 5.5. Natural sampling cuts
	// the length of 10 into quarters, 2.5 apart.
	struct Case
	{
		const char* name;
		SplineLengthData* length;
		bool reversed;
		std::vector<double> x;
	} cases[] = {
		{"uniform", nullptr, false, {0, 0.5, 1, 5.5, 10}},
		{"uniform reversed", nullptr, true, {10, 5.5, 1, 0.5, 0}},
		{"natural", lengths, false, {0, 2.5, 5, 7.5, 10}},
		{"natural reversed", lengths, true, {10, 7.5, 5, 2.5, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<Vector64> samples(c.x.size());
		// The description holds the spline, the matrix, the length records or null, and the
		// reverse flag. The count sets how many samples fill the array.
		patchloft::SampleCurve({line, lifted, c.length, c.reversed}, static_cast<Int32>(samples.size()),
							   samples.data());
		for (std::size_t k = 0; k < samples.size(); ++k)
		{
			EXPECT_NEAR(samples[k].x, c.x[k], 1e-9) << "sample " << k;
			EXPECT_EQ(samples[k].z, 2.0) << "sample " << k;
		}
	}
	SplineLengthData::Free(lengths);
}

// The samples of a flat square 1 x 1 with the given cells, as the generator hands them to the fill.
struct SquareBoundary
{
	// The grid for the cells: cellsU + 1 rows and cellsV + 1 columns, as SizeGrid gives them.
	patchloft::GridSize size;
	std::vector<Vector64> rows;
	std::vector<Vector64> columns;
	std::vector<Vector64> farRows;
	std::vector<Vector64> farColumns;

	// SizeGrid is dereferenced, so the cell counts must be ones for which it answers a grid. Rows
	// run along x at y = 0 and y = 1, and columns run along y at x = 0 and x = 1. For 2 cells, a
	// row's three samples sit at Fraction(0, 2), Fraction(1, 2) and Fraction(2, 2).
	SquareBoundary(Int32 cellsU, Int32 cellsV) : size(*patchloft::SizeGrid(cellsU, cellsV))
	{
		for (Int32 i = 0; i < size.rows; ++i)
		{
			rows.push_back({patchloft::Fraction(i, cellsU), 0, 0});
			farRows.push_back({patchloft::Fraction(i, cellsU), 1, 0});
		}
		for (Int32 j = 0; j < size.columns; ++j)
		{
			columns.push_back({0, patchloft::Fraction(j, cellsV), 0});
			farColumns.push_back({1, patchloft::Fraction(j, cellsV), 0});
		}
	}

	// Get hands out pointers into the four vectors, so the boundary is valid only while this
	// object lives and its vectors are unchanged.
	patchloft::PatchBoundary Get() const
	{
		return {size, rows.data(), columns.data(), farRows.data(), farColumns.data()};
	}
};

TEST_F(PatchloftTest, FillFailuresGiveTheirErrorKinds)
{
	// Two cells each way give 9 points and 4 cells. The fill then wants 4 quads or 8 triangles,
	// and 5 polygons fit neither.
	const SquareBoundary square(2, 2);
	// failAllocation picks which allocation in the fill fails: 1 is the UVW tag, 2 is the column
	// places, and 0 lets every allocation succeed.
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
		{"column places allocation fails", 9, 4, 2, OUT_OF_MEMORY},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		PolygonObject* object = PolygonObject::Alloc(c.points, c.polygons);
		ASSERT_NE(object, nullptr);
		standin::memory::FailAllocation(c.failAllocation);
		const ostrid::Result<void> filled = patchloft::FillPolygonObjectData(object, square.Get(), nullptr, false);
		// Failure is switched back off right after the fill, before the object is freed.
		standin::memory::FailAllocation(0);
		EXPECT_TRUE(filled.IsError());
		if (filled.IsError())
		{
			EXPECT_EQ(KindOf(filled.error), c.kind);
		}
		PolygonObject::Free(object);
	}
}

TEST_F(PatchloftTest, ABreakEndsTheFillAtTheColumnItWasAskedAtAndIsNoError)
{
	// 130 columns: the fill asks at columns 0, 64 and 128 of every row, so poll n stops in row (n - 1) / 3.
	const SquareBoundary square(3, 129);
	// Each poll stops the fill at the column it is asked at, so every point before it in row-major
	// order is written. Poll 7 is row (7 - 1) / 3 = 2 at its first poll, column 0, giving 2 * 130
	// = 260 points. Poll 12 is row 3 at its third poll, column 128, giving 390 + 128 = 518. With
	// no break, all 520 points are written.
	struct Case
	{
		long long breakAtPoll;
		Int32 filledPoints; // every point before this one is written, none after it
	} cases[] = {
		{1, 0},
		{2, 64},
		{3, 128},
		{7, 2 * 130},       // the first column of row 2
		{10, 3 * 130},
		{12, 3 * 130 + 128},
		{0, 4 * 130},       // no break
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.breakAtPoll);
		PolygonObject* object = PolygonObject::Alloc(square.size.PointCount(), square.size.CellCount());
		ASSERT_NE(object, nullptr);
		// Every sample of the square lies in [0, 1] with z = 0, so a point still at (-1, -1, -1)
		// was not written.
		const Vector64 unwritten{-1, -1, -1};
		std::fill_n(object->GetPointW(), square.size.PointCount(), unwritten);
		{
			// The hierarchy carries the poll at which the fill breaks. Its scope ends before the
			// points are read.
			standin::documents::Hierarchy hierarchy(c.breakAtPoll);
			EXPECT_FALSE(patchloft::FillPolygonObjectData(object, square.Get(), hierarchy.Get(), false).IsError());
		}
		const Vector64* points = object->GetPointR();
		// Only the first wrong point is reported, not each of up to 520.
		for (Int32 k = 0; k < square.size.PointCount(); ++k)
			if ((points[k] == unwritten) != (k >= c.filledPoints))
			{
				ADD_FAILURE() << "point " << k << (k >= c.filledPoints ? " written" : " not written");
				break;
			}
		PolygonObject::Free(object);
		// Clears the poll count so that a break cannot reach the next case.
		standin::jobs::BreakAfterPolls(0);
	}
}

TEST_F(PatchloftTest, TheFillWritesEveryCellsPolygonsAndTheUVsOfTheirPoints)
{
	// Three cells along U and two along V, so that a transposed UV or a polygon of the wrong cell shows. Every
	// polygon is the cell's from its first point a, with b the point below it; each corner's UV is that of the point it
	// names, (i / 3, j / 2, 0), and a triangle's repeated fourth corner gets zero.
	const SquareBoundary square(3, 2);
	const Int32 columns = square.size.columns;
	// Point p sits in row p / 3 and column p % 3. Point 7 is row 2, column 1, so its UV is (2/3,
	// 1/2, 0).
	const auto uvOf = [&](Int32 point) {
		return Vector64{(point / columns) / 3.0, (point % columns) / 2.0, 0.0};
	};
	for (const bool triangles : {false, true})
		for (const bool flip : {false, true})
		{
			SCOPED_TRACE(std::string(triangles ? "triangles" : "quads") + (flip ? ", flip" : ""));
			const Int32 perCell = triangles ? 2 : 1;
			// The polygon count is what selects quads or triangles: one polygon per cell for
			// quads, two for triangles.
			PolygonObject* object = PolygonObject::Alloc(square.size.PointCount(), perCell * square.size.CellCount());
			ASSERT_NE(object, nullptr);
			ASSERT_FALSE(patchloft::FillPolygonObjectData(object, square.Get(), nullptr, flip).IsError());
			const CPolygon* polygons = object->GetPolygonR();
			// The fill adds the UVW tag. Its data is read as one UVWStruct per polygon, in polygon
			// order.
			const auto* tag = static_cast<const UVWTag*>(object->GetTag(Tuvw));
			ASSERT_NE(tag, nullptr);
			const auto* uvs = static_cast<const UVWStruct*>(tag->GetDataAddressR());
			for (Int32 i = 0; i < 3; ++i)
				for (Int32 j = 0; j < 2; ++j)
				{
					// Cell (1, 1) has a = 4 and b = 7 and is cell 3. As a quad without flip it is
					// {4, 7, 8, 5} at index 3; as triangles it becomes polygons 6 and 7.
					const Int32 a = j + i * columns;
					const Int32 b = a + columns;
					const Int32 cell = j + i * 2;
					std::vector<CPolygon> expected;
					if (!triangles)
						expected = {flip ? CPolygon{a, a + 1, b + 1, b} : CPolygon{a, b, b + 1, a + 1}};
					else if (flip)
						expected = {CPolygon{a, b + 1, b, b}, CPolygon{a, a + 1, b + 1, b + 1}};
					else
						expected = {CPolygon{a, b, b + 1, b + 1}, CPolygon{a, b + 1, a + 1, a + 1}};
					for (Int32 k = 0; k < perCell; ++k)
					{
						const Int32 index = perCell * cell + k;
						const CPolygon& want = expected[static_cast<std::size_t>(k)];
						const CPolygon& got = polygons[index];
						EXPECT_TRUE(got == want)
							<< "polygon " << index << ": " << got.a << " " << got.b << " " << got.c << " " << got.d;
						// A triangle's fourth UV is zero, not the UV of its repeated corner.
						const UVWStruct wantUV{uvOf(want.a), uvOf(want.b), uvOf(want.c),
							triangles ? Vector64{} : uvOf(want.d)};
						EXPECT_EQ(uvs[index], wantUV) << "UV of polygon " << index;
					}
				}
			PolygonObject::Free(object);
		}
}

TEST_F(PatchloftTest, ThePatchTakesACopyOfTheGeneratorsPhongTagInPlaceOfItsOwn)
{
	// Neither object lies in the document; both are owned by the test.
	BaseObject* generator = Own(BaseObject::Alloc(Onull));
	BaseObject* patch = Own(BaseObject::Alloc(Opolygon));
	ASSERT_TRUE(patch->SetPhong(true, false, 0.1));
	patchloft::CopyPhongTag(generator, patch);
	EXPECT_NE(patch->GetTag(Tphong), nullptr) << "a generator without Phong tag leaves the object's";

	ASSERT_TRUE(generator->SetPhong(true, true, 0.5));
	patchloft::CopyPhongTag(generator, patch);
	const BaseTag* copy = patch->GetTag(Tphong);
	ASSERT_NE(copy, nullptr);
	// The patch holds a copy, a tag distinct from the generator's, and its earlier tag is gone.
	EXPECT_NE(copy, generator->GetTag(Tphong));
	EXPECT_EQ(patch->GetTag(Tphong, 1), nullptr) << "one Phong tag only";
	// The copy carries the generator's values from SetPhong(true, true, 0.5), not the patch's 0.1.
	EXPECT_DOUBLE_EQ(copy->GetDataInstance()->GetFloat(1002), 0.5);
	EXPECT_TRUE(copy->GetDataInstance()->GetBool(1001));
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
	// One successful build counts its allocations; then each of them fails in turn: the hierarchy clone, the cleaned
	// splines and the lists of the points they keep, the length records, the boundary samples, the polygon object,
	// its UVW tag and the fill's column places. Whatever the build allocated before the failure must be back when
	// the Null object comes.
	struct Case
	{
		const char* name;
		bool cleanUp;
		Int32 parametrisation;
		Int32 cells;
	} cases[] = {
		{"one cell", false, 0, 1},
		{"clean-up and natural parametrisation", true, 1, 3},
	};
	// The document is made before any count, so its allocation lies outside every before-and-after
	// comparison.
	Document();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ostrid::Int allocations = 0;
		ostrid::Int failures = 0;
		// Round 0 fails nothing and sets allocations, which extends the loop. Rounds 1 to
		// allocations then each fail the n-th allocation of the build, so 12 allocations give 13
		// rounds.
		for (ostrid::Int n = 0; n <= allocations; ++n)
		{
			SCOPED_TRACE(n);
			// Taken before Square, so the square and the generator must also be given back by the
			// time of the comparison.
			const standin::memory::Counts before = standin::memory::Live();
			BaseObject* op = Square();
			hld_patchloft_ObjectGenerator generator;
			ASSERT_TRUE(generator.Init(op));
			BaseContainer* data = op->GetDataInstance();
			data->SetInt32(hld_patchloft_ObjectGenerator::CELLS_U, c.cells);
			data->SetInt32(hld_patchloft_ObjectGenerator::CELLS_V, c.cells);
			for (Int32 k = 0; k < 4; ++k)
			{
				data->SetBool(hld_patchloft_ObjectGenerator::CLEAN_UP + k, c.cleanUp);
				data->SetInt32(hld_patchloft_ObjectGenerator::PARAMETRISATION + k, c.parametrisation);
			}
			BaseObject* result = nullptr;
			{
				standin::documents::Hierarchy hierarchy;
				// Only the allocations inside GetVirtualObjects are counted, not those of the
				// square or the hierarchy.
				const ostrid::Int start = standin::memory::AllocationCount();
				standin::memory::FailAllocation(n);
				result = generator.GetVirtualObjects(op, hierarchy.Get());
				standin::memory::FailAllocation(0);
				if (n == 0)
					allocations = standin::memory::AllocationCount() - start;
			}
			// Clears the errors current after the build, before the checks.
			standin::ClearCurrentErrors();
			EXPECT_NE(result, nullptr);
			if (result != nullptr)
			{
				// Round 0 must build the polygon patch. In later rounds only a Null object counts
				// as a failure, and at least one round must give one.
				if (n == 0)
				{
					EXPECT_EQ(result->GetType(), Opolygon) << "with enough memory the patch is built";
				}
				else if (result->GetType() == Onull)
				{
					++failures;
				}
				BaseObject::Free(result);
			}
			BaseObject::Free(op);
			// Every block allocated in the round, by the square, the generator or the build, must
			// be freed by now.
			EXPECT_EQ(standin::memory::Live().blocks, before.blocks);
		}
		EXPECT_GT(failures, 0);
	}
}

TEST_F(GeneratorTest, AGeneratorOfADocumentThatIsNotActiveFindsItsCurvesInTheRegistry)
{
	RegisterHook();
	// The generator lives in a second document that is never made active. The registry read below
	// is reached without naming a document.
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
		// The curves are given by link rather than as children, with LINK + k holding curve k + 1.
		data->SetLink(hld_patchloft_ObjectGenerator::LINK + k, edge);
	}
	// Three builds must leave one registry entry per curve, four in all.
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
	// Frees the other document, into which op and the edges were inserted.
	BaseDocument::Free(other);
}

TEST_F(GeneratorTest, ACurveThatFailsItsChecksIsNotRegistered)
{
	RegisterHook();
	BaseObject* op = InDocument();
	hld_patchloft_ObjectGenerator generator;
	ASSERT_TRUE(generator.Init(op));
	// A Null object stands where a spline belongs. The other three links name objects of type
	// SPLINE_OBJECT, allocated with no points set.
	BaseObject* notASpline = InDocument();
	BaseContainer* data = op->GetDataInstance();
	data->SetLink(hld_patchloft_ObjectGenerator::LINK, notASpline);
	for (Int32 k = 1; k < 4; ++k)
	{
		BaseObject* edge = InDocument(SPLINE_OBJECT);
		data->SetLink(hld_patchloft_ObjectGenerator::LINK + k, edge);
	}
	{
		standin::documents::Hierarchy hierarchy;
		BaseObject* result = generator.GetVirtualObjects(op, hierarchy.Get());
		ASSERT_NE(result, nullptr);
		// The failed check gives a Null object instead of a patch.
		EXPECT_EQ(result->GetType(), Onull);
		BaseObject::Free(result);
	}
	// Errors from the failed build are cleared before the registry is read.
	standin::ClearCurrentErrors();
	const PatchloftRegistryLock lock;
	EXPECT_TRUE(GeneratorsOf(lock, notASpline, Document()).empty());
}

TEST_F(GeneratorTest, AnInstanceCurveIsTheObjectItLinksToPlacedByItsOwnMatrix)
{
	// The square's fourth edge as an instance, one unit along x, of the edge at x = 0; only an object stands in for
	// it.
	enum class Target
	{
		spline,
		tag,
		nothing,
	};
	struct Case
	{
		const char* name;
		Target target;
		Int32 type;
	} cases[] = {
		{"a spline", Target::spline, Opolygon},
		{"a tag", Target::tag, Onull},
		{"nothing", Target::nothing, Onull},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		BaseObject* op = InDocument();
		// Curves 1 to 3 are children as in Square, and the fourth child is the instance.
		Line({{0, 0, 0}, {1, 0, 0}}, op);
		BaseObject* leftEdge = Line({{0, 0, 0}, {0, 1, 0}}, op);
		Line({{0, 1, 0}, {1, 1, 0}}, op);
		BaseObject* instance = BaseObject::Alloc(OBJECT_INSTANCE);
		instance->InsertUnderLast(op);
		Matrix64 placement;
		// Moved one unit along x, so the left edge at x = 0 becomes the right edge at x = 1.
		placement.off = {1, 0, 0};
		instance->SetMg(placement);
		// The tag is a link target that is not an object. It is inserted on op.
		BaseTag* phong = BaseTag::Alloc(Tphong);
		op->InsertTag(phong);
		if (c.target != Target::nothing)
			instance->GetDataInstance()->SetLink(1001, c.target == Target::spline ? static_cast<HLDAtomGoal*>(leftEdge)
																				   : phong);
		hld_patchloft_ObjectGenerator generator;
		ASSERT_TRUE(generator.Init(op));
		op->GetDataInstance()->SetInt32(hld_patchloft_ObjectGenerator::CELLS_U, 1);
		op->GetDataInstance()->SetInt32(hld_patchloft_ObjectGenerator::CELLS_V, 1);
		standin::documents::Hierarchy hierarchy;
		BaseObject* result = generator.GetVirtualObjects(op, hierarchy.Get());
		standin::ClearCurrentErrors();
		ASSERT_NE(result, nullptr);
		EXPECT_EQ(result->GetType(), c.type);
		// Points are row-major with two columns per row. The row at x = 0 is (0, 0) and (0, 1);
		// the row at x = 1 is (1, 0) and (1, 1), which come from the instance's placed copy.
		if (c.type == Opolygon)
		{
			const std::vector<Vector64> corners(static_cast<PolygonObject*>(result)->GetPointR(),
												static_cast<PolygonObject*>(result)->GetPointR() + 4);
			EXPECT_EQ(corners, (std::vector<Vector64>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
		}
		BaseObject::Free(result);
		BaseObject::Free(op);
	}
}

TEST_F(GeneratorTest, LinksAreEnabledWithoutChildrenAndCleanUpDistancesWithTheirSwitch)
{
	BaseObject* op = InDocument();
	hld_patchloft_ObjectGenerator generator;
	ASSERT_TRUE(generator.Init(op));
	// Clean-up is switched on for the second curve only.
	op->GetDataInstance()->SetBool(hld_patchloft_ObjectGenerator::CLEAN_UP + 1, true);
	// Asks whether the parameter with this id is enabled, passing an empty value and no flags.
	const auto enabled = [&](Int32 id) {
		return generator.GetDEnabling(op, DescID(id), GeData(), static_cast<DESCFLAGS_ENABLE>(0), nullptr);
	};
	struct Case
	{
		Int32 id;
		bool withoutChildren;
		bool withAChild;
	} cases[] = {
		{1010, true, false}, {1013, true, false}, // the links
		{1018, false, false}, {1019, true, true}, {1021, false, false}, // distance 1019 has its switch 1015 on
		{1014, true, true}, {1017, true, true}, {1022, true, true}, {1000, true, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(enabled(c.id), c.withoutChildren) << c.id << " without children";
	// One child spline is enough to switch the links off.
	Line({{0, 0, 0}, {1, 0, 0}}, op);
	for (const Case& c : cases)
		EXPECT_EQ(enabled(c.id), c.withAChild) << c.id << " with a child";
}

TEST_F(GeneratorTest, MessageTwentyTwoTurnsPhongShadingOnAtFortyDegrees)
{
	BaseObject* op = InDocument();
	hld_patchloft_ObjectGenerator generator;
	ASSERT_TRUE(generator.Init(op));
	EXPECT_TRUE(generator.Message(op, 5, nullptr));
	EXPECT_EQ(op->GetTag(Tphong), nullptr) << "another message only answers true";
	// Message 22 adds a Phong tag whose angle reads back as 40° in radians, about 0.698.
	EXPECT_TRUE(generator.Message(op, 22, nullptr));
	const BaseTag* phong = op->GetTag(Tphong);
	ASSERT_NE(phong, nullptr);
	EXPECT_TRUE(phong->GetDataInstance()->GetBool(1001));
	EXPECT_DOUBLE_EQ(phong->GetDataInstance()->GetFloat(1002), 40.0 * std::numbers::pi / 180.0);
}

} // namespace
