// The dialogs' message dispatch: which method each host message reaches and what goes back, for plain, modal and
// sub-dialogs and through the callback the host calls; the core-message and info-message helpers.
#include "dialogstest.h"

namespace
{

using namespace dialogstest;
using namespace hld::dialog;
using ostrid::Int32;

// One message the case hands to the dialog: the host id, the Int32 entries put into the message,
// and the value Message must return for it.
struct Step
{
	Int32 id;
	std::vector<std::pair<Int32, Int32>> entries;
	// Compared with Message's return value only; the result container each step fills is not
	// checked.
	Int32 answer;
};

// A named run of steps against one new dialog, with every call the dialog must record across all
// the steps, in order.
struct DispatchCase
{
	const char* name;
	// Copied into the dialog before the first step. The defaults from Answers are true for layout,
	// values and core messages, and false for commands and the close query.
	Answers answers;
	std::vector<Step> steps;
	// The whole of g_calls after the last step, so count and order both matter. It includes the
	// "notice" lines written by the patched interaction entry.
	std::vector<std::string> calls;
};

// Each case gets a new Recorded<Dialog>, so state such as whether the layout was built never
// carries from one case into the next.
template <typename Dialog>
void ExpectDispatch(const std::vector<DispatchCase>& cases)
{
	for (const DispatchCase& c : cases)
	{
		Recorded<Dialog> dialog;
		dialog.answers = c.answers;
		// Cleared after the dialog is built and before the first step, which also drops whatever
		// earlier cases left behind.
		g_calls.clear();
		for (const Step& step : c.steps)
		{
			// Built by hand the way Msg builds it; Msg is a member of the fixture and cannot be
			// reached from this free function.
			BaseContainer msg(step.id);
			for (const auto& [key, value] : step.entries)
				msg.SetInt32(key, value);
			BaseContainer result;
			// A failure names the case and the message id, so a wrong step can be found in a
			// multi-step case.
			EXPECT_EQ(dialog.Message(msg, result), step.answer) << c.name << ": message " << step.id;
		}
		EXPECT_EQ(g_calls, c.calls) << c.name;
	}
}

// The ids the dispatch and the stand-in share, against the host's numbers: the first letter in the top byte.
TEST(DialogIdsTest, TheMessageIdsAreTheHostsNumbers)
{
	// The name is printed on failure, the id is the constant under test, and the number is its
	// expected value.
	struct Case
	{
		const char* name;
		Int32 id;
		ostrid::UInt32 number;
	};
	const Case cases[] = {
		{"MciM", MSG_CORE, 0x4d63694d},
		{"sync", MSG_SYNC, 0x73796e63},
		{"bACT", MSG_COMMAND, 0x62414354},
		{"bINI", MSG_INIT, 0x62494e49},
		{"bVIN", MSG_INITVALUES, 0x6256494e},
		{"chkc", MSG_CHECKCLOSE, 0x63686b63},
		{"askc", MSG_ASKCLOSE, 0x61736b63},
		{"dsty", MSG_DESTROY, 0x64737479},
		{"inta", MSG_INTERACTIONSTART, 0x696e7461},
		{"cinf", MSG_INFO, 0x63696e66},
		{"MciI", CORE_ID, 0x4d636949},
		{"Mci1", CORE_FLAGS, 0x4d636931},
		{"Muid", CORE_UNIQUE_ID, 0x4d756964},
		{"meid", ELEMENT_ID, 0x6d656964},
		{"sdk8", CUSTOMGUI_TYPE, 0x73646b38},
		{"timer", MSG_TIMER, 10020},
	};
	// Compared as unsigned 32-bit values so that each constant matches the unsigned number listed
	// beside it.
	for (const Case& c : cases)
		EXPECT_EQ(ostrid::UInt32(c.id), c.number) << c.name;
}

using DispatchTest = DialogTest;

TEST_F(DispatchTest, PlainDialogsTurnMessagesIntoTheirMethods)
{
	// This flips every answer except fillValues, so each expected return shows whether dispatch
	// hands the method's answer back. For example, the "core message" step returns 0 because
	// coreMessage is false, and the "command" step returns 1 because command is true.
	Answers refusing;
	refusing.buildLayout = false;
	refusing.coreMessage = false;
	refusing.command = true;
	refusing.queryClose = true;
	// Traced from the cases: a sync without CORE_ID reaches HandleCoreMessage with 0. A second
	// MSG_INIT returns 1 without calling BuildLayout again, even when the first build answered 0.
	// MSG_INITVALUES returns 1 but skips FillValues until a layout exists. MSG_DESTROY resets that
	// state, so the next init builds again. The interaction start calls the patched notice with 1
	// 1 1 and returns 0. A plain dialog answers the close question with 0 and never asks
	// QueryClose.
	ExpectDispatch<GeDialog>({
		{"timer", {}, {{MSG_TIMER, {}, 1}}, {"HandleTimer"}},
		{"core message", refusing, {{MSG_CORE, {{CORE_ID, 7}}, 0}}, {"HandleCoreMessage 7"}},
		{"sync without a core id", {}, {{MSG_SYNC, {}, 1}}, {"HandleCoreMessage 0"}},
		{"command", refusing, {{MSG_COMMAND, {{ELEMENT_ID, 1000}}, 1}}, {"HandleCommand 1000"}},
		{"the layout once",
		 {},
		 {{MSG_INIT, {}, 1}, {MSG_INIT, {}, 1}, {MSG_INITVALUES, {}, 1}},
		 {"BuildLayout", "FillValues"}},
		{"a failed layout still counts as built", refusing, {{MSG_INIT, {}, 0}, {MSG_INIT, {}, 1}}, {"BuildLayout"}},
		{"values before the layout", {}, {{MSG_INITVALUES, {}, 1}}, {}},
		{"destroyed windows build again",
		 {},
		 {{MSG_INIT, {}, 1}, {MSG_DESTROY, {}, 0}, {MSG_INITVALUES, {}, 1}, {MSG_INIT, {}, 1}},
		 {"BuildLayout", "WindowDestroyed", "BuildLayout"}},
		{"close check", refusing, {{MSG_CHECKCLOSE, {}, 1}}, {"QueryClose"}},
		{"interaction start", {}, {{MSG_INTERACTIONSTART, {}, 0}}, {"notice 1 1 1"}},
		{"close question is not a plain dialog's", refusing, {{MSG_ASKCLOSE, {}, 0}}, {}},
		{"unknown", {}, {{12345, {}, 0}}, {}},
	});
}

TEST_F(DispatchTest, SubDialogsAskTheirCloseQuestionOnlyWhileClosingIsAllowed)
{
	// With QueryClose answering true, the sub-dialog returns that true for the close question, as
	// the first case expects.
	Answers keepOpen;
	keepOpen.queryClose = true;
	ExpectDispatch<SubDialog>({
		{"close question", keepOpen, {{MSG_ASKCLOSE, {}, 1}}, {"QueryClose"}},
		{"others as any dialog",
		 {},
		 {{MSG_INIT, {}, 1}, {MSG_INTERACTIONSTART, {}, 0}},
		 {"BuildLayout", "notice 1 1 1"}},
	});

	// The close check asks the host (layout command 32), which asks the dialog: an open window is needed.
	Recorded<SubDialog> dialog;
	// Opened as an asynchronous window so the check below can go out to the host and come back.
	ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
	TakeLog();
	g_calls.clear();
	BaseContainer result;
	dialog.answers.queryClose = true;
	// QueryClose answers true when the host asks, so the host reports "askc -> 1" and the check
	// returns 0.
	EXPECT_EQ(dialog.Message(Msg(MSG_CHECKCLOSE), result), 0);
	dialog.answers.queryClose = false;
	// With QueryClose false, the host logs "askc -> 0" and the check returns 1: closing is
	// granted.
	EXPECT_EQ(dialog.Message(Msg(MSG_CHECKCLOSE), result), 1);
	// Closing was granted: the next close question is answered without asking.
	EXPECT_EQ(dialog.Message(Msg(MSG_ASKCLOSE), result), 0);
	// Two calls, not three: the close question after the grant is answered without reaching
	// QueryClose.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"QueryClose", "QueryClose"}));
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"askc -> 1", "askc -> 0"}));
}

