#include "ApplicationHelp.h"

#include "HelpService.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QCoreApplication>
#include <QWidget>

#include <mutex>

namespace nb {

namespace {
std::mutex g_mutex;
QString g_helpFile;
} // namespace

void ApplicationHelp::SetHelpFile(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_helpFile = path;
}

QString ApplicationHelp::HelpFile()
{
    std::lock_guard lock(g_mutex);
    return g_helpFile;
}

bool ApplicationHelp::ShowContext(QWidget* owner, unsigned contextId)
{
    if (HelpService::instance().showContext(owner, HelpFile(), contextId))
        return true;
    QString text = LoadResString(IDS_HELP_FAILED);
    if (text.isEmpty())
        text = QStringLiteral("Die Hilfe konnte nicht aufgerufen werden.");
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace nb
