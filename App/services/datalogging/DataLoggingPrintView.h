#pragma once
#include "print/LandscapeReportPrintView.h"

#include <QString>

namespace nb {

class CDataLoggingGraphView;

// The printed chart: one landscape page with the report header ("Datenaufzeichnung"), the
// caption (device " - " value) under it and the chart 8.267 inches wide and 5 inches high from
// 2.2 inches down, centred across the page, drawn with the curves' printer pens.
class CDataLoggingPrintView : public CLandscapeReportPrintView {
public:
    static constexpr unsigned IDS_TITLE = 151;
    static constexpr double kChartTop = 2.2;
    static constexpr double kChartWidth = 8.267;
    static constexpr double kChartBottom = 7.2;

    explicit CDataLoggingPrintView(CDataLoggingGraphView* chart);

    void SetCaption(const QString& caption) { m_caption = caption; }
    QString GetCaption() const { return m_caption; }

    bool OnPreparePrinting(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

private:
    CDataLoggingGraphView* m_chart = nullptr;
    QString m_caption;
};

} // namespace nb
