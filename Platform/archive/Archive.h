#pragma once
#include "ArchiveException.h"
#include "FileException.h"
#include "Object.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QIODevice;

namespace nb {

// Reads or writes the class library's persistent-object format on an open file, byte for byte:
// fixed-width little-endian numbers, counted strings, and objects with their class records and
// back-references, so that one object stored twice is written once.
//
// Loading checks every tag, count and length against the bytes left in the file and creates
// only registered classes derived from the class asked for; a bad file throws
// CArchiveException, a failed read or write CFileException. A loading archive needs a
// random-access device (a file or a buffer); storing works on any writable device.
//
// A failed load leaves nothing behind: when the outermost ReadObject fails, its object is
// deleted and then every object created during it that still lives and that no owner adopted
// (Adopt), oldest first, so an owner goes before what it made. An object that an owner adopted
// while its own fields were loading (a child taking over its parent) is left to that owner.
//
// The archive reads and writes through a buffer, as files in this format expect: while it loads, the file
// position runs ahead of what was taken (GetPosition answers the logical position), and while
// it stores, bytes reach the file when the buffer is full and at Flush or Close. Call Close to
// learn whether the last write succeeded.
class CArchive {
public:
    enum Mode : unsigned {
        store = 0,
        load = 1,
        // The destructor of a storing archive that was not closed drops the unwritten bytes.
        bNoFlushOnDelete = 2,
    };
    static constexpr int defaultBufferSize = 4096;
    // At most this many classes and objects in one archive.
    static constexpr uint32_t maxMapCount = 0x3FFFFFFEu;
    // The class name of the record a file starts with when that record brings a class not seen
    // before, as the first object stored does; empty when the bytes start otherwise.
    static QByteArray NewClassNameAt(const QByteArray& bytes);

    // The file is not owned; it must stay open while the archive is attached. Reading and
    // writing start at the file's current position.
    CArchive(QIODevice* file, unsigned mode, int bufferSize = defaultBufferSize);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // A storing archive that was not closed is flushed (unless made with bNoFlushOnDelete, or
    // while an exception unwinds); a failure there can only be logged.
    virtual ~CArchive();

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    // The attached file; nullptr after Close or Abort.
    QIODevice* GetFile() const { return m_file; }
    // The file's name when it is a named file (exception texts).
    QString GetFilePath() const { return m_filePath; }
    // The descriptor of the file the archive reads (a GatedFile, or a QFileDevice), for mapping
    // parts of it where they lie; -1 for other devices. It stays the device's.
    int GetFileDescriptor() const;

    // Storing: writes the buffer to the file and flushes the file. Loading: moves the file back
    // to the logical position and empties the buffer.
    void Flush();
    // Flush, then detach the file. Throws when the last bytes could not be written.
    void Close();
    // Detach the file without writing anything more.
    void Abort();

    // The logical position in the file: the offset of the next byte that loading takes or that
    // storing writes.
    qint64 GetPosition() const;
    // Loading: continue n bytes further on, refilling the buffer from there.
    void Skip(qint64 n);
    // Loading: the bytes of the file from the logical position to its end.
    qint64 BytesLeft() const;

    // Raw bytes. Read answers how many bytes it could take (fewer only at the end of the file);
    // ReadExactly throws at the end of the file instead.
    void Write(const void* data, qint64 size);
    qint64 Read(void* data, qint64 size);
    void ReadExactly(void* data, qint64 size);

