#include "ApplicationHelp.h"

#include "HelpService.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"
#include "WinPath.h"

#include <QCoreApplication>
#include <QWidget>

#include <cerrno>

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

QString ApplicationHelp::FailureText(const QString& helpFile, int error)
{
    QString text = LoadResString(IDS_HELP_FAILED);
    if (text.isEmpty())
        text = QStringLiteral("Die Hilfe konnte nicht aufgerufen werden.");
    // The file as it was looked for, not as the registry spells it.
    const QString path = helpFile.isEmpty() ? QString() : WinPath::resolve(helpFile);
    QString why;
    if (error == HelpService::noHelpFile || path.isEmpty())
        why = LoadResString(IDS_HELP_NO_FILE);
    else if (error == HelpService::noViewer)
        why = path + QStringLiteral(": ") + LoadResString(IDS_HELP_NO_VIEWER);
    else
        why = FileErrorText(path, error > 0 ? error : EIO);
    return text + QStringLiteral("\n\n") + why;
}

bool ApplicationHelp::ShowContext(QWidget* owner, unsigned contextId)
{
    const QString file = HelpFile();
    int error = HelpService::noViewer;
    if (HelpService::instance().showContext(owner, file, contextId, &error))
        return true;
    MessageService::instance().messageBox(FailureText(file, error), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace nb
