// Objects, tags and their host state through the bridge: placements through a hierarchy, splines and arc lengths
// against closed forms, generator caches and dirty counts across evaluation passes, tags and their copies, polygon
// neighbourhoods, and the members with logic of their own.
#include "hld_baseobject.h"

#include "bridgetest.h"
#include "memory.h"
#include "objects.h"
#include "scene.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace
{

using ostrid::Float;
using ostrid::Int32;
namespace objects = standin::objects;
namespace scene = standin::scene;

// Compares component by component with an absolute tolerance, so a failure names the axis that is
// off; the default 1e-9 suits values of order one to ten, as used throughout.
void ExpectNear(const Vector64& actual, const Vector64& expected, double tolerance = 1e-9)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A Matrix64 is its offset plus three axis vectors, so one matrix comparison is twelve number
// checks with the same tolerance.
void ExpectNear(const Matrix64& actual, const Matrix64& expected, double tolerance = 1e-9)
{
	ExpectNear(actual.off, expected.off, tolerance);
	ExpectNear(actual.v1, expected.v1, tolerance);
	ExpectNear(actual.v2, expected.v2, tolerance);
	ExpectNear(actual.v3, expected.v3, tolerance);
}

// A turn about z by `angle`, scaled by `scale`, then moved to `offset`.
Matrix64 Placement(double angle, double scale, Vector64 offset)
{
	// Both factors carry the scale, so angle 0 with scale 2 gives axes (2,0,0), (0,2,0) and
	// (0,0,2); the z axis takes the scale alone because a turn about z leaves it in place.
	const double c = std::cos(angle) * scale;
	const double s = std::sin(angle) * scale;
	return {offset, {c, s, 0}, {-s, c, 0}, {0, 0, scale}};
}

// Tracks the objects a test allocates, so that every test path, including one stopped by a failed
// ASSERT, still releases them in TearDown.
class ObjectTest : public bridgetest::BridgeTest
{
protected:
	// Objects the test made; freed, with what lies below them, at the end.
	std::vector<BaseObject*> _owned;

	// Objects are released before the base class tears down, so the bridge state set up by
	// BridgeTest still exists while they are freed.
	void TearDown() override
	{
		// Free takes the pointer by reference, so the loop binds references into the vector rather
		// than copies; elsewhere the tests copy into BaseObject* locals for the same reason.
		for (BaseObject*& object : _owned)
			BaseObject::Free(object);
		BridgeTest::TearDown();
	}

	// Returns its argument unchanged so an Alloc call can be wrapped inline; children inserted
	// under an owned object are not registered again.
	BaseObject* Own(BaseObject* object)
	{
		_owned.push_back(object);
		return object;
	}

	// The point count passed to Alloc is points.size() narrowed to Int32, and the copy below
	// writes exactly that many points, so the two always agree.
	SplineObject* Spline(std::vector<Vector64> points, SPLINETYPE type, bool closed = false)
	{
		SplineObject* spline = SplineObject::Alloc(static_cast<Int32>(points.size()), type);
		Own(spline);
		std::copy(points.begin(), points.end(), spline->GetPointW());
		// Closure lives in the object's data container rather than in the point array, so it is
		// written after the points.
		spline->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, closed);
		return spline;
	}
};

