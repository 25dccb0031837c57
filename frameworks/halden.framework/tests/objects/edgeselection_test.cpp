// Selections through the bridge and the host: segments as runs of indices, the byte array of a selection, and the
// conversions between polygon-edge and unique-edge selections of a polygon object over its neighbourhood.
#include "hld_baseobject.h"
#include "hld_baseselect.h"
#include "ostrid/interfaces.h"

#include "bridgetest.h"
#include "memory.h"
#include "scene.h"
#include "selections.h"

#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace
{

using ostrid::Int32;
using Indices = std::vector<Int32>;
using Segments = std::vector<std::pair<Int32, Int32>>;
namespace selections = standin::selections;

// Inclusive of both ends: Range(5, 12) has 8 indices. Every caller passes first <= last; a
// reversed pair would make the size negative.
Indices Range(Int32 first, Int32 last)
{
	Indices indices(static_cast<size_t>(last - first + 1));
	std::iota(indices.begin(), indices.end(), first);
	return indices;
}

// Selection and Own add each selection to _owned. TearDown frees them before BridgeTest::TearDown,
// while the host is still in place.
class SelectionTest : public bridgetest::BridgeTest
{
protected:
	std::vector<BaseSelect*> _owned;

	void TearDown() override
	{
		// BaseSelect::Free clears each stored pointer, as the Free test in this file shows.
		for (BaseSelect*& selection : _owned)
			BaseSelect::Free(selection);
		BridgeTest::TearDown();
	}

	BaseSelect* Own(BaseSelect* selection)
	{
		_owned.push_back(selection);
		return selection;
	}

	BaseSelect* Selection(const Indices& indices)
	{
		BaseSelect* selection = Own(BaseSelect::Alloc());
		for (Int32 index : indices)
			selection->Select(index);
		return selection;
	}
};

TEST_F(SelectionTest, SelectedIndicesFormJoinedSortedSegments)
{
	struct Case
	{
		const char* what;
		Indices selected;
		Segments segments;
	} cases[] = {
		{"empty", {}, {}},
		{"in any order", {5, 3, 4, 10, 0, 1, 12, 11}, {{0, 1}, {3, 5}, {10, 12}}},
		{"an index between two runs joins them", {0, 1, 3, 4, 2}, {{0, 4}}},
		{"an index before a run extends it", {7, 8, 6}, {{6, 8}}},
		{"twice the same index", {9, 9}, {{9, 9}}},
		{"negative indices are refused", {-1, 2, -5}, {{2, 2}}},
		{"the largest index", {2147483647, 2147483646}, {{2147483646, 2147483647}}},
	};
	for (const Case& c : cases)
	{
		// The cases check that Select accepts indices in any order, merges adjacent runs, ignores
		// repeats and negative indices, and reaches 2147483647 without wrapping.
		const BaseSelect* selection = Selection(c.selected);
		EXPECT_EQ(selections::Segments(selection), c.segments) << c.what;
		ASSERT_EQ(selection->GetSegments(), static_cast<Int32>(c.segments.size())) << c.what;
		for (Int32 s = 0; s < selection->GetSegments(); ++s)
		{
			// -7 is neither selected nor a valid index, so a GetRange that writes nothing cannot
			// pass by accident.
			Int32 first = -7;
			Int32 last = -7;
			ASSERT_TRUE(selection->GetRange(s, 2147483647, &first, &last)) << c.what;
			EXPECT_EQ(std::make_pair(first, last), c.segments[static_cast<size_t>(s)]) << c.what << ", segment " << s;
		}
		for (const auto& [first, last] : c.segments)
		{
			EXPECT_TRUE(selection->IsSelected(first) && selection->IsSelected(last)) << c.what;
			// Checking first - 1 shows each segment is maximal. For a segment starting at 0 it
			// probes -1, which can never be selected.
			EXPECT_FALSE(selection->IsSelected(first - 1)) << c.what;
		}
	}
}

TEST_F(SelectionTest, RangesStopAtTheLargestIndexAndSkipSegmentsPastIt)
{
	const BaseSelect* selection = Selection({2, 3, 4, 10, 11, 12});
	struct Case
	{
		Int32 segment;
		Int32 largest;
		bool given;
		Int32 first;
		Int32 last;
	} cases[] = {
		{0, 100, true, 2, 4}, {1, 11, true, 10, 11}, {1, 10, true, 10, 10}, {1, 9, false, 0, 0},
		{2, 100, false, 0, 0}, {-1, 100, false, 0, 0},
	};
	for (const Case& c : cases)
	{
		Int32 first = 0;
		Int32 last = 0;
		// The largest index caps last, so segment 1 up to 10 gives 10-10. A segment whose first
		// index lies past the largest is not given: segment 1 starts at 10, so a largest of 9
		// refuses it. Out-of-range segments (2 and -1) are not given either.
		ASSERT_EQ(selection->GetRange(c.segment, c.largest, &first, &last), c.given) << c.segment << " to " << c.largest;
		if (c.given)
		{
			EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last))
				<< c.segment << " to " << c.largest;
		}
	}
}

