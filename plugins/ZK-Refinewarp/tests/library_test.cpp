// The Refinewarp library as the 14000 host drives it, on a plane of 4 x 4 unit cells in the xz plane (25 points, 16
// quads, point (i, j) at i + 5 j): the deformer node made through its registration, its falloff initialised by
// Execute, then ModifyObject, CheckDirty, the parameters' enabling and setting, the banner request and the drawing,
// each through the record as the host reaches them. With every allocation of start, the deformer and its pass failing
// in turn, nothing leaks or crashes.
#include "bitmaps.h"
#include "containers.h"
#include "descriptions.h"
#include "documents.h"
#include "falloffs.h"
#include "hld_basebitmap.h"
#include "hld_baseobject.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "hld_ids.h"
#include "hostui.h"
#include "libraries.h"
#include "loader.h"
#include "memory.h"
#include "nodedata.h"
#include "objects.h"
#include "registry.h"
#include "scene.h"
#include "tables.h"
#include "threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef REFINEWARP_LIBRARY
#error "REFINEWARP_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;

// The plug-in id the registration is found under and each deformer node is made with.
constexpr Int32 REFINEWARP_ID = 1028435;
// The deformer's own parameter ids; the settings test shows SUBDIVISIONS, ANGLE_LIMIT and ANGLE
// reaching the sent command as settings 2101, 2098 and 2099.
constexpr Int32 SUBDIVISIONS = 10000;
constexpr Int32 ANGLE_LIMIT = 10001;
constexpr Int32 ANGLE = 10002;
constexpr Int32 BANNER = 10003;
// The message type of the banner's bitmap request, as Ask sends it.
constexpr Int32 MSG_DESCRIPTION_BITMAP = 27;
// The one address the banner test expects to be opened after a user click on BANNER.
constexpr const char* MAKER_PAGE = "https://www.ostridlabs.net/refinewarp";

// A one-level description id as the stand-in's description library keeps it.
struct OneLevelId
{
	// The single level the record points at; the record points into this object, so the id it
	// yields is valid only while the object lives, e.g. to the end of the full expression for a
	// temporary OneLevelId(id).Id().
	DescLevel level;
	struct
	{
		DescLevel* levels;
		Int32 depth;
		Int32 reserved;
	} record;

	explicit OneLevelId(Int32 id) : level{id, 0, 0}, record{&level, 1, 0}
	{
		// The record must have the byte size the description library expects of an id record.
		static_assert(sizeof(record) == hld::DESCID_RECORD_SIZE);
	}
	// The host calls take the record itself as the DescID.
	const DescID& Id() const { return *reinterpret_cast<const DescID*>(&record); }
};

// The built library at 14000, a document, the plane and a deformer made through the registration.
class Refinewarp : public ::testing::Test
{
public:
	// Each test starts with a started library, an empty document and the 25-point plane; the
	// recorders are cleared after these are made, so checks see only what the test causes. The
	// deformer is made later, on first use through Deformer().
	void SetUp() override
	{
		library = Open(REFINEWARP_LIBRARY);
		ASSERT_NE(library, nullptr);
		document = scene::NewDocument();
		plane = Plane();
		ASSERT_NE(document, nullptr);
		ASSERT_NE(plane, nullptr);
		documents::Reset();
		objects::ResetDirtyMarks();
		falloffs::Reset();
	}

	void TearDown() override
	{
		// Each instance is released before its node is freed; TearDown is also called in the
		// middle of tests, so the list is emptied for the next SetUp.
		for (auto& [node, instance] : deformers)
		{
			instance.reset();
			scene::FreeNode(node);
		}
		deformers.clear();
		jobs::Reset();
		// A document or plane that was never made is skipped.
		for (scene::Node* node : {plane, document})
			if (node != nullptr)
				scene::FreeNode(node);
		if (library != nullptr)
		{
			// Unloading reports the blocks the library still holds; the first one is printed with
			// the failure.
			const LeakReport leaks = library->Unload();
			EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		}
		// Each trap recorded since the last clear, with its table, entry and function, becomes a
		// failure, and the list is emptied for the next run.
		for (const TrapRecord& trap : Traps())
			ADD_FAILURE() << "trap: " << trap.table << " entry " << trap.entry << " (" << trap.function << ")";
		ClearTraps();
	}

	// Opens at API version 14000 and starts the library; it is returned even when Start fails,
	// with that failure recorded, so TearDown can still unload it.
	static std::unique_ptr<Library> Open(const std::string& path)
	{
		LoadOptions options;
		options.apiVersion = 14000;
		std::string error;
		std::unique_ptr<Library> opened = Library::Open(path, options, &error);
		EXPECT_NE(opened, nullptr) << error;
		if (opened != nullptr)
		{
			EXPECT_TRUE(opened->Start(&error)) << error;
		}
		return opened;
	}

