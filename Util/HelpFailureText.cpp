#include "HelpFailureText.h"

#include "HelpService.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"
#include "WinPath.h"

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

} // namespace nb
