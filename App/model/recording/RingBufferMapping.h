#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace nb {

// One mapped view of a ring buffer: part of a file, or anonymous shared memory for a buffer
// that is not kept on disk. The view is released when the object is destroyed or unmapped.
class RingBufferMapping {
public:
    RingBufferMapping() = default;
    ~RingBufferMapping();
    RingBufferMapping(const RingBufferMapping&) = delete;
    RingBufferMapping& operator=(const RingBufferMapping&) = delete;

    // Zero-filled memory of size bytes that no file backs, readable and writable.
    bool MapAnonymous(size_t size);
    // size bytes of the open file from offset on (any offset; the view is page-aligned
    // internally). The caller has checked that the file holds them.
    bool MapFile(int fd, off_t offset, size_t size, bool writable);
    // Makes a writable view read-only.
    bool Protect();
    void Unmap();

    bool IsMapped() const { return m_data != nullptr; }
    bool IsWritable() const { return m_writable; }
    bool IsFileBacked() const { return m_fileBacked; }
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Asks the system to write a file-backed view's changed pages to its file.
    void Flush() const;

    // Whether a view of this process maps the file (device and inode): a writer must not change
    // it in place under the view.
    static bool MapsFile(dev_t device, ino_t inode);

private:
    void* m_base = nullptr;
    size_t m_length = 0;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_writable = false;
    bool m_fileBacked = false;
    // The file a file-backed view maps.
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace nb
