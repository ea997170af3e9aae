#include "RegValue.h"

#include "Cp1252.h"

#include <QtEndian>

namespace nb {

QByteArray RegValue::encodeText(const QString& text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

QString RegValue::decodeText(const QByteArray& data)
{
    QString out;
    const qsizetype n = data.size() / 2;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = char16_t(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8));
        if (u == 0)
            break;
        out.append(QChar(u));
    }
    return out;
}

RegValue RegValue::fromString(const QString& name, const QString& text, quint32 type)
{
    return RegValue{name, type, encodeText(text)};
}

RegValue RegValue::fromDWord(const QString& name, quint32 value)
{
    QByteArray d(4, '\0');
    qToLittleEndian(value, d.data());
    return RegValue{name, REG_DWORD, d};
}

RegValue RegValue::fromBinary(const QString& name, const QByteArray& bytes, quint32 type)
{
    return RegValue{name, type, bytes};
}

QString RegValue::text() const
{
    return decodeText(data);
}

std::optional<quint32> RegValue::dword() const
{
    if (type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(data.constData());
}

qsizetype RegValue::ansiSize() const
{
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return Cp1252::encode(text()).size() + 1;
    if (type == REG_MULTI_SZ)
        return data.size() / 2; // one byte per character in the ANSI view
    return data.size();
}

} // namespace nb
