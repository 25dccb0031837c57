// Node registration: the bytes of the node part, the method each record entry reaches, the defaults answered through
// the entries, and the life of an instance as the host drives it through a registration it keeps.
#include "hld_nodeplugin.h"

#include "registrationtest.h"
#include "memory.h"
#include "nodedata.h"
#include "registry.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;
using standin::memory::Live;

// Adds nothing to RegistrationTest; it names the group these tests run in.
class NodePluginTest : public RegistrationTest
{
};

// Overrides every method; each call leaves the method's name behind.
class Probe : public NodeData
{
public:
	// Shared by every Probe instance; the test clears it before each entry so one call's name is
	// all it holds.
	static inline std::vector<std::string> calls;

	Bool Init(GeListNode*) override { return Called("Init"); }
	void Free(GeListNode*) override { Called("Free"); }
	Bool Read(GeListNode*, HyperFile*, Int32) override { return Called("Read"); }
	Bool Write(GeListNode*, HyperFile*) override { return Called("Write"); }
	Bool CopyTo(NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override { return Called("CopyTo"); }
	Bool Message(GeListNode*, Int32, void*) override { return Called("Message"); }
	void GetBubbleHelp(GeListNode*, String&) override { Called("GetBubbleHelp"); }
	BaseDocument* GetDocument(GeListNode*) override
	{
		Called("GetDocument");
		return nullptr;
	}
	Int32 GetBranchInfo(GeListNode*, BranchInfo*, Int32, GETBRANCHINFO) override { return Called("GetBranchInfo"); }
	Bool IsInstanceOf(const GeListNode*, Int32) override { return Called("IsInstanceOf"); }
	Bool GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&) override { return Called("GetDDescription"); }
	Bool GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&) override
	{
		return Called("GetDParameter");
	}
	Bool SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&) override
	{
		return Called("SetDParameter");
	}
	Bool GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) override
	{
		return Called("GetDEnabling");
	}
	Bool TranslateDescID(GeListNode*, const DescID&, DescID&, HLDAtom*&) override { return Called("TranslateDescID"); }
	Bool IsDocumentRelated(const GeListNode*, Bool&) override { return Called("IsDocumentRelated"); }

private:
	// Answers true, so each Bool method answers true and GetBranchInfo answers 1; the probes only
	// record and never read their arguments.
	static Bool Called(const char* method)
	{
		calls.emplace_back(method);
		return true;
	}
};

const SourceLocation PROBE_LOCATION{"nodeplugin_test.cpp", 1, nullptr};

// Allocates as plug-in classes do: a cleared block of the host allocator, then the constructor.
template <typename T>
NodeData* AllocateNode()
{
	// The block returned is released through the record's destructor entry, DestroyNodeData, or a
	// plain delete, as the tests below do.
	return NewNodeData<T>(PROBE_LOCATION);
}

// Calls a record entry with the signature of the method expected there. No probe method looks at its arguments, so
// references may stand on scratch storage.
template <typename Sig>
struct Invoke;

// Splits the method's signature into its result and parameters and calls the entry as a free
// function taking the instance first, then those parameters.
template <typename R, typename... P>
struct Invoke<R(P...)>
{
	static void Call(const void* entry, NodeData* data)
	{
		// Static so every reference handed out stays valid through the call; all references share
		// these same aligned bytes.
		alignas(16) static unsigned char scratch[64] = {};
		R (*function)(NodeData*, P...);
		// An object pointer cannot portably be cast to a function pointer, so the entry's bits are
		// copied instead, which needs the two pointer sizes to match.
		std::memcpy(&function, &entry, sizeof(function));
		function(data, Argument<P>(scratch)...);
	}

	template <typename A>
	static A Argument(unsigned char* scratch)
	{
		// References bind to the scratch bytes; value parameters get a value-initialised A, so
		// null pointers, zero integers and zero enums.
		if constexpr (std::is_reference_v<A>)
			return *reinterpret_cast<std::remove_reference_t<A>*>(scratch);
		else
			return A{};
	}
};

const void* EntryAt(const unsigned char* record, size_t offset)
{
	const void* entry;
	// memcpy reads the pointer at any offset, aligned or not, without reading the record through a
	// mistyped pointer.
	std::memcpy(&entry, record + offset, sizeof(entry));
	return entry;
}

