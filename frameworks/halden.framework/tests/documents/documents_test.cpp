// Object and scene-hook records, the object defaults reached through them, and documents with their settings and
// commands, against the stand-in.
#include "descriptions.h"
#include "hld_basebitmap.h"
#include "hld_basedocument.h"
#include "hld_library.h"
#include "hld_objectplugin.h"
#include "hld_scenehookplugin.h"

#include "registrationtest.h"
#include "bitmaps.h"
#include "libraries.h"
#include "memory.h"
#include "registry.h"
#include "scene.h"
#include "documents.h"
#include "drawing.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;

// Fixture for every test here: standin::documents::Reset runs after the base SetUp and again
// before the base TearDown, so commands, undo steps and evaluations recorded by one test are never
// seen by the next.
class DocumentsTest : public RegistrationTest
{
protected:
	void SetUp() override
	{
		RegistrationTest::SetUp();
		standin::documents::Reset();
	}
	void TearDown() override
	{
		standin::documents::Reset();
		RegistrationTest::TearDown();
	}
};

// Source location handed to every node allocation these tests make; it names only this file and
// carries no function.
const SourceLocation PROBE_LOCATION{"documents_test.cpp", 1, nullptr};

// Allocator in the shape the records store, so the same instantiation serves RegisterObjectPlugin,
// RegisterSceneHookPlugin and FillObjectPlugin alike.
template <typename T>
NodeData* AllocateNode()
{
	return NewNodeData<T>(PROBE_LOCATION);
}

// Reads the pointer stored `offset` bytes into a registration record, the way the host reads the
// record's function entries.
const void* EntryAt(const void* record, size_t offset)
{
	const void* entry;
	// memcpy rather than a pointer cast, because the offset need not be aligned for a pointer and
	// the record is plain bytes; a cast and dereference could break on alignment or aliasing.
	std::memcpy(&entry, static_cast<const unsigned char*>(record) + offset, sizeof(entry));
	return entry;
}

// Handles as the tests declare them: three at fixed places, the middle one of type INVALID when asked.
class HandleProbe : public ObjectData
{
public:
	// Indices GetHandle was called with, so a test can show that a path never asked for a handle.
	static inline std::vector<Int32> asked;
	static inline std::vector<std::string> calls;

	// A fixed count of three, so any path that asks for handles at all leaves a trace in `asked`.
	Int32 GetHandleCount(BaseObject*) override { return 3; }
	void GetHandle(BaseObject*, Int32 index, HandleInfo& info) override
	{
		asked.push_back(index);
		// Position x equals the index: handle 2 lies at (2, 0, 0).
		info.position = Vector64{Float64(index), 0.0, 0.0};
	}
	void GetDimension(BaseObject*, Vector64*, Vector64*) override { calls.emplace_back("GetDimension"); }
	DRAWRESULT DrawShadow(BaseObject*, BaseDraw*, BaseDrawHelp*) override
	{
		calls.emplace_back("DrawShadow");
		return DRAWRESULT_OK;
	}
	// AddToExecution goes through Called, which records the name and answers true.
	Bool AddToExecution(BaseObject*, PriorityList*) override { return Called("AddToExecution"); }
	EXECUTIONRESULT Execute(BaseObject*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS) override
	{
		calls.emplace_back("Execute");
		return EXECUTIONRESULT_OK;
	}
	void GetModelingAxis(BaseObject*, BaseDocument*, Matrix64&) override { calls.emplace_back("GetModelingAxis"); }
	BaseObject* GetVirtualObjects(BaseObject*, HierarchyHelp*) override
	{
		calls.emplace_back("GetVirtualObjects");
		return nullptr;
	}
	void CheckDirty(BaseObject*, BaseDocument*) override { calls.emplace_back("CheckDirty"); }

private:
	// Records the method name and answers true, for the overrides whose answer the tests do not
	// inspect.
	static Bool Called(const char* method)
	{
		calls.emplace_back(method);
		return true;
	}
};

// Registers one object per case and checks which of the four optional entries the info value
// filled; the offsets match those EachObjectEntryReachesItsMethod ties to methods (0x160
// GetVirtualObjects, 0x170 CheckDirty).
TEST_F(DocumentsTest, ObjectEntriesDependOnTheInfoBits)
{
	struct Case
	{
		Int32 info;
		bool generator, modifier, contour, particles;
	} cases[] = {
		{12, true, false, false, false},
		{0x801, false, true, false, false},
		{0x80, false, false, true, false},
		{0x20, false, false, false, true},
		{0, false, false, false, false},
	};
	// Each case takes the next id, since the host keeps every registration and an id cannot be
	// registered twice.
	Int32 id = 1000200;
	for (const Case& c : cases)
	{
		ASSERT_TRUE(RegisterObjectPlugin(id, String("probe"), c.info, &AllocateNode<HandleProbe>, String(), nullptr, 0));
		const auto* registration = standin::registry::Find(PLUGINTYPE_OBJECT, id++);
		ASSERT_NE(registration, nullptr);
		// The host record is 576 bytes whatever the info value; only its layout is checked below.
		ASSERT_EQ(registration->record.size(), 576u);
		const unsigned char* bytes = registration->record.data();
		// 0x160, 0x168, 0x178 and 0x180 are set or left null according to the case's info value
		// alone.
		EXPECT_EQ(EntryAt(bytes, 0x160) != nullptr, c.generator) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x168) != nullptr, c.modifier) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x178) != nullptr, c.contour) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x180) != nullptr, c.particles) << c.info;
		// These nine entries are filled for every info value, 0 included.
		for (size_t offset : {0x148, 0x150, 0x158, 0x170, 0x188, 0x190, 0x198, 0x1a0, 0x1a8})
			EXPECT_NE(EntryAt(bytes, offset), nullptr) << "entry at 0x" << std::hex << offset;
		// Everything from 0x1b0 to the end of the 576 bytes lies past the last entry and must stay
		// zero.
		for (size_t offset = 0x1b0; offset < 576; ++offset)
			ASSERT_EQ(bytes[offset], 0) << "byte 0x" << std::hex << offset;
	}
}

// Each way an object registration fails: its description (the library missing, or too short to hold the entry that
// registers it) or the host (refusing registrations, or holding the id already). The description goes first, so the
// host never holds a class whose description it lacks; without a description name none is asked for.
class ObjectRegistrationTest : public DocumentsTest
{
protected:
	// Clears the cached description library so each test, and each case below, looks the library
	// up again and meets whatever fault the case arranged.
	void SetUp() override
	{
		DocumentsTest::SetUp();
		hld::LibDescription::cache.store(nullptr);
	}
	void TearDown() override
	{
		// Undoes every fault a case may have left, in case a test stops before its own cleanup.
		standin::registry::AnswerMissing(hld::LibDescription::ID, REGISTRYTYPE_LIBRARY, false);
		standin::libraries::RestoreSize(hld::LibDescription::ID);
		standin::registry::RefuseRegistrations(false);
		hld::LibDescription::cache.store(nullptr);
		DocumentsTest::TearDown();
	}
};