TEST_F(DispatchTest, ModalDialogsCloseOnOkUnlessACheckFailedAndAlwaysOnCancel)
{
	struct Case
	{
		const char* name;
		Int32 command;
		bool failCheck;
		bool result;
		std::vector<std::string> log;
	};
	const Case cases[] = {
		{"OK", 1, false, true, {"askc -> 0", "dsty -> 0"}},
		{"OK after a failed check", 1, true, false, {"range error 5 0 10 format 5"}},
		{"cancel after a failed check", 2, true, false, {"range error 5 0 10 format 5", "askc -> 0", "dsty -> 0"}},
		{"another command", 1000, false, false, {}},
	};
	for (const Case& c : cases)
	{
		class Checking : public Recorded<GeModalDialog>
		{
		public:
			bool failCheck = false;
			Bool HandleCommand(Int32 id, const BaseContainer& msg) override
			{
				if (failCheck)
					CheckRangeInt32(1000, CHECKVALUERANGE_BETWEENOREQUAL, 11, 0, 10);
				// Still records the call and returns answers.command, which is set to true below,
				// so every case's Message returns 1.
				return Recorded<GeModalDialog>::HandleCommand(id, msg);
			}
		} dialog;
		dialog.failCheck = c.failCheck;
		dialog.answers.command = true;
		// Calls the base Open for an asynchronous window, so the test sends the messages itself
		// instead of running the modal loop.
		ASSERT_TRUE(dialog.GeDialog::Open(DLG_TYPE_ASYNC, 0)) << c.name;
		TakeLog();
		BaseContainer result;
		EXPECT_EQ(dialog.Message(Msg(MSG_COMMAND, {{ELEMENT_ID, c.command}}), result), 1) << c.name;
		// Only an unchecked OK sets the result; cancel and other ids leave it false.
		EXPECT_EQ(dialog.GetResult(), c.result) << c.name;
		// The host's close asks the dialog, which answers from its result.
		EXPECT_EQ(TakeLog(), c.log) << c.name;
	}
}