TEST_F(NodePluginTest, EachRecordEntryReachesItsMethod)
{
	struct Row
	{
		size_t offset;
		const char* method;
		void (*call)(const void*, NodeData*);
	};
	// Record order, which is not slot order: GetDocument (slot 8) comes before GetBubbleHelp (slot 7), and
	// IsInstanceOf (slot 10) before GetBranchInfo (slot 9).
	const Row rows[] = {
		{0x68, "Init", &Invoke<Bool(GeListNode*)>::Call},
		{0x70, "Free", &Invoke<void(GeListNode*)>::Call},
		{0x78, "Read", &Invoke<Bool(GeListNode*, HyperFile*, Int32)>::Call},
		{0x80, "Write", &Invoke<Bool(GeListNode*, HyperFile*)>::Call},
		{0x88, "CopyTo", &Invoke<Bool(NodeData*, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*)>::Call},
		{0x90, "Message", &Invoke<Bool(GeListNode*, Int32, void*)>::Call},
		{0x98, "GetDocument", &Invoke<BaseDocument*(GeListNode*)>::Call},
		{0xa0, "GetBubbleHelp", &Invoke<void(GeListNode*, String&)>::Call},
		{0xa8, "GetDDescription", &Invoke<Bool(GeListNode*, Description*, DESCFLAGS_DESC&)>::Call},
		{0xb0, "GetDParameter", &Invoke<Bool(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&)>::Call},
		{0xb8, "SetDParameter", &Invoke<Bool(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&)>::Call},
		{0xc0, "GetDEnabling",
		 &Invoke<Bool(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*)>::Call},
		{0xc8, "IsInstanceOf", &Invoke<Bool(const GeListNode*, Int32)>::Call},
		{0xd0, "GetBranchInfo", &Invoke<Int32(GeListNode*, BranchInfo*, Int32, GETBRANCHINFO)>::Call},
		{0xd8, "TranslateDescID", &Invoke<Bool(GeListNode*, const DescID&, DescID&, HLDAtom*&)>::Call},
		{0xe0, "IsDocumentRelated", &Invoke<Bool(const GeListNode*, Bool&)>::Call},
	};
	// Zero-initialised, so an entry FillNodePlugin left unwritten stays null and fails the check
	// before it is called.
	NODEPLUGIN record{};
	// Info 0, no icon and disk level 0: only the allocator and the method entries matter here.
	FillNodePlugin(&record, 0, &AllocateNode<Probe>, nullptr, 0);
	const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
	// The allocator slot holds AllocateNode<Probe>, so this builds a Probe through the host
	// allocator.
	NodeData* probe = record.allocator();
	ASSERT_NE(probe, nullptr);
	for (const Row& row : rows)
	{
		Probe::calls.clear();
		const void* entry = EntryAt(bytes, row.offset);
		ASSERT_NE(entry, nullptr) << row.method;
		row.call(entry, probe);
		// Exactly one name shows the entry reached that method and no other; two entries swapped
		// would each record the other's name.
		EXPECT_EQ(Probe::calls, std::vector<std::string>{row.method}) << "entry at 0x" << std::hex << row.offset;
	}
	// The destructor slot holds DestroyNodeData, as the next test checks, and it releases the
	// probe's block.
	record.destructor(probe);
}

TEST_F(NodePluginTest, FillNodePluginWritesTheNodePartAndNothingElse)
{
	constexpr unsigned char UNTOUCHED = 0xa5;
	NODEPLUGIN record;
	// Every byte starts at 0xa5 so the last loop can tell which bytes FillNodePlugin wrote.
	std::memset(&record, UNTOUCHED, sizeof(record));
	// Never dereferenced; only its value must land in the icon slot at 0x58.
	auto* icon = reinterpret_cast<BaseBitmap*>(0x1234560);
	FillNodePlugin(&record, 0x801, &AllocateNode<Probe>, icon, 7);

	const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
	// Reads 8 bytes at any offset without alignment or aliasing concerns.
	const auto word = [&](size_t offset) {
		UInt64 value;
		std::memcpy(&value, bytes + offset, sizeof(value));
		return value;
	};
	Int32 info;
	Int32 diskLevel;
	// Info and disk level are 4-byte fields, at 0x00 and 0x40.
	std::memcpy(&info, bytes + 0x00, 4);
	std::memcpy(&diskLevel, bytes + 0x40, 4);
	EXPECT_EQ(info, 0x801);
	EXPECT_EQ(word(0x08), reinterpret_cast<UInt64>(&DestroyNodeData));
	EXPECT_EQ(diskLevel, 7);
	// FillNodePlugin writes zero here; registration puts its last argument in this slot, as the
	// next test shows.
	EXPECT_EQ(word(0x50), 0u);
	EXPECT_EQ(word(0x58), reinterpret_cast<UInt64>(icon));
	EXPECT_EQ(word(0x60), reinterpret_cast<UInt64>(&AllocateNode<Probe>));
	// Sixteen method entries, 0x68 through 0xe0, one per Row of the test above, and each must be
	// set.
	for (size_t offset = 0x68; offset <= 0xe0; offset += 8)
		EXPECT_NE(word(offset), 0u) << "entry at 0x" << std::hex << offset;

	// The written bytes are info at 0x00–0x03, the destructor at 0x08–0x0f, disk level at
	// 0x40–0x43, and 0x50 up to the last entry's end at 0xe8; any other byte no longer holding
	// 0xa5 fails.
	const auto written = [](size_t offset) {
		return offset < 0x04 || (offset >= 0x08 && offset < 0x10) || (offset >= 0x40 && offset < 0x44) ||
			   (offset >= 0x50 && offset < 0xe8);
	};
	for (size_t offset = 0; offset < sizeof(record); ++offset)
		EXPECT_TRUE(written(offset) || bytes[offset] == UNTOUCHED) << "byte 0x" << std::hex << offset;
}

