#include "recording/CyclicBuffer.h"

#include "Archive.h"
#include "FileException.h"
#include "FileWriter.h"
#include "LogSystem.h"
#include "ModulePath.h"
#include "SafeFormat.h"
#include "recording/RecordingNotice.h"
#include "recording/RingBufferMapping.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace nb {

NB_IMPLEMENT_SERIAL(CCyclicBuffer, CObject, 3 | VERSIONABLE_SCHEMA)

namespace {

constexpr int currentSchema = 3;
constexpr int oldestSchema = 2;
constexpr size_t lastOffset = offsetof(CyclicBufferHeader, last);
constexpr size_t countOffset = offsetof(CyclicBufferHeader, count);
constexpr size_t addressOffset = offsetof(CyclicBufferHeader, address);

constexpr unsigned kRecordingFileCutString = 2362;
constexpr unsigned kBufferFileCutString = 2363;
constexpr unsigned kForeignBufferElsewhereString = 2364;
constexpr unsigned kForeignBufferInMemoryString = 2365;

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

// How a buffer file is opened and made: the running user's own, which nobody else may write
// (another could cut it under the view); never rewritten in place (a view may map it); no
// larger than a buffer can be.
FileWriter::Options BufferFileOptions()
{
    FileWriter::Options options;
    options.readerLimit = CCyclicBuffer::maxFileSize;
    options.mapped = true;
    options.newMode = 0644;
    options.ownerOnlyWritable = true;
    return options;
}

// What stands at a buffer's name.
enum class AtName {
    Nothing,
    Own,     // the running user's regular file; *fd is open on it
    Unusable, // the user's own, but not to be taken up (a second name): replaced or done without
    Foreign, // another user's, or what cannot be judged (a refused link, no right to open it)
};

// Opens what stands at a buffer's name and judges it on the descriptor. The user's own file
// loses the write bits of group and others that an earlier run may have left under its umask.
AtName OpenAtName(const QString& path, int* fd)
{
    *fd = -1;
    int error = 0;
    // Its bits are narrowed below, once the file is known to be the user's: another user's file
    // is left exactly as it is.
    FileWriter::Options options = BufferFileOptions();
    options.ownerOnlyWritable = false;
    const int file = FileWriter::openForUpdate(path, 0, options, &error);
    if (file < 0) {
        // Another user's link, or a file the user may not open: not the user's to take.
        // Anything else (no file, no folder) is left to making a new one.
        return error == ELOOP || error == EACCES || error == EPERM ? AtName::Foreign : AtName::Nothing;
    }
    struct stat info {};
    if (::fstat(file, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(file);
        return AtName::Foreign;
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(file);
        return AtName::Unusable;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(file, info.st_mode & 0755) != 0) {
        ::close(file);
        return AtName::Unusable;
    }
    *fd = file;
    return AtName::Own;
}

// Whether the open file holds a buffer of the shape wanted.
bool HasShape(int fd, const CyclicBufferHeader& wanted)
{
    struct stat info {};
    uint8_t raw[CCyclicBuffer::headerSize];
    if (::fstat(fd, &info) != 0 || info.st_size < off_t(wanted.fileSize) || ::pread(fd, raw, sizeof raw, 0) != ssize_t(sizeof raw))
        return false;
    const CyclicBufferHeader h = HeaderOf(raw);
    return IsSoundHeader(h) && h.dataSize == wanted.dataSize && h.fileSize == wanted.fileSize
           && h.bytesPerValue == wanted.bytesPerValue && h.valuesPerRecord == wanted.valuesPerRecord
           && h.capacity == wanted.capacity;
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

// A new, empty buffer file where nothing stands at the name; -1 when none can be made, with
// *foreign set when another file came to stand there meanwhile.
int CreateFreshFile(const QString& path, const CyclicBufferHeader& header, bool* foreign)
{
    int error = 0;
    const int fd = FileWriter::openForUpdate(path, O_CREAT | O_EXCL, BufferFileOptions(), &error);
    if (fd < 0) {
        *foreign = error == EEXIST;
        return -1;
    }
    if (RingBufferMapping::MayMap(fd) && ReserveBufferFile(fd, off_t(header.fileSize)) == 0
        && ::pwrite(fd, &header, sizeof header, 0) == ssize_t(sizeof header))
        return fd;
    // Left empty: no view maps it, and the next start replaces it.
    const int cut = ::ftruncate(fd, 0);
    (void)cut;
    ::close(fd);
    return -1;
}

// The user's own file at the name replaced by a new, empty buffer file, made beside it and
// renamed over it, never cut, since another view may still map the old one. Made as a fresh one
// is: its blocks reserved, its header written, nothing of its size through memory. -1 when it
// cannot be, or when what stands at the name afterwards is not a file only the user can cut.
int ReplaceOwnFile(const QString& path, const CyclicBufferHeader& header)
{
    const off_t size = off_t(header.fileSize);
    int kept = -1;
    const FileWriter::Fill fill = [&header, size](int file) {
        if (const int rc = ReserveBufferFile(file, size); rc != 0)
            return rc;
        return ::pwrite(file, &header, sizeof header, 0) == ssize_t(sizeof header) ? 0 : (errno != 0 ? errno : EIO);
    };
    if (!FileWriter::replaceWith(path, fill, BufferFileOptions(), &kept))
        return -1;
    if (kept >= 0 && !RingBufferMapping::MayMap(kept)) {
        ::close(kept);
        return -1;
    }
    return kept;
}

// The buffer file at path, taken up (fresh false) or made new; -1 when there is none the
// user may map, with *foreign set when a file that is not the user's own holds the name.
int OpenBufferFile(const QString& path, const CyclicBufferHeader& header, bool alwaysNew, bool& fresh, bool* foreign)
{
    fresh = true;
    *foreign = false;
    int fd = -1;
    switch (OpenAtName(path, &fd)) {
    case AtName::Own:
        if (!alwaysNew && HasShape(fd, header)) {
            fresh = false;
            return fd;
        }
        ::close(fd);
        return ReplaceOwnFile(path, header);
    case AtName::Unusable:
        return ReplaceOwnFile(path, header);
    case AtName::Nothing:
        return CreateFreshFile(path, header, foreign);
    case AtName::Foreign:
        break;
    }
    *foreign = true;
    return -1;
}

// Where a buffer goes when another's file holds its name: the same name in the folder of the
// user's data folder that stands for the recordings folder; empty when that is where it was.
QString OwnPlaceFor(const QString& path)
{
    const QFileInfo named(path);
    const QString folder = ModulePath::userDataDirectory() + named.dir().dirName() + QLatin1Char('/');
    if (QFileInfo(folder).absoluteFilePath() == named.absolutePath() + QLatin1Char('/') || !QDir().mkpath(folder))
        return QString();
    return folder + named.fileName();
}

// The recordings folders whose buffers went elsewhere, told once each.
std::mutex g_toldMutex;
QSet<QString>& toldFolders()
{
    static QSet<QString> folders;
    return folders;
}

void TellForeignBufferFile(const QString& path, const QString& elsewhere)
{
    const QString folder = QFileInfo(path).absolutePath();
    bool told = false;
    {
        std::lock_guard lock(g_toldMutex);
        told = toldFolders().contains(folder);
        toldFolders().insert(folder);
    }
    if (told) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                               QStringLiteral("Recording buffer %1 is not the user's own and is not used").arg(path));
        return;
    }
    NoticeRecordingFile(elsewhere.isEmpty()
                            ? FormatResString(kForeignBufferInMemoryString, {path})
                            : FormatResString(kForeignBufferElsewhereString, {path, QFileInfo(elsewhere).absolutePath()}));
}

// The files whose cut was told, until a view of them is made again: every buffer of one recording
// shares its file, and the user hears of its cut once.
QSet<QString>& toldCuts()
{
    static QSet<QString> files;
    return files;
}

void ArmCutNotice(const QString& file)
{
    std::lock_guard lock(g_toldMutex);
    toldCuts().remove(file);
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

template <class F>
bool CCyclicBuffer::TouchLocked(F&& access) const
{
    if (m_cut || !m_header)
        return false;
    if (!m_view->IsFileBacked()) {
        access();
        return true;
    }
    // A file rewritten under the view shows in its header: the shape (and, read back, the whole
    // header) is what the view was made with.
    const size_t checked = m_view->IsWritable() ? size_t(lastOffset) : size_t(headerSize);
    bool intact = false;
    const bool touched = m_view->Access([&] {
        access();
        intact = std::memcmp(m_header, m_image, checked) == 0;
    });
    if (touched && intact)
        return true;
    FileCutLocked();
    return false;
}

void CCyclicBuffer::FileCutLocked() const
{
    m_cut = true;
    {
        std::lock_guard lock(g_toldMutex);
        if (toldCuts().contains(m_source))
            return;
        toldCuts().insert(m_source);
    }
    const bool recording = m_view->IsWritable();
    NoticeRecordingFile(FormatResString(recording ? kBufferFileCutString : kRecordingFileCutString, {m_source}));
}

void CCyclicBuffer::SettleLocked()
{
    if (!m_cut || !m_view->IsWritable())
        return;
    // The recording goes on in memory; what the file held is lost with it.
    const int capacity = m_capacity;
    const int values = m_valuesPerRecord;
    const int bytes = m_bytesPerValue;
    UnmapLocked();
    m_storageKind = STORAGE_NONE;
    if (!m_view->MapAnonymous(size_t(GetFileSize(capacity, values, bytes))))
        return;
    const CyclicBufferHeader header = HeaderFor(capacity, values, bytes, 0, 0);
    SetViewLocked(header);
    std::memcpy(m_header, &header, sizeof header);
    m_storageKind = STORAGE_PAGING_FILE;
}

void CCyclicBuffer::SetViewLocked(const CyclicBufferHeader& header)
{
    m_header = m_view->Data();
    m_records = m_header + headerSize;
    m_timeStamps = m_records + header.dataSize;
    m_capacity = int32_t(header.capacity);
    m_valuesPerRecord = int32_t(header.valuesPerRecord);
    m_bytesPerValue = int32_t(header.bytesPerValue);
    std::memcpy(m_image, &header, sizeof m_image);
    m_cut = false;
}

bool CCyclicBuffer::IsWritableLocked() const
{
    return IsMappedLocked() && m_view->IsWritable();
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
    m_cut = false;
    m_fileName.clear();
    m_source.clear();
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
    QString used = fileName;
    if (!fileName.isEmpty()) {
        bool foreign = false;
        fd = OpenBufferFile(fileName, header, alwaysNew != 0, fresh, &foreign);
        if (foreign) {
            // Another's file is neither taken over nor replaced: the buffer goes to the user's own
            // place for it, or into memory.
            used = OwnPlaceFor(fileName);
            bool again = false;
            if (!used.isEmpty())
                fd = OpenBufferFile(used, header, alwaysNew != 0, fresh, &again);
            if (fd < 0)
                used.clear();
            TellForeignBufferFile(fileName, used);
        }
    }

    bool mapped = false;
    int32_t kind = STORAGE_PAGING_FILE;
    if (fd >= 0) {
        kind = STORAGE_FILE;
        mapped = m_view->MapFile(fd, 0, size_t(fileSize), true);
        ::close(fd);
    }
    if (!mapped) {
        fresh = true;
        kind = STORAGE_PAGING_FILE;
        mapped = m_view->MapAnonymous(size_t(fileSize));
    }
    if (!mapped)
        return 0;

    SetViewLocked(header);
    if (kind == STORAGE_FILE) {
        m_fileName = used;
        m_source = used;
        ArmCutNotice(used);
    }
    // The slot held the view's address on Windows; no reader uses it, and an address has no
    // business in a file.
    const bool written = TouchLocked([&] {
        if (fresh)
            std::memcpy(m_header, &header, sizeof header);
        WriteInt(m_header + addressOffset, 0);
    });
    if (!written) {
        SettleLocked(); // cut before the first record
        return IsMappedLocked() ? 1 : 0;
    }
    if (fresh)
        m_view->Flush();
    m_storageKind = kind;
    return 1;
}

int CCyclicBuffer::IsOpen() const
{
    SingleLock lock(m_lock);
    // A recording buffer found cut (by a count, say) stays open: its next record carries the
    // recording on in memory.
    return IsMappedLocked() || (m_header != nullptr && m_cut && m_view->IsWritable()) ? 1 : 0;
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

void CCyclicBuffer::SetSourceName(const QString& file)
{
    SingleLock lock(m_lock);
    if (!m_header || m_view->IsWritable())
        return;
    m_source = file;
    ArmCutNotice(file);
}

int CCyclicBuffer::RecordLimitLocked() const
{
    return m_capacity;
}

bool CCyclicBuffer::StateLocked(int& last, int& count) const
{
    last = 0;
    count = 0;
    if (!IsMappedLocked() || m_capacity <= 0)
        return false;
    int32_t l = 0;
    int32_t c = 0;
    if (!TouchLocked([&] {
            l = ReadInt(m_header + lastOffset);
            c = ReadInt(m_header + countOffset);
        }))
        return false;
    if (l < 0 || l >= m_capacity || c < 0 || c > m_capacity)
        return false;
    last = l;
    count = c;
    return true;
}

void CCyclicBuffer::SetStateLocked(int last, int count)
{
    TouchLocked([&] {
        WriteInt(m_header + lastOffset, last);
        WriteInt(m_header + countOffset, count);
    });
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
    SettleLocked();
    if (!IsWritableLocked() || !record)
        return 0;
    const int capacity = m_capacity;
    const int limit = RecordLimitLocked();
    const size_t recordBytes = size_t(m_valuesPerRecord) * size_t(m_bytesPerValue);
    uint8_t* const header = m_header;
    uint8_t* const records = m_records;
    uint8_t* const stamps = m_timeStamps;
    // One touch of the view: the state read, the record and its stamp written, the state moved on.
    const bool added = TouchLocked([&] {
        int32_t last = ReadInt(header + lastOffset);
        int32_t count = ReadInt(header + countOffset);
        if (last < 0 || last >= capacity || count < 0 || count > capacity)
            count = 0; // a state that is not sound starts the buffer again
        if (count == 0)
            last = -1;
        last = (last + 1) % capacity;
        if (count < limit)
            ++count;
        std::memcpy(records + size_t(last) * recordBytes, record, recordBytes);
        std::memcpy(stamps + size_t(last) * timeStampSize, &time, timeStampSize);
        WriteInt(header + lastOffset, last);
        WriteInt(header + countOffset, count);
    });
    if (!added) {
        // Cut under the view: the record goes into the buffer that carries on in memory.
        SettleLocked();
        if (!IsWritableLocked())
            return 0;
        std::memcpy(m_records, record, recordBytes);
        std::memcpy(m_timeStamps, &time, timeStampSize);
        SetStateLocked(0, 1);
        return 1;
    }
    m_view->Flush();
    return 1;
}

int CCyclicBuffer::ReadNext(int& position, void* destination, int* length, double* time)
{
    SingleLock lock(m_lock);
    SettleLocked();
    int last = 0;
    int count = 0;
    if (!StateLocked(last, count))
        return 0;
    const int slot = StartSlotLocked(position, last, count);
    if (slot < 0)
        return 0;
    const int recordBytes = m_valuesPerRecord * m_bytesPerValue;
    if (!TouchLocked([&] {
            if (destination && length && *length >= recordBytes)
                std::memcpy(destination, m_records + size_t(slot) * size_t(recordBytes), size_t(recordBytes));
            if (time)
                std::memcpy(time, m_timeStamps + size_t(slot) * timeStampSize, timeStampSize);
        }))
        return 0;
    position = (slot + 1) % m_capacity;
    if (length)
        *length = recordBytes;
    return 1;
}

int CCyclicBuffer::ReadChannel(int channel, int& position, void* data, double* times, int* count, int width)
{
    SingleLock lock(m_lock);
    SettleLocked();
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
    if (m_cut)
        return 0;
    const int start = StartSlotLocked(position, last, records);
    if (start < 0)
        return 1;

    const int available = int((int64_t(last) - start + m_capacity) % m_capacity) + 1;
    int taken = available;
    if (data) {
        taken = int(std::min<int64_t>(available, room / width));
        const size_t recordBytes = size_t(m_valuesPerRecord) * size_t(m_bytesPerValue);
        const size_t itemBytes = size_t(width) * size_t(m_bytesPerValue);
        const uint8_t* const values = m_records + size_t(channel) * size_t(m_bytesPerValue);
        const uint8_t* const stamps = m_timeStamps;
        const size_t capacity = size_t(m_capacity);
        const bool read = TouchLocked([&] {
            auto* out = static_cast<uint8_t*>(data);
            double* stamp = times;
            size_t slot = size_t(start);
            for (int i = 0; i < taken; ++i) {
                std::memcpy(out, values + slot * recordBytes, itemBytes);
                out += itemBytes;
                if (stamp)
                    std::memcpy(stamp++, stamps + slot * timeStampSize, timeStampSize);
                if (++slot == capacity)
                    slot = 0;
            }
        });
        if (!read)
            return 0;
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
        if (IsMappedLocked()) {
            // The header as this buffer knows it, in case the file was changed behind its back.
            int last = 0;
            int count = 0;
            StateLocked(last, count);
            const CyclicBufferHeader header = HeaderFor(m_capacity, m_valuesPerRecord, m_bytesPerValue, last, count);
            ar.Write(&header, headerSize);
            const qint64 size = qint64(m_view->Size()) - headerSize;
            if (!m_view->IsFileBacked()) {
                ar.Write(m_header + headerSize, size);
                return;
            }
            // A file can be cut under the view: its bytes go through a small buffer, copied under
            // the guard, never straight from the view into the archive's code.
            std::vector<uint8_t> chunk(size_t(std::min<qint64>(size, qint64(1) << 20)));
            for (qint64 done = 0; done < size;) {
                const size_t n = size_t(std::min<qint64>(size - done, qint64(chunk.size())));
                if (!TouchLocked([&] { std::memcpy(chunk.data(), m_header + headerSize + done, n); }))
                    throw CFileException::FromErrno(EIO, m_source);
                ar.Write(chunk.data(), qint64(n));
                done += qint64(n);
            }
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
    // descriptor its gate judged), when that file holds those bytes and nobody but the user can
    // cut it; a file of someone else's, or one others may write, is read into memory instead.
    bool mapped = false;
    const int fd = ar.GetFileDescriptor();
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= position + qint64(header.fileSize))
            mapped = m_view->MapFile(fd, off_t(position), header.fileSize, false);
        if (mapped) {
            bool same = false;
            if (!m_view->Access([&] { same = std::memcmp(m_view->Data(), raw, headerSize) == 0; }) || !same)
                m_view->Unmap(); // not the bytes the archive reads
        }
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
    SetViewLocked(header);
    std::memcpy(m_image, raw, headerSize);
    m_source = ar.GetFilePath();
    ArmCutNotice(m_source);
}

} // namespace nb
