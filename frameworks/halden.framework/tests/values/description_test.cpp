// Description ids built, compared and walked through the description library, the library missing, and a library
// that never ends an id.
#include "hld_description.h"

#include "descriptions.h"
#include "valuestest.h"

#include <initializer_list>

namespace
{

using namespace valuestest;
using ostrid::Int32;

namespace libraries = standin::libraries;

// Fixture for the description-id tests; its helpers either build ids from plain numbers or make
// the host registry report the description library as absent.
class DescriptionTest : public ValuesTest
{
protected:
	// Builds an id with one level per number, in order: the first number replaces whatever the id
	// holds through SetSingle, and each later one is appended with PushId. For example, {1000, 1}
	// gives depth 2 with levels 1000 and 1, and an empty list gives the default id.
	static DescID IdOf(std::initializer_list<Int32> ids)
	{
		DescID id;
		bool first = true;
		for (const Int32 level : ids)
		{
			if (first)
				id.SetSingle(DescLevel(level));
			else
				id.PushId(DescLevel(level));
			first = false;
		}
		return id;
	}

	// After this call, every wrapper that needs the description library finds no table, which is
	// what the missing-library test relies on.
	static void Withhold()
	{
		standin::registry::AnswerMissing(hld::LibDescription::ID, REGISTRYTYPE_LIBRARY, true);
	}
};

// The cases show the matching rules. A zero data type or zero creator on either side matches any
// value there, while the ids must be equal. A default level equals only another default level, yet
// (0,19,0) and (0,0,3) still match through the zero rule.
TEST(DescLevel, ZeroTypeAndCreatorMatchAnyAndTheEmptyLevelOnlyItself)
{
	struct Case
	{
		DescLevel a;
		DescLevel b;
		bool equal;
	} cases[] = {
		{DescLevel(5), DescLevel(5, 19, 0), true},
		{DescLevel(5), DescLevel(5, 0, 1234), true},
		{DescLevel(5, 19, 0), DescLevel(5, 20, 0), false},
		{DescLevel(5, 19, 7), DescLevel(5, 19, 8), false},
		{DescLevel(5, 19, 7), DescLevel(5, 0, 7), true},
		{DescLevel(5), DescLevel(6), false},
		{DescLevel(), DescLevel(), true},
		{DescLevel(), DescLevel(0, 19, 0), false},
		{DescLevel(0, 19, 0), DescLevel(0, 0, 3), true},
	};
	// Each pair is checked both ways round, to show that equality is symmetric, and against != to
	// show that the two operators agree.
	for (const Case& c : cases)
	{
		const std::string pair = std::to_string(c.a.id) + "/" + std::to_string(c.a.dtype) + "/" +
								 std::to_string(c.a.creator) + " vs " + std::to_string(c.b.id) + "/" +
								 std::to_string(c.b.dtype) + "/" + std::to_string(c.b.creator);
		EXPECT_EQ(c.a == c.b, c.equal) << pair;
		EXPECT_EQ(c.b == c.a, c.equal) << pair << " (swapped)";
		EXPECT_EQ(c.a != c.b, !c.equal) << pair;
	}
}

TEST_F(DescriptionTest, IdsAreBuiltLevelByLevel)
{
	const DescID empty;
	const DescID single(1000);
	const DescID typed(DescLevel(1000, 19, 5));
	const DescID two(DescLevel(1000), DescLevel(1));
	const DescID three(DescLevel(1000), DescLevel(1), DescLevel(7));
	// The case holds references, so the ids declared above must outlive the table, which they do
	// within this test.
	struct Case
	{
		const char* name;
		const DescID& id;
		std::vector<Int32> levels;
	} cases[] = {
		{"empty", empty, {}},
		{"Int32", single, {1000}},
		{"level", typed, {1000}},
		{"two levels", two, {1000, 1}},
		{"three levels", three, {1000, 1, 7}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.id.GetDepth(), static_cast<Int32>(c.levels.size()));
		for (size_t i = 0; i < c.levels.size(); ++i)
			EXPECT_EQ(c.id[static_cast<Int32>(i)].id, c.levels[i]);
		// Indexing at the depth, or at -1, answers an empty level rather than failing.
		EXPECT_TRUE(c.id[static_cast<Int32>(c.levels.size())].IsEmpty()) << "past the end";
		EXPECT_TRUE(c.id[-1].IsEmpty());
	}
	// Only the level built with a type and a creator keeps them; the other cases check just the id
	// of each level.
	EXPECT_EQ(typed[0].dtype, 19);
	EXPECT_EQ(typed[0].creator, 5);
}

TEST_F(DescriptionTest, IdsCompareLevelByLevel)
{
	struct Case
	{
		const char* name;
		DescID a;
		DescID b;
		bool equal;
	} cases[] = {
		{"same", IdOf({1000, 1}), IdOf({1000, 1}), true},
		{"a data type matches none given", DescID(1000), DescID(DescLevel(1000, 19, 0)), true},
		{"different data types", DescID(DescLevel(1000, 19, 0)), DescID(DescLevel(1000, 20, 0)), false},
		{"different ids", DescID(1000), DescID(1001), false},
		{"one level more", IdOf({1000}), IdOf({1000, 1}), false},
		{"both empty", DescID(), DescID(), true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.a == c.b, c.equal);
		EXPECT_EQ(c.a != c.b, !c.equal);
	}
}

TEST_F(DescriptionTest, CopiesAreIdsOfTheirOwn)
{
	DescID source = IdOf({1000, 1});
	// Both the copy and the assigned id must keep {1000, 1} after the source is reset to a single
	// level, so neither may share storage with the source.
	DescID copy(source);
	DescID assigned;
	assigned = source;
	source.SetSingle(DescLevel(5));
	EXPECT_EQ(copy, IdOf({1000, 1}));
	EXPECT_EQ(assigned, IdOf({1000, 1}));
	EXPECT_EQ(source.GetDepth(), 1);
	// Assigning an id to itself must leave its two levels in place.
	assigned = assigned;
	EXPECT_EQ(assigned.GetDepth(), 2);
}

TEST_F(DescriptionTest, IsPartOfComparesTheLeadingLevels)
{
	struct Case
	{
		const char* name;
		DescID part;
		DescID whole;
		bool isPart;
		// The count is the number of leading levels that matched before the first difference, or
		// before the shorter id ran out.
		Int32 count;
	} cases[] = {
		{"a prefix", IdOf({1000, 1}), IdOf({1000, 1, 7}), true, 2},
		{"longer than the other", IdOf({1000, 1, 7}), IdOf({1000, 1}), false, 2},
		{"itself", IdOf({1000, 1}), IdOf({1000, 1}), true, 2},
		{"the empty id", DescID(), IdOf({1000}), false, 0},
		{"different first level", IdOf({1001}), IdOf({1000, 1}), false, 0},
		{"differing in the middle", IdOf({1000, 2, 7}), IdOf({1000, 1, 7}), false, 1},
		{"a matching data type", DescID(DescLevel(1000, 19, 0)), IdOf({1000, 3}), true, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Starting at -1 shows that IsPartOf always writes the count, even when the answer is
		// false.
		Int32 count = -1;
		EXPECT_EQ(c.part.IsPartOf(c.whole, &count), c.isPart);
		EXPECT_EQ(count, c.count);
		// A null count pointer must be accepted and must give the same answer.
		EXPECT_EQ(c.part.IsPartOf(c.whole, nullptr), c.isPart);
	}
}

TEST_F(DescriptionTest, AnIdHoldsAtMostTheLibrarysDepth)
{
	DescID deep(1);
	// Pushes DESCID_MAX_DEPTH + 2 levels after the first, so the pushes past the limit must be
	// dropped. The depth then stops at the maximum, and the id still matches a copy of itself at
	// full depth.
	for (Int32 level = 2; level <= hld::DESCID_MAX_DEPTH + 3; ++level)
		deep.PushId(DescLevel(level));
	EXPECT_EQ(deep.GetDepth(), hld::DESCID_MAX_DEPTH);
	Int32 count = 0;
	EXPECT_TRUE(deep.IsPartOf(DescID(deep), &count));
	EXPECT_EQ(count, hld::DESCID_MAX_DEPTH);
}

// A library whose ids never end: every position answers a level of id 5. It gives up after many more levels than
// any id holds, so that a walk without a bound shows as a wrong answer rather than a hang.
int g_levelsAnswered = 0;

// Ignores both arguments. Counting across calls is the only thing that ends the answers: the end
// level comes from the 999th call on.
const DescLevel* EndlessLevel(const DescID*, Int32)
{
	static const DescLevel level(5);
	static const DescLevel end;
	return ++g_levelsAnswered < 1000 ? &level : &end;
}

TEST_F(DescriptionTest, WalksOverLevelsStopAtTheLibrarysMaximumDepth)
{
	// Copies the host's table, whose size field is in bytes, so that a single entry can be
	// replaced without touching the host's own table. Indexing the offset by 8 treats each entry
	// as one 8-byte pointer.
	std::vector<void*> table(libraries::HostTableOf(hld::LibDescription::ID)->size / sizeof(void*));
	std::memcpy(table.data(), libraries::HostTableOf(hld::LibDescription::ID), table.size() * sizeof(void*));
	table[hld::LibDescription::OFFSET_DescIdGetLevel / 8] = reinterpret_cast<void*>(&EndlessLevel);
	libraries::Substitute(hld::LibDescription::ID, table.data());

	const DescID a(1);
	const DescID b(2);
	// The counter is reset before each walk so that every walk has the same 999 answers before the
	// end level appears.
	g_levelsAnswered = 0;
	EXPECT_EQ(a.GetDepth(), hld::DESCID_MAX_DEPTH);
	g_levelsAnswered = 0;
	Int32 count = 0;
	// Both ids answer level 5 at every position, so a matches b at every level it reads. The count
	// reaching exactly the maximum shows that the walk stopped there, not at the far end.
	EXPECT_TRUE(a.IsPartOf(b, &count));
	EXPECT_EQ(count, hld::DESCID_MAX_DEPTH);
}

TEST_F(DescriptionTest, WithoutTheLibraryEveryOperationAnswersItsNeutralValue)
{
	Withhold();
	const DescID a(1000);
	DescID b(DescLevel(1000), DescLevel(1));
	b.PushId(DescLevel(2));
	// Without the library, the checks expect a neutral result from every operation. Even a == a is
	// false and a != a is true, depth is 0, counts are 0, and derived ids are empty.
	EXPECT_TRUE(a[0].IsEmpty());
	EXPECT_EQ(a.GetDepth(), 0);
	EXPECT_FALSE(a == a);
	EXPECT_TRUE(a != a);
	Int32 count = -1;
	EXPECT_FALSE(a.IsPartOf(b, &count));
	EXPECT_EQ(count, 0);
	EXPECT_EQ(a.Query376(1), 0);
	EXPECT_TRUE(a.Derive224(1)[0].IsEmpty());

	EXPECT_EQ(Description::Alloc(), nullptr);
	// The address is only compared afterwards; the expectation is that Free leaves the pointer as
	// it was when no library is present.
	auto* description = reinterpret_cast<Description*>(0x1000);
	Description::Free(description);
	EXPECT_EQ(description, reinterpret_cast<Description*>(0x1000)) << "nothing happens without the library";
	EXPECT_FALSE(Description_Register(1038329, ostrid::String("Opatchloft"), nullptr));
	// Starts from a non-null pointer so that the check can see the entry clear it.
	void* filled = &count;
	hld::DescriptionEntry368(&filled, 3);
	EXPECT_EQ(filled, nullptr);
}

// Entries lie at growing offsets: a table too short for the id-from-id constructor still copies.
TEST_F(DescriptionTest, AnIdMadeFromAnotherFallsBackToACopy)
{
	// The stated size ends just after the Compare entry. The id-from-id constructor then finds no
	// entry, and the result must still equal its source, whatever the second argument is.
	libraries::SetStatedSize(hld::LibDescription::ID, hld::LibDescription::OFFSET_DescIdCompare + 8);
	const DescID source = IdOf({1000, 4});
	const DescID made(source, 3);
	EXPECT_EQ(made, source);
}

TEST_F(DescriptionTest, DescriptionsCollectTheirElements)
{
	// Registration records the resource name under the type, which the standin then reports back.
	ASSERT_TRUE(Description_Register(1038329, ostrid::String("Opatchloft"), nullptr));
	EXPECT_EQ(libraries::RegisteredDescription(1038329), "Opatchloft");

	Description* description = Description::Alloc();
	ASSERT_NE(description, nullptr);
	EXPECT_TRUE(description->LoadDescription(1038329));
	// Loading fails for a type under which nothing was registered.
	EXPECT_FALSE(description->LoadDescription(1038328)) << "no resource registered for that type";
	EXPECT_EQ(description->GetSingleDescID(), nullptr);
	EXPECT_FALSE(description->Entry32(nullptr, true));

	BaseContainer settings;
	settings.SetString(1, ostrid::String("Radius"));
	const DescID group(1);
	// Setting id 1000 a second time must not add a second element. The list holds each id once, in
	// the order of first insertion: {1000, 1001}.
	EXPECT_TRUE(description->SetParameter(DescID(1000), settings, group));
	EXPECT_TRUE(description->SetParameter(DescID(1001), settings, group));
	EXPECT_TRUE(description->SetParameter(DescID(1000), settings, group));
	EXPECT_EQ(libraries::ElementIdsOf(description), (std::vector<Int32>{1000, 1001}));

	// Gives the description a single id of one level, 1001. This id is a prefix of itself, but
	// 1000 is not a prefix of it.
	libraries::SetSingleDescID(description, {{1001, 0, 0}});
	const DescID* single = description->GetSingleDescID();
	ASSERT_NE(single, nullptr);
	EXPECT_TRUE(DescID(1001).IsPartOf(*single, nullptr));
	EXPECT_FALSE(DescID(1000).IsPartOf(*single, nullptr));

	// Free clears the caller's pointer, so the second Free receives null and must do nothing.
	Description::Free(description);
	EXPECT_EQ(description, nullptr);
	Description::Free(description);
}

} // namespace
