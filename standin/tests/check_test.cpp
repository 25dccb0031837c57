// A scene's expectations: how the reader takes or refuses them, and what `hldhost eval --check` makes of each
// against a run's step records.
#include "check.h"
#include "scenefile.h"

#include "hld_baseobject.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using nlohmann::ordered_json;
using standin::check::Run;
using standin::check::Verdict;
using standin::scenefile::Expectation;

// Wraps the given text as the value of "expect" in a one-key object, so each case is written as
// just the list or the refused value; json::parse throws on text that is not JSON, so every case
// must at least parse. On a refusal the result is empty and *error holds the reader's message.
std::vector<Expectation> Read(const std::string& expect, std::string* error)
{
	std::vector<Expectation> expectations;
	// Cleared first, so that after a read that succeeds the error is empty and the "<< error"
	// messages in the tests show only this call's refusal.
	error->clear();
	// Any expectations the reader took before it refused are dropped, so a refused list always
	// comes back empty; RefusedExpectation depends on that.
	if (!standin::scenefile::ReadExpectations(json::parse("{\"expect\": " + expect + "}"), &expectations, error))
		expectations.clear();
	return expectations;
}

// One reader case: the text placed under "expect", and the exact message the reader must refuse it
// with.
struct Refused
{
	const char* expect;
	const char* error;
};

// googletest prints a parameter through this overload, so a failing case is shown by its expect
// text rather than as raw bytes.
void PrintTo(const Refused& refused, std::ostream* os)
{
	*os << refused.expect;
}

// Holds no state of its own; every case is a fresh read of its own text.
class RefusedExpectation : public testing::TestWithParam<Refused>
{
};

// Each case must be refused whole, and the message must match exactly, including the 1-based index
// of the faulty item: the second object in a list is "expectation 2".
TEST_P(RefusedExpectation, SaysWhichAndWhy)
{
	std::string error;
	EXPECT_TRUE(Read(GetParam().expect, &error).empty());
	EXPECT_EQ(error, GetParam().error);
}

// The cases trace the reader's rules. A step is a number from 1, so 0 and 1.5 are refused. An
// expectation names an "object", lists "objects", names a "pass", gives a "record", or is an
// {"error"} alone. "objects" and "record" take nothing beside the step. A key the reader does not
// check, such as "point", is refused by name. Shapes are checked too: points of three numbers,
// polygons of four indices, four uvw corners.
INSTANTIATE_TEST_SUITE_P(
	Reader, RefusedExpectation,
	testing::Values(
		Refused{R"({"step": 1})", R"("expect" is not a list)"},
		Refused{R"([3])", "expectation 1: an expectation is an object"},
		Refused{R"([{"object": "a"}])", "expectation 1: an expectation names a step by its number, from 1"},
		Refused{R"([{"step": 0, "object": "a"}])", "expectation 1: an expectation names a step by its number, from 1"},
		Refused{R"([{"step": 1.5, "object": "a"}])",
				"expectation 1: an expectation names a step by its number, from 1"},
		Refused{R"([{"step": 1}, {"step": 1, "objects": "a"}])",
				R"(expectation 1: an expectation names an object, or lists the step's "objects")"},
		Refused{R"([{"step": 1, "object": "a"}, {"step": 1, "objects": ["a"], "cache": "rebuilt"}])",
				R"(expectation 2: "objects" is a list of names, with nothing but the step beside it)"},
		Refused{R"([{"step": 1, "object": "a", "point": [[0, 0, 0]]}])",
				R"(expectation 1: "point" is not something an expectation checks)"},
		Refused{R"([{"step": 1, "object": "a", "points": [[0, 0]]}])",
				R"(expectation 1: "points" is a list of points of three numbers)"},
		Refused{R"([{"step": 1, "object": "a", "polygons": [[0, 1, 2]]}])",
				R"(expectation 1: "polygons" is a list of polygons of four indices)"},
		Refused{R"([{"step": 1, "object": "a", "uvw": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]]}])",
				R"(expectation 1: "uvw" is a list of four corners of three numbers per polygon)"},
		Refused{R"([{"step": 1, "object": "a", "ngons": [{"outline": [0, 1, 2]}]}])",
				R"(expectation 1: "ngons" is a list of n-gons, each {"outline": point indices, "polygons": polygon )"
				R"(indices})"},
		Refused{R"([{"step": 1, "object": "a", "cache": "kept"}])",
				R"(expectation 1: "cache" is "rebuilt" or "returned")"},
		Refused{R"([{"step": 1, "object": "a", "geometry": "cube"}])",
				R"(expectation 1: "geometry" is "polygon", "spline", "null", a type's number, or null for none)"},
		Refused{R"([{"step": 1, "object": "a", "role": "cache"}])",
				R"(expectation 1: "role" is "generator", "deformed", "clones" or "object")"},
		Refused{R"([{"step": 1, "object": "a", "splineType": "wavy"}])",
				R"(expectation 1: "splineType" is a number or one of linear, cubic, akima, bspline, bezier)"},
		Refused{R"([{"step": 1, "object": "a", "tolerance": -1}])",
				"expectation 1: the tolerance is a number, 0 or more"},
		Refused{R"([{"step": 1, "pass": ""}])", R"(expectation 1: "pass" is a pass's name or number)"},
		Refused{R"([{"step": 1, "pass": "object", "object": "a"}])",
				R"(expectation 1: "object" is not something an expectation checks of a pass)"},
		Refused{R"([{"step": 1, "pass": 0, "result": "fine"}])",
				R"(expectation 1: "result" is "OK", "SKIP", "FAILURE" or a number)"},
		Refused{R"([{"step": 1, "pass": 0, "lines": -1}])", R"(expectation 1: "lines" is the number of lines drawn)"},
		Refused{R"([{"step": 1, "record": ["shown"]}])",
				R"(expectation 1: "record" is an object of keys of the step's record and their values, with nothing )"
				R"(but the step beside it)"},
		Refused{R"([{"step": 1, "record": {}}])",
				R"(expectation 1: "record" is an object of keys of the step's record and their values, with nothing )"
				R"(but the step beside it)"},
		Refused{R"([{"step": 1, "record": {"boxes": []}, "object": "a"}])",
				R"(expectation 1: "record" is an object of keys of the step's record and their values, with nothing )"
				R"(but the step beside it)"},
		Refused{R"([{"error": "x", "step": 1}])",
				R"(expectation 1: {"error": TEXT} stands alone, with the text the scene is refused with)"}));