TEST_F(ObjectRegistrationTest, FailsWithItsDescriptionOrTheHostsRefusal)
{
	const Int32 description = hld::LibDescription::ID;
	struct Case
	{
		const char* way;
		// Gets the case's id, so the "id taken" case can register another plugin under that same
		// id first.
		std::function<void(Int32 id)> arrange;
		const char* descriptionName;
		bool registered;
		bool describedAs;
	} cases[] = {
		{"registered", [](Int32) {}, "Oprobe", true, true},
		{"description library missing",
		 [&](Int32) { standin::registry::AnswerMissing(description, REGISTRYTYPE_LIBRARY, true); }, "Oprobe", false,
		 false},
		// The library's header is 8 bytes and its Register entry lies at 8: 15 bytes cannot hold it.
		{"description library too short", [&](Int32) { standin::libraries::SetStatedSize(description, 15); },
		 "Oprobe", false, false},
		{"host refuses", [](Int32) { standin::registry::RefuseRegistrations(true); }, "Oprobe", false, true},
		{"id taken",
		 [](Int32 id) { ASSERT_TRUE(RegisterNodePlugin(id, String("other"), 0, nullptr, nullptr, 0, nullptr)); },
		 "Oprobe", false, true},
		{"no description name, library missing",
		 [&](Int32) { standin::registry::AnswerMissing(description, REGISTRYTYPE_LIBRARY, true); }, "", true, false},
	};
	Int32 id = 1000300;
	for (const Case& c : cases)
	{
		// The id is advanced before `arrange`, so the arrangement and the registration use the
		// same fresh id.
		++id;
		c.arrange(id);
		const Bool answer = RegisterObjectPlugin(id, String("probe"), OBJECTINFO_GENERATOR, &AllocateNode<HandleProbe>,
												 String(c.descriptionName), nullptr, 0);
		// Faults are lifted right after the call, before any check can stop the loop, so a failing
		// case cannot spill into the next.
		standin::registry::AnswerMissing(description, REGISTRYTYPE_LIBRARY, false);
		standin::libraries::RestoreSize(description);
		standin::registry::RefuseRegistrations(false);
		// Dropping the cache makes the next case resolve the library anew; otherwise a library
		// found earlier would mask "missing" or "too short".
		hld::LibDescription::cache.store(nullptr);

		EXPECT_EQ(answer, c.registered) << c.way;
		EXPECT_EQ(standin::registry::Find(PLUGINTYPE_OBJECT, id) != nullptr, c.registered) << c.way;
		// RegisteredDescription gives "Oprobe" only where the description library accepted it; in
		// "host refuses" and "id taken" that happened before the host said no.
		EXPECT_EQ(standin::libraries::RegisteredDescription(id), c.describedAs ? "Oprobe" : "") << c.way;
	}
}

// The record carries the icon twice, at 0x58 and 0x140; the host keeps its own copy in both. Without an icon (a file
// that did not load) the object registers all the same.
TEST_F(ObjectRegistrationTest, TheIconGoesInBothPlacesAndAMissingOneDoesNotStopTheRegistration)
{
	// A 2 by 1 bitmap, so the host's copy can be recognised by its width.
	BaseBitmap* icon = BaseBitmap::Alloc();
	ASSERT_NE(icon, nullptr);
	ASSERT_EQ(icon->Init(2, 1), IMAGERESULT_OK);
	ASSERT_TRUE(RegisterObjectPlugin(1000320, String("probe"), 0, &AllocateNode<HandleProbe>, String(), icon, 0));
	// The caller's bitmap is freed before anything is read, so the width check below can only
	// succeed through the host's own copy.
	BaseBitmap::Free(icon);
	ASSERT_TRUE(RegisterObjectPlugin(1000321, String("probe"), 0, &AllocateNode<HandleProbe>, String(), nullptr, 0));

	const auto* withIcon = standin::registry::Find(PLUGINTYPE_OBJECT, 1000320);
	const auto* without = standin::registry::Find(PLUGINTYPE_OBJECT, 1000321);
	ASSERT_TRUE(withIcon != nullptr && without != nullptr);
	// The entry at 0x58 is the host's bitmap, not the pointer that was passed in.
	const void* kept = EntryAt(withIcon->record.data(), 0x58);
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(EntryAt(withIcon->record.data(), 0x140), kept);
	EXPECT_EQ(standin::bitmaps::ImageOf(static_cast<const BaseBitmap*>(kept)).width, 2) << "the host's own copy";
	EXPECT_EQ(EntryAt(without->record.data(), 0x58), nullptr);
	EXPECT_EQ(EntryAt(without->record.data(), 0x140), nullptr);
}

TEST_F(DocumentsTest, FillObjectPluginLeavesCheckDirtyAndTheInfoEntries)
{
	// A made-up pointer, only stored and compared, never dereferenced.
	auto* icon = reinterpret_cast<BaseBitmap*>(0x4560);
	OBJECTPLUGIN record{};
	// Even with every info bit set, FillObjectPlugin stores the icon in both places but fills none
	// of the optional entries nor CheckDirty; the later tests set those by hand.
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0xff, 3, icon);
	EXPECT_EQ(EntryAt(&record, 0x140), icon);
	EXPECT_EQ(EntryAt(&record, 0x58), icon);
	for (size_t offset : {0x160, 0x168, 0x170, 0x178, 0x180})
		EXPECT_EQ(EntryAt(&record, offset), nullptr) << "entry at 0x" << std::hex << offset;
}

// Calls the entry at `offset` as the host would, with null or zero arguments.
template <typename R, typename... P>
R CallEntry(const void* record, size_t offset, NodeData* data, P... arguments)
{
	// Entry type built from the record's convention: the NodeData first, then the method's own
	// arguments.
	R (*function)(NodeData*, P...);
	const void* entry = EntryAt(record, offset);
	// An object pointer cannot be cast to a function pointer portably, so the bytes are copied
	// instead.
	std::memcpy(&function, &entry, sizeof(function));
	// Where a parameter is a reference (Matrix64&, const Vector64&), the caller names P
	// explicitly; deduction would pass by value and the call would not match the entry's real
	// signature.
	return function(data, arguments...);
}

