#pragma once
#include "FileWriteResult.h"

#include <QByteArray>
#include <QString>

namespace nb {

class CBaseTool;

// One device's data-logging recording as a spreadsheet file.
//
// Lines end with CRLF and the text is Windows-1252 (characters the code page has not got become
// '?'), as spreadsheets on the operators' machines read it. The first column is the record's
// time stamp ("dd.MM.yyyy HH:mm:ss", local time), then one column per recorded value in the
// device's list order: the value's text without unit, worked out from that record's words. A
// record that holds no words for a value gives an empty field. A field that holds the
// separator, a quote or a line break is put in quotes (quotes inside doubled); every other field
// is written as it stands. With the header the first line is "Zeit" and the values' names.
//
// Records are read whole, one at a time, from the oldest to the newest, however long they are;
// the sampler may add records meanwhile (the ring buffer serializes access) and each value is
// worked out under its device's lock.
struct DataLoggingCsvOptions {
    bool header = true;                    // ExportHeader (default 1)
    QString separator = QStringLiteral(";"); // ExportSeperatorKey (default ";")

    // The registry's values (the defaults without settings; an empty separator is the default).
    static DataLoggingCsvOptions FromRegistry();
};

// The whole export as bytes.
QByteArray DataLoggingCsvBytes(CBaseTool& tool, const DataLoggingCsvOptions& options);
// Writes the export to path through FileWriter, so a failure leaves an older file as it was;
// the result carries the system's reason of a failure (and another user's link that refused
// the path).
FileWriteResult WriteDataLoggingCsv(const QString& path, CBaseTool& tool, const DataLoggingCsvOptions& options);

// A field as written: quoted when it holds the separator, a quote, CR or LF.
QString CsvField(const QString& text, const QString& separator);

} // namespace nb