// Shows what the reader keeps: expectations in the order written, checks in the order a report
// lists them, and spline type names turned into numbers.
TEST(Reader, KeepsChecksInReportOrderAndSplineTypesAsNumbers)
{
	std::string error;
	// Four forms in one list, in steps 2, 1, none and 3: a single object with checks, one with
	// only a tolerance, an error alone, and an objects list.
	const std::vector<Expectation> expectations = Read(
		R"([{"step": 2, "object": "a", "closed": true, "splineType": "bezier", "role": "deformed", "cache": "rebuilt"},
		    {"step": 1, "object": "b", "tolerance": 0.5}, {"error": "no such"}, {"step": 3, "objects": ["a", "b"]}])",
		&error);
	ASSERT_EQ(expectations.size(), 4u) << error;
	const Expectation& first = expectations[0];
	EXPECT_EQ(first.step, 2);
	EXPECT_EQ(first.role, "deformed");
	// "role" is held in its own field and not counted as a check; the remaining three come out as
	// cache, splineType, closed, although "closed" was written first.
	ASSERT_EQ(first.checks.size(), 3u);
	EXPECT_EQ(first.checks[0], (std::pair<std::string, json>{"cache", "rebuilt"}));
	// "bezier" is stored as SPLINETYPE_BEZIER, so it compares directly with the number a run
	// records for a spline's type.
	EXPECT_EQ(first.checks[1], (std::pair<std::string, json>{"splineType", SPLINETYPE_BEZIER}));
	EXPECT_EQ(first.checks[2], (std::pair<std::string, json>{"closed", true}));
	// With no "tolerance" given the reader uses 1e-9, which the point verdicts below print as
	// "tolerance 1e-09".
	EXPECT_EQ(first.tolerance, 1e-9);
	EXPECT_EQ(expectations[1].tolerance, 0.5);
	// An {"error"} expectation belongs to no step, so its step is 0.
	EXPECT_EQ(expectations[2].step, 0);
	EXPECT_EQ(expectations[2].error, "no such");
	EXPECT_EQ(expectations[3].step, 3);
	EXPECT_EQ(expectations[3].objects, json::array({"a", "b"}));
}