TEST_F(DocumentsTest, EachObjectEntryReachesItsMethod)
{
	OBJECTPLUGIN record{};
	// Zero info and no icon, so only the entries FillObjectPlugin always fills are present.
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0, 0, nullptr);
	// FillObjectPlugin leaves CheckDirty and GetVirtualObjects null, so they are set here through
	// MethodStub to give those rows an entry to call.
	record.CheckDirty = &hld::MethodStub<&ObjectData::CheckDirty>::Call;
	record.GetVirtualObjects = &hld::MethodStub<&ObjectData::GetVirtualObjects>::Call;
	// The record's allocator makes the HandleProbe that every entry dispatches to; its destructor
	// frees it at the end.
	NodeData* probe = record.node.allocator();
	ASSERT_NE(probe, nullptr);
	// GetModelingAxis fills a Matrix64 through a reference, so a real one has to exist.
	Matrix64 axis;
	struct Row
	{
		size_t offset;
		const char* method;
		std::function<void()> call;
	} rows[] = {
		{0x148, "GetDimension",
		 [&] { CallEntry<void>(&record, 0x148, probe, (BaseObject*)nullptr, (Vector64*)nullptr, (Vector64*)nullptr); }},
		{0x160, "GetVirtualObjects",
		 [&] { CallEntry<BaseObject*>(&record, 0x160, probe, (BaseObject*)nullptr, (HierarchyHelp*)nullptr); }},
		{0x170, "CheckDirty",
		 [&] { CallEntry<void>(&record, 0x170, probe, (BaseObject*)nullptr, (BaseDocument*)nullptr); }},
		{0x188, "AddToExecution",
		 [&] { CallEntry<Bool>(&record, 0x188, probe, (BaseObject*)nullptr, (PriorityList*)nullptr); }},
		{0x190, "Execute",
		 [&] {
			 CallEntry<EXECUTIONRESULT>(&record, 0x190, probe, (BaseObject*)nullptr, (BaseDocument*)nullptr,
										(BaseThread*)nullptr, Int32(0), static_cast<EXECUTIONFLAGS>(0));
		 }},
		{0x198, "GetModelingAxis",
		 [&] {
			 // Template arguments spelled out so that `axis` goes by reference, as the entry
			 // expects.
			 CallEntry<void, BaseObject*, BaseDocument*, Matrix64&>(&record, 0x198, probe, nullptr, nullptr, axis);
		 }},
		// DrawShadow (slot 19) lies last, after MoveHandle (slot 21).
		{0x1a8, "DrawShadow",
		 [&] {
			 CallEntry<DRAWRESULT>(&record, 0x1a8, probe, (BaseObject*)nullptr, (BaseDraw*)nullptr,
								   (BaseDrawHelp*)nullptr);
		 }},
	};
	for (const Row& row : rows)
	{
		// Cleared before each row, so exactly the one method name proves that the entry reached
		// that method and no other.
		HandleProbe::calls.clear();
		row.call();
		EXPECT_EQ(HandleProbe::calls, std::vector<std::string>{row.method}) << "entry at 0x" << std::hex << row.offset;
	}
	// The probe made by the allocator goes back through the same record's destructor.
	record.node.destructor(probe);
}

TEST_F(DocumentsTest, MoveHandleMovesNothingWithoutAnUndoCopyOrItsNodeData)
{
	OBJECTPLUGIN record{};
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0, 0, nullptr);
	NodeData* probe = record.node.allocator();
	// A plain scene node with no NodeData attached: the undo copy exists but has no handles to
	// give.
	standin::scene::Node* plain = standin::scene::NewNode(5100, standin::scene::NodeKind::Object);
	HandleProbe::asked.clear();
	const Vector64 mouse;
	// First no undo copy at all, then one without NodeData; MoveHandle at 0x1a0 must answer false
	// both times.
	for (BaseObject* undo : {static_cast<BaseObject*>(nullptr), standin::scene::HandleOf<BaseObject>(plain)})
		EXPECT_FALSE((CallEntry<Bool, BaseObject*, BaseObject*, const Vector64&, Int32, QUALIFIER, BaseDraw*>(
			&record, 0x1a0, probe, nullptr, undo, mouse, 0, QUALIFIER_NONE, nullptr)));
	// Neither failing call got as far as asking for a handle.
	EXPECT_TRUE(HandleProbe::asked.empty());
	standin::scene::FreeNode(plain);
	record.node.destructor(probe);
}

TEST_F(DocumentsTest, TheDefaultDrawSkipsOutsideTheHandlePass)
{
	OBJECTPLUGIN record{};
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0, 0, nullptr);
	NodeData* probe = record.node.allocator();
	HandleProbe::asked.clear();
	// Every pass other than DRAWPASS_HANDLES: the default Draw at 0x150 skips without touching
	// handles.
	for (DRAWPASS pass : {DRAWPASS_OBJECT, DRAWPASS_BOX, DRAWPASS_HIGHLIGHTS})
		EXPECT_EQ((CallEntry<DRAWRESULT>(&record, 0x150, probe, (BaseObject*)nullptr, pass, (BaseDraw*)nullptr,
										 (BaseDrawHelp*)nullptr)),
				  DRAWRESULT_SKIP);
	// Skipping happens before any handle is requested, so `asked` stays empty.
	EXPECT_TRUE(HandleProbe::asked.empty());
	record.node.destructor(probe);
}

// Every scene-hook method answers the opposite of its default and says it ran.
class HookProbe : public SceneHookData
{
public:
	static inline std::vector<std::string> calls;

	Bool InitSceneHook(BaseSceneHook*, BaseDocument*, BaseThread*) override { return Called("InitSceneHook"); }
	void FreeSceneHook(BaseSceneHook*, BaseDocument*) override { Called("FreeSceneHook"); }
	EXECUTIONRESULT Execute(BaseSceneHook*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS) override
	{
		Called("Execute");
		// 7 is no default answer, so a match proves the entry passes Execute's result through
		// unchanged.
		return static_cast<EXECUTIONRESULT>(7);
	}
	Bool AddToExecution(BaseSceneHook*, PriorityList*) override { return Called("AddToExecution"); }
	Bool MouseInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&) override
	{
		return Called("MouseInput");
	}
	Bool KeyboardInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer&) override
	{
		return Called("KeyboardInput");
	}
	Bool GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float, Float, BaseContainer&) override
	{
		return Called("GetCursorInfo");
	}
	Bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*, SCENEHOOKDRAW) override
	{
		Called("Draw");
		// Draw answers false, the opposite of the true that
		// SceneHookDefaultsDrawAndTakeNoPartInExecution expects from the default.
		return false;
	}
	Bool DisplayControl(BaseDocument*, BaseObject*, BaseObject*, BaseDraw*, BaseDrawHelp*,
						ControlDisplayStruct&) override
	{
		return Called("DisplayControl");
	}
	Bool InitDisplayControl(BaseSceneHook*, BaseDocument*, BaseDraw*, const AtomArray*) override
	{
		return Called("InitDisplayControl");
	}
	void FreeDisplayControl() override { Called("FreeDisplayControl"); }

private:
	static Bool Called(const char* method)
	{
		calls.emplace_back(method);
		return true;
	}
};

