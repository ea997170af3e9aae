#include "entry/TextEntryController.h"

#include "values/BaseValueString.h"

namespace nb {

CTextEntryController::CTextEntryController(CBaseValueString& value, bool hiddenInput)
    : CEntryController(value, hiddenInput), m_text(value)
{
}

QString CTextEntryController::Text() const
{
    if (!m_text.IsValid())
        return QString();
    // The value pads its text with blanks; they come back when it is taken.
    QString text = m_text.GetDeviceText().left(MaxChars());
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

int CTextEntryController::MaxChars() const
{
    return m_text.GetLength();
}

unsigned CTextEntryController::Accept(const QString& text)
{
    m_text.SetText(text);
    Taken();
    return 0;
}

} // namespace nb
