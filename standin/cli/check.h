// What `hldhost eval --check` reports: the expectations a scene carries, each against what its run gave.
#pragma once

#include "scenefile.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace standin::check
{

struct Verdict
{
	bool passed = false;
	std::string text; // what was checked; on a failure, what was expected and what came
};

// What a run of a scene gave: the record of every step that ran (as `hldhost eval` writes them), the errors it met,
// and the blocks and bytes it left on the host heap.
struct Run
{
	nlohmann::ordered_json steps = nlohmann::ordered_json::array();
	std::vector<std::string> errors;
	long long leakedBlocks = 0;
	long long leakedBytes = 0;
};

// A verdict per check of every step expectation, then the errors (each expected one met, no other) and the leaks
// (none), which every scene is checked for.
std::vector<Verdict> Check(const std::vector<scenefile::Expectation>& expectations, const Run& run);

// One verdict to a line, and a closing count.
std::string Report(const std::vector<Verdict>& verdicts);

} // namespace standin::check
