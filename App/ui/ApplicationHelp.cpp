#include "ApplicationHelp.h"

#include "HelpService.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QCoreApplication>
#include <QWidget>

namespace nb {

// Kept by the help service, so that message boxes of the library code open the same file.
void ApplicationHelp::SetHelpFile(const QString& path)
{
    HelpService::setProgramHelpFile(path);
}

QString ApplicationHelp::HelpFile()
{
    return HelpService::programHelpFile();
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
