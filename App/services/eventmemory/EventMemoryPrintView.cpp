/*
 * Lays out and prints the event rows as a landscape report: a heading row below the sub-header,
 * then one boxed row per event across six columns sized by weight. LayoutRows walks the rows once
 * and gives each a page, a top and a height. PrepareHeader (through GetPageCount) and
 * PrintPageContent each recompute that layout, so the page count and the pages drawn agree as long
 * as m_rows stays the same. Column edges come from the running sum of the weights over the
 * printable width.
 */
#include "eventmemory/EventMemoryPrintView.h"

#include "print/PrintInfo.h"
#include "print/PrintPage.h"

namespace nb {

namespace {

// These flags are used instead of the one-line box flags for any cell whose text holds a line
// feed, and they add no end ellipsis.
constexpr int kMultiLineFlags = 2080;
// A cell's text keeps as much room before the next column's rule as it has after its own.
constexpr double kCellInset = 0.1;

} // namespace

CEventMemoryPrintView::CEventMemoryPrintView(std::vector<EventGridRow> rows)
    : CLandscapeReportPrintView(IDS_TITLE)
    , m_rows(std::move(rows))
{
    SetOrientation(ORIENT_LANDSCAPE);
}

double CEventMemoryPrintView::RowHeight(const EventGridRow& row)
{
    // Each line feed in the description adds one line: a description with two line feeds is
    // kRowHeight + 0.26 inch high.
    return kRowHeight + kLineFeedHeight * double(row.description.count(u'\n'));
}

std::vector<CEventMemoryPrintView::Place> CEventMemoryPrintView::LayoutRows() const
{
    std::vector<Place> places;
    // The first row starts one row height below the sub-header, leaving room for the heading row.
    const double first = GetPageTop() + kSubHeaderBottom + kRowHeight;
    const double limit = GetPageBottom() - kBottomGap;
    int page = 1;
    double y = first;
    for (const EventGridRow& row : m_rows) {
        const double height = RowHeight(row);
        // A row higher than a whole page still gets a page of its own.
        if (y + height > limit + 1e-9 && y > first) {
            ++page;
            y = first;
        }
        places.push_back({page, y, height});
        y += height;
    }
    return places;
}

int CEventMemoryPrintView::GetPageCount() const
{
    const std::vector<Place> places = LayoutRows();
    // Without rows there is still one page, which shows only the headings.
    return places.empty() ? 1 : places.back().page;
}

double CEventMemoryPrintView::ColumnLeft(int column) const
{
    int before = 0;
    // Column 0 has weight 0, so column 1 starts at the page's left edge. For column 3 the sum is
    // 0+30+50 = 80, so its left edge lies 80/251 of the width from the left.
    for (int i = 0; i < column && i < kColumns; ++i)
        before += kWeights[i];
    return GetPageLeft() + (GetPageRight() - GetPageLeft()) * before / kWeightSum;
}

double CEventMemoryPrintView::ColumnRight(int column) const
{
    // The column must be 0..6 here, since kWeights is indexed without a bound check;
    // ColumnRight(6) reaches the page's right edge (251/251).
    return ColumnLeft(column) + (GetPageRight() - GetPageLeft()) * kWeights[column] / kWeightSum;
}

void CEventMemoryPrintView::PrepareHeader(CPrintInfo* info)
{
    // The base header is prepared first, then the title is set and the page count is given to the
    // print info, which may be null.
    CLandscapeReportPrintView::PrepareHeader(info);
    SetTitleId(IDS_TITLE);
    if (info)
        info->SetMaxPage(GetPageCount());
}

void CEventMemoryPrintView::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    CLandscapeReportPrintView::PrintPageContent(dc, info, page);
    const double left = GetPageLeft();
    const double right = GetPageRight();
    const double headTop = GetPageTop() + kSubHeaderBottom;
    const double headBottom = headTop + kRowHeight;
    // Slot 0 is empty so that each heading index matches its column and weight index; the loops
    // start at 1.
    const unsigned headings[kColumns] = {0, IDS_READ, IDS_DEVICE, IDS_NUMBER, IDS_DATE, IDS_DESCRIPTION, IDS_VALUE};
    for (int c = 1; c < kColumns; ++c) {
        DrawTextBox(page, headTop, ColumnLeft(c), headBottom, ColumnRight(c), headings[c]);
        // Every column except the first gets a rule at its left edge.
        if (c > 1)
            page->Line(headTop, ColumnLeft(c), headBottom, ColumnLeft(c), 1, 0);
    }
    page->Line(headTop, left, headTop, right, 1, 0);
    page->Line(headBottom, left, headBottom, right, 1, 0);

    // places runs parallel to m_rows, with one entry per row.
    const std::vector<Place> places = LayoutRows();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // Only the rows laid out on the page now being printed are drawn.
        if (places[r].page != info->currentPage)
            continue;
        const EventGridRow& row = m_rows[r];
        const double top = places[r].top;
        const double bottom = top + places[r].height;
        const QString texts[kColumns] = {QString(), row.readTimeText, row.tool, row.number,
                                         row.timeText, row.description, row.valueText};
        for (int c = 1; c < kColumns; ++c) {
            // A row without a value: the description covers the value's cell too.
            if (c == 6 && row.joined)
                continue;
            // A joined row's description box reaches the right edge of the value column.
            const double cellRight = c == 5 && row.joined ? ColumnRight(6) : ColumnRight(c);
            // A line too long for its cell ends in "..." short of the next column.
            const int flags = texts[c].contains(u'\n') ? kMultiLineFlags : kBoxTextFlags | CPrintPage::PT_END_ELLIPSIS;
            // The right edge is pulled in by kCellInset so the text keeps clear of the next
            // column's rule.
            DrawTextBox(page, top, ColumnLeft(c), bottom, cellRight - kCellInset, texts[c], flags, kBoxPointSize);
            // A joined row gets no rule between description and value.
            if (c > 1 && !(c == 6 && row.joined))
                page->Line(top, ColumnLeft(c), bottom, ColumnLeft(c), 1, 0);
        }
        // Each row is closed by a full-width rule at its bottom.
        page->Line(bottom, left, bottom, right, 1, 0);
    }
}

} // namespace nb