TEST(Matrix, ProductInverseAndNormalisationAgreeWithTheirMeaning)
{
	const Matrix64 a = Placement(0.7, 2.0, {1, -2, 3});
	const Matrix64 b = Placement(-1.9, 0.5, {4, 0.5, -1});
	const Vector64 p{0.3, -1.2, 2.5};
	// A product applies its right factor first, so composing then transforming must equal
	// transforming twice.
	ExpectNear((a * b) * p, a * (b * p));
	ExpectNear(~a * (a * p), p);
	// A default-constructed Matrix64 is taken as the identity here and below, for instance as the
	// parent matrix of a root.
	ExpectNear(a * ~a, Matrix64{});
	// The second and third axes are parallel, so the determinant is zero; the inverse then comes
	// back as the identity rather than as a matrix of infinities.
	const Matrix64 singular{{1, 2, 3}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
	EXPECT_EQ(~singular, Matrix64{}) << "singular: the identity";

	// The axes of a have length 2 before normalising; afterwards each has length 1 while the
	// offset is untouched.
	const Matrix64 normal = a.GetNormalized();
	for (const Vector64& axis : {normal.v1, normal.v2, normal.v3})
		EXPECT_NEAR(axis.GetLength(), 1.0, 1e-12);
	EXPECT_EQ(normal.off, a.off);
	EXPECT_EQ(Vector64{}.GetNormalized(), Vector64{}) << "a zero vector stays zero";
}

TEST_F(ObjectTest, GlobalMatricesComposeThroughTheHierarchyAndSetMgKeepsTheParent)
{
	// Only the root is owned; middle and leaf go with it.
	BaseObject* root = Own(BaseObject::Alloc(Onull));
	BaseObject* middle = BaseObject::Alloc(Onull);
	BaseObject* leaf = BaseObject::Alloc(Onull);
	middle->InsertUnderLast(root);
	leaf->InsertUnderLast(middle);
	const Matrix64 rootMg = Placement(0.4, 2.0, {5, 0, 0});
	const Matrix64 middleMg = Placement(1.1, 1.0, {0, 3, 1});
	const Matrix64 leafMg = Placement(-0.3, 0.5, {2, 2, 2});
	// Each SetMg stores a local matrix relative to the parent's current global one, so the globals
	// are set top-down: setting the root last would carry middle and leaf away from the matrices
	// just set.
	root->SetMg(rootMg);
	middle->SetMg(middleMg);
	leaf->SetMg(leafMg);

	ExpectNear(leaf->GetMg(), leafMg);
	ExpectNear(leaf->GetUpMg(), middleMg);
	// The local matrix is the parent's inverse times the global, so rootMg * middle->GetMl() gives
	// middleMg back.
	ExpectNear(middle->GetMl(), ~rootMg * middleMg);
	ExpectNear(root->GetUpMg(), Matrix64{});

	// Moving a parent carries its children; their local matrices stay.
	const Matrix64 leafMl = leaf->GetMl();
	const Matrix64 moved = Placement(2.0, 1.5, {-1, -1, 0});
	root->SetMg(moved);
	ExpectNear(leaf->GetMl(), leafMl);
	// After the move, the leaf's global matrix is rebuilt from the unchanged local matrices:
	// moved, then middle's local, then leaf's local.
	ExpectNear(leaf->GetMg(), moved * middle->GetMl() * leafMl);
}

// Evenly spread parameters on a polyline of uneven spans: the arc-length mapping undoes the unevenness.
TEST_F(ObjectTest, LineSplinePointsAndArcLengthsMatchTheClosedForm)
{
	// The spans are 1 and 9, so the total length is 10, and the natural parameter runs 0 to 0.5
	// over the first span and 0.5 to 1 over the second.
	SplineObject* line = Spline({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}, SPLINETYPE_LINEAR);
	SplineLengthData* lengths = SplineLengthData::Alloc();
	ASSERT_NE(lengths, nullptr);
	// UniformToNatural is only meaningful after a successful Init; the ASSERT ends the test
	// otherwise.
	ASSERT_TRUE(lengths->Init(line));
	struct Case
	{
		double u;
		double t;
		double x;
	} cases[] = {{0.0, 0.0, 0.0}, {0.1, 0.5, 1.0}, {0.55, 0.75, 5.5}, {1.0, 1.0, 10.0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.u);
		const Float t = lengths->UniformToNatural(c.u);
		EXPECT_NEAR(t, c.t, 1e-9);
		ExpectNear(line->GetSplinePoint(t), {c.x, 0, 0});
	}
	const Vector64 moved[] = {{0, 0, 0}, {0, 1, 0}, {0, 10, 0}};
	// The caller's points instead of the object's.
	ExpectNear(line->GetSplinePoint(0.75, 0, moved), {0, 5.5, 0});
	SplineLengthData::Free(lengths);
	// Free also clears the caller's pointer.
	EXPECT_EQ(lengths, nullptr);
}

// A unit circle of four cubic Bezier quarters with the usual handle length k.
TEST_F(ObjectTest, CircleOfBezierQuartersEvaluatesToItsControlPolygonsClosedForm)
{
	// k is about 0.5523, the handle length for which each quarter's midpoint lies near the unit
	// circle.
	const double k = 4.0 / 3.0 * (std::numbers::sqrt2 - 1.0);
	SplineObject* circle = Spline({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, SPLINETYPE_BEZIER, true);
	Tangent* tangents = circle->GetTangentW();
	const Vector64 directions[] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
	for (int i = 0; i < 4; ++i)
		tangents[i] = {directions[i] * -k, directions[i] * k};
	EXPECT_EQ(circle->GetInterpolationType(), SPLINETYPE_BEZIER);
	EXPECT_TRUE(circle->IsClosed());

	// The middle of a cubic Bezier is (P0 + 3 P1 + 3 P2 + P3) / 8.
	const double middle = (4.0 + 3.0 * k) / 8.0;
	// Four segments on a closed spline give each quarter 0.25 of the parameter, so 0.125 is the
	// middle of the first quarter and 0.625 the middle of the third.
	ExpectNear(circle->GetSplinePoint(0.125), {middle, middle, 0});
	ExpectNear(circle->GetSplinePoint(0.25), {0, 1, 0});
	ExpectNear(circle->GetSplinePoint(0.625), {-middle, -middle, 0});
	ExpectNear(circle->GetSplinePoint(1.0), {1, 0, 0}); // closed: back at the start

	// The quarters are congruent, so a quarter of the length ends each quarter.
	SplineLengthData* lengths = SplineLengthData::Alloc();
	ASSERT_TRUE(lengths->Init(circle));
	// Checked with 1e-7 rather than the 1e-9 used for points.
	for (double u : {0.25, 0.5, 0.75})
		EXPECT_NEAR(lengths->UniformToNatural(u), u, 1e-7);
	SplineLengthData::Free(lengths);
}

TEST_F(ObjectTest, InterpolationTypeOfShortSplinesFallsBackToLinearExceptBezier)
{
	struct Case
	{
		int points;
		SPLINETYPE stored;
		SPLINETYPE reported;
	} cases[] = {
		{2, SPLINETYPE_CUBIC, SPLINETYPE_LINEAR},
		{2, SPLINETYPE_BEZIER, SPLINETYPE_BEZIER},
		{3, SPLINETYPE_AKIMA, SPLINETYPE_AKIMA},
	};
	for (const Case& c : cases)
	{
		// Each spline here is freed inside the loop rather than owned, since none is inserted
		// anywhere.
		SplineObject* spline = SplineObject::Alloc(c.points, c.stored);
		EXPECT_EQ(spline->GetInterpolationType(), c.reported) << c.points << " points, type " << c.stored;
		// The mask keeps only the contour bit, so other info bits may be set without failing the
		// check.
		EXPECT_EQ(spline->GetInfo() & OBJECTINFO_SPLINECONTOUR, OBJECTINFO_SPLINECONTOUR);
		SplineObject::Free(spline);
	}
}

// A generator with one input curve, evaluated pass after pass as the host does: its result becomes its cache.
class GeneratorTest : public ObjectTest
{
protected:
	// Owned by the fixture; the input is inserted under it and so is released with it.
	BaseObject* _generator = nullptr;
	SplineObject* _input = nullptr;

	void SetUp() override
	{
		ObjectTest::SetUp();
		_generator = Own(BaseObject::Alloc(Onull));
		// Two points at their allocated positions; the name is what the cache group is later
		// expected to carry.
		_input = SplineObject::Alloc(2, SPLINETYPE_LINEAR);
		_input->SetName(ostrid::String("curve"));
		_input->InsertUnderLast(_generator);
	}

	// One pass: the generator's answer and whether it said it changed.
	BaseObject* Pass(bool* dirtyOut, bool dirtyIn = false)
	{
		// The caller's dirty state seeds the flag; the call leaves it true when it built a new
		// result.
		ostrid::Bool dirty = dirtyIn;
		BaseObject* result = _generator->GetAndCheckHierarchyClone(nullptr, _generator->GetDown(),
																   HIERARCHYCLONEFLAGS_ASIS, &dirty, nullptr, true);
		*dirtyOut = dirty;
		scene::Node* generator = scene::NodeOf(_generator);
		// Only a rebuilt result becomes the cache; on a clean pass the returned object already is
		// the cache, as the second pass of the next test checks by pointer.
		if (dirty)
			objects::SetCache(generator, scene::NodeOf(result));
		// Ending the pass fixes the state later passes compare against; without it the changes of
		// this pass would be seen again.
		objects::EndPass(generator);
		return result;
	}
};

TEST_F(GeneratorTest, UnchangedInputsGiveTheCacheBackAndEveryKindOfChangeRebuilds)
{
	bool dirty = false;
	// No cache exists yet, so the first pass always rebuilds.
	BaseObject* first = Pass(&dirty);
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(dirty);
	EXPECT_EQ(bridgetest::Text(first->GetName()), "curve") << "the group is named after the first input";
	ASSERT_NE(first->GetDown(), nullptr);
	// The clone keeps the input's two points.
	EXPECT_EQ(first->GetDown()->GetTagDataCount(Tpoint), 2);
	EXPECT_EQ(first->GetDown()->GetNext(), nullptr);

	// Unchanged inputs return the identical cached pointer, not an equal copy.
	EXPECT_EQ(Pass(&dirty), first);
	EXPECT_FALSE(dirty);
	EXPECT_EQ(_generator->GetHDirty(HDIRTYFLAGS_ALL), 0);
	EXPECT_TRUE(objects::IsTouched(scene::NodeOf(_input)));

	struct Change
	{
		const char* name;
		std::function<void()> make;
	} changes[] = {
		{"input moved", [&] { _input->SetMg(Placement(0, 1, {0, 0, 1})); }},
		{"input points written", [&] { _input->GetPointW()[1] = {3, 0, 0}; }},
		{"input parameter", [&] { _input->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, true); }},
		{"input resized", [&] { _input->ResizeObject(5); }},
		{"generator parameter", [&] { _generator->GetDataInstance()->SetFloat(1234, 0.5); }},
		{"generator marked", [&] { _generator->SetDirty(DIRTYFLAGS_DATA); }},
	};
	// The changes accumulate: each starts from the state the previous one settled, and the second
	// pass after each proves the dirty state was taken in.
	for (const Change& change : changes)
	{
		SCOPED_TRACE(change.name);
		change.make();
		EXPECT_NE(_generator->GetHDirty(HDIRTYFLAGS_ALL), 0);
		BaseObject* rebuilt = Pass(&dirty);
		EXPECT_TRUE(dirty);
		EXPECT_NE(rebuilt, nullptr);
		EXPECT_EQ(Pass(&dirty), rebuilt) << "and settled again";
		EXPECT_FALSE(dirty);
	}
}

TEST_F(GeneratorTest, ADirtyCallerRebuildsWithoutAskingAndWithoutInputsGetsAnEmptyGroup)
{
	bool dirty = false;
	BaseObject* first = Pass(&dirty);
	// A caller that passes dirty rebuilds even with nothing changed, and gets a new object rather
	// than the cache.
	BaseObject* forced = Pass(&dirty, true);
	EXPECT_TRUE(dirty);
	EXPECT_NE(forced, first);

	BaseObject* input = _input;
	// Freeing the input removes it from the generator, which is left with no children.
	BaseObject::Free(input);
	ostrid::Bool stillDirty = true;
	// The input chain is null and the flag starts true.
	BaseObject* empty = _generator->GetAndCheckHierarchyClone(nullptr, nullptr, HIERARCHYCLONEFLAGS_ASIS,
															  &stillDirty, nullptr, true);
	ASSERT_NE(empty, nullptr);
	EXPECT_TRUE(stillDirty);
	EXPECT_EQ(empty->GetDown(), nullptr);
	EXPECT_EQ(bridgetest::Text(empty->GetName()), "");
	// This result never became a cache, so the test frees it itself.
	BaseObject::Free(empty);
}

TEST_F(ObjectTest, TouchingAnInputTakesInItsChangeForWhoeverAsksAfter)
{
	// A generator that used the curve touches it; a second generator of the same curve asking later in the pass
	// sees no change, and a change made after the touch counts again.
	SplineObject* curve = Spline({{0, 0, 0}, {1, 0, 0}}, SPLINETYPE_LINEAR);
	BaseObject* group = Own(BaseObject::Alloc(Onull));
	curve->InsertUnderLast(group);
	// Ending the group's pass first starts the checks from clean dirty counts.
	objects::EndPass(scene::NodeOf(group));
	struct Change
	{
		const char* name;
		std::function<void()> make;
		DIRTYFLAGS kind;
	} changes[] = {
		{"moved", [&] { curve->SetMg(Placement(0, 1, {0, 0, 1})); }, DIRTYFLAGS_MATRIX},
		{"points written", [&] { curve->GetPointW()[1] = {2, 0, 0}; }, DIRTYFLAGS_DATA},
	};
	for (const Change& change : changes)
	{
		SCOPED_TRACE(change.name);
		change.make();
		EXPECT_NE(curve->GetHDirty(HDIRTYFLAGS_ALL), 0);
		EXPECT_NE(group->GetHDirty(HDIRTYFLAGS_ALL), 0);
		EXPECT_TRUE(curve->IsDirty(change.kind));
		// Touch takes in the change for the curve and for the hierarchy above it; the second
		// change then shows a change made after a touch counts again.
		curve->Touch();
		EXPECT_TRUE(objects::IsTouched(scene::NodeOf(curve)));
		EXPECT_EQ(curve->GetHDirty(HDIRTYFLAGS_ALL), 0);
		EXPECT_FALSE(curve->IsDirty(change.kind));
		EXPECT_EQ(group->GetHDirty(HDIRTYFLAGS_ALL), 0) << "nor does the hierarchy above it hold the change";
	}
}

// A change of any object under a group is a change of the group's hierarchy: the last child's as much as the first's.
TEST_F(ObjectTest, AChangeOfAnyChildIsAChangeOfTheHierarchyAboveIt)
{
	// Three children so that the first, a middle and the last position are each tested.
	SplineObject* children[] = {Spline({{0, 0, 0}, {1, 0, 0}}, SPLINETYPE_LINEAR),
								Spline({{0, 0, 0}, {2, 0, 0}}, SPLINETYPE_LINEAR),
								Spline({{0, 0, 0}, {3, 0, 0}}, SPLINETYPE_LINEAR)};
	BaseObject* group = Own(BaseObject::Alloc(Onull));
	for (SplineObject* child : children)
		child->InsertUnderLast(group);
	for (int i = 0; i < 3; ++i)
	{
		SplineObject* child = children[i];
		SCOPED_TRACE("child " + std::to_string(i + 1) + " of 3");
		// The pass is ended before each child's write, so a previous child's change cannot account
		// for the group being dirty.
		objects::EndPass(scene::NodeOf(group));
		ASSERT_EQ(group->GetHDirty(HDIRTYFLAGS_ALL), 0);
		child->GetPointW()[1] = {5, 0, 0};
		EXPECT_NE(group->GetHDirty(HDIRTYFLAGS_ALL), 0);
	}
}

// A clone generator a plug-in allocates comes with its effector list (2009, a link list of type 1009290), empty.
TEST_F(ObjectTest, AnAllocatedCloneGeneratorHasItsEffectorList)
{
	BaseObject* generator = Own(BaseObject::Alloc(1018544));
	ASSERT_NE(generator, nullptr);
	EXPECT_EQ(generator->GetDataInstance()->GetType(2009), 1009290);
	// The type entry alone is not enough: the container must also hold the custom data of that
	// type.
	EXPECT_NE(generator->GetDataInstance()->GetCustomDataType(2009, 1009290), nullptr);
}

TEST_F(ObjectTest, UVWTagIsStoredOnItsObjectAndCopiedWithIt)
{
	// Four points and two polygons; the tag below holds one record of four corners per polygon.
	PolygonObject* mesh = PolygonObject::Alloc(4, 2);
	Own(mesh);
	UVWTag* uvw = UVWTag::Alloc(mesh->GetPolygonCount());
	ASSERT_NE(uvw, nullptr);
	const UVWStruct records[] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
								 {{0.5, 0.5, 0}, {1, 0.5, 0}, {1, 1, 0}, {1, 1, 0}}};
	// Records are written through the raw data address; the second record repeats its last corner.
	void* data = uvw->GetDataAddressW();
	for (Int32 i = 0; i < 2; ++i)
		UVWTag::Set(data, i, records[i]);
	mesh->InsertTag(uvw);

	ASSERT_EQ(mesh->GetTag(Tuvw), uvw);
	EXPECT_EQ(uvw->GetDataCount(), 2);
	// The mesh belongs to no document, so neither does its tag.
	EXPECT_EQ(uvw->GetDocument(), nullptr);

	auto* copy = static_cast<PolygonObject*>(mesh->GetClone(COPYFLAGS_NONE, nullptr));
	ASSERT_NE(copy, nullptr);
	auto* copiedTag = static_cast<UVWTag*>(copy->GetTag(Tuvw));
	ASSERT_NE(copiedTag, nullptr);
	EXPECT_NE(copiedTag, uvw);
	// Written into the original's data after the clone was made: the copy's first record staying
	// unchanged shows it holds separate storage.
	UVWTag::Set(data, 0, records[1]);
	const auto* copied = static_cast<const UVWStruct*>(copiedTag->GetDataAddressR());
	EXPECT_EQ(copied[0], records[0]) << "the copy keeps its own records";
	EXPECT_EQ(copied[1], records[1]);
	EXPECT_EQ(copy->GetPolygonCount(), 2);

	// Removing the copy's tag leaves the original's in place.
	copy->KillTag(Tuvw);
	EXPECT_EQ(copy->GetTag(Tuvw), nullptr);
	EXPECT_EQ(mesh->GetTag(Tuvw), uvw);
	BaseObject* copyObject = copy;
	BaseObject::Free(copyObject);
}

