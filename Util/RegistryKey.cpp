#include "RegistryKey.h"

#include "Archive.h"
#include "Cp1252.h"
#include "MessageService.h"
#include "Numbers.h"
#include "RegistryError.h"

#include <QBuffer>
#include <QtEndian>

namespace nb {

namespace {

const QString kSourceFile = QStringLiteral("CONFIG");

// Reads of object values take at most this many bytes.
constexpr qsizetype kObjectLimit = 4096;
// Plain string reads take at most this many bytes, the terminating zero included.
constexpr qsizetype kStringLimit = 200;
// Enumerations take names of fewer bytes than this.
constexpr qsizetype kEnumNameLimit = 200;
// String maps take names and data of at most this many bytes, the terminating zero included.
constexpr qsizetype kMapLimit = 260;

qsizetype ansiLength(const QString& s)
{
    return Cp1252::encode(s).size();
}

template <typename Fn>
QByteArray storeArchive(Fn&& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    write(ar);
    ar.Close();
    return buffer.data();
}

// Loads from the bytes; false when they do not hold a whole object of the kind expected.
template <typename Fn>
bool loadArchive(const QByteArray& bytes, Fn&& read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        read(ar);
        ar.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

QByteArray storeStrings(const QStringList& list)
{
    return storeArchive([&](CArchive& ar) {
        ar.WriteCount(uint64_t(list.size()));
        for (const QString& s : list)
            ar.WriteString(s);
    });
}

bool loadStrings(const QByteArray& bytes, QStringList& out)
{
    QStringList list;
    if (!loadArchive(bytes, [&](CArchive& ar) {
            const uint32_t n = ar.ReadCount(1);
            for (uint32_t i = 0; i < n; ++i)
                list.append(ar.ReadString());
        }))
        return false;
    out = list;
    return true;
}

template <typename T>
QByteArray storeNumbers(const std::vector<T>& array)
{
    return storeArchive([&](CArchive& ar) {
        ar.WriteCount(uint64_t(array.size()));
        for (T v : array)
            ar << v;
    });
}

template <typename T>
bool loadNumbers(const QByteArray& bytes, std::vector<T>& out)
{
    std::vector<T> array;
    if (!loadArchive(bytes, [&](CArchive& ar) {
            const uint32_t n = ar.ReadCount(sizeof(T));
            array.resize(n);
            for (T& v : array)
                ar >> v;
        }))
        return false;
    // An array keeps the size the caller gave it.
    array.resize(out.size(), T(0));
    out = std::move(array);
    return true;
}

QString stringOf(const RegValue& v, const QString& defaultValue)
{
    if (v.isStringType())
        return v.text();
    if (v.type == REG_BINARY || v.type == REG_NONE) {
        const qsizetype end = v.data.indexOf('\0');
        return Cp1252::decode(end < 0 ? v.data : v.data.left(end));
    }
    return defaultValue;
}

} // namespace

CRegistryKey::CRegistryKey(const QString& subkey, RegHive root, quint32 rights) : m_subkey(subkey)
{
    if (RegKey::open(root, subkey, rights, m_key) != ERROR_SUCCESS) {
        // A key made here can be read back through this object as well.
        RegKey::create(root, subkey, rights | KEY_WRITE, m_key);
    }
}

CRegistryKey::~CRegistryKey()
{
    Close();
}

void CRegistryKey::Close()
{
    m_key.close();
}

RegKey CRegistryKey::OpenSubkey(const QString& name) const
{
    RegKey sub;
    m_key.createSubkey(name, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, sub);
    return sub;
}

RegKey CRegistryKey::keyFor(const QString& subkey) const
{
    return subkey.isEmpty() ? m_key : OpenSubkey(subkey);
}

QString CRegistryKey::GetString(const QString& subkey, const QString& name, const QString& defaultValue) const
{
    RegValue v;
    if (keyFor(subkey).queryValue(name, v) != ERROR_SUCCESS)
        return defaultValue;
    return stringOf(v, defaultValue);
}

quint32 CRegistryKey::GetDWord(const QString& subkey, const QString& name, quint32 defaultValue) const
{
    RegValue v;
    if (keyFor(subkey).queryValue(name, v) != ERROR_SUCCESS)
        return defaultValue;
    if (const auto d = v.dword())
        return *d;
    if ((v.type == REG_BINARY || v.type == REG_NONE) && !v.data.isEmpty() && v.data.size() <= 4) {
        quint32 result = 0;
        for (qsizetype i = v.data.size(); i-- > 0;)
            result = (result << 8) | quint8(v.data[i]);
        return result;
    }
    return defaultValue;
}

bool CRegistryKey::GetBinary(const QString& subkey, const QString& name, QByteArray& data) const
{
    data.clear();
    RegValue v;
    if (keyFor(subkey).queryValue(name, v) != ERROR_SUCCESS)
        return false;
    if (v.isStringType() && v.type != REG_MULTI_SZ)
        data = Cp1252::encode(v.text()) + QByteArray(1, '\0'); // what a program reading bytes sees
    else
        data = v.data;
    return true;
}

bool CRegistryKey::SetBinary(const QString& subkey, const QString& name, const QByteArray* data)
{
    if (name.isNull())
        return !subkey.isEmpty() && m_key.deleteSubkey(subkey) == ERROR_SUCCESS;
    const RegKey k = keyFor(subkey);
    if (!data)
        return k.deleteValue(name) == ERROR_SUCCESS;
    return k.setValue(RegValue::fromBinary(name, *data)) == ERROR_SUCCESS;
}

bool CRegistryKey::SetDWord(const QString& subkey, const QString& name, quint32 value)
{
    return keyFor(subkey).setValue(RegValue::fromDWord(name, value)) == ERROR_SUCCESS;
}

bool CRegistryKey::SetString(const QString& subkey, const QString& name, const QString& text)
{
    if (name.isNull())
        return !subkey.isEmpty() && m_key.deleteSubkey(subkey) == ERROR_SUCCESS;
    const RegKey k = keyFor(subkey);
    if (text.isNull())
        return k.deleteValue(name) == ERROR_SUCCESS;
    // Every write reaches the file before it returns; there is nothing left to flush.
    return k.setValue(RegValue::fromString(name, text)) == ERROR_SUCCESS;
}

int CRegistryKey::GetStringMap(const QString& subkey, std::map<QString, QString>& map) const
{
    std::vector<RegValue> values;
    keyFor(subkey).enumValues(values);
    for (const RegValue& v : values) {
        if (v.type != REG_SZ || ansiLength(v.name) + 1 > kMapLimit || v.ansiSize() > kMapLimit)
            continue;
        map[v.name] = v.text();
    }
    return int(map.size());
}

bool CRegistryKey::SetStringMap(const QString& subkey, const std::map<QString, QString>& map)
{
    if (!subkey.isEmpty())
        m_key.deleteSubkey(subkey);
    bool ok = IsOpen();
    for (const auto& [name, text] : map)
        ok = SetString(subkey, name, text) && ok;
    return ok;
}

int CRegistryKey::GetWordMap(const QString& subkey, std::map<quint16, quint16>& map) const
{
    std::vector<RegValue> values;
    keyFor(subkey).enumValues(values);
    for (const RegValue& v : values) {
        const auto d = v.dword();
        if (!d)
            continue;
        map[quint16(Numbers::leadingInt(v.name))] = quint16(*d);
    }
    return int(map.size());
}

bool CRegistryKey::SetWordMap(const QString& subkey, const std::map<quint16, quint16>& map)
{
    if (!subkey.isEmpty())
        m_key.deleteSubkey(subkey);
    bool ok = IsOpen();
    for (const auto& [key, value] : map)
        ok = SetDWord(subkey, QString::number(key), value) && ok;
    return ok;
}

bool CRegistryKey::record(long rc, quint32 type, quint32 size)
{
    m_lastResult = rc;
    m_lastType = type;
    m_lastSize = size;
    return rc == ERROR_SUCCESS;
}

bool CRegistryKey::SetValue(const QString& name, quint32 value)
{
    return record(m_key.setValue(RegValue::fromDWord(name, value)), REG_DWORD, 4);
}

bool CRegistryKey::SetValue(const QString& name, const QString& text)
{
    const RegValue v = RegValue::fromString(name, text);
    return record(m_key.setValue(v), REG_SZ, quint32(v.ansiSize()));
}

bool CRegistryKey::QueryValue(const QString& name, quint32& value)
{
    RegValue v;
    const long rc = m_key.queryValue(name, v);
    if (rc != ERROR_SUCCESS)
        return record(rc, REG_NONE, 0);
    const auto d = v.dword();
    if (!d)
        return record(ERROR_INVALID_DATA, v.type, quint32(v.ansiSize()));
    value = *d;
    return record(ERROR_SUCCESS, v.type, 4);
}

bool CRegistryKey::QueryValue(const QString& name, QString& text)
{
    RegValue v;
    const long rc = m_key.queryValue(name, v);
    if (rc != ERROR_SUCCESS)
        return record(rc, REG_NONE, 0);
    const quint32 size = quint32(v.ansiSize());
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ)
        return record(ERROR_INVALID_DATA, v.type, size);
    if (size > kStringLimit)
        return record(ERROR_MORE_DATA, v.type, size);
    text = v.text();
    return record(ERROR_SUCCESS, v.type, size);
}

bool CRegistryKey::DeleteValue(const QString& name)
{
    return record(m_key.deleteValue(name), REG_NONE, 0);
}

bool CRegistryKey::DeleteSubkey(const QString& name)
{
    return record(m_key.deleteSubkey(name), REG_NONE, 0);
}

bool CRegistryKey::setObject(const QString& name, const QByteArray& archive)
{
    return record(m_key.setValue(RegValue::fromBinary(name, archive)), REG_BINARY, quint32(archive.size()));
}

bool CRegistryKey::queryObject(const QString& name, QByteArray& archive)
{
    RegValue v;
    const long rc = m_key.queryValue(name, v);
    if (rc != ERROR_SUCCESS)
        return record(rc, REG_NONE, 0);
    if (v.data.size() > kObjectLimit)
        return record(ERROR_MORE_DATA, v.type, quint32(v.data.size()));
    archive = v.data;
    return record(ERROR_SUCCESS, v.type, quint32(v.data.size()));
}

bool CRegistryKey::SetStringList(const QString& name, const QStringList& list)
{
    return setObject(name, storeStrings(list));
}

bool CRegistryKey::QueryStringList(const QString& name, QStringList& list)
{
    QByteArray bytes;
    if (!queryObject(name, bytes))
        return false;
    if (!loadStrings(bytes, list))
        return record(ERROR_INVALID_DATA, m_lastType, m_lastSize);
    return true;
}

bool CRegistryKey::SetStringArray(const QString& name, const QStringList& array)
{
    return setObject(name, storeStrings(array));
}

bool CRegistryKey::QueryStringArray(const QString& name, QStringList& array)
{
    QByteArray bytes;
    QStringList loaded;
    if (!queryObject(name, bytes))
        return false;
    if (!loadStrings(bytes, loaded))
        return record(ERROR_INVALID_DATA, m_lastType, m_lastSize);
    const qsizetype keep = array.size();
    loaded.resize(keep);
    array = loaded;
    return true;
}

bool CRegistryKey::SetByteArray(const QString& name, const QByteArray& array)
{
    return setObject(name, storeArchive([&](CArchive& ar) {
                         ar.WriteCount(uint64_t(array.size()));
                         ar.Write(array.constData(), array.size());
                     }));
}

bool CRegistryKey::QueryByteArray(const QString& name, QByteArray& array)
{
    QByteArray bytes;
    if (!queryObject(name, bytes))
        return false;
    QByteArray loaded;
    if (!loadArchive(bytes, [&](CArchive& ar) {
            const uint32_t n = ar.ReadCount(1);
            loaded.resize(qsizetype(n));
            ar.ReadExactly(loaded.data(), n);
        }))
        return record(ERROR_INVALID_DATA, m_lastType, m_lastSize);
    loaded.resize(array.size(), '\0');
    array = loaded;
    return true;
}

bool CRegistryKey::SetWordArray(const QString& name, const std::vector<quint16>& array)
{
    return setObject(name, storeNumbers(array));
}

template <typename T>
bool CRegistryKey::queryNumbers(const QString& name, std::vector<T>& array)
{
    QByteArray bytes;
    if (!queryObject(name, bytes))
        return false;
    if (!loadNumbers(bytes, array))
        return record(ERROR_INVALID_DATA, m_lastType, m_lastSize);
    return true;
}

bool CRegistryKey::QueryWordArray(const QString& name, std::vector<quint16>& array)
{
    return queryNumbers(name, array);
}

bool CRegistryKey::SetDWordArray(const QString& name, const std::vector<quint32>& array)
{
    return setObject(name, storeNumbers(array));
}

bool CRegistryKey::QueryDWordArray(const QString& name, std::vector<quint32>& array)
{
    return queryNumbers(name, array);
}

bool CRegistryKey::SetRect(const QString& name, const QRect& rect)
{
    const std::vector<quint32> a{quint32(rect.top()), quint32(rect.top() + rect.height()), quint32(rect.left()),
                                 quint32(rect.left() + rect.width()), 0};
    return SetDWordArray(name, a);
}

bool CRegistryKey::QueryRect(const QString& name, QRect& rect)
{
    std::vector<quint32> a(5, 0);
    if (!QueryDWordArray(name, a))
        return false;
    const int top = int(a[0]), bottom = int(a[1]), left = int(a[2]), right = int(a[3]);
    rect = QRect(left, top, right - left, bottom - top);
    return true;
}

bool CRegistryKey::SetPoint(const QString& name, const QPoint& point)
{
    return SetDWordArray(name, {quint32(point.x()), quint32(point.y()), 0, 0, 0});
}

bool CRegistryKey::QueryPoint(const QString& name, QPoint& point)
{
    std::vector<quint32> a(5, 0);
    if (!QueryDWordArray(name, a))
        return false;
    point = QPoint(int(a[0]), int(a[1]));
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

bool enumerate(RegHive root, const QString& subkey, QStringList& names, const QString& prefix, bool values)
{
    names.clear();
    RegKey key;
    // Reading needs no more than read rights; the keys listed this way (languages, drivers)
    // lie where only the administrator may write.
    if (RegKey::open(root, subkey, KEY_READ, key) != ERROR_SUCCESS)
        return false;
    QStringList all;
    long rc = ERROR_SUCCESS;
    if (values) {
        std::vector<RegValue> list;
        rc = key.enumValues(list);
        for (const RegValue& v : list)
            all.append(v.name);
    } else {
        rc = key.enumSubkeys(all);
    }
    const QString operation = values ? QStringLiteral("RegEnumValue") : QStringLiteral("RegEnumKeyEx");
    if (rc != ERROR_SUCCESS) {
        ShowRegistryError(rc, operation, kSourceFile, __LINE__);
        return false;
    }
    for (const QString& name : all) {
        if (ansiLength(name) >= kEnumNameLimit) {
            ShowRegistryError(ERROR_MORE_DATA, operation, kSourceFile, __LINE__);
            return false;
        }
        if (prefix.isEmpty() || name.startsWith(prefix, Qt::CaseInsensitive))
            names.append(name);
    }
    return true;
}

} // namespace

bool EnumRegistrySubkeys(RegHive root, const QString& subkey, QStringList& names, const QString& prefix)
{
    return enumerate(root, subkey, names, prefix, false);
}

bool EnumRegistryValues(RegHive root, const QString& subkey, QStringList& names, const QString& prefix)
{
    return enumerate(root, subkey, names, prefix, true);
}

void ShowRegistryError(long code, const QString& operation, const QString& sourceFile, int line)
{
    const QString text = QStringLiteral("%1 %2\n%3 %4")
                             .arg(QString::number(quint32(code)), operation, sourceFile, QString::number(line));
    MessageService::instance().messageBox(text, RegistryError::text(code), MB_OK | MB_ICONINFORMATION);
}

} // namespace nb
