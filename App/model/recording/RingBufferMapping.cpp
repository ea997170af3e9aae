#include "recording/RingBufferMapping.h"

#include <sys/mman.h>
#include <unistd.h>

namespace nb {

RingBufferMapping::~RingBufferMapping()
{
    Unmap();
}

bool RingBufferMapping::MapAnonymous(size_t size)
{
    Unmap();
    if (size == 0)
        return false;
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return false;
    m_base = base;
    m_length = size;
    m_data = static_cast<uint8_t*>(base);
    m_size = size;
    m_writable = true;
    m_fileBacked = false;
    return true;
}

bool RingBufferMapping::MapFile(int fd, off_t offset, size_t size, bool writable)
{
    Unmap();
    if (size == 0 || offset < 0)
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return false;
    const off_t aligned = offset - offset % off_t(page);
    const size_t lead = size_t(offset - aligned);
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = ::mmap(nullptr, size + lead, protection, MAP_SHARED, fd, aligned);
    if (base == MAP_FAILED)
        return false;
    m_base = base;
    m_length = size + lead;
    m_data = static_cast<uint8_t*>(base) + lead;
    m_size = size;
    m_writable = writable;
    m_fileBacked = true;
    return true;
}

bool RingBufferMapping::Protect()
{
    if (!m_base)
        return false;
    if (::mprotect(m_base, m_length, PROT_READ) != 0)
        return false;
    m_writable = false;
    return true;
}

void RingBufferMapping::Unmap()
{
    if (m_base)
        ::munmap(m_base, m_length);
    m_base = nullptr;
    m_length = 0;
    m_data = nullptr;
    m_size = 0;
    m_writable = false;
    m_fileBacked = false;
}

void RingBufferMapping::Flush() const
{
    // Like flushing a view on Windows: the pages go to the file without waiting for the disk.
    if (m_base && m_fileBacked && m_writable)
        ::msync(m_base, m_length, MS_ASYNC);
}

} // namespace nb
