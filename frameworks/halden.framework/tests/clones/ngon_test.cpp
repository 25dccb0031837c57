// N-gon records, edge words and edge lists as plain values; an n-gon's winding in its own plane; memory running short
// while an n-gon is built; and the n-gon library: n-gons registered on a polygon object and read back through the
// stand-in's, every wrapper reaching its entry, and every wrapper's neutral answer without the library, with its table
// too short, or with its entry null.
#include "hld_ngon.h"

#include "clonestest.h"
#include "libraries.h"
#include "memory.h"
#include "ngons.h"
#include "objects.h"
#include "registry.h"
#include "values.h"

#include "../recording.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace clonestest;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::UInt32;

namespace scene = standin::scene;
namespace objects = standin::objects;

// Checks Ngon records, NgonEdge words and NgonEdgeList queries as plain values, then the n-gon
// library through NgonTranslation and NgonLib. PointsOf and SegmentsOf turn a record into vectors,
// empty when the array is null, so that cases compare by value. NgonLibraryTest lets the host's
// library store n-gons on a fan of four triangles. NgonWrapperTest instead installs a table of
// recorders under NGONS in the registry, so every wrapper's call can be observed. Fill rebuilds
// that table, the registry answer and the call log, and each check runs it first because every way
// of missing changes one of them.
std::vector<Int32> PointsOf(const Ngon& ngon)
{
	return ngon.points != nullptr ? std::vector<Int32>(ngon.points, ngon.points + ngon.count) : std::vector<Int32>{};
}

std::vector<Int32> SegmentsOf(const Ngon& ngon)
{
	return ngon.segments != nullptr ? std::vector<Int32>(ngon.segments, ngon.segments + ngon.segcount)
									: std::vector<Int32>{};
}

// Adds nothing of its own; it groups the tests and serves as the base for the other fixtures.
class NgonTest : public ClonesTest
{
};

TEST_F(NgonTest, RecordsHoldThePointsAndOutlinesTheirOperationGives)
{
	const Int32 five[] = {10, 11, 12, 13, 14};
	const Int32 outlines[] = {3, 2};
	const std::vector<Int32> start = {1, 2, 3, 5, 6};
	const std::vector<Int32> startOutlines = {3, 2};
	// Each operation runs on an Ngon holding `start` in the outlines `startOutlines`. Alloc leaves its arrays'
	// contents open: only the counts and the arrays' presence are compared.
	const struct Case
	{
		const char* name;
		std::function<bool(Ngon&)> operation;
		bool answer;
		Int32 count;
		Int32 segcount;
		std::vector<Int32> points; // compared when count is not 0 and the case is no Alloc
		std::vector<Int32> segments;
		bool allocates = false;
	} cases[] = {
		{"from the triangle (4, 7, 9, 9)",
		 [](Ngon& n) {
			 // A triangle repeats its last point, so (4, 7, 9, 9) keeps three points in one
			 // outline of 3, while a quad keeps all four points in one outline of 4.
			 return (n = Ngon(CPolygon{4, 7, 9, 9})), true;
		 },
		 true,
		 3,
		 1,
		 {4, 7, 9},
		 {3}},
		{"from the quad (1, 2, 3, 4)",
		 [](Ngon& n) {
			 return (n = Ngon(CPolygon{1, 2, 3, 4})), true;
		 },
		 true,
		 4,
		 1,
		 {1, 2, 3, 4},
		 {4}},
		{"Set of 5 points without segments",
		 [&](Ngon& n) { return n.Set(5, 0, five, nullptr); },
		 true,
		 5,
		 1,
		 {10, 11, 12, 13, 14},
		 {5}},
		{"Set of 5 points in two outlines",
		 [&](Ngon& n) { return n.Set(5, 2, five, outlines); },
		 true,
		 5,
		 2,
		 {10, 11, 12, 13, 14},
		 {3, 2}},
		{"Set with a segment array but no segment count",
		 [&](Ngon& n) { return n.Set(5, 0, five, outlines); },
		 true,
		 5,
		 1,
		 {10, 11, 12, 13, 14},
		 {5}},
		{"Set without points", [&](Ngon& n) { return n.Set(5, 0, nullptr, nullptr); }, true, 0, 0, {}, {}},
		{"Set of 0 points", [&](Ngon& n) { return n.Set(0, 0, five, nullptr); }, true, 0, 0, {}, {}},
		{"Set of -2 points acts as 0", [&](Ngon& n) { return n.Set(-2, 1, five, outlines); }, true, 0, 0, {}, {}},
		{"Set from its own arrays", [](Ngon& n) { return n.Set(n.count, n.segcount, n.points, n.segments); }, true, 5,
		 2, start, startOutlines},
		{"Alloc", [](Ngon& n) { return n.Alloc(6, 2); }, true, 6, 2, {}, {}, true},
		{"Alloc without segments", [](Ngon& n) { return n.Alloc(6, 0); }, true, 6, 0, {}, {}, true},
		{"Alloc of -1 segments acts as 0", [](Ngon& n) { return n.Alloc(4, -1); }, true, 4, 0, {}, {}, true},
		{"Alloc of 0 points", [](Ngon& n) { return n.Alloc(0, 2); }, false, 0, 0, {}, {}},
		{"Alloc of -3 points acts as 0", [](Ngon& n) { return n.Alloc(-3, 2); }, false, 0, 0, {}, {}},
		{"Free", [](Ngon& n) { return n.Free(), true; }, true, 0, 0, {}, {}},
		{"assignment from itself", [](Ngon& n) { return (n = *&n), true; }, true, 5, 2, start, startOutlines},
		{"copy from itself", [](Ngon& n) { return n.CopyFrom(&n); }, true, 5, 2, start, startOutlines},
		{"copy from null", [](Ngon& n) { return n.CopyFrom(nullptr); }, true, 0, 0, {}, {}},
		{"copy from an empty Ngon",
		 [](Ngon& n) {
			 // A default Ngon is empty; copying from it empties the target and still answers true.
			 const Ngon empty;
			 return n.CopyFrom(&empty);
		 },
		 true,
		 0,
		 0,
		 {},
		 {}},
		{"copy from one without outlines",
		 [](Ngon& n) {
			 Ngon bare;
			 // The two points are filled before the copy; a source with no outlines copies as
			 // segcount 0 and a null segment array, not as one outline of 2.
			 return bare.Alloc(2, 0) && (bare.points[0] = 8, bare.points[1] = 9, n.CopyFrom(&bare));
		 },
		 true,
		 2,
		 0,
		 {8, 9},
		 {}},
		{"copy construction, the source emptied afterwards",
		 [](Ngon& n) {
			 // The copy must own its arrays: once the source is freed, assigning the copy back
			 // restores all five points and both outlines.
			 const Ngon copy(n);
			 n.Free();
			 n = copy;
			 return true;
		 },
		 true, 5, 2, start, startOutlines},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ngon ngon;
		// Every case starts from the same five points in outlines 3 and 2, so any emptying, or any
		// self-copy that loses data, shows in the counts.
		ASSERT_TRUE(ngon.Set(5, 2, start.data(), startOutlines.data()));
		EXPECT_EQ(c.operation(ngon), c.answer);
		EXPECT_EQ(ngon.count, c.count);
		EXPECT_EQ(ngon.segcount, c.segcount);
		// An array exists exactly when its count is nonzero, also after a refused Alloc, which
		// leaves the record empty.
		EXPECT_EQ(ngon.points != nullptr, c.count != 0);
		EXPECT_EQ(ngon.segments != nullptr, c.segcount != 0);
		if (!c.allocates)
		{
			EXPECT_EQ(PointsOf(ngon), c.points);
			EXPECT_EQ(SegmentsOf(ngon), c.segments);
		}
	}
}