	// Point (i, j) lies at x = i − 2, z = j − 2, so the grid spans −2 to 2 with point 12 at the
	// origin; quad i + 4 j runs a, a+1, a+6, a+5 from a = i + 5 j, e.g. quad 5 has points 6, 7, 12
	// and 11.
	static scene::Node* Plane()
	{
		scene::Node* object = objects::NewObject(Opolygon);
		// When the geometry cannot be sized the object is returned as it is, so a caller that
		// checks only for null may get an object without points.
		if (object == nullptr || !objects::ResizeGeometry(object, 25, 16))
			return object;
		Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(object, Tpoint, &count));
		for (Int32 j = 0; j <= 4; ++j)
			for (Int32 i = 0; i <= 4; ++i)
				points[i + 5 * j] = Vector64{Float64(i - 2), 0.0, Float64(j - 2)};
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(object, Tpolygon, &count));
		for (Int32 j = 0; j < 4; ++j)
			for (Int32 i = 0; i < 4; ++i)
			{
				const Int32 a = i + 5 * j;
				polygons[i + 4 * j] = CPolygon{a, a + 1, a + 6, a + 5};
			}
		return object;
	}

	// A deformer node of the registration with its instance; null with the reason when the host could not make it.
	scene::Node* NewDeformer(std::string* error)
	{
		// Each step stops with its own reason: no registration, a record too short for this
		// generation, no node, or an instance the host could not make, whose reason Create
		// supplies and whose node is freed.
		const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, REFINEWARP_ID);
		if (registration == nullptr)
		{
			*error = "not registered";
			return nullptr;
		}
		// The generation is kept before any later step can fail; the falloff test uses it after
		// NewDeformer has answered null.
		generation = &registry::RecordGeneration(*registration);
		// Fills `record`, through which Execute, ModifyObject, CheckDirty and Draw are called.
		if (!nodes::ObjectRecordOf(registration->record, *generation, &record))
		{
			*error = "short record";
			return nullptr;
		}
		scene::Node* node = objects::NewObject(REFINEWARP_ID);
		if (node == nullptr)
		{
			*error = "out of memory";
			return nullptr;
		}
		std::unique_ptr<nodes::Instance> instance =
			nodes::Instance::Create(registration->record, *generation, scene::HandleOf<GeListNode>(node), error);
		if (instance == nullptr)
		{
			scene::FreeNode(node);
			return nullptr;
		}
		// The node gets the instance's data, and the pair is kept until TearDown; Deformer, Data
		// and Instance reach only the first pair.
		scene::SetNodeData(node, instance->Data());
		deformers.emplace_back(node, std::move(instance));
		return node;
	}

	// Makes the first deformer on first use, recording the reason of a failure; later calls answer
	// the same node.
	scene::Node* Deformer()
	{
		if (deformers.empty())
		{
			std::string error;
			EXPECT_NE(NewDeformer(&error), nullptr) << error;
		}
		return deformers.front().first;
	}
	// The comma operator makes sure the deformer exists before the first pair is read.
	NodeData* Data() { return Deformer(), deformers.front().second->Data(); }
	const nodes::Instance& Instance() { return Deformer(), *deformers.front().second; }

	// The double's bytes go into the value record's payload; an ASSERT here leaves only this
	// helper, not the calling test.
	void SetFloat(scene::Node* node, Int32 id, Float64 number)
	{
		containers::ValueRecord value{containers::VALUE_FLOAT, 0, 0};
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(node), id, &value));
	}
	void SetInt(scene::Node* node, Int32 id, Int32 number)
	{
		containers::ValueRecord value{containers::VALUE_INT32, 0, 0};
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(node), id, &value));
	}

	BaseObject* Op(scene::Node* node) { return scene::HandleOf<BaseObject>(node); }

	// Runs the record's Execute on the deformer with null, 0 and no flags for the remaining
	// arguments; this is where the falloff is initialised, so each pass calls it first.
	EXECUTIONRESULT Execute(BaseDocument* doc)
	{
		return record.Execute(Data(), Op(Deformer()), doc, nullptr, 0, static_cast<EXECUTIONFLAGS>(0));
	}

	// The host's deformer pass on `target`: the falloff set up by Execute first, as the execution pass does.
	bool Modify(scene::Node* target, BaseThread* thread = nullptr, bool withDocument = true)
	{
		// Without the document both Execute and ModifyObject get null; the failed-command case
		// shows the command is still sent, but the pass answers false and the plane keeps 25
		// points and 16 quads.
		BaseDocument* doc = withDocument ? scene::HandleOf<BaseDocument>(document) : nullptr;
		EXPECT_EQ(Execute(doc), EXECUTIONRESULT_OK);
		// Both global matrices go to ModifyObject, so a deformer moved with SetLocalMatrix shifts
		// the weighed region, as the corner case shows.
		const Matrix64 targetMatrix = objects::GlobalMatrix(target);
		const Matrix64 deformerMatrix = objects::GlobalMatrix(Deformer());
		return record.ModifyObject(Data(), Op(Deformer()), doc, Op(target), targetMatrix, deformerMatrix, 0.0, 0,
								   thread);
	}

	// Counts the elements of `tag` on the fixture's plane only, whatever object the pass was
	// given.
	Int32 Count(Int32 tag) const
	{
		Int32 count = 0;
		objects::TagElements(plane, tag, &count);
		return count;
	}

	std::unique_ptr<Library> library;
	scene::Node* document = nullptr;
	scene::Node* plane = nullptr;
	const hld::generations::Generation* generation = nullptr;
	// Zeroed until NewDeformer fills it from the registration.
	OBJECTPLUGIN record{};
	std::vector<std::pair<scene::Node*, std::unique_ptr<nodes::Instance>>> deformers;
};

