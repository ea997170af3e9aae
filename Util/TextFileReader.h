#pragma once
#include "FileGate.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace nb {

// Reads a Windows-format text file line by line and tells how far it has read. Text mode: CRLF
// becomes LF and Ctrl-Z ends the file; Windows-1252, or UTF-8 after a byte-order mark.
//
// The file is opened through FileGate: only a regular file of at most the limit opens (never
// a FIFO, a device or a kernel file, and the open never waits), and reading stops at the limit
// whatever size the file claims; IsOverLimit then tells that it went on.
class CTextFileReader {
public:
    CTextFileReader() = default;
    virtual ~CTextFileReader();
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    // mode as the C library writes it ("rt", "r", "rb"); only reading modes are accepted, and
    // "b" reads without the text-mode translation. True when the file is open; otherwise
    // GetRefusal says why not.
    bool Open(const QString& fileName, const char* mode = "rt", int64_t limit = FileGate::defaultLimit);
    // The next line, its line break kept, in pieces of at most maxLength - 1 characters; each
    // piece counts as a line. False at the end of the file, at the limit or on a read error.
    bool ReadLine(QString& line, int maxLength);
    // False when a read failed.
    bool Close();

    bool IsOpen() const { return m_file.isOpen(); }
    // The number of the line last read.
    int GetLineCount() const { return m_lines; }
    QString GetFileName() const { return m_fileName; }
    // The size the file reported when it was opened.
    int64_t GetFileSize() const { return m_size; }
    // What fstat said of the open file (device and inode tell one file under many names).
    const FileGate::Stamp& GetStamp() const { return m_file.stamp(); }
    // Bytes taken from the file so far.
    int64_t GetBytesRead() const { return m_pos; }
    // Why the last Open failed (FileGate::Refusal::None after a successful one).
    FileGate::Refusal GetRefusal() const { return m_refusal; }
    int GetError() const { return m_error; }
    // Whether the file went on past the limit of the open (reading stopped there).
    bool IsOverLimit() const { return m_file.overLimit(); }
    // Whether the file, when it is open, is a regular file (always, since the gate opens no other).
    bool IsRegularFile() const { return m_file.isOpen(); }
    // Read position × 100 / size; 100 for an empty file, 0 when the position is unknown.
    int GetPercentRead() const;

private:
    bool fill();
    bool getChar(char& c);
    bool peekChar(char& c);
    bool getByte(char& c);

    FileGate::File m_file;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    int64_t m_pos = 0;
    bool m_readError = false;
    FileGate::Refusal m_refusal = FileGate::Refusal::None;
    int m_error = 0;
    int m_lines = 0;
    int64_t m_size = 0;
    QString m_fileName;
    bool m_textMode = true;
    bool m_utf8 = false;
    bool m_ended = false;
};

} // namespace nb