TEST_F(NgonTest, EachFailedAllocationLeavesTheRecordEmptyAndTheErrorCurrent)
{
	const Int32 five[] = {10, 11, 12, 13, 14};
	const Int32 outlines[] = {3, 2};
	const struct Case
	{
		const char* name;
		std::function<bool(Ngon&, const Ngon&)> operation;
	} cases[] = {
		{"Set", [&](Ngon& n, const Ngon&) { return n.Set(5, 2, five, outlines); }},
		{"Set without segments", [&](Ngon& n, const Ngon&) { return n.Set(5, 0, five, nullptr); }},
		{"Alloc", [](Ngon& n, const Ngon&) { return n.Alloc(5, 2); }},
		{"copy", [](Ngon& n, const Ngon& source) { return n.CopyFrom(&source); }},
		{"assignment", [](Ngon& n, const Ngon& source) { return (n = source), n.count != 0; }},
	};
	// Each operation runs twice, once with its first allocation failing and once with its second.
	for (const Case& c : cases)
		for (int failing = 1; failing <= 2; ++failing)
		{
			SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(failing));
			standin::ClearCurrentErrors();
			// The live block count before the records exist; comparing it after their scope shows
			// the failed operation leaked nothing.
			const auto before = standin::memory::Live();
			{
				Ngon source;
				ASSERT_TRUE(source.Set(5, 2, five, outlines));
				Ngon ngon;
				// The target starts with two points, so a failure must also drop what it held.
				ASSERT_TRUE(ngon.Set(2, 0, five, nullptr));
				// Setup errors are cleared, so the error checked below comes from the failed
				// operation.
				standin::ClearCurrentErrors();
				standin::memory::FailAllocation(failing);
				EXPECT_FALSE(c.operation(ngon, source));
				standin::memory::FailAllocation(0);
				EXPECT_EQ(ngon.points, nullptr);
				EXPECT_EQ(ngon.segments, nullptr);
				EXPECT_EQ(ngon.count, 0);
				EXPECT_EQ(ngon.segcount, 0);
				ASSERT_NE(standin::CurrentError(), nullptr);
				EXPECT_EQ(standin::ErrorKindOf(standin::CurrentError()), "net.ostrid.interface.outofmemoryerror");
			}
			standin::ClearCurrentErrors();
			EXPECT_EQ(standin::memory::Live().blocks, before.blocks);
		}

	// The CPolygon constructor also fails quietly: a failed first allocation leaves an empty
	// record.
	standin::memory::FailAllocation(1);
	const Ngon triangle(CPolygon{4, 7, 9, 9});
	standin::memory::FailAllocation(0);
	EXPECT_EQ(triangle.points, nullptr);
	EXPECT_EQ(triangle.count, 0);
}

