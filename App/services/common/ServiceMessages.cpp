/*
 * Shows the service dialogs' message boxes through MessageService, each with the application's
 * name as caption and the string id as help context; the id-only forms load the string's text
 * first.
 */
#include "common/ServiceMessages.h"

#include "MessageService.h"
#include "ResourceSource.h"

#include <QCoreApplication>

namespace nb {

void ShowExclamation(const QString& text, unsigned stringId)
{
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION,
                                          stringId);
}

void ShowExclamation(unsigned stringId)
{
    ShowExclamation(LoadResString(stringId), stringId);
}

void ShowError(unsigned stringId)
{
    MessageService::instance().messageBox(LoadResString(stringId), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONERROR, stringId);
}

} // namespace nb