TEST_F(DispatchTest, ModalDialogsAnswerCloseMessagesFromTheirResult)
{
	Answers keepOpen;
	keepOpen.queryClose = true;
	// Before any result is set, a modal dialog answers both close messages with 0 without asking
	// QueryClose. It also never sends the interaction notice, while init and timer messages behave
	// as in a plain dialog.
	ExpectDispatch<GeModalDialog>({
		{"close question before OK", keepOpen, {{MSG_ASKCLOSE, {}, 0}}, {}},
		{"close check before OK", keepOpen, {{MSG_CHECKCLOSE, {}, 0}}, {}},
		{"no interaction notice", {}, {{MSG_INTERACTIONSTART, {}, 0}}, {}},
		{"others as any dialog", {}, {{MSG_INIT, {}, 1}, {MSG_TIMER, {}, 1}}, {"BuildLayout", "HandleTimer"}},
	});

	// With the result set, the close question reaches QueryClose, and the close check clears the result when the
	// host grants the close.
	Recorded<GeModalDialog> dialog;
	ASSERT_TRUE(dialog.GeDialog::Open(DLG_TYPE_ASYNC, 0));
	// Close(true) sets the result and answers true; the cleared g_calls below then holds only what
	// the next message causes.
	EXPECT_TRUE(dialog.Close(true));
	g_calls.clear();
	BaseContainer result;
	dialog.answers.queryClose = true;
	// Now the close question reaches QueryClose, and its true answer comes back as 1.
	EXPECT_EQ(dialog.Message(Msg(MSG_ASKCLOSE), result), 1);
	EXPECT_EQ(g_calls, (std::vector<std::string>{"QueryClose"}));
}

// A dialog that answers info messages through the result container.
class Informing : public GeDialog
{
public:
	// Answers MSG_INFO by filling the result and returning 5, a value Message otherwise has no
	// reason to give. This lets the callback test tell that both the return value and the filled
	// result came back. All other messages go to GeDialog.
	Int32 Message(const BaseContainer& msg, BaseContainer& result) override
	{
		if (msg.GetId() == MSG_INFO)
		{
			FillInfoMessage(msg, result, ostrid::String("shown"));
			return 5;
		}
		return GeDialog::Message(msg, result);
	}
};

TEST_F(DispatchTest, TheCallbackFindsTheDialogAndHandsAFilledResultBack)
{
	Recorded<GeDialog> recorded;
	Informing informing;
	const BaseContainer init = Msg(MSG_INIT);
	const BaseContainer info = Msg(MSG_INFO);
	int notADialog = 0;

	// The window handle leads the callback to the dialog. With no user area, MSG_INIT reaches
	// BuildLayout, and its answer of 1 is returned.
	EXPECT_EQ(GeDialogMessageCallback(recorded.Get(), nullptr, &init), 1);
	EXPECT_EQ(g_calls, (std::vector<std::string>{"BuildLayout"}));
	// A window the host knows no object of, and a user area the host does not know, answer 0.
	g_calls.clear();
	// The address of a local int is a window with no dialog behind it, so the callback returns 0.
	EXPECT_EQ(GeDialogMessageCallback(&notADialog, nullptr, &init), 0);
	// A known window paired with an unknown user area also returns 0, and neither call reaches the
	// dialog, as the empty g_calls shows.
	EXPECT_EQ(GeDialogMessageCallback(recorded.Get(), &notADialog, &init), 0);
	EXPECT_TRUE(g_calls.empty());
	// An untouched result stays with the dialog; a filled one goes to the host.
	EXPECT_TRUE(TakeLog().empty());
	EXPECT_EQ(GeDialogMessageCallback(informing.Get(), nullptr, &info), 5);
	// The filled result reaches the host with its id and the text at entry 10.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"result cinf 10=\"shown\""}));
}

