/*
 * Shows the readers' boxes for a file they cannot open: a not-found box, or for any other refusal
 * the first load message that ReportRefusedLoadFile writes into a local message list.
 */
#include "readers/FileNotFoundBox.h"

#include "MessageBoxes.h"
#include "MessageService.h"
#include "SafeFormat.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"

#include <QCoreApplication>

namespace nb {

void ShowFileNotFoundBox(const QString& path)
{
    constexpr unsigned fileNotFound = 200;
    MessageService::instance().beep(MB_ICONEXCLAMATION);
    // The string's "%1" takes the path; the path itself is never read as a format.
    const QString text = FormatResString(fileNotFound, {path});
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

void ShowRefusedFileBox(FileGate::Refusal refusal, int error, const QString& path, int64_t limit, const QString& link)
{
    // A refusal that names no file gets the not-found box instead of a load message.
    if (FileGate::namesNoFile(refusal, error)) {
        ShowFileNotFoundBox(path);
        return;
    }
    CMessageList messages;
    ReportRefusedLoadFile(refusal, error, path, &messages, limit, link);
    const QStringList texts = messages.GetEntryTexts();
    // A refusal that adds no entry, such as None, shows nothing and makes no sound.
    if (texts.isEmpty())
        return;
    MessageService::instance().beep(MB_ICONEXCLAMATION);
    MessageService::instance().messageBox(texts.first(), QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace nb
