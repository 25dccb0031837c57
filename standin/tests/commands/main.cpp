// A 19000 library that registers menu commands through the command bridge: one without icon, one with its icon loaded
// from res/ (the host keeps a copy), and one whose icon file is missing, which registers nothing. Run by id, the command writes to the
// status bar (a text, a clear, then the general entry after the text's with its id) and into the active document's
// container whether the document it was given is the active one.
#include "hld_basecontainer.h"
#include "hld_command.h"
#include "hld_memory.h"
#include "hld_pmain.h"
#include "hldos_generations.h"

namespace
{

constexpr ostrid::Int32 COMMAND_ID = 1040001;
constexpr ostrid::Int32 ICON_COMMAND_ID = 1040003;
constexpr ostrid::Int32 MISSING_ICON_COMMAND_ID = 1040004;
constexpr ostrid::Int32 GIVEN_IS_ACTIVE = 1;
constexpr ostrid::Int32 RAN = 2;

namespace general = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions;

const ostrid::SourceLocation COMMAND_LOCATION = OSTRID_FRAMEWORK_LOCATION("standin/tests/commands/main.cpp", 21);

class TestCommand : public CommandData
{
public:
	Bool Execute(BaseDocument* document) override
	{
		const ostrid::String text("test command");
		general::SetStatusBarText(&text);
		general::ClearStatusBar();
		general::Entry29(COMMAND_ID, 0, 0);
		BaseDocument* active = general::GetActiveDocument();
		BaseContainer* data = active != nullptr
								  ? ::hld::BaseList2DFunctions::GetDataInstance(reinterpret_cast<BaseList2D*>(active))
								  : nullptr;
		if (data == nullptr)
			return false;
		data->SetInt32(GIVEN_IS_ACTIVE, document == active ? 1 : 0);
		data->SetString(RAN, ostrid::String("ran"));
		return true;
	}
};

CommandData* NewTestCommand()
{
	void* block = hld::memory::AllocClear(static_cast<ostrid::Int>(sizeof(TestCommand)), COMMAND_LOCATION);
	return block != nullptr ? ::new (block) TestCommand : nullptr;
}

} // namespace

ostrid::Bool PluginStart()
{
	if (!RegisterCommand(COMMAND_ID, ostrid::String("Test command"), 0, ostrid::String(), ostrid::String("Runs by id"),
						 NewTestCommand()))
		return false;
	if (!RegisterCommand(ICON_COMMAND_ID, ostrid::String("Icon command"), 0, ostrid::String("command.bmp"),
						 ostrid::String(), NewTestCommand()))
		return false;
	// Not registered, so still the library's own.
	CommandData* orphan = NewTestCommand();
	if (RegisterCommand(MISSING_ICON_COMMAND_ID, ostrid::String("Missing icon"), 0, ostrid::String("absent.bmp"),
						ostrid::String(), orphan))
		return false;
	DestroyBaseData(orphan);
	return true;
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32, void*)
{
	return false;
}
