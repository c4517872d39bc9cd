#pragma once
// The console reporter every benchmark program extends: Google Benchmark's
// own lines first, then the program's figures (its ratios against the floor
// and the goal beside them), printed by printFigures() from the wall and CPU
// milliseconds of each benchmark function: the median of its repetitions
// when it is repeated, else its last run that did not fail.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace sds::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // The aggregates follow a family's runs: the median overrides them.
            if (r.run_type != Run::RT_Iteration && !(r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                continue;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            real_[r.run_name.function_name] = r.GetAdjustedRealTime() * toMs;
            cpu_[r.run_name.function_name] = r.GetAdjustedCPUTime() * toMs;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printFigures();
    }

protected:
    virtual void printFigures() = 0;
    // Milliseconds by benchmark function ("BM_Recompute").
    std::map<std::string, double> real_, cpu_;
};

} // namespace sds::bench