TEST_F(ObjectTest, SetPhongKeepsTheEdgeSwitchOfTheTagItReplaces)
{
	BaseObject* object = Own(BaseObject::Alloc(Opolygon));
	// Disabling when no tag exists succeeds and adds nothing.
	EXPECT_TRUE(object->SetPhong(false, true, 1.0));
	EXPECT_EQ(object->GetTag(Tphong), nullptr);

	ASSERT_TRUE(object->SetPhong(true, true, 0.6981317007977318));
	BaseTag* phong = object->GetTag(Tphong);
	ASSERT_NE(phong, nullptr);
	// The edge switch is then cleared by hand, so the next call can show it is carried over rather
	// than reset.
	EXPECT_TRUE(phong->GetDataInstance()->GetBool(PHONGTAG_PHONG_USEEDGES, false)) << "true when there was none";
	phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_USEEDGES, false);

	// The second argument lands in the angle limit and the third in the angle, as the checks below
	// read back.
	ASSERT_TRUE(object->SetPhong(true, false, 0.25));
	phong = object->GetTag(Tphong);
	ASSERT_NE(phong, nullptr);
	// Index 1 asks for a second phong tag; there is only one.
	EXPECT_EQ(object->GetTag(Tphong, 1), nullptr) << "replaced, not added";
	EXPECT_FALSE(phong->GetDataInstance()->GetBool(PHONGTAG_PHONG_USEEDGES, true));
	EXPECT_FALSE(phong->GetDataInstance()->GetBool(PHONGTAG_PHONG_ANGLELIMIT, true));
	EXPECT_EQ(phong->GetDataInstance()->GetFloat(PHONGTAG_PHONG_ANGLE, 0), 0.25);

	// Disabling removes the tag again.
	EXPECT_TRUE(object->SetPhong(false, true, 1.0));
	EXPECT_EQ(object->GetTag(Tphong), nullptr);
}

