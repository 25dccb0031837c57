// Object and scene-hook records, the object defaults reached through them, and documents with their settings and
// commands, against the stand-in.
#include "hld_basedocument.h"
#include "hld_objectplugin.h"
#include "hld_scenehookplugin.h"

#include "registrationtest.h"
#include "memory.h"
#include "registry.h"
#include "scene.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;

class DocumentsTest : public RegistrationTest
{
};

const SourceLocation PROBE_LOCATION{"documents_test.cpp", 1, nullptr};

template <typename T>
NodeData* AllocateNode()
{
	void* block = hostif::System::AllocClear(static_cast<Int>(sizeof(T)), PROBE_LOCATION);
	return block != nullptr ? new (block) T : nullptr;
}

const void* EntryAt(const void* record, size_t offset)
{
	const void* entry;
	std::memcpy(&entry, static_cast<const unsigned char*>(record) + offset, sizeof(entry));
	return entry;
}

// Handles as the tests declare them: three at fixed places, the middle one of type INVALID when asked.
class HandleProbe : public ObjectData
{
public:
	static inline std::vector<Int32> asked;
	static inline std::vector<std::string> calls;

	Int32 GetHandleCount(BaseObject*) override { return 3; }
	void GetHandle(BaseObject*, Int32 index, HandleInfo& info) override
	{
		asked.push_back(index);
		info.position = Vector64{Float64(index), 0.0, 0.0};
	}
	void GetDimension(BaseObject*, Vector64*, Vector64*) override { calls.emplace_back("GetDimension"); }
	DRAWRESULT DrawShadow(BaseObject*, BaseDraw*, BaseDrawHelp*) override
	{
		calls.emplace_back("DrawShadow");
		return DRAWRESULT_OK;
	}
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
	static Bool Called(const char* method)
	{
		calls.emplace_back(method);
		return true;
	}
};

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
	Int32 id = 1000200;
	for (const Case& c : cases)
	{
		ASSERT_TRUE(RegisterObjectPlugin(id, String("probe"), c.info, &AllocateNode<HandleProbe>, String(), nullptr, 0));
		const auto* registration = standin::registry::Find(PLUGINTYPE_OBJECT, id++);
		ASSERT_NE(registration, nullptr);
		ASSERT_EQ(registration->record.size(), 576u);
		const unsigned char* bytes = registration->record.data();
		EXPECT_EQ(EntryAt(bytes, 0x160) != nullptr, c.generator) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x168) != nullptr, c.modifier) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x178) != nullptr, c.contour) << c.info;
		EXPECT_EQ(EntryAt(bytes, 0x180) != nullptr, c.particles) << c.info;
		for (size_t offset : {0x148, 0x150, 0x158, 0x170, 0x188, 0x190, 0x198, 0x1a0, 0x1a8})
			EXPECT_NE(EntryAt(bytes, offset), nullptr) << "entry at 0x" << std::hex << offset;
		for (size_t offset = 0x1b0; offset < 576; ++offset)
			ASSERT_EQ(bytes[offset], 0) << "byte 0x" << std::hex << offset;
	}
}

TEST_F(DocumentsTest, FillObjectPluginLeavesCheckDirtyAndTheInfoEntries)
{
	auto* icon = reinterpret_cast<BaseBitmap*>(0x4560);
	OBJECTPLUGIN record{};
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
	R (*function)(NodeData*, P...);
	const void* entry = EntryAt(record, offset);
	std::memcpy(&function, &entry, sizeof(function));
	return function(data, arguments...);
}

TEST_F(DocumentsTest, EachObjectEntryReachesItsMethod)
{
	OBJECTPLUGIN record{};
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0, 0, nullptr);
	record.CheckDirty = &hld::MethodStub<&ObjectData::CheckDirty>::Call;
	record.GetVirtualObjects = &hld::MethodStub<&ObjectData::GetVirtualObjects>::Call;
	NodeData* probe = record.node.allocator();
	ASSERT_NE(probe, nullptr);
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
		HandleProbe::calls.clear();
		row.call();
		EXPECT_EQ(HandleProbe::calls, std::vector<std::string>{row.method}) << "entry at 0x" << std::hex << row.offset;
	}
	record.node.destructor(probe);
}