// ---- the deformer pass ----

struct PassCase
{
	const char* name;
	std::function<void(Refinewarp&)> arrange;
	long long breakAtPoll; // 0: no thread; else the poll of the break test that first answers true
	bool withDocument;
	bool answer;
	// The plane's point and polygon counts after the pass.
	Int32 points, polygons;
	std::vector<Int32> commandPolygons; // empty: no command sent
};

TEST_F(Refinewarp, EachPassSelectsWhatTheFalloffWeighsAboveAHalfAndSubdividesIt)
{
	// A sphere of radius 1.5 at the origin holds the 9 points with x and z in −1, 0, 1 (corners at
	// √2 ≈ 1.41): 6, 7, 8, 11, 12, 13, 16, 17, 18. Only quads 5, 6, 9 and 10 have all corners
	// among them; one round over that 2 x 2 block adds 12 edge points and 4 centres, 25 + 16 = 41
	// points, and turns 4 quads into 16, 16 − 4 + 16 = 28.
	const std::vector<PassCase> cases = {
		{"a hard sphere of radius 1.5 takes the 9 middle points",
		 [](Refinewarp& t) { t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5); },
		 0,
		 true,
		 true,
		 41,
		 28,
		 {5, 6, 9, 10}},
		{"two rounds",
		 [](Refinewarp& t) {
			 // Two rounds make the block an 8 x 8 grid of 81 points, 72 of them new: 25 + 72 = 97
			 // points and 16 − 4 + 64 = 76 polygons.
			 t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5);
			 t.SetInt(t.Deformer(), SUBDIVISIONS, 2);
		 },
		 0,
		 true,
		 true,
		 97,
		 76,
		 {5, 6, 9, 10}},
		{"the deformer moved to a corner takes its region along",
		 [](Refinewarp& t) {
			 // Centred at (1, 0, 1) the sphere holds the points with i and j from 2 to 4, and the
			 // whole quads are those with i and j in 2 and 3: 10, 11, 14 and 15.
			 t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5);
			 Matrix64 moved;
			 moved.off = Vector64{1.0, 0.0, 1.0};
			 objects::SetLocalMatrix(t.Deformer(), moved);
		 },
		 0,
		 true,
		 true,
		 41,
		 28,
		 {10, 11, 14, 15}},
		{"a box of fraction 1 weighs the ring exactly 0.5, which selects nothing",
		 [](Refinewarp& t) {
			 // The description is built once after the type is switched to the box and before the
			 // box's half sizes and fraction are set.
			 scene::Node* node = t.Deformer();
			 Description* description = libraries::NewDescription();
			 DESCFLAGS_DESC flags = static_cast<DESCFLAGS_DESC>(0);
			 t.SetInt(node, falloffs::FALLOFF_TYPE, falloffs::FALLOFF_BOX);
			 t.Instance().GetDDescription(scene::HandleOf<GeListNode>(node), description, flags);
			 libraries::FreeDescription(description);
			 for (Int32 id : {falloffs::FALLOFF_HALFSIZE_X, falloffs::FALLOFF_HALFSIZE_Y, falloffs::FALLOFF_HALFSIZE_Z})
				 t.SetFloat(node, id, 2.0);
			 t.SetFloat(node, falloffs::FALLOFF_FRACTION, 1.0);
		 },
		 0,
		 true,
		 true,
		 25,
		 16,
		 {}},
		{"no point inside",
		 [](Refinewarp& t) {
			 // The nearest point, at x = 2, is 8 away from a sphere of radius 0.5 at x = 10.
			 t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 0.5);
			 Matrix64 away;
			 away.off = Vector64{10.0, 0.0, 0.0};
			 objects::SetLocalMatrix(t.Deformer(), away);
		 },
		 0,
		 true,
		 true,
		 25,
		 16,
		 {}},
		// Points 0 to 12 are weighed before the 14th poll: 6, 7, 8, 11 and 12 of the nine, whose one whole quad is 5.
		{"a break after 13 points still converts and subdivides what was selected",
		 [](Refinewarp& t) { t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5); },
		 14,
		 true,
		 true,
		 30,
		 19,
		 {5}},
		{"a break at the first point selects nothing",
		 [](Refinewarp& t) { t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5); },
		 1,
		 true,
		 true,
		 25,
		 16,
		 {}},
		{"a failed command answers false",
		 [](Refinewarp& t) { t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5); },
		 0,
		 false,
		 false,
		 25,
		 16,
		 {5, 6, 9, 10}},
		{"without the conversion library nothing is sent",
		 [](Refinewarp& t) {
			 // With the conversion library taken away the pass answers true, sends no command and
			 // leaves the geometry.
			 t.SetFloat(t.Deformer(), falloffs::FALLOFF_RADIUS, 1.5);
			 libraries::Substitute(hld::LibSelectionHelper::ID, nullptr);
		 },
		 0,
		 true,
		 true,
		 25,
		 16,
		 {}},
	};
	for (const PassCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case gets a fresh library, document, plane and recorders; the fixture's own SetUp
		// and TearDown wrap the whole loop.
		TearDown();
		SetUp();
		c.arrange(*this);
		BaseThread* thread = nullptr;
		// The idle thread's break test first answers true at poll breakAtPoll. With 14 only quad 5
		// is whole, so one quad is refined: 25 + 4 edge points + 1 centre = 30 points, and 16 − 1
		// + 4 = 19 polygons.
		if (c.breakAtPoll > 0)
		{
			thread = jobs::NewIdleThread();
			ASSERT_NE(thread, nullptr);
			jobs::BreakAfterPolls(c.breakAtPoll);
		}
		EXPECT_EQ(Modify(plane, thread, c.withDocument), c.answer);
		// The break is turned off before the thread is freed and before the next case.
		jobs::BreakAfterPolls(0);
		if (thread != nullptr)
			jobs::FreeIdleThread(thread);
		// Runs for every case, so a library taken away by one case is back for the next and for
		// later tests.
		libraries::Reinstall(hld::LibSelectionHelper::ID);
		EXPECT_EQ(Count(Tpoint), c.points);
		EXPECT_EQ(Count(Tpolygon), c.polygons);
		const std::vector<documents::SentCommand>& sent = documents::SentCommands();
		if (c.commandPolygons.empty())
		{
			EXPECT_TRUE(sent.empty());
			continue;
		}
		// A case that selects polygons sends exactly one command, on the plane itself, whose
		// polygon list is the selection.
		ASSERT_EQ(sent.size(), 1u);
		EXPECT_EQ(sent[0].command, 242);
		EXPECT_EQ(sent[0].object, plane);
		EXPECT_EQ(sent[0].mode, 2);
		EXPECT_EQ(sent[0].flags, 0);
		EXPECT_EQ(sent[0].polygons, c.commandPolygons);
	}
}

