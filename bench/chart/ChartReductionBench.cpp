// Thinning one curve of the data-logging chart (32767 minutes at 1 s, about two million points)
// to the min and max of each of 1000 pixel columns, against copying the same points into the
// point list a chart series takes. The ratio says what the thinning costs over merely handing
// the points on; the chart then draws a few thousand points instead of two million.
#include "BenchRatio.h"

#include "datalogging/CurveReduction.h"

#include <QList>
#include <QPointF>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr size_t kPoints = 32767 * 60;
constexpr int kColumns = 1000;

struct Curve {
    Curve()
        : times(kPoints)
        , values(kPoints)
    {
        for (size_t i = 0; i < kPoints; ++i) {
            times[i] = 46000.0 + double(i) / 86400.0;
            values[i] = 400.0 + 300.0 * std::sin(double(i) / 5000.0) + double(i % 7);
        }
    }
    std::vector<double> times;
    std::vector<double> values;
};

const Curve& curve()
{
    static const Curve c;
    return c;
}

void BM_ReduceCurve(benchmark::State& state)
{
    const Curve& c = curve();
    for (auto _ : state) {
        QList<QPointF> points =
            nb::ReduceCurve(c.times.data(), c.values.data(), kPoints, c.times.front(), c.times.back(), kColumns);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}
BENCHMARK(BM_ReduceCurve)->Unit(benchmark::kMillisecond);

void BM_CopyPoints(benchmark::State& state)
{
    const Curve& c = curve();
    for (auto _ : state) {
        QList<QPointF> points;
        points.reserve(qsizetype(kPoints));
        for (size_t i = 0; i < kPoints; ++i)
            points.append(QPointF(c.times[i], c.values[i]));
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}
BENCHMARK(BM_CopyPoints)->Unit(benchmark::kMillisecond);

} // namespace

NB_BENCH_RATIO("BM_ReduceCurve", "BM_CopyPoints");
