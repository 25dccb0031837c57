// Subdividing selected polygons (modelling command 242) and the point-to-polygon selection conversion that picks
// them, on small planes.
#include "containers.h"
#include "documents.h"
#include "hld_basetag.h"
#include "hld_ids.h"
#include "hosttest.h"
#include "libraries.h"
#include "objects.h"
#include "scene.h"
#include "selectionconversion.h"
#include "selections.h"
#include "subdivision.h"
#include "tables.h"

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace standin::testing
{
namespace
{

using ostrid::Int;
using ostrid::Int32;

// The command record as a plug-in fills it: mode at byte 24, flags at 28.
struct CommandRecord
{
	BaseDocument* document = nullptr;
	BaseObject* object = nullptr;
	BaseContainer* settings = nullptr;
	Int32 mode = 0;
	Int32 flags = 0;
	AtomArray* objects = nullptr;
	AtomArray* result = nullptr;
};
// Three pointers fill bytes 0 to 23, mode and flags fill 24 to 31, and the two arrays fill 32 to
// 47. The assert stops a layout change from shifting the fields the command reads.
static_assert(sizeof(CommandRecord) == 48);

// Copies a function pointer out of the selection helper's host table at a byte offset. Using
// memcpy reads it whatever the offset's alignment, without casting the table itself to a
// function-pointer type.
template <typename Function>
Function ConversionEntry(Int offset)
{
	Function function;
	std::memcpy(&function,
				reinterpret_cast<const unsigned char*>(libraries::HostTableOf(hld::LibSelectionHelper::ID)) + offset,
				sizeof(function));
	return function;
}
// Pairs each entry's function type with its offset by the same name, so Alloc, Convert, GetResult
// and Free each get a matching type.
#define CONVERSION_ENTRY(Ident)                                                                                        \
	(ConversionEntry<hld::LibSelectionHelper::Ident##_Entry::Function>(hld::LibSelectionHelper::OFFSET_##Ident))

class SubdivisionTest : public HostTest
{
protected:
	// Frees every object the helpers made before the base checks run, so those nodes don't count
	// as live blocks at the end.
	void TearDown() override
	{
		for (scene::Node* object : _objects)
			scene::FreeNode(object);
		HostTest::TearDown();
	}

	// A polygon object of the points and polygons given.
	scene::Node* Polygons(const std::vector<Vector64>& points, const std::vector<CPolygon>& polygons)
	{
		scene::Node* object = objects::NewObject(Opolygon);
		EXPECT_NE(object, nullptr);
		// The object is recorded for TearDown before the resize is checked, so it is freed even
		// when a check fails.
		_objects.push_back(object);
		EXPECT_TRUE(
			objects::ResizeGeometry(object, static_cast<Int32>(points.size()), static_cast<Int32>(polygons.size())));
		// Points and polygons are sized first, and the copies then fill the tags in place. Each
		// vector must therefore match the counts given to ResizeGeometry.
		Int32 count = 0;
		std::memcpy(objects::TagElements(object, Tpoint, &count), points.data(), points.size() * sizeof(Vector64));
		std::memcpy(objects::TagElements(object, Tpolygon, &count), polygons.data(),
					polygons.size() * sizeof(CPolygon));
		return object;
	}

	// A plane of n x n unit cells centred on the origin, in the xz plane; point (i, j) is i + (n + 1) j.
	scene::Node* Plane(Int32 n)
	{
		std::vector<Vector64> points;
		std::vector<CPolygon> polygons;
		// Rows run along z and points along x within a row. For n = 4 the row stride is 5, and x
		// and z each span -2 to 2.
		for (Int32 j = 0; j <= n; ++j)
			for (Int32 i = 0; i <= n; ++i)
				points.push_back({i - n / 2.0, 0.0, j - n / 2.0});
		for (Int32 j = 0; j < n; ++j)
			for (Int32 i = 0; i < n; ++i)
			{
				// Cell (i, j) becomes polygon i + n j. Its corners are a, the point one row up in
				// z, that point's neighbour in x, and a's neighbour in x; for n = 4, cell 0 is {0,
				// 5, 6, 1}.
				const Int32 a = i + (n + 1) * j;
				polygons.push_back({a, a + n + 1, a + n + 2, a + 1});
			}
		return Polygons(points, polygons);
	}

	static std::vector<Vector64> Points(const scene::Node* object)
	{
		Int32 count = 0;
		const auto* points = static_cast<const Vector64*>(objects::TagElements(object, Tpoint, &count));
		return {points, points + count};
	}

	static std::vector<CPolygon> PolygonsOf(const scene::Node* object)
	{
		Int32 count = 0;
		const auto* polygons = static_cast<const CPolygon*>(objects::TagElements(object, Tpolygon, &count));
		return {polygons, polygons + count};
	}

	static void SelectPolygons(scene::Node* object, const std::vector<Int32>& indices)
	{
		BaseSelect* selection = objects::Selection(object, objects::SelectionKind::Polygon);
		ASSERT_NE(selection, nullptr);
		// Clears the selection first, so the indices given make up the whole selection.
		selections::DeselectAll(selection);
		for (Int32 index : indices)
			ASSERT_TRUE(selections::Select(selection, index));
	}

	static std::vector<Int32> SelectedPolygons(scene::Node* object)
	{
		return selections::Indices(objects::Selection(object, objects::SelectionKind::Polygon));
	}

	// The polygons whose corners all lie in the point selection, as the conversion library answers them.
	std::vector<Int32> Convert(scene::Node* object, const std::vector<Int32>& points, Int32 mode, bool* converted)
	{
		// A converter is allocated and freed on every call, so each case starts with no earlier
		// result.
		SelectionConverter* converter = CONVERSION_ENTRY(Alloc)();
		EXPECT_NE(converter, nullptr);
		BaseSelect* source = selections::NewSelection();
		for (Int32 point : points)
			EXPECT_TRUE(selections::Select(source, point));
		*converted = CONVERSION_ENTRY(Convert)(converter, source, mode, scene::HandleOf<BaseObject>(object));
		// The result belongs to the converter, so its indices are copied out before Free. A null
		// result reads as no polygons.
		const BaseSelect* result = CONVERSION_ENTRY(GetResult)(converter);
		std::vector<Int32> polygons = result != nullptr ? selections::Indices(result) : std::vector<Int32>{};
		selections::FreeSelection(source);
		// Free takes the converter's address and clears it, which the next check requires.
		CONVERSION_ENTRY(Free)(&converter);
		EXPECT_EQ(converter, nullptr);
		return polygons;
	}

	// Building the host's table puts its libraries in place.
	HostTable _table{23000};
	std::vector<scene::Node*> _objects;
};

// The points of a 4 x 4 plane within a hard sphere of radius 1.5 at its centre: the middle 3 x 3.
std::vector<Int32> MiddlePoints()
{
	std::vector<Int32> points;
	// These are points (1..3, 1..3) at stride 5. Their coordinates are -1, 0 or 1, so the farthest
	// lies sqrt 2, about 1.41, from the centre, inside 1.5; the border at 2 lies outside.
	for (Int32 j = 1; j <= 3; ++j)
		for (Int32 i = 1; i <= 3; ++i)
			points.push_back(i + 5 * j);
	return points;
}

TEST_F(SubdivisionTest, ConversionSelectsPolygonsWhoseCornersAreAllSelected)
{
	scene::Node* plane = Plane(4);
	struct Case
	{
		const char* name;
		std::vector<Int32> points;
		std::vector<Int32> polygons;
	};
	// Quad (i, j) has its corners at points (i..i+1, j..j+1), so only quads with i and j in 1..2
	// have all four corners in the middle: 5, 6, 9 and 10. Indices past the object and an empty
	// selection still convert, with no polygons.
	const Case cases[] = {
		{"the middle 3 x 3 points", MiddlePoints(), {5, 6, 9, 10}},
		{"three corners of a quad are not enough", {0, 1, 5}, {}},
		{"one quad's four corners", {0, 1, 5, 6}, {0}},
		{"points past the object's", {100, 200}, {}},
		{"nothing", {}, {}},
	};
	for (const Case& c : cases)
	{
		bool converted = false;
		EXPECT_EQ(Convert(plane, c.points, selectionconversion::CONVERT_POINTS_TO_POLYGONS, &converted), c.polygons)
			<< c.name;
		EXPECT_TRUE(converted) << c.name;
	}
	// A triangle needs its three corners.
	scene::Node* triangle = Polygons({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}}, {{0, 1, 2, 2}});
	bool converted = false;
	EXPECT_EQ(Convert(triangle, {0, 1, 2}, selectionconversion::CONVERT_POINTS_TO_POLYGONS, &converted),
			  std::vector<Int32>{0});
}

TEST_F(SubdivisionTest, ConversionRefusesOtherModesAndBadInput)
{
	scene::Node* plane = Plane(1);
	// Starting from true shows that a refusal writes false rather than leaving the flag alone.
	bool converted = true;
	EXPECT_TRUE(Convert(plane, {0, 1, 2, 3}, 4, &converted).empty());
	EXPECT_FALSE(converted) << "mode 4";
	scene::Node* null = objects::NewObject(Onull);
	_objects.push_back(null);
	EXPECT_TRUE(Convert(null, {0}, selectionconversion::CONVERT_POINTS_TO_POLYGONS, &converted).empty());
	EXPECT_FALSE(converted) << "an object without polygons";

	SelectionConverter* converter = CONVERSION_ENTRY(Alloc)();
	ASSERT_NE(converter, nullptr);
	BaseSelect* source = selections::NewSelection();
	const auto object = scene::HandleOf<BaseObject>(plane);
	// A null converter, a null source or a null object each makes Convert fail.
	EXPECT_FALSE(CONVERSION_ENTRY(Convert)(nullptr, source, 5, object));
	EXPECT_FALSE(CONVERSION_ENTRY(Convert)(converter, nullptr, 5, object));
	EXPECT_FALSE(CONVERSION_ENTRY(Convert)(converter, source, 5, nullptr));
	EXPECT_EQ(CONVERSION_ENTRY(GetResult)(converter), nullptr) << "nothing converted yet";
	EXPECT_EQ(CONVERSION_ENTRY(GetResult)(nullptr), nullptr);
	SelectionConverter* none = nullptr;
	// Free accepts both a pointer to null and a null pointer itself.
	CONVERSION_ENTRY(Free)(&none);
	CONVERSION_ENTRY(Free)(nullptr);
	selections::FreeSelection(source);
	CONVERSION_ENTRY(Free)(&converter);
}

TEST_F(SubdivisionTest, RoundsOfTheMiddleOfAPlaneGiveTheCountsOfAGridRefinedThere)
{
	struct Case
	{
		Int32 rounds;
		size_t points;
		size_t polygons;
		size_t selected;
	};
	// 4 middle quads of 16: 12 edge midpoints and 4 centres a round; each round quadruples the selected quads.
	const Case cases[] = {{0, 25, 16, 4}, {1, 41, 28, 16}, {2, 97, 76, 64}};
	for (const Case& c : cases)
	{
		scene::Node* plane = Plane(4);
		SelectPolygons(plane, {5, 6, 9, 10});
		ASSERT_TRUE(subdivision::SubdividePolygonSelection(plane, c.rounds)) << c.rounds;
		EXPECT_EQ(Points(plane).size(), c.points) << c.rounds;
		EXPECT_EQ(PolygonsOf(plane).size(), c.polygons) << c.rounds;
		EXPECT_EQ(SelectedPolygons(plane).size(), c.selected) << c.rounds;
		// No two points coincide: neighbours share their midpoints.
		std::set<std::tuple<double, double, double>> distinct;
		for (const Vector64& p : Points(plane))
			distinct.emplace(p.x, p.y, p.z);
		// A set as large as the point count means that no midpoint was added twice.
		EXPECT_EQ(distinct.size(), c.points) << c.rounds;
	}
}

TEST_F(SubdivisionTest, SplitsAQuadIntoFourAndATriangleIntoThreeKeepingTheirTurn)
{
	// A 2 x 2 quad and a triangle (its c repeated) share the edge from point 1 to point 2, and
	// both have their normal along -y.
	scene::Node* mesh = Polygons({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {4, 0, 0}}, {{0, 1, 2, 3}, {1, 4, 2, 2}});
	SelectPolygons(mesh, {0, 1});
	ASSERT_TRUE(subdivision::SubdividePolygonSelection(mesh, 1));
	const std::vector<Vector64> points = Points(mesh);
	const std::vector<CPolygon> polygons = PolygonsOf(mesh);
	// 5 points + the quad's 4 midpoints and centre + the triangle's 2 midpoints of its own and centre (its edge 1-2 is
	// the quad's).
	ASSERT_EQ(points.size(), 13u);
	ASSERT_EQ(polygons.size(), 7u);
	const auto at = [&points](Int32 index) { return points[static_cast<size_t>(index)]; };
	// The quad's first part keeps its place: the midpoint of d-a, a, the midpoint of a-b, the centre.
	EXPECT_EQ(at(polygons[0].a), (Vector64{0, 0, 1}));
	EXPECT_EQ(at(polygons[0].b), (Vector64{0, 0, 0}));
	EXPECT_EQ(at(polygons[0].c), (Vector64{1, 0, 0}));
	EXPECT_EQ(at(polygons[0].d), (Vector64{1, 0, 1}));
	// The triangle's first part replaces it at index 1 and ends at its centre: (2 + 4 + 2) / 3 =
	// 8/3 in x and (0 + 0 + 2) / 3 = 2/3 in z.
	EXPECT_EQ(at(polygons[1].d), (Vector64{8.0 / 3.0, 0, 2.0 / 3.0})) << "the triangle's centre";
	for (const CPolygon& part : polygons)
	{
		EXPECT_NE(part.c, part.d) << "every part is a quad";
		// Every part turns the way its polygon did: its normal points along -y, as the quad's and the triangle's.
		const Vector64 normal = Cross(at(part.b) - at(part.a), at(part.c) - at(part.a));
		EXPECT_LT(normal.y, 0.0);
	}
	// The triangle's part at its first corner starts at the midpoint of the edge it shares with the quad: the very
	// point the quad's part at b holds.
	EXPECT_EQ(at(polygons[1].a), (Vector64{2, 0, 1}));
	// Polygon 2 is the quad's first appended part, at corner b. Its c is the midpoint of b-c, the
	// same point index the triangle's part uses, not a copy.
	EXPECT_EQ(polygons[1].a, polygons[2].c);
}

TEST_F(SubdivisionTest, InterpolatesUvwAndLeavesUnselectedAndBrokenPolygonsWhole)
{
	scene::Node* mesh =
		Polygons({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}}, {{0, 1, 2, 3}, {1, 4, 2, 2}, {0, 1, 9, 9}});
	ASSERT_TRUE(objects::MakeTagElements(mesh, Tuvw, 3));
	Int32 count = 0;
	auto* uvw = static_cast<UVWStruct*>(objects::TagElements(mesh, Tuvw, &count));
	uvw[0] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
	uvw[1] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
	uvw[2] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
	SelectPolygons(mesh, {0, 2});
	ASSERT_TRUE(subdivision::SubdividePolygonSelection(mesh, 1));
	const std::vector<CPolygon> polygons = PolygonsOf(mesh);
	ASSERT_EQ(polygons.size(), 6u) << "the quad's three new parts; the triangle is not selected, polygon 2 is broken";
	EXPECT_EQ(polygons[1], (CPolygon{1, 4, 2, 2}));
	EXPECT_EQ(polygons[2], (CPolygon{0, 1, 9, 9}));
	// The quad's first part keeps index 0 and its other three are appended as 3, 4 and 5, in
	// corner order b, c, d. The broken polygon 2 drops out of the selection.
	EXPECT_EQ(SelectedPolygons(mesh), (std::vector<Int32>{0, 3, 4, 5}));
	// The tag is fetched again after subdividing, since it grew to one entry per polygon.
	uvw = static_cast<UVWStruct*>(objects::TagElements(mesh, Tuvw, &count));
	ASSERT_EQ(count, 6);
	// The part at a holds the midpoint of d-a, ((0, 1) + (0, 0)) / 2 = (0, 0.5), then a itself,
	// the midpoint of a-b (0.5, 0) and the centre (0.5, 0.5).
	EXPECT_EQ(uvw[0], (UVWStruct{{0, 0.5, 0}, {0, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}}));
	EXPECT_EQ(uvw[4], (UVWStruct{{1, 0.5, 0}, {1, 1, 0}, {0.5, 1, 0}, {0.5, 0.5, 0}})) << "the part at corner c";
	// Polygons left whole keep their uvw unchanged.
	EXPECT_EQ(uvw[1].a, (Vector64{5, 5, 5}));
	EXPECT_EQ(uvw[2].a, (Vector64{7, 7, 7}));
}

TEST_F(SubdivisionTest, TheCommandSubdividesInPolygonSelectionModeAndIsRecorded)
{
	std::string error;
	scene::Node* document = documents::NewSceneDocument(&error);
	ASSERT_NE(document, nullptr) << error;
	const auto send = reinterpret_cast<hld::GeneralFunctions::SendModelingCommand_Entry::Function>(
		_table.Entry("GeneralFunctions", hld::GeneralFunctions::ENTRY_SendModelingCommand));
	scene::Node* plane = Plane(4);
	SelectPolygons(plane, {5, 6, 9, 10});
	// The settings are built as a raw container record and cast for the command, then flushed at
	// the end.
	containers::ContainerRecord settings{};
	containers::ConstructContainer(&settings, 0);
	const auto setInt = [&settings](Int32 id, Int32 number) {
		containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<ostrid::UInt64>(number)};
		ASSERT_TRUE(containers::SetValue(&settings, id, &value));
	};
	setInt(subdivision::MDATA_SUBDIVIDE_HYPER, 1);
	setInt(subdivision::MDATA_SUBDIVIDE_SUB, 2);
	CommandRecord record;
	record.document = scene::HandleOf<BaseDocument>(document);
	record.object = scene::HandleOf<BaseObject>(plane);
	record.settings = reinterpret_cast<BaseContainer*>(&settings);
	record.mode = 0;

	// With mode 0 the command returns false and the plane keeps its 16 polygons.
	EXPECT_FALSE(send(242, reinterpret_cast<ModelingCommandData*>(&record))) << "mode 0 is not served";
	EXPECT_EQ(PolygonsOf(plane).size(), 16u);
	record.mode = documents::MODELINGCOMMANDMODE_POLYGONSELECTION;
	EXPECT_TRUE(send(242, reinterpret_cast<ModelingCommandData*>(&record)));
	// The counts match two rounds on the same selection in the counts test.
	EXPECT_EQ(Points(plane).size(), 97u);
	EXPECT_EQ(PolygonsOf(plane).size(), 76u);
	const std::vector<documents::SentCommand>& sent = documents::SentCommands();
	// Two entries are expected. The second is the served call and holds the plane, its selection
	// before subdividing, and both settings as doubles.
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[1].command, 242);
	EXPECT_EQ(sent[1].mode, 2);
	EXPECT_EQ(sent[1].object, plane);
	EXPECT_EQ(sent[1].polygons, (std::vector<Int32>{5, 6, 9, 10}));
	EXPECT_EQ(sent[1].settings, (std::vector<std::pair<Int32, double>>{{2098, 1.0}, {2101, 2.0}}));

	// An object without polygons is refused and left as it was.
	scene::Node* null = objects::NewObject(Onull);
	_objects.push_back(null);
	record.object = scene::HandleOf<BaseObject>(null);
	EXPECT_FALSE(send(242, reinterpret_cast<ModelingCommandData*>(&record)));
	// Both the container and the document are released here, so TearDown's live-block counts match
	// their start.
	containers::FlushContainer(&settings);
	documents::FreeSceneDocument(document);
}

TEST_F(SubdivisionTest, AMeshBeyondTheLimitIsRefusedUnchanged)
{
	scene::Node* plane = Plane(2);
	SelectPolygons(plane, {0, 1, 2, 3});
	// Four quads quadrupled a hundred times would need 4^101 polygons, far past any Int32 count.
	// The checks below show that the refusal leaves the points, polygons and selection as they
	// were.
	ASSERT_FALSE(subdivision::SubdividePolygonSelection(plane, 100));
	EXPECT_EQ(Points(plane).size(), 9u);
	EXPECT_EQ(PolygonsOf(plane).size(), 4u);
	EXPECT_EQ(SelectedPolygons(plane), (std::vector<Int32>{0, 1, 2, 3}));
}

} // namespace
} // namespace standin::testing