TEST_F(NodePluginTest, RegisterNodePluginHandsTheHostAZeroFilledRecordOfItsOwn)
{
	int marker = 0;
	const String name("Probe node");
	// The last argument, &marker, is looked for at 0x50 of the registered record.
	ASSERT_TRUE(RegisterNodePlugin(1000100, name, 3, &AllocateNode<Probe>, nullptr, 2, &marker));

	const standin::registry::Registration* registration = standin::registry::Find(PLUGINTYPE_NODE, 1000100);
	ASSERT_NE(registration, nullptr);
	EXPECT_EQ(registration->apiVersion, 23000);
	EXPECT_EQ(registration->name, "Probe node");
	// 320 bytes reaches 0x140, the end of the last zero range below.
	ASSERT_EQ(registration->record.size(), 320u);
	const unsigned char* bytes = registration->record.data();
	void* seventh;
	std::memcpy(&seventh, bytes + 0x50, sizeof(seventh));
	EXPECT_EQ(seventh, &marker);

	struct Range
	{
		size_t from;
		size_t to;
	} zeroRanges[] = {{0x04, 0x08}, {0x10, 0x40}, {0x44, 0x50}, {0x58, 0x60}, {0xe8, 0x140}};
	for (const Range& range : zeroRanges)
		for (size_t offset = range.from; offset < range.to; ++offset)
			EXPECT_EQ(bytes[offset], 0) << "byte 0x" << std::hex << offset;
}

// Overrides only what a typical class overrides; every other method is NodeData's.
class Sparse : public NodeData
{
public:
	// Both statics outlive every instance; tests that count reset them first.
	static inline int destructions = 0;
	static inline std::vector<std::string> calls;

	// Counts C++ destructor runs, so a test can tell the destructor apart from the Free callback.
	~Sparse() override { ++destructions; }
	Bool Init(GeListNode*) override
	{
		calls.emplace_back("Init");
		return true;
	}
	void Free(GeListNode*) override { calls.emplace_back("Free"); }
	Bool GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) override
	{
		// Answers false so the test below can tell this override from the defaults reached through
		// the entries.
		return false;
	}
};