TEST_F(SelectionTest, ToArrayMarksTheSelectedIndicesBelowTheCount)
{
	const BaseSelect* selection = Selection({0, 2, 3, 9, 10, 11});
	// ToArray(10) gives one byte per index 0 to 9. Selected 10 and 11 have no slot, so only 0, 2,
	// 3 and 9 are marked.
	ostrid::UChar* bytes = selection->ToArray(10);
	ASSERT_NE(bytes, nullptr);
	Indices marked;
	for (Int32 i = 0; i < 10; ++i)
		if (bytes[i] != 0)
			marked.push_back(i);
	EXPECT_EQ(marked, (Indices{0, 2, 3, 9})) << "indices from the count on lie outside the array";
	ostrid::hostif::System::Free(bytes);

	// Failing the next allocation makes ToArray answer null instead of a buffer.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(selection->ToArray(10), nullptr);
}

TEST_F(SelectionTest, DeselectAllEmptiesAndFreeClearsThePointer)
{
	BaseSelect* selection = BaseSelect::Alloc();
	ASSERT_NE(selection, nullptr);
	selection->Select(4);
	selection->Select(8);
	selection->DeselectAll();
	EXPECT_EQ(selection->GetSegments(), 0);
	EXPECT_FALSE(selection->IsSelected(4));
	selection->Select(8);
	BaseSelect::Free(selection);
	EXPECT_EQ(selection, nullptr);
	// Free has just cleared the pointer, so this second call frees a null selection and must do
	// nothing.
	BaseSelect::Free(selection);

	standin::memory::FailAllocation(1);
	EXPECT_EQ(BaseSelect::Alloc(), nullptr);
}

// A quad and a triangle sharing the edge 1-2: the quad's edge 1 and the triangle's edge 3, polygon edges 1 and 7.
// The neighbourhood numbers the edges as they first appear: the quad's 0 to 3, then the triangle's edges 0 and 1 as 4
// and 5; the triangle's edge 2 (polygon edge 6) is none.
class EdgeSelectionTest : public SelectionTest
{
protected:
	PolygonObject* _object = nullptr;
	// Reaches the host when it goes, so it goes before the host table does.
	std::optional<Neighbor> _neighbor;

	void SetUp() override
	{
		SelectionTest::SetUp();
		// Five points and two polygons. The triangle is stored with c == d, so its edge 2 runs
		// from point 2 to point 2, and its edge 3 (2 to 1) is the edge shared with the quad.
		_object = PolygonObject::Alloc(5, 2);
		ASSERT_NE(_object, nullptr);
		CPolygon* polygons = _object->GetPolygonW();
		polygons[0] = {0, 1, 2, 3};
		polygons[1] = {1, 4, 2, 2};
		_neighbor.emplace();
		// The neighbourhood is built over 5 points and both polygons, giving unique edges 0 to 5.
		ASSERT_TRUE(_neighbor->Init(5, _object->GetPolygonR(), 2, nullptr));
	}

	void TearDown() override
	{
		_neighbor.reset();
		// The object is freed after the neighbourhood and before the base TearDown, so the host
		// table is still present while it goes.
		PolygonObject::Free(_object);
		SelectionTest::TearDown();
	}

	// The object's selection of the mode, filled with `indices`.
	BaseSelect* ObjectSelection(Int32 mode, const Indices& indices)
	{
		// Mode 0, 1 and 2 map to GetSelection104, 105 and 112, the same selections the conversions
		// read and write under those modes.
		BaseSelect* selection = mode == 0   ? hld::BaseObjectFunctions::GetSelection104(_object)
								: mode == 1 ? hld::BaseObjectFunctions::GetSelection105(_object)
											: hld::BaseObjectFunctions::GetSelection112(_object);
		// Select adds to what the selection already holds, so passing no indices just fetches it.
		for (Int32 index : indices)
			selection->Select(index);
		return selection;
	}
};

