#pragma once
#include "Event.h"
#include "Object.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nb {

class RingBufferMapping;

// The header at the start of every ring-buffer file (little-endian).
struct CyclicBufferHeader {
    uint32_t headerSize;      // always 36
    uint32_t dataSize;        // N x C x B
    uint32_t fileSize;        // 36 + N x C x B + 8 x N
    uint32_t capacity;        // N, records
    uint32_t valuesPerRecord; // C
    uint32_t bytesPerValue;   // B
    int32_t last;             // slot of the newest record (0 while empty)
    int32_t count;            // records held
    uint32_t address;         // rewritten at every mapping; carries nothing
};
static_assert(sizeof(CyclicBufferHeader) == 36, "ring-buffer header layout");
static_assert(offsetof(CyclicBufferHeader, capacity) == 12, "ring-buffer header layout");
static_assert(offsetof(CyclicBufferHeader, last) == 24, "ring-buffer header layout");
static_assert(offsetof(CyclicBufferHeader, count) == 28, "ring-buffer header layout");
static_assert(offsetof(CyclicBufferHeader, address) == 32, "ring-buffer header layout");

// A ring buffer of fixed-size records with one time stamp (an OLE date) per record, in a
// memory-mapped file or, when no file can be used, in memory that no file backs. The file is
// the header, then the N records (slot 0 first, C values of B bytes each), then N doubles.
// Every record goes straight into the mapped view, so the file always holds the recording and
// a file of the same shape is taken up again after a restart. Only files nobody but the user can
// cut are mapped, and every touch of a file's view is guarded: a file cut or rewritten under the
// view by another program is told once (naming the file) and read no more; a recording buffer
// then carries on, empty, in memory.
//
// Positions of the read operations are slot indexes, or -1 for the oldest record; after a read
// the position is the slot after the last record returned. The slot after the newest record
// always ends a read, also when the buffer is full and that slot holds the oldest record.
//
// Thread-safe: every operation takes the buffer's lock, and nothing else but the leaf locks of the
// log and of the notices is locked while it is held (it may itself be taken inside a device's
// lock).
class CCyclicBuffer : public CObject {
    NB_DECLARE_SERIAL(CCyclicBuffer)
public:
    enum : int32_t {
        STORAGE_NONE = 0,        // not created
        STORAGE_PAGING_FILE = 1, // memory without a file
        STORAGE_FILE = 2,
    };
    static constexpr int headerSize = 36;
    static constexpr int timeStampSize = 8;
    // Every size must fit the header's fields and the 32-bit totals of the recorders.
    static constexpr int64_t maxFileSize = INT32_MAX;

    CCyclicBuffer();
    ~CCyclicBuffer() override;
    CCyclicBuffer(const CCyclicBuffer&) = delete;
    CCyclicBuffer& operator=(const CCyclicBuffer&) = delete;

    // Stores the whole file image (36 zero bytes without one). Loading maps the image inside
    // the archive's file read-only when that file is the user's alone (RingBufferMapping::
    // MayMap), else reads it into memory; such a buffer is never written. A damaged header is
    // refused as a bad file.
    void Serialize(CArchive& ar) override;
    // Copies C x B bytes from record into the next slot and stamps it; 0 (nothing added)
    // without a writable view.
    virtual int AddRecord(const void* record, double time);
    // One record from position on: copied when destination is given and *length is at least
    // C x B; *length becomes C x B. 1 when a record was there, 0 at the end.
    virtual int ReadNext(int& position, void* destination, int* length, double* time);
    // Maps a buffer of capacity records of valuesPerRecord values of bytesPerValue bytes.
    // With a file name the file is used: the user's own one whose header has this shape is
    // taken over with its records unless alwaysNew is set, any other of the user's is replaced by
    // a new file (FileWriter: a link followed only when it is the user's or root's, never cut
    // while another view maps it). A buffer file is the user's and writable by nobody else (an
    // old one loses the write bits of group and others). A file of another user, or one that
    // cannot be judged, is neither taken over nor replaced: the buffer goes to the same name in
    // the user's data folder (ModulePath::userDataDirectory, in a folder named as the
    // recordings folder), else into memory, and the user is told once per recordings folder.
    // Without a name, or when the file cannot be made, memory without a file is used. A
    // capacity of 0 answers 1 and maps nothing; 0 when nothing could be mapped.
    virtual int Create(const QString& fileName, int capacity, int valuesPerRecord, int bytesPerValue, int alwaysNew);
    virtual int IsOpen() const;
    virtual int StorageKind() const;
    // Reads width values from value index channel on of successive records, from position
    // up to the newest record. With data, *count is its room in values (and times, when
    // given, has room for *count / width stamps); records are copied while they fit. Without
    // data nothing is copied and every record is counted. *count becomes width x the records
    // copied or counted; position the slot after the newest. 0 without a view or when the
    // values lie outside the record; 1 otherwise, also with nothing read.
    virtual int ReadChannel(int channel, int& position, void* data, double* times, int* count, int width);

    // 36 + N x C x B + 8 x N.
    static int64_t GetFileSize(int64_t capacity, int64_t valuesPerRecord, int64_t bytesPerValue);

    // The shape of the mapped buffer; 0 without a view.
    int GetCapacity() const;
    int GetValuesPerRecord() const;
    int GetBytesPerValue() const;
    // Records that count, and the slot of the newest; 0 without a view.
    int GetCount() const;
    int GetLast() const;
    // A buffer read from an archive.
    bool IsReadOnly() const;
    // The file that Create mapped; empty for memory without a file.
    QString GetFileName() const;
    // Names the file a buffer read from an archive came from, for the notice of its cut (an
    // archive over a gated file knows no name).
    void SetSourceName(const QString& file);

protected:
    // How many records may count.
    virtual int RecordLimitLocked() const;
    // last and count from the view; false (and both 0) when there is no view or they are not
    // sound (a file changed behind our back).
    bool StateLocked(int& last, int& count) const;
    void SetStateLocked(int last, int count);
    // The slot where a read from position starts; -1 when it has nothing to read.
    int StartSlotLocked(int position, int last, int count) const;
    void UnmapLocked();
    void LoadImage(CArchive& ar);
    // A view to read from: made, and its file not found cut.
    bool IsMappedLocked() const { return m_header != nullptr && !m_cut; }
    bool IsWritableLocked() const;

    mutable CriticalSection m_lock;
    int32_t m_storageKind = STORAGE_NONE;
    // The shape as checked when the view was made; the view's own header is not trusted.
    int32_t m_capacity = 0;
    int32_t m_valuesPerRecord = 0;
    int32_t m_bytesPerValue = 0;

private:
    // Runs access on the view's bytes; false when its file was found cut or rewritten (then the
    // buffer has said so and serves nothing more from that file).
    template <class F>
    bool TouchLocked(F&& access) const;
    void FileCutLocked() const;
    // After a cut a recording buffer carries on, empty, in memory.
    void SettleLocked();
    void SetViewLocked(const CyclicBufferHeader& header);

    std::unique_ptr<RingBufferMapping> m_view;
    uint8_t* m_header = nullptr;
    uint8_t* m_records = nullptr;
    uint8_t* m_timeStamps = nullptr;
    // The header the view was made with.
    uint8_t m_image[headerSize] = {};
    mutable bool m_cut = false;
    QString m_fileName;
    // The file a cut is told for: the buffer's own, or the recording it was read from.
    QString m_source;
};

} // namespace nb