TEST_F(Refinewarp, TheCommandTakesTheDeformersSettingsOrTheirDefaults)
{
	SetFloat(Deformer(), falloffs::FALLOFF_RADIUS, 1.5);
	ASSERT_TRUE(Modify(plane));
	using Settings = std::vector<std::pair<Int32, double>>;
	ASSERT_EQ(documents::SentCommands().size(), 1u);
	// The defaults are the limit off as 0, the angle 3.14 and one subdivision, each sent as a
	// double under 2098, 2099 and 2101.
	EXPECT_EQ(documents::SentCommands()[0].settings, (Settings{{2098, 0.0}, {2099, 3.14}, {2101, 1.0}}));

	// Clears the first pass's command so the count below sees only the second pass.
	documents::Reset();
	SetInt(Deformer(), ANGLE_LIMIT, 1);
	SetFloat(Deformer(), ANGLE, 0.25);
	SetInt(Deformer(), SUBDIVISIONS, 3);
	// A fresh plane, since the first pass already refined `plane`; it is freed here because
	// TearDown frees only the fixture's plane.
	scene::Node* second = Plane();
	ASSERT_NE(second, nullptr);
	EXPECT_TRUE(Modify(second));
	ASSERT_EQ(documents::SentCommands().size(), 1u);
	EXPECT_EQ(documents::SentCommands()[0].settings, (Settings{{2098, 1.0}, {2099, 0.25}, {2101, 3.0}}));
	scene::FreeNode(second);
}

TEST_F(Refinewarp, AnObjectWithoutPointsIsLeftAsItIs)
{
	SetFloat(Deformer(), falloffs::FALLOFF_RADIUS, 1.5);
	// A null object has no points: the pass still answers true and sends nothing.
	scene::Node* group = objects::NewObject(Onull);
	ASSERT_NE(group, nullptr);
	EXPECT_TRUE(Modify(group));
	EXPECT_TRUE(documents::SentCommands().empty());
	scene::FreeNode(group);
}

// ---- the deformer's other methods ----