TEST_F(ObjectTest, PolygonObjectAllocLeavesNothingBehindWhereverMemoryRunsOut)
{
	// Node count before any attempt; every failed Alloc must return to it.
	const ostrid::Int nodes = scene::LiveNodeCount();
	int failures = 0;
	// Attempt n fails every allocation from the n-th on, walking the failure point through Alloc
	// until one attempt completes; 40 attempts bound the loop.
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 40) << "the object was never made";
		standin::memory::FailAllocationsFrom(n);
		PolygonObject* object = PolygonObject::Alloc(8, 6);
		// Failure injection ends right after Alloc, before any check runs.
		standin::memory::FailAllocation(0);
		if (object != nullptr)
		{
			EXPECT_EQ(object->GetPointCount(), 8);
			EXPECT_EQ(object->GetPolygonCount(), 6);
			PolygonObject::Free(object);
			break;
		}
		++failures;
		EXPECT_EQ(scene::LiveNodeCount(), nodes) << "failing allocation " << n;
	}
	EXPECT_GT(failures, 1) << "the resize failed at least once after the object existed";
}

// Four polygons of a per-corner tag: point 4 is corner c of polygon 0, d of polygon 1 and b of polygon 2; polygon 3
// is a triangle whose corners c and d are both point 6. Corner k of polygon p holds 10 p + k in x, and 100, 200 and
// 300 more in y, z and w.
class CornerTagTest : public ObjectTest
{
protected:
	// Polygon 2 repeats point 7 as corners c and d, so it is a triangle too; point 4 sits at index
	// 2, 3 and 1 of polygons 0, 1 and 2.
	static constexpr CPolygon POLYGONS[] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 7}, {2, 5, 6, 6}};
	static constexpr Int32 POLYGON_COUNT = 4;
	static constexpr Int32 POINT_COUNT = 8;

	// Holds one CornerValue per corner, four per polygon, sixteen in all.
	Tag431000045* _tag = nullptr;
	// Gone before the host is.
	std::optional<Neighbor> _neighbor;

	void SetUp() override
	{
		ObjectTest::SetUp();
		_tag = Tag431000045::Alloc(POLYGON_COUNT);
		ASSERT_NE(_tag, nullptr);
		for (Int32 p = 0; p < POLYGON_COUNT; ++p)
			for (Int32 k = 0; k < 4; ++k)
				Corner(p, k) = Value(p, k);
		// Eight points, matching POINT_COUNT, which covers the highest index 7 in POLYGONS.
		ASSERT_TRUE(_neighbor.emplace().Init(POINT_COUNT, POLYGONS, POLYGON_COUNT, nullptr));
	}
	void TearDown() override
	{
		_neighbor.reset();
		Tag431000045::Free(_tag);
		ObjectTest::TearDown();
	}

	static CornerValue Value(Int32 polygon, Int32 corner)
	{
		// Value(2, 1) is {21, 121, 221, 321}.
		const float x = static_cast<float>(10 * polygon + corner);
		return {x, x + 100, x + 200, x + 300};
	}
	CornerValue& Corner(Int32 polygon, Int32 corner)
	{
		// Corner k of polygon p is entry 4p + k; polygon 1 corner 3 is entry 7.
		return static_cast<CornerValue*>(_tag->GetDataAddressW())[4 * polygon + corner];
	}
};

