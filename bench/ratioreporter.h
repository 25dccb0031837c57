// A console reporter that keeps the real time of every benchmark run, so that a program can print each measured
// operation's ratio against the baseline it ran beside.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& reports) override
	{
		ConsoleReporter::ReportRuns(reports);
		for (const Run& run : reports)
			if (!run.error_occurred && run.run_type == Run::RT_Iteration)
				times[run.run_name.function_name] = run.GetAdjustedRealTime();
	}

	void PrintRatio(const char* name, const char* baseline) const
	{
		const auto found = times.find(name);
		const auto base = times.find(baseline);
		if (found != times.end() && base != times.end() && base->second > 0)
			std::printf("%-40s / %-24s = %.2f\n", name, baseline, found->second / base->second);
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
