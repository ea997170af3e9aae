/*
 * Hands out tip lines from a gated file. Open records the path and whether the file starts with
 * the byte-order mark. ReadTip pulls lines through readLine until one is a tip, wrapping to the
 * start once, and decode turns its bytes into text. Seek and Position let the dialog resume at a
 * stored byte offset; Seek also clears the Ctrl-Z end, so a wrap can read again. TimeStamp formats
 * the file's modification time for comparison with the profile.
 */
#include "splash/TipsReader.h"

#include "Cp1252.h"

#include <QFileInfo>

namespace nb {

namespace {
// Compared with the first three bytes at Open; the same three bytes are skipped whenever a line is
// read from offset 0.
const char kBom[] = "\xEF\xBB\xBF";

QString twoDigits(int n)
{
    // Pads to two places with zeros: 7 gives "07", 12 stays "12".
    return QString::number(n).rightJustified(2, u'0');
}
} // namespace

bool CTipsReader::Open(const QString& path)
{
    // Any earlier file is dropped first, so a failed Open leaves the reader closed.
    Close();
    // The tips file is named by the installation and read on the user's click: a FIFO or a
    // device there must not hold the program.
    if (m_file.open(path) != FileGate::Refusal::None)
        return false;
    m_path = path;
    m_utf8 = m_file.peek(3) == QByteArray(kBom);
    m_ended = false;
    return true;
}

void CTipsReader::Close()
{
    if (m_file.isOpen())
        m_file.close();
    m_ended = false;
}

bool CTipsReader::Seek(qint64 position)
{
    if (!m_file.isOpen() || position < 0 || position > m_file.size())
        return false;
    if (!m_file.seek(position))
        return false;
    m_ended = false;
    return true;
}

qint64 CTipsReader::Position() const
{
    return m_file.isOpen() ? m_file.pos() : 0;
}

bool CTipsReader::readLine(QByteArray& line)
{
    line.clear();
    if (m_ended)
        return false;
    // Only at offset 0: after Seek(0) on a wrap the mark is skipped again, so it never reaches a
    // tip.
    if (m_file.pos() == 0 && m_utf8)
        m_file.skip(3);
    char buffer[kMaxLine];
    const qint64 n = m_file.readLine(buffer, kMaxLine);
    // A count of zero or less ends reading here.
    if (n <= 0)
        return false;
    line = QByteArray(buffer, int(n));
    // Ctrl-Z ends the file as text mode reads it.
    const qsizetype eof = line.indexOf('\x1A');
    if (eof >= 0) {
        line.truncate(eof);
        m_ended = true;
        // A Ctrl-Z at the very start of the line leaves nothing, so it reads as the end; m_ended
        // keeps later calls at the end until Seek clears it.
        if (line.isEmpty())
            return false;
    }
    // CRLF becomes a single LF, so a tip ends the same way whichever break the file uses.
    if (line.endsWith("\r\n")) {
        line.chop(2);
        line.append('\n');
    }
    return true;
}

QString CTipsReader::decode(const QByteArray& line) const
{
    return m_utf8 ? QString::fromUtf8(line) : Cp1252::decode(line);
}

CTipsReader::Result CTipsReader::ReadTip(QString& tip)
{
    if (!m_file.isOpen())
        return Result::NoTip;
    const qint64 start = m_file.pos();
    bool wrapped = false;
    QByteArray line;
    for (;;) {
        // After wrapping, reaching the offset where this call began means the whole file was
        // passed without a tip. With start 0 this check is skipped, and the second end of file
        // answers instead.
        if (wrapped && m_file.pos() >= start && start > 0)
            return Result::NoTip;
        if (!readLine(line)) {
            // The end: on from the start, once.
            if (wrapped)
                return Result::NoTip;
            wrapped = true;
            if (!Seek(0))
                return Result::ReadError;
            continue;
        }
        // readLine never hands back an empty line, so the first byte exists.
        const char first = line.at(0);
        if (first == ' ' || first == '\t' || first == '\n' || first == '\r' || first == ';')
            continue;
        tip = decode(line);
        return Result::Tip;
    }
}

QString CTipsReader::TimeStamp() const
{
    if (!m_file.isOpen())
        return QString();
    return FormatTimeStamp(QFileInfo(m_path).lastModified());
}

QString CTipsReader::FormatTimeStamp(const QDateTime& time)
{
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid time gives an empty stamp rather than indexing the tables with day 0.
    if (!time.isValid())
        return QString();
    const QDate d = time.date();
    const QTime t = time.time();
    // dayOfWeek runs from 1 (Monday) to 7 and month from 1 to 12, hence the minus one. The day is
    // padded with a blank, so day 5 reads " 5", while the clock fields use zeros.
    return QString::fromLatin1(kDays[d.dayOfWeek() - 1]) + u' ' + QString::fromLatin1(kMonths[d.month() - 1]) + u' '
           + QString::number(d.day()).rightJustified(2, u' ') + u' ' + twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':'
           + twoDigits(t.second()) + u' ' + QString::number(d.year());
}

} // namespace nb
