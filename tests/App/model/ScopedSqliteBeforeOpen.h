#pragma once
#include "sqlite/SqliteOpenHook.h"

#include <QString>

#include <functional>
#include <mutex>
#include <utility>

namespace nb {

// Runs a test's action on the name a store is about to open, after the store has checked it:
// the moment a link swapped in would be followed.
class ScopedSqliteBeforeOpen {
public:
    using Action = std::function<void(const QString& path)>;
    explicit ScopedSqliteBeforeOpen(Action action)
    {
        std::lock_guard lock(mutex());
        m_previous = std::exchange(slot(), std::move(action));
        m_previousHook = SetSqliteBeforeOpenHook(&Run);
    }
    ~ScopedSqliteBeforeOpen()
    {
        std::lock_guard lock(mutex());
        slot() = std::move(m_previous);
        SetSqliteBeforeOpenHook(m_previousHook);
    }
    ScopedSqliteBeforeOpen(const ScopedSqliteBeforeOpen&) = delete;
    ScopedSqliteBeforeOpen& operator=(const ScopedSqliteBeforeOpen&) = delete;

private:
    static void Run(const QString& path)
    {
        Action action;
        {
            std::lock_guard lock(mutex());
            action = slot();
        }
        if (action)
            action(path);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static Action& slot()
    {
        static Action a;
        return a;
    }
    Action m_previous;
    SqliteBeforeOpenHook m_previousHook = nullptr;
};

} // namespace nb
