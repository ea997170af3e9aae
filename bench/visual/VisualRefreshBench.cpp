// A page of 200 value windows, each on its own word of the status block, shown offscreen. One
// iteration is what a polling round costs the view: the round's words change, the view refreshes
// (every window asks its value whether its word changed) and the windows that changed repaint.
// The ratio of a round with 10 changed words to one with all 200 changed shows that the windows
// whose words stayed cost next to nothing.
#include "BenchPlantSettings.h"
#include "BenchRatio.h"

#include "VisualView.h"
#include "VisualWindow.h"
#include "tree/BaseTool.h"
#include "visual/BaseView.h"
#include "visual/VisualFactory.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndValue.h"
#include "values/BaseValue.h"
#include "values/DefinitionDefaults.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWindows = 200;
constexpr int kStart = 900;

class VisualBenchPage {
public:
    VisualBenchPage()
    {
        // The word image takes its size from the settings in force.
        m_tool = std::make_unique<nb::CBaseTool>(nullptr);

        nb::VisualLoadContext load;
        for (int n = 0; n < kWindows; ++n) {
            QString rest = QStringLiteral("\"Wert %1 0000 kW\", 1").arg(n);
            nb::DefinitionDefaults defaults;
            auto item = std::make_unique<nb::CVisualWndValue>(
                nb::CreateVisualValue(nb::VISUAL_UNSI, m_tool.get(), n, rest, nullptr, &defaults));
            item->ParseGeometry(QStringLiteral("%1;%2;190;60;30;18").arg(10 + 200 * (n % 4)).arg(10 + 20 * (n / 4)),
                                load);
            m_page.AddItem(std::move(item));
        }
        m_view = std::make_unique<nb::CVisualView>(m_context);
        m_view->resize(820, 1030);
        m_view->OnUpdate(nb::CVisualView::HINT_BIND_VIEW, &m_page);
        m_view->show();
        round(kWindows);
    }

    // One polling round that changed the first `changed` words, and the view's refresh.
    void round(int changed)
    {
        {
            nb::SingleLock lock(m_tool->GetLock());
            ++m_counter;
            for (int n = 0; n < changed; ++n)
                m_tool->SetWord(kStart + n, uint16_t(m_counter + n));
        }
        m_view->OnUpdate(nb::CVisualView::HINT_REFRESH, nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    int paints() const
    {
        int total = 0;
        for (int i = 0; i < m_view->GetWindowCount(); ++i)
            total += m_view->GetWindow(i)->GetPaintCount();
        return total;
    }

private:
    nb::bench::BenchPlantSettings m_plant{"[Config]\r\nDataBufferSize=1200\r\nVisValuesStartID=900\r\nVisValuesCount=200\r\n"};
    std::unique_ptr<nb::CBaseTool> m_tool;
    nb::CBaseView m_page{1};
    nb::VisualViewContext m_context;
    std::unique_ptr<nb::CVisualView> m_view;
    uint16_t m_counter = 0;
};

void refresh(benchmark::State& state, int changed)
{
    VisualBenchPage page;
    const int before = page.paints();
    page.round(changed);
    if (page.paints() - before != changed) {
        state.SkipWithError("the windows did not repaint as their words changed");
        return;
    }
    for (auto _ : state)
        page.round(changed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWindows);
}

void BM_RefreshTenChanged(benchmark::State& state)
{
    refresh(state, 10);
}
BENCHMARK(BM_RefreshTenChanged)->Unit(benchmark::kMicrosecond);

void BM_RefreshAllChanged(benchmark::State& state)
{
    refresh(state, kWindows);
}
BENCHMARK(BM_RefreshAllChanged)->Unit(benchmark::kMicrosecond);

NB_BENCH_RATIO("BM_RefreshTenChanged", "BM_RefreshAllChanged");

} // namespace
