/*
 * Registers ratio pairs from every benchmark file, runs the selected benchmarks through a console
 * reporter that also keeps each run's adjusted real time, CPU time and counters by name, and then
 * prints measured divided by baseline for each pair. Pairs are collected during static
 * initialization, so they are complete before main runs.
 */
#include "BenchRatio.h"

#include "ProcessInit.h"

#include <QCoreApplication>
#ifdef NB_BENCH_GUI
#include <QApplication>
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace nb::bench {

std::vector<RatioPair>& ratioPairs()
{
    // A function-local static is built on its first call, so registrars in other files can push
    // pairs during static initialization whatever their order.
    static std::vector<RatioPair> pairs;
    return pairs;
}

namespace {

// Keeps the time per iteration of every run while the console reporter prints as usual.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Aggregate rows and runs with no iterations are left out; with repetitions, the last
            // run of a name wins.
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const double t = r.GetAdjustedRealTime();
            times[r.benchmark_name()] = t;
            cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            for (const auto& [name, counter] : r.counters)
                counters[r.benchmark_name() + "/" + name] = counter.value;
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpu;
    std::map<std::string, double> counters;
};

} // namespace
} // namespace nb::bench

int main(int argc, char** argv)
{
#ifdef NB_BENCH_GUI
    // Windows without a screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    nb::initProcessLocale();
    benchmark::Initialize(&argc, argv);
    nb::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (time per operation / time of the baseline, same run):\n");
    for (const auto& p : nb::bench::ratioPairs()) {
        const bool counter = !p.counter.empty();
        const auto& figures = counter ? reporter.counters : reporter.times;
        // A counter pair looks up keys such as "BM_X/iterations:5/peak_MB", the form in which
        // ReportRuns stores counters.
        const std::string suffix = counter ? "/" + p.counter : std::string();
        auto m = figures.find(p.measured + suffix);
        auto b = figures.find(p.baseline + suffix);
        // A missing run or a zero baseline drops the pair rather than dividing by zero.
        if (m == figures.end() || b == figures.end() || b->second <= 0)
            continue;
        std::printf("  %-48s / %-32s = %10.4f\n", (p.measured + suffix).c_str(), (p.baseline + suffix).c_str(),
                    m->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
