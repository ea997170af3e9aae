#pragma once
#include "print/ReportPrintView.h"

#include <QString>

namespace nb {

class CBaseTool;

// "Parametrierdaten": the values of one device, one row per value with its name and its text
// with the unit, under the report header, the device's caption and (for a standard-values
// file) the file's name. Portrait; the rows that fit below the column titles make a page.
class CParameterPrintView : public CReportPrintView {
public:
    enum : unsigned {
        IDS_TITLE = 171,        // "Parametrierdaten"
        IDS_COLUMN_NAME = 172,  // "Name"
        IDS_COLUMN_VALUE = 173, // "Wert"
        IDS_DEVICE = 176,       // "Gerät:"
        IDS_FILE_NAME = 2052,   // "Dateiname: %s"
    };
    // Where the value column starts and the file name's box, inches from the left edge.
    static constexpr double kValueColumn = 5.08;
    static constexpr double kFileNameColumn = 3.6;

    // device may be nullptr (only the headers are printed). fileName: name and extension
    // without folder, empty for none.
    CParameterPrintView(CBaseTool* device, const QString& caption, const QString& fileName = QString());

    void PrepareHeader(CPrintInfo* info) override;
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override;

    // The values a job prints (the device's parameters).
    int GetValueCount() const;

private:
    CBaseTool* m_device;
    QString m_caption;
    QString m_fileName;
};

} // namespace nb
