/*
 * Links the relay entry dialog to a relay value, passing the text in and out through the shared
 * ValueText and AcceptText.
 */
#include "entry/RelaisEntryController.h"

#include "values/BaseValueRelais.h"

namespace nb {

CRelaisEntryController::CRelaisEntryController(CBaseValueRelais& value, bool hiddenInput)
    : CEntryController(value, hiddenInput)
{
}

QString CRelaisEntryController::Text() const
{
    return ValueText();
}

unsigned CRelaisEntryController::Accept(const QString& text)
{
    return AcceptText(text);
}

} // namespace nb
