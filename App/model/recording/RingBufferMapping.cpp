#include "recording/RingBufferMapping.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace nb {

namespace {

// The access running on this thread under a guard: the bytes it may touch and where a fault
// among them returns to.
struct Guard {
    sigjmp_buf jump;
    const uint8_t* begin;
    const uint8_t* end;
    // The thread's signal mask when the fault came: the jump back leaves the mask the handler ran
    // with, which a runtime that passes the signal on (a sanitizer) may have filled.
    sigset_t mask;
};

thread_local Guard* t_guard = nullptr;
struct sigaction g_previous {};
std::once_flag g_installed;

void onBusError(int signal, siginfo_t* info, void* context)
{
    Guard* guard = t_guard;
    const auto* at = static_cast<const uint8_t*>(info->si_addr);
    if (guard && info->si_code > 0 && at >= guard->begin && at < guard->end) {
        t_guard = nullptr;
        if (context)
            guard->mask = static_cast<ucontext_t*>(context)->uc_sigmask;
        else
            pthread_sigmask(SIG_SETMASK, nullptr, &guard->mask);
        siglongjmp(guard->jump, 1);
    }
    // Not a guarded view: as without this handler.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // A signal sent from outside that was ignored before stays ignored.
    if (info->si_code <= 0 && !(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler == SIG_IGN)
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
    // A fault comes back when the access runs again and ends the process as it would have; a
    // signal sent from outside is raised once more.
    if (info->si_code <= 0)
        ::raise(SIGBUS);
}

void installHandler()
{
    std::call_once(g_installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        // Not blocked while it runs; the mask is put back only after a fault, so an access costs
        // no system call.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

} // namespace

bool RingBufferMapping::MayMap(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool RingBufferMapping::Guarded(void (*body)(void*), void* context) const
{
    if (!m_fileBacked) {
        body(context);
        return true;
    }
    Guard guard;
    guard.begin = static_cast<const uint8_t*>(m_base);
    guard.end = guard.begin + m_length;
    Guard* const outer = t_guard;
    if (sigsetjmp(guard.jump, 0) != 0) {
        t_guard = outer;
        pthread_sigmask(SIG_SETMASK, &guard.mask, nullptr);
        return false;
    }
    t_guard = &guard;
    body(context);
    t_guard = outer;
    return true;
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
    if (size == 0 || offset < 0 || !MayMap(fd))
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return false;
    installHandler();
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