TEST_F(Refinewarp, CheckDirtyMarksDataOnlyWhenTheFalloffsCountMoves)
{
	scene::Node* node = Deformer();
	// Each check clears the marks first, so its count is that of this CheckDirty call alone.
	const auto check = [&] {
		objects::ResetDirtyMarks();
		record.CheckDirty(Data(), Op(node), scene::HandleOf<BaseDocument>(document));
		return objects::DirtyMarks().size();
	};
	EXPECT_EQ(check(), 1u) << "the first count differs from the 0 the deformer starts with";
	EXPECT_EQ(objects::DirtyMarks().at(0).flags, DIRTYFLAGS_DATA);
	// An unchanged falloff marks nothing on a second call.
	EXPECT_EQ(check(), 0u);
	SetFloat(node, falloffs::FALLOFF_RADIUS, 3.0);
	EXPECT_EQ(check(), 1u);
	EXPECT_EQ(check(), 0u);
	Matrix64 moved;
	moved.off = Vector64{5.0, 0.0, 0.0};
	// Only the deformer's position changes here.
	objects::SetLocalMatrix(node, moved);
	EXPECT_EQ(check(), 0u) << "a move is the host's own dirt";
}

TEST_F(Refinewarp, TheAngleIsEditableOnlyWhileTheLimitIsOn)
{
	scene::Node* node = Deformer();
	// The value handed over is zeroed storage of a GeData's size, never constructed.
	alignas(16) const unsigned char value[sizeof(GeData)] = {};
	const auto enabled = [&](Int32 id) {
		return Instance().GetDEnabling(scene::HandleOf<GeListNode>(node), OneLevelId(id).Id(),
									   *reinterpret_cast<const GeData*>(value), static_cast<DESCFLAGS_ENABLE>(0),
									   nullptr);
	};
	// With the limit off, ANGLE is the only one of the three ids disabled.
	EXPECT_FALSE(enabled(ANGLE));
	EXPECT_TRUE(enabled(SUBDIVISIONS));
	EXPECT_TRUE(enabled(BANNER));
	SetInt(node, ANGLE_LIMIT, 1);
	EXPECT_TRUE(enabled(ANGLE));
	// A null node answers false even for ANGLE with the limit on.
	EXPECT_FALSE(Instance().GetDEnabling(nullptr, OneLevelId(ANGLE).Id(), *reinterpret_cast<const GeData*>(value),
										 static_cast<DESCFLAGS_ENABLE>(0), nullptr));
}

TEST_F(Refinewarp, TheBannerOpensTheMakersPageOnlyWhenTheUserClicksIt)
{
	scene::Node* node = Deformer();
	alignas(16) const unsigned char value[sizeof(GeData)] = {};
	struct Case
	{
		Int32 id;
		Int32 flags;
		Int32 flagsAfter;
		std::vector<std::string> opened;
	};
	// BANNER always gets PARAM_SET added, and the page opens only with USERINTERACTION; another id
	// leaves the flags and the opened list as they were.
	for (const Case& c : {Case{BANNER,
							   DESCFLAGS_SET_USERINTERACTION,
							   DESCFLAGS_SET_USERINTERACTION | DESCFLAGS_SET_PARAM_SET,
							   {MAKER_PAGE}},
						  Case{BANNER, 0, DESCFLAGS_SET_PARAM_SET, {}},
						  Case{SUBDIVISIONS, DESCFLAGS_SET_USERINTERACTION, DESCFLAGS_SET_USERINTERACTION, {}}})
	{
		SCOPED_TRACE(c.id);
		// Only the addresses opened by this call are compared.
		const size_t before = hostui::OpenedUrls().size();
		DESCFLAGS_SET flags = static_cast<DESCFLAGS_SET>(c.flags);
		EXPECT_TRUE(Instance().SetDParameter(scene::HandleOf<GeListNode>(node), OneLevelId(c.id).Id(),
											 *reinterpret_cast<const GeData*>(value), flags));
		EXPECT_EQ(flags, c.flagsAfter);
		const std::vector<std::string> urls = hostui::OpenedUrls();
		EXPECT_EQ(std::vector<std::string>(urls.begin() + static_cast<long>(before), urls.end()), c.opened);
	}
}

TEST_F(Refinewarp, TheBannerParameterIsABitmapButtonOfTheNode)
{
	scene::Node* node = Deformer();
	alignas(16) unsigned char storage[sizeof(GeData)] = {};
	GeData& value = *reinterpret_cast<GeData*>(storage);
	DESCFLAGS_GET flags = static_cast<DESCFLAGS_GET>(0);
	HostTable table(14000);
	// For BANNER the value is filled and PARAM_GET reported.
	ASSERT_TRUE(Instance().GetDParameter(scene::HandleOf<GeListNode>(node), OneLevelId(BANNER).Id(), value, flags));
	EXPECT_EQ(flags, DESCFLAGS_GET_PARAM_GET);
	using GetCustom = CustomDataType* (*)(const GeData*, Int32);
	// The value's custom data, asked for with the bitmap button type through the host table, must
	// point back at this node and id.
	auto* button = reinterpret_cast<const BitmapButtonValue*>(
		reinterpret_cast<GetCustom>(table.Entry("GeDataFunctions", 24))(&value, BitmapButtonValue::TYPE));
	ASSERT_NE(button, nullptr);
	EXPECT_EQ(button->node, scene::HandleOf<BaseList2D>(node));
	EXPECT_EQ(button->id, BANNER);
	reinterpret_cast<void (*)(GeData*)>(table.Entry("GeDataFunctions", 0))(&value);

	DESCFLAGS_GET other = static_cast<DESCFLAGS_GET>(0);
	// ANGLE answers true but leaves the flags at 0.
	EXPECT_TRUE(Instance().GetDParameter(scene::HandleOf<GeListNode>(node), OneLevelId(ANGLE).Id(), value, other));
	EXPECT_EQ(other, 0);
}

