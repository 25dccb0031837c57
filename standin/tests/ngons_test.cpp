// The host's n-gon library through its table: n-gons registered on a polygon object through a translation and read
// back, what the host refuses, the entries it only records, n-gons going with their object, and an n-gon in the
// evaluation's JSON and as one OBJ face in place of the polygons it covers.
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "hldlibraries.h"
#include "hosttest.h"
#include "libraries.h"
#include "memory.h"
#include "ngons.h"
#include "objects.h"
#include "results.h"
#include "scene.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace standin::testing
{
namespace
{

using ostrid::Int;
using ostrid::Int32;

// The function the host's n-gon table holds for an entry.
#define NGON_ENTRY(Ident) (HostEntry<hld::LibNgon::Ident##_Entry::Function>(hld::LibNgon::OFFSET_##Ident))

template <typename Function>
Function HostEntry(Int offset)
{
	Function function;
	std::memcpy(&function, reinterpret_cast<const unsigned char*>(libraries::HostTableOf(hld::LibNgon::ID)) + offset,
				sizeof(function));
	return function;
}

// A hexagon of six points in the xy plane, fanned from point 0 into four triangles, and a quad beside it
// (points 6-9) that no n-gon covers.
class NgonsTest : public HostTest
{
protected:
	HostTable _table{23000};
	scene::Node* _object = nullptr;

	void SetUp() override
	{
		HostTest::SetUp();
		ngons::Reset();
		_object = objects::NewObject(Opolygon);
		ASSERT_NE(_object, nullptr);
		ASSERT_TRUE(objects::ResizeGeometry(_object, 10, 5));
		Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(_object, Tpoint, &count));
		for (Int32 i = 0; i < 6; ++i)
			points[i] = Vector64{std::cos(i * 1.0471975511965976), std::sin(i * 1.0471975511965976), 0.0};
		points[6] = {3, 0, 0};
		points[7] = {4, 0, 0};
		points[8] = {4, 1, 0};
		points[9] = {3, 1, 0};
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(_object, Tpolygon, &count));
		for (Int32 i = 0; i < 4; ++i)
			polygons[i] = CPolygon{0, i + 1, i + 2, i + 2};
		polygons[4] = CPolygon{6, 7, 8, 9};
	}

	void TearDown() override
	{
		scene::FreeNode(_object);
		HostTest::TearDown();
	}

	BaseObject* Object() { return scene::HandleOf<BaseObject>(_object); }

	// Registers the hexagon as one n-gon over the four triangles: the path a plug-in takes.
	void RegisterHexagon()
	{
		const Int32 outline[] = {0, 1, 2, 3, 4, 5};
		const Int32 covered[] = {0, 1, 2, 3};
		NgonTranslation* translation = NGON_ENTRY(Alloc)();
		ASSERT_NE(translation, nullptr);
		EXPECT_TRUE(NGON_ENTRY(Init)(translation, Object()));
		EXPECT_TRUE(NGON_ENTRY(AddNgon)(translation, outline, 6, covered, 4));
		EXPECT_TRUE(NGON_ENTRY(Commit)(translation));
		NgonTranslation* copy = translation;
		NGON_ENTRY(Free)(&copy, translation);
		EXPECT_EQ(copy, nullptr);
	}

	std::vector<results::Entry> Entries()
	{
		results::Entry entry;
		entry.name = "fan";
		entry.role = "object";
		entry.geometry = _object;
		return {entry};
	}
};

TEST_F(NgonsTest, ATranslationCommitsItsNgonsToTheObjectAndTheReadersGiveThemBack)
{
	RegisterHexagon();
	EXPECT_EQ(objects::NgonsOf(_object), (std::vector<objects::NgonRecord>{{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}}}));
	EXPECT_EQ(NGON_ENTRY(GetNgonCount)(Object()), 1);
	EXPECT_EQ(NGON_ENTRY(GetOutlineLength)(Object(), 0), 6);
	EXPECT_EQ(NGON_ENTRY(GetOutlinePoint)(Object(), 0, 5), 5);
	EXPECT_EQ(NGON_ENTRY(GetOutlinePoint)(Object(), 0, 6), -1);
	EXPECT_EQ(NGON_ENTRY(GetPolygonCount)(Object(), 0), 4);
	EXPECT_EQ(NGON_ENTRY(GetPolygon)(Object(), 0, 2), 2);
	EXPECT_EQ(NGON_ENTRY(GetOutlineLength)(Object(), 1), 0);
	EXPECT_EQ(NGON_ENTRY(GetNgonCount)(nullptr), 0);
	EXPECT_TRUE(ngons::Calls().empty());
}