TEST_F(EdgeSelectionTest, PolygonEdgesGiveEachSharedEdgeOnceAndSkipEdgesOfNoPolygon)
{
	struct Case
	{
		const char* what;
		Indices polygonEdges;
		Indices unique;
	} cases[] = {
		{"the shared edge from the quad", {1}, {1}},
		{"the shared edge from the triangle", {7}, {1}},
		{"the shared edge from both sides", {1, 7}, {1}},
		{"the triangle's edge 2", {6}, {}},
		{"the whole triangle", {4, 5, 6, 7}, {1, 4, 5}},
		{"every polygon edge", Range(0, 7), Range(0, 5)},
		{"the index four times the polygon count", {8}, {}},
		{"an index far past the polygons", {20}, {}},
		{"a segment reaching past the last polygon", Range(5, 12), {1, 5}},
		{"a segment from past the polygons", Range(8, 40), {}},
	};
	for (const Case& c : cases)
	{
		// Polygon edge e of polygon p is p*4 + e. The whole triangle {4, 5, 6, 7} gives 4→4, 5→5,
		// 6→none and 7→1, so {1, 4, 5}. Range(5, 12) keeps only 5 and 7 because 8 and up lie past
		// the last polygon.
		BaseSelect* unique = Own(_object->ToUniqueEdgeSelection(&*_neighbor, Selection(c.polygonEdges)));
		ASSERT_NE(unique, nullptr) << c.what;
		EXPECT_EQ(selections::Indices(unique), c.unique) << c.what;
		// Each case must not make the host look up a polygon past the last one. Traps are cleared
		// so the next case starts clean.
		EXPECT_TRUE(standin::Traps().empty()) << c.what << ": a polygon record past the last polygon was asked for";
		standin::ClearTraps();
	}
}

TEST_F(EdgeSelectionTest, UniqueEdgesGoBackToEveryPolygonEdgeOfThemAndRoundTrip)
{
	struct Case
	{
		const char* what;
		Indices unique;
		Indices polygonEdges;
	} cases[] = {
		{"nothing", {}, {}},
		{"the shared edge, on both polygons", {1}, {1, 7}},
		{"edges of one polygon each", {0, 5}, {0, 5}},
		{"every edge, the triangle's edge 2 left out", Range(0, 5), {0, 1, 2, 3, 4, 5, 7}},
		{"indices no edge has", {6, 40}, {}},
	};
	for (const Case& c : cases)
	{
		// The target starts as {0, 3, 30}. Every case must replace it outright, so none of those
		// indices may survive unless the conversion produces them.
		BaseSelect* target = ObjectSelection(1, {0, 3, 30});
		ASSERT_TRUE(_object->FromUniqueEdgeSelection(&*_neighbor, Selection(c.unique), 1)) << c.what;
		EXPECT_EQ(selections::Indices(target), c.polygonEdges) << c.what << ": the old selection is replaced";

		const BaseSelect* back = Own(_object->GetUniqueEdgeSelection(&*_neighbor, 1));
		ASSERT_NE(back, nullptr) << c.what;
		Indices expected;
		// Only unique indices 0 to 5 exist, so 6 and 40 are dropped on the round trip.
		for (Int32 index : c.unique)
			if (index <= 5)
				expected.push_back(index);
		EXPECT_EQ(selections::Indices(back), expected) << c.what << ": round trip";
	}
}

TEST_F(EdgeSelectionTest, EachModeReadsAndWritesItsOwnSelectionOfTheObject)
{
	ObjectSelection(0, {0});
	ObjectSelection(1, {4});
	ObjectSelection(2, {5});
	const Indices uniqueByMode[] = {{0}, {4}, {5}};
	// Each mode holds one polygon edge, and edges 0, 4 and 5 belong to one polygon each, so each
	// converts to the unique edge of the same number.
	for (Int32 mode = 0; mode < 3; ++mode)
	{
		const BaseSelect* unique = Own(_object->GetUniqueEdgeSelection(&*_neighbor, mode));
		ASSERT_NE(unique, nullptr) << "mode " << mode;
		EXPECT_EQ(selections::Indices(unique), uniqueByMode[mode]) << "mode " << mode;
	}
	for (Int32 mode : {-1, 3})
	{
		// Modes outside 0 to 2 answer null and false.
		EXPECT_EQ(_object->GetUniqueEdgeSelection(&*_neighbor, mode), nullptr) << "mode " << mode;
		EXPECT_FALSE(_object->FromUniqueEdgeSelection(&*_neighbor, Selection({1}), mode)) << "mode " << mode;
	}

	ASSERT_TRUE(_object->FromUniqueEdgeSelection(&*_neighbor, Selection({1}), 2));
	EXPECT_EQ(selections::Indices(ObjectSelection(2, {})), (Indices{1, 7}));
	EXPECT_EQ(selections::Indices(ObjectSelection(0, {})), (Indices{0})) << "another mode's selection stays";
}

