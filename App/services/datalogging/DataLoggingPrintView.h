#pragma once
#include "print/LandscapeReportPrintView.h"

#include <QRectF>
#include <QString>

namespace nb {

class CDataLoggingGraphView;

// The printed chart: one landscape page with the report header ("Datenaufzeichnung"), the
// caption (device " - " value) under it and the chart 8.267 inches wide and 5 inches high from
// 2.2 inches down, drawn with the curves' printer pens and placed across the page by the print
// alignment (centred unless set otherwise).
class CDataLoggingPrintView : public CLandscapeReportPrintView {
public:
    static constexpr unsigned IDS_TITLE = 151;
    static constexpr double kChartTop = 2.2;
    static constexpr double kChartWidth = 8.267;
    static constexpr double kChartBottom = 7.2;

    explicit CDataLoggingPrintView(CDataLoggingGraphView* chart);

    void SetCaption(const QString& caption) { m_caption = caption; }
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter; anything else: no horizontal alignment.
    void SetPrintAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    Qt::Alignment GetPrintAlignment() const { return m_alignment; }

    // Where the chart's print rectangle (relative to the area) lands in the area: left keeps its
    // place, right moves it to the area's right edge, centred to the middle of the area's width,
    // none of them vertically; without a horizontal alignment it moves down by the rectangle's
    // own top instead.
    static QRectF PlaceChart(const QRectF& area, const QRectF& printRect, Qt::Alignment alignment);
    QString GetCaption() const { return m_caption; }

    bool OnPreparePrinting(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

private:
    CDataLoggingGraphView* m_chart = nullptr;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

} // namespace nb