TEST_F(NgonsTest, StrayHandlesAndOtherObjectsAreRefused)
{
	scene::Node* null = objects::NewObject(Onull);
	ASSERT_NE(null, nullptr);
	NgonTranslation* translation = NGON_ENTRY(Alloc)();
	ASSERT_NE(translation, nullptr);
	EXPECT_FALSE(NGON_ENTRY(Init)(translation, scene::HandleOf<BaseObject>(null)));
	EXPECT_FALSE(NGON_ENTRY(Commit)(translation)) << "bound to nothing";
	NgonTranslation* copy = translation;
	NGON_ENTRY(Free)(&copy, translation);
	scene::FreeNode(null);

	// A block of the host's that is no translation.
	const ostrid::SourceLocation location{"ngons test", 0, nullptr};
	void* stray = memory::Allocate(64, true, &location);
	ASSERT_NE(stray, nullptr);
	EXPECT_FALSE(NGON_ENTRY(Commit)(static_cast<NgonTranslation*>(stray)));
	memory::Release(stray);
	ASSERT_EQ(Traps().size(), 1u);
	ClearTraps();
}

TEST_F(NgonsTest, EntriesTheHostDoesNotPlayRecordTheirCallsAndAnswerNeutrally)
{
	EXPECT_EQ(NGON_ENTRY(Entry24)(nullptr, 1), 0);
	NGON_ENTRY(Entry200)(nullptr, 1, 2, 3, 4, 5);
	EXPECT_EQ(NGON_ENTRY(Entry304)(nullptr, 1, 2, 3), 0);
	EXPECT_EQ(ngons::Calls(), (std::vector<ostrid::Int>{24, 200, 304}));
}

TEST_F(NgonsTest, TheEvaluationListsTheNgonsAndObjWritesEachAsOneFace)
{
	RegisterHexagon();
	std::vector<results::Entry> entries = Entries();
	results::Writer json;
	results::EvaluationJson(json, 1, entries, false);
	const nlohmann::json evaluation = nlohmann::json::parse(json.Take());
	EXPECT_EQ(evaluation["evaluate"][0]["ngons"],
			  nlohmann::json::parse(R"([{"outline":[0,1,2,3,4,5],"polygons":[0,1,2,3]}])"));

	results::Writer obj;
	results::Obj(obj, entries);
	const std::string text = obj.Take();
	std::vector<std::string> faces;
	for (size_t at = text.find("\nf "); at != std::string::npos; at = text.find("\nf ", at + 1))
		faces.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
	EXPECT_EQ(faces, (std::vector<std::string>{"f 1 2 3 4 5 6", "f 7 8 9 10"}));
}

TEST_F(NgonsTest, WithoutNgonsEveryPolygonIsItsOwnFaceAndTheJsonHasNoNgons)
{
	std::vector<results::Entry> entries = Entries();
	results::Writer json;
	results::EvaluationJson(json, 1, entries, false);
	EXPECT_FALSE(nlohmann::json::parse(json.Take())["evaluate"][0].contains("ngons"));
	results::Writer obj;
	results::Obj(obj, entries);
	const std::string text = obj.Take();
	EXPECT_NE(text.find("\nf 1 2 3\n"), std::string::npos);
	EXPECT_NE(text.find("\nf 1 5 6\n"), std::string::npos);
}

TEST_F(NgonsTest, NgonsGoAndAreCopiedWithTheirObject)
{
	RegisterHexagon();
	scene::Node* copy = scene::CloneNode(_object);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(objects::NgonsOf(copy), objects::NgonsOf(_object));
	scene::FreeNode(copy);
	// An allocation that fails leaves no translation behind.
	memory::FailAllocation(1);
	EXPECT_EQ(NGON_ENTRY(Alloc)(), nullptr);
	memory::FailAllocation(0);
}

} // namespace
} // namespace standin::testing