TEST_F(Refinewarp, TheDescriptionIsReportedThroughTheFlagsWithTheFalloffsParameters)
{
	scene::Node* node = Deformer();
	Description* description = libraries::NewDescription();
	DESCFLAGS_DESC flags = static_cast<DESCFLAGS_DESC>(0);
	// The call answers false while the flags report 2 and the description holds the falloff's
	// parameters, such as FALLOFF_RADIUS.
	EXPECT_FALSE(Instance().GetDDescription(scene::HandleOf<GeListNode>(node), description, flags))
		<< "the answer stays false";
	EXPECT_EQ(static_cast<Int32>(flags), 2);
	const std::vector<Int32> elements = libraries::ElementIdsOf(description);
	EXPECT_NE(std::find(elements.begin(), elements.end(), falloffs::FALLOFF_RADIUS), elements.end());
	libraries::FreeDescription(description);
}

// ---- the banner request ----

class RefinewarpBanner : public Refinewarp
{
protected:
	// Answers message 27 for `id`; `width` is that of the bitmap handed over (which the host then frees), or -1.
	bool Ask(Int32 id, Int* width)
	{
		// The host's request as the deformer reads it: the id's record, then the bitmap it hands over.
		const OneLevelId level(id);
		// Laid out as the request is: the id record first, then the bitmap pointer, null until the
		// deformer hands one over.
		struct
		{
			decltype(OneLevelId::record) id;
			BaseBitmap* bitmap;
		} layout{level.record, nullptr};
		static_assert(sizeof(layout) == sizeof(DescriptionBitmapRequest));
		const bool answer =
			Instance().Message(scene::HandleOf<GeListNode>(Deformer()), MSG_DESCRIPTION_BITMAP, &layout);
		*width = -1;
		if (layout.bitmap != nullptr)
		{
			*width = bitmaps::ImageOf(layout.bitmap).width;
			HostTable table(14000);
			// The bitmap is released through the host's bitmap table once its width is read.
			reinterpret_cast<void (*)(BaseBitmap*)>(table.Entry("BaseBitmapFunctions", 1))(layout.bitmap);
		}
		return answer;
	}
};

TEST_F(RefinewarpBanner, OnlyTheBannerIdIsAnsweredWithTheBannerFile)
{
	Int width = 0;
	// BANNER is answered with a bitmap; ANGLE answers true with none.
	EXPECT_TRUE(Ask(BANNER, &width));
	EXPECT_EQ(width, 16) << "res/banner.psd is 16 x 4";
	EXPECT_TRUE(Ask(ANGLE, &width));
	EXPECT_EQ(width, -1) << "another id leaves the request's bitmap untouched";
	// A null request and another message type both answer true; only a null node answers false.
	EXPECT_TRUE(Instance().Message(scene::HandleOf<GeListNode>(Deformer()), MSG_DESCRIPTION_BITMAP, nullptr));
	EXPECT_TRUE(Instance().Message(scene::HandleOf<GeListNode>(Deformer()), 5, nullptr));
	EXPECT_FALSE(Instance().Message(nullptr, 5, nullptr));
}

TEST_F(RefinewarpBanner, WithoutTheBannerFileNothingIsHandedOver)
{
	// The same library in a folder whose res holds everything but the banner.
	const std::filesystem::path built(REFINEWARP_LIBRARY);
	// A per-process folder under the temporary directory, cleared first in case an earlier run
	// left it.
	const std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("refinewarp_nobanner_" + std::to_string(::getpid()));
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder / "res");
	std::filesystem::copy_file(built, folder / built.filename());
	// Only the strings and the icon are copied, so res lacks the banner.
	for (const char* file : {"strings.txt", "icon.tif"})
		std::filesystem::copy_file(built.parent_path() / "res" / file, folder / "res" / file);
	// The fixture's library, document and plane are released before the copy is opened in their
	// place.
	TearDown();
	library = Open((folder / built.filename()).string());
	ASSERT_NE(library, nullptr);
	document = scene::NewDocument();
	plane = Plane();
	Int width = 0;
	EXPECT_TRUE(Ask(BANNER, &width));
	// The request still answers true, with no bitmap.
	EXPECT_EQ(width, -1);
	TearDown();
	// The library object is destroyed before its folder is removed, and SetUp then gives the
	// fixture's own TearDown a library, document and plane to release.
	library = nullptr;
	std::filesystem::remove_all(folder);
	SetUp();
}

