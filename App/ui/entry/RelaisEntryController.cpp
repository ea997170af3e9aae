#include "entry/RelaisEntryController.h"

#include "values/BaseValueRelais.h"

namespace nb {

CRelaisEntryController::CRelaisEntryController(CBaseValueRelais& value, bool hiddenInput)
    : CEntryController(value, hiddenInput), m_relais(value)
{
}

QString CRelaisEntryController::Text() const
{
    CFormatedString text;
    m_relais.GetText(text, 0);
    return text.GetText();
}

unsigned CRelaisEntryController::Accept(const QString& text)
{
    const unsigned message = TakeText(m_relais, text);
    if (message == 0)
        Taken();
    return message;
}

} // namespace nb
