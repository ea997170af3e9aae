#include "events/EvMemDataTurnOff.h"

#include "Archive.h"
#include "readers/ContinuedFields.h"
#include "EventRecord.h"
#include "StringHelpers.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataTurnOff, CEvMemDataNormal, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

namespace {

// A width or precision beyond this comes from a broken file; the text would only grow.
constexpr int maxFieldWidth = 512;

int readNumber(const QString& text, qsizetype& i)
{
    int value = 0;
    while (i < text.size() && text[i].isDigit()) {
        value = std::min(maxFieldWidth, value * 10 + (text[i].unicode() - u'0'));
        ++i;
    }
    return value;
}

// Puts the values into a format text written with printf integer directives, without handing
// the text to printf: flags (- + blank # 0), width, precision and the length letters h, hh, l,
// ll and I64 are honoured for d, i, u, o, x and X; any other conversion takes the value's
// decimal text; a directive with "*" or without a value left stays as written.
QString formatIntegerDirectives(const QString& format, const std::array<int32_t, CEvMemDataTurnOff::valueCount>& values)
{
    static const QString flagChars = QStringLiteral("-+ #0");
    static const QString otherConversions = QStringLiteral("cCsSeEfgGaAp");
    QString out;
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false, plus = false, blank = false, alternate = false, zero = false;
        while (j < format.size() && flagChars.contains(format[j])) {
            switch (format[j].unicode()) {
            case u'-': left = true; break;
            case u'+': plus = true; break;
            case u' ': blank = true; break;
            case u'#': alternate = true; break;
            default: zero = true; break;
            }
            ++j;
        }
        const int width = readNumber(format, j);
        int precision = -1;
        if (j < format.size() && format[j] == u'.') {
            ++j;
            precision = readNumber(format, j);
        }
        int bits = 32;
        if (format.mid(j, 2) == QStringLiteral("hh")) {
            bits = 8;
            j += 2;
        } else if (format.mid(j, 2) == QStringLiteral("ll")) {
            bits = 64;
            j += 2;
        } else if (format.mid(j, 3) == QStringLiteral("I64")) {
            bits = 64;
            j += 3;
        } else if (j < format.size() && format[j] == u'h') {
            bits = 16;
            ++j;
        } else if (j < format.size() && (format[j] == u'l' || format[j] == u'L')) {
            ++j;
        }
        if (j >= format.size() || next >= values.size()) {
            out += format[i];
            continue;
        }
        const QChar conversion = format[j];
        const int32_t value = values[next];
        QString digits;
        QString prefix;
        bool numeric = true;
        switch (conversion.unicode()) {
        case u'd':
        case u'i': {
            int64_t v = value;
            if (bits == 8)
                v = int8_t(value);
            else if (bits == 16)
                v = int16_t(value);
            digits = QString::number(v < 0 ? -v : v);
            if (v < 0)
                prefix = QStringLiteral("-");
            else if (plus)
                prefix = QStringLiteral("+");
            else if (blank)
                prefix = QStringLiteral(" ");
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            uint64_t v = uint32_t(value);
            if (bits == 8)
                v = uint8_t(value);
            else if (bits == 16)
                v = uint16_t(value);
            else if (bits == 64)
                v = uint64_t(int64_t(value));
            const int base = conversion == u'u' ? 10 : conversion == u'o' ? 8 : 16;
            digits = QString::number(v, base);
            if (conversion == u'X')
                digits = digits.toUpper();
            if (alternate && v != 0 && base == 16)
                prefix = conversion == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
            else if (alternate && base == 8)
                digits.prepend(u'0');
            break;
        }
        default:
            if (!otherConversions.contains(conversion)) {
                out += format[i];
                continue;
            }
            numeric = false;
            digits = QString::number(value);
            break;
        }
        ++next;
        if (numeric && precision >= 0) {
            if (precision == 0 && digits == QStringLiteral("0"))
                digits.clear();
            if (digits.size() < precision)
                digits.prepend(QString(precision - digits.size(), u'0'));
        }
        const qsizetype length = prefix.size() + digits.size();
        if (length >= width)
            out += prefix + digits;
        else if (left)
            out += prefix + digits + QString(width - length, u' ');
        else if (zero && numeric && precision < 0)
            out += prefix + QString(width - length, u'0') + digits;
        else
            out += QString(width - length, u' ') + prefix + digits;
        i = j;
    }
    return out;
}

} // namespace

CEvMemDataTurnOff::CEvMemDataTurnOff()
    : CEvMemDataNormal(typeTurnOff)
{
    m_scales.fill(1.0);
    m_values.fill(0.0);
}

CEvMemDataTurnOff::~CEvMemDataTurnOff() = default;

void CEvMemDataTurnOff::Serialize(CArchive& ar)
{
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
    ReadContinuedText(text, textSize, reader, m_valueFormat, maxFormatLength);
    m_valueFormat.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    for (double& scale : m_scales) {
        scale = ReadContinuedDouble(text, textSize, reader);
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
    return m_text + u'\n' + formatIntegerDirectives(m_valueFormat, scaled);
}

} // namespace nb
