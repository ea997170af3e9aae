/*
 * Writes, reads and recognizes data-logging recording files, and reports when they fail.
 * WriteDataLoggingFile fills a CWriterFile from the document's plant and streams it through a
 * content archive into FileWriter::replaceWith. ReadDataLoggingFile opens the file through the
 * size gate and rebuilds the writer from its archive. Failures of both go to the reporter
 * installed most recently by a live ScopedRecordingFileReporter. Without one, they go to
 * ReportRecordingFileException, which logs them and shows a message box on the application's
 * thread.
 */
#include "datalog/DataLoggingFile.h"

#include "ContentArchive.h"
#include "FileGate.h"
#include "FileWriter.h"
#include "GatedFile.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"
#include "alarms/AlarmFiles.h"
#include "datalog/DataLoggingSettings.h"
#include "datalog/RecordingDocument.h"
#include "datalog/WriterFile.h"
#include "recording/CyclicBuffer.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>


namespace nb {

namespace {

constexpr unsigned kSaveErrorString = 178; // "Fehler beim Speichern der Datei."
constexpr unsigned kOpenErrorString = 179; // "Fehler beim Öffnen des Dokuments."
constexpr unsigned kCannotSaveString = 2360; // "Die Aufzeichnung %1 kann nicht gespeichert werden: %2"
constexpr unsigned kUnknownReasonString = 2182;

std::mutex& reporterMutex()
{
    static std::mutex mutex;
    return mutex;
}

RecordingFileReporter& reporterSlot()
{
    static RecordingFileReporter reporter;
    return reporter;
}

void report(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)
{
    // The reporter is copied under the lock and called outside it. A reporter that shows a dialog
    // or installs another reporter therefore never blocks on the mutex.
    RecordingFileReporter reporter;
    {
        std::lock_guard lock(reporterMutex());
        reporter = reporterSlot();
    }
    if (reporter)
        reporter(path, exception, saving, defaultPromptId);
    else
        ReportRecordingFileException(path, exception, saving, defaultPromptId);
}

// What a report needs of an exception, to be rebuilt on another thread.
struct ErrorCopy {
    bool archive = false;
    int cause = 0;
    QString fileName;
    int osError = 0;
    QString link;

