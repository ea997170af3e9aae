#include "ApplicationHelp.h"

#include "HelpFailureText.h"
#include "HelpService.h"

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
    return ShowHelpOrSayWhy(owner, HelpFile(), contextId);
}

} // namespace nb
