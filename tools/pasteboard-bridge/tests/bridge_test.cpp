// The core over a recording pasteboard, an output buffer and a scripted application: what each command line calls,
// in order, what it writes and the status it returns.
#include "bridge.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pasteboard_bridge
{
namespace
{

// Records each call as a string so a case can compare the exact sequence; held is returned as it
// is, and the two flags turn reads or writes into failures.
struct RecordingPasteboard final : Pasteboard
{
	std::optional<std::string> held;
	bool readFails = false;
	bool writeFails = false;
	std::vector<std::string> calls;

	StringLookup StringForType(std::string_view type) override
	{
		// The lookup is recorded before the failure check, so a failed read still shows one call.
		calls.push_back("string for " + std::string(type));
		if (readFails)
			return {std::nullopt, "unreadable"};
		return {held, std::nullopt};
	}
	void ClearContents() override { calls.push_back("clear"); }
	void DeclareTypes(std::span<const std::string_view> types, const void* owner) override
	{
		std::string call = "declare";
		for (std::string_view type : types)
			call += " " + std::string(type);
		// The owner is recorded only as present or absent, which lets the cases confirm that Copy
		// passes none.
		calls.push_back(call + (owner ? " with owner" : " without owner"));
	}
	Failure SetString(std::string_view text, std::string_view type) override
	{
		calls.push_back("set \"" + std::string(text) + "\" for " + std::string(type));
		if (writeFails)
			return "unwritable";
		return std::nullopt;
	}
};

// Collects standard output in written and each report on its own; with fails set, nothing is
// appended and Write reports no room.
struct BufferOutput final : Output
{
	std::string written;
	bool fails = false;
	std::vector<std::string> reports;

	Failure Write(std::string_view bytes) override
	{
		if (fails)
			return "no room";
		written += bytes;
		return std::nullopt;
	}
	void Report(std::string_view line) override { reports.emplace_back(line); }
};

// Returns 7, a status that no other path of RunBridge gives, so a case that sees 7 knows the
// application's status passed through unchanged.
struct ScriptedApplication final : Application
{
	std::vector<std::string> runs;
	int Run(int argc, char** argv) override
	{
		// Records the argument count and the program name, so a case can check that the
		// application got the full list.
		runs.push_back(std::to_string(argc) + " " + argv[0]);
		return 7;
	}
};

// At most one fault per case; each one sets one of the three failure flags in the test body.
enum Fault
{
	none,
	readFails,
	writeFails,
	outputFails,
};

struct Case
{
	const char* name;
	std::vector<std::string> arguments; // after the program's name
	// What the pasteboard holds; std::nullopt means no string, which differs from an empty one.
	std::optional<std::string> held;
	Fault fault;
	// The expected pasteboard calls in order; empty for every case that must leave the pasteboard
	// untouched.
	std::vector<std::string> calls;
	std::string written;
	int status;
	std::vector<std::string> reports; // the beginning of each line on standard error
	bool runsApplication = false;
};

// Names the case in test listings, rather than its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.name;
}

const std::string lookup = "string for com.adobe.illustrator.aicb";
const std::string declare = "declare com.adobe.illustrator.aicb without owner";
// A prefix only, since reports are compared by their beginning.
const std::string notUtf8 = "pasteboard-bridge: the text to copy is not UTF-8";

// Among these, paste_nothing_to_unwritable_output ends with 0 because Write is never reached, each
// copy that fails its checks expects no calls, and other_case, double_dash, no_dash, longer_mode
// and empty_argument show that only an exact mode acts.
const Case cases[] = {
	{"paste_empty", {"-paste"}, std::nullopt, none, {lookup}, "", 0, {}},
	{"paste_text", {"-paste"}, "grüße ✓\n", none, {lookup}, "grüße ✓\n", 0, {}},
	{"paste_empty_string", {"-paste"}, "", none, {lookup}, "", 0, {}},
	{"paste_extra_arguments", {"-paste", "-copy", "x"}, "kept", none, {lookup}, "kept", 0, {}},
	{"paste_unreadable", {"-paste"}, "kept", readFails, {lookup}, "", 1, {"pasteboard-bridge: unreadable"}},
	{"paste_unwritable_output", {"-paste"}, "kept", outputFails, {lookup}, "", 1, {"pasteboard-bridge: no room"}},
	{"paste_nothing_to_unwritable_output", {"-paste"}, std::nullopt, outputFails, {lookup}, "", 0, {}},
	{"copy_empty",
	 {"-copy", ""},
	 "old",
	 none,
	 {"clear", declare, "set \"\" for com.adobe.illustrator.aicb"},
	 "",
	 0,
	 {}},
	{"copy_text",
	 {"-copy", "grüße ✓"},
	 "old",
	 none,
	 {"clear", declare, "set \"grüße ✓\" for com.adobe.illustrator.aicb"},
	 "",
	 0,
	 {}},
	{"copy_extra_arguments",
	 {"-copy", "a", "b", "c"},
	 "old",
	 none,
	 {"clear", declare, "set \"a\" for com.adobe.illustrator.aicb"},
	 "",
	 0,
	 {}},
	{"copy_unwritable",
	 {"-copy", "a"},
	 "old",
	 writeFails,
	 {"clear", declare, "set \"a\" for com.adobe.illustrator.aicb"},
	 "",
	 1,
	 {"pasteboard-bridge: unwritable"}},
	{"copy_without_text", {"-copy"}, "old", none, {}, "", 2, {"pasteboard-bridge: usage: "}},
	{"copy_invalid_byte", {"-copy", "\xff"}, "old", none, {}, "", 1, {notUtf8}},
	{"copy_overlong", {"-copy", "\xc0\xaf"}, "old", none, {}, "", 1, {notUtf8}},
	{"copy_surrogate", {"-copy", "\xed\xa0\x80"}, "old", none, {}, "", 1, {notUtf8}},
	{"copy_cut_short", {"-copy", "ok \xe2\x9c"}, "old", none, {}, "", 1, {notUtf8}},
	{"other_case", {"-Paste"}, "old", none, {}, "", 0, {}},
	{"double_dash", {"--paste"}, "old", none, {}, "", 0, {}},
	{"no_dash", {"paste"}, "old", none, {}, "", 0, {}},
	{"longer_mode", {"-copyx", "a"}, "old", none, {}, "", 0, {}},
	{"empty_argument", {""}, "old", none, {}, "", 0, {}},
	{"no_argument", {}, "old", none, {}, "", 7, {}, true},
};

class BridgeTest : public testing::TestWithParam<Case>
{
};

TEST_P(BridgeTest, CallsWritesAndReturns)
{
	const Case& c = GetParam();
	RecordingPasteboard pasteboard;
	pasteboard.held = c.held;
	pasteboard.readFails = c.fault == readFails;
	pasteboard.writeFails = c.fault == writeFails;
	BufferOutput output;
	output.fails = c.fault == outputFails;
	ScriptedApplication application;

	// Every string is inserted before any pointer is taken, so the char* pointers below stay valid
	// while storage lives.
	std::vector<std::string> storage = {"pasteboard-bridge"};
	storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
	std::vector<char*> arguments;
	for (std::string& argument : storage)
		arguments.push_back(argument.data());

	// The vector converts to the span RunBridge takes; arguments[0] is the program name, as in
	// main.
	EXPECT_EQ(RunBridge(arguments, pasteboard, output, application), c.status);
	EXPECT_EQ(pasteboard.calls, c.calls);
	EXPECT_EQ(output.written, c.written);
	// ASSERT stops the test here, before the loop could index past the shorter list.
	ASSERT_EQ(output.reports.size(), c.reports.size());
	for (size_t i = 0; i < c.reports.size(); ++i)
		EXPECT_TRUE(output.reports[i].starts_with(c.reports[i])) << output.reports[i];
	// Only the no_argument case expects a run, with argc 1 and the program name.
	EXPECT_EQ(application.runs,
			  c.runsApplication ? std::vector<std::string>{"1 pasteboard-bridge"} : std::vector<std::string>{});
}

// The name generator makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(CommandLines, BridgeTest, testing::ValuesIn(cases),
						 [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Utf8Test, AcceptsWellFormedAndRejectsTheRest)
{
	// Byte strings with the verdict IsUtf8 must give; several sit on the edges of the narrowed
	// second-byte ranges.
	const struct
	{
		// A string_view, so the case with an embedded NUL keeps all three bytes.
		std::string_view bytes;
		bool utf8;
	} cases[] = {
		{"", true},
		{std::string_view("a\0b", 3), true},
		{"\x7f", true},
		{"\xc2\x80", true},			 // U+0080, the first two-byte character
		{"\xc1\xbf", false},		 // overlong U+007F
		{"\xe0\xa0\x80", true},		 // U+0800
		{"\xe0\x9f\xbf", false},	 // overlong U+07FF
		{"\xed\x9f\xbf", true},		 // U+D7FF, below the surrogates
		{"\xed\xbf\xbf", false},	 // a low surrogate
		{"\xef\xbf\xbf", true},		 // U+FFFF
		{"\xf0\x90\x80\x80", true},	 // U+10000
		{"\xf0\x8f\xbf\xbf", false}, // overlong U+FFFF
		{"\xf4\x8f\xbf\xbf", true},	 // U+10FFFF
		{"\xf4\x90\x80\x80", false}, // above U+10FFFF
		{"\xf5\x80\x80\x80", false},
		{"\x80", false},				 // a continuation without a lead
		{"\xe2\x9c\x93\xe2\x9c", false}, // the last character cut short
		{"\xe2\x28\x93", false},		 // a lead followed by ASCII
		{"\xf0\x9f\x98\x80", true},
	};
	for (const auto& c : cases)
		EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << testing::PrintToString(std::string(c.bytes));
}

} // namespace
} // namespace pasteboard_bridge
