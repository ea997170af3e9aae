/*
 * Turn-off events add a printf-style value format and a fixed array of values, each with its own
 * scale, to normal events. Parsing reads the format and the scales, which may continue over
 * further lines. A driver record fills the values. The description appends the format with each
 * value scaled, rounded and put in place of its directive, in order.
 */
#include "events/EvMemDataTurnOff.h"

#include "Archive.h"
#include "readers/ContinuedFields.h"
#include "EventRecord.h"
#include "SafeFormat.h"
#include "StringHelpers.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataTurnOff, CEvMemDataNormal, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

namespace {

// The integer forms of printf for the values (flags, width, precision and the length letters
// hh, h, l, ll and I64 for d, i, u, o, x and X); any other conversion takes the value's decimal
// text. The directives are found by the shared walker: the format comes from a file.
QString formatIntegerDirectives(const QString& format, const std::array<int32_t, CEvMemDataTurnOff::valueCount>& values)
{
    // next walks the values in order, one for each directive; after the last value the callback
    // answers nullopt and leaves that directive to FormatDirectives.
    size_t next = 0;
    return FormatDirectives(format, [&](const FormatDirective& d) -> std::optional<QString> {
        if (next >= values.size())
            return std::nullopt;
        const int32_t value = values[next++];
        QString digits;
        QString prefix;
        bool numeric = true;
        switch (d.conversion.unicode()) {
        case u'd':
        case u'i': {
            // Signed forms narrow first for hh and h, so 300 with %hhd becomes the int8 value 44.
            int64_t v = value;
            if (d.bits == 8)
                v = int8_t(value);
            else if (d.bits == 16)
                v = int16_t(value);
            // Magnitude and sign are built separately so padding can go between them; in 64 bits
            // -v cannot overflow, even for INT32_MIN.
            digits = QString::number(v < 0 ? -v : v);
            if (v < 0)
                prefix = QStringLiteral("-");
            else if (d.plus)
                prefix = QStringLiteral("+");
            else if (d.blank)
                prefix = QStringLiteral(" ");
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            // Unsigned forms start from the 32-bit pattern, so -1 with %u gives 4294967295; ll or
            // I64 sign-extends, so -1 with %llx gives ffffffffffffffff.
            uint64_t v = uint32_t(value);
            if (d.bits == 8)
                v = uint8_t(value);
            else if (d.bits == 16)
                v = uint16_t(value);
            else if (d.bits == 64)
                v = uint64_t(int64_t(value));
            const int base = d.conversion == u'u' ? 10 : d.conversion == u'o' ? 8 : 16;
            digits = QString::number(v, base);
            if (d.conversion == u'X')
                digits = digits.toUpper();
            // The # flag puts 0x or 0X before nonzero hex values and a 0 before octal digits.
            if (d.alternate && v != 0 && base == 16)
                prefix = d.conversion == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
            else if (d.alternate && base == 8)
                digits.prepend(u'0');
            break;
        }
        default:
            numeric = false;
            digits = QString::number(value);
            break;
        }
        // Precision sets a minimum digit count: %.3d of 7 gives 007, and precision 0 with value 0
        // prints no digits.
        if (numeric && d.precision >= 0) {
            if (d.precision == 0 && digits == QStringLiteral("0"))
                digits.clear();
            if (digits.size() < d.precision)
                digits.prepend(QString(d.precision - digits.size(), u'0'));
        }
        const qsizetype length = prefix.size() + digits.size();
        // Width is a minimum length. Left-justified output gets blanks after it. The zero flag
        // puts zeros between sign and digits only when no precision is given; otherwise blanks go
        // before the sign. For example, %05d of -42 gives -0042.
        if (length >= d.width)
            return prefix + digits;
        if (d.left)
            return prefix + digits + QString(d.width - length, u' ');
        if (d.zero && numeric && d.precision < 0)
            return prefix + QString(d.width - length, u'0') + digits;
        return QString(d.width - length, u' ') + prefix + digits;
    });
}

} // namespace

CEvMemDataTurnOff::CEvMemDataTurnOff()
    : CEvMemDataNormal(typeTurnOff)
{
    // Scales start at 1.0, so a template without parsed scales shows its values unscaled.
    m_scales.fill(1.0);
    m_values.fill(0.0);
}

CEvMemDataTurnOff::~CEvMemDataTurnOff() = default;

void CEvMemDataTurnOff::Serialize(CArchive& ar)
{
    // The stored order is the format, then all scales, then all values, and loading must follow
    // exactly that order.
    CEvMemDataNormal::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_valueFormat;
        for (double scale : m_scales)
            ar << scale;
        for (double value : m_values)
            ar << value;
        return;
    }
    ar >> m_valueFormat;
    for (double& scale : m_scales)
        ar >> scale;
    for (double& value : m_values)
        ar >> value;
}

int CEvMemDataTurnOff::ParseTemplate(QString& text, int textSize, CTextFileReader* reader)
{
    CEvMemDataNormal::ParseTemplate(text, textSize, reader);
    // The format may run over continuation lines and is read with maxFormatLength as its limit.
    ReadContinuedText(text, textSize, reader, m_valueFormat, maxFormatLength);
    // The two characters backslash and n in the file become a real line break.
    m_valueFormat.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    for (double& scale : m_scales) {
        scale = ReadContinuedDouble(text, textSize, reader);
        // A scale of 0 becomes 1.0, so that value is shown unscaled.
        if (scale == 0.0)
            scale = 1.0;
    }
    return 0;
}

int CEvMemDataTurnOff::CopyFromTemplate(const CEvMemDataBase& templ)
{
    if (!templ.IsKindOf(CEvMemDataTurnOff::StaticRuntimeClass()))
        return 0;
    CEvMemDataNormal::CopyFromTemplate(templ);
    const auto& other = static_cast<const CEvMemDataTurnOff&>(templ);
    m_valueFormat = other.m_valueFormat;
    m_scales = other.m_scales;
    m_values = other.m_values;
    return 1;
}

int CEvMemDataTurnOff::LoadRawRecord(const EventRecord* record, std::time_t readTime)
{
    if (!CEvMemDataNormal::LoadRawRecord(record, readTime))
        return 0;
    for (int i = 0; i < valueCount; ++i)
        m_values[size_t(i)] = double(uint32_t(record->values[i]));
    return 1;
}

QString CEvMemDataTurnOff::GetDescription() const
{
    std::array<int32_t, valueCount> scaled{};
    for (size_t i = 0; i < scaled.size(); ++i)
        scaled[i] = RoundToLong(m_values[i] * m_scales[i]);
    // The event's text and the formatted values are joined by a line break.
    return m_text + u'\n' + formatIntegerDirectives(m_valueFormat, scaled);
}

} // namespace nb
