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
    static ScopedMessageService messagesInForce(&messages);
    static ScopedHelpService helpInForce(&help);
    static ScopedUrlOpener urlsInForce(&urls);
}

} // namespace nb
