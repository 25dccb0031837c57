// A console reporter that keeps the real time of every benchmark run, so that a program can print each measured
// operation's ratio against the baseline it ran beside.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
	// Colours only for a terminal: a table written to a file or a pipe stays plain text.
	RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

	void ReportRuns(const std::vector<Run>& reports) override
	{
		ConsoleReporter::ReportRuns(reports);
		// With repetitions, the median of them is reported after them and stands for the benchmark.
		for (const Run& run : reports)
			if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
				times[run.run_name.function_name] = run.GetAdjustedRealTime();
	}

	// Prints the ratio of the two runs' times and answers it; prints nothing and answers 0 when either did not run.
	// With a `limit`, the line also says whether the ratio is within it.
	double PrintRatio(const char* name, const char* baseline, double limit = 0) const
	{
		const auto found = times.find(name);
		const auto base = times.find(baseline);
		if (found == times.end() || base == times.end() || base->second <= 0)
			return 0;
		const double ratio = found->second / base->second;
		std::printf("%-40s / %-24s = %.2f", name, baseline, ratio);
		if (limit > 0)
			std::printf("  (%s %.2f)", ratio <= limit ? "within" : "OVER", limit);
		std::printf("\n");
		return ratio;
	}

	std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects through a RatioReporter, then `report` prints what the program
// measures against its baselines. Answers main's exit status: 1 for arguments Google Benchmark does not know.
template <typename Report>
int RunBenchmarks(int argc, char** argv, Report report)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	std::printf("\n");
	report(reporter);
	return 0;
}