TEST_F(CornerTagTest, APointReadsAsTheMeanOfItsCornerInEveryPolygonAroundIt)
{
	const CornerValue mean = VariableTag::GetPointValue4(_tag, &*_neighbor, POLYGONS, 4);
	// Point 4's corners hold x 2, 13 and 21, so the mean is 12.
	EXPECT_FLOAT_EQ(mean.x, (2 + 13 + 21) / 3.0f);
	EXPECT_FLOAT_EQ(mean.y, (102 + 113 + 121) / 3.0f);
	EXPECT_FLOAT_EQ(mean.z, (202 + 213 + 221) / 3.0f);
	EXPECT_FLOAT_EQ(mean.w, (302 + 313 + 321) / 3.0f);
	const Vector64 three = VariableTag::GetPointValue3(_tag, &*_neighbor, POLYGONS, 4);
	EXPECT_FLOAT_EQ(static_cast<float>(three.x), mean.x);
	EXPECT_FLOAT_EQ(static_cast<float>(three.z), mean.z);
	EXPECT_FLOAT_EQ(VariableTag::GetPointValueW(_tag, &*_neighbor, POLYGONS, 4), mean.w);

	// Point 6 appears only in polygon 3, as corners c and d; the read gives corner d's 33 exactly,
	// not the mean 32.5.
	EXPECT_EQ(VariableTag::GetPointValue4(_tag, &*_neighbor, POLYGONS, 6), Value(3, 3))
		<< "a triangle's point that is both c and d is read from d";
}

