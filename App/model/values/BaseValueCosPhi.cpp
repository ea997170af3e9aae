/*
 * Converts power factors between signed hundredths and text. FactorText writes a kind letter and
 * two decimals, and SetFromText reads a letter and a number back, checks them against the range
 * and stores the word. FormatRaw and GetRangeText both go through FactorText, reading words as
 * signed 16-bit numbers.
 */
#include "values/BaseValueCosPhi.h"

#include "Numbers.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

#include <cmath>
#include <cstdlib>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueCosPhi, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueCosPhi::CBaseValueCosPhi() = default;

CBaseValueCosPhi::CBaseValueCosPhi(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeCosPhi;
}

CBaseValueCosPhi::~CBaseValueCosPhi() = default;

int CBaseValueCosPhi::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, true);
    return 1;
}

QString CBaseValueCosPhi::FactorText(int16_t hundredths)
{
    // 100 has no kind; the leading blank gives it the same width as the lettered texts.
    if (hundredths == 100)
        return QStringLiteral(" 1.00");
    const QChar kind = hundredths < 0 ? u'k' : u'i';
    const int magnitude = std::abs(int(hundredths));
    // A device may hold words beyond 1.00; "i0.150" would read back as 0.15, so such a word shows
    // its true factor, which entry rejects (or, for "k1.00", takes as 1.00).
    return QStringLiteral("%1%2.%3").arg(kind).arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

int CBaseValueCosPhi::SetFromText(const QString& text)
{
    // A kind letter and one decimal number, nothing after it.
    QStringView rest = QStringView(text).trimmed();
    // The letter is only stripped to validate the number part; an explicit sign is rejected, so a
    // negative factor can only come from the letter k.
    if (!rest.isEmpty() && QStringLiteral("IiKk").contains(rest.front()))
        rest = rest.mid(1);
    if (!IsNumberText(rest) || rest.trimmed().front() == u'-' || rest.trimmed().front() == u'+')
        return invalidText;
    // Every character other than a digit or point becomes a blank, so leadingDouble reads the
    // number after the letter: "k0.90" turns into " 0.90" and yields 0.90.
    QString digits = text;
    for (QChar& c : digits)
        if ((c < u'0' || c > u'9') && c != u'.')
            c = u' ';
    const double number = Numbers::leadingDouble(digits);
    if (number > 2.0)
        return invalidText;
    // Rounded to hundredths: 0.857 gives floor(85.7 + 0.5) = 86. Numbers above 2.0 were already
    // rejected, and anything above 100 fails here, so "i1.50" is invalid.
    int h = int(std::floor(number * 100.0 + 0.5));
    if (h < 0 || h > 100)
        return invalidText;
    QString trimmed = text;
    TrimWhitespace(trimmed);
    const QChar kind = trimmed.isEmpty() ? QChar() : trimmed[0];
    // A leading "1" forces 100 whatever follows, and "k1.00" stays 100 because 1.00 has no kind;
    // any other first character is invalid.
    if (kind == u'1')
        h = 100;
    else if (kind == u'K' || kind == u'k')
        h = h == 100 ? 100 : -h;
    else if (kind != u'I' && kind != u'i')
        return invalidText;
    // With a range, -h must not fall below the capacitive bound nor h below the inductive one:
    // with minimum -80, "k0.70" (-70) is below range while "k0.90" (-90) passes; with maximum 80,
    // "i0.70" is above range. Zero is never accepted with a range.
    if (h != 100 && m_min != m_max) {
        if (h == 0)
            return invalidText;
        if (h < 0 && h > m_min)
            return belowRange;
        if (h > 0 && h < m_max)
            return aboveRange;
    }
    // Stored as two's complement, so -90 becomes 0xFFA6.
    SetRaw(uint16_t(int16_t(h)), 0, 0xFFFF);
    return 0;
}

void CBaseValueCosPhi::FormatRaw(CFormatedString& out, double number) const
{
    out.Parse(FactorText(int16_t(WordOfNumber(number))));
}

QString CBaseValueCosPhi::GetRangeText() const
{
    if (m_min == m_max)
        return QString();
    return FactorText(int16_t(WordOfNumber(m_min))) + QStringLiteral(" ... ") + FactorText(int16_t(WordOfNumber(m_max)));
}

} // namespace nb