TEST_F(NgonTest, EdgeWordsChangeOnlyWhatTheyCanHold)
{
	constexpr Int32 KEEP = NgonEdge::KEEP;
	constexpr UInt32 END = 0x20000000;
	constexpr UInt32 NONE = 0x40000000;
	constexpr UInt32 REPEATED = 0x80000000;
	const struct Case
	{
		const char* name;
		UInt32 before;
		Int32 polygon;
		Int32 side;
		UInt32 after;
	} cases[] = {
		{"polygon and side", 0, 5, 2, 5 << 2 | 2},
		{"side -1 keeps the outline end and names no edge", END | 5 << 2 | 3, 5, -1, END | NONE | 5 << 2},
		{"side 2 afterwards names the edge and keeps the outline end", END | NONE | 5 << 2, 5, 2, END | 5 << 2 | 2},
		{"a repeat mark stays", REPEATED | NONE | 7 << 2, 8, 1, REPEATED | 8 << 2 | 1},
		{"the largest polygon", 0, 0x7ffffff, 3, 0x7ffffffU << 2 | 3},
		{"kept polygon", 9 << 2 | 1, KEEP, 3, 9 << 2 | 3},
		{"kept side", 9 << 2 | 1, 4, KEEP, 4 << 2 | 1},
		{"kept side of a word naming no edge", END | NONE | 9 << 2, 4, KEEP, END | NONE | 4 << 2},
		{"both kept", NONE | 9 << 2 | 2, KEEP, KEEP, NONE | 9 << 2 | 2},
		{"a polygon beyond 27 bits", END | 9 << 2 | 1, 0x8000000, 1, END | 9 << 2 | 1},
		{"a negative polygon", END | 9 << 2 | 1, -5, 1, END | 9 << 2 | 1},
		{"a side above 3", END | 9 << 2 | 1, 4, 4, END | 9 << 2 | 1},
		{"a side below -1", END | 9 << 2 | 1, 4, -2, END | 9 << 2 | 1},
	};
	// The cases show the layout: the side sits in the low two bits and the polygon in the 27 bits
	// above them, with END, NONE and REPEATED higher still. Side -1 clears the side bits and sets
	// NONE, and a real side clears NONE again. For example, END|5<<2|3 with side -1 becomes
	// END|NONE|5<<2. KEEP leaves its part as it was, and a polygon above 27 bits, a negative
	// polygon, or a side outside -1..3 leaves the whole word unchanged.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		NgonEdge edge{c.before};
		edge.Set(c.polygon, c.side);
		EXPECT_EQ(edge.word, c.after);
	}
}

// Two unit quads side by side in the xy plane and a triangle above them: 0 (0 1 4 3), 1 (1 2 5 4), 2 (3 4 6 6).
class EdgeListTest : public NgonTest
{
protected:
	const Vector64 _points[7] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}};
	const CPolygon _polygons[3] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 6, 6}};
	// The border of the three as one n-gon: 0 a-b, 1 a-b, 1 b-c, 1 c-d, 2 b-c, 2 c-a (side 2 of a triangle), 0 d-a.
	NgonEdge _words[7] = {
		{0 << 2 | 0}, {1 << 2 | 0}, {1 << 2 | 1}, {1 << 2 | 2}, {2 << 2 | 1}, {2 << 2 | 2}, {0x20000000 | 0 << 2 | 3}};
	// _list reads _words in place, so later changes to a word change what _list reports, as the
	// end of the next test shows.
	NgonEdgeList _list{_words, 7};
};

