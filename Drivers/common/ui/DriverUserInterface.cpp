#include "DriverUserInterface.h"

#include "HelpService.h"
#include "MessageService.h"
#include "QtHelpService.h"
#include "QtMessageService.h"
#include "QtUrlOpener.h"
#include "UrlOpener.h"

#include <QApplication>

namespace nb {

void SetUpDriverUserInterface()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // They live as long as the library; each library has its own.
    static QtMessageService messages;
    static QtHelpService help;
    static QtUrlOpener urls;
    MessageService::install(&messages);
    HelpService::install(&help);
    UrlOpener::install(&urls);
}

} // namespace nb
