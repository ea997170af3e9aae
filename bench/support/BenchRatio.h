#pragma once
// Benchmarks report ratios against a baseline measured in the same run, so the figures mean the
// same on any machine. Declare pairs with NB_BENCH_RATIO(measured, baseline) at namespace scope.
#include <string>
#include <vector>

namespace nb::bench {

struct RatioPair {
    std::string measured;
    std::string baseline;
    // A counter of both runs instead of their time (e.g. peak memory); empty: the time.
    std::string counter;
};

std::vector<RatioPair>& ratioPairs();

struct RatioRegistrar {
    RatioRegistrar(const char* measured, const char* baseline, const char* counter = "")
    {
        ratioPairs().push_back({measured, baseline, counter});
    }
};

} // namespace nb::bench

#define NB_BENCH_CONCAT2(a, b) a##b
#define NB_BENCH_CONCAT(a, b) NB_BENCH_CONCAT2(a, b)
#define NB_BENCH_RATIO(measured, baseline)                                                                   \
    static ::nb::bench::RatioRegistrar NB_BENCH_CONCAT(nbRatio_, __LINE__)(measured, baseline)
// The same for a counter that both benchmarks set (state.counters[counter]).
#define NB_BENCH_COUNTER_RATIO(measured, baseline, counter)                                                  \
    static ::nb::bench::RatioRegistrar NB_BENCH_CONCAT(nbRatio_, __LINE__)(measured, baseline, counter)
