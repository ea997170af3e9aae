#include "DriverUserInterface.h"

#include "Config.h"
#include "DriverModule.h"
#include "DriverSettings.h"

#include "HelpService.h"
#include "MessageService.h"
#include "QtHelpService.h"
#include "QtMessageService.h"
#include "QtUrlOpener.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"
#include "UrlOpener.h"

#include <QApplication>

#include <cerrno>

#include <optional>

namespace nb {

void SetUpDriverUserInterface()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The seams are the process's (one platform library): the program's services, put in force
    // at its start, show this library's boxes, help and links too. Only a host that put none in
    // force gets this library's, which live as long as the library and leave with it.
    static QtMessageService messages;
    static QtHelpService help;
    static QtUrlOpener urls;
    static std::optional<ScopedMessageService> messagesInForce;
    static std::optional<ScopedHelpService> helpInForce;
    static std::optional<ScopedUrlOpener> urlsInForce;
    if (!MessageService::slot().get() && !messagesInForce)
        messagesInForce.emplace(&messages);
    if (!HelpService::slot().get() && !helpInForce)
        helpInForce.emplace(&help);
    if (!UrlOpener::slot().get() && !urlsInForce)
        urlsInForce.emplace(&urls);
}

void ShowSettingsNotSaved(const CDriverSettings* settings)
{
    QString text = LoadResString(IDS_SETTINGS_NOT_SAVED);
    const CConfig* config = settings ? settings->GetConfig() : nullptr;
    if (config && !settings->PlantWrite()) {
        const FileWriteResult& written = settings->PlantWrite();
        text += QStringLiteral("\n\n") + FileErrorText(config->GetIniFile(), written.Error() != 0 ? written.Error() : EIO, written.Link());
    }
    MessageService::instance().messageBox(text, CDriverModule::ModuleTitle(), MB_OK | MB_ICONSTOP);
}

} // namespace nb