    // Only plain fields are kept, so the copy can go into a queued lambda after the exception
    // itself is gone. An exception of neither class is recorded as a generic file error.
    static ErrorCopy Of(const CException& exception)
    {
        ErrorCopy copy;
        if (const auto* archiveError = dynamic_cast<const CArchiveException*>(&exception)) {
            copy.archive = true;
            copy.cause = archiveError->Cause();
            copy.fileName = archiveError->FileName();
        } else if (const auto* fileError = dynamic_cast<const CFileException*>(&exception)) {
            copy.cause = fileError->Cause();
            copy.fileName = fileError->FileName();
            copy.osError = fileError->OsError();
            copy.link = fileError->Link();
        } else {
            copy.cause = CFileException::genericException;
        }
        return copy;
    }
    QString Prompt(const QString& path, bool saving, unsigned defaultPromptId) const
    {
        // A recording that was not saved: which file, and why where the system said it.
        if (saving && !archive) {
            // When a save fails with an OS error number, the reason is the system's text for that
            // error and the prompt names the native path. Without an error number, the
            // unknown-reason resource text is the reason.
            const QString reason = osError != 0 ? SystemErrorText(osError, link) : LoadResString(kUnknownReasonString);
            return FormatResString(kCannotSaveString, {QDir::toNativeSeparators(path), reason});
        }
        if (archive)
            return FileExceptionPrompt(path, CArchiveException(cause, fileName), defaultPromptId);
        return FileExceptionPrompt(path, CFileException(cause, fileName, osError, link), defaultPromptId);
    }
};

QString describe(const CException& exception)
{
    if (const auto* archiveError = dynamic_cast<const CArchiveException*>(&exception))
        return archiveError->Description();
    if (const auto* fileError = dynamic_cast<const CFileException*>(&exception))
        return fileError->Description();
    return QStringLiteral("unknown error");
}

// An interval or span below 1 second, including 0 or a negative value, becomes 1, so the writer is
// never given a zero period.
int32_t atLeastOne(int32_t seconds)
{
    return std::max<int32_t>(seconds, 1);
}

} // namespace

ScopedRecordingFileReporter::ScopedRecordingFileReporter(RecordingFileReporter reporter)
{
    std::lock_guard lock(reporterMutex());
    // The previous reporter is kept and put back by the destructor. Scopes therefore nest, and the
    // last one built is the one report uses.
    m_previous = std::exchange(reporterSlot(), std::move(reporter));
}

ScopedRecordingFileReporter::~ScopedRecordingFileReporter()
{
    std::lock_guard lock(reporterMutex());
    reporterSlot() = std::move(m_previous);
}

QString RecordingFileReportText(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)
{
    return ErrorCopy::Of(exception).Prompt(path, saving, defaultPromptId);
}

void ReportRecordingFileException(const QString& path, const CException& exception, bool saving,
                                  unsigned defaultPromptId)
{
    GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                           QStringLiteral("Recording file %1 could not be %2: %3")
                               .arg(path, saving ? QStringLiteral("saved") : QStringLiteral("read"), describe(exception)));
    const ErrorCopy error = ErrorCopy::Of(exception);
    // The lambda captures copies, not the exception reference, because on a recorder thread it
    // runs later on the application thread.
    auto show = [error, path, saving, defaultPromptId] {
        MessageService::instance().messageBox(error.Prompt(path, saving, defaultPromptId),
                                              QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to show a message on, and the log entry
    // above is the only trace.
    if (!app)
        return;
    // A recorder thread never waits for the user.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

std::unique_ptr<CWriterFile> WriteDataLoggingFile(const QString& path, CRecordingDocument& document, int mode,
                                                  const RecordingBufferInfo& info, bool* written)
{
    auto writer = std::make_unique<CWriterFile>();
    writer->SetMode(mode);
    writer->SetPlant(document.GetPlant(), true);
    writer->SetInterval(atLeastOne(info.interval));
    writer->SetSpan(atLeastOne(info.span));
    bool done = false;
    try {
        // A document without a plant fails as a generic file exception. It is reported like any
        // other save error and leaves written false.
        if (!writer->GetPlant())
            throw CFileException(CFileException::genericException, path);
        // Streamed into the writer's new file, nothing of its size through memory; where it
        // cannot be replaced (a group's shared file) it is written in place from the finished
        // copy. A reader maps a recording only where nobody else can cut it and guards every
        // read of it, so a rewrite in place by this or another program never ends a reader: a
        // file of someone else's was read into memory, and a reader of the user's own file is
        // told that it was changed. A recording the reader would refuse is not written.
        std::exception_ptr failure;
        // The fill catches everything instead of throwing through FileWriter. It parks the
        // exception in failure and returns EIO, and the parked exception is rethrown after
        // replaceWith so that its own cause, not EIO, is reported.
        const FileWriter::Fill fill = [&](int fd) {
            try {
                QFile file;
                if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                    return EIO;
                CContentArchive ar(&file, CArchive::store);
                ar.SetContentMask(mode == CWriterFile::MODE_DATALOG ? int32_t(ARCHIVE_CONTENT_DATALOG)
                                                                    : int32_t(ARCHIVE_CONTENT_STS));
                ar.WriteObject(writer.get());
                ar.Close();
                // A failed flush means buffered bytes never reached the file, so it is thrown as
                // EIO for this path.
                if (!file.flush())
                    throw CFileException::FromErrno(EIO, path);
                return 0;
            } catch (...) {
                failure = std::current_exception();
                return EIO;
            }
        };
        FileWriter::Options options;
        // The writer uses the same limit that ReadDataLoggingFile opens with, so writer and reader
        // agree on the largest file.
        options.readerLimit = CCyclicBuffer::maxFileSize;
        const FileWriteResult result = FileWriter::replaceWith(path, fill, options);
        if (failure)
            std::rethrow_exception(failure);
        if (!result)
            throw CFileException::FromErrno(result.Error() != 0 ? result.Error() : EIO, path, result.Link());
        done = true;
    } catch (const CException& e) {
        report(path, e, true, kSaveErrorString);
    }
    if (written)
        *written = done;
    // The writer is returned even after a failure; only written tells whether the file was
    // written.
    return writer;
}

std::unique_ptr<CWriterFile> ReadDataLoggingFile(const QString& path)
{
    // Classes are registered first so that the archive can construct the CWriterFile named in the
    // file.
    RegisterModelClasses();
    try {
        GatedFile file;
        // Any refusal of the gate, including a file over CCyclicBuffer::maxFileSize, becomes a
        // file exception built from an errno.
        const FileGate::Refusal refusal = file.open(path, CCyclicBuffer::maxFileSize);
        if (refusal != FileGate::Refusal::None)
            throw CFileException::FromErrno(FileGate::errnoOf(refusal, file.error()), path, file.link());
        CContentArchive ar(&file, CArchive::load, CArchive::defaultBufferSize);
        std::unique_ptr<CWriterFile> writer(ar.ReadObjectAs<CWriterFile>());
        // A null object from ReadObjectAs is turned into a badIndex archive exception.
        if (!writer)
            ar.ThrowArchiveException(CArchiveException::badIndex);
        ar.Close();
        // A cut of the file is told with its name.
        if (const CBasePlant* plant = writer->GetPlant()) {
            for (int i = 0; i < plant->GetTools().GetCount(); ++i) {
                for (const int kind : {RECORDING_DATALOG, RECORDING_STS}) {
                    if (CCyclicBuffer* buffer = plant->GetTools().GetTool(i)->GetRecordingBuffer(kind))
                        buffer->SetSourceName(path);
                }
            }
        }
        return writer;
    } catch (const CException& e) {
        report(path, e, false, kOpenErrorString);
    }
    // After a CException, which has already been reported, the answer is nullptr; other exceptions
    // pass on to the caller.
    return nullptr;
}

bool IsRecordingFile(const QString& path)
{
    GatedFile file;
    if (file.open(path, CCyclicBuffer::maxFileSize, FileGate::NoFollow) != FileGate::Refusal::None)
        return false;
    // A recording's first object is its writer file, of any schema.
    const QByteArray name(NB_RUNTIME_CLASS(CWriterFile)->ClassName());
    // Only the start of the file is read, a fixed header plus the length of the class name, and it
    // is compared with CWriterFile's name.
    return CArchive::NewClassNameAt(file.read(6 + name.size())) == name;
}

bool AutosaveDataLogging(CRecordingDocument& document)
{
    // With autosave off there is nothing to do, and that counts as success.
    if (!IsDataLoggingAutosave())
        return true;
    const QString path = GetDataLoggingAutosaveFile();
    if (path.isEmpty()) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                               QStringLiteral("Data logging is saved at close, but no file is named: nothing saved"));
        return false;
    }
    RecordingBufferInfo info;
    InitDataLoggingBufferInfo(info);
    bool written = false;
    // The returned writer is dropped at once, since only the written flag matters here. Any
    // failure has already been reported.
    WriteDataLoggingFile(path, document, CWriterFile::MODE_DATALOG, info, &written);
    return written;
}

} // namespace nb
