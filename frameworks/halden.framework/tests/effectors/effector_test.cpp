// Effectors: the 832-byte record RegisterEffector hands the host, the EffectorData defaults against a library table
// the tests control and against the stand-in's own effector library, and the host's execution pass.
#include "descriptions.h"
#include "hld_basedocument.h"
#include "hld_effector.h"

#include "documents.h"
#include "effectors.h"
#include "evaluation.h"
#include "libraries.h"
#include "objects.h"
#include "registrationtest.h"
#include "registry.h"
#include "scene.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;

// Source location handed to NewNodeData for every node data these tests allocate.
const SourceLocation PROBE_LOCATION{"effector_test.cpp", 1, nullptr};

// Every effector operation says it ran; GetEffectorOptions answers 3 and InitEffectorData what the test sets.
class EffectorProbe : public EffectorData
{
public:
	// Static, so node data the host allocates through a registered allocator logs into the same
	// list the test reads. It is shared by every subclass below, and SetUp clears it before each
	// test.
	static inline std::vector<std::string> calls;
	// Reset to true in SetUp. The Init test sets it per case to see whether Init passes
	// InitEffectorData's answer on.
	static inline Bool initAnswer = true;

	Bool InitEffectorData(GeListNode*) override
	{
		calls.emplace_back("InitEffectorData");
		return initAnswer;
	}
	void FreeEffectorData(GeListNode*) override { calls.emplace_back("FreeEffectorData"); }
	Int32 GetEffectorOptions() override
	{
		calls.emplace_back("GetEffectorOptions");
		return 3;
	}
	Bool AddEffectorDescription(GeListNode*, Description*, DESCFLAGS_DESC& flags) override
	{
		calls.emplace_back("AddEffectorDescription");
		// ORs 0x40 into the caller's flags so a test can tell the flags went by reference: flags
		// starting at 1 come back as 0x41.
		flags = static_cast<DESCFLAGS_DESC>(static_cast<Int32>(flags) | 0x40);
		// Answers false, unlike the default true, so a caller returning this value shows the
		// plug-in was asked.
		return false;
	}
	Bool DelegateToLibrary(void*, void*, void*, void*, Float64, void*) override
	{
		calls.emplace_back("DelegateToLibrary");
		return false;
	}
	void PrepareClones(BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*, void*) override
	{
		calls.emplace_back("PrepareClones");
	}
	void ModifyClones(BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*) override
	{
		calls.emplace_back("ModifyClones");
	}
	void ReservedHook1() override { calls.emplace_back("ReservedHook1"); }
	void ReservedHook2() override { calls.emplace_back("ReservedHook2"); }
	void ReservedHook3() override { calls.emplace_back("ReservedHook3"); }
	EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
							EXECUTIONFLAGS flags) override
	{
		// The priority goes into the log so the order test can read each object's priority from
		// the log alone.
		calls.emplace_back("Execute " + std::to_string(priority));
		// Delegates to the EffectorData default, so the result the host records is the base
		// class's.
		return EffectorData::Execute(op, doc, thread, priority, flags);
	}
};

// Keeps only what ModifyClones needs: every other answer is the EffectorData default.
class PlainEffector : public EffectorData
{
public:
	void ModifyClones(BaseObject*, BaseObject*, BaseDocument*, void*, CloneData*) override {}
};

// Asks to be executed before the default priority.
class EarlyEffector : public EffectorProbe
{
public:
	Bool AddToExecution(BaseObject* op, PriorityList* list) override
	{
		// Priority 1000 with flags 7. The order test expects exactly these two values in the first
		// execution record, ahead of the default 3000.
		list->Add(op, 1000, 7);
		return true;
	}
};

// Evaluates its own document while it executes, as an effector that builds a cache from the scene would.
class EvaluatingEffector : public EffectorProbe
{
public:
	static inline std::vector<Bool> evaluated;

	EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
							EXECUTIONFLAGS flags) override
	{
		// Logs "Execute <priority>" before evaluating, so a second execution during the nested
		// evaluation would show as a second log entry.
		const EXECUTIONRESULT result = EffectorProbe::Execute(op, doc, thread, priority, flags);
		// Each answer of the nested evaluation is kept; the test expects exactly one, true.
		evaluated.push_back(doc->EvaluateScene(nullptr, true, true, true, 0));
		return result;
	}
};

// Answers a default vector of its own, each component distinct so a swapped or dropped one shows.
class LeaningEffector : public EffectorProbe
{
public:
	// Distinct components, one of them far from 1, so a reordered, truncated or narrowed vector
	// fails the comparison.
	Vector64 GetDefaultVector() override { return {0.25, -2.0, 1e300}; }
};

