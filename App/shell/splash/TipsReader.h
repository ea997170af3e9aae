#pragma once
#include "GatedFile.h"

#include <QDateTime>
#include <QString>

namespace nb {

// Reads the tips file one tip at a time, as the tips dialog shows them. The file is read as
// bytes in Windows text mode (CRLF is a line break, Ctrl-Z ends the file) in lines of at most
// 1000 bytes; a line that begins with a blank, a tab, a line break or ";" is no tip. At the end
// of the file reading goes on from its start. A file without any tip line answers no tip after
// one full pass instead of reading forever. Tips are Windows-1252, or UTF-8 when the file
// begins with a byte-order mark.
//
// Positions are byte offsets in the file, as the profile keeps them (FilePos).
class CTipsReader {
public:
    enum class Result {
        Tip,        // a tip was read
        NoTip,      // the file holds no tip line
        ReadError,  // going back to the start failed
    };
    static constexpr int kMaxLine = 1000;

    // False when the file cannot be opened for reading.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }

    // Moves to a read position; false when it cannot be reached (beyond the end, negative).
    bool Seek(qint64 position);
    qint64 Position() const;

    // The next tip, its line break included.
    Result ReadTip(QString& tip);

    // The file's modification time in the standard date-and-time form
    // ("Wed Jan  2 02:03:55 1980"); empty when the file is not open.
    QString TimeStamp() const;
    static QString FormatTimeStamp(const QDateTime& time);

private:
    // One line of at most kMaxLine - 1 bytes; false at the end of the file.
    bool readLine(QByteArray& line);
    QString decode(const QByteArray& line) const;

    GatedFile m_file;
    QString m_path; // the file opened; the device holds only its descriptor
    bool m_utf8 = false;
    bool m_ended = false;
};

} // namespace nb
