// The render functions of the 15000 build against the tests' host table (renderhost.h): every wrapper's words as the
// host receives them and its answer as the caller gets it, the frees that clear the caller's handle, and the render
// start record filled from a document.
#include "hld_pmain.h"
#include "hld_render.h"
#include "renderhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;

namespace
{

using namespace renderhost;

namespace functions = ::hld::api15000::RenderFunctions;

using Words = std::vector<Int>;

// One host call as the test sees it: the entry index that served it and its arguments widened to
// words. Defaulted equality lets a whole sequence of calls be compared in one expectation.
struct Call
{
	Int entry;
	Words words;
	bool operator==(const Call&) const = default;
};
// Every fake entry appends here in call order. Each test clears it right before the step it
// checks, so a missing, extra or reordered host call shows up as a mismatch.
std::vector<Call> g_calls;

// ---- render entries: each notes its entry and words and answers 1000 + its entry ----

template <Int N>
Int Pass1(Int a)
{
	g_calls.push_back({N, {a}});
	// The answer differs for each entry, so a wrapper that returned a neighbour's result or a
	// constant fails the comparison; entry 41, for example, must come back as 1041.
	return 1000 + N;
}
template <Int N>
Int Pass2(Int a, Int b)
{
	g_calls.push_back({N, {a, b}});
	return 1000 + N;
}
template <Int N>
Int Pass3(Int a, Int b, Int c)
{
	g_calls.push_back({N, {a, b, c}});
	return 1000 + N;
}
template <Int N>
Int Pass4(Int a, Int b, Int c, Int d)
{
	g_calls.push_back({N, {a, b, c, d}});
	return 1000 + N;
}

// The host objects the pairs make: one per entry, freed by the entry beside it.
struct alignas(16) HostObject
{
	unsigned char bytes[64];
};
// One object per entry index, so entries up to 127 fit. A making entry returns the object at its
// own index, which lets a test check that a handle came from the entry that made it.
HostObject g_objects[128];

template <Int N>
void* Make0()
{
	g_calls.push_back({N, {}});
	return &g_objects[N];
}
template <Int N>
void* Make2(Int a, Int b)
{
	g_calls.push_back({N, {a, b}});
	return &g_objects[N];
}
template <Int N>
void FreeThrough(void** handle)
{
	// Records the handle's value before writing null through the pointer it was given. The
	// recorded word is the object's address, which the pair test compares.
	g_calls.push_back({N, {reinterpret_cast<Int>(*handle)}});
	*handle = nullptr;
}

// ---- containers: a host of its own, by the caller's record address ----

std::map<const BaseContainer*, std::map<Int32, Int>> g_containers;

// A second construction at the same address fails the test. A non-null source copies that
// container's values, and at() throws if the source was never constructed.
void ContainerConstruct(BaseContainer* container, Int32, const BaseContainer* source)
{
	ASSERT_EQ(g_containers.count(container), 0u);
	g_containers[container] = source != nullptr ? g_containers.at(source) : std::map<Int32, Int>{};
}

void ContainerFlushAll(BaseContainer* container)
{
	// Erasing exactly one entry checks that the flush matches an earlier construction. With
	// TearDown's emptiness check, each constructed container must be flushed exactly once.
	EXPECT_EQ(g_containers.erase(container), 1u) << "a container the host did not construct";
}

Bool ContainerGetBool(const BaseContainer* container, Int32 id, Bool preset)
{
	const auto& values = g_containers.at(container);
	// Any non-zero stored value reads as true, so a stored 5 answers true; an absent id answers
	// the caller's preset.
	return values.count(id) != 0 ? values.at(id) != 0 : preset;
}

Int32 ContainerGetInt32(const BaseContainer* container, Int32 id, Int32 preset)
{
	const auto& values = g_containers.at(container);
	return values.count(id) != 0 ? static_cast<Int32>(values.at(id)) : preset;
}

// The running render's settings, written into the container the caller constructed.
BaseContainer* GetRenderData(void* render, BaseContainer* settings)
{
	// Serves render entry 55. The caller's container must already have been constructed, since
	// at() throws on an unknown address; the two values written are read back through GetInt32.
	g_calls.push_back({55, {reinterpret_cast<Int>(render)}});
	g_containers.at(settings)[5008] = 640;
	g_containers.at(settings)[5009] = 320;
	return settings;
}

// Each test starts from a fresh host and empty call and container records. TearDown then fails the
// test for any host block, string or container left behind by the wrappers.
class RenderFunctions : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_host = Host{};
		g_calls.clear();
		g_containers.clear();
		hld::InitOS(&_table.hldos);
	}

	void TearDown() override
	{
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
		EXPECT_TRUE(g_host.text.empty()) << g_host.text.size() << " strings left";
		EXPECT_TRUE(g_containers.empty()) << g_containers.size() << " containers left";
	}

	template <typename F>
	void ServeRender(Int entry, F* function)
	{
		Serve(_table.render, entry, function);
	}

	// The table is built for version 15000, the build whose render wrappers these tests call.
	renderhost::Table _table{15000};
};

