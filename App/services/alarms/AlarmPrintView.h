#pragma once
#include "print/ReportPrintView.h"

#include <QString>

#include <vector>

namespace nb {

class CAlarmFile;

// The printed alarm list ("Fehlermeldungen", portrait): the file's header date below the page
// header, then one row per record line in four columns: message, come time, gone time, user.
// A record's first line carries its times and user; its further lines (manual entries) follow
// in rows of their own. 33 rows fit a page below the heading row.
class CAlarmPrintView : public CReportPrintView {
public:
    enum : unsigned {
        IDS_TITLE = 2009,      // "Fehlermeldungen"
        IDS_FILE_DATE = 2015,  // "Fehlerdatei vom:"
        IDS_MESSAGE = 2014,    // "Meldung:"
        IDS_FROM = 2021,       // "Von"
        IDS_TO = 2016,         // "Bis"
        IDS_USER = 2001,       // "Benutzer:"
        IDS_DATE_FORMAT = 2007,
        IDS_TIME_FORMAT = 2026,
    };
    // Column borders right of the left edge, inches.
    static constexpr double kFromColumn = 4.26;
    static constexpr double kToColumn = 4.92;
    static constexpr double kUserColumn = 5.59;

    struct Row {
        QString message;
        QString from;
        QString to;
        QString user;
        bool operator==(const Row&) const = default;
    };

    // The file stays the caller's and open while the view prints.
    explicit CAlarmPrintView(CAlarmFile* file);

    // The header, then the rows read from the file from its first record; the job's last page.
    void PrepareHeader(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

    // Reads the rows again: the records up to the header's count, ending at the first that
    // cannot be read.
    void ReadRows();
    const std::vector<Row>& GetRows() const { return m_rows; }

private:
    CAlarmFile* m_file;
    std::vector<Row> m_rows;
};

} // namespace nb
