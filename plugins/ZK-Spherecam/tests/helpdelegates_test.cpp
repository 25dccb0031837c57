// The help delegates of the 15000 build against the tests' host table (renderhost.h), on a host that keeps the
// delegates itself (15043) and on one that does not (15042): where registration and help requests go, the order the
// delegates are asked in, the hook of the host's help function and its removal on the library's last end.
#include "hld_helpdelegates.h"
#include "hld_pmain.h"
#include "renderhost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ostrid::Int;
using ostrid::Int32;

namespace
{

using namespace renderhost;

using Words = std::vector<Int>;

struct HelpCall
{
	std::string who;
	Words words;
	bool operator==(const HelpCall&) const = default;
};
std::vector<HelpCall> g_helpCalls;

// The host's entries and three delegates; each notes who it is and its words.
Int32 g_helpAnswer = 0;
Int32 HostHelp(Int a, Int b, Int c, Int d)
{
	g_helpCalls.push_back({"host 156", {a, b, c, d}});
	return g_helpAnswer;
}

Int32 HostShowTopic(Int a, Int b, Int c, Int d)
{
	g_helpCalls.push_back({"host 259", {a, b, c, d}});
	return 259;
}

Int32 HostRegister(Int a, Int b, Int c, Int d)
{
	g_helpCalls.push_back({"host 260", {a, b, c, d}});
	return 260;
}

template <int ANSWER>
Int32 Delegate(Int a, Int b, Int c, Int d)
{
	g_helpCalls.push_back({"delegate " + std::to_string(ANSWER), {a, b, c, d}});
	return ANSWER;
}

void* Address(hld::HelpDelegate function)
{
	return reinterpret_cast<void*>(function);
}

class HelpDelegates : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_host = Host{};
		g_helpCalls.clear();
		g_helpAnswer = 0;
		Serve(_table.wideGeneral, 156, &HostHelp);
		Serve(_table.wideGeneral, 259, &HostShowTopic);
		Serve(_table.wideGeneral, 260, &HostRegister);
		hld::InitOS(&_table.hldos);
	}

	void TearDown() override
	{
		hld::FreeHelpDelegates();
		EXPECT_TRUE(g_host.blocks.empty()) << g_host.blocks.size() << " blocks left";
	}

	// The host's help function as the host calls it: whatever its entry holds now.
	Int32 HostAsksForHelp(Int a, Int b, Int c, Int d)
	{
		return reinterpret_cast<hld::HelpDelegate>(_table.wideGeneral[156])(a, b, c, d);
	}

	renderhost::Table _table{15042};
};

TEST_F(HelpDelegates, OnAHostWithoutThemTheFirstDelegateThatHandlesTheRequestAnswersOne)
{
	EXPECT_EQ(RegisterHelpDelegate(1, &Delegate<0>, 3, 4), 1);
	EXPECT_EQ(_table.wideGeneral[156], Address(&DispatchHelpDelegates)) << "the first registration hooks 156";
	EXPECT_EQ(RegisterHelpDelegate(1, &Delegate<7>, 3, 4), 1);
	EXPECT_EQ(RegisterHelpDelegate(1, &Delegate<9>, 3, 4), 1);

	EXPECT_EQ(HostAsksForHelp(11, 12, 13, 14), 1);
	const std::vector<HelpCall> expected = {{"delegate 0", {11, 12, 13, 14}}, {"delegate 7", {11, 12, 13, 14}}};
	EXPECT_EQ(g_helpCalls, expected) << "in registration order, up to the first non-zero answer, the host's not asked";
}

TEST_F(HelpDelegates, WhenNoDelegateHandlesTheRequestTheReplacedHelpFunctionAnswers)
{
	g_helpAnswer = 42;
	ASSERT_EQ(RegisterHelpDelegate(0, &Delegate<0>, 0, 0), 1);
	ASSERT_EQ(RegisterHelpDelegate(0, &Delegate<0>, 0, 0), 1);
	EXPECT_EQ(_table.wideGeneral[156], Address(&DispatchHelpDelegates));

	EXPECT_EQ(HostAsksForHelp(5, 6, 7, 8), 42);
	const std::vector<HelpCall> expected = {
		{"delegate 0", {5, 6, 7, 8}}, {"delegate 0", {5, 6, 7, 8}}, {"host 156", {5, 6, 7, 8}}};
	EXPECT_EQ(g_helpCalls, expected) << "a second registration must not make the dispatcher its own fall-through";
}

