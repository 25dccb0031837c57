#include "help.h"

#include "tables.h"

#include <mutex>

namespace standin
{

using ostrid::Int;
using ostrid::Int32;

namespace help
{

namespace
{

struct State
{
	std::mutex mutex;
	std::vector<HelpCall> calls;
};

State& TheState()
{
	static State state;
	return state;
}

void Note(Int entry, Int first, Int second, Int third, Int fourth)
{
	State& state = TheState();
	const std::lock_guard<std::mutex> lock(state.mutex);
	state.calls.push_back({entry, {first, second, third, fourth}});
}

// The host has no help of its own to show: no request is handled.
Int32 HelpFunction(Int first, Int second, Int third, Int fourth)
{
	Note(156, first, second, third, fourth);
	return 0;
}

// A host that keeps the delegates shows the topic and takes every registration.
Int32 ShowHelpTopic(Int first, Int second, Int third, Int fourth)
{
	Note(259, first, second, third, fourth);
	return 1;
}

Int32 RegisterHelpDelegate(Int first, Int delegate, Int third, Int fourth)
{
	Note(260, first, delegate, third, fourth);
	return 1;
}

} // namespace

std::vector<HelpCall> Calls()
{
	State& state = TheState();
	const std::lock_guard<std::mutex> lock(state.mutex);
	return state.calls;
}

void Reset()
{
	State& state = TheState();
	const std::lock_guard<std::mutex> lock(state.mutex);
	state.calls.clear();
}

} // namespace help

void RegisterHelpEntries()
{
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, GeneralFunctions, HelpFunction, help::HelpFunction);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, GeneralFunctions, ShowHelpTopic, help::ShowHelpTopic);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, GeneralFunctions, RegisterHelpDelegate, help::RegisterHelpDelegate);
}

} // namespace standin