TEST_F(EdgeListTest, CountsAndPositionsFollowTheWords)
{
	// MarkRepeats runs first so that each polygon is counted once: the seven words name polygons
	// 0, 1, 1, 1, 2, 2, 0, which is three distinct polygons.
	_list.MarkRepeats();
	EXPECT_EQ(_list.GetPolygonCount(), 3);
	EXPECT_EQ(_list.GetEdgeCount(), 7);
	// Only the last word carries the END bit, so there is one outline.
	EXPECT_EQ(_list.GetOutlineCount(), 1);
	// The length counts from the given edge to the end of its outline: 7 from edge 0, and 3 from
	// edge 4 (edges 4, 5, 6). A start outside 0..6 gives -1.
	EXPECT_EQ(_list.GetOutlineLength(0), 7);
	EXPECT_EQ(_list.GetOutlineLength(4), 3);
	EXPECT_EQ(_list.GetOutlineLength(7), -1);
	EXPECT_EQ(_list.GetOutlineLength(-1), -1);
	// The first word naming the polygon: polygon 1 is at index 1 and polygon 2 at index 4. An
	// absent or negative polygon, or an empty list, gives -1.
	EXPECT_EQ(_list.FindPolygon(1), 1);
	EXPECT_EQ(_list.FindPolygon(2), 4);
	EXPECT_EQ(_list.FindPolygon(3), -1);
	EXPECT_EQ(_list.FindPolygon(-1), -1);
	EXPECT_EQ(NgonEdgeList{}.FindPolygon(0), -1);
	// A bitmask of open sides, with the bit of each side on the border cleared: polygon 0 uses
	// sides 0 and 3 (bits 1 and 8), polygon 1 uses sides 0 to 2, and an empty list leaves all 255
	// set.
	EXPECT_EQ(_list.GetOpenSides(0), 0xff & ~(1 | 8));
	EXPECT_EQ(_list.GetOpenSides(1), 0xff & ~(1 | 2 | 4));
	EXPECT_EQ(NgonEdgeList{}.GetOpenSides(0), 255);

	Int32 first = 0;
	Int32 second = 0;
	// Word 3 is side 2 of polygon 1 (1 2 5 4), running from c to d, so points 5 and 4; word 6 is
	// side 3 of polygon 0, d to a, so 3 and 0.
	_words[3].GetPoints(_polygons, &first, &second);
	EXPECT_EQ(std::pair(first, second), std::pair(5, 4));
	_words[6].GetPoints(_polygons, &first, &second);
	EXPECT_EQ(std::pair(first, second), std::pair(3, 0));
	// With side -1, word 6 names no edge: GetPoints then gives the Int32 maximum for both points,
	// and the edge count drops to 6.
	_words[6].Set(NgonEdge::KEEP, -1);
	_words[6].GetPoints(_polygons, &first, &second);
	EXPECT_EQ(std::pair(first, second), std::pair(2147483647, 2147483647));
	EXPECT_EQ(_list.GetEdgeCount(), 6);
	EXPECT_EQ(_list.GetOutlineCount(), 1) << "naming no edge keeps the outline end";
}

TEST_F(EdgeListTest, MarkingRepeatsCountsEachPolygonOnce)
{
	NgonEdge words[] = {{3 << 2}, {3 << 2 | 1}, {5 << 2}};
	NgonEdgeList list{words, 3};
	words[0].word |= 0x80000000; // a stale mark is cleared first
	list.MarkRepeats();
	// Polygon 3 is named twice and only its second word gets marked, which leaves two polygons.
	EXPECT_EQ(list.GetPolygonCount(), 2);
	EXPECT_FALSE(words[0].IsRepeated());
	EXPECT_TRUE(words[1].IsRepeated());
	EXPECT_FALSE(words[2].IsRepeated());
}

TEST_F(EdgeListTest, NormalAndBoxCoverThePolygonsNamedFirst)
{
	_list.MarkRepeats();
	// All three polygons lie in z = 0 and run counterclockwise seen from +z.
	EXPECT_EQ(_list.GetNormal(_points, _polygons), (Vector64{0, 0, 1}));
	Vector64 centre;
	Vector64 half;
	// The points span x 0..2 and y 0..2, which gives centre (1, 1, 0) and half sizes (1, 1, 0).
	_list.GetBoundingBox(_points, _polygons, &centre, &half);
	EXPECT_EQ(centre, (Vector64{1, 1, 0}));
	EXPECT_EQ(half, (Vector64{1, 1, 0}));

	// Only polygon 1 left unmarked: its corners alone.
	for (NgonEdge& word : _words)
		word.word |= word.GetPolygon() == 1 ? 0 : 0x80000000;
	// Polygon 1 covers x 1..2 and y 0..1, so the centre is (1.5, 0.5, 0) and the half sizes are
	// (0.5, 0.5, 0).
	_list.GetBoundingBox(_points, _polygons, &centre, &half);
	EXPECT_EQ(centre, (Vector64{1.5, 0.5, 0}));
	EXPECT_EQ(half, (Vector64{0.5, 0.5, 0}));

	for (NgonEdge& word : _words)
		word.word |= 0x80000000;
	// With every word marked, no polygon counts, and both outputs are set to zero rather than kept
	// at the 9s written here.
	centre = half = Vector64{9, 9, 9};
	_list.GetBoundingBox(_points, _polygons, &centre, &half);
	EXPECT_EQ(centre, Vector64{});
	EXPECT_EQ(half, Vector64{});
}

