// A 19000 library that registers one menu command through the command bridge. Run by id, the command writes to the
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

} // namespace

ostrid::Bool PluginStart()
{
	void* block = hld::memory::AllocClear(static_cast<ostrid::Int>(sizeof(TestCommand)), COMMAND_LOCATION);
	CommandData* command = block != nullptr ? ::new (block) TestCommand : nullptr;
	return RegisterCommand(COMMAND_ID, ostrid::String("Test command"), 0, ostrid::String(),
						   ostrid::String("Runs by id"), command);
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32, void*)
{
	return false;
}