TEST_F(NodePluginTest, TheDefaultsAnswerThroughTheEntriesAndTouchNoArgument)
{
	ASSERT_TRUE(RegisterNodePlugin(1000101, String(), 0, &AllocateNode<Sparse>, nullptr, 0, nullptr));
	std::string error;
	// Builds an instance from the registration's record bytes.
	auto instance = standin::nodes::Instance::Create(standin::registry::Find(PLUGINTYPE_NODE, 1000101)->record,
													 nullptr, &error);
	ASSERT_NE(instance, nullptr) << error;

	alignas(16) unsigned char scratch[64];
	// Every scratch byte starts at 0x5a, so any write by a default method through a reference
	// shows in the final loop.
	std::memset(scratch, 0x5a, sizeof(scratch));
	const auto& id = *reinterpret_cast<const DescID*>(scratch);
	auto& value = *reinterpret_cast<GeData*>(scratch + 16);
	const String helpText("unchanged");
	String help = helpText;
	// Flag values no default would set, so a write to them shows.
	auto getFlags = static_cast<DESCFLAGS_GET>(77);
	auto setFlags = static_cast<DESCFLAGS_SET>(78);
	auto descriptionFlags = static_cast<DESCFLAGS_DESC>(79);
	auto* atom = reinterpret_cast<HLDAtom*>(scratch + 32);
	Bool documentRelated = true;
	DescID* resultId = reinterpret_cast<DescID*>(scratch + 40);

	// NodeData's defaults: Read, Write, CopyTo, Message and both parameter accessors answer true,
	// GetDocument answers null, GetBranchInfo 0, and the rest false.
	EXPECT_TRUE(instance->Read(nullptr, nullptr, 0));
	EXPECT_TRUE(instance->Write(nullptr, nullptr));
	EXPECT_TRUE(instance->CopyTo(nullptr, nullptr, nullptr, static_cast<COPYFLAGS>(0), nullptr));
	EXPECT_TRUE(instance->Message(nullptr, 1, scratch));
	EXPECT_EQ(instance->GetDocument(nullptr), nullptr);
	EXPECT_FALSE(instance->IsInstanceOf(nullptr, 5));
	EXPECT_EQ(instance->GetBranchInfo(nullptr, nullptr, 4, static_cast<GETBRANCHINFO>(0)), 0);
	instance->GetBubbleHelp(nullptr, help);
	EXPECT_FALSE(instance->GetDDescription(nullptr, nullptr, descriptionFlags));
	EXPECT_TRUE(instance->GetDParameter(nullptr, id, value, getFlags));
	EXPECT_TRUE(instance->SetDParameter(nullptr, id, value, setFlags));
	EXPECT_FALSE(instance->TranslateDescID(nullptr, id, *resultId, atom));
	EXPECT_FALSE(instance->IsDocumentRelated(nullptr, documentRelated));
	EXPECT_FALSE(instance->GetDEnabling(nullptr, id, value, static_cast<DESCFLAGS_ENABLE>(0), nullptr))
		<< "the class's own override";

	// The help String must still share the object helpText holds, so GetBubbleHelp neither
	// replaced nor cleared it.
	EXPECT_EQ(help.Object(), helpText.Object());
	EXPECT_EQ(getFlags, 77);
	EXPECT_EQ(setFlags, 78);
	EXPECT_EQ(descriptionFlags, 79);
	EXPECT_EQ(atom, reinterpret_cast<HLDAtom*>(scratch + 32));
	EXPECT_TRUE(documentRelated);
	for (unsigned char byte : scratch)
		ASSERT_EQ(byte, 0x5a);
	// Releases the instance inside the test body, running Free and the destructor there.
	instance.reset();
}

TEST_F(NodePluginTest, TheHostDrivesAnInstanceFromInitToItsDestructor)
{
	ASSERT_TRUE(RegisterNodePlugin(1000102, String(), 0, &AllocateNode<Sparse>, nullptr, 0, nullptr));
	// A copy of the registered record bytes, used for both instances.
	const std::vector<unsigned char> record = standin::registry::Find(PLUGINTYPE_NODE, 1000102)->record;
	Sparse::calls.clear();
	Sparse::destructions = 0;
	// Baselines for live blocks and bad releases, taken before any instance exists.
	const standin::memory::Counts before = Live();
	const Int badReleases = standin::memory::BadReleases();

	std::string error;
	auto first = standin::nodes::Instance::Create(record, nullptr, &error);
	auto second = standin::nodes::Instance::Create(record, nullptr, &error);
	ASSERT_NE(first, nullptr) << error;
	ASSERT_NE(second, nullptr) << error;
	// Each instance is one live block of the host allocator, and Create ran Init on each.
	EXPECT_EQ(Live().blocks, before.blocks + 2);
	EXPECT_EQ(Sparse::calls, (std::vector<std::string>{"Init", "Init"}));

	// Releasing one instance calls Free, then the destructor, then returns its block; the second
	// instance is untouched.
	first.reset();
	EXPECT_EQ(Sparse::calls, (std::vector<std::string>{"Init", "Init", "Free"}));
	EXPECT_EQ(Sparse::destructions, 1);
	EXPECT_EQ(Live().blocks, before.blocks + 1) << "the host released the first instance's block";
	second.reset();
	EXPECT_EQ(Sparse::destructions, 2);
	EXPECT_EQ(Live().blocks, before.blocks);
	// An unchanged count shows no block was freed twice.
	EXPECT_EQ(standin::memory::BadReleases(), badReleases) << "nothing freed twice";
}

TEST_F(NodePluginTest, TheDestructorCallbackIgnoresNullAndAStrayDeleteReachesTheHostAllocator)
{
	const standin::memory::Counts before = Live();
	// A null pointer must change no counts.
	DestroyNodeData(nullptr);
	EXPECT_EQ(Live().blocks, before.blocks);

	Sparse::destructions = 0;
	NodeData* data = AllocateNode<Sparse>();
	ASSERT_NE(data, nullptr);
	// A plain delete must both run the destructor and hand the block back, since the live count
	// returns to its starting value.
	delete data;
	EXPECT_EQ(Sparse::destructions, 1);
	EXPECT_EQ(Live().blocks, before.blocks);
}

} // namespace
