#pragma once
#include "print/ReportPrintView.h"

#include <QString>
#include <QStringList>

namespace nb {

// The printed list of language texts: the report header, the file's name, the column title
// "Text" and one ruled row per list line, the number (or INFO) left of the text.
class CLanguagePrintView : public CReportPrintView {
public:
    enum : unsigned { IDS_TITLE = 159, IDS_FILE_NAME = 2052, IDS_COLUMN_TEXT = 174 };
    static constexpr double kTextColumn = 0.59;

    // lines: the list lines as the dialog shows them ("0012\t'text'"); fileName: name and
    // extension of the loaded file, empty for none.
    CLanguagePrintView(const QStringList& lines, const QString& fileName);

    void PrepareHeader(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

private:
    QStringList m_lines;
    QString m_fileName;
};

} // namespace nb
