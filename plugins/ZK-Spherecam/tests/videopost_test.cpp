// The render-effect registration of the 15000 build, against a host table of the test's own (classichost.h): the
// record's bytes as the host reads them, the entries reaching the class's own overrides and the defaults, and the
// arguments the registration hands over.
#include "classichost.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_videopost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;

namespace
{

using namespace classichost;

// Descriptions registered, by id and resource name, and what the next registration answers.
struct DescriptionCall
{
	Int32 id;
	std::string name;
	// The resource pointer handed over with the description; the registration test expects null.
	void* resource;
};
std::vector<DescriptionCall> g_descriptions;
// Answer of the next description registration. SetUp resets it to true, and the registration cases
// set it false to see the effect registration stop.
Bool g_describes = true;

Bool RegisterDescriptionEntry(Int32 id, const ostrid::String* resourceName, void* resourceData)
{
	g_descriptions.push_back({id, g_host.text.at(resourceName), resourceData});
	return g_describes;
}

// The host's description library, as far as registration goes: its table with the entry at 8.
struct DescriptionLibrary
{
	// SetUp puts this header into the host's library map under the description library's id, so a
	// registration that names a description reaches RegisterDescriptionEntry.
	hld::HLDLibrary header{0, 16};
	void* registerEntry = reinterpret_cast<void*>(&RegisterDescriptionEntry);
};
DescriptionLibrary g_descriptionLibrary;

} // namespace

namespace
{

constexpr Int32 EFFECT_ID = 1036331;

// Overrides whose answers tell which slot a record entry reached; the pairs of the same signature answer apart.
class Probe : public VideoPostData
{
public:
	// Each override appends its own name, so the order of names shows which override each record
	// slot reached. It is static because every call runs on a fresh instance.
	static inline std::vector<std::string> calls;

	// The Bool overrides answer false, where Plain's defaults at the same slots answer true. A
	// slot that reaches a default instead of the override shows in the answer as well as in the
	// missing name.
	Bool Message(GeListNode*, Int32, void*) override { return Note("Message", false); }
	Bool CopyTo(NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override
	{
		return Note("CopyTo", false);
	}
	Bool GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) override
	{
		return Note("GetDEnabling", false);
	}
	Bool SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&) override
	{
		return Note("SetDParameter", false);
	}
	// The Int32 overrides answer 19, 34, 26 and 31, each distinct. Slots of the same signature,
	// such as 344 and 456 or 432 and 440, therefore cannot be confused.
	Int32 GetRenderInfo(GeListNode*) override { return Note("GetRenderInfo", 19); }
	Int32 StereoGetSceneHookID(GeListNode*) override { return Note("StereoGetSceneHookID", 34); }
	Int32 GetGlInfo(GeListNode*, BaseDocument*, BaseDraw*) override { return Note("GetGlInfo", 26); }
	Int32 StereoGetCameraCountEditor(GeListNode*, BaseDocument*, BaseDraw*) override
	{
		return Note("StereoGetCameraCountEditor", 31);
	}
	void CalcVolumetric(GeListNode*, VolumeData*) override { Note("CalcVolumetric", 0); }
	void CalcShadow(GeListNode*, VolumeData*) override { Note("CalcShadow", 0); }
	void CreateRay(GeListNode*, Ray* ray, Float x, Float y) override
	{
		// x and y land in the ray's first two Floats, so the test can see both arguments arrived
		// and in which order.
		const Float xy[2] = {x, y};
		std::memcpy(ray, xy, sizeof xy);
		Note("CreateRay", 0);
	}

private:
	template <typename T>
	static T Note(const char* name, T result)
	{
		calls.push_back(name);
		return result;
	}
};

// Overrides nothing, so every record slot answers with the base class default.
class Plain : public VideoPostData
{
};

// A host object the bridge only passes on: some bytes of the test's own under the type's name.
template <typename T>
const T& Opaque()
{
	// One zeroed, 16-byte-aligned block per type T. Its bytes serve only as the referenced object,
	// so no real instance of the type is needed.
	alignas(16) static unsigned char bytes[64] = {};
	return *reinterpret_cast<const T*>(bytes);
}

const ostrid::SourceLocation TEST_LOCATION = OSTRID_FRAMEWORK_LOCATION("videopost_test.cpp", 1);

