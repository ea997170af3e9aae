#pragma once
#include "eventstore/EventMemoryFile.h"
#include "print/LandscapeReportPrintView.h"

#include <vector>

namespace nb {

// The printed event memory ("Ereignisspeicher", landscape): the grid's rows below a heading row,
// in the grid's columns with widths after their print weights (read time 30, device 50, number
// 10, date 30, description 90, value 40, of 251). A row is 0.234 inch high plus 0.13 inch for
// every line feed of its description; a row that would end less than 0.07 inch above the bottom
// edge starts the next page. 23 one-line rows fit a page.
class CEventMemoryPrintView : public CLandscapeReportPrintView {
public:
    enum : unsigned {
        IDS_TITLE = 230, // "Ereignisspeicher"
        IDS_READ = 218,  // "Gelesen"
        IDS_DEVICE = 217,
        IDS_NUMBER = 213,
        IDS_DATE = 214,
        IDS_DESCRIPTION = 215,
        IDS_VALUE = 216,
    };
    static constexpr int kColumns = 7;
    static constexpr int kWeights[kColumns] = {0, 30, 50, 10, 30, 90, 40};
    static constexpr int kWeightSum = 251;
    static constexpr double kLineFeedHeight = 0.13;
    static constexpr double kBottomGap = 0.07;

    struct Place {
        int page = 1;
        double top = 0; // inches from the page's top edge
        double height = 0;
    };

    explicit CEventMemoryPrintView(std::vector<EventGridRow> rows);

    void PrepareHeader(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

    static double RowHeight(const EventGridRow& row);
    // Where each row is printed; the page count is the last row's page (1 without rows).
    std::vector<Place> LayoutRows() const;
    int GetPageCount() const;
    // Column i's left and right edges, inches.
    double ColumnLeft(int column) const;
    double ColumnRight(int column) const;
    const std::vector<EventGridRow>& GetRows() const { return m_rows; }

private:
    std::vector<EventGridRow> m_rows;
};

} // namespace nb
