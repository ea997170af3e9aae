#pragma once
#include "FileGate.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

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
    // The same for a file the gate has opened already (its limit stays).
    bool Open(FileGate::File file, const QString& fileName, const char* mode = "rt");

    // A file decoded whole, for many readers to go through without reading it again: its
    // characters (CRLF as LF, up to Ctrl-Z) and where each of its lines starts.
    struct Text {
        QString chars;
        std::vector<qsizetype> lineStarts;
        int lineCount() const { return int(lineStarts.size()); }
        // Line i with its line break.
        QStringView line(int i) const
        {
            const qsizetype end = i + 1 < lineCount() ? lineStarts[size_t(i) + 1] : chars.size();
            return QStringView(chars).mid(lineStarts[size_t(i)], end - lineStarts[size_t(i)]);
        }
    };
    // The rest of the open file, decoded and split into lines; what stops ReadLine stops it too.
    std::shared_ptr<const Text> ReadText();
    // Reads text as if it were the file: the same pieces and line numbers as ReadLine gives.
    void OpenText(std::shared_ptr<const Text> text, const QString& fileName);
    // While reading a text: the line the next read starts, -1 within a line or without a text.
    int GetTextLine() const;
    // Moves on to the start of line `line` of the text, each line passed counting as one read.
    void SkipTextLines(int line);
    // The next line, its line break kept, in pieces of at most maxLength - 1 characters; each
    // piece counts as a line. False at the end of the file, at the limit or on a read error.
    bool ReadLine(QString& line, int maxLength);
    // False when a read failed.
    bool Close();

    bool IsOpen() const { return m_file.isOpen() || m_text; }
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
    // The link of another user that refused the last Open, as walked; empty otherwise.
    const QString& GetLink() const { return m_file.link(); }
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
    // Replaying a decoded text instead of a file.
    std::shared_ptr<const Text> m_text;
    qsizetype m_textPos = 0;
    int m_textLine = 0;
};

} // namespace nb