    // Fixed-width numbers, little-endian. Plain int, long, bool and char have no overloads: a
    // field's width must be stated.
    CArchive& operator<<(int8_t v) { return WriteLE(static_cast<uint8_t>(v)); }
    CArchive& operator<<(uint8_t v) { return WriteLE(v); }
    CArchive& operator<<(int16_t v) { return WriteLE(static_cast<uint16_t>(v)); }
    CArchive& operator<<(uint16_t v) { return WriteLE(v); }
    CArchive& operator<<(int32_t v) { return WriteLE(static_cast<uint32_t>(v)); }
    CArchive& operator<<(uint32_t v) { return WriteLE(v); }
    CArchive& operator<<(int64_t v) { return WriteLE(static_cast<uint64_t>(v)); }
    CArchive& operator<<(uint64_t v) { return WriteLE(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(bool) = delete;
    CArchive& operator<<(char) = delete;
    CArchive& operator<<(const char*) = delete;

    CArchive& operator>>(int8_t& v) { v = static_cast<int8_t>(ReadLE<uint8_t>()); return *this; }
    CArchive& operator>>(uint8_t& v) { v = ReadLE<uint8_t>(); return *this; }
    CArchive& operator>>(int16_t& v) { v = static_cast<int16_t>(ReadLE<uint16_t>()); return *this; }
    CArchive& operator>>(uint16_t& v) { v = ReadLE<uint16_t>(); return *this; }
    CArchive& operator>>(int32_t& v) { v = static_cast<int32_t>(ReadLE<uint32_t>()); return *this; }
    CArchive& operator>>(uint32_t& v) { v = ReadLE<uint32_t>(); return *this; }
    CArchive& operator>>(int64_t& v) { v = static_cast<int64_t>(ReadLE<uint64_t>()); return *this; }
    CArchive& operator>>(uint64_t& v) { v = ReadLE<uint64_t>(); return *this; }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(bool&) = delete;
    CArchive& operator>>(char&) = delete;

    // Counted strings: the length as a byte below 255, else 0xFF and a WORD below 0xFFFE, else
    // 0xFF, 0xFFFF and a DWORD; then the Windows-1252 bytes. A text that Windows-1252 cannot
    // hold is written in the wide form: 0xFF, 0xFFFE, the length in UTF-16 units in the same
    // scheme, then UTF-16LE.
    void WriteString(const QString& text);
    QString ReadString();
    CArchive& operator<<(const QString& text) { WriteString(text); return *this; }
    CArchive& operator>>(QString& text) { text = ReadString(); return *this; }

    // Element counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD. ReadCount refuses a count
    // whose elements, at minBytesPerItem each, could not fit into the rest of the file.
    void WriteCount(uint64_t count);
    uint32_t ReadCount(qint64 minBytesPerItem = 1);

    // Objects with their class: a null pointer, a reference to an object stored before, or
    // the object's class (its record the first time, then a reference) and its fields.
    void WriteObject(const CObject* object);
    // Reads an object of the class expected or one derived from it (nullptr: any class). The
    // caller owns an object created here; an object read before comes back as the same
    // pointer. When loading an object's fields fails, the new object is deleted again.
    CObject* ReadObject(const CRuntimeClass* expected);
    template <std::derived_from<CObject> T>
    T* ReadObjectAs()
    {
        return static_cast<T*>(ReadObject(T::StaticRuntimeClass()));
    }

    // Whether the object's fields are being loaded right now: a reference read inside its own
    // loading (a child referring back to a parent) points at an object not yet complete, which
    // an owner must not take over.
    bool IsBeingLoaded(const CObject* object) const;

    // Loading: an object read from this archive has been taken over by an owner, which deletes
    // it; false when one had taken it over before. Adoptions last as long as the archive.
    bool Adopt(const CObject* object);
    bool IsAdopted(const CObject* object) const;

    // The schema, as stored in the file, of the object whose fields are being loaded; -1
    // outside of ReadObject.
    int GetObjectSchema() const { return m_objectSchema; }

    // The exception for a bad file, naming this archive's file.
    [[noreturn]] void ThrowArchiveException(int cause) const;

private:
    template <typename T>
    CArchive& WriteLE(T v);
    template <typename T>
    T ReadLE();

    void CheckStoring() const;
    void CheckLoading() const;
    [[noreturn]] void ThrowFileError(int osError) const;
    bool FillBuffer();
    void FlushBuffer();
    void EnsureAvailable(qint64 size);
    void ReadStringLength(qint64& length, bool& wide);
    void WriteStringLength(uint64_t length, bool wide);
    uint32_t NextMapIndex();
    void WriteClass(const CRuntimeClass* runtimeClass);
    // After a failed outermost load: the living objects created from entry first on that no
    // owner adopted.
    void DeleteUnadopted(size_t first);

    struct LoadEntry {
        const CRuntimeClass* runtimeClass = nullptr; // set for a class entry
        uint16_t schema = 0;                         // the class's schema in the file
        CObject* object = nullptr;                   // set for an object entry
    };

    QIODevice* m_file;
    QString m_filePath;
    unsigned m_mode;
    std::vector<char> m_buffer;
    qsizetype m_cur = 0; // next byte to take (loading) or to fill (storing)
    qsizetype m_max = 0; // end of the bytes read into the buffer (loading)
    qint64 m_fileSize = -1;
    int m_uncaughtAtStart;
    int m_objectSchema = -1;
    uint32_t m_mapCount = 1; // index 0 is the null reference
    std::unordered_map<const CObject*, uint32_t> m_storedObjects;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storedClasses;
    std::vector<LoadEntry> m_loaded;
    std::vector<const CObject*> m_loading; // objects whose Serialize runs, outermost first
    std::unordered_set<const CObject*> m_adopted;
    CObject::LivingSet m_living; // created here and not destroyed since
    bool m_watching = false;
};

template <std::derived_from<CObject> T>
CArchive& operator<<(CArchive& ar, const T* object)
{
    ar.WriteObject(object);
    return ar;
}

template <std::derived_from<CObject> T>
CArchive& operator>>(CArchive& ar, T*& object)
{
    object = ar.ReadObjectAs<T>();
    return ar;
}

} // namespace nb
