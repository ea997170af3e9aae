#include "datalogging/DataLoggingPrintView.h"

#include "datalogging/DataLoggingGraphView.h"
#include "print/PrintInfo.h"
#include "print/PrintPage.h"

#include <QPainter>
#include <QPaintDevice>

namespace nb {

CDataLoggingPrintView::CDataLoggingPrintView(CDataLoggingGraphView* chart)
    : CLandscapeReportPrintView(IDS_TITLE)
    , m_chart(chart)
{
    SetOrientation(ORIENT_LANDSCAPE);
}

bool CDataLoggingPrintView::OnPreparePrinting(CPrintInfo* info)
{
    info->SetMaxPage(1);
    return CLandscapeReportPrintView::OnPreparePrinting(info);
}

QRectF CDataLoggingPrintView::PlaceChart(const QRectF& area, const QRectF& printRect, Qt::Alignment alignment)
{
    QRectF placed = printRect.translated(area.topLeft());
    switch (alignment & Qt::AlignHorizontal_Mask) {
    case Qt::AlignLeft:
        break;
    case Qt::AlignRight:
        placed.moveRight(area.right());
        break;
    case Qt::AlignHCenter:
        placed.moveLeft(area.left() + (area.width() - printRect.width()) / 2.0);
        break;
    default:
        placed.translate(0, printRect.top());
        break;
    }
    return placed;
}

void CDataLoggingPrintView::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    CLandscapeReportPrintView::PrintPageContent(dc, info, page);
    DrawSubHeader(page, 0, m_caption);
    DrawSubHeaderRule(page);
    if (!m_chart || !dc->device())
        return;
    const double dpiX = dc->device()->logicalDpiX();
    const double dpiY = dc->device()->logicalDpiY();
    // The printable page, as the chart kit prints into it; the page's current rectangle has moved
    // to the header's last text by now.
    const QRect area = info ? info->rectDraw : QRect();
    const QRectF printRect(0, kChartTop * dpiY, kChartWidth * dpiX, (kChartBottom - kChartTop) * dpiY);
    const QRectF target = PlaceChart(area, printRect, m_alignment);
    // Laid out at the printed size (in screen pixels) so the axes and labels keep their proportions.
    const QSize screenSize = m_chart->size();
    m_chart->resize(QSize(int(kChartWidth * 96), int((kChartBottom - kChartTop) * 96)));
    const bool wasPrinting = m_chart->IsPrinting();
    m_chart->SetPrinting(true);
    // The widget's own render lays out a chart that is not shown before it paints.
    dc->save();
    dc->translate(target.topLeft());
    dc->scale(target.width() / m_chart->width(), target.height() / m_chart->height());
    static_cast<QWidget*>(m_chart)->render(dc, QPoint(), QRegion(), QWidget::DrawChildren);
    dc->restore();
    m_chart->SetPrinting(wasPrinting);
    m_chart->resize(screenSize);
}

} // namespace nb
