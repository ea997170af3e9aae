/*
 * Prints the language-text lines as a paged report. PrepareHeader sets the page count from the
 * line count, and PrintPageContent draws the base header, the optional file-name line, the "Text"
 * column title and then the current page's slice of lines.
 */
#include "langtexts/LanguagePrintView.h"

#include "ResourceSource.h"
#include "SafeFormat.h"
#include "print/PrintInfo.h"
#include "print/PrintPage.h"

namespace nb {

CLanguagePrintView::CLanguagePrintView(const QStringList& lines, const QString& fileName)
    : CReportPrintView(IDS_TITLE), m_lines(lines), m_fileName(fileName)
{
}

void CLanguagePrintView::PrepareHeader(CPrintInfo* info)
{
    CReportPrintView::PrepareHeader(info);
    info->SetMaxPage(PageCountFor(int(m_lines.size())));
}

void CLanguagePrintView::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    CReportPrintView::PrintPageContent(dc, info, page);
    const double T = GetPageTop();
    const double L = GetPageLeft();
    const double R = GetPageRight();
    if (!m_fileName.isEmpty())
        DrawTextBox(page, T + kCellsBottom, L, T + kSubHeaderBottom, R,
                    FormatTextArgs(LoadResString(IDS_FILE_NAME), {m_fileName}));
    DrawSubHeaderRule(page);
    DrawTextBox(page, T + kSubHeaderBottom, L + kTextColumn, T + kFirstRowTop, R, IDS_COLUMN_TEXT);
    page->Line(T + kFirstRowTop, L, T + kFirstRowTop, R, 1, 0);

    const int perPage = GetRowsPerPage();
    const int first = (info->currentPage - 1) * perPage;
    for (int i = 0; i < perPage && first + i < m_lines.size(); ++i) {
        const QString& line = m_lines[first + i];
        // Each line is split at its first tab into number and text. A line without a tab is
        // printed whole in the number column, with an empty text cell.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString number = tab >= 0 ? line.left(tab) : line;
        const QString text = tab >= 0 ? line.mid(tab + 1) : QString();
        const double top = GetRowTop(i);
        const double bottom = top + kRowHeight;
        DrawTextBox(page, top, L, bottom, L + kTextColumn, number);
        DrawTextBox(page, top, L + kTextColumn, bottom, R, text);
        page->Line(bottom, L, bottom, R, 1, 0);
    }
}

} // namespace nb
