#include "HelpFailureText.h"

#include "HelpService.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"
#include "WinPath.h"

#include <QCoreApplication>

#include <cerrno>

namespace nb {

namespace {
enum : unsigned { IDS_HELP_FAILED = 61703, IDS_HELP_NO_FILE = 20234, IDS_HELP_NO_VIEWER = 20235 };
}

QString HelpFailureText(const QString& helpFile, int error)
{
    QString text = LoadResString(IDS_HELP_FAILED);
    if (text.isEmpty())
        text = QStringLiteral("Die Hilfe konnte nicht aufgerufen werden.");
    // The file as it was looked for, not as the registry or the plant spells it.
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

bool ShowHelpOrSayWhy(QObject* owner, const QString& helpFile, unsigned contextId)
{
    int error = HelpService::noViewer;
    if (HelpService::instance().showContext(owner, helpFile, contextId, &error))
        return true;
    MessageService::instance().messageBox(HelpFailureText(helpFile, error), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace nb