// The allocators handed to registration; the record keeps the one given at offset 104.
NodeData* NewProbe()
{
	return NewNodeData<Probe>(TEST_LOCATION);
}

NodeData* NewPlain()
{
	return NewNodeData<Plain>(TEST_LOCATION);
}

class VideoPost : public ::testing::Test
{
protected:
	// Each test starts with a fresh host that knows the description library, a description entry
	// that answers true, and no recorded override calls.
	void SetUp() override
	{
		g_host = Host{};
		g_host.libraries[hld::LibDescription::ID] = &g_descriptionLibrary.header;
		g_descriptions.clear();
		g_describes = true;
		Probe::calls.clear();
		hld::InitOS(&_table.hldos);
	}

	void TearDown() override
	{
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		// Register's two Strings are destroyed when it returns, so any string still in the host's
		// table here was not freed by the bridge.
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
	}

	// Registers with the given description and answers the host's copy of the record.
	Bool Register(NodeDataAllocator allocator, const char* description, Int32 info = 0, Int32 diskLevel = 0,
				  Int32 priority = 0, void* reserved = nullptr)
	{
		const ostrid::String name("Spherecam");
		const ostrid::String descriptionName(description);
		return RegisterVideoPostPlugin(EFFECT_ID, name, info, allocator, descriptionName, diskLevel, priority,
									   reserved);
	}

	const std::vector<unsigned char>& Record()
	{
		// Exactly one registration must exist before the record is read; tests that register
		// several times clear the list between cases.
		EXPECT_EQ(g_host.registrations.size(), 1u);
		return g_host.registrations.at(0).record;
	}

	// Calls the record's entry at `offset` on a fresh instance, then destroys the instance through the record.
	template <typename R, typename... P>
	R CallEntry(Int offset, P... arguments)
	{
		const std::vector<unsigned char>& record = Record();
		// The allocator at 104 and the destructor at 8 come from the same record as the entry.
		// Each call therefore runs on an instance the record itself makes and frees.
		auto allocate = WordAt<NodeDataAllocator>(record, 104);
		auto destroy = WordAt<NodeDataDestructor>(record, 8);
		auto entry = WordAt<R (*)(NodeData*, P...)>(record, offset);
		EXPECT_NE(entry, nullptr) << offset;
		NodeData* instance = allocate();
		// The void branch has no result to hold, so it calls and destroys without returning a
		// value.
		if constexpr (std::is_void_v<R>)
		{
			entry(instance, arguments...);
			destroy(instance);
		}
		else
		{
			R result = entry(instance, arguments...);
			destroy(instance);
			return result;
		}
	}

	Table _table{HLD_API_VERSION};
};

// Every word the registration writes, by offset; every other byte of the 576 must be zero.
struct Word
{
	Int offset;
	const char* content;
};
// Offsets 0, 64 and 320 hold four-byte Int32 fields, and every other listed offset holds an
// eight-byte pointer. The bytes between, such as 16 to 63, 240 to 319, 416 to 423 and 544 to 575,
// must stay zero.
constexpr Word WRITTEN[] = {
	{0, "info"},
	{8, "destructor callback"},
	{64, "disk level"},
	{80, "reserved pointer"},
	{104, "allocator"},
	{112, "Init"},
	{120, "Free"},
	{128, "Read"},
	{136, "Write"},
	{144, "CopyTo"},
	{152, "Message"},
	{160, "GetDocument"},
	{168, "GetBubbleHelp"},
	{176, "GetDDescription"},
	{184, "GetDParameter"},
	{192, "SetDParameter"},
	{200, "GetDEnabling"},
	{208, "IsInstanceOf"},
	{216, "GetBranchInfo"},
	{224, "TranslateDescID"},
	{232, "IsDocumentRelated"},
	{320, "priority"},
	{328, "Draw"},
	{336, "AllocateBuffers"},
	{344, "GetRenderInfo"},
	{352, "Execute"},
	{360, "ExecuteLine"},
	{368, "ExecutePixel"},
	{376, "CalcVolumetric"},
	{384, "CalcShadow"},
	{392, "GlDraw"},
	{400, "ComputeDiffuseGI"},
	{408, "ComputeDiffuseCaustic"},
	{424, "CreateRay"},
	{432, "GetGlInfo"},
	{440, "StereoGetCameraCountEditor"},
	{448, "StereoGetCameraInfo"},
	{456, "StereoGetSceneHookID"},
	{464, "StereoMergeImages"},
	{472, "StereoGetCameraCountRenderer"},
	{480, "RenderEngineCheck"},
	{488, "ComputeVolumeCaustic"},
	{496, "SetDiffuseWeight"},
	{504, "CreateExtendedRay"},
	{512, "NetFrameInit"},
	{520, "NetFrameFree"},
	{528, "NetFrameMessage"},
	{536, "NetCreateBuffer"},
};

