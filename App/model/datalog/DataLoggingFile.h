#pragma once
#include "recording/RecordingBufferInfo.h"

#include <QString>

#include <functional>
#include <memory>

namespace nb {

class CException;
class CRecordingDocument;
class CWriterFile;

// Writing and reading recording files (.llo, see CWriterFile) with the program's error reports.
//
// A file is streamed through FileWriter into a new file beside the old one and renamed over it,
// nothing of its size through memory, so a failed write leaves the old file as it was; where it
// cannot be replaced (a file of another owner in a group's folder) it is written in place from
// the finished copy, keeping owner and mode; a link at the name is followed only when it is the
// user's or root's. Reading maps the ring buffers of the file read-only where they lie in it,
// from the descriptor the gate opened, when nobody but the user can cut that file; any other
// file's buffers are read into memory. A reader survives a rewrite or cut of its file: it says so
// once and shows no more of it (CCyclicBuffer).
//
// File and archive errors go to the reporter in force (ScopedRecordingFileReporter), by default
// ReportRecordingFileException. Both functions may run on any thread: the recorders write their
// recordings on their own threads.

// Writes the document's plant with the given recorder mode (CWriterFile::Mode: 0 data logging
// with the data-logging buffers, else the short-term-storage buffers) and info's interval and
// span (0 or below written as 1). Returns the root object, which only borrows the plant, also
// after a failure; *written (when given) tells whether the file was written.
std::unique_ptr<CWriterFile> WriteDataLoggingFile(const QString& path, CRecordingDocument& document, int mode,
                                                  const RecordingBufferInfo& info, bool* written = nullptr);
// Reads a recording; the root object owns the plant read. nullptr after a failure, which has
// been reported.
std::unique_ptr<CWriterFile> ReadDataLoggingFile(const QString& path);

// Whether the file is a recording: a regular file that starts with the root object's class
// record ("CWriterFile", any schema). A name that would replace another kind of file is refused.
bool IsRecordingFile(const QString& path);

// When a plant closes: with DataLoggingAutosave set, the data-logging recording is written to
// DataLoggingAutosaveFile with the registry's interval and span. Without a file name nothing is
// written and the log says so. False when a save was due and failed or had no file.
bool AutosaveDataLogging(CRecordingDocument& document);

// How a file or archive error of a recording file is reported (saving: while writing).
using RecordingFileReporter =
    std::function<void(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)>;

// Puts a reporter in force for the lifetime of the object (tests).
class ScopedRecordingFileReporter {
public:
    explicit ScopedRecordingFileReporter(RecordingFileReporter reporter);
    ~ScopedRecordingFileReporter();
    ScopedRecordingFileReporter(const ScopedRecordingFileReporter&) = delete;
    ScopedRecordingFileReporter& operator=(const ScopedRecordingFileReporter&) = delete;

private:
    RecordingFileReporter m_previous;
};

// The text of the program's report: for a recording not saved, which file and why (the
// system's reason where it gave one); else the prompt an unexpected format or a newer version
// chooses, or defaultPromptId with the path.
QString RecordingFileReportText(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId);

// The program's report: logs the error, then shows the message box with RecordingFileReportText.
// On a thread other than the application's the box is queued to the application's thread and
// the caller goes on at once; without an application object only the log has it.
void ReportRecordingFileException(const QString& path, const CException& exception, bool saving,
                                  unsigned defaultPromptId);

} // namespace nb