TEST_F(DocumentsTest, SceneHookRecordHoldsThePriorityAndElevenEntries)
{
	// The record carries no icon; 4000 is the priority checked at 0x140.
	ASSERT_TRUE(RegisterSceneHookPlugin(1000210, String("hook"), 0, &AllocateNode<HookProbe>, 4000, 1));
	const auto* registration = standin::registry::Find(PLUGINTYPE_SCENEHOOK, 1000210);
	ASSERT_NE(registration, nullptr);
	ASSERT_EQ(registration->record.size(), 576u);
	const unsigned char* bytes = registration->record.data();
	Int32 priority;
	// The priority is a 4-byte Int32 at 0x140, where an object record keeps its second icon
	// pointer.
	std::memcpy(&priority, bytes + 0x140, 4);
	EXPECT_EQ(priority, 4000);
	EXPECT_EQ(EntryAt(bytes, 0x58), nullptr) << "no icon";
	// The eleven entries run from 0x148 to 0x198; from 0x1a0 on, the record stays zero.
	for (size_t offset = 0x1a0; offset < 576; ++offset)
		ASSERT_EQ(bytes[offset], 0) << "byte 0x" << std::hex << offset;
}

TEST_F(DocumentsTest, EachSceneHookEntryReachesItsMethod)
{
	ASSERT_TRUE(RegisterSceneHookPlugin(1000211, String("hook"), 0, &AllocateNode<HookProbe>, 0, 0));
	const unsigned char* bytes = standin::registry::Find(PLUGINTYPE_SCENEHOOK, 1000211)->record.data();
	// A scene-hook record starts with a NODEPLUGIN, so its allocator and destructor are read from
	// the start of the bytes.
	NodeData* hook = reinterpret_cast<const NODEPLUGIN*>(bytes)->allocator();
	ASSERT_NE(hook, nullptr);
	BaseContainer message;
	// Zeroed, aligned storage that serves as the ControlDisplayStruct reference; the entry only
	// passes it on, so no constructor is needed.
	alignas(8) unsigned char control[64] = {};
	auto& display = *reinterpret_cast<ControlDisplayStruct*>(control);
	using H = BaseSceneHook*;
	using D = BaseDocument*;
	using V = BaseDraw*;
	using T = BaseThread*;
	using O = BaseObject*;
	using P = BaseDrawHelp*;
	struct Row
	{
		size_t offset;
		const char* method;
		std::function<Int32()> call; // the answer, widened
	} rows[] = {
		{0x148, "MouseInput",
		 [&] {
			 return Int32(CallEntry<Bool, H, D, V, EditorWindow*, const BaseContainer&>(bytes, 0x148, hook, nullptr,
																						   nullptr, nullptr, nullptr,
																						   message));
		 }},
		{0x150, "GetCursorInfo",
		 [&] {
			 return Int32(CallEntry<Bool, H, D, V, Float, Float, BaseContainer&>(bytes, 0x150, hook, nullptr, nullptr,
																				  nullptr, 1.0, 2.0, message));
		 }},
		{0x158, "Draw",
		 [&] {
			 return Int32(CallEntry<Bool, H, D, V, P, T, SCENEHOOKDRAW>(bytes, 0x158, hook, nullptr, nullptr, nullptr,
																		 nullptr, nullptr,
																		 static_cast<SCENEHOOKDRAW>(0)));
		 }},
		{0x160, "AddToExecution",
		 [&] { return Int32(CallEntry<Bool, H, PriorityList*>(bytes, 0x160, hook, nullptr, nullptr)); }},
		{0x168, "InitSceneHook",
		 [&] { return Int32(CallEntry<Bool, H, D, T>(bytes, 0x168, hook, nullptr, nullptr, nullptr)); }},
		{0x170, "FreeSceneHook",
		 [&] {
			 CallEntry<void, H, D>(bytes, 0x170, hook, nullptr, nullptr);
			 // A void method has no answer; -1 marks it, and `answers` expects -1 for both void
			 // entries.
			 return Int32(-1);
		 }},
		{0x178, "Execute",
		 [&] {
			 return Int32(CallEntry<EXECUTIONRESULT, H, D, T, Int32, EXECUTIONFLAGS>(
				 bytes, 0x178, hook, nullptr, nullptr, nullptr, 0, static_cast<EXECUTIONFLAGS>(0)));
		 }},
		{0x180, "KeyboardInput",
		 [&] {
			 return Int32(CallEntry<Bool, H, D, V, EditorWindow*, const BaseContainer&>(bytes, 0x180, hook, nullptr,
																						   nullptr, nullptr, nullptr,
																						   message));
		 }},
		{0x188, "InitDisplayControl",
		 [&] {
			 return Int32(
				 CallEntry<Bool, H, D, V, const AtomArray*>(bytes, 0x188, hook, nullptr, nullptr, nullptr, nullptr));
		 }},
		{0x190, "FreeDisplayControl",
		 [&] {
			 CallEntry<void>(bytes, 0x190, hook);
			 return Int32(-1);
		 }},
		{0x198, "DisplayControl",
		 [&] {
			 return Int32(CallEntry<Bool, D, O, O, V, P, ControlDisplayStruct&>(bytes, 0x198, hook, nullptr, nullptr,
																				 nullptr, nullptr, nullptr, display));
		 }},
	};
	// Expected answers where they differ from true (widened to 1): Draw gives false, Execute 7,
	// and the void entries their -1 marker.
	const std::map<std::string, Int32> answers{{"Draw", 0}, {"Execute", 7}, {"FreeSceneHook", -1},
											   {"FreeDisplayControl", -1}};
	for (const Row& row : rows)
	{
		HookProbe::calls.clear();
		const Int32 answer = row.call();
		EXPECT_EQ(HookProbe::calls, std::vector<std::string>{row.method}) << "entry at 0x" << std::hex << row.offset;
		const auto expected = answers.find(row.method);
		// Each Bool or enum result must reach the caller as HookProbe returned it, so an entry
		// that replaced the answer with a default would fail here.
		EXPECT_EQ(answer, expected != answers.end() ? expected->second : 1) << row.method << " passed its answer on";
	}
	reinterpret_cast<const NODEPLUGIN*>(bytes)->destructor(hook);
}

TEST_F(DocumentsTest, SceneHookDefaultsDrawAndTakeNoPartInExecution)
{
	// The base SceneHookData, made directly, so the checks read its default answers rather than
	// any override.
	NodeData* node = AllocateNode<SceneHookData>();
	ASSERT_NE(node, nullptr);
	auto* hook = static_cast<SceneHookData*>(node);
	EXPECT_TRUE(hook->Draw(nullptr, nullptr, nullptr, nullptr, nullptr, static_cast<SCENEHOOKDRAW>(0)));
	EXPECT_FALSE(hook->AddToExecution(nullptr, nullptr));
	EXPECT_FALSE(hook->InitSceneHook(nullptr, nullptr, nullptr));
	// Destroyed by hand and released through hostif::System::Free, because no record's destructor
	// entry is at hand here.
	hook->~SceneHookData();
	hostif::System::Free(node);
}

// Handles as a test lays them out; records the indices GetHandle is asked for and what SetHandle receives.
class HandleSet : public ObjectData
{
public:
	// Set by each test before use; HandleTest::SetUp empties all three so nothing carries from one
	// test to another.
	static inline std::vector<HandleInfo> handles;
	static inline std::vector<Int32> asked;
	static inline std::vector<std::pair<Int32, Vector64>> moved;