TEST_F(VideoPost, RecordHoldsEachWordAtItsOffsetAndZeroElsewhere)
{
	int reserved = 0;
	// Distinct values for info, disk level, priority and the reserved pointer let each be found at
	// exactly one offset. 0x12345678 has four different bytes, so a narrowed or shifted field
	// shows.
	ASSERT_TRUE(Register(&NewPlain, "", 0x12345678, 7, -3, &reserved));
	ASSERT_EQ(g_host.registrations.size(), 1u);
	const Registration& registration = g_host.registrations[0];
	EXPECT_EQ(registration.floor, 15000);
	EXPECT_EQ(registration.type, 8);
	EXPECT_EQ(registration.id, EFFECT_ID);
	EXPECT_EQ(registration.name, "Spherecam");
	ASSERT_EQ(registration.size, 576);
	const std::vector<unsigned char>& record = registration.record;

	EXPECT_EQ(WordAt<Int32>(record, 0), 0x12345678);
	EXPECT_EQ(WordAt<NodeDataDestructor>(record, 8), &DestroyNodeData);
	EXPECT_EQ(WordAt<Int32>(record, 64), 7);
	EXPECT_EQ(WordAt<void*>(record, 80), &reserved);
	EXPECT_EQ(WordAt<NodeDataAllocator>(record, 104), &NewPlain);
	EXPECT_EQ(WordAt<Int32>(record, 320), -3);

	std::set<Int> written;
	for (const Word& word : WRITTEN)
	{
		SCOPED_TRACE(word.content);
		// Example: the priority at 320 claims bytes 320 to 323, leaving 324 to 327 to the zero
		// check, while the Draw pointer at 328 claims 328 to 335.
		const Int width = word.offset == 0 || word.offset == 64 || word.offset == 320 ? 4 : 8;
		if (width == 8)
		{
			// Each pointer slot must be filled, whether by an override or by a default.
			EXPECT_NE(WordAt<void*>(record, word.offset), nullptr);
		}
		for (Int byte = word.offset; byte < word.offset + width; ++byte)
			written.insert(byte);
	}
	for (Int byte = 0; byte < 576; ++byte)
		if (written.count(byte) == 0)
		{
			// Any byte outside the listed words must be zero, including the four bytes after each
			// Int32 field.
			EXPECT_EQ(record[static_cast<std::size_t>(byte)], 0) << "byte " << byte;
		}
}

