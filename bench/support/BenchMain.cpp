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
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const double t = r.GetAdjustedRealTime();
            times[r.benchmark_name()] = t;
            cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpu;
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
        auto m = reporter.times.find(p.measured);
        auto b = reporter.times.find(p.baseline);
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            continue;
        std::printf("  %-48s / %-32s = %10.4f\n", p.measured.c_str(), p.baseline.c_str(), m->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