	Int32 GetHandleCount(BaseObject*) override { return static_cast<Int32>(handles.size()); }
	void GetHandle(BaseObject*, Int32 index, HandleInfo& info) override
	{
		asked.push_back(index);
		// An index outside `handles` leaves `info` as the caller passed it.
		if (index >= 0 && static_cast<size_t>(index) < handles.size())
			info = handles[static_cast<size_t>(index)];
	}
	void SetHandle(BaseObject*, Int32 index, Vector64 position, const HandleInfo&) override
	{
		moved.emplace_back(index, position);
	}
};

// A handle at (x, y, 0) of the given type, LINEAR unless stated.
HandleInfo HandleAt(Float64 x, Float64 y = 0.0, HANDLECONSTRAINTTYPE type = HANDLECONSTRAINTTYPE_LINEAR)
{
	HandleInfo info;
	info.position = Vector64{x, y, 0.0};
	info.type = type;
	return info;
}

// One HandleSet instance made through its record, destroyed before the leak check.
class HandleTest : public DocumentsTest
{
protected:
	// Clears HandleSet's statics before the record's allocator makes the one instance every test
	// here uses through `_data`.
	void SetUp() override
	{
		DocumentsTest::SetUp();
		HandleSet::handles.clear();
		HandleSet::asked.clear();
		HandleSet::moved.clear();
		FillObjectPlugin(&_record, &AllocateNode<HandleSet>, 0, 0, nullptr);
		_data = static_cast<ObjectData*>(_record.node.allocator());
		ASSERT_NE(_data, nullptr);
	}
	void TearDown() override
	{
		// A test body may have installed a PatchedTable that no longer exists, so the host's own
		// table is put back before the destructor and the frees call through it.
		hld::InitOS(_host.Get());
		if (_data != nullptr)
			_record.node.destructor(_data);
		for (BaseObject* object : _objects)
		{
			// The objects were made through BaseObjectFunctions::Alloc and are released as
			// BaseList2D nodes.
			auto* node = reinterpret_cast<BaseList2D*>(object);
			BaseList2D::Free(node);
		}
		DocumentsTest::TearDown();
	}

	// A loose object placed at `offset`.
	BaseObject* ObjectAt(const Vector64& offset)
	{
		// Loose: never inserted into a document, so TearDown has to free it itself.
		BaseObject* object = hld::BaseObjectFunctions::Alloc(5100);
		Matrix64 m;
		m.off = offset;
		hld::BaseObjectFunctions::SetMg(object, &m);
		_objects.push_back(object);
		return object;
	}

	OBJECTPLUGIN _record{};
	ObjectData* _data = nullptr;
	std::vector<BaseObject*> _objects;
};

// Handle index that GetHighlightHandle reports once HighlightedHandle is patched in; -1 stands for
// none.
Int32 g_highlighted = -1;

Int32 HighlightedHandle(BaseObject*, BaseDraw*)
{
	return g_highlighted;
}

// The colour's id in x, so that the drawing says which colour the pen took.
Vector64* ViewColorById(Vector64* result, Int32 id, Bool)
{
	*result = Vector64{Float64(id), 0.0, 0.0};
	return result;
}

// Turns recorded drawing calls into short lines: the pen's colour id, the handle's x with its kind
// and flags, or the matrix's first element.
std::vector<std::string> Describe(const std::vector<standin::drawing::Call>& calls)
{
	std::vector<std::string> lines;
	for (const standin::drawing::Call& call : calls)
		switch (call.kind)
		{
			case standin::drawing::CallKind::SET_PEN:
				lines.push_back("pen " + std::to_string(Int32(call.point.x)));
				break;
			case standin::drawing::CallKind::DRAW_HANDLE:
				lines.push_back("handle " + std::to_string(Int32(call.point.x)) + " kind " + std::to_string(call.value)
								+ " flags " + std::to_string(call.flags));
				break;
			case standin::drawing::CallKind::SET_MATRIX:
				lines.push_back("matrix at " + std::to_string(Int32(call.matrix[0])));
				break;
			default:
				lines.push_back("other");
				break;
		}
	return lines;
}

TEST_F(HandleTest, DrawPaintsTheHighlightedHandleAloneInTheSecondPass)
{
	// Patches two host entries so the highlighted index and the pen colours come from this test;
	// the patched table lasts to the end of the body.
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, BaseObjectFunctions, GetHighlightHandle, &HighlightedHandle);
	PATCH_ENTRY(patched, GeneralFunctions, GetViewColor, &ViewColorById);
	hld::InitOS(patched.Get());
	const std::vector<HandleInfo> three{HandleAt(1), HandleAt(2), HandleAt(3)};
	const std::vector<HandleInfo> middleInvalid{HandleAt(1), HandleAt(2, 0, HANDLECONSTRAINTTYPE_INVALID), HandleAt(3)};
	struct Case
	{
		const char* name;
		std::vector<HandleInfo> handles;
		Int32 highlighted;
		std::vector<Int32> asked;
		std::vector<std::string> drawn;
	} cases[] = {
		{"none highlighted", three, -1, {0, 1, 2},
		 {"matrix at 9", "pen 91", "handle 1 kind 3 flags 0", "handle 2 kind 3 flags 0", "handle 3 kind 3 flags 0",
		  "pen 47"}},
		{"middle highlighted", three, 1, {0, 2, 1},
		 {"matrix at 9", "pen 91", "handle 1 kind 3 flags 0", "handle 3 kind 3 flags 0", "pen 47",
		  "handle 2 kind 3 flags 0"}},
		{"first highlighted", three, 0, {1, 2, 0},
		 {"matrix at 9", "pen 91", "handle 2 kind 3 flags 0", "handle 3 kind 3 flags 0", "pen 47",
		  "handle 1 kind 3 flags 0"}},
		{"invalid handle highlighted", middleInvalid, 1, {0, 2, 1},
		 {"matrix at 9", "pen 91", "handle 1 kind 3 flags 0", "handle 3 kind 3 flags 0", "pen 47"}},
	};
	// Its first element is 9, which is what shows up as "matrix at 9" in every drawing.
	standin::drawing::Matrix global{9, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
	for (const Case& c : cases)
	{
		HandleSet::handles = c.handles;
		HandleSet::asked.clear();
		// Trace for the middle case: handles 0 and 2 are asked and drawn with pen 91, then pen 47
		// is set and handle 1 is asked and drawn last.
		g_highlighted = c.highlighted;
		standin::drawing::View view;
		standin::drawing::DrawHelp help(global);
		// With "invalid handle highlighted", handle 1 is still asked and pen 47 still set, but an
		// INVALID handle is not drawn.
		EXPECT_EQ(_data->Draw(nullptr, DRAWPASS_HANDLES, view.Draw(), help.Get()), DRAWRESULT_OK) << c.name;
		EXPECT_EQ(HandleSet::asked, c.asked) << c.name;
		EXPECT_EQ(Describe(view.Calls()), c.drawn) << c.name;
	}

	HandleSet::handles.clear();
	HandleSet::asked.clear();
	standin::drawing::View view;
	standin::drawing::DrawHelp help(global);
	// With no handles, Draw skips before setting the matrix or pen and before asking for any
	// handle.
	EXPECT_EQ(_data->Draw(nullptr, DRAWPASS_HANDLES, view.Draw(), help.Get()), DRAWRESULT_SKIP) << "no handles";
	EXPECT_TRUE(view.Calls().empty());
	EXPECT_TRUE(HandleSet::asked.empty());
}