TEST_F(NgonTest, WindingIsTwiceTheSignedAreaInTheOuterOutlinesPlane)
{
	// Points 0-3: the unit square; 4-7: a square of side 2 around (0.5 .. 2.5); 8-11 a unit square inside it.
	const Vector64 positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},	   {0, 1, 0},	  {0, 0, 5},	 {2, 0, 5},
								  {2, 2, 5}, {0, 2, 5}, {0.5, 0.5, 5}, {0.5, 1.5, 5}, {1.5, 1.5, 5}, {1.5, 0.5, 5}};
	// A frame far from the identity, so any write GetWinding makes to it shows as a change.
	const Matrix64 marked{{7, 7, 7}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
	const struct Case
	{
		const char* name;
		std::vector<Int32> points;
		std::vector<Int32> segments;
		Int32 outline;
		Float64 winding;
		bool frameTouched;
	} cases[] = {
		{"unit square", {0, 1, 2, 3}, {4}, 0, 4.0, true},
		{"unit square the other way", {0, 3, 2, 1}, {4}, 0, 4.0, true},
		{"square of side 2", {4, 5, 6, 7, 8, 9, 10, 11}, {4, 4}, 0, 16.0, true},
		{"a unit hole wound the other way", {4, 5, 6, 7, 8, 9, 10, 11}, {4, 4}, 1, -4.0, false},
		{"an outline of 2 points", {0, 1, 2, 3}, {2, 2}, 0, 0.0, false},
		{"an outline index past the outlines", {0, 1, 2, 3}, {4}, 1, 0.0, false},
		{"a negative outline index", {0, 1, 2, 3}, {4}, -1, 0.0, false},
		{"an outline reaching past the points", {0, 1, 2, 3}, {3, 3}, 1, 0.0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ngon ngon;
		ASSERT_TRUE(ngon.Set(static_cast<Int32>(c.points.size()), static_cast<Int32>(c.segments.size()),
							 c.points.data(), c.segments.data()));
		Matrix64 frame = marked;
		if (c.outline != 0 && c.winding != 0.0)
		{
			// Another outline reads the frame outline 0 left.
			(void)ngon.GetWinding(0, positions, &frame);
			const Matrix64 fromOuter = frame;
			EXPECT_DOUBLE_EQ(ngon.GetWinding(c.outline, positions, &frame), c.winding);
			// The inner outline is measured in that frame but writes nothing back: the unit hole,
			// wound against the outer square, gives -4.
			EXPECT_EQ(frame, fromOuter);
			continue;
		}
		// The frame is taken from the outline itself, so the reversed unit square still gives 4.
		// Two-point outlines, outline indices outside the outlines, and outlines reaching past the
		// points (3 + 3 over 4) give 0 and leave the frame alone.
		EXPECT_DOUBLE_EQ(ngon.GetWinding(c.outline, positions, &frame), c.winding);
		if (c.frameTouched)
		{
			EXPECT_NE(frame, marked);
		}
		else
		{
			EXPECT_EQ(frame, marked);
		}
	}

	// The unit square in the xy plane leaves the identity.
	Ngon square;
	const Int32 corners[] = {0, 1, 2, 3};
	// A segment count of 0 makes one outline of all four points.
	ASSERT_TRUE(square.Set(4, 0, corners, nullptr));
	Matrix64 frame = marked;
	EXPECT_DOUBLE_EQ(square.GetWinding(0, positions, &frame), 4.0);
	EXPECT_EQ(frame, Matrix64{});
}

// ---- the library ----

constexpr Int32 NGONS = hld::LibNgon::ID;

// A polygon object of four triangles fanning around point 0 of a hexagon, in a document.
class NgonLibraryTest : public NgonTest
{
protected:
	valuestest::OwnedNode _document;
	scene::Node* _fan = nullptr;

	void SetUp() override
	{
		NgonTest::SetUp();
		// Clears what standin::ngons kept from earlier tests, including the calls Calls() reports.
		standin::ngons::Reset();
		_document = Document();
		_fan = objects::NewObject(Opolygon);
		ASSERT_NE(_fan, nullptr);
		// Six points and four polygons; the loop makes polygon i the triangle (0, i+1, i+2) with
		// its last point repeated, a fan around point 0.
		ASSERT_TRUE(objects::ResizeGeometry(_fan, 6, 4));
		Int32 count = 0;
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(_fan, Tpolygon, &count));
		for (Int32 i = 0; i < 4; ++i)
			polygons[i] = CPolygon{0, i + 1, i + 2, i + 2};
	}

	void TearDown() override
	{
		// The fan goes before the document, and both go before the base TearDown runs.
		scene::FreeNode(_fan);
		_document.reset();
		NgonTest::TearDown();
	}

	BaseObject* Fan() { return scene::HandleOf<BaseObject>(_fan); }
};

TEST_F(NgonLibraryTest, NgonsRegisteredThroughATranslationAreReadBackFromTheObject)
{
	const Int32 outline[] = {0, 1, 2, 3, 4, 5};
	const Int32 covered[] = {0, 1, 2, 3};
	NgonTranslation* translation = NgonTranslation::Alloc();
	ASSERT_NE(translation, nullptr);
	ASSERT_TRUE(translation->Init(Fan()));
	// One n-gon whose outline is the whole hexagon, covering all four triangles.
	ASSERT_TRUE(translation->AddNgon(outline, 6, covered, 4));
	EXPECT_EQ(NgonLib::GetNgonCount(Fan()), 0) << "nothing shows before the commit";
	ASSERT_TRUE(translation->Commit());
	NgonTranslation::Free(translation);
	EXPECT_EQ(translation, nullptr);

	ASSERT_EQ(NgonLib::GetNgonCount(Fan()), 1);
	ASSERT_EQ(NgonLib::GetOutlineLength(Fan(), 0), 6);
	std::vector<Int32> readOutline;
	for (Int32 k = 0; k < 6; ++k)
		readOutline.push_back(NgonLib::GetOutlinePoint(Fan(), 0, k));
	EXPECT_EQ(readOutline, std::vector<Int32>(outline, outline + 6));
	// Point index 6 is past the outline and n-gon 1 does not exist, so both give -1.
	EXPECT_EQ(NgonLib::GetOutlinePoint(Fan(), 0, 6), -1);
	EXPECT_EQ(NgonLib::GetOutlinePoint(Fan(), 1, 0), -1);
	ASSERT_EQ(NgonLib::GetPolygonCount(Fan(), 0), 4);
	EXPECT_EQ(NgonLib::GetPolygon(Fan(), 0, 3), 3);
	// NgonsOf reads the records straight off the node and confirms what the readers above
	// returned.
	EXPECT_EQ(objects::NgonsOf(_fan), (std::vector<objects::NgonRecord>{{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}}}));

	// A copy of the object carries its n-gons; freeing it frees them (the leak check sees to that).
	scene::Node* copy = scene::CloneNode(_fan);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(objects::NgonsOf(copy), objects::NgonsOf(_fan));
	scene::FreeNode(copy);

	// A second commit replaces the n-gons; an empty one removes them.
	translation = NgonTranslation::Alloc();
	ASSERT_TRUE(translation->Init(Fan()));
	ASSERT_TRUE(translation->Commit());
	EXPECT_EQ(NgonLib::GetNgonCount(Fan()), 0);
	NgonTranslation::Free(translation);
}

