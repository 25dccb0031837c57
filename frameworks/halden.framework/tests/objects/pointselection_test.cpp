// The point selection and the second point selection a point object keeps: its own, each apart from the other, copied
// with the object, and asked of an object without points, a plug-in's mistake.
#include "hld_baseobject.h"
#include "hld_baseselect.h"

#include "bridgetest.h"
#include "memory.h"
#include "scene.h"
#include "selections.h"

#include <vector>

namespace
{

using ostrid::Int32;
using Indices = std::vector<Int32>;
namespace scene = standin::scene;
namespace selections = standin::selections;

class PointSelectionTest : public bridgetest::BridgeTest
{
};

TEST_F(PointSelectionTest, EachPointObjectKeepsTwoSelectionsOfItsOwn)
{
	PolygonObject* polygon = PolygonObject::Alloc(4, 1);
	SplineObject* spline = SplineObject::Alloc(3, SPLINETYPE_LINEAR);
	ASSERT_NE(polygon, nullptr);
	ASSERT_NE(spline, nullptr);
	// Both kinds are checked through the PointObject members, so each expectation below must hold
	// for the polygon and for the spline alike.
	for (PointObject* object : {static_cast<PointObject*>(polygon), static_cast<PointObject*>(spline)})
	{
		BaseSelect* points = object->GetPointS();
		BaseSelect* second = object->GetSecondPointS();
		ASSERT_NE(points, nullptr);
		ASSERT_NE(second, nullptr);
		EXPECT_NE(points, second);
		// A second request must give back the same selection rather than a new one; otherwise the
		// selections made below could not be read back through later calls.
		EXPECT_EQ(object->GetPointS(), points) << "asked again, the same selection";
		EXPECT_EQ(points->GetSegments(), 0) << "a new object selects nothing";
		points->Select(0);
		points->Select(2);
		second->Select(1);
		// Comparing whole index lists shows the two selections stay apart: index 1, selected only
		// in the second, is absent from the first, and 0 and 2 are absent from the second.
		EXPECT_EQ(selections::Indices(object->GetPointS()), (Indices{0, 2}));
		EXPECT_EQ(selections::Indices(object->GetSecondPointS()), (Indices{1}));
	}
	EXPECT_FALSE(spline->GetPointS()->IsSelected(1)) << "another object's selection is its own";

	// A copy has copies of both; changing them leaves the original's.
	scene::Node* copyNode = scene::CloneNode(scene::NodeOf(polygon));
	ASSERT_NE(copyNode, nullptr);
	auto* copy = scene::HandleOf<PolygonObject>(copyNode);
	EXPECT_EQ(selections::Indices(copy->GetPointS()), (Indices{0, 2}));
	EXPECT_EQ(selections::Indices(copy->GetSecondPointS()), (Indices{1}));
	// Selecting 3 in the copy alone shows that the copy holds its own selection and does not share
	// the original's.
	copy->GetPointS()->Select(3);
	EXPECT_FALSE(polygon->GetPointS()->IsSelected(3));
	scene::FreeNode(copyNode);

	PolygonObject::Free(polygon);
	SplineObject::Free(spline);
}

TEST_F(PointSelectionTest, WithoutMemoryTheSelectionIsNullUntilItCanBeMade)
{
	PolygonObject* polygon = PolygonObject::Alloc(2, 0);
	ASSERT_NE(polygon, nullptr);
	// Only the next allocation fails. The first request for the second selection answers null and
	// keeps nothing, so the request after it builds the selection and later requests return that
	// one.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(polygon->GetSecondPointS(), nullptr);
	BaseSelect* second = polygon->GetSecondPointS();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(polygon->GetSecondPointS(), second);
	PolygonObject::Free(polygon);
}

TEST_F(PointSelectionTest, AnObjectWithoutPointsHasNoneAndTheCallIsReported)
{
	BaseObject* group = BaseObject::Alloc(Onull);
	ASSERT_NE(group, nullptr);
	// The cast imitates the plug-in's mistake; both members must still answer null for an object
	// without points.
	auto* bare = static_cast<PointObject*>(group);
	EXPECT_EQ(bare->GetPointS(), nullptr);
	EXPECT_EQ(bare->GetSecondPointS(), nullptr);
	// Each call is reported once, with the entry it reached: 59 for GetPointS and 60 for
	// GetSecondPointS, the entries those wrappers reach in the pass-through tests.
	ASSERT_EQ(standin::Traps().size(), 2u);
	EXPECT_EQ(standin::Traps()[0].entry, 59);
	EXPECT_EQ(standin::Traps()[1].entry, 60);
	standin::ClearTraps();
	BaseObject::Free(group);
}

} // namespace
