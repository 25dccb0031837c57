// Containers and variant values through the bridge and the stand-in host: what goes in comes back, copies stand on
// their own, browsing follows the host's order, and an absent entry is never read through.
#include "hld_baselink.h"
#include "hld_basecontainer.h"

#include "bridgetest.h"
#include "containers.h"
#include "valuestest.h"

#include <functional>

namespace
{

using namespace valuestest;
using ostrid::Int32;
namespace containers = standin::containers;

constexpr Int32 CUSTOM_TYPE = 200000275;

// A custom data type's block as the host copies it.
struct CustomBytes
{
	// Two 64-bit fields make a 16-byte block whose size SetUp registers; checking both after the
	// round trip shows the whole block came back, not just its start.
	ostrid::Int64 first;
	ostrid::Int64 second;
};

class ContainerTest : public ValuesTest
{
protected:
	void SetUp() override
	{
		ValuesTest::SetUp();
		// Runs after the base SetUp and before every test body, so each test of the fixture can
		// store and read CUSTOM_TYPE values.
		containers::RegisterCustomDataKind(CUSTOM_TYPE, sizeof(CustomBytes));
	}
};

TEST_F(ContainerTest, EveryValueTypeComesBackAsItWasSet)
{
	// The link case needs a document: a link is stored from an object and read back by resolving
	// it against this document.
	const OwnedNode document = Document();
	BaseList2D* object = ObjectIn(document);
	const Filename path("/scenes/a.scn");
	BaseContainer inner(77);
	inner.SetInt32(1, 11);

	// Each case pairs a setter with a checker and the host type the entry must report, so one loop
	// covers every typed setter, its getter, the reported type and the copy.
	struct Case
	{
		const char* type;
		Int32 hostType;
		std::function<void(BaseContainer&)> set;
		std::function<void(const BaseContainer&)> check;
	} cases[] = {
		{"Float", containers::VALUE_FLOAT, [](BaseContainer& c) { c.SetFloat(5, 2.75); },
		 [](const BaseContainer& c) { EXPECT_EQ(c.GetFloat(5, -1.0), 2.75); }},
		{"Bool", containers::VALUE_INT32, [](BaseContainer& c) { c.SetBool(5, true); },
		 [](const BaseContainer& c) {
			 EXPECT_TRUE(c.GetBool(5, false));
			 // Matches the case's host type VALUE_INT32: the Bool is stored as an Int32, so the
			 // Int32 getter reads true as 1.
			 EXPECT_EQ(c.GetInt32(5, -1), 1) << "a Bool is an Int32 of 0 or 1";
		 }},
		{"Int32", containers::VALUE_INT32, [](BaseContainer& c) { c.SetInt32(5, -123456); },
		 [](const BaseContainer& c) { EXPECT_EQ(c.GetInt32(5, 0), -123456); }},
		{"Int64", containers::VALUE_INT64, [](BaseContainer& c) { c.SetInt64(5, 1LL << 40); },
		 [](const BaseContainer& c) {
			 EXPECT_EQ(c.GetInt64(5, 0), 1LL << 40);
			 // GetWord reads the same 64-bit entry without sign: 1 << 40 is 1099511627776 either
			 // way.
			 EXPECT_EQ(c.GetWord(5), 1ULL << 40);
		 }},
		{"String", containers::VALUE_STRING, [](BaseContainer& c) { c.SetString(5, ostrid::String("grün")); },
		 [](const BaseContainer& c) { EXPECT_EQ(Text(c.GetString(5)), "grün"); }},
		{"Filename", containers::VALUE_FILENAME, [&](BaseContainer& c) { c.SetFilename(5, path); },
		 [](const BaseContainer& c) { EXPECT_EQ(Text(c.GetFilename(5).GetString()), "/scenes/a.scn"); }},
		{"Time", containers::VALUE_TIME, [](BaseContainer& c) { c.SetTime(5, BaseTime(3.0, 24.0)); },
		 [](const BaseContainer& c) {
			 const BaseTime time = c.GetTime(5);
			 // BaseTime(3.0, 24.0) comes back reduced: 3/24 divided through by 3 is 1/8, so
			 // numerator and denominator are checked after the reduction.
			 EXPECT_EQ(time.GetNumerator(), 1.0);
			 EXPECT_EQ(time.GetDenominator(), 8.0);
		 }},
		{"Vector", containers::VALUE_VECTOR, [](BaseContainer& c) { c.SetVector(5, Vector64{1.5, -2.0, 3.25}); },
		 [](const BaseContainer& c) { EXPECT_EQ(c.GetVector(5), (Vector64{1.5, -2.0, 3.25})); }},
		{"Container", containers::VALUE_CONTAINER, [&](BaseContainer& c) { c.SetContainer(5, inner); },
		 [](const BaseContainer& c) {
			 // GetContainer answers a copy and GetContainerInstance a pointer to the stored entry;
			 // both must show the inner container's id 77 and its value 11.
			 const BaseContainer copy = c.GetContainer(5);
			 EXPECT_EQ(copy.GetId(), 77);
			 EXPECT_EQ(copy.GetInt32(1, 0), 11);
			 ASSERT_NE(c.GetContainerInstance(5), nullptr);
			 EXPECT_EQ(c.GetContainerInstance(5)->GetInt32(1, 0), 11);
		 }},
		{"Link", containers::VALUE_LINK, [&](BaseContainer& c) { c.SetLink(5, object); },
		 [&](const BaseContainer& c) {
			 EXPECT_EQ(c.GetLink(5, Handle<BaseDocument>(document)), object);
			 ASSERT_NE(c.GetBaseLink(5), nullptr);
			 EXPECT_EQ(c.GetBaseLink(5)->GetLink(Handle<BaseDocument>(document)), object);
		 }},
		{"GeData", containers::VALUE_INT32, [](BaseContainer& c) { c.SetData(5, GeData(Int32(42))); },
		 [](const BaseContainer& c) {
			 ASSERT_NE(c.GetData(5), nullptr);
			 EXPECT_EQ(c.GetData(5)->GetInt32(), 42);
			 // The comparison covers type and value together, so a value of 42 under another type
			 // would fail here.
			 EXPECT_EQ(*c.GetData(5), GeData(Int32(42)));
		 }},
		{"custom data", CUSTOM_TYPE,
		 [](BaseContainer& c) {
			 const CustomBytes bytes{7, -9};
			 GeData value;
			 // The struct's bytes are handed over as a CustomDataType reference; its size is the
			 // one registered in SetUp.
			 value.SetCustomDataType(CUSTOM_TYPE, *reinterpret_cast<const CustomDataType*>(&bytes));
			 c.SetData(5, value);
		 },
		 [](const BaseContainer& c) {
			 const auto* bytes = reinterpret_cast<const CustomBytes*>(c.GetCustomDataType(5, CUSTOM_TYPE));
			 ASSERT_NE(bytes, nullptr);
			 EXPECT_EQ(bytes->first, 7);
			 EXPECT_EQ(bytes->second, -9);
			 EXPECT_EQ(c.GetCustomDataType(5, CUSTOM_TYPE + 1), nullptr) << "another data type";
		 }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.type);
		BaseContainer container;
		c.set(container);
		c.check(container);
		// GetType reports the host's type code: a Bool and a GeData of Int32 both report
		// VALUE_INT32, the custom block reports CUSTOM_TYPE itself.
		EXPECT_EQ(container.GetType(5), c.hostType);
		// A second set of the same id replaces the value, and the container copies it like any other.
		c.set(container);
		const BaseContainer copy(container);
		c.check(copy);
	}
}

// The ways a container is copied; each must leave a container that no later change of either side reaches.
struct CopyWay
{
	const char* name;
	std::function<void(const BaseContainer& source, BaseContainer& target)> copy;
};

TEST_F(ContainerTest, CopiesAreIndependentOfTheirSource)
{
	// Four ways; the third copies twice, into the holder with SetContainer and out again with
	// GetContainer, so both steps must copy rather than share.
	const CopyWay ways[] = {
		{"operator=", [](const BaseContainer& s, BaseContainer& t) { t = s; }},
		{"CopyTo",
		 [](const BaseContainer& s, BaseContainer& t) { EXPECT_TRUE(s.CopyTo(&t, COPYFLAGS_NONE, nullptr)); }},
		{"GetContainer of a stored sub-container",
		 [](const BaseContainer& s, BaseContainer& t) {
			 BaseContainer holder;
			 holder.SetContainer(9, s);
			 t = holder.GetContainer(9);
		 }},
		{"copy constructor", [](const BaseContainer& s, BaseContainer& t) { t = BaseContainer(s); }},
	};
	for (const CopyWay& way : ways)
	{
		SCOPED_TRACE(way.name);
		// The source holds a plain number, a string and a nested container, so the copy is tested
		// for plain values, allocated values and a nested block.
		BaseContainer source(3);
		source.SetInt32(1, 10);
		source.SetString(2, ostrid::String("first"));
		BaseContainer sub;
		sub.SetFloat(1, 0.5);
		source.SetContainer(3, sub);

		BaseContainer copy;
		way.copy(source, copy);

		// Every kind of entry is changed after the copy, the nested one through its instance
		// pointer, and id 4 is new; the copy must still show 10, "first", 0.5 and no id 4.
		source.SetInt32(1, 99);
		source.SetString(2, ostrid::String("changed"));
		source.GetContainerInstance(3)->SetFloat(1, 7.0);
		source.SetInt32(4, 1);
		EXPECT_EQ(copy.GetInt32(1, 0), 10);
		EXPECT_EQ(Text(copy.GetString(2)), "first");
		EXPECT_EQ(copy.GetContainer(3).GetFloat(1, 0.0), 0.5);
		EXPECT_EQ(copy.GetType(4), GEDATATYPE_NONE);

		// The reverse direction: changing the copy, nested entry included, must leave the source's
		// 99 and 7.0 as they are.
		copy.SetInt32(1, -5);
		copy.GetContainerInstance(3)->SetFloat(1, -1.0);
		EXPECT_EQ(source.GetInt32(1, 0), 99);
		EXPECT_EQ(source.GetContainer(3).GetFloat(1, 0.0), 7.0);
	}
}

TEST_F(ContainerTest, AValueCopyStandsOnItsOwn)
{
	BaseContainer container;
	container.SetString(1, ostrid::String("kept"));
	// The value is copied out of the stored entry; replacing the string afterwards shows the copy
	// does not share the entry's text.
	GeData copy(*container.GetData(1));
	container.SetString(1, ostrid::String("replaced"));
	EXPECT_EQ(Text(copy.GetString()), "kept");

	GeData assigned;
	assigned = copy;
	// After this the copy holds Int32 3 while the assigned value keeps "kept", so the two compare
	// unequal.
	copy.SetInt32(3);
	EXPECT_EQ(Text(assigned.GetString()), "kept");
	EXPECT_NE(assigned, copy);
}

TEST_F(ContainerTest, AssignmentLeavesExactlyTheSourceEntries)
{
	// Ids 10 and 20 exist only in the target; assignment must drop them rather than merge the
	// source's 30 in beside them.
	BaseContainer target(1);
	target.SetInt32(10, 1);
	target.SetInt32(20, 2);
	BaseContainer source(2);
	source.SetInt32(30, 3);

	target = source;
	EXPECT_EQ(target.GetId(), 2);
	EXPECT_EQ(target.GetType(10), GEDATATYPE_NONE);
	EXPECT_EQ(target.GetType(20), GEDATATYPE_NONE);
	EXPECT_EQ(target.GetInt32(30, 0), 3);
	EXPECT_TRUE(target == source);
	EXPECT_FALSE(target != source);
	target.SetInt32(30, 4);
	EXPECT_TRUE(target != source);
}

TEST_F(ContainerTest, ConstructorsSetTheOwnId)
{
	const BaseContainer plain;
	const BaseContainer withId(1234);
	const BaseContainer copy(withId);
	// A container made without an id reports -1.
	EXPECT_EQ(plain.GetId(), -1);
	EXPECT_EQ(withId.GetId(), 1234);
	EXPECT_EQ(copy.GetId(), 1234) << "a copy made without an id of its own keeps the source's";
	BaseContainer changed;
	changed.SetId(5);
	EXPECT_EQ(changed.GetId(), 5);
}

// Ids in the order they were first set; setting an id again keeps its place.
TEST_F(ContainerTest, BrowsingFollowsTheOrderIdsWereFirstSet)
{
	BaseContainer container;
	container.SetInt32(30, 3);
	container.SetInt32(10, 1);
	container.SetInt32(20, 2);
	// Setting 10 again changes its value to 100 but not its place, so browsing yields 30, 10, 20
	// rather than sorted ids or 10 moved to the end.
	container.SetInt32(10, 100);

	BrowseContainer browse(&container);
	std::vector<std::pair<Int32, Int32>> seen;
	Int32 id = 0;
	GeData* value = nullptr;
	while (browse.GetNext(&id, &value))
		seen.emplace_back(id, value->GetInt32());
	EXPECT_EQ(seen, (std::vector<std::pair<Int32, Int32>>{{30, 3}, {10, 100}, {20, 2}}));

	// Sentinel values show that an exhausted GetNext writes neither output.
	id = -7;
	value = nullptr;
	EXPECT_FALSE(browse.GetNext(&id, &value));
	EXPECT_FALSE(browse.GetNext(&id, &value)) << "false again";
	EXPECT_EQ(id, -7) << "the outputs stay untouched";
	EXPECT_EQ(value, nullptr);

	browse.Reset();
	ASSERT_TRUE(browse.GetNext(&id, &value));
	EXPECT_EQ(id, 30);
}

TEST_F(ContainerTest, BrowsingNothingAnswersFalseAtOnce)
{
	const BaseContainer empty;
	Int32 id = 0;
	GeData* value = nullptr;
	BrowseContainer browseEmpty(&empty);
	EXPECT_FALSE(browseEmpty.GetNext(&id, &value));
	// A null container pointer must browse like an empty container instead of being read.
	BrowseContainer browseNull(nullptr);
	EXPECT_FALSE(browseNull.GetNext(&id, &value));
}

TEST_F(ContainerTest, AbsentEntriesAnswerTheDefaultOrNull)
{
	const OwnedNode document = Document();
	const BaseContainer c;
	EXPECT_EQ(c.GetFloat(1, 1.5), 1.5);
	EXPECT_EQ(c.GetInt32(1, 7), 7);
	EXPECT_EQ(c.GetInt64(1, 8), 8);
	EXPECT_TRUE(c.GetBool(1, true));
	EXPECT_EQ(Text(c.GetString(1, ostrid::String("preset"))), "preset");
	EXPECT_EQ(Text(c.GetFilename(1, Filename("/p")).GetString()), "/p");
	EXPECT_EQ(c.GetVector(1, Vector64{1, 2, 3}), (Vector64{1, 2, 3}));
	EXPECT_EQ(c.GetTime(1, BaseTime(5.0, 1.0)).GetNumerator(), 5.0);
	EXPECT_EQ(c.GetContainer(1).GetId(), -1);
	EXPECT_EQ(c.GetContainerInstance(1), nullptr);
	EXPECT_EQ(c.GetLink(1, Handle<BaseDocument>(document)), nullptr);
	EXPECT_EQ(c.GetDataPointer(1), nullptr);
	// GetData differs from the typed getters: an absent id gives an empty value of type NONE
	// rather than null.
	ASSERT_NE(c.GetData(1), nullptr) << "the host answers an absent id with an empty value";
	EXPECT_EQ(c.GetData(1)->GetType(), GEDATATYPE_NONE);
	EXPECT_EQ(c.GetType(1), GEDATATYPE_NONE);
	EXPECT_EQ(c.GetBaseLink(1), nullptr);
	EXPECT_EQ(c.GetCustomDataType(1, CUSTOM_TYPE), nullptr);
}

// A value of another type answers the default as well.
TEST_F(ContainerTest, AValueOfAnotherTypeAnswersTheDefault)
{
	BaseContainer c;
	c.SetFloat(1, 2.5);
	c.SetInt32(2, 3);
	// A stored value is not converted: a Float read as Int32, or an Int32 read as Float, answers
	// the given default.
	EXPECT_EQ(c.GetInt32(1, -1), -1);
	EXPECT_EQ(c.GetFloat(2, -1.0), -1.0);
	EXPECT_EQ(c.GetContainerInstance(2), nullptr);
	EXPECT_EQ(c.GetBaseLink(2), nullptr);
	EXPECT_EQ(c.GetCustomDataType(2, CUSTOM_TYPE), nullptr);
}

// Replaces the host's GetData in the patched table, answering null for any id.
const GeData* NoValue(const BaseContainer*, Int32)
{
	return nullptr;
}

// A host that answers an absent id with null: the members that read through the value must not follow it.
TEST_F(ContainerTest, MembersReadingAnEntryTestItForNull)
{
	// The bridge runs on a patched copy of the host table; the last line puts the real table back,
	// and since only EXPECT checks precede it, that line is always reached.
	bridgetest::PatchedTable patched(*_host.Get());
	PATCH_ENTRY(patched, BaseContainerFunctions, GetData, &NoValue);
	hld::InitOS(patched.Get());
	const BaseContainer c;
	EXPECT_EQ(c.GetBaseLink(1), nullptr);
	EXPECT_EQ(c.GetCustomDataType(1, CUSTOM_TYPE), nullptr);
	hld::InitOS(_host.Get());
}

TEST_F(ContainerTest, ClampStoresTheBoundedValue)
{
	// Each case stores a value, or nothing, then clamps to [min, max]; an absent entry reads as 0
	// and is raised to min 0.5, and with min 2.0 above max 1.0 the stored result is 1.0.
	struct Case
	{
		const char* name;
		bool stored;
		ostrid::Float value;
		ostrid::Float min;
		ostrid::Float max;
		ostrid::Float expected;
	} cases[] = {
		{"above", true, 5.0, 0.0, 1.0, 1.0},
		{"below", true, -2.0, 0.0, 1.0, 0.0},
		{"inside", true, 0.25, 0.0, 1.0, 0.25},
		{"absent reads as 0", false, 0.0, 0.5, 1.0, 0.5},
		{"min above max gives max", true, 0.7, 2.0, 1.0, 1.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		BaseContainer container;
		if (c.stored)
			container.SetFloat(1, c.value);
		container.ClampFloat(1, c.min, c.max);
		EXPECT_EQ(container.GetFloat(1, -99.0), c.expected);

		BaseContainer vectors;
		if (c.stored)
			vectors.SetVector(1, Vector64{c.value, c.value, 0.5});
		vectors.ClampVector(1, Vector64{c.min, c.min, c.min}, Vector64{c.max, c.max, c.max});
		const Vector64 clamped = vectors.GetVector(1, Vector64{-99, -99, -99});
		EXPECT_EQ(clamped.x, c.expected);
		EXPECT_EQ(clamped.y, c.expected);
	}
}

TEST_F(ContainerTest, PlainValuesAreBuiltInTheRecord)
{
	struct Case
	{
		const char* name;
		GeData value;
		Int32 type;
		Int32 asInt32;
		ostrid::Float asFloat;
	} cases[] = {
		{"Int32", GeData(Int32(-4)), GEDATATYPE_INT32, -4, 0.0},
		{"Bool", GeData(true), GEDATATYPE_INT32, 1, 0.0},
		{"Float", GeData(0.125), GEDATATYPE_FLOAT, 0, 0.125},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.value.GetType(), c.type);
		EXPECT_EQ(c.value.GetInt32(), c.asInt32);
		EXPECT_EQ(c.value.GetFloat(), c.asFloat);
		// Free leaves the value empty of type NONE, and the same GeData then takes a Float.
		c.value.Free();
		EXPECT_EQ(c.value.GetType(), GEDATATYPE_NONE);
		c.value.SetFloat(1.0);
		EXPECT_EQ(c.value.GetType(), GEDATATYPE_FLOAT) << "the space is usable again";
	}
}

TEST_F(ContainerTest, ReleasingAValueNeedsTheHostTable)
{
	GeData value(Int32(3));
	// A copy of the host table without its GeData entries: Free has nothing to call, then with no
	// table at all it has nothing either, so the Int32 3 must survive both calls.
	hld::HLDOS withoutValues = *_host.Get();
	withoutValues.GeDataFunctions = nullptr;
	hld::InitOS(&withoutValues);
	value.Free();
	hld::t_HLDOS = nullptr;
	value.Free();
	hld::InitOS(_host.Get());
	EXPECT_EQ(value.GetType(), GEDATATYPE_INT32) << "nothing was released without the table";
}

// A copy or a set that runs out of memory leaves the container as it was and releases what it had made.
TEST_F(ContainerTest, WhenMemoryIsShortAContainerKeepsWhatItHad)
{
	BaseContainer source;
	for (const Int32 id : {1, 2, 3})
		source.SetInt32(id, id * 10);
	BaseContainer target(4);
	target.SetVector(9, Vector64{1, 2, 3});

	// Allocation 3 fails partway through the copy; the target must keep its id 4 and vector and
	// show no id 1 from the half-made copy.
	standin::memory::FailAllocation(3); // the store and the first entry of the copy succeed
	EXPECT_FALSE(source.CopyTo(&target, COPYFLAGS_NONE, nullptr));
	EXPECT_EQ(target.GetId(), 4);
	EXPECT_EQ(target.GetVector(9), (Vector64{1, 2, 3}));
	EXPECT_EQ(target.GetType(1), GEDATATYPE_NONE);

	standin::memory::FailAllocation(1);
	// This set fails to allocate; the entry must keep the earlier vector, and the later CopyTo
	// must still succeed and bring id 3 in.
	target.SetVector(9, Vector64{7, 7, 7});
	EXPECT_EQ(target.GetVector(9), (Vector64{1, 2, 3})) << "the old value is not lost";

	EXPECT_TRUE(source.CopyTo(&target, COPYFLAGS_NONE, nullptr));
	EXPECT_EQ(target.GetInt32(3, 0), 30);
}

// The fixture's leak check covers the blocks every kind of value hangs on the container.
TEST_F(ContainerTest, FlushAllEmptiesTheContainerForFurtherUse)
{
	// The entries are a nested container holding a string, a vector, a filename and an empty link;
	// after FlushAll none of the four ids has a type and the same container takes a new entry.
	BaseContainer container(8);
	BaseContainer inner;
	inner.SetString(1, ostrid::String("deep"));
	container.SetContainer(1, inner);
	container.SetVector(2, Vector64{});
	container.SetFilename(3, Filename("/x"));
	container.SetLink(4, nullptr);
	container.FlushAll();
	for (const Int32 id : {1, 2, 3, 4})
		EXPECT_EQ(container.GetType(id), GEDATATYPE_NONE) << id;
	container.SetInt32(5, 5);
	EXPECT_EQ(container.GetInt32(5, 0), 5);
}

} // namespace