TEST_F(HandleTest, DetectHandleHonoursItsKeyModifiers)
{
	// Handle 3 (INVALID) lies exactly under the cursor between 1 and 2, and is never hit.
	HandleSet::handles = {HandleAt(0), HandleAt(20), HandleAt(24), HandleAt(22, 0, HANDLECONSTRAINTTYPE_INVALID)};
	// With the default view a handle at local x lies on the screen at (100 + x, 50), as the case
	// (100, 50) hitting handle 0 shows.
	BaseObject* op = ObjectAt(Vector64{100.0, 50.0, 0.0});
	standin::drawing::View view;
	const auto shiftCtrl = static_cast<QUALIFIER>(QUALIFIER_SHIFT | QUALIFIER_CTRL);
	struct Case
	{
		Int32 x, y;
		QUALIFIER qualifier;
		Int32 hit;
	} cases[] = {
		{122, 50, QUALIFIER_NONE, 1},  {122, 50, QUALIFIER_SHIFT, 2}, {122, 50, QUALIFIER_CTRL, -1},
		{122, 50, shiftCtrl, -1},      {100, 50, QUALIFIER_NONE, 0},  {100, 50, QUALIFIER_SHIFT, 0},
		{100, 61, QUALIFIER_NONE, -1}, {0, 0, QUALIFIER_SHIFT, -1},   {22, 0, QUALIFIER_NONE, -1},
	};
	// At (122, 50) handles 1 and 2 are each 2 pixels away: no qualifier picks 1, SHIFT picks 2,
	// CTRL or SHIFT+CTRL hits nothing; 11 pixels below handle 0 misses, and so does (22, 0), which
	// ignores the object's placement.
	for (const Case& c : cases)
		EXPECT_EQ(_data->DetectHandle(op, view.Draw(), c.x, c.y, c.qualifier), c.hit)
			<< "at " << c.x << "," << c.y << " with qualifier " << c.qualifier;
}

TEST_F(HandleTest, MoveHandleSetsThePositionTheUndoCopysHandleSelects)
{
	// Handle 1 lies at (1, 2, 0) in object space and is LINEAR by HandleAt's default.
	HandleSet::handles = {HandleAt(0), HandleAt(1, 2)};
	// Its line runs along x, so only x can follow the mouse.
	HandleSet::handles[1].direction = Vector64{1.0, 0.0, 0.0};
	// The handle is asked of the undo copy and set on the live object.
	BaseObject* op = ObjectAt(Vector64{});
	// The undo copy lies at x = 10, the live object at the origin; the result shows which
	// placement was used.
	standin::scene::Node* undo = standin::scene::NodeOf(ObjectAt(Vector64{10.0, 0.0, 0.0}));
	// The handles come from the undo copy's NodeData, so `_data` is attached to its node for the
	// call.
	standin::scene::SetNodeData(undo, _data);
	// Camera at z = -100 looking along +z, 2 pixels a unit, world axis at screen (320, 240): mouse
	// x 340 is world x 10.
	standin::drawing::View view(standin::drawing::Camera{Vector64{0.0, 0.0, -100.0}, 2.0, 320.0, 240.0});
	EXPECT_TRUE(_data->MoveHandle(op, standin::scene::HandleOf<BaseObject>(undo), Vector64{340.0, 100.0, 0.0}, 1,
								  QUALIFIER_NONE, view.Draw()));
	// Detached right after the call, so the node no longer points at `_data` when TearDown frees
	// both.
	standin::scene::SetNodeData(undo, nullptr);
	EXPECT_EQ(HandleSet::asked, std::vector<Int32>{1});
	ASSERT_EQ(HandleSet::moved.size(), 1u);
	EXPECT_EQ(HandleSet::moved[0].first, 1);
	// Along x through (11, 2, 0) in the world to the mouse's x of 10, back into the undo copy's space.
	EXPECT_EQ(HandleSet::moved[0].second, (Vector64{0.0, 2.0, 0.0}));
}

// A handle at (1, 2, 3) with the given constraint; radius 100 unless a case needs another.
HandleInfo Constrained(HANDLECONSTRAINTTYPE type, const Vector64& direction, Float64 radius = 100.0)
{
	HandleInfo info;
	info.position = Vector64{1.0, 2.0, 3.0};
	info.direction = direction;
	info.radius = radius;
	info.type = type;
	return info;
}