TEST_F(DocumentsTest, MoveHandleMovesNothingWithoutAnUndoCopyOrItsNodeData)
{
	OBJECTPLUGIN record{};
	FillObjectPlugin(&record, &AllocateNode<HandleProbe>, 0, 0, nullptr);
	NodeData* probe = record.node.allocator();
	standin::scene::Node* plain = standin::scene::NewNode(5100, standin::scene::NodeKind::Object);
	HandleProbe::asked.clear();
	const Vector64 mouse;
	for (BaseObject* undo : {static_cast<BaseObject*>(nullptr), standin::scene::HandleOf<BaseObject>(plain)})
		EXPECT_FALSE((CallEntry<Bool, BaseObject*, BaseObject*, const Vector64&, Int32, QUALIFIER, BaseDraw*>(
			&record, 0x1a0, probe, nullptr, undo, mouse, 0, QUALIFIER_NONE, nullptr)));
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
	for (DRAWPASS pass : {DRAWPASS_OBJECT, DRAWPASS_BOX, DRAWPASS_HIGHLIGHTS})
		EXPECT_EQ((CallEntry<DRAWRESULT>(&record, 0x150, probe, (BaseObject*)nullptr, pass, (BaseDraw*)nullptr,
										 (BaseDrawHelp*)nullptr)),
				  DRAWRESULT_SKIP);
	EXPECT_TRUE(HandleProbe::asked.empty());
	record.node.destructor(probe);
}

class Hook : public SceneHookData
{
public:
	static inline std::vector<std::string> calls;
	void FreeDisplayControl() override { calls.emplace_back("FreeDisplayControl"); }
	Bool InitSceneHook(BaseSceneHook*, BaseDocument*, BaseThread*) override
	{
		calls.emplace_back("InitSceneHook");
		return true;
	}
};

TEST_F(DocumentsTest, SceneHookRecordHoldsThePriorityAndElevenEntries)
{
	ASSERT_TRUE(RegisterSceneHookPlugin(1000210, String("hook"), 0, &AllocateNode<Hook>, 4000, 1));
	const auto* registration = standin::registry::Find(PLUGINTYPE_SCENEHOOK, 1000210);
	ASSERT_NE(registration, nullptr);
	ASSERT_EQ(registration->record.size(), 576u);
	const unsigned char* bytes = registration->record.data();
	Int32 priority;
	std::memcpy(&priority, bytes + 0x140, 4);
	EXPECT_EQ(priority, 4000);
	EXPECT_EQ(EntryAt(bytes, 0x58), nullptr) << "no icon";
	for (size_t offset = 0x148; offset <= 0x198; offset += 8)
		EXPECT_NE(EntryAt(bytes, offset), nullptr) << "entry at 0x" << std::hex << offset;

	NodeData* hook = reinterpret_cast<const NODEPLUGIN*>(bytes)->allocator();
	Hook::calls.clear();
	CallEntry<void>(bytes, 0x190, hook);
	CallEntry<Bool>(bytes, 0x168, hook, (BaseSceneHook*)nullptr, (BaseDocument*)nullptr, (BaseThread*)nullptr);
	EXPECT_EQ(Hook::calls, (std::vector<std::string>{"FreeDisplayControl", "InitSceneHook"}));
	EXPECT_TRUE((CallEntry<Bool>(bytes, 0x158, hook, (BaseSceneHook*)nullptr, (BaseDocument*)nullptr,
								 (BaseDraw*)nullptr, (BaseDrawHelp*)nullptr, (BaseThread*)nullptr,
								 static_cast<SCENEHOOKDRAW>(0))))
		<< "the default Draw answers true";
	EXPECT_FALSE((CallEntry<Bool>(bytes, 0x160, hook, (BaseSceneHook*)nullptr, (PriorityList*)nullptr)));
	reinterpret_cast<const NODEPLUGIN*>(bytes)->destructor(hook);
}

TEST_F(DocumentsTest, SettingsReadTheirDefaultsAndWhatWasWritten)
{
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

	for (const auto& [mode, component] :
		 std::vector<std::pair<Int32, bool>>{{4, false}, {5, true}, {6, true}, {7, true}, {8, false}})
	{
		document->SetMode1019(mode);
		EXPECT_EQ(document->IsComponentEditMode(), component) << mode;
	}
	BaseDocument::Free(document);
	EXPECT_EQ(document, nullptr);
}

TEST_F(DocumentsTest, CommandsOnActiveObjectsWithoutADocumentAnswerTrue)
{
	EXPECT_TRUE(BaseDocument::SendCommandToActiveObjects61(nullptr));
	EXPECT_TRUE(BaseDocument::SendCommandToActiveObjects60(nullptr));
}

TEST_F(DocumentsTest, RunCommandOnCopyOfAnEmptyDocumentGivesAnEmptyDocument)
{
	BaseDocument* document = BaseDocument::Alloc();
	BaseDocument* copy = document->RunCommandOnCopy(false);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, document);
	EXPECT_EQ(copy->GetFirstObject(), nullptr);
	BaseDocument::Free(copy);
	BaseDocument::Free(document);
}

TEST_F(DocumentsTest, TheActiveDocumentIsTheHostsChoice)
{
	EXPECT_EQ(GetActiveDocument(), nullptr);
}

} // namespace
