#include "ApplicationHelp.h"

#include "HelpFailureText.h"
#include "HelpService.h"
#include "MessageService.h"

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

QString ApplicationHelp::FailureText(const QString& helpFile, int error)
{
    return HelpFailureText(helpFile, error);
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
