#pragma once
#include "PlatformApi.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace nb NB_PLATFORM_API {

// Where a seam keeps the implementation in force. Implementations are put in force only by a
// ScopedService: while several scopes live, the one made last is in force, and when a scope
// ends the one in force before it comes back (also when scopes end out of order). Reading is
// lock-free, so any thread may ask; nullptr means none is installed.
template <class T>
class ServiceSlot {
public:
    T* get() const { return m_current.load(std::memory_order_acquire); }

private:
    template <class>
    friend class ScopedService;

    void push(const void* scope, T* service)
    {
        std::lock_guard lock(m_mutex);
        m_scopes.emplace_back(scope, service);
        m_current.store(service, std::memory_order_release);
    }
    void remove(const void* scope)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_scopes, [scope](const auto& entry) { return entry.first == scope; });
        m_current.store(m_scopes.empty() ? nullptr : m_scopes.back().second, std::memory_order_release);
    }

    std::mutex m_mutex;
    std::vector<std::pair<const void*, T*>> m_scopes;
    std::atomic<T*> m_current{nullptr};
};

// Puts a service in force for the lifetime of the object (not owned: it must outlive the scope).
// nullptr puts the seam's fallback in force for that time.
template <class T>
class ScopedService {
public:
    ScopedService(ServiceSlot<T>& slot, T* service) : m_slot(slot) { m_slot.push(this, service); }
    ~ScopedService() { m_slot.remove(this); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    ServiceSlot<T>& m_slot;
};

} // namespace nb
