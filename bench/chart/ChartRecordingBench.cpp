// Drawing the longest recording the parameters allow (32767 minutes at 1 s, about two million
// records) into the data-logging chart: the curve filled from the device's ring buffer, thinned
// for the plot and the chart painted, against merely reading the value's channel out of the
// same ring buffer. The ratio says what the chart adds to the read it cannot do without. The
// refresh of the live chart after one more sample (what the dialog's timer does) is measured
// against the same read.
#include "BenchRatio.h"
#include "RecordingBenchPlant.h"

#include "datalogging/DataLoggingChartSettings.h"
#include "datalogging/DataLoggingGraphView.h"
#include "recording/CyclicBuffer.h"
#include "recording/RecordingBufferInfo.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 32767 * 60;
constexpr double kSecond = 1.0 / 86400.0;

// One device recording one word, its data-logging buffer full.
struct Recording {
    Recording()
        : plant(1, 900, 1)
    {
        tool = plant.GetPlant()->GetTools().GetTool(0);
        value = tool->GetRecordedValues().GetValue(0);
        nb::RecordingBufferInfo info;
        info.interval = 1;
        info.span = kRecords - 1;
        tool->SetupRecordingBuffer(nb::RECORDING_DATALOG, nb::RECORDING_NEW, info);
        nb::CCyclicBuffer* buffer = tool->GetRecordingBuffer(nb::RECORDING_DATALOG);
        for (int i = 0; i < kRecords; ++i) {
            const uint16_t word = uint16_t(400 + 300 * std::sin(double(i) / 5000.0) + i % 7);
            buffer->AddRecord(&word, start + i * kSecond);
        }
    }
    nb::bench::RecordingBenchPlant plant;
    nb::CBaseTool* tool = nullptr;
    nb::CBaseValue* value = nullptr;
    const double start = 46000.0;
};

Recording& recording()
{
    static Recording r;
    return r;
}

void BM_DrawRecording(benchmark::State& state)
{
    Recording& r = recording();
    nb::CDataLoggingGraphView chart;
    chart.resize(1000, 500);
    chart.grab(); // laid out once, as a shown dialog is
    for (auto _ : state) {
        chart.ClearCurve(0); // the whole recording every time
        chart.FillCurve(0, r.value, true);
        chart.SetXRange({chart.GetOldest(), chart.GetNewest()});
        QImage image = chart.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = double(chart.CurvePointCount(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_DrawRecording)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterOneSample(benchmark::State& state)
{
    Recording& r = recording();
    nb::CDataLoggingGraphView chart;
    chart.resize(1000, 500);
    chart.grab();
    chart.FillCurve(0, r.value, true);
    nb::CCyclicBuffer* buffer = r.tool->GetRecordingBuffer(nb::RECORDING_DATALOG);
    double time = chart.GetNewest();
    for (auto _ : state) {
        const uint16_t word = uint16_t(time * 7);
        time += kSecond;
        buffer->AddRecord(&word, time);
        chart.FillCurve(0, r.value, true);
        chart.SetXRange({chart.GetOldest(), chart.GetNewest()});
        QImage image = chart.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = double(chart.CurvePointCount(0));
}
BENCHMARK(BM_RefreshAfterOneSample)->Unit(benchmark::kMillisecond);

void BM_ReadRecordedChannel(benchmark::State& state)
{
    Recording& r = recording();
    for (auto _ : state) {
        int position = -1;
        int words = 0;
        int width = 0;
        r.tool->ReadRecordedChannel(r.value->GetId(), position, nullptr, nullptr, &words, &width);
        std::vector<uint16_t> data(static_cast<size_t>(words));
        std::vector<double> times(static_cast<size_t>(words / std::max(width, 1)));
        position = -1;
        r.tool->ReadRecordedChannel(r.value->GetId(), position, data.data(), times.data(), &words, &width);
        benchmark::DoNotOptimize(data.data());
        benchmark::DoNotOptimize(times.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_ReadRecordedChannel)->Unit(benchmark::kMillisecond);

} // namespace

NB_BENCH_RATIO("BM_DrawRecording", "BM_ReadRecordedChannel");
NB_BENCH_RATIO("BM_RefreshAfterOneSample", "BM_ReadRecordedChannel");
