/*
 * Keeps the load limits in force and writes the load messages for refused files and exceeded
 * limits. Current reads a global pointer that ScopedLoadLimits points at its own copy and restores
 * on destruction, so nested scopes must end in the reverse order of their creation. Each report
 * builds an exception from a limit code and its argument texts and hands it to ReportLoadError,
 * which applies the message cap.
 */
#include "readers/LoadLimits.h"

#include "NBException.h"
#include "TextFileReader.h"
#include "readers/LoadError.h"

#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"

#include <QStringList>

#include <cerrno>

#include <atomic>

namespace nb {

namespace {

const LoadLimits defaultLimits;
std::atomic<const LoadLimits*> limitsInForce{&defaultLimits};

} // namespace

const LoadLimits& LoadLimits::Current()
{
    return *limitsInForce.load();
}

ScopedLoadLimits::ScopedLoadLimits(const LoadLimits& limits) : m_previous(limitsInForce.load()), m_limits(limits)
{
    // The pointer goes to the scope's own copy, so the caller's LoadLimits need not outlive the
    // scope.
    limitsInForce.store(&m_limits);
}

ScopedLoadLimits::~ScopedLoadLimits()
{
    limitsInForce.store(m_previous);
}

bool AcceptLoadFile(const CTextFileReader& reader, const QString& path, CMessageList* messages)
{
    if (reader.IsOpen())
        return true;
    // A limit of -1 makes a too-large file be reported with the current fileBytes.
    ReportRefusedLoadFile(reader.GetRefusal(), reader.GetError(), path, messages, -1, reader.GetLink());
    return false;
}

void ReportRefusedLoadFile(FileGate::Refusal refusal, int error, const QString& path, CMessageList* messages,
                           int64_t limit, const QString& link)
{
    switch (refusal) {
    case FileGate::Refusal::None:
    case FileGate::Refusal::Missing:
        return;
    case FileGate::Refusal::NotRegular:
        ReportLoadLimit(messages, loadFileNotRegular, {path});
        return;
    case FileGate::Refusal::TooLarge:
        ReportLoadLimit(messages, loadFileTooLarge,
                        {path, QString::number(limit < 0 ? LoadLimits::Current().fileBytes : limit)});
        return;
    case FileGate::Refusal::SystemFiles:
        ReportLoadLimit(messages, loadFileSystemFolder, {path});
        return;
    case FileGate::Refusal::Unreadable:
        ReportLoadLimit(messages, loadFileUnreadable, {path, UnreadableReason(error, link)});
        return;
    case FileGate::Refusal::Empty:
        ReportLoadLimit(messages, loadFileEmpty, {path});
        return;
    }
}

void ReportReadPastLimit(const CTextFileReader& reader, const QString& path, CMessageList* messages)
{
    // Silent for a file that was read within its limit.
    if (reader.IsOverLimit())
        ReportLoadLimit(messages, loadFileReadPastLimit, {path, QString::number(reader.GetBytesRead())});
}

QString UnreadableReason(int error, const QString& link)
{
    return SystemErrorText(error, link);
}

void ReportLoadLimit(CMessageList* messages, int code, const QStringList& arguments)
{
    CNBException e(code);
    for (const QString& argument : arguments)
        e.AddArgument(argument);
    ReportLoadError(e, messages);
}

} // namespace nb