// A pass with a generator deformed below, and a generator that answered nothing, then a step that is not a pass, then
// a draw step, then a command step.
Run TwoSteps()
{
	Run run;
	// ordered_json keeps each record's keys in the order written, and a verdict prints the run's
	// side that way. The expectation side is read with plain json and prints its keys sorted:
	// expected {"answer":true,"object":"cache","type":18} against came
	// {"object":"cache","type":18,"answer":false}. The square's deformed points are its generator
	// points moved 3 along z, and its one polygon repeats index 2.
	run.steps = ordered_json::parse(R"([
		{"step": 1, "evaluate": [
			{"name": "square", "role": "generator", "cache": "rebuilt",
			 "geometry": {"type": "polygon", "points": [[-1.0, 0.0, -1.0], [1.0, 0.0, 1.0], [1.0, 0.0, -1.0]],
						  "polygons": [[0, 1, 2, 2]]}},
			{"name": "square", "role": "deformed",
			 "geometry": {"type": "polygon", "points": [[-1.0, 0.0, 2.0], [1.0, 0.0, 4.0], [1.0, 0.0, 2.0]],
						  "polygons": [[0, 1, 2, 2]]},
			 "ngons": [{"outline": [0, 1, 2], "polygons": [0]}]},
			{"name": "empty", "role": "generator", "cache": "returned", "geometry": null}]},
		{"step": 2, "delete": "square"},
		{"step": 3, "draw": "warp", "view": "front", "passes": [
			{"pass": "object", "result": "OK", "lines": 2, "points": [
				{"pen": [1.0, 0.16666666666666666, 0.0], "viewColour": 13, "size": 5.0, "count": 3},
				{"pen": [0.3, 0.3, 0.3], "size": 5.0, "count": 1}], "drawn": []},
			{"pass": "highlights", "result": "SKIP", "lines": 0, "points": [], "drawn": []}]},
		{"step": 4, "command": {"object": "cache", "id": 1122},
		 "boxes": [{"text": "This cache already exists.", "type": 36, "answer": 7}],
		 "files": {"anim_00005.rvx": {"bytes": 3, "digest": "a8dbba8b3bd32c6a"}},
		 "shown": {"1126": "0 bytes", "1127": "<-NO CACHE->", "4101": 0, "1119": null},
		 "messages": [{"object": "cache", "type": 16, "answer": true}, {"object": "cache", "type": 18, "answer": false}]}])");
	return run;
}

// One expectation's text and the verdict it must give against TwoSteps: whether it passes, and the
// exact text.
struct StepCase
{
	const char* expectation;
	bool passed;
	const char* text;
};

void PrintTo(const StepCase& step, std::ostream* os)
{
	*os << step.expectation;
}

class StepExpectation : public testing::TestWithParam<StepCase>
{
};

TEST_P(StepExpectation, ComparesWithTheEntry)
{
	// Each case is read alone into a one-item list, so the first verdict is the one this
	// expectation gives.
	std::string error;
	const std::vector<Expectation> expectations = Read(std::string("[") + GetParam().expectation + "]", &error);
	ASSERT_EQ(expectations.size(), 1u) << error;
	const std::vector<Verdict> verdicts = standin::check::Check(expectations, TwoSteps());
	// The step's verdict, then "ran to the end" and the leaks, which pass here.
	ASSERT_EQ(verdicts.size(), 3u);
	// The verdict text is streamed with the pass or fail result, so a mismatch also shows what the
	// checker said.
	EXPECT_EQ(verdicts[0].passed, GetParam().passed) << verdicts[0].text;
	EXPECT_EQ(verdicts[0].text, GetParam().text);
}