TEST_F(CornerTagTest, WithoutANeighbourhoodThePointArrayIsReadAndWithoutEitherTheValueIsZero)
{
	CornerValue points[POINT_COUNT] = {};
	points[5] = {1, 2, 3, 4};
	// With no neighbourhood the data is read as one value per point, indexed by the point.
	EXPECT_EQ(VariableTag::GetPointValue4(points, nullptr, POLYGONS, 5), points[5]);
	EXPECT_EQ(VariableTag::GetPointValue4(points, &*_neighbor, nullptr, 5), points[5]) << "no polygons: an array";
	EXPECT_EQ(VariableTag::GetPointValueW(points, nullptr, nullptr, 5), 4.0f);

	const CornerValue zero;
	EXPECT_EQ(VariableTag::GetPointValue4(nullptr, nullptr, nullptr, 5), zero);
	EXPECT_EQ(VariableTag::GetPointValue4(nullptr, &*_neighbor, POLYGONS, 4), zero) << "no tag to read";
	// A default-constructed Neighbor is never initialised and so is empty.
	_neighbor.emplace();
	EXPECT_EQ(VariableTag::GetPointValue4(_tag, &*_neighbor, POLYGONS, 4), zero) << "an empty neighbourhood";
}

TEST_F(CornerTagTest, WritesReplaceThePointsCornerInEachPolygonAndNothingElse)
{
	// The three-value write leaves w alone: polygon 0 corner 2 keeps w 302.
	VariableTag::SetPointValue3(_tag, &*_neighbor, POLYGONS, 4, Vector64{-1, -2, -3});
	// Point 6's write reaches only corner d of polygon 3, whose x, y and z stay 33, 133 and 233;
	// corner c keeps Value(3, 2).
	VariableTag::SetPointValueW(_tag, &*_neighbor, POLYGONS, 6, -4.0f);
	const struct
	{
		Int32 polygon, corner;
		CornerValue expected;
	} written[] = {{0, 2, {-1, -2, -3, 302}}, {1, 3, {-1, -2, -3, 313}}, {2, 1, {-1, -2, -3, 321}},
				   {3, 3, {33, 133, 233, -4}}};
	for (Int32 p = 0; p < POLYGON_COUNT; ++p)
		for (Int32 k = 0; k < 4; ++k)
		{
			CornerValue expected = Value(p, k);
			for (const auto& w : written)
				if (w.polygon == p && w.corner == k)
					expected = w.expected;
			EXPECT_EQ(Corner(p, k), expected) << "polygon " << p << " corner " << k;
		}

	_neighbor.emplace();
	// Point 5 is corner c of polygon 1, the entry checked below.
	VariableTag::SetPointValue4(_tag, &*_neighbor, POLYGONS, 5, CornerValue{9, 9, 9, 9});
	EXPECT_EQ(Corner(1, 2), Value(1, 2)) << "an empty neighbourhood writes nothing";

	CornerValue points[POINT_COUNT] = {};
	// Without a neighbourhood, point 2 is replaced whole in the per-point array.
	VariableTag::SetPointValue4(points, nullptr, POLYGONS, 2, CornerValue{5, 6, 7, 8});
	// The w write changes only w of point 3.
	VariableTag::SetPointValueW(points, nullptr, nullptr, 3, 1.5f);
	EXPECT_EQ(points[2], (CornerValue{5, 6, 7, 8}));
	EXPECT_EQ(points[3], (CornerValue{0, 0, 0, 1.5f}));
	EXPECT_EQ(points[4], CornerValue{});
}

