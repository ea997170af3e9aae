#include "recording/CyclicBuffer.h"

#include "Archive.h"
#include "FileWriter.h"
#include "recording/RingBufferMapping.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nb {

NB_IMPLEMENT_SERIAL(CCyclicBuffer, CObject, 3 | VERSIONABLE_SCHEMA)

namespace {

constexpr int currentSchema = 3;
constexpr int oldestSchema = 2;
constexpr size_t lastOffset = offsetof(CyclicBufferHeader, last);
constexpr size_t countOffset = offsetof(CyclicBufferHeader, count);
constexpr size_t addressOffset = offsetof(CyclicBufferHeader, address);

CyclicBufferHeader HeaderOf(const uint8_t* bytes)
{
    CyclicBufferHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

// The header of a buffer of that shape (which the caller has checked) and state.
CyclicBufferHeader HeaderFor(int capacity, int valuesPerRecord, int bytesPerValue, int last, int count)
{
    CyclicBufferHeader header{};
    header.headerSize = CCyclicBuffer::headerSize;
    header.dataSize = uint32_t(int64_t(capacity) * valuesPerRecord * bytesPerValue);
    header.fileSize = uint32_t(CCyclicBuffer::GetFileSize(capacity, valuesPerRecord, bytesPerValue));
    header.capacity = uint32_t(capacity);
    header.valuesPerRecord = uint32_t(valuesPerRecord);
    header.bytesPerValue = uint32_t(bytesPerValue);
    header.last = last;
    header.count = count;
    header.address = 0;
    return header;
}

void WriteInt(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int32_t ReadInt(const uint8_t* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Whether a header describes a sound buffer: sizes that agree with each other and a state
// inside the capacity.
bool IsSoundHeader(const CyclicBufferHeader& h)
{
    if (h.headerSize != uint32_t(CCyclicBuffer::headerSize) || h.bytesPerValue == 0 || h.valuesPerRecord == 0)
        return false;
    const int64_t fileSize = CCyclicBuffer::GetFileSize(h.capacity, h.valuesPerRecord, h.bytesPerValue);
    if (fileSize > CCyclicBuffer::maxFileSize || h.fileSize != uint64_t(fileSize))
        return false;
    if (uint64_t(h.dataSize) != uint64_t(h.capacity) * h.valuesPerRecord * h.bytesPerValue)
        return false;
    if (h.capacity == 0)
        return h.count == 0 && h.last == 0;
    return h.count >= 0 && uint32_t(h.count) <= h.capacity && h.last >= 0 && uint32_t(h.last) < h.capacity;
}

// How a buffer file is opened and made: never rewritten in place (a view may map it), no
// larger than a buffer can be.
FileWriter::Options BufferFileOptions()
{
    FileWriter::Options options;
    options.readerLimit = CCyclicBuffer::maxFileSize;
    options.mapped = true;
    return options;
}

// Opens an existing buffer file of the shape wanted; -1 when there is none that can be used.
int OpenMatchingFile(const QString& path, const CyclicBufferHeader& wanted)
{
    int error = 0;
    const int fd = FileWriter::openForUpdate(path, 0, BufferFileOptions(), &error);
    if (fd < 0)
        return -1;
    struct stat info {};
    uint8_t raw[CCyclicBuffer::headerSize];
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= off_t(wanted.fileSize)
                  && ::pread(fd, raw, sizeof raw, 0) == ssize_t(sizeof raw);
    if (usable) {
        const CyclicBufferHeader h = HeaderOf(raw);
        usable = IsSoundHeader(h) && h.dataSize == wanted.dataSize && h.fileSize == wanted.fileSize
                 && h.bytesPerValue == wanted.bytesPerValue && h.valuesPerRecord == wanted.valuesPerRecord
                 && h.capacity == wanted.capacity;
    }
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reserves the blocks of a new buffer file now: a full disk must fail here, not while a record is
// written. 0 or the errno.
int ReserveBufferFile(int fd, off_t size)
{
    int rc = ::posix_fallocate(fd, 0, size);
    if (rc == EINVAL || rc == EOPNOTSUPP)
        rc = ::ftruncate(fd, size) == 0 ? 0 : errno;
    return rc;
}

// A new, empty buffer file for the name; -1 when none can be made.
int CreateNewFile(const QString& path, const CyclicBufferHeader& header)
{
    const off_t size = off_t(header.fileSize);
    int error = 0;
    const int fd = FileWriter::openForUpdate(path, O_CREAT | O_EXCL, BufferFileOptions(), &error);
    if (fd >= 0) {
        if (ReserveBufferFile(fd, size) == 0 && ::pwrite(fd, &header, sizeof header, 0) == ssize_t(sizeof header))
            return fd;
        // Left empty: no view maps it, and the next start replaces it.
        const int cut = ::ftruncate(fd, 0);
        (void)cut;
        ::close(fd);
        return -1;
    }
    if (error != EEXIST)
        return -1;
    // Another file has the name (another shape, or a link): a new one is made beside it and
    // renamed over it, never cut, since another view may still map the old one. Made as a fresh
    // one is: its blocks reserved, its header written, nothing of its size through memory.
    int kept = -1;
    const FileWriter::Fill fill = [&header, size](int file) {
        if (const int rc = ReserveBufferFile(file, size); rc != 0)
            return rc;
        return ::pwrite(file, &header, sizeof header, 0) == ssize_t(sizeof header) ? 0 : (errno != 0 ? errno : EIO);
    };
    if (!FileWriter::replaceWith(path, fill, BufferFileOptions(), &kept))
        return -1;
    return kept;
}

} // namespace

CCyclicBuffer::CCyclicBuffer()
    : m_view(std::make_unique<RingBufferMapping>())
{
}

CCyclicBuffer::~CCyclicBuffer() = default;

int64_t CCyclicBuffer::GetFileSize(int64_t capacity, int64_t valuesPerRecord, int64_t bytesPerValue)
{
    // Sizes beyond any buffer answer INT64_MAX instead of overflowing.
    if (capacity < 0 || valuesPerRecord < 0 || bytesPerValue < 0)
        return INT64_MAX;
    using Wide = unsigned __int128;
    const Wide size = Wide(headerSize) + Wide(capacity) * (Wide(valuesPerRecord) * Wide(bytesPerValue) + timeStampSize);
    return size > Wide(INT64_MAX) ? INT64_MAX : int64_t(size);
}

bool CCyclicBuffer::IsWritableLocked() const
{
    return m_header && m_view->IsWritable();
}

void CCyclicBuffer::UnmapLocked()
{
    m_view->Unmap();
    m_header = nullptr;
    m_records = nullptr;
    m_timeStamps = nullptr;
    m_capacity = 0;
    m_valuesPerRecord = 0;
    m_bytesPerValue = 0;
    m_fileName.clear();
}

int CCyclicBuffer::Create(const QString& fileName, int capacity, int valuesPerRecord, int bytesPerValue, int alwaysNew)
{
    SingleLock lock(m_lock);
    UnmapLocked();
    m_storageKind = STORAGE_NONE;
    if (capacity == 0)
        return 1;
    if (capacity < 0 || valuesPerRecord <= 0 || bytesPerValue <= 0)
        return 0;
    const int64_t fileSize = GetFileSize(capacity, valuesPerRecord, bytesPerValue);
    if (fileSize > maxFileSize)
        return 0;

    const CyclicBufferHeader header = HeaderFor(capacity, valuesPerRecord, bytesPerValue, 0, 0);

    int fd = -1;
    bool fresh = true;
    if (!fileName.isEmpty()) {
        if (!alwaysNew) {
            fd = OpenMatchingFile(fileName, header);
            fresh = fd < 0;
        }
        if (fd < 0)
            fd = CreateNewFile(fileName, header);
    }

    bool mapped = false;
    int32_t kind = STORAGE_PAGING_FILE;
    if (fd >= 0) {
        kind = STORAGE_FILE;
        mapped = m_view->MapFile(fd, 0, size_t(fileSize), true);
        ::close(fd);
    } else {
        fresh = true;
        mapped = m_view->MapAnonymous(size_t(fileSize));
    }
    if (!mapped)
        return 0;

    m_header = m_view->Data();
    if (fresh) {
        std::memcpy(m_header, &header, sizeof header);
        m_view->Flush();
    }
    // The slot held the view's address on Windows; no reader uses it, and an address has no
    // business in a file.
    WriteInt(m_header + addressOffset, 0);
    m_records = m_header + headerSize;
    m_timeStamps = m_records + header.dataSize;
    m_capacity = capacity;
    m_valuesPerRecord = valuesPerRecord;
    m_bytesPerValue = bytesPerValue;
    m_storageKind = kind;
    if (kind == STORAGE_FILE)
        m_fileName = fileName;
    return 1;
}

int CCyclicBuffer::IsOpen() const
{
    SingleLock lock(m_lock);
    return IsMappedLocked() ? 1 : 0;
}

int CCyclicBuffer::StorageKind() const
{
    SingleLock lock(m_lock);
    return m_storageKind;
}

int CCyclicBuffer::GetCapacity() const
{
    SingleLock lock(m_lock);
    return m_capacity;
}

int CCyclicBuffer::GetValuesPerRecord() const
{
    SingleLock lock(m_lock);
    return m_valuesPerRecord;
}

int CCyclicBuffer::GetBytesPerValue() const
{
    SingleLock lock(m_lock);
    return m_bytesPerValue;
}

int CCyclicBuffer::GetCount() const
{
    SingleLock lock(m_lock);
    int last = 0;
    int count = 0;
    StateLocked(last, count);
    return count;
}

int CCyclicBuffer::GetLast() const
{
    SingleLock lock(m_lock);
    int last = 0;
    int count = 0;
    StateLocked(last, count);
    return last;
}

bool CCyclicBuffer::IsReadOnly() const
{
    SingleLock lock(m_lock);
    return m_header && !m_view->IsWritable();
}

QString CCyclicBuffer::GetFileName() const
{
    SingleLock lock(m_lock);
    return m_fileName;
}

int CCyclicBuffer::RecordLimitLocked() const
{
    return m_capacity;
}

bool CCyclicBuffer::StateLocked(int& last, int& count) const
{
    last = 0;
    count = 0;
    if (!m_header || m_capacity <= 0)
        return false;
    const int32_t l = ReadInt(m_header + lastOffset);
    const int32_t c = ReadInt(m_header + countOffset);
    if (l < 0 || l >= m_capacity || c < 0 || c > m_capacity)
        return false;
    last = l;
    count = c;
    return true;
}

void CCyclicBuffer::SetStateLocked(int last, int count)
{
    WriteInt(m_header + lastOffset, last);
    WriteInt(m_header + countOffset, count);
}

int CCyclicBuffer::StartSlotLocked(int position, int last, int count) const
{
    const int n = m_capacity;
    if (count <= 0)
        return -1;
    if (position == -1)
        return int((int64_t(last) - count + 1 + n) % n);
    if (position < 0 || position >= n || position == (last + 1) % n)
        return -1;
    // Only the count newest slots hold records that count.
    const int distance = int((int64_t(last) - position + n) % n);
    return distance < count ? position : -1;
}

int CCyclicBuffer::AddRecord(const void* record, double time)
{
    SingleLock lock(m_lock);
    if (!IsWritableLocked() || !record)
        return 0;
    int last = 0;
    int count = 0;
    StateLocked(last, count); // a state that is not sound starts the buffer again
    if (count == 0)
        last = -1;
    last = (last + 1) % m_capacity;
    if (count < RecordLimitLocked())
        ++count;
    const size_t recordBytes = size_t(m_valuesPerRecord) * size_t(m_bytesPerValue);
    std::memcpy(m_records + size_t(last) * recordBytes, record, recordBytes);
    std::memcpy(m_timeStamps + size_t(last) * timeStampSize, &time, timeStampSize);
    SetStateLocked(last, count);
    m_view->Flush();
    return 1;
}

int CCyclicBuffer::ReadNext(int& position, void* destination, int* length, double* time)
{
    SingleLock lock(m_lock);
    int last = 0;
    int count = 0;
    if (!StateLocked(last, count))
        return 0;
    const int slot = StartSlotLocked(position, last, count);
    if (slot < 0)
        return 0;
    const int recordBytes = m_valuesPerRecord * m_bytesPerValue;
    if (destination && length && *length >= recordBytes)
        std::memcpy(destination, m_records + size_t(slot) * size_t(recordBytes), size_t(recordBytes));
    if (time)
        std::memcpy(time, m_timeStamps + size_t(slot) * timeStampSize, timeStampSize);
    position = (slot + 1) % m_capacity;
    if (length)
        *length = recordBytes;
    return 1;
}

int CCyclicBuffer::ReadChannel(int channel, int& position, void* data, double* times, int* count, int width)
{
    SingleLock lock(m_lock);
    const int64_t room = data && count ? std::max(*count, 0) : 0;
    if (count)
        *count = 0;
    if (!IsMappedLocked() || channel < 0 || channel >= m_valuesPerRecord)
        return 0;
    // The values asked for must lie inside the record.
    if (width <= 0 || width > m_valuesPerRecord - channel)
        return 0;
    int last = 0;
    int records = 0;
    StateLocked(last, records);
    const int start = StartSlotLocked(position, last, records);
    if (start < 0)
        return 1;

    const int available = int((int64_t(last) - start + m_capacity) % m_capacity) + 1;
    int taken = available;
    if (data) {
        taken = int(std::min<int64_t>(available, room / width));
        const size_t recordBytes = size_t(m_valuesPerRecord) * size_t(m_bytesPerValue);
        const size_t itemBytes = size_t(width) * size_t(m_bytesPerValue);
        auto* out = static_cast<uint8_t*>(data);
        for (int i = 0; i < taken; ++i) {
            const size_t slot = size_t((start + i) % m_capacity);
            std::memcpy(out + size_t(i) * itemBytes, m_records + slot * recordBytes + size_t(channel) * size_t(m_bytesPerValue),
                        itemBytes);
            if (times)
                std::memcpy(times + i, m_timeStamps + slot * timeStampSize, timeStampSize);
        }
    }
    position = (last + 1) % m_capacity;
    if (count)
        *count = int(int64_t(width) * taken);
    return 1;
}

void CCyclicBuffer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        SingleLock lock(m_lock);
        if (m_header) {
            // The header as this buffer knows it, in case the file was changed behind its back.
            int last = 0;
            int count = 0;
            StateLocked(last, count);
            const CyclicBufferHeader header = HeaderFor(m_capacity, m_valuesPerRecord, m_bytesPerValue, last, count);
            ar.Write(&header, headerSize);
            ar.Write(m_header + headerSize, qint64(m_view->Size()) - headerSize);
        } else {
            const char zeros[headerSize] = {};
            ar.Write(zeros, headerSize);
        }
        return;
    }
    const int schema = ar.GetObjectSchema();
    if (schema >= 0 && schema < oldestSchema)
        ar.ThrowArchiveException(CArchiveException::badSchema);
    if (schema > currentSchema)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    LoadImage(ar);
}

void CCyclicBuffer::LoadImage(CArchive& ar)
{
    SingleLock lock(m_lock);
    UnmapLocked();
    const qint64 position = ar.GetPosition();
    uint8_t raw[headerSize];
    ar.ReadExactly(raw, headerSize);
    const CyclicBufferHeader header = HeaderOf(raw);
    if (header.headerSize == 0)
        return; // stored without a buffer
    if (!IsSoundHeader(header))
        ar.ThrowArchiveException(CArchiveException::badIndex);
    const qint64 rest = qint64(header.fileSize) - headerSize;
    if (rest > ar.BytesLeft())
        ar.ThrowArchiveException(CArchiveException::endOfFile);
    if (header.capacity == 0) {
        ar.Skip(rest);
        return;
    }

    // The image is mapped, read-only, where it lies in the very file the archive reads (the
    // descriptor its gate judged), when that file holds those bytes.
    bool mapped = false;
    const int fd = ar.GetFileDescriptor();
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= position + qint64(header.fileSize))
            mapped = m_view->MapFile(fd, off_t(position), header.fileSize, false);
        if (mapped && std::memcmp(m_view->Data(), raw, headerSize) != 0)
            m_view->Unmap(); // not the bytes the archive reads
        mapped = m_view->IsMapped();
    }
    if (mapped) {
        ar.Skip(rest);
    } else {
        if (!m_view->MapAnonymous(header.fileSize))
            ar.ThrowArchiveException(CArchiveException::genericException);
        std::memcpy(m_view->Data(), raw, headerSize);
        try {
            ar.ReadExactly(m_view->Data() + headerSize, rest);
        } catch (...) {
            m_view->Unmap();
            throw;
        }
        m_view->Protect();
    }
    m_header = m_view->Data();
    m_records = m_header + headerSize;
    m_timeStamps = m_records + header.dataSize;
    m_capacity = int32_t(header.capacity);
    m_valuesPerRecord = int32_t(header.valuesPerRecord);
    m_bytesPerValue = int32_t(header.bytesPerValue);
}

} // namespace nb
