/*
 * Turns an exception met while reading or writing a file into the text of a message box, and shows
 * it. ExceptionPrompt picks the text: a user exception gives nothing, an archive or file exception
 * may change the prompt id or bring its own message, and otherwise the default prompt is formatted
 * with the native path. The result then passes the global formatter. ReportException only shows
 * that text, with the prompt's help context.
 */
#include "app/ExceptionReport.h"

#include "app/InfoTemplateText.h"

#include "ArchiveException.h"
#include "FileErrors.h"
#include "FileException.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"
#include "UserException.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace nb {
namespace {
constexpr unsigned IDS_BAD_FORMAT = 61728;
constexpr unsigned IDS_NOT_FOUND = 61729;
constexpr unsigned IDS_DISK_FULL = 61730;
constexpr unsigned IDS_ACCESS_DENIED_READ = 61731;
constexpr unsigned IDS_ACCESS_DENIED_WRITE = 61732;
constexpr unsigned IDS_NEWER_VERSION = 2050;
constexpr int kMessageMax = 256;
} // namespace

QString ExceptionPrompt(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId,
                        unsigned* helpContext)
{
    if (dynamic_cast<const CUserException*>(&exception))
        return {};
    unsigned promptId = defaultPromptId;
    unsigned context = 0;
    QString text;
    // Another user's link that refused the path: named after the prompt, which says what failed.
    QString linkReason;
    if (const auto* archive = dynamic_cast<const CArchiveException*>(&exception)) {
        if (archive->IsBadFormat())
            promptId = IDS_BAD_FORMAT;
        else if (archive->Cause() == CArchiveException::newerVersion)
            promptId = IDS_NEWER_VERSION;
    } else if (const auto* file = dynamic_cast<const CFileException*>(&exception)) {
        // An exception without a file name is told about the path first.
        const CFileException named = file->FileName().isEmpty()
                                         ? CFileException(file->Cause(), path, file->OsError(), file->Link())
                                         : *file;
        // A link that refused the path adds its reason; the OS error kSecondName is passed on, and
        // every other error is reported as ELOOP.
        if (!named.Link().isEmpty())
            linkReason = SystemErrorText(named.OsError() == kSecondName ? kSecondName : ELOOP, named.Link());
        QString own;
        // A message of the exception's own wins over every prompt id; it is cut to kMessageMax - 1
        // (255) characters and keeps the help context GetErrorMessage gave.
        if (named.GetErrorMessage(own, &context))
            text = own.left(kMessageMax - 1);
        // The prompts by cause apply only when there is neither an own text nor a link reason.
        if (text.isEmpty() && linkReason.isEmpty()) {
            switch (named.Cause()) {
            case CFileException::fileNotFound:
            case CFileException::badPath:
                promptId = IDS_NOT_FOUND;
                break;
            case CFileException::accessDenied:
                promptId = saving ? IDS_ACCESS_DENIED_WRITE : IDS_ACCESS_DENIED_READ;
                break;
            case CFileException::diskFull:
                promptId = IDS_DISK_FULL;
                break;
            default:
                break;
            }
        }
    }
    // Example: a file not found with no own text takes IDS_NOT_FOUND, its "%1" gets the path with
    // native separators, and that id becomes the help context.
    if (text.isEmpty()) {
        text = FormatResString(promptId, {QDir::toNativeSeparators(path)});
        context = promptId;
    }
    if (helpContext)
        *helpContext = context;
    text = GetInfoTemplateText().ExpandTemplateVariables(text);
    return linkReason.isEmpty() ? text : text + QStringLiteral("\n\n") + linkReason;
}

void ReportException(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)
{
    unsigned context = 0;
    const QString prompt = ExceptionPrompt(path, exception, saving, defaultPromptId, &context);
    if (prompt.isEmpty())
        return;
    MessageService::instance().messageBox(prompt, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION,
                                          context);
}

} // namespace nb
