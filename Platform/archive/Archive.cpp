#include "Archive.h"

#include "Cp1252.h"
#include "GatedFile.h"

#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>

namespace nb {

namespace {

constexpr uint16_t nullTag = 0x0000;
constexpr uint16_t newClassTag = 0xFFFF;
constexpr uint16_t classTag = 0x8000;
constexpr uint16_t bigObjectTag = 0x7FFF;
constexpr uint32_t bigClassTag = 0x80000000u;
// Longest class name the format allows.
constexpr uint16_t maxClassNameLength = 64;

} // namespace

CArchive::CArchive(QIODevice* file, unsigned mode, int bufferSize)
    : m_file(file), m_mode(mode), m_uncaughtAtStart(std::uncaught_exceptions())
{
    if (auto* fileDevice = qobject_cast<QFileDevice*>(file))
        m_filePath = fileDevice->fileName();
    if (!file)
        ThrowArchiveException(CArchiveException::genericException);
    if (IsLoading()) {
        // Counts and lengths are checked against the size of the file, so it must have one.
        if (!file->isReadable() || file->isSequential()) {
            m_file = nullptr;
            ThrowArchiveException(CArchiveException::genericException);
        }
        m_fileSize = file->size();
    } else if (!file->isWritable()) {
        m_file = nullptr;
        ThrowArchiveException(CArchiveException::readOnly);
    }
    m_buffer.resize(size_t(std::max(bufferSize, 16)));
    m_loaded.emplace_back(); // index 0: the null reference
    if (IsLoading()) {
        CObject::WatchDestruction(&m_living);
        m_watching = true;
    }
}

int CArchive::GetFileDescriptor() const
{
    if (const auto* gated = dynamic_cast<const GatedFile*>(m_file))
        return gated->handle();
    if (const auto* fileDevice = qobject_cast<const QFileDevice*>(m_file))
        return fileDevice->handle();
    return -1;
}

CArchive::~CArchive()
{
    if (m_file && IsStoring() && !(m_mode & bNoFlushOnDelete)
        && std::uncaught_exceptions() == m_uncaughtAtStart) {
        try {
            Close();
        } catch (const CFileException& e) {
            qWarning("Archive not closed, its last bytes were lost: %s", qPrintable(e.Description()));
        } catch (const CArchiveException& e) {
            qWarning("Archive not closed: %s", qPrintable(e.Description()));
        }
    }
    Abort();
    if (m_watching)
        CObject::UnwatchDestruction(&m_living);
}

void CArchive::ThrowArchiveException(int cause) const
{
    throw CArchiveException(cause, m_filePath);
}

void CArchive::ThrowFileError(int osError) const
{
    if (osError == 0)
        throw CFileException(CFileException::genericException, m_filePath);
    throw CFileException::FromErrno(osError, m_filePath);
}

void CArchive::CheckStoring() const
{
    if (!m_file)
        ThrowArchiveException(CArchiveException::genericException);
    if (IsLoading())
        ThrowArchiveException(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_file)
        ThrowArchiveException(CArchiveException::genericException);
    if (IsStoring())
        ThrowArchiveException(CArchiveException::writeOnly);
}

// ---- buffer and file

bool CArchive::FillBuffer()
{
    errno = 0;
    const qint64 got = m_file->read(m_buffer.data(), qint64(m_buffer.size()));
    if (got < 0)
        ThrowFileError(errno ? errno : EIO);
    m_cur = 0;
    m_max = qsizetype(got);
    return got > 0;
}

void CArchive::FlushBuffer()
{
    qsizetype done = 0;
    while (done < m_cur) {
        errno = 0;
        const qint64 written = m_file->write(m_buffer.data() + done, m_cur - done);
        if (written <= 0) {
            const int err = errno;
            m_cur = 0; // what could not be written is lost either way
            ThrowFileError(err ? err : EIO);
        }
        done += qsizetype(written);
    }
    m_cur = 0;
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (IsLoading()) {
        // Give back what was read ahead, so that the file stands where loading stopped.
        if (m_max > m_cur && !m_file->seek(m_file->pos() - (m_max - m_cur)))
            throw CFileException(CFileException::badSeek, m_filePath);
        m_cur = m_max = 0;
        return;
    }
    FlushBuffer();
    if (auto* fileDevice = qobject_cast<QFileDevice*>(m_file)) {
        errno = 0;
        if (!fileDevice->flush()) {
            const int err = errno;
            ThrowFileError(err ? err : EIO);
        }
    }
}

void CArchive::Close()
{
    if (!m_file)
        return;
    try {
        Flush();
    } catch (...) {
        Abort();
        throw;
    }
    Abort();
}

void CArchive::Abort()
{
    m_file = nullptr;
    m_cur = m_max = 0;
    m_storedObjects.clear();
    m_storedClasses.clear();
    m_loaded.clear();
    m_loaded.emplace_back();
    m_mapCount = 1;
}

qint64 CArchive::GetPosition() const
{
    if (!m_file)
        return -1;
    if (IsLoading())
        return m_file->pos() - (m_max - m_cur);
    return m_file->pos() + m_cur;
}

qint64 CArchive::BytesLeft() const
{
    if (!m_file || IsStoring())
        return 0;
    return std::max<qint64>(0, m_fileSize - GetPosition());
}

void CArchive::EnsureAvailable(qint64 size)
{
    if (size <= BytesLeft())
        return;
    // The file may have grown since the archive was made.
    m_fileSize = m_file->size();
    if (size > BytesLeft())
        ThrowArchiveException(CArchiveException::endOfFile);
}

void CArchive::Skip(qint64 n)
{
    CheckLoading();
    if (n < 0)
        ThrowArchiveException(CArchiveException::badIndex);
    EnsureAvailable(n);
    const qint64 target = GetPosition() + n;
    if (!m_file->seek(target))
        throw CFileException(CFileException::badSeek, m_filePath);
    m_cur = m_max = 0;
}

// ---- raw bytes and numbers

void CArchive::Write(const void* data, qint64 size)
{
    CheckStoring();
    const char* in = static_cast<const char*>(data);
    const qsizetype capacity = qsizetype(m_buffer.size());
    while (size > 0) {
        if (m_cur == 0 && size >= capacity) {
            // Large blocks go straight to the file.
            while (size > 0) {
                errno = 0;
                const qint64 written = m_file->write(in, size);
                if (written <= 0) {
                    const int err = errno;
                    ThrowFileError(err ? err : EIO);
                }
                in += written;
                size -= written;
            }
            return;
        }
        const qsizetype take = qsizetype(std::min<qint64>(size, capacity - m_cur));
        std::memcpy(m_buffer.data() + m_cur, in, size_t(take));
        m_cur += take;
        in += take;
        size -= take;
        if (m_cur == capacity)
            FlushBuffer();
    }
}

qint64 CArchive::Read(void* data, qint64 size)
{
    CheckLoading();
    char* out = static_cast<char*>(data);
    qint64 done = 0;
    while (done < size) {
        if (m_cur == m_max) {
            if (size - done >= qint64(m_buffer.size())) {
                errno = 0;
                const qint64 got = m_file->read(out + done, size - done);
                if (got < 0)
                    ThrowFileError(errno ? errno : EIO);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            if (!FillBuffer())
                break;
        }
        const qsizetype take = qsizetype(std::min<qint64>(size - done, m_max - m_cur));
        std::memcpy(out + done, m_buffer.data() + m_cur, size_t(take));
        m_cur += take;
        done += take;
    }
    return done;
}

void CArchive::ReadExactly(void* data, qint64 size)
{
    if (Read(data, size) != size)
        ThrowArchiveException(CArchiveException::endOfFile);
}

template <typename T>
CArchive& CArchive::WriteLE(T v)
{
    CheckStoring();
    const T le = qToLittleEndian(v);
    if (qsizetype(m_buffer.size()) - m_cur > qsizetype(sizeof(T))) {
        std::memcpy(m_buffer.data() + m_cur, &le, sizeof(T));
        m_cur += qsizetype(sizeof(T));
    } else {
        Write(&le, sizeof(T));
    }
    return *this;
}

template <typename T>
T CArchive::ReadLE()
{
    CheckLoading();
    T v;
    if (m_max - m_cur >= qsizetype(sizeof(T))) {
        std::memcpy(&v, m_buffer.data() + m_cur, sizeof(T));
        m_cur += qsizetype(sizeof(T));
    } else {
        ReadExactly(&v, sizeof(T));
    }
    return qFromLittleEndian(v);
}

template CArchive& CArchive::WriteLE<uint8_t>(uint8_t);
template CArchive& CArchive::WriteLE<uint16_t>(uint16_t);
template CArchive& CArchive::WriteLE<uint32_t>(uint32_t);
template CArchive& CArchive::WriteLE<uint64_t>(uint64_t);
template uint8_t CArchive::ReadLE<uint8_t>();
template uint16_t CArchive::ReadLE<uint16_t>();
template uint32_t CArchive::ReadLE<uint32_t>();
template uint64_t CArchive::ReadLE<uint64_t>();

CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return WriteLE(bits);
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return WriteLE(bits);
}

CArchive& CArchive::operator>>(float& v)
{
    const uint32_t bits = ReadLE<uint32_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    const uint64_t bits = ReadLE<uint64_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// ---- strings and counts

void CArchive::WriteStringLength(uint64_t length, bool wide)
{
    if (wide)
        *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    if (length < 0xFF) {
        *this << uint8_t(length);
    } else if (length < 0xFFFE) {
        *this << uint8_t(0xFF) << uint16_t(length);
    } else if (length < 0xFFFFFFFFu) {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(length);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(0xFFFFFFFFu) << uint64_t(length);
    }
}

void CArchive::ReadStringLength(qint64& length, bool& wide)
{
    wide = false;
    uint8_t b = ReadLE<uint8_t>();
    if (b < 0xFF) {
        length = b;
        return;
    }
    uint16_t w = ReadLE<uint16_t>();
    if (w == 0xFFFE) {
        // Wide marker; the length follows again. A WORD of 0xFFFE after it is a length.
        wide = true;
        b = ReadLE<uint8_t>();
        if (b < 0xFF) {
            length = b;
            return;
        }
        w = ReadLE<uint16_t>();
    }
    if (w < 0xFFFF) {
        length = w;
        return;
    }
    const uint32_t d = ReadLE<uint32_t>();
    if (d < 0xFFFFFFFFu) {
        length = d;
        return;
    }
    const uint64_t q = ReadLE<uint64_t>();
    if (q > uint64_t(std::numeric_limits<qint64>::max() / 2))
        ThrowArchiveException(CArchiveException::endOfFile);
    length = qint64(q);
}

void CArchive::WriteString(const QString& text)
{
    CheckStoring();
    bool lossless = true;
    const QByteArray bytes = Cp1252::encode(text, &lossless);
    if (lossless) {
        WriteStringLength(uint64_t(bytes.size()), false);
        Write(bytes.constData(), bytes.size());
        return;
    }
    WriteStringLength(uint64_t(text.size()), true);
    for (const QChar c : text)
        WriteLE(uint16_t(c.unicode()));
}

QString CArchive::ReadString()
{
    CheckLoading();
    qint64 length = 0;
    bool wide = false;
    ReadStringLength(length, wide);
    if (length == 0)
        return QString();
    if (wide) {
        if (length > BytesLeft() / 2)
            EnsureAvailable(length * 2);
        QString text(qsizetype(length), Qt::Uninitialized);
        ReadExactly(text.data(), length * 2);
        char16_t* units = reinterpret_cast<char16_t*>(text.data());
        for (qint64 i = 0; i < length; ++i)
            units[i] = qFromLittleEndian(units[i]);
        return text;
    }
    EnsureAvailable(length);
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    ReadExactly(bytes.data(), length);
    return Cp1252::decode(bytes);
}

void CArchive::WriteCount(uint64_t count)
{
    if (count < 0xFFFF) {
        *this << uint16_t(count);
    } else if (count < 0xFFFFFFFFu) {
        *this << uint16_t(0xFFFF) << uint32_t(count);
    } else {
        *this << uint16_t(0xFFFF) << uint32_t(0xFFFFFFFFu) << uint64_t(count);
    }
}

uint32_t CArchive::ReadCount(qint64 minBytesPerItem)
{
    uint64_t count = ReadLE<uint16_t>();
    if (count == 0xFFFF) {
        count = ReadLE<uint32_t>();
        if (count == 0xFFFFFFFFu)
            count = ReadLE<uint64_t>();
    }
    if (count > std::numeric_limits<uint32_t>::max())
        ThrowArchiveException(CArchiveException::endOfFile);
    if (minBytesPerItem > 0 && qint64(count) > BytesLeft() / minBytesPerItem)
        EnsureAvailable(qint64(count) * minBytesPerItem);
    return uint32_t(count);
}

// ---- objects

uint32_t CArchive::NextMapIndex()
{
    if (m_mapCount > maxMapCount)
        ThrowArchiveException(CArchiveException::badIndex);
    return m_mapCount++;
}

QByteArray CArchive::NewClassNameAt(const QByteArray& bytes)
{
    // The tag, the schema and the name's length, each a WORD; then the name.
    constexpr qsizetype head = 6;
    if (bytes.size() < head || qFromLittleEndian<uint16_t>(bytes.constData()) != newClassTag)
        return {};
    const uint16_t length = qFromLittleEndian<uint16_t>(bytes.constData() + 4);
    if (length == 0 || length > maxClassNameLength || bytes.size() < head + length)
        return {};
    return bytes.mid(head, length);
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass)
{
    auto it = m_storedClasses.find(runtimeClass);
    if (it != m_storedClasses.end()) {
        const uint32_t index = it->second;
        if (index < bigObjectTag) {
            *this << uint16_t(classTag | index);
        } else {
            *this << bigObjectTag << uint32_t(bigClassTag | index);
        }
        return;
    }
    const QByteArray name(runtimeClass->ClassName());
    if (name.isEmpty() || name.size() > maxClassNameLength)
        ThrowArchiveException(CArchiveException::badClass);
    *this << newClassTag << runtimeClass->FileSchema() << uint16_t(name.size());
    Write(name.constData(), name.size());
    m_storedClasses.emplace(runtimeClass, NextMapIndex());
}

void CArchive::WriteObject(const CObject* object)
{
    CheckStoring();
    if (!object) {
        *this << nullTag;
        return;
    }
    auto it = m_storedObjects.find(object);
    if (it != m_storedObjects.end()) {
        const uint32_t index = it->second;
        if (index < bigObjectTag) {
            *this << uint16_t(index);
        } else {
            *this << bigObjectTag << index;
        }
        return;
    }
    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    if (!runtimeClass->IsSerializable())
        ThrowArchiveException(CArchiveException::badClass);
    WriteClass(runtimeClass);
    m_storedObjects.emplace(object, NextMapIndex());
    // Storing does not change the object; Serialize serves both directions.
    const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    CheckLoading();
    if (!expected)
        expected = CObject::StaticRuntimeClass();

    const uint16_t wordTag = ReadLE<uint16_t>();
    uint32_t tag = 0;
    if (wordTag == bigObjectTag)
        tag = ReadLE<uint32_t>();
    else
        tag = (uint32_t(wordTag & classTag) << 16) | (wordTag & bigObjectTag);

    const CRuntimeClass* runtimeClass = nullptr;
    uint16_t schema = 0;
    if (wordTag == newClassTag) {
        schema = ReadLE<uint16_t>();
        const uint16_t nameLength = ReadLE<uint16_t>();
        if (nameLength == 0 || nameLength > maxClassNameLength)
            ThrowArchiveException(CArchiveException::badClass);
        char name[maxClassNameLength];
        ReadExactly(name, nameLength);
        runtimeClass = CRuntimeClass::FromName(QByteArrayView(name, nameLength));
        if (!runtimeClass || !runtimeClass->IsSerializable())
            ThrowArchiveException(CArchiveException::badClass);
        if (runtimeClass->FileSchema() != schema && !runtimeClass->IsVersionable())
            ThrowArchiveException(CArchiveException::badSchema);
        NextMapIndex();
        m_loaded.push_back({runtimeClass, schema, nullptr});
    } else if (tag & bigClassTag) {
        const uint32_t index = tag & ~bigClassTag;
        if (index == 0 || index >= m_loaded.size() || !m_loaded[index].runtimeClass)
            ThrowArchiveException(CArchiveException::badIndex);
        runtimeClass = m_loaded[index].runtimeClass;
        schema = m_loaded[index].schema;
    } else {
        if (tag == 0)
            return nullptr;
        if (tag >= m_loaded.size() || !m_loaded[tag].object)
            ThrowArchiveException(CArchiveException::badIndex);
        CObject* object = m_loaded[tag].object;
        if (!object->IsKindOf(expected))
            ThrowArchiveException(CArchiveException::badClass);
        return object;
    }

    if (!runtimeClass->IsDerivedFrom(expected) || !runtimeClass->CanCreate())
        ThrowArchiveException(CArchiveException::badClass);
    const uint32_t index = NextMapIndex();
    const bool outermost = m_loading.empty();
    const size_t firstEntry = m_loaded.size();
    CObject* object = runtimeClass->CreateObject();
    if (!object)
        ThrowArchiveException(CArchiveException::badClass);
    m_loaded.push_back({nullptr, 0, object});
    m_living.objects.insert(object);

    const int savedSchema = m_objectSchema;
    m_objectSchema = schema;
    m_loading.push_back(object);
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loading.pop_back();
        m_objectSchema = savedSchema;
        if (index < m_loaded.size())
            m_loaded[index].object = nullptr;
        if (!IsAdopted(object))
            delete object;
        if (outermost)
            DeleteUnadopted(firstEntry);
        throw;
    }
    m_loading.pop_back();
    m_objectSchema = savedSchema;
    return object;
}

bool CArchive::IsBeingLoaded(const CObject* object) const
{
    return object && std::find(m_loading.begin(), m_loading.end(), object) != m_loading.end();
}

bool CArchive::Adopt(const CObject* object)
{
    return object && m_adopted.insert(object).second;
}

bool CArchive::IsAdopted(const CObject* object) const
{
    return object && m_adopted.count(object) != 0;
}

void CArchive::DeleteUnadopted(size_t first)
{
    // Oldest first: an owner is made before what it reads, and deleting it takes those along.
    for (size_t i = first; i < m_loaded.size(); ++i) {
        CObject* object = m_loaded[i].object;
        if (!object || !m_living.objects.count(object) || IsAdopted(object))
            continue;
        m_loaded[i].object = nullptr;
        m_adopted.insert(object);
        delete object;
    }
}

} // namespace nb
