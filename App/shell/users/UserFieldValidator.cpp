/*
 * Rejects input holding a zero character or any character outside Windows-1252, and accepts
 * everything else.
 */
#include "UserFieldValidator.h"

#include "Cp1252.h"

namespace nb {

QValidator::State CUserFieldValidator::validate(QString& input, int&) const
{
    for (const QChar c : input)
        if (c.unicode() == 0 || Cp1252::fromUnicode(c.unicode()) < 0)
            return Invalid;
    return Acceptable;
}

} // namespace nb
