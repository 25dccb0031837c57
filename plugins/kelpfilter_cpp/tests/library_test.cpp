// The Sievebrowser library as the 19000 host drives it, over the example content folder: the command registered once
// however often the library starts, a run for a document that is not the active one filling the active one's list,
// a refused registration giving the command back, and every allocation of the start and a run failing in turn
// without a leak or a node left retained.
#include "containers.h"
#include "contentbrowser.h"
#include "documents.h"
#include "hoststrings.h"
#include "hostui.h"
#include "loader.h"
#include "memory.h"
#include "registry.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef SIEVEBROWSER_LIBRARY
#error "SIEVEBROWSER_LIBRARY names the built plug-in library"
#endif
#ifndef SIEVEBROWSER_CONTENT
#error "SIEVEBROWSER_CONTENT names the example content folder"
#endif

namespace
{

using namespace standin;
using ostrid::Int;
using ostrid::Int32;

constexpr Int32 COMMAND_ID = 1040598;

const std::vector<std::string> LISTED = {"preset://studio/deep/deeper/rig.hld", "preset://studio/scene.hld",
										 "preset://user.hldpak/chair.hld", "preset://user.hldpak/lamp"};

std::unique_ptr<Library> Open()
{
	LoadOptions options;
	options.apiVersion = 19000;
	std::string error;
	std::unique_ptr<Library> library = Library::Open(SIEVEBROWSER_LIBRARY, options, &error);
	EXPECT_NE(library, nullptr) << error;
	return library;
}

// Runs the registered command's Execute through its record for `document`.
bool RunCommand(BaseDocument* document)
{
	const registry::Registration* registration = registry::Find(PLUGINTYPE_COMMAND, COMMAND_ID);
	if (registration == nullptr)
		return false;
	void* command = nullptr;
	ostrid::Bool (*execute)(void*, BaseDocument*) = nullptr;
	std::memcpy(&command, registration->record.data() + 64, sizeof(command));
	std::memcpy(&execute, registration->record.data() + 144, sizeof(execute));
	return execute(command, document);
}

// The strings under 0, 1, 2 ... of the document's list, up to the first gap; empty without a list.
std::vector<std::string> ListOf(scene::Node* document)
{
	std::vector<std::string> list;
	const containers::ValueRecord* value = containers::FindValue(scene::DataOf(document), COMMAND_ID);
	if (value == nullptr || value->type != containers::VALUE_CONTAINER)
		return list;
	const auto* presets = reinterpret_cast<const containers::ContainerRecord*>(static_cast<uintptr_t>(value->payload));
	for (Int32 id = 0;; ++id)
	{
		const containers::ValueRecord* entry = containers::FindValue(presets, id);
		if (entry == nullptr || entry->type != containers::VALUE_STRING)
			return list;
		list.push_back(TextOf(reinterpret_cast<const ostrid::StringObject*>(static_cast<uintptr_t>(entry->payload))));
	}
}

class Sievebrowser : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(contentbrowser::Open(SIEVEBROWSER_CONTENT, &error)) << error;
		library = Open();
		ASSERT_NE(library, nullptr);
		ASSERT_TRUE(library->Start(&error)) << error;
	}

	void TearDown() override
	{
		if (library != nullptr)
		{
			const LeakReport leaks = library->Unload();
			EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		}
		contentbrowser::Close();
	}

	std::unique_ptr<Library> library;
};

TEST_F(Sievebrowser, ASecondStartRegistersNothingAndAnswersTrue)
{
	ASSERT_NE(registry::Find(PLUGINTYPE_COMMAND, COMMAND_ID), nullptr);
	const size_t before = registry::All().size();
	EXPECT_EQ(library->Send(2), 1) << "the command is there already";
	EXPECT_EQ(registry::All().size(), before);
}

