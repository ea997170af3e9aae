#pragma once
#include <QFile>
#include <QString>

#include <cstdint>

namespace nb {

// Reads a Windows-format text file line by line and tells how far it has read. Text mode: CRLF
// becomes LF and Ctrl-Z ends the file; Windows-1252, or UTF-8 after a byte-order mark.
class CTextFileReader {
public:
    CTextFileReader() = default;
    virtual ~CTextFileReader();
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    // mode as the C library writes it ("rt", "r", "rb"); only reading modes are accepted, and
    // "b" reads without the text-mode translation. True when the file is open. The open never
    // waits: a FIFO without a writer opens at once (and IsRegularFile tells it apart).
    bool Open(const QString& fileName, const char* mode = "rt");
    // The next line, its line break kept, in pieces of at most maxLength - 1 characters; each
    // piece counts as a line. False at the end of the file or on a read error.
    bool ReadLine(QString& line, int maxLength);
    bool Close();

    bool IsOpen() const { return m_file.isOpen(); }
    // The number of the line last read.
    int GetLineCount() const { return m_lines; }
    QString GetFileName() const { return m_fileName; }
    int64_t GetFileSize() const { return m_size; }
    // Whether the open file is a plain file (not a FIFO, device, socket or folder).
    bool IsRegularFile() const { return m_regular; }
    // Read position × 100 / size; 100 for an empty file, 0 when the position is unknown.
    int GetPercentRead() const;

private:
    bool getByte(char& c);

    QFile m_file;
    int m_lines = 0;
    int64_t m_size = 0;
    QString m_fileName;
    bool m_textMode = true;
    bool m_utf8 = false;
    bool m_ended = false;
    bool m_regular = false;
};

} // namespace nb
