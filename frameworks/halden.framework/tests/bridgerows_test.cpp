// The bridge's general wrappers as each generation's build calls them: the bridge probe (bridgeprobe/main.cpp), built
// for that generation, is loaded through the stand-in with the generation's table, and one general entry of that table
// is made to note its call before it hands it on to the stand-in's own function there. The call must reach exactly
// the entry the generation's host keeps the function at, and the stand-in must serve it there.
#include "bridgeprobe/bridgeprobe.h"

#include "documents.h"
#include "drawing.h"
#include "hostconsole.h"
#include "hosttest.h"
#include "hostui.h"
#include "loader.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using ostrid::Int;
using ostrid::Int32;

// The one patched entry: how often it was reached, with what, and the stand-in's function it hands the call on to.
struct Patched
{
	int reached = 0;
	Int32 colour = -1;
	int flag = -1; // -1: the entry takes none
	void* host = nullptr;
};
Patched g_patched;

BaseDocument* ActiveDocumentReached()
{
	++g_patched.reached;
	return reinterpret_cast<BaseDocument* (*)()>(g_patched.host)();
}

// The status-bar text, the address to open and the console print take one String, of the generation's own kind.
void TextReached(const void* text)
{
	++g_patched.reached;
	reinterpret_cast<void (*)(const void*)>(g_patched.host)(text);
}

Vector64* ColourReached(Vector64* result, Int32 colour, ostrid::Bool flag)
{
	++g_patched.reached;
	g_patched.colour = colour;
	g_patched.flag = flag ? 1 : 0;
	return reinterpret_cast<Vector64* (*)(Vector64*, Int32, ostrid::Bool)>(g_patched.host)(result, colour, flag);
}

Vector64* ColourWithoutBoolReached(Vector64* result, Int32 colour)
{
	++g_patched.reached;
	g_patched.colour = colour;
	return reinterpret_cast<Vector64* (*)(Vector64*, Int32)>(g_patched.host)(result, colour);
}

struct Case
{
	Int32 floor;
	const char* library;
	bridgeprobe::Call call;
	Int entry;	   // general entry, as the generation's host keeps the function
	void* reached; // what notes the call at that entry
};

// clang-format off
const Case CASES[] = {
	{23000, BRIDGE_PROBE_23000, bridgeprobe::ACTIVE_DOCUMENT, 37, reinterpret_cast<void*>(&ActiveDocumentReached)},
	{23000, BRIDGE_PROBE_23000, bridgeprobe::STATUS_TEXT, 27, reinterpret_cast<void*>(&TextReached)},
	{23000, BRIDGE_PROBE_23000, bridgeprobe::OPEN_URL, 76, reinterpret_cast<void*>(&TextReached)},
	{23000, BRIDGE_PROBE_23000, bridgeprobe::PRINT, 0, reinterpret_cast<void*>(&TextReached)},
	{23000, BRIDGE_PROBE_23000, bridgeprobe::VIEW_COLOR, 42, reinterpret_cast<void*>(&ColourReached)},
	{20004, BRIDGE_PROBE_20004, bridgeprobe::ACTIVE_DOCUMENT, 37, reinterpret_cast<void*>(&ActiveDocumentReached)},
	{20004, BRIDGE_PROBE_20004, bridgeprobe::STATUS_TEXT, 27, reinterpret_cast<void*>(&TextReached)},
	{20004, BRIDGE_PROBE_20004, bridgeprobe::OPEN_URL, 76, reinterpret_cast<void*>(&TextReached)},
	{20004, BRIDGE_PROBE_20004, bridgeprobe::PRINT, 0, reinterpret_cast<void*>(&TextReached)},
	{20004, BRIDGE_PROBE_20004, bridgeprobe::VIEW_COLOR, 42, reinterpret_cast<void*>(&ColourWithoutBoolReached)},
	// The status-bar text just before byte offset 232, the active document one later than 23000's.
	{19000, BRIDGE_PROBE_19000, bridgeprobe::ACTIVE_DOCUMENT, 38, reinterpret_cast<void*>(&ActiveDocumentReached)},
	{19000, BRIDGE_PROBE_19000, bridgeprobe::STATUS_TEXT, 232 / 8 - 1, reinterpret_cast<void*>(&TextReached)},
	{17000, BRIDGE_PROBE_17000, bridgeprobe::ACTIVE_DOCUMENT, 38, reinterpret_cast<void*>(&ActiveDocumentReached)},
	{17000, BRIDGE_PROBE_17000, bridgeprobe::PRINT, 1, reinterpret_cast<void*>(&TextReached)},
	{17000, BRIDGE_PROBE_17000, bridgeprobe::VIEW_COLOR, 42, reinterpret_cast<void*>(&ColourWithoutBoolReached)},
	// The open-web-address function at byte offset 632.
	{14000, BRIDGE_PROBE_14000, bridgeprobe::OPEN_URL, 632 / 8, reinterpret_cast<void*>(&TextReached)},
	{14000, BRIDGE_PROBE_14000, bridgeprobe::VIEW_COLOR, 42, reinterpret_cast<void*>(&ColourWithoutBoolReached)},
};
// clang-format on

