/*
 * Logs each short-term-storage message, then shows its box directly on the application's thread or
 * queues it there from any other thread, so a recorder's thread returns without waiting.
 */
#include "shortterm/StsMessages.h"

#include "LogSystem.h"
#include "MessageService.h"

#include <QCoreApplication>
#include <QThread>

namespace nb {

QString StsMessageCaption()
{
    return QCoreApplication::applicationName();
}

void ShowStsMessage(const QString& text, const QString& caption, unsigned type)
{
    GetLogSystem().LogText(CLogSystem::KindWarning, 1, QStringLiteral("Short-term storage: %1").arg(text));
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto show = [text, caption, type] { MessageService::instance().messageBox(text, caption, type); };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

} // namespace nb