TEST_F(DispatchTest, AUserAreaNeedsAnElementOfTheWindow)
{
	GeDialog dialog;
	int area = 0;
	EXPECT_EQ(hld::DialogFunctions::AttachUserArea(dialog.Get(), 1000, &area, 3, nullptr), nullptr);
	EXPECT_EQ(TakeLog(), std::vector<std::string>{"user area for #1000 flags 3: no such element"});
}

TEST_F(DispatchTest, InfoMessagesKeepATextTheyCarry)
{
	struct Case
	{
		const char* name;
		bool hasInfo;
		Int32 infoId;
		const char* carried;
		Int32 resultId;
		const char* text;
	};
	// The cases show the rule. The result takes the info container's id unless that id is 0 or -1,
	// in which case it keeps MSG_INFO. It takes the text at entry 10 if the info container carries
	// one, otherwise the given text.
	const Case cases[] = {
		{"no info container", false, 0, nullptr, MSG_INFO, "given"},
		{"info without an id", true, 0, nullptr, MSG_INFO, "given"},
		{"info of id -1", true, -1, nullptr, MSG_INFO, "given"},
		{"info with an id", true, 77, nullptr, 77, "given"},
		{"info with a text", true, 77, "carried", 77, "carried"},
	};
	for (const Case& c : cases)
	{
		BaseContainer msg(MSG_INFO);
		if (c.hasInfo)
		{
			BaseContainer info(c.infoId);
			if (c.carried != nullptr)
				info.SetString(10, ostrid::String(c.carried));
			// The info container is stored under the key MSG_INFO inside a message that also has
			// the id MSG_INFO.
			msg.SetContainer(MSG_INFO, info);
		}
		BaseContainer result;
		// A static call: no dialog or window is involved.
		GeDialog::FillInfoMessage(msg, result, ostrid::String("given"));
		EXPECT_EQ(result.GetId(), c.resultId) << c.name;
		EXPECT_EQ(bridgetest::Text(result.GetString(10)), c.text) << c.name;
	}
}

TEST_F(DispatchTest, CoreMessagesPassOncePerDistinctId)
{
	struct Case
	{
		const char* name;
		Int32 unique;
		Int32 coreId;
		Int32 flags;
		Int32 stored;
		bool passes;
		Int32 storedAfter;
	};
	// The cases show the rule. A unique id of 0 always passes and stores nothing. A unique id
	// equal to the stored one is blocked. A new one passes and replaces it: 4 replaces 9. A
	// message whose flags hold the bit of value 8 and whose core id equals its unique id is
	// blocked without storing. Flags 7 lack that bit, and core id 5 differs from 4, so both of
	// those pass.
	const Case cases[] = {
		{"no unique id", 0, 0, 0, 9, true, 9},
		{"a new id", 4, 0, 0, 9, true, 4},
		{"the id seen last", 9, 0, 0, 9, false, 9},
		{"repeating its core id", 4, 4, 8, 9, false, 9},
		{"its core id without the repeat bit", 4, 4, 7, 9, true, 4},
		{"the repeat bit for another core id", 4, 5, 8, 9, true, 4},
	};
	GeDialog dialog;
	for (const Case& c : cases)
	{
		const BaseContainer msg =
			Msg(MSG_CORE, {{CORE_UNIQUE_ID, c.unique}, {CORE_ID, c.coreId}, {CORE_FLAGS, c.flags}});
		// A fresh copy of each case's starting value, so the cases do not depend on one another.
		Int32 stored = c.stored;
		EXPECT_EQ(dialog.CheckCoreMessage(msg, &stored), c.passes) << c.name;
		EXPECT_EQ(stored, c.storedAfter) << c.name;
	}
	// Without storage of its own the dialog remembers the id itself.
	const BaseContainer msg = Msg(MSG_CORE, {{CORE_UNIQUE_ID, 3}});
	EXPECT_TRUE(dialog.CheckCoreMessage(msg));
	// Repeating unique id 3 is now blocked, because the dialog kept the 3 from the first call.
	EXPECT_FALSE(dialog.CheckCoreMessage(msg));
}

} // namespace
