/*
 * Links the number entry dialog to a numeric value: the value's text, its picture with the unit,
 * its range, and acceptance through the shared AcceptText.
 */
#include "entry/NumberEntryController.h"

#include "values/BaseValueNumeric.h"

namespace nb {

CNumberEntryController::CNumberEntryController(CBaseValueNumeric& value, bool hiddenInput)
    : CEntryController(value, hiddenInput), m_number(value)
{
}

QString CNumberEntryController::Text() const
{
    return ValueText();
}

QString CNumberEntryController::PictureText() const
{
    const QString picture = m_number.GetFormatObject().GetText();
    const QString unit = m_number.GetUnitText().trimmed();
    // A single blank separates picture and unit only when both are present; with an empty unit the
    // picture is returned alone.
    if (picture.isEmpty() || unit.isEmpty())
        return picture + unit;
    return picture + u' ' + unit;
}

QString CNumberEntryController::RangeText() const
{
    return m_number.GetRangeText();
}

unsigned CNumberEntryController::Accept(const QString& text)
{
    return AcceptText(text);
}

} // namespace nb
