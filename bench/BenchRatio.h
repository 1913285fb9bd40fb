#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints the runs as usual and keeps the time per iteration of each, by benchmark name,
// so that a program can print ours beside the reference as a ratio after the runs. Of a
// benchmark run several times (repetitions), the least time is kept: on a loaded machine
// the other runs measure the load as well. (Statistics of the repetitions, such as a
// "_min" one, come under names of their own.)
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const double time = run.GetAdjustedRealTime();
            const auto kept = m_times.find(run.benchmark_name());
            if (kept == m_times.end() || time < kept->second) m_times[run.benchmark_name()] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "ratio <ours> / <reference>: t(ours) / t(reference)" (below 1: ours is faster); nothing
    // when either did not run.
    void printTimeRatio(const std::string &ours, const std::string &reference) const {
        const auto a = m_times.find(ours), b = m_times.find(reference);
        if (a == m_times.end() || b == m_times.end() || b->second <= 0) return;
        std::printf("ratio %s / %s: %.2f\n", ours.c_str(), reference.c_str(),
                    a->second / b->second);
    }

    // The time kept for a run, in its unit; -1 when it did not run.
    double time(const std::string &name) const {
        const auto kept = m_times.find(name);
        return kept == m_times.end() ? -1 : kept->second;
    }

private:
    std::map<std::string, double> m_times;
};