// The word each argument of a pass-through carries: its entry and position, so that no two are alike.
constexpr Int W(Int entry, Int position)
{
	// Entry 49's second argument, for example, is 492. Since positions run from 1 to 4, no two
	// entries or positions share a word.
	return entry * 10 + position;
}

// clang-format off
#define PASS1(n) {n, reinterpret_cast<void*>(&Pass1<n>), [] { return Int(functions::Entry##n(W(n, 1))); }, {W(n, 1)}}
// Each macro builds one case row: the entry, the fake of matching arity, a lambda calling the
// wrapper with the W words, and the words the fake must receive.
#define PASS2(n) {n, reinterpret_cast<void*>(&Pass2<n>), [] { return Int(functions::Entry##n(W(n, 1), W(n, 2))); }, \
				  {W(n, 1), W(n, 2)}}
#define PASS3(n) {n, reinterpret_cast<void*>(&Pass3<n>),                                                              \
				  [] { return Int(functions::Entry##n(W(n, 1), W(n, 2), W(n, 3))); }, {W(n, 1), W(n, 2), W(n, 3)}}
#define PASS4(n) {n, reinterpret_cast<void*>(&Pass4<n>),                                                              \
				  [] { return Int(functions::Entry##n(W(n, 1), W(n, 2), W(n, 3), W(n, 4))); },                        \
				  {W(n, 1), W(n, 2), W(n, 3), W(n, 4)}}
// clang-format on

TEST_F(RenderFunctions, EachPassThroughHandsItsWordsToItsEntryAndAnswersItsResult)
{
	const struct
	{
		Int entry; // byte offset / 8
		void* function;
		Int (*call)();
		Words words;
	} cases[] = {
		PASS1(41), PASS1(76),											   // 328, 608
		PASS2(49), PASS2(56),  PASS2(67),								   // 392, 448, 536
		PASS3(48), PASS3(93),											   // 384, 744
		PASS4(47), PASS4(50),  PASS4(51), PASS4(66), PASS4(84), PASS4(85), // 376, 400, 408, 528, 672, 680
		PASS4(86), PASS4(108),											   // 688, 864
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.entry);
		// The fake goes straight into the render sub-table at its entry index. Clearing the calls
		// after installing it means only this wrapper's call is compared.
		_table.render[static_cast<size_t>(c.entry)] = c.function;
		g_calls.clear();
		EXPECT_EQ(c.call(), 1000 + c.entry);
		// Exactly one call, to this entry, with the words in order: a swapped or dropped argument,
		// or a call routed to another entry, fails here.
		EXPECT_EQ(g_calls, (std::vector<Call>{{c.entry, c.words}}));
	}
}

TEST_F(RenderFunctions, EachPairMakesAHostObjectAndItsFreeClearsTheHandle)
{
	// Each making entry is paired with the entry right after it, which frees what it made.
	ServeRender(35, &Make0<35>);
	ServeRender(36, &FreeThrough<36>);
	ServeRender(39, &Make0<39>);
	ServeRender(40, &FreeThrough<40>);
	ServeRender(61, &Make2<61>);
	ServeRender(62, &FreeThrough<62>);
	ServeRender(101, &Make2<101>);
	ServeRender(102, &FreeThrough<102>);
	const struct
	{
		Int make, free;
		void* (*call)();
		// The handle is taken by reference so the release can clear the caller's own variable.
		void (*release)(void*&);
		Words words; // what the making entry receives
	} cases[] = {
		{35, 36, [] { return hld::render::NewObject35(); }, &hld::render::FreeObject36, {}},
		{39, 40, [] { return hld::render::NewObject39(); }, &hld::render::FreeObject40, {}},
		{61, 62, [] { return hld::render::NewObject61(7, 8); }, &hld::render::FreeObject62, {7, 8}},
		{101, 102, [] { return hld::render::NewObject101(7); }, &hld::render::FreeObject102, {7, 0}},
	};
	// For 61 the host receives both arguments as given. NewObject101 takes one argument, yet its
	// entry is expected to receive two words, the second 0.
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.make);
		g_calls.clear();
		void* handle = c.call();
		ASSERT_EQ(handle, &g_objects[c.make]);
		c.release(handle);
		EXPECT_EQ(handle, nullptr);
		// A cleared handle frees nothing more.
		c.release(handle);
		// Exactly two calls: the make, then one free carrying the object's address. The second
		// release on the cleared handle must not reach the host.
		const std::vector<Call> expected = {{c.make, c.words}, {c.free, {reinterpret_cast<Int>(&g_objects[c.make])}}};
		EXPECT_EQ(g_calls, expected);
	}
}

