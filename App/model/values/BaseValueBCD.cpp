/*
 * Accepts typed text for a four-digit BCD word, checking each digit against the digit at the same
 * place in the lower and upper bound rather than comparing whole numbers. Definition parsing and
 * display come from the hexadecimal base.
 */
#include "values/BaseValueBCD.h"

#include "StringHelpers.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueBCD, CBaseValueHex, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr int maxDigits = 4;

QString fourDigits(uint16_t word)
{
    // Pads to four lowercase hexadecimal digits, so place i of the entry lines up with place i of
    // each bound; for example 0x905 becomes "0905".
    return QStringLiteral("%1").arg(word, maxDigits, 16, QLatin1Char('0'));
}
} // namespace

CBaseValueBCD::CBaseValueBCD() = default;

CBaseValueBCD::CBaseValueBCD(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueHex(id, flags, owner)
{
    m_definitionCode = definitionCodeBCD;
}

CBaseValueBCD::~CBaseValueBCD() = default;

int CBaseValueBCD::SetFromText(const QString& text)
{
    if (text.size() > maxDigits || !IsHexDigits(text))
        return -1;
    const uint16_t word = HexToWord(text);
    // Example: range 0x0000 to 0x2359 and entry "2360" give '6' above '5' at the third place, so
    // the entry is rejected even though 0x2360 is close to the upper bound.
    if (m_min != m_max) {
        const QString digits = fourDigits(word);
        const QString low = fourDigits(WordOfNumber(m_min));
        const QString high = fourDigits(WordOfNumber(m_max));
        for (int i = 0; i < maxDigits; ++i)
            if (digits[i] < low[i] || digits[i] > high[i])
                return -1;
    }
    SetRaw(word, 0, 0xFFFF);
    return 0;
}

} // namespace nb
