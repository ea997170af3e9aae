/*
 * Builds the formatted name shown for a value, adding a condition value's true text to its name
 * while the condition holds.
 */
#include "ValueTexts.h"

#include "values/BaseValue.h"
#include "visual/BaseVValueAJANE.h"

namespace nb {

CFormatedString DisplayName(const CBaseValue& value)
{
    const auto* condition = dynamic_cast<const CBaseVValueAJANE*>(&value);
    if (!condition || !condition->GetTextFalse().IsEmpty())
        return value.GetNameObject();
    if (!condition->TestCondition())
        return CFormatedString();
    CFormatedString name(value.GetNameObject());
    CFormatedString blank;
    // The blank takes the format of the name's last run, or the default format for a name without
    // runs.
    blank.AddRun(QStringLiteral(" "), name.GetRunCount() > 0 ? name.GetRun(name.GetRunCount() - 1).format
                                                               : CFormatedString::GetDefaultFormat());
    name.Append(blank);
    name.Append(condition->GetTextTrue());
    return name;
}

} // namespace nb
