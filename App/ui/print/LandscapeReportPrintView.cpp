/*
 * Sets landscape orientation at construction and draws the inherited report header with its own
 * placement values.
 */
#include "print/LandscapeReportPrintView.h"

namespace nb {

CLandscapeReportPrintView::CLandscapeReportPrintView(unsigned titleStringId) : CReportPrintView(titleStringId)
{
    SetOrientation(ORIENT_LANDSCAPE);
}

void CLandscapeReportPrintView::DrawPageHeader(QPainter*, CPrintInfo* info, CPrintPage* page)
{
    DrawHeader(page, info, 1.56, 2.81, 7.8);
}

} // namespace nb
