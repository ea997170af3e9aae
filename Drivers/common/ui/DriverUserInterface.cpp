#include "DriverUserInterface.h"

#include "DriverModule.h"

#include "HelpService.h"
#include "MessageService.h"
#include "QtHelpService.h"
#include "QtMessageService.h"
#include "QtUrlOpener.h"
#include "ResourceSource.h"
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

void ShowSettingsNotSaved()
{
    MessageService::instance().messageBox(LoadResString(IDS_SETTINGS_NOT_SAVED), CDriverModule::ModuleTitle(),
                                          MB_OK | MB_ICONSTOP);
}

} // namespace nb
