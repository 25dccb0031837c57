// The entry point of a plug-in library, driven through the stand-in's loader as the host drives it.
#include "loader.h"
#include "registry.h"

#include "librarytest.h"

#include <vector>

namespace
{

using namespace standin;
using standin::testing::HostTest;

// Message-6 ids the test plug-in answers (see testplugin/main.cpp).
constexpr long ANSWER_TRUE = 1;
// Answers 1 while the plug-in holds the path the host passed it, and -1 once that path is freed or
// was never stored.
constexpr long PATH_IS_STORED = 2;
constexpr long ANSWER_FALSE = 3;
// Id PLUGIN_END_CALLS + n answers 1 when the plug-in's end has run n times: 1000 after the first
// of two end messages, 1001 after the last.
constexpr long PLUGIN_END_CALLS = 1000;

// Message 6 carries its id in the pointer parameter, so the number is passed as an address.
void* Id(long id)
{
	return reinterpret_cast<void*>(id);
}

class EntryPointTest : public standin::testing::LibraryTest
{
};

// Each case is a message, the id it carries and the answer expected: message 4 answers 5, messages
// 0, 5 and 7 answer -1, and message 6 answers according to its id.
TEST_F(EntryPointTest, AnswersEveryMessage)
{
	std::unique_ptr<Library> library = Open();
	std::string error;
	ASSERT_TRUE(library->Start(&error)) << error;
	struct Case
	{
		int message;
		long id;
		int answer;
	} cases[] = {
		{4, 0, 5}, {0, 0, -1}, {5, 0, -1}, {7, 0, -1}, {6, ANSWER_TRUE, 1}, {6, ANSWER_FALSE, -1}, {6, PATH_IS_STORED, 1},
	};
	for (const Case& c : cases)
		EXPECT_EQ(library->Send(c.message, Id(c.id)), c.answer) << "message " << c.message << " id " << c.id;
	// Takes the library over, so nothing may use it after this.
	ExpectCleanUnload(std::move(library));
}

TEST_F(EntryPointTest, StartRegistersAndTheHostKeepsACopyOfTheRecord)
{
	std::unique_ptr<Library> library = Open();
	std::string error;
	ASSERT_TRUE(library->Start(&error)) << error;
	// Start sends messages 1, 6 (with p1 1) and 2, in that order, and the last answers 1.
	const std::vector<MessageAnswer> answers = library->Answers();
	ASSERT_EQ(answers.size(), 3u);
	EXPECT_EQ(answers[0].message, 1);
	EXPECT_EQ(answers[1].message, 6);
	EXPECT_EQ(answers[1].p1, 1);
	EXPECT_EQ(answers[2].message, 2);
	EXPECT_EQ(answers[2].answer, 1);

	const registry::Registration* registration = registry::Find(11, 1000001);
	ASSERT_NE(registration, nullptr);
	EXPECT_EQ(registration->apiVersion, 23000);
	// The record is 32 bytes, read back as eight four-byte ints, each holding its position from 1
	// to 8.
	ASSERT_EQ(registration->record.size(), 32u);
	const std::vector<int> words(reinterpret_cast<const int*>(registration->record.data()),
								 reinterpret_cast<const int*>(registration->record.data()) + 8);
	EXPECT_EQ(words, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
	ExpectCleanUnload(std::move(library));
	EXPECT_EQ(registry::Find(11, 1000001), nullptr) << "the host drops a library's registrations with it";
}

// While registrations are refused, the initialise message still answers 1 but message 2 answers 0,
// so the start fails at registration.
TEST_F(EntryPointTest, RefusedRegistrationFailsTheStart)
{
	std::unique_ptr<Library> library = Open();
	registry::RefuseRegistrations(true);
	EXPECT_EQ(library->Initialise(), 1);
	EXPECT_EQ(library->Send(2), 0);
	// Refusing is registry state, so it is turned off before unloading and does not carry into the
	// next test.
	registry::RefuseRegistrations(false);
	ExpectCleanUnload(std::move(library));
}

// Two initialise messages nest: the first end message only counts one down and the path stays,
// while the second ends the plug-in and frees the path.
TEST_F(EntryPointTest, NestedInitialisationsEndOnlyAtTheLastEndMessage)
{
	std::unique_ptr<Library> library = Open();
	EXPECT_EQ(library->Initialise(), 1);
	EXPECT_EQ(library->Initialise(), 1);
	EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), 1);