TEST_F(NgonLibraryTest, TheHostRefusesNgonsTheObjectCannotHold)
{
	const Int32 outline[] = {0, 1, 2, 3, 4, 5};
	const Int32 pastPoints[] = {0, 1, 6};
	const Int32 covered[] = {0, 1};
	const Int32 pastPolygons[] = {0, 4};
	NgonTranslation* translation = NgonTranslation::Alloc();
	ASSERT_NE(translation, nullptr);
	EXPECT_FALSE(translation->AddNgon(outline, 6, covered, 2)) << "not bound to an object";
	EXPECT_FALSE(translation->Commit());
	EXPECT_FALSE(translation->Init(nullptr));
	ASSERT_TRUE(translation->Init(Fan()));
	// Refused in turn: an outline of 2 points, point 6 beyond the six points, polygon 4 beyond the
	// four, no covered polygons, and a null outline.
	EXPECT_FALSE(translation->AddNgon(outline, 2, covered, 2));
	EXPECT_FALSE(translation->AddNgon(pastPoints, 3, covered, 2));
	EXPECT_FALSE(translation->AddNgon(outline, 6, pastPolygons, 2));
	EXPECT_FALSE(translation->AddNgon(outline, 6, covered, 0));
	EXPECT_FALSE(translation->AddNgon(nullptr, 6, covered, 2));
	NgonTranslation::Free(translation);

	// When its first allocation fails, Alloc answers null.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(NgonTranslation::Alloc(), nullptr);
	standin::memory::FailAllocation(0);
}

TEST_F(NgonLibraryTest, EntriesWhoseRoleTheHostDoesNotPlayAreRecorded)
{
	EXPECT_EQ(NgonLib::Entry40(nullptr, 1, 2, 3), 0);
	EXPECT_EQ(NgonLib::Entry256(nullptr, 1, 2, 3, 4, 5, 6), 0);
	NgonLib::Entry160(nullptr);
	// Each call is logged by its entry offset, in call order, while the wrappers answer 0.
	EXPECT_EQ(standin::ngons::Calls(), (std::vector<ostrid::Int>{40, 256, 160}));
}

// The library's table in the registry in place of the host's: recorders at every entry, built from the rows.
class NgonWrapperTest : public NgonTest
{
protected:
	// One pointer slot per 8 bytes, indexed offset / 8; the HLDLibrary header is copied over the
	// table's start.
	std::vector<void*> _table;

	void SetUp() override
	{
		NgonTest::SetUp();
		Fill();
	}

