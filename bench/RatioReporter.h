#pragma once
// The console table, then ratios of one benchmark's time over its baseline's from the
// same run: CPU time per iteration (a busy machine disturbs it less than wall-clock
// time), the median when the runs are repeated. Run with
// --benchmark_enable_random_interleaving=true and repetitions on a noisy machine, so a
// benchmark and its baseline see the same disturbances.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& a_Runs) override {
        for (const Run& run : a_Runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_Medians[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                m_Times[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(a_Runs);
    }

    // Reads the command line and runs the registered benchmarks into this reporter; false
    // on an argument the library does not know.
    bool RunAll(int* a_pArgc, char** a_ppArgv) {
        benchmark::Initialize(a_pArgc, a_ppArgv);
        if (benchmark::ReportUnrecognizedArguments(*a_pArgc, a_ppArgv)) return false;
        benchmark::RunSpecifiedBenchmarks(this);
        return true;
    }

    // The time of a benchmark by its function name; 0 when it did not run.
    double Time(const std::string& a_Name) const {
        const std::map<std::string, double>& times = m_Medians.empty() ? m_Times : m_Medians;
        auto found = times.find(a_Name);
        return found == times.end() ? 0.0 : found->second;
    }

    // "ratio <label>: <time / baseline time>", when both ran.
    void PrintRatio(const char* a_szLabel, const std::string& a_Name, const std::string& a_Baseline) const {
        double dTime = Time(a_Name), dBaseline = Time(a_Baseline);
        if (dTime > 0 && dBaseline > 0) std::printf("ratio %s: %.2f\n", a_szLabel, dTime / dBaseline);
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Medians;
};