TEST_F(HelpDelegates, RegistrationAndTopicsGoWhereTheHostVersionSays)
{
	const struct
	{
		Int32 version;
		Int32 registered;		 // what RegisterHelpDelegate answers
		bool hooked;			 // entry 156 holds the dispatcher afterwards
		Int32 shown;			 // what ShowHelpTopic answers
		std::vector<HelpCall> calls; // what reached the host and the delegate, registration and topic together
	} cases[] = {
		// Newer hosts keep the delegates: all four words go to 260 (the delegate second), topics to 259.
		{15043,
		 260,
		 false,
		 259,
		 {{"host 260", {1, reinterpret_cast<Int>(&Delegate<3>), 2, 3}}, {"host 259", {4, 5, 6, 7}}}},
		{23000,
		 260,
		 false,
		 259,
		 {{"host 260", {1, reinterpret_cast<Int>(&Delegate<3>), 2, 3}}, {"host 259", {4, 5, 6, 7}}}},
		// Older ones: the library keeps it, and a topic goes through 156, which is now the dispatcher.
		{15042, 1, true, 1, {{"delegate 3", {4, 5, 6, 7}}}},
		{15000, 1, true, 1, {{"delegate 3", {4, 5, 6, 7}}}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.version);
		g_helpCalls.clear();
		_table.hldos.version = c.version;
		EXPECT_EQ(RegisterHelpDelegate(1, &Delegate<3>, 2, 3), c.registered);
		EXPECT_EQ(_table.wideGeneral[156] == Address(&DispatchHelpDelegates), c.hooked);
		EXPECT_EQ(ShowHelpTopic(4, 5, 6, 7), c.shown);
		EXPECT_EQ(g_helpCalls, c.calls);
		hld::FreeHelpDelegates();
		EXPECT_EQ(_table.wideGeneral[156], Address(&HostHelp));
	}
}

TEST_F(HelpDelegates, ADelegateTheListCannotTakeAnswersZeroAndTheOthersStay)
{
	// The first sixteen fit the first block (one allocation); the seventeenth needs the list to grow.
	for (int i = 0; i < 16; ++i)
		ASSERT_EQ(RegisterHelpDelegate(0, &Delegate<0>, 0, 0), 1);
	g_host.failAt = g_host.allocations + 1;
	EXPECT_EQ(RegisterHelpDelegate(0, &Delegate<5>, 0, 0), 0);

	g_helpCalls.clear();
	EXPECT_EQ(HostAsksForHelp(1, 2, 3, 4), 0);
	EXPECT_EQ(g_helpCalls.size(), 17u) << "sixteen delegates, then the host's function; not the refused one";
	EXPECT_EQ(g_helpCalls.back().who, "host 156");

	// The list grows once memory is there again, keeping what it held.
	EXPECT_EQ(RegisterHelpDelegate(0, &Delegate<5>, 0, 0), 1);
	g_helpCalls.clear();
	EXPECT_EQ(HostAsksForHelp(1, 2, 3, 4), 1);
	EXPECT_EQ(g_helpCalls.size(), 17u);
	EXPECT_EQ(g_helpCalls.back().who, "delegate 5");
}

TEST_F(HelpDelegates, AFirstDelegateTheListCannotTakeLeavesTheHelpFunctionAlone)
{
	g_host.failAt = g_host.allocations + 1;
	EXPECT_EQ(RegisterHelpDelegate(0, &Delegate<5>, 0, 0), 0);
	EXPECT_EQ(_table.wideGeneral[156], Address(&HostHelp));
}

// The library's life through its entry point: the delegates are freed only on the last of nested ends, and the
// host's help function is put back when the entry still holds this library's dispatcher.
TEST_F(HelpDelegates, TheLastEndPutsBackTheHelpFunctionItStillHolds)
{
	const auto otherLibrarysHelp = &Delegate<1>;
	const struct
	{
		const char* name;
		bool replacedByAnother; // another library hooked 156 after this one
		void* expected;			// entry 156 after the last end
		size_t fallThroughs;	// host help calls of the dispatcher, if it is still reached, after the last end
	} cases[] = {
		{"still ours", false, Address(&HostHelp), 0},
		{"another library's", true, Address(otherLibrarysHelp), 1},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string path = "/plugins/spherecam";
		ASSERT_EQ(hld_main(HLDMAIN_INITSYS, &_table.hldos, nullptr, &path), 1);
		ASSERT_EQ(hld_main(HLDMAIN_INITSYS, &_table.hldos, nullptr, &path), 1);
		ASSERT_EQ(hld_main(HLDMAIN_START, nullptr, nullptr, nullptr), 1);
		ASSERT_EQ(RegisterHelpDelegate(0, &Delegate<2>, 0, 0), 1);
		if (c.replacedByAnother)
			_table.wideGeneral[156] = Address(otherLibrarysHelp);

		EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
		EXPECT_EQ(g_host.blocks.size(), 2u) << "the list and the path record live until the last end";
		EXPECT_NE(_table.wideGeneral[156], Address(&HostHelp));
		EXPECT_EQ(hld_main(HLDMAIN_END, nullptr, nullptr, nullptr), 1);
		EXPECT_EQ(_table.wideGeneral[156], c.expected);
		EXPECT_TRUE(g_host.blocks.empty()) << "the list's storage is freed";

		// The list is empty; the fall-through stays only where another library's function may still lead here.
		g_helpCalls.clear();
		EXPECT_EQ(DispatchHelpDelegates(1, 2, 3, 4), 0);
		EXPECT_EQ(g_helpCalls.size(), c.fallThroughs);
		_table.wideGeneral[156] = Address(&HostHelp);
	}
}

} // namespace
