/*
 * Draws the framed header of portrait reports and works out how many report rows fit on a page.
 * PrepareHeader collects the job's data into members once per job: the cell formats, the logo and
 * caption from the installed settings, the user name and the print time. DrawPageHeader then draws
 * every page from those members, so all pages of a job show the same time. Text is drawn through
 * CPrintPage regions, and the row and page counts follow from the page edges and the layout
 * constants.
 */
#include "print/ReportPrintView.h"

#include "AppSettings.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "events/TimeText.h"
#include "print/PrintPage.h"
#include "print/PrintRegion.h"
#include "tree/ModelSettings.h"

#include <QDateTime>

namespace nb {

namespace {

// A function-local static holding the user-name source shared by every report view; it is empty
// until SetUserNameSource installs one.
CReportPrintView::UserNameSource& UserSource()
{
    static CReportPrintView::UserNameSource source;
    return source;
}

} // namespace

void CReportPrintView::SetUserNameSource(UserNameSource source)
{
    UserSource() = std::move(source);
}

CReportPrintView::CReportPrintView(unsigned titleStringId) : m_titleId(titleStringId) {}

CReportPrintView::~CReportPrintView() = default;

void CReportPrintView::SetLogo(const QString& file, double y, double x, double cx, double cy)
{
    m_logoFile = file;
    m_logoY = y;
    m_logoX = x;
    m_logoCX = cx;
    m_logoCY = cy;
}

void CReportPrintView::PrepareHeader(CPrintInfo*)
{
    m_dateFormatId = IDS_HEADER_DATE;
    m_timeFormatId = IDS_HEADER_TIME;
    m_userFormatId = IDS_HEADER_USER;
    m_pageFormatId = IDS_HEADER_PAGE;
    // Without installed settings, the logo and caption are cleared, so values from a previous job
    // are not reused.
    if (const CAppSettings* settings = CModelSettings::Installed()) {
        SetLogo(settings->GetPrintLogoFile(), settings->GetLogoY(), settings->GetLogoX(), settings->GetLogoCX(),
                settings->GetLogoCY());
        m_printCaption = settings->GetPrintCaption();
    } else {
        SetLogo(QString(), 0, 0, 0, 0);
        m_printCaption.clear();
    }
    // The user name is empty when no source has been installed.
    m_userName = UserSource() ? UserSource()() : QString();
    // The time is taken once per job, so the date and time cells agree on every page.
    m_printTime = std::time_t(QDateTime::currentSecsSinceEpoch());
}

void CReportPrintView::DrawPageHeader(QPainter*, CPrintInfo* info, CPrintPage* page)
{
    // The borders lie 1.64, 3.125 and 6.29 inches from the left edge, which makes the cells date
    // (L to L+1.64), time, user (to L+6.29) and page (to R).
    DrawHeader(page, info, 1.64, 3.125, 6.29);
}

void CReportPrintView::DrawHeader(CPrintPage* page, const CPrintInfo* info, double c1, double c2, double c3)
{
    if (!page)
        return;
    const double T = GetPageTop();
    const double B = GetPageBottom();
    const double L = GetPageLeft();
    const double R = GetPageRight();

    if (CPrintRegion* frame = page->CreateRegion(T, L, B, R))
        frame->DrawFrame(1);
    page->Line(T + kCellsTop, L, T + kCellsTop, R, 1, 0);
    page->Line(T + kCellsBottom, L, T + kCellsBottom, R, 1, 0);
    for (double c : {c1, c2, c3})
        page->Line(T + kCellsTop, L + c, T + kCellsBottom, L + c, 1, 0);

    double column = L + 0.273;
    page->PrintTextAt(T + 0.156, column, kTitleTextFlags, kTitlePointSize, LoadResString(m_titleId));
    column = L + 0.273;
    page->PrintTextAt(T + 0.547, column, kTitleTextFlags, kCaptionPointSize, m_printCaption);

    // Without print info, the page cell shows 1.
    const unsigned currentPage = info ? unsigned(info->currentPage) : 1u;
    DrawTextBox(page, T + kCellsTop, L, T + kCellsBottom, L + c1, FormatLocalTime(m_printTime, LoadResString(m_dateFormatId)));
    DrawTextBox(page, T + kCellsTop, L + c1, T + kCellsBottom, L + c2,
                FormatLocalTime(m_printTime, LoadResString(m_timeFormatId)));
    DrawTextBox(page, T + kCellsTop, L + c2, T + kCellsBottom, L + c3,
                FormatTextArgs(LoadResString(m_userFormatId), {m_userName}));
    DrawTextBox(page, T + kCellsTop, L + c3, T + kCellsBottom, R,
                FormatTextArgs(LoadResString(m_pageFormatId), {QString::number(currentPage)}));

    // The logo is placed from the right edge. For example, R=7.7, x=0.2 and cx=1.5 put it between
    // 6.0 and 7.5 inches.
    if (!m_logoFile.isEmpty())
        page->PrintBitmapFile(T + m_logoY, R - m_logoX - m_logoCX, T + m_logoY + m_logoCY, R - m_logoX, m_logoFile);
}

void CReportPrintView::DrawSubHeader(CPrintPage* page, unsigned stringId, const QString& text)
{
    // With stringId 0, only the text is shown, with no leading blank.
    const QString shown = stringId ? LoadResString(stringId) + QLatin1Char(' ') + text : text;
    const double T = GetPageTop();
    const double L = GetPageLeft();
    DrawTextBox(page, T + kCellsBottom, L, T + kSubHeaderBottom, L + kSubHeaderWidth, shown);
}

void CReportPrintView::DrawSubHeaderRule(CPrintPage* page)
{
    if (!page)
        return;
    const double y = GetPageTop() + kSubHeaderBottom;
    page->Line(y, GetPageLeft(), y, GetPageRight(), 1, 0);
}

double CReportPrintView::DrawTextBox(CPrintPage* page, double top, double left, double bottom, double right,
                                     const QString& text, int textFlags, int pointSize)
{
    // A null page, or a region that cannot be made, returns 0 and draws nothing.
    if (!page)
        return 0;
    CPrintRegion* region = page->CreateRegion(top, left, bottom, right);
    if (!region)
        return 0;
    return page->PrintInRegion(region, 0, 0.1, textFlags, pointSize, text);
}

double CReportPrintView::DrawTextBox(CPrintPage* page, double top, double left, double bottom, double right,
                                     unsigned stringId, int textFlags, int pointSize)
{
    return DrawTextBox(page, top, left, bottom, right, LoadResString(stringId), textFlags, pointSize);
}

int CReportPrintView::GetRowsPerPage() const
{
    // The space left below the sub-header plus one row. With the defaults, 10.3 - (0.273 + 1.91 +
    // 0.234) = 7.883 inches, and 7.883 / 0.234 gives 33 rows.
    const double height = GetPageBottom() - (GetPageTop() + kSubHeaderBottom + kRowHeight);
    return height > 0 ? int(height / kRowHeight) : 0;
}

int CReportPrintView::PageCountFor(int rows) const
{
    const int perPage = GetRowsPerPage();
    if (rows <= 0 || perPage <= 0)
        return 1;
    // This is a ceiling division. With 33 rows per page, 33 rows need 1 page and 34 rows need 2.
    // Zero rows, or no room for a row, still give 1 page.
    return (rows - 1) / perPage + 1;
}

} // namespace nb