TEST_F(DocumentsTest, CalculateNewPositionFollowsEachConstraint)
{
	// The view looks along +z from z = -100 at 2 pixels a unit, (320, 240) on the screen is the world's axis; the
	// object lies at x = 10. Mouse (340, 100) lies over world x 10, y 70.
	standin::drawing::View view(standin::drawing::Camera{Vector64{0.0, 0.0, -100.0}, 2.0, 320.0, 240.0});
	Matrix64 m;
	// The handle's space sits at world x 10, so world x 10 is local x 0 in the results.
	m.off = Vector64{10.0, 0.0, 0.0};
	const Vector64 z{0.0, 0.0, 1.0};
	const Vector64 mouse{340.0, 100.0, 0.0};
	const Vector64 onCentre{340.0, 240.0, 0.0};
	struct Case
	{
		const char* name;
		HandleInfo info;
		Vector64 mouse;
		Vector64 expected;
	} cases[] = {
		{"linear keeps to its line", Constrained(HANDLECONSTRAINTTYPE_LINEAR, Vector64{1.0, 0.0, 0.0}), mouse,
		 {0.0, 2.0, 3.0}},
		{"planar takes the mouse in its plane", Constrained(HANDLECONSTRAINTTYPE_PLANAR, z), mouse, {0.0, 70.0, 3.0}},
		{"planar seen edge-on drags across the normal on screen",
		 Constrained(HANDLECONSTRAINTTYPE_PLANAR, Vector64{0.0, 1.0, 0.0}), mouse, {0.0, 2.0, 3.0}},
		{"free at the mouse's depth", Constrained(HANDLECONSTRAINTTYPE_FREE, z), Vector64{340.0, 100.0, 150.0},
		 {0.0, 70.0, 50.0}},
		{"free without a depth keeps the handle's", Constrained(HANDLECONSTRAINTTYPE_FREE, z), mouse,
		 {0.0, 70.0, 3.0}},
		{"radial on its circle", Constrained(HANDLECONSTRAINTTYPE_RADIAL, z, 5.0), mouse, {0.0, 5.0, 0.0}},
		{"radial with the mouse on the centre stays there", Constrained(HANDLECONSTRAINTTYPE_RADIAL, z, 5.0), onCentre,
		 {0.0, 0.0, 0.0}},
		{"spherical on the centre goes to the front", Constrained(HANDLECONSTRAINTTYPE_SPHERICAL, z, 5.0), onCentre,
		 {0.0, 0.0, -10.0}},
		{"spherical of radius 0 takes 0.1", Constrained(HANDLECONSTRAINTTYPE_SPHERICAL, z, 0.0), onCentre,
		 {0.0, 0.0, -0.1}},
		{"spherical inside the outline", Constrained(HANDLECONSTRAINTTYPE_SPHERICAL, z, 5.0),
		 Vector64{346.0, 240.0, 0.0}, {3.0, 0.0, -8.0}},
		{"spherical outside the outline stops on it", Constrained(HANDLECONSTRAINTTYPE_SPHERICAL, z, 5.0),
		 Vector64{370.0, 240.0, 0.0}, {5.0, 0.0, 0.0}},
		{"an unknown type stays", Constrained(static_cast<HANDLECONSTRAINTTYPE>(7), z), mouse, {1.0, 2.0, 3.0}},
	};
	for (const Case& c : cases)
	{
		// Worked case "linear": (1, 2, 3) is moved along x until world x reaches the mouse's 10,
		// which is local 0, leaving (0, 2, 3).
		const Vector64 p = c.info.CalculateNewPosition(view.Draw(), m, c.mouse);
		EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.name;
		EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.name;
		EXPECT_NEAR(p.z, c.expected.z, 1e-9) << c.name;
	}
	// Without a view nothing can be projected, and the handle keeps its position.
	EXPECT_EQ(Constrained(HANDLECONSTRAINTTYPE_FREE, z).CalculateNewPosition(nullptr, m, mouse),
			  (Vector64{1.0, 2.0, 3.0}))
		<< "no view";
}

TEST_F(DocumentsTest, SettingsReadTheirDefaultsAndWhatWasWritten)
{
	// A new document answers time zero, 0 fps and the flag unset.
	BaseDocument* document = BaseDocument::Alloc();
	ASSERT_NE(document, nullptr);
	EXPECT_EQ(document->GetTime(), BaseTime());
	EXPECT_EQ(document->GetFps(), 0);
	EXPECT_FALSE(document->GetFlag1018());

	document->SetFps(30);
	document->SetMaxTime(BaseTime(90.0, 30.0));
	document->SetFlag1018();
	EXPECT_EQ(document->GetFps(), 30);
	EXPECT_EQ(document->GetMaxTime(), BaseTime(90.0, 30.0));
	EXPECT_TRUE(document->GetFlag1018());

	// Only modes 5, 6 and 7 count as component editing; 4 and 8 on either side do not.
	for (const auto& [mode, component] :
		 std::vector<std::pair<Int32, bool>>{{4, false}, {5, true}, {6, true}, {7, true}, {8, false}})
	{
		document->SetMode1019(mode);
		EXPECT_EQ(document->IsComponentEditMode(), component) << mode;
	}
	BaseDocument::Free(document);
	// Free takes the pointer by reference and sets it to null.
	EXPECT_EQ(document, nullptr);
}

// A document holding top-level objects of the given types, in order.
BaseDocument* DocumentWith(std::initializer_list<Int32> types)
{
	// Each object is inserted after the one before it, so the top level keeps the order of
	// `types`.
	BaseDocument* document = BaseDocument::Alloc();
	BaseObject* previous = nullptr;
	for (Int32 type : types)
	{
		BaseObject* object = hld::BaseObjectFunctions::Alloc(type);
		// Null for the parent makes the object top level; `previous` is null for the first.
		document->InsertObject(object, nullptr, previous);
		previous = object;
	}
	return document;
}

std::vector<Int32> TopLevelTypes(BaseDocument* document)
{
	std::vector<Int32> types;
	// Walks the top level through GeListNode::GetNext until it runs out.
	for (BaseObject* object = document->GetFirstObject(); object != nullptr;
		 object = reinterpret_cast<BaseObject*>(reinterpret_cast<GeListNode*>(object)->GetNext()))
		types.push_back(standin::scene::TypeOf(standin::scene::NodeOf(object)));
	return types;
}

TEST_F(DocumentsTest, CommandsOnActiveObjectsSendOnlyWhatTheyCouldGather)
{
	using Send = Bool (*)(BaseDocument*);
	// Both functions take only the document; each is paired with the command id it is expected to
	// send.
	const std::pair<Send, Int32> members[] = {{&BaseDocument::SendCommandToActiveObjects61, 200000061},
											  {&BaseDocument::SendCommandToActiveObjects60, 200000060}};
	BaseDocument* document = DocumentWith({5100});
	for (const auto& [send, command] : members)
	{
		// Clears the commands sent while testing the previous function.
		standin::documents::Reset();
		// A null document counts as success with nothing sent.
		EXPECT_TRUE(send(nullptr)) << command << ": nothing to send";
		EXPECT_TRUE(standin::documents::SentCommands().empty()) << command;

		// One call, one command, aimed at this document.
		EXPECT_TRUE(send(document)) << command;
		ASSERT_EQ(standin::documents::SentCommands().size(), 1u) << command;
		EXPECT_EQ(standin::documents::SentCommands()[0].command, command);
		EXPECT_EQ(standin::documents::SentCommands()[0].document, standin::scene::NodeOf(document));

		// The selection array cannot be made: the document has not had the command.
		standin::memory::FailAllocation(1);
		// With the next allocation failing, the selection array is never made, the call answers
		// false, and the count stays at one.
		EXPECT_FALSE(send(document)) << command;
		EXPECT_EQ(standin::documents::SentCommands().size(), 1u) << command;
		// Allocation failures are switched off again before the next function is tested.
		standin::memory::FailAllocation(0);
	}
	BaseDocument::Free(document);
}

// How the patched command answers the conversion of each object in turn; the preparation phase goes to the host.
enum class Answer
{
	COPY,  // the host's answer: a new copy, lying nowhere
	OWN,   // the object itself, still lying in the copied document
	EMPTY, // an empty result array
	NONE,  // success without a result array
	FAIL,
};

// Answers for the conversion calls, consumed in order; `at` throws if the command asks for more
// than the case supplies.
std::vector<Answer> g_answers;
size_t g_answered = 0;
bool g_failPreparation = false;
// The host's unpatched entry, taken before patching so COPY and the preparation phase reach the
// host and not ScriptedCommand again.
hld::GeneralFunctions::SendModelingCommand_Entry::Function g_hostCommand = nullptr;