TEST_F(EdgeSelectionTest, ACopyOfTheObjectHasItsOwnCopiesOfTheSelections)
{
	ObjectSelection(0, {1, 2, 7});
	ObjectSelection(2, {5});
	// The clone must carry deep copies of the selections, which the Select(3) check on the copy
	// then proves.
	standin::scene::Node* copyNode = standin::scene::CloneNode(standin::scene::NodeOf(_object));
	ASSERT_NE(copyNode, nullptr);
	auto* copy = standin::scene::HandleOf<BaseObject>(copyNode);
	BaseSelect* copied = hld::BaseObjectFunctions::GetSelection104(copy);
	EXPECT_EQ(selections::Indices(copied), (Indices{1, 2, 7}));
	EXPECT_EQ(selections::Indices(hld::BaseObjectFunctions::GetSelection112(copy)), (Indices{5}));
	copied->Select(3);
	EXPECT_FALSE(ObjectSelection(0, {})->IsSelected(3)) << "the copy's selection is its own";
	standin::scene::FreeNode(copyNode);
}

TEST_F(EdgeSelectionTest, WithoutANeighbourhoodNoEdgeConvertsAndNothingReachesTheHostWithoutOne)
{
	// A default-constructed Neighbor that was never initialised, tested next to a null one.
	Neighbor empty;
	for (const Neighbor* neighbor : {static_cast<const Neighbor*>(nullptr), static_cast<const Neighbor*>(&empty)})
	{
		const char* what = neighbor == nullptr ? "no neighbour" : "an empty neighbour";
		BaseSelect* unique = Own(_object->ToUniqueEdgeSelection(neighbor, Selection({1, 4})));
		ASSERT_NE(unique, nullptr) << what;
		EXPECT_EQ(unique->GetSegments(), 0) << what;

		BaseSelect* target = ObjectSelection(0, {2});
		// Even with no neighbourhood data the call succeeds, but it clears the target and selects
		// nothing.
		EXPECT_TRUE(_object->FromUniqueEdgeSelection(neighbor, Selection({1}), 0)) << what;
		EXPECT_EQ(target->GetSegments(), 0) << what << ": the target is cleared and nothing selected";
		EXPECT_TRUE(standin::Traps().empty()) << what << ": the host was asked for a record without neighbour data";
		standin::ClearTraps();
	}
}

TEST_F(EdgeSelectionTest, MissingInputsAnswerNullOrFalseAndKeepTheTarget)
{
	EXPECT_EQ(_object->ToUniqueEdgeSelection(&*_neighbor, nullptr), nullptr);

	BaseSelect* target = ObjectSelection(0, {2});
	// A null selection to read answers false before the target is touched.
	EXPECT_FALSE(_object->FromUniqueEdgeSelection(&*_neighbor, nullptr, 0));
	EXPECT_EQ(selections::Indices(target), (Indices{2})) << "no selection to read: the target stays";

	const BaseSelect* edges = Selection({1});
	// Failing the next allocation makes the conversion answer null.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(_object->ToUniqueEdgeSelection(&*_neighbor, edges), nullptr) << "no memory for the result";

	// An object without polygons: nothing to convert, and no polygons to write edges of.
	BaseObject* group = BaseObject::Alloc(Onull);
	// A null object has no polygons. Converting from it gives an empty selection, and writing
	// edges back to it is refused.
	auto* bare = static_cast<PolygonObject*>(group);
	BaseSelect* none = Own(bare->ToUniqueEdgeSelection(&*_neighbor, Selection({1})));
	ASSERT_NE(none, nullptr);
	EXPECT_EQ(none->GetSegments(), 0);
	EXPECT_FALSE(bare->FromUniqueEdgeSelection(&*_neighbor, Selection({1}), 0));
	BaseObject::Free(group);
}

} // namespace