// ---- drawing and handles ----

// The handle methods, which the record does not hold (the host reaches them through the default drawing and handle
// dragging): called as virtuals of the deformer. ObjectData declares its virtuals alike in every generation, and
// NodeData has as many in each, so they lie in the same slots as in the stand-in's own build. (The library's class
// has no type information in this program, so the sanitizer's type check of the calls is left out.)
struct HandleCalls
{
	NodeData* data;

	// The data is reached as an ObjectData to call the handle methods the record does not carry.
	__attribute__((no_sanitize("vptr"))) Int32 GetHandleCount(BaseObject* op) const
	{
		return static_cast<ObjectData*>(data)->GetHandleCount(op);
	}
	__attribute__((no_sanitize("vptr"))) void GetHandle(BaseObject* op, Int32 index, HandleInfo& info) const
	{
		static_cast<ObjectData*>(data)->GetHandle(op, index, info);
	}
	__attribute__((no_sanitize("vptr"))) void SetHandle(BaseObject* op, Int32 index, const Vector64& position,
														const HandleInfo& info) const
	{
		static_cast<ObjectData*>(data)->SetHandle(op, index, position, info);
	}
	// Returning itself lets Handles(data)->GetHandleCount(op) read as a call through a pointer.
	const HandleCalls* operator->() const { return this; }
};

HandleCalls Handles(NodeData* data)
{
	return HandleCalls{data};
}

TEST_F(Refinewarp, TheFalloffDrawsOnlyWhenTheObjectDrawsItself)
{
	scene::Node* node = Deformer();
	SetFloat(node, falloffs::FALLOFF_RADIUS, 1.5);
	// Execute sets the falloff up before any drawing.
	ASSERT_EQ(Execute(scene::HandleOf<BaseDocument>(document)), EXECUTIONRESULT_OK);
	// The stand-in's falloff records a draw into any view; the object pass of the default drawing draws nothing.
	alignas(16) unsigned char viewStorage[16] = {};
	BaseDraw* view = reinterpret_cast<BaseDraw*>(viewStorage);
	// With mode word 2 at 0 the object pass answers OK and the falloff records no draw; at 1 it
	// answers SKIP and records one draw of the object pass.
	objects::SetModeWord(node, 2, 0);
	EXPECT_EQ(record.Draw(Data(), Op(node), DRAWPASS_OBJECT, view, nullptr), DRAWRESULT_OK);
	EXPECT_TRUE(falloffs::Draws().empty());
	objects::SetModeWord(node, 2, 1);
	EXPECT_EQ(record.Draw(Data(), Op(node), DRAWPASS_OBJECT, view, nullptr), DRAWRESULT_SKIP)
		<< "the object part of the default drawing";
	ASSERT_EQ(falloffs::Draws().size(), 1u);
	EXPECT_EQ(falloffs::Draws()[0].pass, DRAWPASS_OBJECT);
	EXPECT_EQ(Handles(Data())->GetHandleCount(Op(node)), 1) << "the sphere's radius";
}

// A falloff library of the test's own whose Alloc answers null, and which counts every other call.
struct CountingFalloffs
{
	static inline int calls = 0;
	// The header and 24 entry words make the 200 bytes the header announces.
	hld::HLDLibrary header{1, 200};
	void* entries[24] = {};

	CountingFalloffs()
	{
		calls = 0;
		// Library offsets count from the library's start, past the 8-byte header, so the entry at
		// offset 16 is entries[1].
		entries[(hld::LibFalloff::OFFSET_Alloc - 8) / 8] =
			reinterpret_cast<void*>(+[]() -> FalloffSampler* { return nullptr; });
		entries[(hld::LibFalloff::OFFSET_GetHandleCount - 8) / 8] =
			reinterpret_cast<void*>(+[](FalloffSampler*, const BaseContainer*) -> Int32 { return ++calls, 1; });
		entries[(hld::LibFalloff::OFFSET_GetHandle - 8) / 8] = reinterpret_cast<void*>(
			+[](FalloffSampler*, Int32, const BaseContainer*, HandleInfo*) -> ostrid::Bool { return ++calls, true; });
		entries[(hld::LibFalloff::OFFSET_SetHandle - 8) / 8] =
			reinterpret_cast<void*>(+[](FalloffSampler*, Int32, const Vector64*, BaseContainer*,
										const HandleInfo*) -> ostrid::Bool { return ++calls, true; });
		entries[(hld::LibFalloff::OFFSET_Draw - 8) / 8] =
			reinterpret_cast<void*>(+[](FalloffSampler*, BaseDraw*, BaseDrawHelp*, Int32,
										const BaseContainer*) -> Int32 { return ++calls, 1; });
	}
};
static_assert(sizeof(CountingFalloffs) == 200);

