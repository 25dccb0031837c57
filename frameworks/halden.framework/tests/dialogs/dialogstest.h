// The fixture of the dialog tests: the stand-in's host table with the interaction notice (general entry 23) answered
// by the test, and dialogs that record which of their methods the host's messages reached.
#pragma once

#include "hld_dialog.h"

#include "bridgetest.h"
#include "dialogs.h"

#include <optional>
#include <string>
#include <vector>

namespace dialogstest
{

using ostrid::Bool;
using ostrid::Int32;

// The id of the element a test dialog lays out and reads.
inline constexpr Int32 FIELD = 1000;

inline std::vector<std::string> g_calls;

inline void Notice(Int32 value, Bool a, Bool b)
{
	g_calls.push_back("notice " + std::to_string(value) + " " + std::to_string(a) + " " + std::to_string(b));
}

// What a test dialog answers from the methods it records.
struct Answers
{
	Bool buildLayout = true;
	Bool fillValues = true;
	Bool coreMessage = true;
	Bool command = false;
	Bool queryClose = false;
};

template <typename Base>
class Recorded : public Base
{
public:
	Answers answers;

	Bool BuildLayout() override { return Note("BuildLayout", answers.buildLayout); }
	Bool FillValues() override { return Note("FillValues", answers.fillValues); }
	Bool HandleCoreMessage(Int32 id, const BaseContainer&) override
	{
		return Note("HandleCoreMessage " + std::to_string(id), answers.coreMessage);
	}
	Bool HandleCommand(Int32 id, const BaseContainer&) override
	{
		return Note("HandleCommand " + std::to_string(id), answers.command);
	}
	Bool QueryClose() override { return Note("QueryClose", answers.queryClose); }
	void HandleTimer(const BaseContainer&) override { g_calls.push_back("HandleTimer"); }
	void WindowDestroyed() override { g_calls.push_back("WindowDestroyed"); }

private:
	static Bool Note(const std::string& call, Bool answer)
	{
		g_calls.push_back(call);
		return answer;
	}
};

class DialogTest : public bridgetest::BridgeTest
{
protected:
	void SetUp() override
	{
		BridgeTest::SetUp();
		g_calls.clear();
		_patched.emplace(*_host.Get());
		PATCH_ENTRY(*_patched, GeneralFunctions, NotifyInteractionStart, &Notice);
		hld::InitOS(_patched->Get());
	}

	void TearDown() override
	{
		hld::InitOS(_host.Get());
		BridgeTest::TearDown();
		_patched.reset();
	}

	// A message container with Int32 entries.
	static BaseContainer Msg(Int32 id, std::initializer_list<std::pair<Int32, Int32>> entries = {})
	{
		BaseContainer msg(id);
		for (const auto& [key, value] : entries)
			msg.SetInt32(key, value);
		return msg;
	}

	// The stand-in's log since the last call.
	static std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log = standin::dialogs::Log();
		standin::dialogs::ClearLog();
		return log;
	}

	std::optional<bridgetest::PatchedTable> _patched;
};

} // namespace dialogstest
