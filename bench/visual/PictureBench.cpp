// A page of bitmap windows on one large bitmap: a 4096 x 4096 true-colour file (48 MB, 64 MB
// decoded) as each window's picture A, a small one as picture B. One iteration binds the page,
// paints it and lets it go, as opening the page from the navigator does. The page of 8 such
// windows against the page of one shows what the windows after the first cost: the ratios of
// time and of peak memory (the resident set's peak during a bind and paint, above what was
// resident before) should stay near 1.
#include "BenchPlantSettings.h"
#include "BenchRatio.h"

#include "VisualView.h"
#include "VisualWindow.h"
#include "tree/BaseTool.h"
#include "visual/BaseView.h"
#include "visual/VisualFactory.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBitmap.h"
#include "values/BaseValue.h"
#include "values/DefinitionDefaults.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSide = 4096;

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
int64_t statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The peak of the resident set starts again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

class PicturePage {
public:
    explicit PicturePage(int windows)
    {
        m_tool = std::make_unique<nb::CBaseTool>(nullptr);

        QImage large(kSide, kSide, QImage::Format_RGB888);
        for (int y = 0; y < kSide; ++y) {
            uchar* row = large.scanLine(y);
            for (int x = 0; x < kSide * 3; ++x)
                row[x] = uchar((x + y) & 0xFF);
        }
        m_ok = large.save(m_plant.folder() + QStringLiteral("/Anlage.bmp"), "BMP");
        QImage small(16, 16, QImage::Format_RGB888);
        small.fill(Qt::gray);
        m_ok = m_ok && small.save(m_plant.folder() + QStringLiteral("/aus.bmp"), "BMP");

        nb::VisualLoadContext load;
        for (int n = 0; n < windows; ++n) {
            QString rest = QStringLiteral("H'0001, H'0002");
            nb::DefinitionDefaults defaults;
            auto item = std::make_unique<nb::CVisualWndBitmap>(
                nb::CreateVisualValue(nb::VISUAL_BILD, m_tool.get(), n, rest, nullptr, &defaults));
            item->ParseGeometry(QStringLiteral("%1;%2;aus.bmp;Anlage.bmp").arg(10 + 100 * n).arg(10 + 10 * n), load);
            m_page.AddItem(std::move(item));
        }
        const QString folder = m_plant.folder();
        m_context.pictureFolder = [folder] { return folder; };
        m_view = std::make_unique<nb::CVisualView>(m_context);
        m_view->resize(1024, 768);
    }

    bool ok() const { return m_ok; }

    // Binds and paints the page; the windows that show the large picture.
    int show()
    {
        m_view->OnUpdate(nb::CVisualView::HINT_BIND_VIEW, &m_page);
        benchmark::DoNotOptimize(m_view->grab());
        int shown = 0;
        for (int i = 0; i < m_view->GetWindowCount(); ++i)
            shown += m_view->GetWindow(i)->width() == kSide ? 1 : 0;
        return shown;
    }

    void hide()
    {
        m_view->OnUpdate(nb::CVisualView::HINT_UNBIND, nullptr);
        QCoreApplication::sendPostedEvents();
    }

private:
    nb::bench::BenchPlantSettings m_plant{"[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=69\r\n"};
    bool m_ok = false;
    std::unique_ptr<nb::CBaseTool> m_tool;
    nb::CBaseView m_page{1};
    nb::VisualViewContext m_context;
    std::unique_ptr<nb::CVisualView> m_view;
};

void showPage(benchmark::State& state, int windows)
{
    PicturePage page(windows);
    if (!page.ok()) {
        state.SkipWithError("the bitmaps could not be written");
        return;
    }
    int64_t peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = statusKb("VmRSS");
        resetPeak();
        state.ResumeTiming();
        const int shown = page.show();
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
        if (shown != windows) {
            state.SkipWithError("a window does not show the large picture");
            break;
        }
        state.ResumeTiming();
        page.hide();
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

void BM_PageOfOneWindowOnALargeBitmap(benchmark::State& state)
{
    showPage(state, 1);
}
BENCHMARK(BM_PageOfOneWindowOnALargeBitmap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageOfEightWindowsOnALargeBitmap(benchmark::State& state)
{
    showPage(state, 8);
}
BENCHMARK(BM_PageOfEightWindowsOnALargeBitmap)->Unit(benchmark::kMillisecond)->Iterations(5);

NB_BENCH_RATIO("BM_PageOfEightWindowsOnALargeBitmap/iterations:5", "BM_PageOfOneWindowOnALargeBitmap/iterations:5");
NB_BENCH_COUNTER_RATIO("BM_PageOfEightWindowsOnALargeBitmap/iterations:5", "BM_PageOfOneWindowOnALargeBitmap/iterations:5",
                       "peak_MB");

} // namespace
