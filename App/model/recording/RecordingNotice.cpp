/*
 * Logs the warning at once, then queues its message box to the application object's thread, so a
 * caller holding a lock or running a recorder never waits on the user.
 */
#include "recording/RecordingNotice.h"

#include "LogSystem.h"
#include "MessageService.h"

#include <QCoreApplication>

namespace nb {

void NoticeRecordingFile(const QString& text)
{
    GetLogSystem().LogText(CLogSystem::KindWarning, 1, QStringLiteral("Recording buffer: %1").arg(text));
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [text] { MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION); },
        Qt::QueuedConnection);
}

} // namespace nb