// Without a falloff the deformer cannot initialise, and the handle and drawing methods ask the library nothing (a
// null falloff would reach it).
TEST_F(Refinewarp, WithoutAFalloffNothingIsAskedOfTheLibrary)
{
	CountingFalloffs falloffs;
	libraries::Substitute(hld::LibFalloff::ID, &falloffs);
	std::string error;
	EXPECT_EQ(NewDeformer(&error), nullptr) << "Init answers false without a falloff";

	// The deformer as its allocation leaves it, before Init, on a node of its own.
	const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, REFINEWARP_ID);
	ASSERT_NE(registration, nullptr);
	NODEPLUGIN part{};
	// The generation was kept by the failed NewDeformer above.
	ASSERT_TRUE(nodes::NodePartOf(registration->record, *generation, &part));
	// The allocator makes the data without Init, so it holds no falloff.
	NodeData* data = part.allocator();
	ASSERT_NE(data, nullptr);
	scene::Node* node = objects::NewObject(REFINEWARP_ID);
	ASSERT_NE(node, nullptr);
	alignas(16) unsigned char viewStorage[16] = {};
	BaseDraw* view = reinterpret_cast<BaseDraw*>(viewStorage);
	HandleInfo info;
	// A position GetHandle must leave untouched.
	info.position = Vector64{7.0, 7.0, 7.0};
	EXPECT_EQ(Handles(data)->GetHandleCount(Op(node)), 0);
	Handles(data)->GetHandle(Op(node), 0, info);
	Handles(data)->SetHandle(Op(node), 0, Vector64{1.0, 2.0, 3.0}, info);
	EXPECT_EQ(record.Draw(data, Op(node), DRAWPASS_OBJECT, view, nullptr), DRAWRESULT_SKIP);
	EXPECT_EQ(record.Draw(data, Op(node), DRAWPASS_HANDLES, view, nullptr), DRAWRESULT_SKIP);
	EXPECT_EQ(info.position, (Vector64{7.0, 7.0, 7.0}));
	// No entry of the substituted library was reached.
	EXPECT_EQ(CountingFalloffs::calls, 0);
	// The data and node are released here, and the falloff library is reinstalled for later tests.
	part.destructor(data);
	scene::FreeNode(node);
	libraries::Reinstall(hld::LibFalloff::ID);
}

// Start, registration, the deformer's allocation with its falloff, and a pass with its point selection, converter and
// command, with each allocation failing in turn: nothing leaks or crashes.
class RefinewarpSweep : public Refinewarp
{
public:
	// Empty so that each round of the loop opens, starts and tears down the library itself.
	void SetUp() override {}
	void TearDown() override {}
};

TEST_F(RefinewarpSweep, EveryFailedAllocationOfStartTheDeformerAndItsPassIsSurvivedWithoutALeak)
{
	int swept = 0;
	// Round n fails the n-th allocation counted after the library is opened and the document and
	// plane are made, so Start, registration, the deformer and its pass are swept.
	for (Int n = 1;; ++n)
	{
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		LoadOptions options;
		options.apiVersion = 14000;
		std::string error;
		library = Library::Open(REFINEWARP_LIBRARY, options, &error);
		ASSERT_NE(library, nullptr) << error;
		document = scene::NewDocument();
		plane = Plane();
		ASSERT_NE(plane, nullptr);
		const Int before = memory::AllocationCount();
		memory::FailAllocation(n);
		containers::ValueRecord radius{containers::VALUE_FLOAT, 0, 0};
		const Float64 size = 1.5;
		std::memcpy(&radius.payload, &size, sizeof(size));
		// Each step runs only when the one before it succeeded.
		if (library->Start(&error) && NewDeformer(&error) != nullptr
			&& containers::SetValue(scene::DataOf(Deformer()), falloffs::FALLOFF_RADIUS, &radius))
		{
			if (Execute(scene::HandleOf<BaseDocument>(document)) == EXECUTIONRESULT_OK)
				record.ModifyObject(Data(), Op(Deformer()), scene::HandleOf<BaseDocument>(document), Op(plane),
									Matrix64{}, Matrix64{}, 0.0, 0, nullptr);
		}
		// Fewer than n allocations since `before` means the failure was never reached: each
		// allocation point has then failed once and the loop ends. E.g. a flow of 30 allocations
		// fails one in each of rounds 1 to 30, and round 31 stops with swept at 30.
		const bool reached = memory::AllocationCount() - before >= n;
		// Failing is turned off before TearDown so its own allocations succeed.
		memory::FailAllocation(0);
		// The base TearDown runs each round's leak check and trap report; the members are cleared
		// after it because it leaves them set.
		Refinewarp::TearDown();
		library = nullptr;
		document = nullptr;
		plane = nullptr;
		if (!reached)
			break;
		++swept;
	}
	// At least 11 allocation points must have been failed.
	EXPECT_GT(swept, 10);
}

} // namespace
