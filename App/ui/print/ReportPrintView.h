#pragma once
#include "print/PrintViewBase.h"

#include <QString>

#include <ctime>
#include <functional>

namespace nb {

class CPrintPage;

// The portrait report: a framed page with the report title, the print caption, a row of four
// cells (date, time, user, page) and the logo bitmap; the reports print their rows below.
// All positions are inches from the printable area's top-left corner.
//
// PrepareHeader takes the header's data once per job: the logo and caption from the installed
// application settings, the logged-in user's name and the time. Reports call it from their own
// preparation and set the job's last page there (GetRowsPerPage, PageCountFor).
class CReportPrintView : public CPrintViewBase {
public:
    // Header cell formats: "Datum: %d.%m.%Y", "Zeit: %H:%M:%S", "Benutzer: %s", "Seite: %u".
    static constexpr unsigned IDS_HEADER_DATE = 2000;
    static constexpr unsigned IDS_HEADER_TIME = 2013;
    static constexpr unsigned IDS_HEADER_USER = 2027;
    static constexpr unsigned IDS_HEADER_PAGE = 2002;

    // Text boxes of the header and the reports: vertically centred, single line, left-aligned.
    static constexpr int kBoxTextFlags = 2592;
    static constexpr int kBoxPointSize = 9;
    static constexpr int kTitleTextFlags = 544;
    static constexpr int kTitlePointSize = 15;
    static constexpr int kCaptionPointSize = 20;

    // Header rows below the top edge.
    static constexpr double kCellsTop = 1.29;
    static constexpr double kCellsBottom = 1.6;
    static constexpr double kSubHeaderBottom = 1.91;
    static constexpr double kSubHeaderWidth = 3.62;
    // Report rows: the first row's top below the top edge, and the row height.
    static constexpr double kFirstRowTop = 2.144;
    static constexpr double kRowHeight = 0.234;

    // The logged-in user's name; empty when nobody is logged in. The shell installs it.
    using UserNameSource = std::function<QString()>;
    static void SetUserNameSource(UserNameSource source);

    // titleStringId: the report title's string (for example 2009 "Fehlermeldungen").
    explicit CReportPrintView(unsigned titleStringId = 0);
    ~CReportPrintView() override;

    virtual double GetPageTop() const { return 0.273; }
    virtual double GetPageBottom() const { return 10.3; }
    virtual double GetPageLeft() const { return 0.43; }
    virtual double GetPageRight() const { return 7.7; }

    void PrepareHeader(CPrintInfo* info) override;
    void DrawPageHeader(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

    // The text, after the string of stringId and a blank when stringId is not 0, in the box
    // from top + 1.6 to top + 1.91 and left to left + 3.62.
    virtual void DrawSubHeader(CPrintPage* page, unsigned stringId, const QString& text);
    // A solid line at top + 1.91 from left to right.
    virtual void DrawSubHeaderRule(CPrintPage* page);

    // Prints the text into a region made for the box, at row 0 and column 0.1; answers the
    // region print's row (0 when the region could not be made).
    static double DrawTextBox(CPrintPage* page, double top, double left, double bottom, double right,
                              const QString& text, int textFlags = kBoxTextFlags, int pointSize = kBoxPointSize);
    static double DrawTextBox(CPrintPage* page, double top, double left, double bottom, double right,
                              unsigned stringId, int textFlags = kBoxTextFlags, int pointSize = kBoxPointSize);

    // Report rows below the sub-header on one page, the top of row j (from 0), and the pages
    // that rows need (at least 1).
    int GetRowsPerPage() const;
    double GetRowTop(int row) const { return GetPageTop() + kFirstRowTop + kRowHeight * row; }
    int PageCountFor(int rows) const;

    unsigned GetTitleId() const { return m_titleId; }
    void SetTitleId(unsigned id) { m_titleId = id; }
    const QString& GetUserName() const { return m_userName; }
    void SetUserName(const QString& name) { m_userName = name; }
    std::time_t GetPrintTime() const { return m_printTime; }
    void SetPrintTime(std::time_t time) { m_printTime = time; }
    const QString& GetPrintCaption() const { return m_printCaption; }
    void SetPrintCaption(const QString& caption) { m_printCaption = caption; }
    const QString& GetLogoFile() const { return m_logoFile; }
    // Position (from the top and right edges) and size, inches.
    void SetLogo(const QString& file, double y, double x, double cx, double cy);

protected:
    // The header with the cell borders at left + c1, c2 and c3.
    void DrawHeader(CPrintPage* page, const CPrintInfo* info, double c1, double c2, double c3);

private:
    unsigned m_titleId;
    unsigned m_dateFormatId = IDS_HEADER_DATE;
    unsigned m_timeFormatId = IDS_HEADER_TIME;
    unsigned m_userFormatId = IDS_HEADER_USER;
    unsigned m_pageFormatId = IDS_HEADER_PAGE;
    QString m_logoFile;
    QString m_userName;
    std::time_t m_printTime = 0;
    QString m_printCaption;
    double m_logoY = 0;
    double m_logoX = 0;
    double m_logoCX = 0;
    double m_logoCY = 0;
};

} // namespace nb
