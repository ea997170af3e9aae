#pragma once
// Benchmarks report ratios against a baseline measured in the same run, so the figures mean the
// same on any machine. Declare pairs with NB_BENCH_RATIO(measured, baseline) at namespace scope.
#include <string>
#include <vector>

namespace nb::bench {

struct RatioPair {
    std::string measured;
    std::string baseline;
};

std::vector<RatioPair>& ratioPairs();

struct RatioRegistrar {
    RatioRegistrar(const char* measured, const char* baseline) { ratioPairs().push_back({measured, baseline}); }
};

} // namespace nb::bench

#define NB_BENCH_CONCAT2(a, b) a##b
#define NB_BENCH_CONCAT(a, b) NB_BENCH_CONCAT2(a, b)
#define NB_BENCH_RATIO(measured, baseline)                                                                   \
    static ::nb::bench::RatioRegistrar NB_BENCH_CONCAT(nbRatio_, __LINE__)(measured, baseline)