// Serves as the NodeDataAllocator given to RegisterEffector and allocates node data directly. Each
// call makes a new object that the test later passes to DestroyNodeData.
template <typename T>
NodeData* AllocateNode()
{
	return NewNodeData<T>(PROBE_LOCATION);
}

// Copies the pointer-sized word at a byte offset with memcpy, so any offset can be read without
// casting the record to a pointer type. Tests compare the word with null to see whether an entry
// is filled.
const void* WordAt(const void* record, size_t offset)
{
	const void* word;
	std::memcpy(&word, static_cast<const unsigned char*>(record) + offset, sizeof(word));
	return word;
}

// Reads the word the effector library's init stores inside the node data at
// EFFECTOR_INSTANCE_OFFSET. Null means no instance is held.
void* InstanceWordOf(NodeData* data)
{
	return const_cast<void*>(WordAt(data, hld::EFFECTOR_INSTANCE_OFFSET));
}

class EffectorTest : public RegistrationTest
{
protected:
	// Clears LibEffector::cache, so each test looks the library up afresh and sees any
	// withholding, shortening or substitution the test sets up.
	void SetUp() override
	{
		RegistrationTest::SetUp();
		standin::documents::Reset();
		hld::LibEffector::cache.store(nullptr);
		EffectorProbe::calls.clear();
		EffectorProbe::initAnswer = true;
	}
	// Undoes every library change a test may make (missing answer, stated size, substituted
	// table), then clears the cache again so the next test cannot reuse a pointer into this test's
	// table.
	void TearDown() override
	{
		standin::registry::AnswerMissing(hld::LibEffector::ID, REGISTRYTYPE_LIBRARY, false);
		standin::libraries::RestoreSize(hld::LibEffector::ID);
		standin::libraries::Reinstall(hld::LibEffector::ID);
		hld::LibEffector::cache.store(nullptr);
		standin::documents::Reset();
		RegistrationTest::TearDown();
	}

	// The host's library withheld, or stating `size` bytes.
	static void WithholdLibrary()
	{
		// From here on the registry reports the effector library as absent.
		standin::registry::AnswerMissing(hld::LibEffector::ID, REGISTRYTYPE_LIBRARY, true);
	}
	// The library header then states `size` bytes, and entries at or past that offset count as
	// missing. For example, 16 bytes reach only offsets 0 and 8.
	static void ShortenLibrary(Int32 size) { standin::libraries::SetStatedSize(hld::LibEffector::ID, size); }
};

// ---- the record ----

