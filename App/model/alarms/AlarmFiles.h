#pragma once
#include "alarms/AlarmEntry.h"
#include "alarms/AlarmFileHeader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;

namespace nb {

class CAlarmItem;
class CAlarmSource;
class CException;

// The daily alarm files: "01.alm" to "31.alm" in the alarm folder (CAppSettings::GetAlarmPath of
// the installed settings), a CAlarmFileHeader and one archive stream per record (CAlarmItem or
// CAlarmItemTxt, each with its full class record). A file is appended to record by record; a
// file whose header lies 31 or more counted days away (every month counted as 31 days) is
// emptied and restarted when it is next written, and a file shorter than its header is a new
// file. Gone marks rewrite the two gone fields of the come record in place.
//
// File and archive errors are reported through the installed reporter (ScopedAlarmFileReporter)
// and end the operation with its failure result. All on the user-interface thread.

// The folder with a trailing separator; empty when no settings are installed.
QString GetAlarmFolder();
// Folder + name.
QString AlarmFilePath(const QString& fileName);
// "dd.alm" with the local day of the month of time.
QString AlarmFileName(int64_t time);
QString TodaysAlarmFileName();

// The current time, from the clock that ScopedAlarmClock installed, else the system's.
int64_t AlarmNow();
class ScopedAlarmClock {
public:
    explicit ScopedAlarmClock(std::function<int64_t()> clock);
    ~ScopedAlarmClock();
    ScopedAlarmClock(const ScopedAlarmClock&) = delete;
    ScopedAlarmClock& operator=(const ScopedAlarmClock&) = delete;

private:
    std::function<int64_t()> m_previous;
};

// How a file or archive exception met while reading (saving false) or writing an alarm file is
// reported: by default a message box (ReportFileException).
using AlarmFileReporter =
    std::function<void(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)>;
class ScopedAlarmFileReporter {
public:
    explicit ScopedAlarmFileReporter(AlarmFileReporter reporter);
    ~ScopedAlarmFileReporter();
    ScopedAlarmFileReporter(const ScopedAlarmFileReporter&) = delete;
    ScopedAlarmFileReporter& operator=(const ScopedAlarmFileReporter&) = delete;

private:
    AlarmFileReporter m_previous;
};
// The program's box for a file or archive exception: the prompt chosen by the exception's cause
// (an unexpected format, a file of a newer version), else defaultPromptId with "%1" replaced by
// the path, template variables expanded, exclamation icon.
void ReportFileException(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId);
// The text that box shows.
QString FileExceptionPrompt(const QString& path, const CException& exception, unsigned defaultPromptId);

// D(t) = (year * 12 + month) * 31 + day of the local date; current when |D(now) - D(header)| <= 30.
bool IsAlarmHeaderCurrent(int64_t now, int64_t headerTime);
// Reads 52 bytes from offset 0; false when the file is shorter.
bool ReadAlarmFileHeader(QFile& file, CAlarmFileHeader* header);
// Makes the header current and adds added records to its count: create (or a file shorter than
// its header) writes a new one; a header that is not current restarts the file (emptied, count
// = added). Returns the new count; throws CFileException when the file cannot be written.
uint32_t UpdateAlarmFileHeader(QFile& file, bool create, uint32_t added);

// Creates today's file when missing (header only) and makes its header current. False when it
// cannot be opened.
bool CreateTodaysAlarmFile();
// Appends the come record of the value's alarm to today's file; the result says where (offset 0
// when nothing could be written).
AlarmRecordRef AppendAlarmCome(const CAlarmSource& value, const QString& userName);
// Sets the gone time of the record in its file, after checking that the record there is still
// the come record of that alarm and not gone yet; otherwise nothing is written. The header's
// count stays.
void MarkAlarmGone(const AlarmRecordRef& record);
// Appends a manual entry to the file of this name (today's file when empty); the offset of its
// record, 0 after a failure (reported in a box).
int64_t AppendManualAlarm(const QString& text, const QString& userName, const QString& fileName = QString());

// One record at the file's position, through its own archive. False (reported) when the record
// cannot be read or written.
bool ReadAlarmRecord(QFile& file, std::unique_ptr<CAlarmItem>& item);
bool WriteAlarmRecord(QFile& file, const CAlarmItem& item);

// The records of a file, up to its record count, ending at the first one that cannot be read.
// False when the file cannot be opened or has no complete header (items then stay empty).
bool FillAlarmEntryList(const QString& fileName, std::vector<std::unique_ptr<CAlarmItem>>& items);
// The index of today's file among the names, -1 when it is not there.
int SelectTodaysAlarmFile(const QStringList& fileNames);
// The header time of the file; the current time when it cannot be opened or has no complete
// header.
int64_t GetAlarmFileTime(const QString& fileName);

// Deletes the alarm files ("*.alm") whose header date lies before today one month ago plus one
// day. Files that cannot be opened, have no complete header or cannot be deleted stay. Answers
// how many were deleted.
int DeleteStaleAlarmFiles();

} // namespace nb