TEST_F(RenderFunctions, Entry17AnswersOneForANullHandleWithoutAskingTheHost)
{
	ServeRender(17, &Pass1<17>);
	// A null handle is answered with 1 by the wrapper itself, while a real handle gets the host's
	// 1017.
	EXPECT_EQ(hld::render::Query17(nullptr), 1);
	EXPECT_TRUE(g_calls.empty());
	EXPECT_EQ(hld::render::Query17(&g_objects[0]), 1017);
	EXPECT_EQ(g_calls, (std::vector<Call>{{17, {reinterpret_cast<Int>(&g_objects[0])}}}));
}

// The wrapper constructs a container of its own and lets entry 55 fill it. Leaving the block
// destroys it, and TearDown's empty-container check proves it was flushed.
TEST_F(RenderFunctions, RenderDataIsTheHostsCopyIntoAContainerOfTheCallers)
{
	Serve(_table.containers, 5, &ContainerConstruct);
	Serve(_table.containers, 7, &ContainerFlushAll);
	Serve(_table.containers, 40, &ContainerGetInt32);
	ServeRender(55, &GetRenderData);
	auto* render = reinterpret_cast<Render*>(&g_objects[1]);
	{
		const BaseContainer settings = render->GetRenderData();
		EXPECT_EQ(settings.GetInt32(5008), 640);
		EXPECT_EQ(settings.GetInt32(5009), 320);
	}
	// Container entries do not record into g_calls, so entry 55 is the only call expected here.
	EXPECT_EQ(g_calls, (std::vector<Call>{{55, {reinterpret_cast<Int>(render)}}}));
}

void* g_camera = nullptr;
void* GetRayCamera(void* volume, Int32 kind)
{
	g_calls.push_back({18, {reinterpret_cast<Int>(volume), kind}});
	return g_camera;
}