// Worked tolerances: 1.0000000001 is 1e-10 from the run's 1.0, under the default 1e-9, so it
// passes. 1.000001 is 1e-6 away, so it fails at 1e-9 and passes at 1e-5. Item numbers in failures
// count from 0, while steps count from 1. "objects" compares the whole list in order, repeats
// included: "square" appears twice because both its generator and deformed entries carry that
// name. A step past the run's last, here 5, fails for both objects and record expectations.
INSTANTIATE_TEST_SUITE_P(
	Check, StepExpectation,
	testing::Values(
		StepCase{R"({"step": 1, "object": "square", "cache": "rebuilt"})", true, R"(step 1 "square" cache: "rebuilt")"},
		StepCase{R"({"step": 1, "object": "square", "cache": "returned"})", false,
				 R"(step 1 "square" cache: expected "returned", came "rebuilt")"},
		StepCase{R"({"step": 1, "object": "square", "geometry": "polygon"})", true,
				 R"(step 1 "square" geometry: "polygon")"},
		// Whole numbers in the scene against the output's floating-point ones, within the default tolerance.
		StepCase{R"({"step": 1, "object": "square", "points": [[-1, 0, -1], [1, 0, 1.0000000001], [1, 0, -1]]})", true,
				 R"(step 1 "square" points: 3 as expected (tolerance 1e-09))"},
		StepCase{R"({"step": 1, "object": "square", "points": [[-1, 0, -1], [1, 0, 1.000001], [1, 0, -1]]})", false,
				 R"(step 1 "square" points: item 1: expected [1,0,1.000001], came [1.0,0.0,1.0] (tolerance 1e-09))"},
		StepCase{R"({"step": 1, "object": "square", "points": [[-1, 0, -1], [1, 0, 1.000001], [1, 0, -1]],)"
				 R"( "tolerance": 1e-5})",
				 true, R"(step 1 "square" points: 3 as expected (tolerance 1e-05))"},
		StepCase{R"({"step": 1, "object": "square", "points": [[-1, 0, -1]]})", false,
				 R"(step 1 "square" points: expected 1 items, came 3: [[-1.0,0.0,-1.0],[1.0,0.0,1.0],[1.0,0.0,-1.0]])"
				 R"( (tolerance 1e-09))"},
		// Indices match exactly, whatever the tolerance.
		StepCase{R"({"step": 1, "object": "square", "polygons": [[0, 1, 2, 3]], "tolerance": 5})", false,
				 R"(step 1 "square" polygons: item 0: expected [0,1,2,3], came [0,1,2,2])"},
		StepCase{R"({"step": 1, "object": "square", "uvw": [[[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]]})", false,
				 R"(step 1 "square" uvw: expected [[[0,0,0],[1,0,0],[1,1,0],[0,1,0]]], came none (tolerance 1e-09))"},
		StepCase{R"({"step": 1, "object": "square", "role": "deformed", "points": [[-1, 0, 2], [1, 0, 4], [1, 0, 2]]})",
				 true, R"(step 1 "square" (deformed) points: 3 as expected (tolerance 1e-09))"},
		StepCase{R"({"step": 1, "object": "square", "role": "object"})", false,
				 R"(step 1 "square" (object): no such entry in the evaluation)"},
		// An entry's n-gons, each compared whole; an entry without n-gons has none.
		StepCase{
			R"({"step": 1, "object": "square", "role": "deformed", "ngons": [{"polygons": [0], "outline": [0, 1, 2]}]})",
			true, R"(step 1 "square" (deformed) ngons: 1 as expected)"},
		StepCase{
			R"({"step": 1, "object": "square", "role": "deformed", "ngons": [{"outline": [2, 1, 0], "polygons": [0]}]})",
			false,
			R"(step 1 "square" (deformed) ngons: item 0: expected {"outline":[2,1,0],"polygons":[0]}, came )"
			R"({"outline":[0,1,2],"polygons":[0]})"},
		StepCase{R"({"step": 1, "object": "square", "ngons": []})", true, R"(step 1 "square" ngons: 0 as expected)"},
		StepCase{R"({"step": 1, "object": "empty", "geometry": null})", true, R"(step 1 "empty" geometry: null)"},
		StepCase{R"({"step": 1, "object": "empty", "geometry": "null"})", false,
				 R"(step 1 "empty" geometry: expected "null", came none)"},
		StepCase{R"({"step": 1, "object": "ghost"})", false, R"(step 1 "ghost": no such entry in the evaluation)"},
		StepCase{R"({"step": 1, "object": "empty"})", true, R"(step 1 "empty": present)"},
		StepCase{R"({"step": 1, "objects": ["square", "square", "empty"]})", true,
				 R"(step 1 objects: ["square","square","empty"])"},
		StepCase{R"({"step": 1, "objects": ["square", "empty"]})", false,
				 R"(step 1 objects: expected 2 items, came 3: ["square","square","empty"])"},
		StepCase{R"({"step": 2, "object": "square"})", false, R"(step 2 "square": step 2 is not an evaluation)"},
		StepCase{R"({"step": 5, "objects": []})", false, "step 5: the run ended before step 5"},
		StepCase{R"({"step": 5, "record": {"files": {}}})", false, "step 5 record: the run ended before step 5"},
		// A record's key compared whole: an object's keys in any order, a list item by item.
		StepCase{R"({"step": 4, "record": {"shown": {"1127": "<-NO CACHE->", "1119": null, "4101": 0,)"
				 R"( "1126": "0 bytes"}}})",
				 true, R"(step 4 record shown: {"1126":"0 bytes","1127":"<-NO CACHE->","4101":0,"1119":null})"},
		StepCase{R"({"step": 4, "record": {"shown": {"1127": "<-NO CACHE->", "1126": "0 bytes", "4101": 0}}})", false,
				 R"(step 4 record shown: expected {"1126":"0 bytes","1127":"<-NO CACHE->","4101":0}, came )"
				 R"({"1126":"0 bytes","1127":"<-NO CACHE->","4101":0,"1119":null})"},
		StepCase{R"({"step": 4, "record": {"files": {"anim_00005.rvx": {"bytes": 3, "digest": "a8dbba8b3bd32c6b"}}}})",
				 false,
				 R"(step 4 record files: expected {"anim_00005.rvx":{"bytes":3,"digest":"a8dbba8b3bd32c6b"}}, came )"
				 R"({"anim_00005.rvx":{"bytes":3,"digest":"a8dbba8b3bd32c6a"}})"},
		StepCase{R"({"step": 4, "record": {"messages": [{"object": "cache", "type": 16, "answer": true},)"
				 R"( {"object": "cache", "type": 18, "answer": true}]}})",
				 false,
				 R"(step 4 record messages: item 1: expected {"answer":true,"object":"cache","type":18}, came )"
				 R"({"object":"cache","type":18,"answer":false})"},
		// A key the record lacks came as none, and null says it is to be absent.
		StepCase{R"({"step": 4, "record": {"fileSelections": [{"title": "Export Cache to Files", "answer": "anim"}]}})",
				 false,
				 R"(step 4 record fileSelections: expected [{"answer":"anim","title":"Export Cache to Files"}], )"
				 R"(came none)"},
		StepCase{R"({"step": 4, "record": {"queries": null}})", true, "step 4 record queries: null"},
		StepCase{R"({"step": 2, "record": {"delete": "square"}})", true, R"(step 2 record delete: "square")"},
		// A pass's point groups are named by view colour where they have one, by pen where not; keys in any order.
		StepCase{R"({"step": 3, "pass": "object", "points": [{"count": 3, "size": 5, "viewColour": 13},)"
				 R"( {"pen": [0.3, 0.3, 0.3], "size": 5, "count": 1}]})",
				 true,
				 R"(step 3 pass object points: [{"viewColour":13,"size":5.0,"count":3},)"
				 R"({"pen":[0.3,0.3,0.3],"size":5.0,"count":1}])"},
		StepCase{R"({"step": 3, "pass": "object", "points": [{"viewColour": 12, "size": 5, "count": 3},)"
				 R"( {"pen": [0.3, 0.3, 0.3], "size": 5, "count": 1}]})",
				 false,
				 R"(step 3 pass object points: item 0: expected {"count":3,"size":5,"viewColour":12}, came )"
				 R"({"viewColour":13,"size":5.0,"count":3})"},
		StepCase{R"({"step": 3, "pass": "object", "lines": 24})", false,
				 "step 3 pass object lines: expected 24, came 2"},
		StepCase{R"({"step": 3, "pass": "highlights", "result": "SKIP"})", true,
				 R"(step 3 pass highlights result: "SKIP")"},
		StepCase{R"({"step": 3, "pass": "box"})", false, "step 3 pass box: the step drew no such pass"},
		StepCase{R"({"step": 1, "pass": "object"})", false, "step 1 pass object: step 1 is not a draw step"},
		StepCase{R"({"step": 3, "object": "warp"})", false, R"(step 3 "warp": step 3 is not an evaluation)"}));

