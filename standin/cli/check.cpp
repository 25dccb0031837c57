#include "check.h"

#include "clonegenerators.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace standin::check
{

using nlohmann::json;
using nlohmann::ordered_json;
using scenefile::Expectation;

namespace
{

// Numbers match within the tolerance (two whole numbers exactly), lists item by item, anything else when equal.
bool Matches(const json& expected, const ordered_json& came, double tolerance)
{
	if (expected.is_number() && came.is_number())
	{
		if (expected.is_number_integer() && came.is_number_integer())
			return expected.get<long long>() == came.get<long long>();
		return std::fabs(expected.get<double>() - came.get<double>()) <= tolerance;
	}
	if (expected.is_array() && came.is_array())
	{
		if (expected.size() != came.size())
			return false;
		for (size_t i = 0; i < expected.size(); ++i)
			if (!Matches(expected[i], came[i], tolerance))
				return false;
		return true;
	}
	// Objects hold the same keys, in any order, each with a matching value.
	if (expected.is_object() && came.is_object())
	{
		if (expected.size() != came.size())
			return false;
		for (const auto& [key, value] : expected.items())
			if (!came.contains(key) || !Matches(value, came[key], tolerance))
				return false;
		return true;
	}
	return expected.dump() == came.dump();
}

// A value as the output writes it, cut short when it would not fit on a line.
std::string Shown(const ordered_json& value)
{
	std::string text = value.dump();
	constexpr size_t LONGEST = 160;
	return text.size() > LONGEST ? text.substr(0, LONGEST) + "..." : text;
}

// Where a list differs: its length, or its first item that does not match.
std::string Difference(const json& expected, const ordered_json& came, double tolerance)
{
	if (expected.is_array() && came.is_array())
	{
		if (expected.size() != came.size())
			return "expected " + std::to_string(expected.size()) + " items, came " + std::to_string(came.size())
				   + ": " + Shown(came);
		for (size_t i = 0; i < expected.size(); ++i)
			if (!Matches(expected[i], came[i], tolerance))
				return "item " + std::to_string(i) + ": expected " + Shown(expected[i]) + ", came " + Shown(came[i]);
	}
	return "expected " + Shown(expected) + ", came " + (came.is_null() && !expected.is_null() ? "none" : Shown(came));
}

// A verdict on a value compared whole: what was checked, then the value or, on a failure, how it differs.
Verdict Whole(const std::string& what, const json& expected, const ordered_json& came)
{
	const bool passed = Matches(expected, came, 0);
	return {passed, what + ": " + (passed ? Shown(came) : Difference(expected, came, 0))};
}

// The value a check compares: the entry's cache, its point selections (empty when they select nothing), its n-gons
// (empty when it has none), its geometry's type (null when there is none), or a field of its geometry.
ordered_json Came(const ordered_json& entry, const std::string& key)
{
	if (key == "cache" || key == "effectors" || key == "count")
		return entry.value(key, ordered_json());
	// A clone generator's clones: the offsets of their matrices or the whole matrices, their colours, their weights.
	static const std::map<std::string, ostrid::Int32> CLONE_ARRAYS = {{"offsets", clones::ARRAY_MATRIX},
																	  {"matrices", clones::ARRAY_MATRIX},
																	  {"colours", clones::ARRAY_COLOUR},
																	  {"weights", clones::ARRAY_WEIGHT}};
	if (auto array = CLONE_ARRAYS.find(key); array != CLONE_ARRAYS.end())
	{
		for (const ordered_json& candidate : entry.value("arrays", ordered_json::array()))
			if (candidate["id"] == array->second && candidate.contains("values"))
			{
				if (key != "offsets")
					return candidate["values"];
				ordered_json offsets = ordered_json::array();
				for (const ordered_json& matrix : candidate["values"])
					offsets.push_back(matrix[0]);
				return offsets;
			}
		return ordered_json();
	}
	if (key == "pointSelection" || key == "secondPointSelection")
		return entry.value(key, ordered_json::array());
	if (key == "ngons")
		return entry.value(key, ordered_json::array());
	const ordered_json& geometry = entry["geometry"];
	if (key == "geometry")
		return geometry.is_object() ? geometry["type"] : geometry;
	return geometry.is_object() && geometry.contains(key) ? geometry[key] : ordered_json();
}

// A group of points as an expectation names it: by its view colour when it has one, else by its pen.
ordered_json PointGroup(const ordered_json& group)
{
	ordered_json named = group;
	if (named.contains("viewColour"))
		named.erase("pen");
	return named;
}

void CheckPass(const Expectation& expectation, const std::string& subject, const ordered_json& record,
			   std::vector<Verdict>* verdicts)
{
	if (!record.contains("draw"))
	{
		verdicts->push_back({false, subject + ": step " + std::to_string(expectation.step) + " is not a draw step"});
		return;
	}
	const ordered_json* pass = nullptr;
	for (const ordered_json& candidate : record["passes"])
		if (pass == nullptr && candidate["pass"] == expectation.pass)
			pass = &candidate;
	if (pass == nullptr)
	{
		verdicts->push_back({false, subject + ": the step drew no such pass"});
		return;
	}
	if (expectation.checks.empty())
		verdicts->push_back({true, subject + ": present"});
	for (const auto& [key, expected] : expectation.checks)
	{
		ordered_json came = (*pass)[key];
		if (key == "points")
			for (ordered_json& group : came)
				group = PointGroup(group);
		verdicts->push_back(Whole(subject + " " + key, expected, came));
	}
}

// Each key of the step's record, as a whole; a key the record lacks came as none.
void CheckRecord(const Expectation& expectation, const std::string& subject, const ordered_json& record,
				 std::vector<Verdict>* verdicts)
{
	for (const auto& [key, expected] : expectation.checks)
		verdicts->push_back(Whole(subject + " " + key, expected, record.contains(key) ? record[key] : ordered_json()));
}

void CheckStep(const Expectation& expectation, const Run& run, std::vector<Verdict>* verdicts)
{
	const std::string step = "step " + std::to_string(expectation.step);
	std::string subject = step;
	if (!expectation.pass.empty())
		subject += " pass " + expectation.pass;
	else if (expectation.record)
		subject += " record";
	else if (expectation.objects.is_null())
		subject += " \"" + expectation.object + "\"" + (expectation.role.empty() ? "" : " (" + expectation.role + ")");
	const size_t index = static_cast<size_t>(expectation.step) - 1;
	if (index >= run.steps.size())
	{
		verdicts->push_back({false, subject + ": the run ended before " + step});
		return;
	}
	const ordered_json& record = run.steps[index];
	if (expectation.record)
	{
		CheckRecord(expectation, subject, record, verdicts);
		return;
	}
	if (!expectation.pass.empty())
	{
		CheckPass(expectation, subject, record, verdicts);
		return;
	}
	if (!record.contains("evaluate"))
	{
		verdicts->push_back({false, subject + ": " + step + " is not an evaluation"});
		return;
	}
	const ordered_json& evaluation = record["evaluate"];
	if (!expectation.objects.is_null())
	{
		ordered_json names = ordered_json::array();
		for (const ordered_json& entry : evaluation)
			names.push_back(entry["name"]);
		verdicts->push_back(Whole(subject + " objects", expectation.objects, names));
		return;
	}
	const ordered_json* entry = nullptr;
	for (const ordered_json& candidate : evaluation)
		if (entry == nullptr && candidate["name"] == expectation.object
			&& (expectation.role.empty() || candidate["role"] == expectation.role))
			entry = &candidate;
	if (entry == nullptr)
	{
		verdicts->push_back({false, subject + ": no such entry in the evaluation"});
		return;
	}
	if (expectation.checks.empty())
		verdicts->push_back({true, subject + ": present"});
	for (const auto& [key, expected] : expectation.checks)
	{
		const ordered_json came = Came(*entry, key);
		const bool passed = Matches(expected, came, expectation.tolerance);
		std::string text = subject + " " + key + ": ";
		if (!passed)
			text += Difference(expected, came, expectation.tolerance);
		else if (expected.is_array())
			text += std::to_string(expected.size()) + " as expected";
		else
			text += Shown(came);
		if (key == "points" || key == "uvw" || key == "offsets" || key == "matrices" || key == "colours"
			|| key == "weights")
			text += " (tolerance " + ordered_json(expectation.tolerance).dump() + ")";
		verdicts->push_back({passed, std::move(text)});
	}
}

bool Contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

// Each expected error must be among the run's errors, and every error the run met must be an expected one.
void CheckErrors(const std::vector<Expectation>& expectations, const Run& run, std::vector<Verdict>* verdicts)
{
	std::vector<std::string> expected;
	for (const Expectation& expectation : expectations)
		if (expectation.step == 0)
			expected.push_back(expectation.error);
	std::string came = "none";
	for (size_t i = 0; i < run.errors.size(); ++i)
		came = (i == 0 ? "" : came + "; ") + ordered_json(run.errors[i]).dump();
	bool allMet = true;
	for (const std::string& text : expected)
	{
		const bool met = std::any_of(run.errors.begin(), run.errors.end(),
									 [&](const std::string& error) { return Contains(error, text); });
		allMet = allMet && met;
		const std::string shown = ordered_json(text).dump();
		verdicts->push_back({met, "error: " + (met ? shown : "expected " + shown + ", came " + came)});
	}
	// When an expected error was missed, what came is shown beside it already.
	for (const std::string& error : run.errors)
		if (allMet && std::none_of(expected.begin(), expected.end(),
								   [&](const std::string& text) { return Contains(error, text); }))
			verdicts->push_back({false, "error: came " + ordered_json(error).dump()});
	if (expected.empty() && run.errors.empty())
		verdicts->push_back({true, "ran to the end"});
}

} // namespace

std::vector<Verdict> Check(const std::vector<Expectation>& expectations, const Run& run)
{
	std::vector<Verdict> verdicts;
	for (const Expectation& expectation : expectations)
		if (expectation.step != 0)
			CheckStep(expectation, run, &verdicts);
	CheckErrors(expectations, run, &verdicts);
	const bool clean = run.leakedBlocks == 0 && run.leakedBytes == 0;
	verdicts.push_back({clean, "leaks: " + std::string(clean ? "" : "expected 0 blocks, came ")
								   + std::to_string(run.leakedBlocks) + " blocks (" + std::to_string(run.leakedBytes)
								   + " bytes)"});
	return verdicts;
}

std::string Report(const std::vector<Verdict>& verdicts)
{
	std::string report;
	size_t failed = 0;
	for (const Verdict& verdict : verdicts)
	{
		report += (verdict.passed ? "passed  " : "FAILED  ") + verdict.text + "\n";
		failed += verdict.passed ? 0 : 1;
	}
	report += failed == 0 ? "all " + std::to_string(verdicts.size()) + " checks passed\n"
						  : std::to_string(failed) + " of " + std::to_string(verdicts.size()) + " checks failed\n";
	return report;
}

} // namespace standin::check
