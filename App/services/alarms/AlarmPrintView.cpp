/*
 * Prints an alarm file as a four-column report through the report print base. PrepareHeader reads
 * every record into rows and sets the page count. PrintPageContent then draws, for each page, the
 * file date, the heading row, the column rules and that page's slice of rows. The file must stay
 * open from PrepareHeader to the last page.
 */
#include "alarms/AlarmPrintView.h"

#include "alarms/AlarmFile.h"
#include "alarms/AlarmItem.h"

#include "ResourceSource.h"
#include "events/TimeText.h"
#include "print/PrintInfo.h"
#include "print/PrintPage.h"

#include <memory>

namespace nb {

CAlarmPrintView::CAlarmPrintView(CAlarmFile* file) : CReportPrintView(IDS_TITLE), m_file(file) {}

void CAlarmPrintView::ReadRows()
{
    m_rows.clear();
    // Without a file, or when the file cannot go back to its start, the rows stay empty and only
    // the headings print.
    if (!m_file || !m_file->Rewind())
        return;
    const QString timeFormat = LoadResString(IDS_TIME_FORMAT);
    const uint32_t count = m_file->GetHeader().GetRecordCount();
    // Both the header's record count and the file's end bound the loop, so a header claiming more
    // records than the file holds stops at the end.
    for (uint32_t i = 0; i < count && !m_file->AtEnd(); ++i) {
        std::unique_ptr<CAlarmItem> item;
        if (!m_file->ReadNextRecord(item))
            break;
        const int lines = item->GetLineCount();
        // A manual entry without text still has its times.
        m_rows.push_back({lines > 0 ? item->GetLine(0) : QString(), FormatLocalTime(std::time_t(item->GetComeTime()), timeFormat),
                          item->IsGone() ? FormatLocalTime(std::time_t(item->GetGoneTime()), timeFormat) : QString(),
                          item->GetUserName()});
        // Continuation rows carry only text, leaving the time and user columns blank.
        for (int line = 1; line < lines; ++line)
            m_rows.push_back({item->GetLine(line), QString(), QString(), QString()});
    }
}

void CAlarmPrintView::PrepareHeader(CPrintInfo* info)
{
    CReportPrintView::PrepareHeader(info);
    SetTitleId(IDS_TITLE);
    ReadRows();
    // The page count follows the number of rows, not records, since a manual entry can take
    // several rows.
    if (info)
        info->SetMaxPage(PageCountFor(int(m_rows.size())));
}

void CAlarmPrintView::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    CReportPrintView::PrintPageContent(dc, info, page);
    const double top = GetPageTop();
    const double bottom = GetPageBottom();
    const double left = GetPageLeft();
    const double right = GetPageRight();
    const QString dateText = m_file ? FormatLocalTime(std::time_t(m_file->GetHeader().GetHeaderTime()),
                                                      LoadResString(IDS_DATE_FORMAT))
                                    : QString();
    DrawSubHeader(page, IDS_FILE_DATE, dateText);
    DrawSubHeaderRule(page);

    const double headTop = top + kSubHeaderBottom;
    const double headBottom = headTop + kRowHeight;
    // Five borders for four columns: heading and cell c lie between columns[c] and columns[c+1],
    // and the last column ends at the right margin.
    const double columns[5] = {left, left + kFromColumn, left + kToColumn, left + kUserColumn, right};
    const unsigned headings[4] = {IDS_MESSAGE, IDS_FROM, IDS_TO, IDS_USER};
    for (int c = 0; c < 4; ++c)
        DrawTextBox(page, headTop, columns[c], headBottom, columns[c + 1], headings[c]);
    page->Line(headBottom, left, headBottom, right, 1, 0);
    // The vertical rules run from the heading's top to the page bottom, even below the last row.
    for (int c = 1; c < 4; ++c)
        page->Line(headTop, columns[c], bottom, columns[c], 1, 0);

    const int perPage = GetRowsPerPage();
    if (perPage <= 0)
        return;
    // Pages count from 1; with 33 rows per page, page 2 starts at row 33.
    const int first = (info->currentPage - 1) * perPage;
    for (int j = 0; j < perPage && first + j < int(m_rows.size()); ++j) {
        const Row& row = m_rows[size_t(first + j)];
        const double rowTop = GetRowTop(j);
        const QString texts[4] = {row.message, row.from, row.to, row.user};
        for (int c = 0; c < 4; ++c)
            DrawTextBox(page, rowTop, columns[c], rowTop + kRowHeight, columns[c + 1], texts[c]);
    }
}

} // namespace nb
