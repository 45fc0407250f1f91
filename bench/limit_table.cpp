/*
 * Measured cases and their limits are run in one process and compared in a table afterwards.
 * AddPair registers both cases and stores their names in a function-local static list. Main runs
 * every benchmark through LimitReporter, which records one time per benchmark name. It then looks
 * up each stored pair's two times and prints the ratio, the target and a verdict. AddPair must
 * therefore be called before Main.
 */
#include "limit_table.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace benchlimit {

namespace {

struct Pair {
    std::string name, limit;
    double target;
};

std::vector<Pair>& Pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

// Keeps each benchmark's time per iteration while printing as usual: the least of its repetitions
// (the "min" statistic) when it was repeated, else the best run. The least-disturbed run of each, on a
// host whose other load comes and goes between one benchmark and the next.
class LimitReporter : public benchmark::ConsoleReporter {
public:
    // Runs that hit an error are skipped. Of the aggregates, only the "min" statistic is kept,
    // converted to nanoseconds: for example 3.2 reported in milliseconds gives 3.2 / 1e3 * 1e9 =
    // 3,200,000 ns.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "min")
                    least_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
                continue;
            }
            // Plain runs give seconds per iteration from the accumulated real time; runs with zero
            // iterations are skipped to avoid dividing by zero. When a name runs more than once,
            // the smallest value is kept.
            if (run.iterations == 0) continue;
            const double ns = run.real_accumulated_time * 1e9 / double(run.iterations);
            auto [it, added] = best_.emplace(name, ns);
            if (!added && ns < it->second) it->second = ns;
        }
        // Forwarding keeps the usual console output unchanged.
        ConsoleReporter::ReportRuns(runs);
    }
    // Prefers the "min" aggregate over the best plain run; NaN means the name never ran.
    double Time(const std::string& name) const {
        if (auto it = least_.find(name); it != least_.end()) return it->second;
        auto it = best_.find(name);
        return it == best_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    }

private:
    std::map<std::string, double> best_, least_;
};

}  // namespace

void AddPair(const std::string& name, Body measured, Body limit, double target) {
    Pair pair{name, name + " [limit]", target};
    // The "min" statistic is the least of a benchmark's repetitions, so it appears only when
    // repetitions were requested.
    const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    benchmark::RegisterBenchmark(pair.name.c_str(), measured)->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark(pair.limit.c_str(), limit)->ComputeStatistics("min", least);
    Pairs().push_back(pair);
}

int Main(int argc, char** argv, const std::string& title) {
    benchmark::Initialize(&argc, argv);
    LimitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%s\n", title.c_str());
    std::printf("%-34s %12s %12s %8s %8s  %s\n", "case", "ns", "limit ns", "ratio", "target", "verdict");
    for (const Pair& p : Pairs()) {
        const double measured = reporter.Time(p.name), limit = reporter.Time(p.limit);
        // NaN is the only value unequal to itself, so this skips pairs where either side was
        // filtered out.
        if (measured != measured || limit != limit) continue;  // filtered out
        const double ratio = measured / limit;
        // A target of 0 or less prints no verdict. Otherwise the case is met when measured / limit
        // is at most the target; for example 1.8 against 2.0 is met.
        const char* verdict = p.target <= 0 ? "" : ratio <= p.target ? "met" : "MISSED";
        std::printf("%-34s %12.1f %12.1f %8.2f %8.2f  %s\n", p.name.c_str(), measured, limit, ratio, p.target,
                    verdict);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchlimit
