// The host's help: its own help function (general entry 156 of the 15000 and 17000 tables), which a library may
// replace in its own table with a dispatcher of its help delegates, and the native help-topic and delegate
// registration entries (259 and 260) of the hosts that keep the delegates themselves. The calls are recorded.
#pragma once

#include "ostrid/apibase.h"

#include <array>
#include <vector>

namespace standin::help
{

struct HelpCall
{
	ostrid::Int entry; // 156, 259 or 260
	std::array<ostrid::Int, 4> words;

	bool operator==(const HelpCall&) const = default;
};

// Every call of the three entries so far, in order.
std::vector<HelpCall> Calls();

// Forgets the calls.
void Reset();

} // namespace standin::help
