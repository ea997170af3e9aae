#include "recording/RingBufferMapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace nb {

namespace {

// The files the views of this process map, with the number of views of each.
std::mutex g_mappedMutex;
std::map<std::pair<dev_t, ino_t>, int>& mappedFiles()
{
    static std::map<std::pair<dev_t, ino_t>, int> files;
    return files;
}

} // namespace

bool RingBufferMapping::MapsFile(dev_t device, ino_t inode)
{
    std::lock_guard lock(g_mappedMutex);
    return mappedFiles().count({device, inode}) != 0;
}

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
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
        std::lock_guard lock(g_mappedMutex);
        ++mappedFiles()[{m_device, m_inode}];
    }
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
    if (m_fileBacked && (m_device != 0 || m_inode != 0)) {
        std::lock_guard lock(g_mappedMutex);
        auto& files = mappedFiles();
        const auto found = files.find({m_device, m_inode});
        if (found != files.end() && --found->second == 0)
            files.erase(found);
    }
    m_device = 0;
    m_inode = 0;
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
