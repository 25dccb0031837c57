// The enumerations the framework describes to the host: their values as the host knows them, and the texts the
// host's describer makes of them.
#include "ostrid/enums.h"

#include "hosttest.h"
#include "hoststrings.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

using Enumerators = std::vector<std::pair<std::string, Int64>>;

Enumerators Of(const EnumDescription& description)
{
	Enumerators entries;
	// Entries are collected in declaration order, so the comparison below also checks order and
	// keeps aliases that share a value.
	for (Int i = 0; i < description.count; ++i)
		entries.emplace_back(description.enumerators[i].name, description.enumerators[i].value);
	return entries;
}

TEST(EnumDescriptions, HoldTheHostsNamesAndValues)
{
	struct Case
	{
		const EnumDescription& description;
		const char* name;
		bool flags;
		// Expected pairs in declaration order. Aliases stay separate entries, so
		// COLLECTION_RESIZE_FLAGS carries three zeros (NONE, ON_SHRINK_KEEP_CAPACITY,
		// ON_GROW_RESERVE_CAPACITY), and DEFAULT repeats ON_GROW_FIT_TO_SIZE's 2.
		Enumerators enumerators;
	} cases[] = {
		{enums::OUTPUT, "OUTPUT", true,
		 {{"DIAGNOSTIC", 1}, {"WARNING", 2}, {"CRITICAL", 4}, {"NOLINEBREAK", 0x20000000}, {"HEADER", 0x40000000}}},
		{enums::COLLECTION_RESIZE_FLAGS, "COLLECTION_RESIZE_FLAGS", true,
		 {{"NONE", 0}, {"ON_SHRINK_KEEP_CAPACITY", 0}, {"ON_SHRINK_FIT_TO_SIZE", 1}, {"ON_GROW_RESERVE_CAPACITY", 0},
		  {"ON_GROW_FIT_TO_SIZE", 2}, {"ON_GROW_UNINITIALIZED", 4}, {"ON_GROW_UNSPECIFIED", 8},
		  {"ON_RESIZE_UNSPECIFIED", 16}, {"FIT_TO_SIZE", 3}, {"DEFAULT", 2}, {"POD_UNINITIALIZED", 6}}},
		{enums::BASEARRAYFLAGS, "BASEARRAYFLAGS", true, {{"NONE", 0}, {"MOVEANDCOPYOBJECTS", 1}}},
		{enums::COMPARERESULT, "COMPARERESULT", false,
		 {{"LESS", -1}, {"EQUAL", 0}, {"GREATER", 1}, {"INCOMPARABLE", -2}}},
		{enums::CONFIGURATION_CATEGORY, "CONFIGURATION_CATEGORY", false,
		 {{"REGULAR", 0}, {"DEVELOPMENT", 1}, {"MODULE", 2}, {"EXTENSION", 3}, {"IMPLEMENTATION", 4}, {"NONE", 5}}},
		{enums::CONFIGURATIONENTRY_ORIGIN, "CONFIGURATIONENTRY_ORIGIN", false,
		 {{"APPLICATION", 0}, {"CONFIGURATION", 1}, {"ENVIRONMENT", 2}, {"COMMANDLINE", 3}}},
		{enums::CONFIGURATIONENTRY_STATE, "CONFIGURATIONENTRY_STATE", false, {{"UNUSED", 0}}},
	};
	for (const Case& c : cases)
	{
		EXPECT_STREQ(c.description.name, c.name);
		EXPECT_EQ(c.description.flags, c.flags) << c.name;
		// Vector equality fails on a missing, extra or reordered enumerator, not only on a wrong
		// value.
		EXPECT_EQ(Of(c.description), c.enumerators) << c.name;
	}
}

class EnumTextTest : public BoundTest
{
};

TEST_F(EnumTextTest, TheHostNamesAValueByItsEnumerators)
{
	// Expected texts. A flags value is split into its enumerators joined by '|', so 0x40000004
	// gives CRITICAL|HEADER. Bits no enumerator covers stay as hex: 0x40000100 gives HEADER|0x100.
	// An exact value wins, so 6 reads POD_UNINITIALIZED. An unknown plain value reads as its
	// decimal, 9.
	struct Case
	{
		const EnumDescription& description;
		Int64 value;
		const char* text;
	} cases[] = {
		{enums::OUTPUT, 2, "WARNING"},
		{enums::OUTPUT, 0x40000004, "CRITICAL|HEADER"},
		{enums::OUTPUT, 0x20000001, "DIAGNOSTIC|NOLINEBREAK"},
		{enums::OUTPUT, 0x40000100, "HEADER|0x100"},
		{enums::COLLECTION_RESIZE_FLAGS, 6, "POD_UNINITIALIZED"},
		{enums::COLLECTION_RESIZE_FLAGS, 3, "FIT_TO_SIZE"},
		{enums::COLLECTION_RESIZE_FLAGS, 0, "NONE"},
		{enums::COMPARERESULT, -2, "INCOMPARABLE"},
		{enums::CONFIGURATION_CATEGORY, 9, "9"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(standin::TextOf(EnumToString(c.value, c.description).Object()), c.text) << c.value;

	// Without memory for the text there is none.
	standin::memory::FailAllocation(1);
	// The text needs an allocation, so with it failing the answered object is null.
	EXPECT_EQ(EnumToString(2, enums::OUTPUT).Object(), nullptr);
	// Zero turns the failure off again so later checks allocate normally.
	standin::memory::FailAllocation(0);
}

} // namespace