TEST_F(RenderFunctions, TheRayCameraIsAskedForWithTheVolumeDataAndTwo)
{
	ServeRender(18, &GetRayCamera);
	auto* volume = reinterpret_cast<VolumeData*>(&g_objects[2]);
	RayCamera camera;
	camera.matrix.off = {1.0, 2.0, 3.0};
	for (void* answer : {static_cast<void*>(&camera), static_cast<void*>(nullptr)})
	{
		g_camera = answer;
		g_calls.clear();
		EXPECT_EQ(volume->GetRayCamera(), answer);
		// Both a real camera and null pass straight through to the caller, and the second word the
		// host receives is 2 each time.
		EXPECT_EQ(g_calls, (std::vector<Call>{{18, {reinterpret_cast<Int>(volume), 2}}}));
	}
}

// The render call's fourteen words, and whether the two records were cleared when the host received them.
Words g_renderWords;
bool g_recordsCleared = false;
Int RenderDocument(void* a, BaseDocument* document, const BaseContainer* settings, BaseBitmap* bitmap, Int flags,
				   Int p1, Int p2, Int p3, void* first, void* second, Int z1, Int z2, Int z3, Int z4)
{
	g_renderWords = {reinterpret_cast<Int>(a),
					 reinterpret_cast<Int>(document),
					 reinterpret_cast<Int>(settings),
					 reinterpret_cast<Int>(bitmap),
					 flags,
					 p1,
					 p2,
					 p3,
					 reinterpret_cast<Int>(first),
					 reinterpret_cast<Int>(second),
					 z1,
					 z2,
					 z3,
					 z4};
	const auto cleared = [](const void* record) {
		const auto* bytes = static_cast<const unsigned char*>(record);
		return std::all_of(bytes, bytes + 64, [](unsigned char b) { return b == 0; });
	};
	// Counts as not cleared if either record is null, both are the same record, or any of the
	// first 64 bytes of either is non-zero.
	g_recordsCleared = first != nullptr && second != nullptr && first != second && cleared(first) && cleared(second);
	return 77;
}

TEST_F(RenderFunctions, RenderingADocumentHandsTheHostFourteenWords)
{
	ServeRender(89, &RenderDocument);
	auto* document = reinterpret_cast<BaseDocument*>(&g_objects[3]);
	auto* bitmap = reinterpret_cast<BaseBitmap*>(&g_objects[4]);
	const auto* settings = reinterpret_cast<const BaseContainer*>(&g_objects[5]);
	// The single 99 argument is expected three times, in the words right after the 0x40 flags.
	EXPECT_EQ(RenderDocumentWithSettings(document, *settings, bitmap, 0x40, 99), 77);
	ASSERT_EQ(g_renderWords.size(), 14u);
	const Words expected = {0,
							reinterpret_cast<Int>(document),
							reinterpret_cast<Int>(settings),
							reinterpret_cast<Int>(bitmap),
							0x40,
							99,
							99,
							99};
	EXPECT_EQ(Words(g_renderWords.begin(), g_renderWords.begin() + 8), expected);
	// Words 8 and 9 are the addresses of records the wrapper supplies. They are checked for being
	// distinct and cleared, not compared by value.
	EXPECT_TRUE(g_recordsCleared) << "two distinct records, cleared";
	EXPECT_EQ(Words(g_renderWords.begin() + 10, g_renderWords.end()), (Words{0, 0, 0, 0}));
}

// ---- the render start record ----

// The document the record is filled from: its name, frame rate, time and data container (null: none).
BaseContainer* g_documentData = nullptr;

ostrid::String* DocumentName(const BaseList2D* node, ostrid::String* name)
{
	g_calls.push_back({30, {reinterpret_cast<Int>(node)}});
	// The caller's string must be one the host tracks, since at() throws otherwise. The name
	// written here is what the record's name field must show.
	g_host.text.at(name) = "Atrium";
	return name;
}

Int32 DocumentFps(const BaseDocument* document)
{
	g_calls.push_back({28, {reinterpret_cast<Int>(document)}});
	return 24;
}