// The entries whose slots this generation reorders, and those of the same signature, each reach its own override.
TEST_F(VideoPost, EachEntryReachesTheOverrideOfItsMethod)
{
	ASSERT_TRUE(Register(&NewProbe, ""));
	// Each call allocates its own Probe and destroys it through the record. Only the static name
	// list and the answers carry evidence of which override ran.
	EXPECT_FALSE((CallEntry<Bool, NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*>(
		144, nullptr, nullptr, nullptr, COPYFLAGS{}, nullptr)));
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, Int32, void*>(152, nullptr, 0, nullptr)));
	DESCFLAGS_SET setFlags{};
	const DescID& id = Opaque<DescID>();
	const GeData& value = Opaque<GeData>();
	EXPECT_FALSE((
		CallEntry<Bool, GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&>(192, nullptr, id, value, setFlags)));
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*>(
		200, nullptr, id, value, DESCFLAGS_ENABLE{}, nullptr)));
	EXPECT_EQ((CallEntry<Int32, GeListNode*>(344, nullptr)), 19);
	EXPECT_EQ((CallEntry<Int32, GeListNode*>(456, nullptr)), 34);
	EXPECT_EQ((CallEntry<Int32, GeListNode*, BaseDocument*, BaseDraw*>(432, nullptr, nullptr, nullptr)), 26);
	EXPECT_EQ((CallEntry<Int32, GeListNode*, BaseDocument*, BaseDraw*>(440, nullptr, nullptr, nullptr)), 31);
	CallEntry<void, GeListNode*, VolumeData*>(376, nullptr, nullptr);
	CallEntry<void, GeListNode*, VolumeData*>(384, nullptr, nullptr);
	Float ray[6] = {};
	// 650.0 and 0.25 must come back as ray[0] and ray[1], in that order.
	CallEntry<void, GeListNode*, Ray*, Float, Float>(424, nullptr, reinterpret_cast<Ray*>(ray), 650.0, 0.25);
	EXPECT_EQ(ray[0], 650.0);
	EXPECT_EQ(ray[1], 0.25);

	// One name per call, in call order. A slot routed to its same-signature neighbour would put a
	// name in the wrong position.
	EXPECT_EQ(Probe::calls,
			  (std::vector<std::string>{"CopyTo", "Message", "SetDParameter", "GetDEnabling", "GetRenderInfo",
										"StereoGetSceneHookID", "GetGlInfo", "StereoGetCameraCountEditor",
										"CalcVolumetric", "CalcShadow", "CreateRay"}));
}

// A class that overrides nothing answers every call through the record with the base class's default.
TEST_F(VideoPost, ClassWithoutOverridesAnswersTheDefaultsThroughTheRecord)
{
	ASSERT_TRUE(Register(&NewPlain, ""));
	const DescID& id = Opaque<DescID>();
	const GeData& value = Opaque<GeData>();
	DESCFLAGS_SET setFlags{};

	// The node part, in this generation's slot order.
	EXPECT_TRUE((CallEntry<Bool, GeListNode*>(112, nullptr)));
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, HyperFile*, Int32>(128, nullptr, nullptr, 0)));
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, HyperFile*>(136, nullptr, nullptr)));
	EXPECT_TRUE((CallEntry<Bool, NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*>(
		144, nullptr, nullptr, nullptr, COPYFLAGS{}, nullptr)));
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, Int32, void*>(152, nullptr, 0, nullptr)));
	EXPECT_EQ((CallEntry<BaseDocument*, GeListNode*>(160, nullptr)), nullptr);
	EXPECT_TRUE((
		CallEntry<Bool, GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&>(192, nullptr, id, value, setFlags)));
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*>(
		200, nullptr, id, value, DESCFLAGS_ENABLE{}, nullptr)));
	EXPECT_FALSE((CallEntry<Bool, const GeListNode*, Int32>(208, nullptr, 0)));

	// The renderer's calls.
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, BaseDraw*, BaseDrawHelp*>(328, nullptr, nullptr, nullptr)));
	EXPECT_EQ((CallEntry<Int32, GeListNode*>(344, nullptr)), 0);
	EXPECT_EQ((CallEntry<Int32, GeListNode*, VideoPostStruct*>(352, nullptr, nullptr)), 0);
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, BaseDraw*, void*, Int32, Int32, VIDEOPOST_GLDRAW>(
		392, nullptr, nullptr, nullptr, 1, 2, VIDEOPOST_GLDRAW{})));
	EXPECT_EQ((CallEntry<Vector64, GeListNode*, VolumeData*, Float>(400, nullptr, nullptr, 1.0)), Vector64{});
	EXPECT_EQ((CallEntry<Vector64, GeListNode*, VolumeData*, Float, Int32>(408, nullptr, nullptr, 1.0, 2)), Vector64{});
	EXPECT_EQ((CallEntry<Int32, GeListNode*, BaseDocument*, BaseDraw*>(432, nullptr, nullptr, nullptr)), 0);
	// The editor camera count at 440 and the renderer count at 472 default to -1, unlike the 0
	// answered at 432 and 456.
	EXPECT_EQ((CallEntry<Int32, GeListNode*, BaseDocument*, BaseDraw*>(440, nullptr, nullptr, nullptr)), -1);
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, BaseDocument*, BaseDraw*, BaseContainer*, Int32, StereoCameraInfo*>(
		448, nullptr, nullptr, nullptr, nullptr, 0, nullptr)));
	EXPECT_EQ((CallEntry<Int32, GeListNode*>(456, nullptr)), 0);
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, BaseBitmap*, const BaseBitmap* const*, Int32, const BaseContainer*,
							ColorSpaceTransformation*>(464, nullptr, nullptr, nullptr, 2, nullptr, nullptr)));
	EXPECT_EQ((CallEntry<Int32, GeListNode*, BaseDocument*, BaseContainer*>(472, nullptr, nullptr, nullptr)), -1);
	// RenderEngineCheck answers true for the id passed here.
	EXPECT_TRUE((CallEntry<Bool, GeListNode*, Int32>(480, nullptr, 1023342)));
	const Vector64 position{1.0, 2.0, 3.0};
	EXPECT_EQ((CallEntry<Vector64, GeListNode*, const Vector64&, Int32>(488, nullptr, position, 0)), Vector64{});
	// The out parameters are preset to 99, 98 and 97, so any write by the defaults at 512 and 536
	// shows in the checks below.
	Int32 result = 99, chunkId = 98, chunkCount = 97;
	EXPECT_FALSE(
		(CallEntry<Bool, GeListNode*, BaseDocument*, RenderJob*, Int32, NetRenderData*, MultipassBitmap*, BaseThread*,
				   Int32&>(512, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result)));
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, const HLDUuid&, const NetRenderBuffer&, NetRenderBuffer*>(
		528, nullptr, Opaque<HLDUuid>(), Opaque<NetRenderBuffer>(), nullptr)));
	EXPECT_FALSE((CallEntry<Bool, GeListNode*, VideoPostStruct*, Int32, Int32, Int32, Int32, Int32&, Int32&>(
		536, nullptr, nullptr, 0, 0, 8, 8, chunkId, chunkCount)));
	EXPECT_EQ(result, 99);
	EXPECT_EQ(chunkId, 98);
	EXPECT_EQ(chunkCount, 97);

	// The ray creators leave the ray as it was.
	std::array<unsigned char, 48> ray;
	ray.fill(0xab);
	CallEntry<void, GeListNode*, Ray*, Float, Float>(424, nullptr, reinterpret_cast<Ray*>(ray.data()), 1.0, 2.0);
	CallEntry<void, GeListNode*, Ray*, Float, Float, Float, Float, Float>(
		504, nullptr, reinterpret_cast<Ray*>(ray.data()), 1.0, 2.0, 0.0, 0.0, 0.0);
	for (unsigned char byte : ray)
		ASSERT_EQ(byte, 0xab);
}

