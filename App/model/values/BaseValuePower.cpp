/*
 * Encodes a power as a kind letter and a magnitude in one word. SetFromText checks the shape of
 * the text and packs the magnitude into its kind's bits. FormatRaw unpacks those bits and puts a
 * resource string for the kind in front of the digits. GetRangeText formats both bounds through
 * FormatRaw.
 */
#include "values/BaseValuePower.h"

#include "Numbers.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValuePower, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
// Resource string ids of the B, F and L prefixes.
constexpr unsigned prefixB = 243;
constexpr unsigned prefixF = 244;
constexpr unsigned prefixL = 245;
} // namespace

CBaseValuePower::CBaseValuePower() = default;

CBaseValuePower::CBaseValuePower(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodePower;
}

CBaseValuePower::~CBaseValuePower() = default;

int CBaseValuePower::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, true);
    return 1;
}

int CBaseValuePower::SetFromText(const QString& text)
{
    QStringView rest = QStringView(text).trimmed();
    // The shape check accepts an optional kind letter in either case, then an optional sign, then
    // only digits; blanks may stand around the text and after the letter.
    if (!rest.isEmpty() && QStringLiteral("BFL").contains(rest.front().toUpper()))
        rest = rest.mid(1);
    rest = rest.trimmed();
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+'))
        rest = rest.mid(1);
    if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return invalidText;
    QString digits = text;
    for (QChar& c : digits)
        if (c < u'0' || c > u'9')
            c = u' ';
    const int64_t number = Numbers::leadingInt(digits);
    QString kind = text;
    TrimWhitespace(kind);
    // Any first character other than B or F, or none at all, selects the L kind.
    const QChar letter = kind.isEmpty() ? QChar() : kind[0].toUpper();
    if (m_min != m_max) {
        if (double(number) < m_min)
            return belowRange;
        if (double(number) > m_max)
            return aboveRange;
    }
    // A magnitude that its kind's bits cannot hold would come back as another kind.
    uint16_t word = 0;
    if (letter == u'B') {
        if (number > 0x7FFF)
            return aboveRange;
        // B stores the negated magnitude, so B100 gives 0xFF9C, which sets bit 15.
        word = uint16_t(-int32_t(number));
    } else if (letter == u'F') {
        if (number > 0x3FFF)
            return aboveRange;
        // F100 gives 0x4064.
        word = uint16_t(number | 0x4000);
    } else {
        if (number > 0x3FFF)
            return aboveRange;
        word = uint16_t(number);
    }
    SetRaw(word, 0, 0xFFFF);
    return 0;
}

void CBaseValuePower::FormatRaw(CFormatedString& out, double number) const
{
    const uint16_t word = WordOfNumber(number);
    unsigned prefix = prefixL;
    unsigned magnitude = word;
    if (word & 0x8000) {
        prefix = prefixB;
        // 0xFF9C gives back 100, shown as the B prefix and 0100; the width of 4 is a minimum, so
        // five-digit magnitudes show in full.
        magnitude = uint16_t(-int32_t(word)) & 0x7FFFu;
    } else if (word & 0x4000) {
        prefix = prefixF;
        magnitude = word & 0x3FFFu;
    }
    const QString text = LoadResString(prefix) + QStringLiteral("%1").arg(magnitude, 4, 10, QLatin1Char('0'));
    out = CFormatedString::FromTemplate(text, m_format);
}

QString CBaseValuePower::GetRangeText() const
{
    if (m_min == m_max)
        return QString();
    CFormatedString low;
    CFormatedString high;
    // The bounds are formatted as raw words, so a bound of 100 shows as the L prefix and 0100.
    FormatRaw(low, m_min);
    FormatRaw(high, m_max);
    return WithUnit(low.GetText()) + QStringLiteral(" ... ") + WithUnit(high.GetText());
}

} // namespace nb