BaseTime* DocumentTime(const BaseDocument* document, BaseTime* time)
{
	g_calls.push_back({27, {reinterpret_cast<Int>(document)}});
	const Float parts[2] = {36.0, 24.0};
	// The first Float becomes the time's numerator and the second its denominator, so the case
	// table expects 36 over 24.
	std::memcpy(static_cast<void*>(time), parts, sizeof parts);
	return time;
}

BaseContainer* DocumentData(const BaseList2D* node)
{
	g_calls.push_back({11, {reinterpret_cast<Int>(node)}});
	return g_documentData;
}

TEST_F(RenderFunctions, TheRenderStartRecordIsFilledFromTheDocument)
{
	Serve(_table.listNodes, 30, &DocumentName);
	Serve(_table.documents, 27, &DocumentTime);
	Serve(_table.documents, 28, &DocumentFps);
	Serve(_table.lists, 11, &DocumentData);
	Serve(_table.containers, 39, &ContainerGetBool);
	Serve(_table.containers, 40, &ContainerGetInt32);
	auto* document = reinterpret_cast<BaseDocument*>(&g_objects[6]);
	const auto data = reinterpret_cast<BaseContainer*>(&g_objects[7]);
	const Int at = reinterpret_cast<Int>(document);
	// Without a document the host is never asked, and the record keeps its defaults: fps 30, an
	// empty name and time 0 over 1. With one, entries 30, 28, 27 and 11 are asked in that order.
	// The two settings are read only from an existing data container, where a stored 2102 of 5
	// reads as 1 through the Bool getter and 2101 stays -7.
	const struct
	{
		const char* name;
		BaseDocument* document;
		BaseContainer* data;
		std::map<Int32, Int> settings; // in the data container
		Int32 fps;
		const char* title;
		Float numerator, denominator;
		Int32 one, setting2102, setting2101;
		std::vector<Call> calls;
	} cases[] = {
		{"no document", nullptr, nullptr, {}, 30, "", 0.0, 1.0, 0, 0, 0, {}},
		{"document without data container",
		 document,
		 nullptr,
		 {},
		 24,
		 "Atrium",
		 36.0,
		 24.0,
		 1,
		 0,
		 0,
		 {{30, {at}}, {28, {at}}, {27, {at}}, {11, {at}}}},
		{"document with both settings",
		 document,
		 data,
		 {{2102, 5}, {2101, -7}},
		 24,
		 "Atrium",
		 36.0,
		 24.0,
		 1,
		 1,
		 -7,
		 {{30, {at}}, {28, {at}}, {27, {at}}, {11, {at}}}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_calls.clear();
		g_documentData = c.data;
		// The data container is registered under its address so the getters find it. It is erased
		// after each case, so TearDown sees none left.
		if (c.data != nullptr)
			g_containers[c.data] = c.settings;
		{
			RenderInitInfo info;
			// Pointing the four reserved words at the record itself makes it visible whether Init
			// clears them to null.
			info.reserved40 = info.reserved48 = info.reserved56 = info.reserved72 = &info;
			info.Init(c.document);
			EXPECT_EQ(info.version, 15000);
			EXPECT_EQ(info.document, c.document);
			for (void* reserved : {info.reserved40, info.reserved48, info.reserved56, info.reserved72})
				EXPECT_EQ(reserved, nullptr);
			EXPECT_EQ(info.fps, c.fps);
			// The record's name is a host string looked up by the field's address, and it is empty
			// when there is no document.
			EXPECT_EQ(g_host.text.at(&info.name), c.title);
			EXPECT_EQ(info.time.GetNumerator(), c.numerator);
			EXPECT_EQ(info.time.GetDenominator(), c.denominator);
			EXPECT_EQ(info.one, c.one);
			EXPECT_EQ(info.setting2102, c.setting2102);
			EXPECT_EQ(info.setting2101, c.setting2101);
			EXPECT_EQ(g_calls, c.calls);
		}
		g_containers.erase(c.data);
	}
}

} // namespace