// A record expectation with several keys gives one verdict per key, each compared whole. Here
// boxes matches, and command fails on id 1120 against the run's 1122.
TEST(Check, ARecordExpectationGivesAVerdictPerKey)
{
	std::string error;
	const std::vector<Expectation> expectations =
		Read(R"([{"step": 4, "record": {"boxes": [{"text": "This cache already exists.", "type": 36, "answer": 7}],)"
			 R"( "command": {"object": "cache", "id": 1120}}}])",
			 &error);
	ASSERT_EQ(expectations.size(), 1u) << error;
	const std::vector<Verdict> verdicts = standin::check::Check(expectations, TwoSteps());
	// Two key verdicts, then the run's "ran to the end" and leak verdicts, make four.
	ASSERT_EQ(verdicts.size(), 4u);
	EXPECT_TRUE(verdicts[0].passed);
	EXPECT_EQ(verdicts[0].text, R"(step 4 record boxes: [{"text":"This cache already exists.","type":36,"answer":7}])");
	EXPECT_FALSE(verdicts[1].passed);
	EXPECT_EQ(verdicts[1].text,
			  R"(step 4 record command: expected {"id":1120,"object":"cache"}, came {"object":"cache","id":1122})");
}

// One run-level case: the errors the scene expects, the errors the run met, the blocks it leaked,
// and the full verdict list Check must return.
struct RunCase
{
	const char* name;
	std::vector<std::string> expectedErrors;
	std::vector<std::string> errors;
	long long leakedBlocks;
	std::vector<Verdict> verdicts;
};