	EXPECT_EQ(library->Send(3), 1);
	EXPECT_EQ(library->Send(6, Id(PLUGIN_END_CALLS + 0)), 1) << "the first end message only counts";
	EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), 1);

	EXPECT_EQ(library->Send(3), 1);
	EXPECT_EQ(library->Send(6, Id(PLUGIN_END_CALLS + 1)), 1) << "the last one ends the plug-in";
	EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), -1) << "and frees the path";

	ExpectCleanUnload(std::move(library));
}

// A host below API 23000, or one that gives no plug-in path, gets -3. The refused initialise still
// counts, so a second one answers 1 without storing a path.
TEST_F(EntryPointTest, RefusesAHostBelowTheFloorOrWithoutAPath)
{
	struct Case
	{
		const char* name;
		int api;
		bool withoutPath;
		int answer;
	} cases[] = {
		{"API 22999", 22999, false, -3},
		{"no plug-in path", 23000, true, -3},
		{"API 23000", 23000, false, 1},
		{"a newer host", 24000, false, 1},
	};
	for (const Case& c : cases)
	{
		LoadOptions options;
		options.apiVersion = c.api;
		options.withoutPath = c.withoutPath;
		std::unique_ptr<Library> library = Open(options);
		EXPECT_EQ(library->Initialise(), c.answer) << c.name;
		if (c.answer == -3)
		{
			EXPECT_EQ(library->Initialise(), 1) << c.name << ": the refused message still counted";
			EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), -1) << c.name;
		}
		else
		{
			EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), 1) << c.name;
		}
		ExpectCleanUnload(std::move(library));
	}
}

// FailAllocation(1) makes the next allocation fail, the one for the path; initialise and message 2
// still answer 1, with no path stored.
TEST_F(EntryPointTest, WithoutMemoryForThePathTheLibraryStillStarts)
{
	std::unique_ptr<Library> library = Open();
	memory::FailAllocation(1);
	EXPECT_EQ(library->Initialise(), 1);
	memory::FailAllocation(0);
	EXPECT_EQ(library->Send(6, Id(PATH_IS_STORED)), -1);
	EXPECT_EQ(library->Send(2), 1);
	ExpectCleanUnload(std::move(library));
}

// The binding holds three modules in load order: core with no dependencies, the bridge with three
// and the plug-in with four. The two modules differ in the 0x8001000 flag bits.
TEST_F(EntryPointTest, TheChainRunsCoreThenHostBridgeThenPlugin)
{
	std::unique_ptr<Library> library = Open();
	const std::vector<ModuleSummary>& modules = library->GetBinding().Modules();
	ASSERT_EQ(modules.size(), 3u);
	EXPECT_EQ(modules[0].id, "net.ostrid.core.framework");
	EXPECT_TRUE(modules[0].dependencies.empty());
	EXPECT_EQ(modules[1].id, "net.ostrid.hld.halden.framework");
	EXPECT_EQ(modules[1].dependencies, (std::vector<std::string>{"net.ostrid.core.framework", "net.ostrid.geom.framework",
																  "net.ostrid.mesh_misc.framework"}));
	EXPECT_EQ(modules[2].id, "net.ostridexample.support.single_plugins.hld_testplugin");
	EXPECT_EQ(modules[2].dependencies.size(), 4u);
	EXPECT_EQ(modules[2].flags & 0x8001000u, 0u);
	EXPECT_EQ(modules[1].flags & 0x8001000u, 0x8001000u);
	EXPECT_EQ(library->GetBinding().BoundInterfaces(), 66);
	EXPECT_EQ(library->GetBinding().BoundVirtualInterfaces(), 77);
	EXPECT_EQ(library->Binary()->abi, 23004u);
	ExpectCleanUnload(std::move(library));
}

} // namespace