// The description is registered first, under the effect's id, only when it is named; its failure stops the
// registration, and the host's answer is the result.
TEST_F(VideoPost, RegistrationFollowsTheDescriptionAndAnswersTheHost)
{
	struct Case
	{
		const char* description;
		Bool describes, accepts;
		size_t descriptions, registrations;
		Bool result;
	};
	// Example rows: when the description fails, there is one description call, no effect
	// registration and false. When the host refuses, the effect is still registered but the answer
	// is false. An empty description skips the description entirely, even with a failing entry.
	const Case cases[] = {
		{"", true, true, 0, 1, true},
		{"vpzkspherecam", true, true, 1, 1, true},
		{"vpzkspherecam", false, true, 1, 0, false},
		{"vpzkspherecam", true, false, 1, 1, false},
		{"", false, false, 0, 1, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.description) + (c.describes ? " described" : " not described")
					 + (c.accepts ? ", accepted" : ", refused"));
		// Clearing before each case keeps Record's single-registration expectation and the counts
		// per case.
		g_host.registrations.clear();
		g_descriptions.clear();
		g_describes = c.describes;
		g_host.accept = c.accepts;
		EXPECT_EQ(Register(&NewPlain, c.description), c.result);
		ASSERT_EQ(g_descriptions.size(), c.descriptions);
		if (c.descriptions != 0)
		{
			EXPECT_EQ(g_descriptions[0].id, EFFECT_ID);
			EXPECT_EQ(g_descriptions[0].name, c.description);
			// The description is registered under the effect's id and its given name, with no
			// resource data.
			EXPECT_EQ(g_descriptions[0].resource, nullptr);
		}
		EXPECT_EQ(g_host.registrations.size(), c.registrations);
	}
}

} // namespace