TEST_F(Sievebrowser, ARunForAnotherDocumentFillsTheActiveOnesList)
{
	scene::Node* active = scene::NewDocument();
	scene::Node* other = scene::NewDocument();
	ASSERT_NE(active, nullptr);
	ASSERT_NE(other, nullptr);
	documents::SetActiveDocument(active);
	const contentbrowser::Counts counts = contentbrowser::Snapshot();
	EXPECT_TRUE(RunCommand(scene::HandleOf<BaseDocument>(other)));
	EXPECT_EQ(ListOf(active), LISTED);
	EXPECT_TRUE(ListOf(other).empty());
	EXPECT_TRUE(RunCommand(scene::HandleOf<BaseDocument>(active))) << "a second run replaces the list";
	EXPECT_EQ(ListOf(active), LISTED);
	EXPECT_FALSE(RunCommand(nullptr)) << "without a document";
	EXPECT_EQ(ListOf(active), LISTED) << "a run without a document changes nothing";
	std::string error;
	EXPECT_TRUE(contentbrowser::CountsBack(counts, &error)) << error;
	documents::SetActiveDocument(nullptr);
	scene::FreeNode(other);
	scene::FreeNode(active);
}

// A library whose sub-table is missing: the run lists only what it could spell in full, never an empty location, and
// leaves no block behind (the fixture's leak check) and no node retained.
TEST_F(Sievebrowser, ASubTableWithheldListsNoEmptyLocationAndLeavesNothing)
{
	const struct
	{
		contentbrowser::SubTable table;
		bool result;
		std::vector<std::string> listed;
	} CASES[] = {
		{contentbrowser::SubTable::Location, true, {}},
		{contentbrowser::SubTable::NodeInformation, true, {}},
		{contentbrowser::SubTable::Navigation, true, {}},
		{contentbrowser::SubTable::Globals, false, {}},
		{contentbrowser::SubTable::Further, true, LISTED},
	};
	scene::Node* active = scene::NewDocument();
	ASSERT_NE(active, nullptr);
	documents::SetActiveDocument(active);
	for (const auto& c : CASES)
	{
		SCOPED_TRACE("sub-table " + std::to_string(static_cast<int>(c.table)) + " withheld");
		contentbrowser::Withhold(c.table);
		const contentbrowser::Counts counts = contentbrowser::Snapshot();
		EXPECT_EQ(RunCommand(scene::HandleOf<BaseDocument>(active)), c.result);
		EXPECT_EQ(ListOf(active), c.listed);
		std::string error;
		EXPECT_TRUE(contentbrowser::CountsBack(counts, &error)) << error;
		contentbrowser::Withhold(c.table, false);
	}
	documents::SetActiveDocument(nullptr);
	scene::FreeNode(active);
}

// A host that refuses the command leaves the library owning it: it is given back, and the start fails.
TEST(SievebrowserRefused, ARefusedCommandIsFreedByTheLibrary)
{
	std::unique_ptr<Library> library = Open();
	ASSERT_NE(library, nullptr);
	registry::RefuseRegistrationsOf(COMMAND_ID);
	std::string error;
	EXPECT_FALSE(library->Start(&error));
	registry::RefuseRegistrationsOf(0);
	EXPECT_EQ(registry::Find(PLUGINTYPE_COMMAND, COMMAND_ID), nullptr);
	const LeakReport leaks = library->Unload();
	EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
}

// Start and a run, with each allocation failing in turn.
TEST(SievebrowserSweep, EveryFailedAllocationOfStartAndARunLeavesNoBlockAndNoNodeRetained)
{
	int swept = 0;
	for (Int n = 1;; ++n)
	{
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		std::string error;
		ASSERT_TRUE(contentbrowser::Open(SIEVEBROWSER_CONTENT, &error)) << error;
		std::unique_ptr<Library> library = Open();
		ASSERT_NE(library, nullptr);
		scene::Node* document = scene::NewDocument();
		ASSERT_NE(document, nullptr);
		documents::SetActiveDocument(document);
		const contentbrowser::Counts counts = contentbrowser::Snapshot();
		const Int before = memory::AllocationCount();
		memory::FailAllocation(n);
		if (library->Start(&error))
			RunCommand(scene::HandleOf<BaseDocument>(document));
		const bool reached = memory::AllocationCount() - before >= n;
		memory::FailAllocation(0);
		EXPECT_TRUE(contentbrowser::CountsBack(counts, &error)) << error;
		documents::SetActiveDocument(nullptr);
		scene::FreeNode(document);
		const LeakReport leaks = library->Unload();
		EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		contentbrowser::Close();
		if (!reached)
			break;
		++swept;
	}
	EXPECT_GT(swept, 10);
}

} // namespace