TEST_F(ObjectTest, TagsOfTypes1001149And1007579KeepThePointerMessage23HandsThem)
{
	int kept = 0;
	for (BaseTag* tag : {static_cast<BaseTag*>(Tag1001149::Alloc()), static_cast<BaseTag*>(Tag1007579::Alloc())})
	{
		ASSERT_NE(tag, nullptr);
		EXPECT_EQ(TagMessageQuery23(tag), nullptr) << "nothing handed yet";
		// A null pointer is refused before anything is kept.
		EXPECT_FALSE(TagMessageSet23(tag, nullptr));
		EXPECT_TRUE(TagMessageSet23(tag, &kept));
		EXPECT_EQ(TagMessageQuery23(tag), &kept) << tag->GetType();
		BaseTag::Free(tag);
	}
	BaseTag* other = Tag5690::Alloc();
	ASSERT_NE(other, nullptr);
	// The set answers true for this type, yet the following query still returns null.
	EXPECT_TRUE(TagMessageSet23(other, &kept)) << "a tag of another type answers true";
	EXPECT_EQ(TagMessageQuery23(other), nullptr) << "and keeps nothing";
	BaseTag::Free(other);
}

TEST_F(ObjectTest, Message23TrustsTheReceiversAnswerAndANullPointerIsNotSent)
{
	BaseObject* object = Own(BaseObject::Alloc(Opolygon));
	std::vector<Int32> received;
	int written = 0;
	scene::ParameterRoute route;
	// Records each message type, writes a pointer into the record and answers false, to test
	// whether the caller heeds the answer.
	route.message = [&](scene::Node*, Int32 type, void* data) {
		received.push_back(type);
		static_cast<MessagePointerRecord*>(data)->pointer = &written;
		return false;
	};
	scene::SetRoute(scene::NodeOf(object), std::move(route));
	// A null pointer is refused without sending any message.
	EXPECT_FALSE(TagMessageSet23(object, nullptr));
	EXPECT_TRUE(received.empty());
	// The query itself sends message 23; the receiver writes a pointer but answers false, so null
	// comes back.
	EXPECT_EQ(TagMessageQuery23(object), nullptr) << "a pointer written with false is not taken";
	EXPECT_FALSE(TagMessageSet23(object, &written));
	// One message from the query and one from the set.
	EXPECT_EQ(received, (std::vector<Int32>{23, 23}));
}

