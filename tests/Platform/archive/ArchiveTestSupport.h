#pragma once
#include "Archive.h"
#include "TestClasses.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <functional>

namespace nb::test {

inline QByteArray storeBytes(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    write(ar);
    ar.Close();
    return bytes;
}

inline QByteArray storeObject(const CObject* object)
{
    return storeBytes([&](CArchive& ar) { ar.WriteObject(object); });
}

// Loads one object of any test class from the bytes; throws what the archive throws.
inline CObject* loadObject(const QByteArray& bytes, const CRuntimeClass* expected = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    CObject* object = ar.ReadObject(expected);
    ar.Close();
    return object;
}

inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/archive/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Builds byte strings for hand-made archive contents.
struct Bytes {
    QByteArray data;
    Bytes& b(int v) { data.append(char(v)); return *this; }
    Bytes& w(int v) { b(v & 0xFF); return b((v >> 8) & 0xFF); }
    Bytes& dw(uint32_t v) { w(int(v & 0xFFFF)); return w(int(v >> 16)); }
    Bytes& raw(const char* s) { data.append(s); return *this; }
    Bytes& newClass(const char* name, int schema)
    {
        w(0xFFFF).w(schema).w(int(qstrlen(name)));
        return raw(name);
    }
    Bytes& str(const char* s) { b(int(qstrlen(s))); return raw(s); }
    operator QByteArray() const { return data; }
};

} // namespace nb::test
