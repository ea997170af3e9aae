/*
 * Turns a language-text file's bytes into entries and sends them to a device. LoadFile reads the
 * file through FileGate and passes its bytes to LoadBytes. LoadBytes drops a UTF-8 mark, applies
 * text mode, splits the text at LF and hands each line (re-encoded to Windows-1252 when the file
 * was UTF-8) to ParseLine. FillListBox shows each entry through ListLine. StartTransfer copies the
 * entries for a worker that sends those in range and checks for a stop before each one.
 */
#include "langtexts/LanguageTextList.h"

#include "BackgroundTask.h"
#include "Cp1252.h"
#include "FileGate.h"
#include "TextFile.h"
#include "com/ComManager.h"
#include "readers/FileNotFoundBox.h"
#include "tree/ChoiceList.h"

#include <QFile>

#include <algorithm>
#include <memory>

namespace nb {

namespace {

bool isBlank(char c)
{
    // These are the blanks that isspace knows in the C locale.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The leading decimal number of the field, as the C library reads one; false without digits.
bool leadingNumber(QByteArrayView field, int& number)
{
    qsizetype i = 0;
    while (i < field.size() && isBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    // The field is at most four bytes, so value stays at most 9999; for example " 12a" gives 12
    // and true, and " +x" gives false.
    int value = 0;
    bool digits = false;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        digits = true;
    }
    number = negative ? -value : value;
    return digits;
}

} // namespace

CLanguageText CLanguageTextList::ParseLine(QByteArrayView line)
{
    // A NUL ends the line, as it ends a device text.
    if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
        line = line.first(nul);
    // The cut comes after the NUL, so the rest of a longer line is dropped and never becomes an
    // entry.
    line = line.first(std::min<qsizetype>(line.size(), kMaxLineLength));
    // The line end is no part of the text.
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);

    CLanguageText entry;
    // A shorter line uses what it has: for "12" the field is "12".
    const QByteArrayView field = line.first(std::min<qsizetype>(line.size(), 4));
    QByteArrayView rest = line;
    int number = 0;
    // "0000" needs its own test because the >= 1 check below rejects 0; "0012" gives 12, while "
    // -5" gives -5, is rejected, and keeps its four bytes in the text as an information line.
    if (field == QByteArrayView("0000")) {
        entry.number = 0;
        rest = line.sliced(field.size());
    } else if (leadingNumber(field, number) && number >= 1) {
        entry.number = number;
        rest = line.sliced(field.size());
    }
    // Example: "0012 'Motor aus'" leaves " 'Motor aus'", then "Motor aus". Without an opening
    // apostrophe the whole rest is the text; without a closing one the text runs to the line end.
    if (const qsizetype open = rest.indexOf('\''); open >= 0) {
        rest = rest.sliced(open + 1);
        if (const qsizetype close = rest.indexOf('\''); close >= 0)
            rest = rest.first(close);
    }
    // Truncation is on, so the text is padded with blanks or cut to exactly 16 bytes.
    entry.text = rest.toByteArray().leftJustified(CLanguageText::kTextLength, ' ', true);
    return entry;
}

void CLanguageTextList::LoadBytes(QByteArrayView bytes)
{
    m_entries.clear();
    // sliced(3) drops the three-byte mark that detect found.
    const bool utf8 = TextFile::detect(bytes) == TextEncoding::Utf8;
    if (utf8)
        bytes = bytes.sliced(3);
    TextModeFilter filter;
    QByteArray text = filter.feed(bytes);
    // finish gives back what the filter still held at the end of the bytes.
    text += filter.finish();

    qsizetype start = 0;
    while (start < text.size()) {
        // A last line without LF ends at the text's end; a trailing LF adds no empty entry because
        // the loop stops when start reaches the size.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = QByteArrayView(text).sliced(start, end - start);
        QByteArray encoded;
        if (utf8) {
            // Each line is encoded after splitting, so the 249-byte cut in ParseLine counts
            // Windows-1252 bytes.
            encoded = Cp1252::encode(QString::fromUtf8(line));
            line = encoded;
        }
        m_entries.push_back(ParseLine(line));
        start = end + 1;
    }
}

bool CLanguageTextList::LoadFile(const QString& path)
{
    m_entries.clear();
    if (path.isEmpty())
        return false;
    // Someone else's file: a FIFO, a device or a huge file is not read.
    const FileGate::Contents file = FileGate::read(path);
    // The list stays empty because it was cleared above.
    if (!file.readable()) {
        ShowRefusedFileBox(file.refusal, file.error, path, FileGate::defaultLimit, file.link);
        return false;
    }
    LoadBytes(file.bytes);
    return true;
}

QString CLanguageTextList::ListLine(const CLanguageText& entry)
{
    // Numbers are zero-padded to four digits: 7 gives "0007".
    const QString number = entry.IsInfo() ? QStringLiteral("INFO") : QStringLiteral("%1").arg(entry.number, 4, 10, QLatin1Char('0'));
    return number + QLatin1Char('\t') + QLatin1Char('\'') + Cp1252::decode(entry.text) + QLatin1Char('\'');
}

void CLanguageTextList::FillListBox(CChoiceList& list) const
{
    for (const CLanguageText& entry : m_entries)
        list.AddString(ListLine(entry), intptr_t(entry.number));
}

bool CLanguageTextList::InRange(int32_t number, int from, int to)
{
    // Information lines (-1) go out only when from is -1 or lower.
    if (number < from)
        return false;
    // -1 is the largest unsigned number: no upper bound.
    return uint32_t(number) <= uint32_t(to);
}

int CLanguageTextList::StartTransfer(CBackgroundTask* task, CComManager* manager, int deviceNr, int from, int to) const
{
    if (!task || !manager)
        return 0;
    task->Reset();
    // The shared copy belongs to the worker, so loading another file during a transfer does not
    // change what is sent.
    auto entries = std::make_shared<const std::vector<CLanguageText>>(m_entries);
    return task->Start(
        [task, manager, deviceNr, from, to, entries](void*) -> unsigned {
            for (const CLanguageText& entry : *entries) {
                if (task->StopRequested())
                    break;
                if (!InRange(entry.number, from, to))
                    continue;
                const int result = manager->WriteLanguageText(deviceNr, entry.number, entry.text);
                // Progress is posted before the result is checked, so a failed number is reported
                // as well.
                task->NotifyProgress(entry.number);
                if (result != 0) {
                    task->NotifyError(result, true);
                    // The error ends the run without a finished or stopped notice.
                    return 1;
                }
            }
            // A stop asked for after the last entry still ends as stopped.
            if (task->StopRequested())
                task->NotifyStopped();
            else
                task->NotifyFinished();
            return 0;
        },
        nullptr, THREAD_PRIORITY_NORMAL);
}

} // namespace nb
