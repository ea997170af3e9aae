/*
 * Reads a hexadecimal word's definition and typed entry and shows the word and its range through
 * the number picture. The range is kept as raw word bounds; the BCD value reuses this parsing and
 * display and replaces only the entry check.
 */
#include "values/BaseValueHex.h"

#include "values/DefinitionDefaults.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueHex, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr int maxDigits = 4;
}

CBaseValueHex::CBaseValueHex() = default;

CBaseValueHex::CBaseValueHex(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeHex;
}

CBaseValueHex::~CBaseValueHex() = default;

int CBaseValueHex::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    ParseUnit(text);
    const double first = ParseHexToken(text, false);
    const double second = ParseHexToken(text, false);
    // Bounds may be given in either order: H'FF then H'10 gives the range 0x10 to 0xFF.
    SetRange(std::min(first, second), std::max(first, second));
    return 1;
}

int CBaseValueHex::SetFromText(const QString& text)
{
    // The limit counts the whole text, "H'" included, so with that prefix at most two digits fit.
    if (text.size() > maxDigits)
        return -1;
    const uint16_t word = HexToWord(text);
    // Equal bounds mean no range; then any word from 0 to 0xFFFF is taken.
    if (m_min != m_max && (word < m_min || word > m_max))
        return -1;
    SetRaw(word, 0, 0xFFFF);
    return 0;
}

void CBaseValueHex::FormatRaw(CFormatedString& out, double number) const
{
    // The word's digits fill the picture's places and keep its formats.
    out = CFormatedString::FromTemplate(FormatHexToTemplateString(WordOfNumber(number), m_format.GetText()), m_format);
}

QString CBaseValueHex::GetRangeText() const
{
    if (m_min == m_max)
        return QString();
    const QString picture = m_format.GetText();
    return FormatHexToTemplateString(WordOfNumber(m_min), picture) + QStringLiteral(" ... ")
        + FormatHexToTemplateString(WordOfNumber(m_max), picture);
}

} // namespace nb
