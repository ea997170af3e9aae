#pragma once
#include "print/ReportPrintView.h"

namespace nb {

// The landscape report: the portrait header on the landscape page's own edges and cell borders.
class CLandscapeReportPrintView : public CReportPrintView {
public:
    explicit CLandscapeReportPrintView(unsigned titleStringId = 0);

    double GetPageTop() const override { return 0; }
    double GetPageBottom() const override { return 7.7; }
    double GetPageLeft() const override { return 0.43; }
    double GetPageRight() const override { return 10.74; }

    void DrawPageHeader(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;
};

} // namespace nb
