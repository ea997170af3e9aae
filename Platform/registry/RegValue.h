#pragma once
#include "RegistryTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nb {

// One typed registry value. The data has the layout a Windows registry keeps: strings are
// UTF-16LE with their terminating zero, a DWORD is four bytes little-endian, binary data is as
// it is.
class RegValue {
public:
    QString name; // empty: the key's default value ("@" in a .reg file)
    quint32 type = REG_NONE;
    QByteArray data;

    static RegValue fromString(const QString& name, const QString& text, quint32 type = REG_SZ);
    static RegValue fromDWord(const QString& name, quint32 value);
    static RegValue fromBinary(const QString& name, const QByteArray& bytes, quint32 type = REG_BINARY);

    bool isStringType() const { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
    // The text of a string value, up to its first terminating zero (of a multi-string: its
    // first string).
    QString text() const;
    // The number of a REG_DWORD value; nullopt for any other type or size.
    std::optional<quint32> dword() const;
    // The size a program that reads strings as Windows-1252 bytes sees: text bytes plus the
    // terminating zero for string types, the data's length otherwise.
    qsizetype ansiSize() const;

    static QByteArray encodeText(const QString& text); // UTF-16LE plus terminating zero
    static QString decodeText(const QByteArray& data); // up to the first zero character

    bool operator==(const RegValue& o) const = default;
};

} // namespace nb
