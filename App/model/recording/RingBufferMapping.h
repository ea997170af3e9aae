#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace nb {

// One mapped view of a ring buffer: part of a file, or anonymous shared memory for a buffer
// that is not kept on disk. The view is released when the object is destroyed or unmapped.
//
// A file can shrink under a view (truncate, cp over it, a rewrite in place), and a read past its
// new end raises SIGBUS. So only files nobody else can cut are mapped (MayMap), and every touch
// of a file-backed view goes through Access, which catches that signal for the view's own bytes
// and answers false instead of ending the program.
class RingBufferMapping {
public:
    RingBufferMapping() = default;
    ~RingBufferMapping();
    RingBufferMapping(const RingBufferMapping&) = delete;
    RingBufferMapping& operator=(const RingBufferMapping&) = delete;

    // Zero-filled memory of size bytes that no file backs, readable and writable.
    bool MapAnonymous(size_t size);
    // size bytes of the open file from offset on (any offset; the view is page-aligned
    // internally). The caller has checked that the file holds them. Refused for a file MayMap
    // refuses.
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

    // Whether the open file is one nobody but the running user (and root) can cut: a regular
    // file of the running user with one name, which no group or other may write. Judged on the
    // descriptor, never on a name.
    static bool MayMap(int fd);

    // Runs access, which reads or writes the view's bytes; false when the file under the view
    // was cut meanwhile (a touch past its end, caught): access stopped there, and what it copied
    // is not to be trusted. access must hold nothing that needs cleaning up (no allocation, no
    // lock, nothing thrown): it is left at the fault.
    template <class F>
    bool Access(F&& access) const
    {
        return Guarded([](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); },
                       const_cast<void*>(static_cast<const void*>(&access)));
    }

private:
    bool Guarded(void (*body)(void*), void* context) const;

    void* m_base = nullptr;
    size_t m_length = 0;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_writable = false;
    bool m_fileBacked = false;
};

} // namespace nb
