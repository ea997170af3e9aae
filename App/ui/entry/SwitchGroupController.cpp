/*
 * Keeps the four switch bits of a bit-field value, one per button. Each button shows the value's
 * on or off character, a click toggles it, and Accept writes the bits only after all four texts
 * pass.
 */
#include "entry/SwitchGroupController.h"

#include "entry/ValueDataExchange.h"
#include "values/BaseValueBitField.h"

namespace nb {

CSwitchGroupController::CSwitchGroupController(CBaseValueBitField& value)
    : CEntryController(value), m_field(value)
{
}

QChar CSwitchGroupController::OnChar() const
{
    return m_field.GetOnChar();
}

QChar CSwitchGroupController::OffChar() const
{
    return m_field.GetOffChar();
}

QString CSwitchGroupController::SwitchText(int i) const
{
    return QString(m_field.GetBitChar(bits.at(size_t(i))));
}

QString CSwitchGroupController::Toggled(const QString& text) const
{
    // Any text other than the on character becomes the on character; the on character becomes the
    // off character.
    return text != QString(OnChar()) ? QString(OnChar()) : QString(OffChar());
}

unsigned CSwitchGroupController::Accept(const std::array<QString, switchCount>& texts, int* badSwitch)
{
    // Every text is checked before any bit changes, so a refused one leaves the word whole.
    for (int i = 0; i < switchCount; ++i) {
        const QString& text = texts[size_t(i)];
        // Only the value's exact on or off character is accepted. An empty text, such as one from
        // a missing button, is refused.
        if (text != QString(OnChar()) && text != QString(OffChar())) {
            if (badSwitch)
                *badSwitch = i;
            return IDS_VALUE_INVALID_BIT;
        }
    }
    for (int i = 0; i < switchCount; ++i)
        m_field.SetBitFromText(bits[size_t(i)], texts[size_t(i)]);
    // Taken runs only after all four bits are written.
    Taken();
    return 0;
}

} // namespace nb