	void Fill()
	{
		// Sized so that the highest offset has a slot: 304 / 8 + 1 gives 39 slots.
		_table.assign(hld::LibNgon::HIGHEST_OFFSET / 8 + 1, nullptr);
		// The header's size is the table's length in bytes; CheckMissing's offset + 7 makes the
		// table end inside that entry.
		const hld::HLDLibrary header{1, static_cast<Int32>(_table.size() * sizeof(void*))};
		std::memcpy(_table.data(), &header, sizeof(header));
#define NGON_RECORDER(Library, Offset, Ident, Ret, Params)                                                             \
	_table[Offset / 8] = reinterpret_cast<void*>(                                                                      \
		&recording::Recorder<NGONS, Offset, recording::Signature<hld::LibNgon::Ident##_Entry>>::Record);
		// Puts a recorder at each row's slot; the template arguments carry the library, the offset
		// and the signature, so every recorded call names its entry.
		HLD_LIBRARY_ENTRIES_LibNgon(NGON_RECORDER)
#undef NGON_RECORDER
			standin::libraries::Substitute(NGONS, _table.data());
		standin::registry::AnswerMissing(NGONS, REGISTRYTYPE_LIBRARY, false);
		ForgetLibraries();
		recording::g_calls.clear();
	}

	// A wrapper of the row at `offset` with signature `R(P...)`: with the recorders it reaches its entry with its
	// arguments and answers the host's answer; without the library, with the table ending inside the entry, or with
	// the entry null, it answers `neutral` and calls nothing.
	template <typename Entry, typename Wrapper>
	void Check(const char* name, Int offset, Wrapper wrapper, recording::UInt64 neutral)
	{
		SCOPED_TRACE(name);
		Fill();
		recording::CheckRow(static_cast<recording::Signature<Entry>*>(nullptr), NGONS, offset, name, wrapper);
		CheckMissing<Entry>(offset, wrapper, neutral);
	}

	template <typename Entry, typename Wrapper>
	void CheckMissing(Int offset, Wrapper wrapper, recording::UInt64 neutral)
	{
		for (const char* way : {"library withheld", "table too short", "entry null"})
		{
			SCOPED_TRACE(way);
			Fill();
			// Each way breaks exactly one thing: the registry reports the library missing, the
			// table ends one byte short of the entry's end, or the entry's slot is null.
			if (std::string(way) == "library withheld")
				standin::registry::AnswerMissing(NGONS, REGISTRYTYPE_LIBRARY, true);
			else if (std::string(way) == "table too short")
				reinterpret_cast<hld::HLDLibrary*>(_table.data())->size = static_cast<Int32>(offset + 7);
			else
				_table[static_cast<size_t>(offset / 8)] = nullptr;
			// Runs after each change so the wrapper's next call sees it.
			ForgetLibraries();
			recording::g_calls.clear();
			CallNeutral(static_cast<recording::Signature<Entry>*>(nullptr), wrapper, neutral);
			EXPECT_TRUE(recording::g_calls.empty());
		}
		// Leaves a full table in place for the next check.
		Fill();
	}

	template <typename R, typename... P, typename Wrapper>
	static void CallNeutral(R (*row)(P...), Wrapper wrapper, recording::UInt64 neutral)
	{
		// The wrapper is called with distinct arguments and its answer is returned as a 64-bit
		// word, which is compared with neutral only when the row returns something.
		const std::optional<recording::UInt64> answered = recording::CallWithDistinctArguments(row, wrapper);
		if constexpr (!std::is_void_v<R>)
		{
			EXPECT_EQ(answered, neutral);
		}
	}
};

TEST_F(NgonWrapperTest, EveryWrapperReachesItsEntryOrAnswersItsNeutralValue)
{
	constexpr recording::UInt64 ZERO = 0;
	// -1 as a 64-bit word.
	constexpr recording::UInt64 MINUS_ONE = ~recording::UInt64{0};
// Ties each row's entry type and offset, by name, to its wrapper and neutral answer.
#define NGON_CHECK(Ident, neutral, wrapper)                                                                            \
	Check<hld::LibNgon::Ident##_Entry>(#Ident, hld::LibNgon::OFFSET_##Ident, wrapper, neutral)
	// Alloc takes no object; member wrappers such as Init and Commit are wrapped in lambdas that
	// take the translation as their first argument.
	NGON_CHECK(Alloc, ZERO, [] { return NgonTranslation::Alloc(); });
	NGON_CHECK(Entry24, ZERO, NgonLib::Entry24);
	NGON_CHECK(Init, ZERO, [](NgonTranslation* t, BaseObject* o) { return t->Init(o); });
	NGON_CHECK(Entry40, ZERO, NgonLib::Entry40);
	NGON_CHECK(Entry48, ZERO, NgonLib::Entry48);
	NGON_CHECK(Entry56, ZERO, NgonLib::Entry56);
	NGON_CHECK(Entry64, ZERO, NgonLib::Entry64);
	NGON_CHECK(Entry72, ZERO, NgonLib::Entry72);
	NGON_CHECK(GetNgonCount, ZERO, NgonLib::GetNgonCount);
	NGON_CHECK(GetOutlineLength, ZERO, NgonLib::GetOutlineLength);
	NGON_CHECK(GetOutlinePoint, MINUS_ONE, NgonLib::GetOutlinePoint);
	NGON_CHECK(Commit, ZERO, [](NgonTranslation* t) { return t->Commit(); });
	NGON_CHECK(Entry112, ZERO, NgonLib::Entry112);
	NGON_CHECK(Entry120, ZERO, NgonLib::Entry120);
	NGON_CHECK(Entry128, ZERO, NgonLib::Entry128);
	NGON_CHECK(Entry136, ZERO, NgonLib::Entry136);
	NGON_CHECK(Entry144, ZERO, NgonLib::Entry144);
	NGON_CHECK(Entry152, ZERO, NgonLib::Entry152);
	NGON_CHECK(Entry160, ZERO, NgonLib::Entry160);
	NGON_CHECK(Entry168, ZERO, NgonLib::Entry168);
	NGON_CHECK(Entry176, ZERO, NgonLib::Entry176);
	NGON_CHECK(Entry184, ZERO, NgonLib::Entry184);
	NGON_CHECK(Entry192, ZERO, NgonLib::Entry192);
	NGON_CHECK(Entry200, ZERO, NgonLib::Entry200);
	NGON_CHECK(Entry208, ZERO, NgonLib::Entry208);
	NGON_CHECK(Entry216, ZERO, NgonLib::Entry216);
	NGON_CHECK(GetPolygon, ZERO, NgonLib::GetPolygon);
	NGON_CHECK(Entry232, ZERO, NgonLib::Entry232);
	NGON_CHECK(Entry240, ZERO, NgonLib::Entry240);
	NGON_CHECK(Entry248, ZERO, NgonLib::Entry248);
	// Entry256, Entry264 and GetOutlinePoint answer -1 when unreachable, and every other row
	// listed here answers 0.
	NGON_CHECK(Entry256, MINUS_ONE, NgonLib::Entry256);
	NGON_CHECK(Entry264, MINUS_ONE, NgonLib::Entry264);
	// The lambda takes the counts as Int and narrows them for AddNgon.
	NGON_CHECK(AddNgon, ZERO, [](NgonTranslation* t, const Int32* o, Int oc, const Int32* p, Int pc) {
		return t->AddNgon(o, static_cast<Int32>(oc), p, static_cast<Int32>(pc));
	});
	NGON_CHECK(GetPolygonCount, ZERO, NgonLib::GetPolygonCount);
	NGON_CHECK(Entry288, ZERO, NgonLib::Entry288);
	NGON_CHECK(Entry296, ZERO, NgonLib::Entry296);
	NGON_CHECK(Entry304, ZERO, NgonLib::Entry304);
#undef NGON_CHECK
}

// The offsets and neutral answers the library's callers rely on, written out.
TEST_F(NgonWrapperTest, WithoutTheLibraryTheReadersAnswerTheirNeutralValues)
{
	standin::registry::AnswerMissing(NGONS, REGISTRYTYPE_LIBRARY, true);
	ForgetLibraries();
	// The library id and the offsets below are written out, so any change to them in the header
	// fails here.
	EXPECT_EQ(NGONS, 1015903);
	EXPECT_EQ(NgonLib::GetOutlinePoint(nullptr, 0, 0), -1);
	EXPECT_EQ(NgonLib::Entry256(nullptr, 0, 0, 0, 0, 0, 0), -1);
	EXPECT_EQ(NgonLib::Entry264(nullptr, 0, 0, 0, 0, 0, 0), -1);
	EXPECT_EQ(NgonLib::GetNgonCount(nullptr), 0);
	EXPECT_FALSE(NgonTranslation::Alloc());
	// kept is never dereferenced: without the library, AddNgon and Free return before using it,
	// and the empty call log confirms no entry ran.
	NgonTranslation* kept = reinterpret_cast<NgonTranslation*>(std::uintptr_t{0x7000});
	EXPECT_FALSE(kept->AddNgon(nullptr, 0, nullptr, 0));
	NgonTranslation::Free(kept);
	EXPECT_EQ(kept, reinterpret_cast<NgonTranslation*>(std::uintptr_t{0x7000})) << "no entry, the object lives on";
	EXPECT_TRUE(recording::g_calls.empty());

	const struct
	{
		Int offset;
		Int pinned;
	} offsets[] = {{hld::LibNgon::OFFSET_GetOutlinePoint, 96},
				   {hld::LibNgon::OFFSET_Entry256, 256},
				   {hld::LibNgon::OFFSET_Entry264, 264},
				   {hld::LibNgon::OFFSET_AddNgon, 272},
				   {hld::LibNgon::OFFSET_Free, 16},
				   {hld::LibNgon::HIGHEST_OFFSET, 304}};
	for (const auto& o : offsets)
		EXPECT_EQ(o.offset, o.pinned);
}

TEST_F(NgonWrapperTest, FreeHandsTheEntryACopyAndThePointerAndClearsTheCallers)
{
	// The address is only passed on to a recorder and never read.
	NgonTranslation* translation = reinterpret_cast<NgonTranslation*>(std::uintptr_t{0x7000});
	NgonTranslation* const address = translation;
	NgonTranslation::Free(translation);
	EXPECT_EQ(translation, nullptr);
	ASSERT_EQ(recording::g_calls.size(), 1u);
	EXPECT_EQ(recording::g_calls[0].entry, 16);
	ASSERT_EQ(recording::g_calls[0].words.size(), 2u);
	// Entry 16 gets two words: a nonzero first word that is not the caller's variable's address,
	// and the translation itself. The caller's pointer is then set to null.
	EXPECT_NE(recording::g_calls[0].words[0], recording::WordOf(&translation)) << "a copy, not the caller's pointer";
	EXPECT_NE(recording::g_calls[0].words[0], 0u);
	EXPECT_EQ(recording::g_calls[0].words[1], recording::WordOf(address));

	recording::g_calls.clear();
	NgonTranslation* none = nullptr;
	// A null pointer makes no call at all.
	NgonTranslation::Free(none);
	EXPECT_TRUE(recording::g_calls.empty());

	// With the library missing or slot 16 null, Free calls nothing and leaves the caller's pointer
	// as it was.
	for (const bool withheld : {true, false})
	{
		Fill();
		if (withheld)
			standin::registry::AnswerMissing(NGONS, REGISTRYTYPE_LIBRARY, true);
		else
			_table[16 / 8] = nullptr;
		ForgetLibraries();
		translation = address;
		NgonTranslation::Free(translation);
		EXPECT_EQ(translation, address);
		EXPECT_TRUE(recording::g_calls.empty());
	}
}

} // namespace
