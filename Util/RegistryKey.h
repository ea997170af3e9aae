#pragma once
#include "RegKey.h"
#include "RegistryTypes.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace nb {

// One open registry key with typed reads and writes on the key itself or on a named subkey.
//
// A subkey argument that is empty means the key itself; any other name is opened (created when
// missing and the layer can be written) for the call. Reads answer their default when the key,
// the subkey or the value is missing; writes answer false when they fail. Nothing throws, and
// nothing shows a message but the enumeration error of EnumRegistrySubkeys/-Values.
//
// A null QString stands for "no name" or "no data" where that matters: SetString and SetBinary
// with a null value name delete the subkey, with null data the value.
class CRegistryKey {
public:
    // Opens the key below root with the rights given; when it does not exist, creates it.
    // A key that can be neither opened nor created leaves the object closed.
    explicit CRegistryKey(const QString& subkey, RegHive root = HKEY_LOCAL_MACHINE, quint32 rights = KEY_ALL_ACCESS);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    void Close();
    bool IsOpen() const { return !m_key.isNull(); }
    const RegKey& Key() const { return m_key; }
    const QString& GetSubkeyPath() const { return m_subkey; }

    // The named subkey, created when missing, with the rights to read, to create subkeys and
    // to set values; a null key on failure.
    RegKey OpenSubkey(const QString& name) const;

    QString GetString(const QString& subkey, const QString& name, const QString& defaultValue = QString()) const;
    // A REG_DWORD value (or binary data of one to four bytes); the default for anything else,
    // a string in particular, whatever its length.
    quint32 GetDWord(const QString& subkey, const QString& name, quint32 defaultValue = 0) const;
    // The value's data; false and empty data when there is none.
    bool GetBinary(const QString& subkey, const QString& name, QByteArray& data) const;
    bool SetBinary(const QString& subkey, const QString& name, const QByteArray* data);
    bool SetDWord(const QString& subkey, const QString& name, quint32 value);
    bool SetString(const QString& subkey, const QString& name, const QString& text);

    // Adds every REG_SZ value whose name and data fit 260 bytes (as Windows-1252, with the
    // terminating zero); returns the map's count.
    int GetStringMap(const QString& subkey, std::map<QString, QString>& map) const;
    // Replaces the subkey by one holding exactly the map's pairs as REG_SZ values. False when a
    // write failed.
    bool SetStringMap(const QString& subkey, const std::map<QString, QString>& map);
    // Adds every REG_DWORD value as map[name read as a decimal number] = low 16 bits.
    int GetWordMap(const QString& subkey, std::map<quint16, quint16>& map) const;
    // Replaces the subkey by one holding the pairs as REG_DWORD values named by their number.
    bool SetWordMap(const QString& subkey, const std::map<quint16, quint16>& map);

    // Values of the key itself. Each records its result code, the value's type and its size in
    // bytes (strings counted as Windows-1252 with the terminating zero).
    bool SetValue(const QString& name, quint32 value);
    bool SetValue(const QString& name, const QString& text);
    bool QueryValue(const QString& name, quint32& value);
    // A string of up to 200 bytes.
    bool QueryValue(const QString& name, QString& text);
    bool DeleteValue(const QString& name);
    // Deletes the subkey with everything below it.
    bool DeleteSubkey(const QString& name);

    // Objects, kept as REG_BINARY values holding their archive form; a read takes at most
    // 4096 bytes. A read array keeps the number of elements it had before the call: it is
    // filled from the value, padded with zeros or cut to that number. A read list takes every
    // element. A failed read leaves the object as it was.
    bool SetStringList(const QString& name, const QStringList& list);
    bool QueryStringList(const QString& name, QStringList& list);
    bool SetStringArray(const QString& name, const QStringList& array);
    bool QueryStringArray(const QString& name, QStringList& array);
    bool SetByteArray(const QString& name, const QByteArray& array);
    bool QueryByteArray(const QString& name, QByteArray& array);
    bool SetWordArray(const QString& name, const std::vector<quint16>& array);
    bool QueryWordArray(const QString& name, std::vector<quint16>& array);
    bool SetDWordArray(const QString& name, const std::vector<quint32>& array);
    bool QueryDWordArray(const QString& name, std::vector<quint32>& array);
    // A rectangle as five 32-bit entries: top, bottom, left, right (the edges past the last
    // pixel, as Windows keeps them), 0.
    bool SetRect(const QString& name, const QRect& rect);
    bool QueryRect(const QString& name, QRect& rect);
    // A point as five 32-bit entries: x, y, 0, 0, 0.
    bool SetPoint(const QString& name, const QPoint& point);
    bool QueryPoint(const QString& name, QPoint& point);

    long LastResult() const { return m_lastResult; }
    quint32 LastType() const { return m_lastType; }
    quint32 LastSize() const { return m_lastSize; }

private:
    RegKey keyFor(const QString& subkey) const;
    bool record(long rc, quint32 type, quint32 size);
    bool setObject(const QString& name, const QByteArray& archive);
    bool queryObject(const QString& name, QByteArray& archive);
    template <typename T>
    bool queryNumbers(const QString& name, std::vector<T>& array);

    RegKey m_key;
    QString m_subkey;
    long m_lastResult = ERROR_SUCCESS;
    quint32 m_lastType = REG_NONE;
    quint32 m_lastSize = 0;
};

// Fill names with the subkeys (or values) of root\subkey whose names begin with prefix,
// compared without regard to case (an empty prefix takes all). An enumeration error stops the
// loop and shows ShowRegistryError. False when the key cannot be opened or an error occurred.
bool EnumRegistrySubkeys(RegHive root, const QString& subkey, QStringList& names, const QString& prefix = QString());
bool EnumRegistryValues(RegHive root, const QString& subkey, QStringList& names, const QString& prefix = QString());

// A box captioned with the system's text for the code, reading "<code> <operation>\n<file> <line>".
void ShowRegistryError(long code, const QString& operation, const QString& sourceFile, int line);

} // namespace nb