Bool ScriptedCommand(Int32 command, ModelingCommandData* data)
{
	// The preparation phase goes to the host unless the case makes it fail.
	if (data->bc->GetBool(MDATA_PHASE_2162))
		return !g_failPreparation && g_hostCommand(command, data);
	// Each conversion call consumes the next answer; "the first fails" supplies one, so a command
	// that went on after a failure would throw here.
	switch (g_answers.at(g_answered++))
	{
		case Answer::COPY:
			return g_hostCommand(command, data);
		case Answer::OWN:
			data->result = AtomArray::Alloc();
			data->result->Append(reinterpret_cast<HLDAtom*>(data->op));
			return true;
		case Answer::EMPTY:
			data->result = AtomArray::Alloc();
			return true;
		case Answer::NONE:
			return true;
		case Answer::FAIL:
			return false;
	}
	return false;
}

TEST_F(DocumentsTest, RunCommandOnCopyKeepsTheResultsInOrderAndFreesWhatItMadeOnFailure)
{
	// Read from the host's own table before the patch below replaces that entry.
	g_hostCommand = reinterpret_cast<hld::GeneralFunctions::SendModelingCommand_Entry::Function>(
		_host.Get()->GeneralFunctions[hld::GeneralFunctions::ENTRY_SendModelingCommand]);
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, GeneralFunctions, SendModelingCommand, &ScriptedCommand);
	hld::InitOS(patched.Get());
	struct Case
	{
		const char* name;
		std::vector<Answer> answers;
		bool failPreparation;
		bool succeeds;
	} cases[] = {
		{"copies", {Answer::COPY, Answer::COPY, Answer::COPY}, false, true},
		{"an object handed back unchanged is kept", {Answer::COPY, Answer::OWN, Answer::COPY}, false, true},
		{"the last fails after an unchanged one", {Answer::COPY, Answer::OWN, Answer::FAIL}, false, false},
		{"an empty result", {Answer::COPY, Answer::COPY, Answer::EMPTY}, false, false},
		{"no result", {Answer::OWN, Answer::COPY, Answer::NONE}, false, false},
		{"the first fails", {Answer::FAIL}, false, false},
		{"the preparation fails", {}, true, false},
	};
	// The same document serves every case, so each case also shows that the earlier ones left it
	// intact.
	BaseDocument* document = DocumentWith({5101, 5102, 5103});
	// Taken once, so every case must end with no nodes added and no release made twice.
	const ostrid::Int nodesBefore = standin::scene::LiveNodeCount();
	const ostrid::Int badBefore = standin::memory::BadReleases();
	for (const Case& c : cases)
	{
		g_answers = c.answers;
		g_answered = 0;
		g_failPreparation = c.failPreparation;
		// On failure the result is null; whatever the copy held, results included, must be freed,
		// which the checks below measure.
		BaseDocument* result = document->RunCommandOnCopy(true);
		EXPECT_EQ(result != nullptr, c.succeeds) << c.name;
		if (result != nullptr)
		{
			EXPECT_EQ(TopLevelTypes(result), (std::vector<Int32>{5101, 5102, 5103})) << c.name;
			BaseDocument::Free(result);
		}
		// A failing case must free what it made: the copy, any converted results, and any result
		// array.
		EXPECT_EQ(standin::scene::LiveNodeCount(), nodesBefore) << c.name << ": nodes left behind";
		EXPECT_EQ(standin::memory::BadReleases(), badBefore) << c.name << ": a node freed twice";
		EXPECT_EQ(TopLevelTypes(document), (std::vector<Int32>{5101, 5102, 5103})) << c.name;
	}
	hld::InitOS(_host.Get());
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, RunCommandOnCopyConvertsEachObjectOfTheCopyInTwoPhases)
{
	BaseDocument* document = DocumentWith({5101, 5102});
	// No patch here: every command goes to the host, which records it.
	BaseDocument* result = document->RunCommandOnCopy(true);
	ASSERT_NE(result, nullptr);
	EXPECT_EQ(TopLevelTypes(result), (std::vector<Int32>{5101, 5102}));
	const auto& sent = standin::documents::SentCommands();
	// Two objects give four commands: two preparation calls, then one conversion for each.
	ASSERT_EQ(sent.size(), 4u);
	for (size_t i = 0; i < sent.size(); ++i)
	{
		EXPECT_EQ(sent[i].command, 245);
		// The first two carry the phase flag, the last two do not.
		EXPECT_EQ(sent[i].phase, i < 2) << "command " << i;
		EXPECT_EQ(sent[i].document, standin::scene::NodeOf(result)) << "the command works on the copy";
	}
	BaseDocument::Free(result);
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, RunCommandOnCopyOfAnEmptyDocumentGivesAnEmptyDocument)
{
	BaseDocument* document = BaseDocument::Alloc();
	// Even with nothing to convert, a new document is returned, not the source.
	BaseDocument* copy = document->RunCommandOnCopy(false);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, document);
	EXPECT_EQ(copy->GetFirstObject(), nullptr);
	BaseDocument::Free(copy);
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, EvaluationStopsWhenItsThreadBreaks)
{
	BaseDocument* document = DocumentWith({5100, 5100, 5100});
	// Without a thread there is nothing to test for a break, and evaluation succeeds.
	EXPECT_TRUE(document->EvaluateScene(nullptr, true, true, true, 0)) << "no thread, no break test";
	{
		// The thread this hierarchy hands out reports itself broken, so evaluation stops with
		// false.
		standin::documents::Hierarchy hierarchy(2);
		BaseThread* thread = hierarchy.Get()->GetThread();
		EXPECT_EQ(thread, hierarchy.Thread());
		EXPECT_FALSE(document->EvaluateScene(thread, true, true, true, 0));
	}
	// Of the two calls, only one is counted as an evaluation of this document.
	EXPECT_EQ(standin::documents::Evaluations(standin::scene::NodeOf(document)), 1);
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, UndoStepsAndExecutionEntriesReachTheHost)
{
	BaseDocument* document = DocumentWith({5100});
	BaseObject* object = document->GetFirstObject();
	// The undo step is recorded with its type and the node it names.
	EXPECT_TRUE(document->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, reinterpret_cast<GeListNode*>(object)));
	ASSERT_EQ(standin::documents::UndoSteps().size(), 1u);
	EXPECT_EQ(standin::documents::UndoSteps()[0].type, UNDOTYPE_CHANGE_NOCHILDREN);
	EXPECT_EQ(standin::documents::UndoSteps()[0].node, standin::scene::NodeOf(object));

	// Add records the object and its priority as given.
	standin::documents::ExecutionList list;
	list.Get()->Add(object, 3000, 0);
	ASSERT_EQ(list.Entries().size(), 1u);
	EXPECT_EQ(list.Entries()[0].object, object);
	EXPECT_EQ(list.Entries()[0].priority, 3000);
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, TheActiveDocumentIsTheHostsChoice)
{
	// No active document has been chosen here, so the answer is null.
	EXPECT_EQ(GetActiveDocument(), nullptr);
}

} // namespace