TEST(RoundToRange, LimitsBeforeConvertingSoNoValueOverflows)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		double a;
		double x;
		Int32 expected;
	} cases[] = {
		{2.0, 3.4995, 7}, {1.0, 6.9985, 6}, {0.5, 5.0, 2}, {1.0, -7.0, -5}, {1.0, 12.0, 10},
		{1e300, 1e10, 10}, {-1e300, 1e10, -5}, {nan, 1.0, -5},
	};
	for (const Case& c : cases)
		EXPECT_EQ(BaseObject::RoundToRange(c.a, c.x, -5, 10), c.expected) << c.a << " x " << c.x;
}

TEST_F(ObjectTest, NeighborFindsThePolygonAcrossAnEdgeAndEmptiesWithoutPolygons)
{
	// Two quads side by side and a triangle on the far side of the second.
	const CPolygon polygons[] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 6, 5, 5}};
	Neighbor neighbor;
	ASSERT_TRUE(neighbor.Init(7, polygons, 3, nullptr));
	// Edge 1-4 joins polygons 0 and 1, so asking from either side returns the other, in either
	// point order.
	EXPECT_EQ(neighbor.GetNeighbor(1, 4, 0), 1);
	EXPECT_EQ(neighbor.GetNeighbor(4, 1, 1), 0);
	EXPECT_EQ(neighbor.GetNeighbor(2, 5, 1), 2);
	EXPECT_EQ(neighbor.GetNeighbor(1, 4, 2), -1) << "a polygon that does not touch the edge";
	const PolyInfo* shared = neighbor.GetPolyInfo(0);
	const PolyInfo* other = neighbor.GetPolyInfo(1);
	ASSERT_TRUE(shared != nullptr && other != nullptr);
	// Entries 4 and up hold edge indices, edge k running from corner k to the next: polygon 0's
	// edge 1 is 1-4 and polygon 1's edge 3 is 4-1.
	EXPECT_EQ(shared->values[4 + 1], other->values[4 + 3]) << "the shared edge has one global index";
	// The triangle's corners c and d are both point 5, so that edge has no index.
	EXPECT_EQ(neighbor.GetPolyInfo(2)->values[4 + 2], -1) << "a triangle has no edge c-d";

	// Initialising with no polygons succeeds and empties the neighbourhood; the query on the
	// former shared edge then gives 0.
	EXPECT_TRUE(neighbor.Init(7, nullptr, 0, nullptr));
	EXPECT_TRUE(neighbor.IsEmpty());
	EXPECT_EQ(neighbor.Query4(1, 4), 0);
}

} // namespace