class BridgeRows : public standin::testing::HostTest
{
protected:
	void SetUp() override
	{
		HostTest::SetUp();
		g_patched = Patched{};
		standin::console::Clear();
	}

	void TearDown() override
	{
		if (_document != nullptr)
			standin::documents::FreeSceneDocument(_document);
		HostTest::TearDown();
	}

	// Loads and starts the generation's build; null on failure.
	static std::unique_ptr<standin::Library> Start(const Case& c)
	{
		standin::LoadOptions options;
		options.apiVersion = c.floor;
		std::string error;
		std::unique_ptr<standin::Library> library = standin::Library::Open(c.library, options, &error);
		EXPECT_NE(library, nullptr) << error;
		if (library != nullptr && !library->Start(&error))
		{
			ADD_FAILURE() << error;
			library.reset();
		}
		return library;
	}

	// Has the library make its call with the table's general entry `c.entry` noting it; the library's answer.
	static int CallThroughPatchedEntry(standin::Library& library, const Case& c, bridgeprobe::Request& request)
	{
		hld::HLDOS& table = *library.Table().Get();
		std::vector<void*> general;
		while (void* entry = library.Table().Entry("GeneralFunctions", static_cast<Int>(general.size())))
			general.push_back(entry);
		if (c.entry >= static_cast<Int>(general.size()))
		{
			ADD_FAILURE() << "the " << c.floor << " table has no general entry " << c.entry;
			return 0;
		}
		g_patched.host = general[static_cast<size_t>(c.entry)];
		general[static_cast<size_t>(c.entry)] = c.reached;
		hld::SubTable held = table.GeneralFunctions;
		table.GeneralFunctions = general.data();
		const int answer =
			library.Send(HLDMAIN_MESSAGE, reinterpret_cast<void*>(static_cast<intptr_t>(c.call)), &request);
		table.GeneralFunctions = held;
		return answer;
	}

	standin::scene::Node* _document = nullptr;
};

TEST_F(BridgeRows, EachGenerationsBuildReachesTheGeneralEntryItsHostKeepsTheFunctionAt)
{
	for (const Case& c : CASES)
	{
		SCOPED_TRACE("api " + std::to_string(c.floor) + ", call " + std::to_string(c.call) + " at general entry "
					 + std::to_string(c.entry));
		g_patched = Patched{};
		std::string error;
		_document = standin::documents::NewSceneDocument(&error);
		ASSERT_NE(_document, nullptr) << error;
		std::unique_ptr<standin::Library> library = Start(c);
		ASSERT_NE(library, nullptr);

		const std::string text = "row " + std::to_string(c.floor) + "/" + std::to_string(c.entry);
		bridgeprobe::Request request;
		request.text = text.c_str();
		request.colour = 91;
		request.flag = true;
		EXPECT_EQ(CallThroughPatchedEntry(*library, c, request), 1);
		EXPECT_EQ(g_patched.reached, 1) << "the call went to another entry";

		// What the stand-in's function at that entry did with the call.
		switch (c.call)
		{
			case bridgeprobe::ACTIVE_DOCUMENT:
				EXPECT_EQ(request.document, standin::scene::HandleOf<BaseDocument>(_document));
				break;
			case bridgeprobe::STATUS_TEXT:
				EXPECT_EQ(standin::hostui::CurrentStatusBar().text, text);
				break;
			case bridgeprobe::OPEN_URL:
				EXPECT_FALSE(standin::hostui::OpenedUrls().empty());
				if (!standin::hostui::OpenedUrls().empty())
				{
					EXPECT_EQ(standin::hostui::OpenedUrls().back(), text);
				}
				break;
			case bridgeprobe::PRINT:
			{
				const std::vector<std::string> lines = standin::console::Lines();
				EXPECT_NE(std::find(lines.begin(), lines.end(), text + "\n"), lines.end());
				break;
			}
			case bridgeprobe::VIEW_COLOR:
			{
				EXPECT_EQ(g_patched.colour, 91);
				// The Bool goes along only where the entry takes it (23000).
				EXPECT_EQ(g_patched.flag, c.reached == reinterpret_cast<void*>(&ColourReached) ? 1 : -1);
				const Vector64 expected = standin::drawing::ViewColor(91);
				EXPECT_EQ(request.answer[0], expected.x);
				EXPECT_EQ(request.answer[1], expected.y);
				EXPECT_EQ(request.answer[2], expected.z);
				break;
			}
		}

		const standin::LeakReport leaks = library->Unload();
		EXPECT_TRUE(leaks.Clean()) << (leaks.blocks.empty() ? "" : leaks.blocks.front());
		standin::documents::FreeSceneDocument(_document);
		_document = nullptr;
	}
}

} // namespace