TEST_F(EffectorTest, TheRecordFollowsTheInfoBitsAndLeavesTheShadowEntryEmpty)
{
	// Each case pairs an info value with the three optional entries its bits should fill.
	struct Case
	{
		Int32 info;
		bool generator, contour, particles;
	} cases[] = {
		{0x8000, false, false, false}, {0x8004, true, false, false}, {0x80, false, true, false},
		{0x20, false, false, true},	   {0xa4, true, true, true},
	};
	// Incremented after each lookup, so every case registers under its own id.
	Int32 id = 1000500;
	for (const Case& c : cases)
	{
		ASSERT_TRUE(RegisterEffector(id, String("probe"), c.info, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
		const auto* registration = standin::registry::Find(PLUGINTYPE_OBJECT, id++);
		ASSERT_NE(registration, nullptr);
		ASSERT_EQ(registration->record.size(), 832u);
		const unsigned char* bytes = registration->record.data();
		Int32 info;
		std::memcpy(&info, bytes, sizeof(info));
		// The stored info is the given bits with 0x201 ORed in; for example, 0x80 is stored as
		// 0x281.
		EXPECT_EQ(info, c.info | 0x201) << c.info;
		// 0x4 fills 352, 0x80 fills 376 and 0x20 fills 384. 0xa4 is 0x80|0x20|0x4, so it fills all
		// three, while 0x8000 fills none.
		EXPECT_EQ(WordAt(bytes, 352) != nullptr, c.generator) << c.info;
		EXPECT_EQ(WordAt(bytes, 376) != nullptr, c.contour) << c.info;
		EXPECT_EQ(WordAt(bytes, 384) != nullptr, c.particles) << c.info;
		// These entries are filled whatever the info bits are.
		for (size_t offset : {328, 336, 344, 360, 368, 392, 400, 408, 416})
			EXPECT_NE(WordAt(bytes, offset), nullptr) << c.info << ": entry at " << offset;
		// The fourteen effector entries, 576 through 680 in steps of 8, are all filled.
		for (size_t offset = 576; offset <= 680; offset += 8)
			EXPECT_NE(WordAt(bytes, offset), nullptr) << c.info << ": entry at " << offset;
		// Bytes 424 to 575 and 688 to 831 must stay zero in every case.
		for (size_t offset = 424; offset < 576; ++offset)
			ASSERT_EQ(bytes[offset], 0) << c.info << ": byte " << offset;
		for (size_t offset = 688; offset < 832; ++offset)
			ASSERT_EQ(bytes[offset], 0) << c.info << ": byte " << offset;
	}
}

TEST_F(EffectorTest, TheHostKeepsTheEffectorEntriesOnlyOfAnEffectorRecord)
{
	// One effector and one plain object record. Only the first should produce parsed effector
	// entries.
	ASSERT_TRUE(RegisterEffector(1000510, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	ASSERT_TRUE(RegisterObjectPlugin(1000511, String("object"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	const standin::effectors::Entries* entries = standin::effectors::EntriesOf(1000510);
	ASSERT_NE(entries, nullptr);
	// The host's GetEffectorOptions entry is the very function pointer stored at offset 600 of the
	// record.
	EXPECT_EQ(reinterpret_cast<const void*>(entries->GetEffectorOptions),
			  WordAt(standin::registry::Find(PLUGINTYPE_OBJECT, 1000510)->record.data(), 600));
	EXPECT_EQ(standin::effectors::EntriesOf(1000511), nullptr) << "an object record";
	EXPECT_EQ(standin::effectors::EntriesOf(1000512), nullptr) << "nothing registered";
}

// ---- a library table the tests control ----

// A table of the effector library's length in which every entry records that it ran and answers true, 0 or null,
// unless a test puts its own function there.
class ControlledLibraryTest : public EffectorTest
{
protected:
	// Offsets of the entries called, in call order.
	static inline std::vector<Int> reached;
	// The first argument of each instance operation, in call order.
	static inline std::vector<void*> instances;

	// The table the host reads after Substitute. It is a fixture member, so it lives until after
	// TearDown has reinstalled the real library.
	std::vector<void*> _table;

	void SetUp() override
	{
		EffectorTest::SetUp();
		reached.clear();
		instances.clear();
		// One slot per 8 bytes, with the slot for HIGHEST_OFFSET as the last one.
		_table.assign(hld::LibEffector::HIGHEST_OFFSET / 8 + 1, nullptr);
		// The header states the table's full byte size, so every slot counts as present.
		const hld::HLDLibrary header{1, static_cast<Int32>(_table.size() * sizeof(void*))};
		// The header is written over the start of the table.
		std::memcpy(_table.data(), &header, sizeof(header));
// For each entry the library declares, puts a Recorder built for that offset. Stripping the
// pointer from the entry's function type gives the signature the Recorder specialization matches.
#define CONTROLLED_ENTRY(Library, Offset, Ident, Ret, Params)                                                          \
	Put(Offset, &Recorder<Offset, std::remove_pointer_t<hld::Library::Ident##_Entry::Function>>::Call);
		HLD_LIBRARY_ENTRIES_LibEffector(CONTROLLED_ENTRY)
#undef CONTROLLED_ENTRY
			standin::libraries::Substitute(hld::LibEffector::ID, _table.data());
	}

	// Only the partial specialization below is defined. It splits a function type into return and
	// parameter types, so Call has exactly the entry's signature.
	template <Int Offset, typename Sig>
	struct Recorder;
	template <Int Offset, typename R, typename... P>
	struct Recorder<Offset, R(P...)>
	{
		static R Call(P... arguments)
		{
			// Logs its offset first, so even entries that return nothing are seen.
			reached.push_back(Offset);
			// The instance operations get the instance first.
			if constexpr (sizeof...(P) > 0 && (Offset == 80 || Offset == 88 || Offset == 96 || Offset == 152))
				instances.push_back(std::get<0>(std::tuple<P...>(arguments...)));
			// Bool entries answer true, other non-void entries a value-initialized result (0 or
			// null), and void entries nothing.
			if constexpr (std::is_same_v<R, Bool>)
				return true;
			else if constexpr (!std::is_void_v<R>)
				return R{};
		}
	};

	template <typename F>
	void Put(Int offset, F function)
	{
		// Offsets are byte offsets into the table, so dividing by 8 gives the slot. The function
		// pointer is stored as a void pointer.
		_table[static_cast<size_t>(offset / 8)] = reinterpret_cast<void*>(function);
	}
};

TEST_F(EffectorTest, EachEffectorEntryReachesItsOperation)
{
	ASSERT_TRUE(RegisterEffector(1000520, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	const standin::effectors::Entries* e = standin::effectors::EntriesOf(1000520);
	ASSERT_NE(e, nullptr);
	auto* data = static_cast<EffectorData*>(AllocateNode<EffectorProbe>());
	ASSERT_NE(data, nullptr);
	// Starts at 1, so the probe's OR with 0x40 gives 0x41.
	auto flags = static_cast<DESCFLAGS_DESC>(1);
	struct Row
	{
		size_t offset;
		std::function<void()> call;
		std::vector<std::string> called;
	} rows[] = {
		{600, [&] { EXPECT_EQ(e->GetEffectorOptions(data), 3); }, {"GetEffectorOptions"}},
		{608,
		 [&] {
			 EXPECT_FALSE(e->AddEffectorDescription(data, nullptr, nullptr, flags));
			 EXPECT_EQ(static_cast<Int32>(flags), 0x41) << "the flags go by reference";
		 },
		 {"AddEffectorDescription"}},
		{616,
		 [&] { EXPECT_FALSE(e->DelegateToLibrary(data, nullptr, nullptr, nullptr, nullptr, 0.5, nullptr)); },
		 {"DelegateToLibrary"}},
		{624, [&] { e->PrepareClones(data, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, {"PrepareClones"}},
		{632, [&] { e->ModifyClones(data, nullptr, nullptr, nullptr, nullptr, nullptr); }, {"ModifyClones"}},
		{640, [&] { e->ReservedHook1(data); }, {"ReservedHook1"}},
		{648, [&] { e->ReservedHook2(data); }, {"ReservedHook2"}},
		{656, [&] { e->ReservedHook3(data); }, {"ReservedHook3"}},
		{664,
		 [&] {
			 // The probe does not override GetDefaultVector, so the default (1, 1, 1) comes back
			 // and nothing is logged.
			 EXPECT_EQ(e->GetDefaultVector(data), (Vector64{1.0, 1.0, 1.0}));
		 },
		 {}},
		{672, [&] { EXPECT_TRUE(e->InitEffectorData(data, nullptr)); }, {"InitEffectorData"}},
		{680, [&] { e->FreeEffectorData(data, nullptr); }, {"FreeEffectorData"}},
	};
	for (const Row& row : rows)
	{
		// Cleared per row, so each row's expected log holds only its own call.
		EffectorProbe::calls.clear();
		row.call();
		EXPECT_EQ(EffectorProbe::calls, row.called) << "entry at " << row.offset;
	}
	DestroyNodeData(data);
}

// The host calls the entry at 664 as the operation is declared: node data in, the vector returned.
TEST_F(EffectorTest, TheDefaultVectorEntryReturnsTheVector)
{
	struct Case
	{
		Int32 id;
		NodeDataAllocator allocate;
		Vector64 expected;
	} cases[] = {
		{1000522, &AllocateNode<EffectorProbe>, {1.0, 1.0, 1.0}},
		{1000523, &AllocateNode<LeaningEffector>, {0.25, -2.0, 1e300}},
	};
	for (const Case& c : cases)
	{
		ASSERT_TRUE(RegisterEffector(c.id, String("probe"), 0, c.allocate, String(), nullptr, 0));
		const auto* registration = standin::registry::Find(PLUGINTYPE_OBJECT, c.id);
		ASSERT_NE(registration, nullptr);
		// Read straight from the record as a function taking node data and returning the vector,
		// as the host would call it.
		Vector64 (*entry)(NodeData*) = nullptr;
		std::memcpy(&entry, registration->record.data() + 664, sizeof(entry));
		ASSERT_NE(entry, nullptr) << c.id;
		NodeData* data = c.allocate();
		ASSERT_NE(data, nullptr);
		EffectorProbe::calls.clear();
		EXPECT_EQ(entry(data), c.expected) << c.id;
		// Neither cases' vector path logs anything, so the log stays empty.
		EXPECT_TRUE(EffectorProbe::calls.empty()) << c.id << ": only the vector's own operation runs";
		DestroyNodeData(data);
	}
}

// The hooks at 576-592 and the clone weights hand the library the instance its init entry stored.
TEST_F(ControlledLibraryTest, TheHooksHandTheLibraryItsInstance)
{
	ASSERT_TRUE(RegisterEffector(1000521, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	const standin::effectors::Entries* e = standin::effectors::EntriesOf(1000521);
	ASSERT_NE(e, nullptr);
	auto* data = static_cast<EffectorData*>(AllocateNode<EffectorProbe>());
	// An arbitrary non-null value put in the instance word so the recorders can check it is passed
	// through. The recorders only store it and never dereference it.
	void* const instance = reinterpret_cast<void*>(0x5150);
	std::memcpy(reinterpret_cast<unsigned char*>(data) + hld::EFFECTOR_INSTANCE_OFFSET, &instance, sizeof(instance));
	// The recorders answer value-initialized results, so both hooks give 0.
	EXPECT_EQ(e->HookA(data), 0);
	EXPECT_EQ(e->HookB(data), 0);
	e->HookC(data, 5);
	EXPECT_EQ(data->GetCloneWeights(nullptr, nullptr, nullptr, 3), nullptr);
	// The three hooks and the clone weights reach offsets 80, 88, 96 and 152, in call order.
	EXPECT_EQ(reached, (std::vector<Int>{80, 88, 96, 152}));
	EXPECT_EQ(instances, (std::vector<void*>{instance, instance, instance, instance}));
	// Zeroed again, so the made-up value is no longer in the node data when it is destroyed.
	std::memset(reinterpret_cast<unsigned char*>(data) + hld::EFFECTOR_INSTANCE_OFFSET, 0, sizeof(void*));
	DestroyNodeData(data);
}

// Init: the library's init (8) first; only when it answers true, InitEffectorData, whose answer is Init's.
TEST_F(ControlledLibraryTest, InitAsksInitEffectorDataOnlyAfterTheLibrary)
{
	// Static, so the captureless lambda below can read it and still convert to a plain function
	// pointer with unary plus.
	static Bool libraryAnswer;
	// Replaces the recorder at offset 8 with one whose answer each case chooses.
	Put(
		8, +[](GeListNode*) -> Bool {
			reached.push_back(8);
			return libraryAnswer;
		});
	struct Case
	{
		Bool library, plugin, init;
		std::vector<std::string> called;
	} cases[] = {
		{true, true, true, {"InitEffectorData"}},
		{true, false, false, {"InitEffectorData"}},
		{false, true, false, {}},
	};
	for (const Case& c : cases)
	{
		libraryAnswer = c.library;
		EffectorProbe::initAnswer = c.plugin;
		EffectorProbe::calls.clear();
		reached.clear();
		NodeData* data = AllocateNode<EffectorProbe>();
		EXPECT_EQ(data->Init(nullptr), c.init) << c.library << c.plugin;
		// The library's init is reached exactly once in every case.
		EXPECT_EQ(reached, std::vector<Int>{8});
		EXPECT_EQ(EffectorProbe::calls, c.called) << c.library << c.plugin;
		DestroyNodeData(data);
	}
}

// CopyTo and Message ask the library first and answer the NodeData default (true) only after it answered true.
TEST_F(ControlledLibraryTest, CopyToAndMessageNeedTheLibrarysYes)
{
	// Statics for the same reason as in the Init test: the lambdas must stay captureless.
	static Bool answer;
	static std::vector<UInt64> words;
	Put(
		120, +[](NodeData* d, const GeListNode* s, GeListNode* n, Int32 f, AliasTrans* t) -> Bool {
			words = {UInt64(d), UInt64(s), UInt64(n), UInt64(f), UInt64(t)};
			return answer;
		});
	Put(
		64, +[](GeListNode* n, Int32 type, void* data) -> Bool {
			words = {UInt64(n), UInt64(type), UInt64(data)};
			return answer;
		});
	NodeData* data = AllocateNode<EffectorProbe>();
	// Made-up addresses that are only compared, never dereferenced.
	auto* node = reinterpret_cast<GeListNode*>(0x100);
	auto* other = reinterpret_cast<GeListNode*>(0x200);
	auto* translator = reinterpret_cast<AliasTrans*>(0x300);
	for (const Bool library : {true, false})
	{
		answer = library;
		EXPECT_EQ(data->CopyTo(data, node, other, static_cast<COPYFLAGS>(4), translator), library);
		// The arguments reach the library unchanged and in declaration order.
		EXPECT_EQ(words, (std::vector<UInt64>{UInt64(data), 0x100, 0x200, 4, 0x300}));
		EXPECT_EQ(data->Message(node, 18, other), library);
		EXPECT_EQ(words, (std::vector<UInt64>{0x100, 18, 0x200}));
	}
	DestroyNodeData(data);
}

// The result query reports an error the library answers once, at the framework's fixed location, and drops it.
TEST_F(ControlledLibraryTest, TheResultQueryReportsItsErrorOnce)
{
	// Static so the captureless lambda can read it.
	static bool fail;
	Put(
		112, +[](Result<void>* result, void*, void*, void*, void*, void*, void*) {
			// A failing call leaves an error in the result. A passing call leaves it null.
			result->error = fail ? MakeError(ERROR_TYPE::ILLEGAL_STATE, "library", 1) : nullptr;
		});
	auto* data = static_cast<EffectorData*>(AllocateNode<EffectorProbe>());
	// Counts console lines carrying the framework's fixed location string.
	const auto reports = [] {
		int count = 0;
		for (const std::string& line : standin::console::Lines())
			count += line.find("objectbase1.h(458)") != std::string::npos ? 1 : 0;
		return count;
	};
	fail = false;
	data->QueryLibrary(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(reports(), 0);
	fail = true;
	data->QueryLibrary(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	// Exactly one report after the failing query, and none from the passing one before it.
	EXPECT_EQ(reports(), 1);
	DestroyNodeData(data);
}

// ---- without the library ----

TEST_F(EffectorTest, WithoutTheLibraryNothingIsRegistered)
{
	WithholdLibrary();
	EXPECT_FALSE(
		RegisterEffector(1000530, String("probe"), 0, &AllocateNode<EffectorProbe>, String("Oprobe"), nullptr, 0));
	EXPECT_EQ(standin::registry::Find(PLUGINTYPE_OBJECT, 1000530), nullptr);
	// RegisterEffector stops before the description "Oprobe" is registered.
	EXPECT_EQ(standin::libraries::RegisteredDescription(1000530), "") << "not even the description";
}

// Every default that hands its call to the library answers its neutral value and touches nothing.
TEST_F(EffectorTest, WithoutTheLibraryEveryDefaultIsNeutral)
{
	WithholdLibrary();
	NodeData* node = AllocateNode<EffectorProbe>();
	auto* data = static_cast<EffectorProbe*>(node);
	auto* op = reinterpret_cast<BaseObject*>(0x100);
	auto descFlags = static_cast<DESCFLAGS_DESC>(0);
	// Preset to 7, so any write by GetDimension would show.
	Vector64 center{7.0, 7.0, 7.0};
	Vector64 radius{7.0, 7.0, 7.0};
	HandleInfo info;
	const Matrix64 m;
	// Zeroed, aligned bytes that give the DescID and GeData references something to refer to.
	alignas(16) unsigned char scratch[64] = {};

	EXPECT_FALSE(data->Init(nullptr));
	EXPECT_FALSE(data->CopyTo(node, nullptr, nullptr, static_cast<COPYFLAGS>(0), nullptr));
	EXPECT_FALSE(data->Message(nullptr, 18, nullptr));
	EXPECT_FALSE(data->GetDDescription(nullptr, nullptr, descFlags));
	EXPECT_FALSE(data->GetDEnabling(nullptr, *reinterpret_cast<const DescID*>(scratch),
									*reinterpret_cast<const GeData*>(scratch + 16), static_cast<DESCFLAGS_ENABLE>(0),
									nullptr));
	data->GetDimension(op, &center, &radius);
	EXPECT_EQ(center.x, 7.0);
	EXPECT_EQ(radius.z, 7.0);
	EXPECT_EQ(data->Draw(op, DRAWPASS_HANDLES, nullptr, nullptr), 0) << "DRAWRESULT FAILURE";
	// Qualified, so the probe's logging override is bypassed and the log stays empty.
	EXPECT_EQ(data->EffectorData::Execute(op, nullptr, nullptr, 0, static_cast<EXECUTIONFLAGS>(0)), 2)
		<< "EXECUTIONRESULT OUTOFMEMORY";
	EXPECT_FALSE(data->ModifyObject(op, nullptr, op, m, m, 1.0, 0, nullptr));
	EXPECT_EQ(data->GetHandleCount(op), 0);
	data->GetHandle(op, 0, info);
	// GetHandle leaves a radius of 100 even without the library.
	EXPECT_EQ(info.radius, 100.0);
	data->SetHandle(op, 0, Vector64{}, info);
	// Qualified for the same reason as Execute above.
	EXPECT_FALSE(data->EffectorData::DelegateToLibrary(nullptr, nullptr, nullptr, nullptr, 0.0, nullptr));
	EXPECT_EQ(data->GetCloneWeights(nullptr, nullptr, nullptr, 0), nullptr);
	data->QueryLibrary(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	data->Free(nullptr);
	EXPECT_TRUE(EffectorProbe::calls.empty()) << EffectorProbe::calls.front();
	DestroyNodeData(node);
}

// The library's free entry missing (the table ends after its init entry): Free does nothing, not even
// FreeEffectorData; Init still works.
TEST_F(EffectorTest, WithoutTheFreeEntryFreeEffectorDataIsNotCalled)
{
	ShortenLibrary(16);
	// A bare scene node whose node data is attached below, so Init and Free get a real node.
	standin::scene::Node* object = standin::scene::NewNode(1000540, standin::scene::NodeKind::Object);
	auto* node = standin::scene::HandleOf<GeListNode>(object);
	NodeData* data = AllocateNode<EffectorProbe>();
	standin::scene::SetNodeData(object, data);
	EXPECT_TRUE(data->Init(node));
	// The init entry at 8 is still inside the stated 16 bytes, so an instance is stored.
	EXPECT_NE(InstanceWordOf(data), nullptr);
	data->Free(node);
	EXPECT_EQ(EffectorProbe::calls, std::vector<std::string>{"InitEffectorData"});
	// The free entry lies past the stated size, so the instance is never released.
	EXPECT_EQ(standin::effectors::LiveInstances(), 1) << "the library never heard of the end";
	// With the full size back, a second Free reaches the library and the count drops to zero.
	standin::libraries::RestoreSize(hld::LibEffector::ID);
	data->Free(node);
	EXPECT_EQ(standin::effectors::LiveInstances(), 0);
	// Detached before FreeNode, because the node data is destroyed separately afterwards.
	standin::scene::SetNodeData(object, nullptr);
	standin::scene::FreeNode(object);
	DestroyNodeData(data);
}

TEST_F(EffectorTest, AnEffectorIsAnInstanceOfTheEffectorTypeOnly)
{
	ASSERT_TRUE(RegisterEffector(1000550, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	NodeData* data = AllocateNode<EffectorProbe>();
	struct Case
	{
		Int32 type;
		bool instance;
	} cases[] = {{1018560, true}, {1000550, false}, {1018559, false}, {1018561, false}, {5155, false}, {0, false}};
	for (const Case& c : cases)
		EXPECT_EQ(data->IsInstanceOf(nullptr, c.type), c.instance) << c.type;
	DestroyNodeData(data);
}

// ---- against the host: its library and its evaluation ----

class EffectorSceneTest : public EffectorTest
{
protected:
	// The document the evaluator works on. It is created in SetUp and freed in TearDown after the
	// evaluator.
	standin::scene::Node* _document = nullptr;
	// Optional, so the evaluator can be built once the document exists and destroyed before the
	// document is freed.
	std::optional<standin::evaluation::Evaluator> _evaluator;

	void SetUp() override
	{
		EffectorTest::SetUp();
		std::string error;
		_document = standin::documents::NewSceneDocument(&error);
		ASSERT_NE(_document, nullptr) << error;
		_evaluator.emplace(_document);
	}
	void TearDown() override
	{
		// Objects are deleted one by one through the evaluator until none is left, so each node's
		// free path runs before the document is freed.
		while (standin::scene::Node* object = standin::scene::FirstChildOf(standin::scene::ObjectHead(_document)))
			_evaluator->Delete(object);
		_evaluator.reset();
		standin::documents::FreeSceneDocument(_document);
		EffectorTest::TearDown();
	}

	// A plug-in object of `type` placed last below `parent` (the document's objects for null).
	standin::scene::Node* Add(Int32 type, standin::scene::Node* parent = nullptr)
	{
		std::string error;
		standin::scene::Node* object = _evaluator->NewPluginObject(type, &error);
		EXPECT_NE(object, nullptr) << error;
		if (object == nullptr)
			return nullptr;
		if (parent == nullptr)
			parent = standin::scene::ObjectHead(_document);
		standin::scene::Node* last = nullptr;
		for (standin::scene::Node* n = standin::scene::FirstChildOf(parent); n != nullptr;
			 n = standin::scene::NextOf(n))
			last = n;
		// With no children yet, the object goes in as the parent's first child. Otherwise it goes
		// after the last sibling, with null as the parent.
		standin::scene::PlaceNode(object, last == nullptr ? parent : nullptr, last);
		return object;
	}
};

// The host's library makes an instance per node, stores it after the virtual table, asks the plug-in for its
// description, and frees the instance when the node goes.
TEST_F(EffectorSceneTest, TheHostsLibraryKeepsAnInstancePerNode)
{
	ASSERT_TRUE(RegisterEffector(1000560, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	standin::scene::Node* first = Add(1000560);
	standin::scene::Node* second = Add(1000560);
	ASSERT_TRUE(first != nullptr && second != nullptr);
	NodeData* data = standin::scene::NodeDataOf(first);
	EXPECT_NE(InstanceWordOf(data), nullptr);
	// Each node gets its own instance.
	EXPECT_NE(InstanceWordOf(data), InstanceWordOf(standin::scene::NodeDataOf(second)));
	EXPECT_EQ(standin::effectors::LiveInstances(), 2);

	EffectorProbe::calls.clear();
	auto flags = static_cast<DESCFLAGS_DESC>(1);
	// The description request ends in the probe's AddEffectorDescription, whose false and 0x40
	// flag come back unchanged.
	EXPECT_FALSE(data->GetDDescription(standin::scene::HandleOf<GeListNode>(first), nullptr, flags))
		<< "the plug-in's answer";
	EXPECT_EQ(static_cast<Int32>(flags), 0x41);
	EXPECT_EQ(EffectorProbe::calls, std::vector<std::string>{"AddEffectorDescription"});

	EffectorProbe::calls.clear();
	// Deleting one node calls FreeEffectorData once and releases only that node's instance.
	_evaluator->Delete(first);
	EXPECT_EQ(EffectorProbe::calls, std::vector<std::string>{"FreeEffectorData"});
	EXPECT_EQ(standin::effectors::LiveInstances(), 1);
}

// The host's library answers as an effector without parameters of its own, so the defaults that combine its answer
// with the base class give the base class's answer.
TEST_F(EffectorSceneTest, TheHostsLibraryLetsTheBaseDefaultsAnswer)
{
	ASSERT_TRUE(RegisterEffector(1000561, String("plain"), 0, &AllocateNode<PlainEffector>, String(), nullptr, 0));
	standin::scene::Node* object = Add(1000561);
	ASSERT_NE(object, nullptr);
	auto* data = static_cast<EffectorData*>(standin::scene::NodeDataOf(object));
	auto* node = standin::scene::HandleOf<GeListNode>(object);
	auto* op = standin::scene::HandleOf<BaseObject>(object);
	// PlainEffector keeps the defaults, so these answers come from the host's library combined
	// with the base classes.
	EXPECT_TRUE(data->Message(node, 18, nullptr));
	EXPECT_EQ(data->Draw(op, DRAWPASS_OBJECT, nullptr, nullptr), DRAWRESULT_SKIP) << "the ObjectData default";
	EXPECT_EQ(data->Execute(op, nullptr, nullptr, 0, static_cast<EXECUTIONFLAGS>(0)), EXECUTIONRESULT_OK);
	EXPECT_EQ(data->GetEffectorOptions(), 1);
	auto flags = static_cast<DESCFLAGS_DESC>(0);
	EXPECT_TRUE(data->AddEffectorDescription(node, nullptr, flags));
}

// Every object that asks is executed before the generators, in ascending priority and, at equal priority, in the
// order they asked; the default asks at 3000. The document's own evaluation (entry 80) runs the same pass.
TEST_F(EffectorSceneTest, TheExecutionPassRunsByPriority)
{
	ASSERT_TRUE(RegisterEffector(1000570, String("probe"), 0, &AllocateNode<EffectorProbe>, String(), nullptr, 0));
	ASSERT_TRUE(RegisterEffector(1000571, String("early"), 0, &AllocateNode<EarlyEffector>, String(), nullptr, 0));
	// a and b sit at the top level; early and c are children of b.
	standin::scene::Node* a = Add(1000570);
	standin::scene::Node* b = Add(1000570);
	standin::scene::Node* early = Add(1000571, b);
	standin::scene::Node* c = Add(1000570, b);
	ASSERT_TRUE(a != nullptr && b != nullptr && early != nullptr && c != nullptr);

	EffectorProbe::calls.clear();
	_evaluator->Evaluate();
	const std::vector<standin::evaluation::Execution>& ran = _evaluator->Executions();
	ASSERT_EQ(ran.size(), 4u);
	const standin::scene::Node* order[] = {early, a, b, c};
	const Int32 priorities[] = {1000, 3000, 3000, 3000};
	const Int32 flags[] = {7, 0, 0, 0};
	for (size_t i = 0; i < ran.size(); ++i)
	{
		// early runs first despite sitting below b. a, b and c follow at 3000 in the order they
		// asked, which is tree order.
		EXPECT_EQ(ran[i].object, order[i]) << i;
		EXPECT_EQ(ran[i].priority, priorities[i]) << i;
		EXPECT_EQ(ran[i].flags, flags[i]) << i;
		EXPECT_EQ(ran[i].result, EXECUTIONRESULT_OK) << i;
	}
	// Each object's description is built once, before its first pass.
	EXPECT_EQ(EffectorProbe::calls,
			  (std::vector<std::string>{"AddEffectorDescription", "AddEffectorDescription", "AddEffectorDescription",
										"AddEffectorDescription", "Execute 1000", "Execute 3000", "Execute 3000",
										"Execute 3000"}));

	EffectorProbe::calls.clear();
	// The same pass runs again through the document's own EvaluateScene, now without description
	// calls.
	EXPECT_TRUE(standin::scene::HandleOf<BaseDocument>(_document)->EvaluateScene(nullptr, true, true, true, 0));
	EXPECT_EQ(EffectorProbe::calls,
			  (std::vector<std::string>{"Execute 1000", "Execute 3000", "Execute 3000", "Execute 3000"}));
}

// An Execute that evaluates its document finishes that evaluation without a nested execution pass, which would run
// it again without end.
TEST_F(EffectorSceneTest, AnExecuteThatEvaluatesItsDocumentIsNotRunAgain)
{
	ASSERT_TRUE(
		RegisterEffector(1000580, String("evaluating"), 0, &AllocateNode<EvaluatingEffector>, String(), nullptr, 0));
	ASSERT_NE(Add(1000580), nullptr);
	EffectorProbe::calls.clear();
	EvaluatingEffector::evaluated.clear();
	_evaluator->Evaluate();
	// Execute is logged once, so the nested evaluation did not run the execution pass again.
	EXPECT_EQ(EffectorProbe::calls, (std::vector<std::string>{"AddEffectorDescription", "Execute 3000"}));
	EXPECT_EQ(EvaluatingEffector::evaluated, std::vector<Bool>{true});
	// The document records a single evaluation.
	EXPECT_EQ(standin::documents::Evaluations(_document), 1);
}

} // namespace