// Prints the case's name, which also names each instance through the lambda below.
void PrintTo(const RunCase& run, std::ostream* os)
{
	*os << run.name;
}

class RunExpectation : public testing::TestWithParam<RunCase>
{
};

// Every scene is checked for the errors its run met and for leaks, whether or not its list says anything of them.
TEST_P(RunExpectation, ErrorsAndLeaks)
{
	// Each expected error becomes an expectation that carries nothing but its error text, as an
	// {"error"} item would.
	std::vector<Expectation> expectations;
	for (const std::string& text : GetParam().expectedErrors)
	{
		Expectation expectation;
		expectation.error = text;
		expectations.push_back(expectation);
	}
	standin::check::Run run;
	run.errors = GetParam().errors;
	run.leakedBlocks = GetParam().leakedBlocks;
	// Bytes are 32 per block, so the leak text is predictable: 2 blocks show as 64 bytes.
	run.leakedBytes = 32 * GetParam().leakedBlocks;
	const std::vector<Verdict> verdicts = standin::check::Check(expectations, run);
	// Sizes are compared first, so the loop below never indexes past either list.
	ASSERT_EQ(verdicts.size(), GetParam().verdicts.size());
	for (size_t i = 0; i < verdicts.size(); ++i)
	{
		EXPECT_EQ(verdicts[i].passed, GetParam().verdicts[i].passed) << verdicts[i].text;
		EXPECT_EQ(verdicts[i].text, GetParam().verdicts[i].text);
	}
}

// The leak verdict of a run with no leaked blocks; it is the last verdict of every case except
// "Leaked".
const Verdict CLEAN{true, "leaks: 0 blocks (0 bytes)"};

// Traces: the run's "set: no object" answers the expected "no object". "ran to the end" appears
// only in Clean, where no error was expected or met. A run error no expectation claims gets its
// own failing verdict. A missed expectation's verdict lists every error that came, joined by "; ".
// Leaked blocks turn the leak verdict into a failure that shows the count and bytes.
INSTANTIATE_TEST_SUITE_P(
	Check, RunExpectation,
	testing::Values(
		RunCase{"Clean", {}, {}, 0, {{true, "ran to the end"}, CLEAN}},
		RunCase{"Unexpected", {}, {"set: no object"}, 0, {{false, R"(error: came "set: no object")"}, CLEAN}},
		RunCase{"Expected", {"no object"}, {"set: no object"}, 0, {{true, R"(error: "no object")"}, CLEAN}},
		// What came is shown beside the missed error, once.
		RunCase{"Missed",
				{"no library"},
				{"set: no object", "trap"},
				0,
				{{false, R"(error: expected "no library", came "set: no object"; "trap")"}, CLEAN}},
		RunCase{"NeverCame", {"no object"}, {}, 0, {{false, R"(error: expected "no object", came none)"}, CLEAN}},
		RunCase{"ExpectedAndAnother",
				{"no object"},
				{"set: no object", "trap"},
				0,
				{{true, R"(error: "no object")"}, {false, R"(error: came "trap")"}, CLEAN}},
		RunCase{"Leaked",
				{"no object"},
				{"set: no object"},
				2,
				{{true, R"(error: "no object")"}, {false, "leaks: expected 0 blocks, came 2 blocks (64 bytes)"}}}),
	[](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Report gives one line per verdict, with "passed" or "FAILED" padded to the same width and
// followed by two spaces, then a count line.
TEST(Report, OneLineEachAndTheCount)
{
	// One failure out of three gives "1 of 3 checks failed"; the count is of failures, not passes.
	EXPECT_EQ(standin::check::Report({{true, "a"}, {false, "b"}, {true, "c"}}),
			  "passed  a\nFAILED  b\npassed  c\n1 of 3 checks failed\n");
	// With no failures the last line becomes "all N checks passed".
	EXPECT_EQ(standin::check::Report({{true, "a"}}), "passed  a\nall 1 checks passed\n");
}

} // namespace
