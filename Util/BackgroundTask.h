#pragma once
#include "MessageTarget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace nb {

// Posted to a task's owner: wParam is one of the task codes, lParam depends on the code.
constexpr unsigned WM_TASKNOTIFY = 0x0400 + 0x200;

enum TaskCode : int {
    TASK_FINISHED = 1,   // lParam: the task
    TASK_ERROR = 2,      // lParam: the error code
    TASK_ITEMDONE = 3,   // lParam: the item done, or a progress value
    TASK_STOPPED = 4,    // lParam: the task
    TASK_STARTED = 5,    // lParam: the task
    TASK_ITEMFAILED = 6, // lParam: the item
    TASK_ITEMUPDATE = 7, // lParam: the item
};

// Thread priorities as the jobs name them.
enum : int {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
};

// Runs one job on a worker thread and reports to its owner with WM_TASKNOTIFY. The job polls
// StopRequested() between its steps and ends with NotifyFinished, NotifyStopped or a final
// NotifyError. Messages about items carry the plant generation at posting, so an owner drops
// those still queued when that plant is closed.
class CBackgroundTask {
public:
    enum State : int { Idle = 0, Running = 1, Finished = 3, Stopped = 4 };
    using ThreadProc = std::function<unsigned(void*)>;

    // owner may be empty: the task then runs without messages.
    explicit CBackgroundTask(MessageTargetRef owner = {});
    explicit CBackgroundTask(MessageTarget* owner);
    // A task still running is stopped and waited for.
    virtual ~CBackgroundTask();
    CBackgroundTask(const CBackgroundTask&) = delete;
    CBackgroundTask& operator=(const CBackgroundTask&) = delete;

    // State 0 and stop flag 0; call before each start.
    void Reset();
    // Starts proc(parameter) on a new thread after posting TASK_STARTED, so that message comes
    // before any the job posts. 0 when the thread cannot be created, or while the previous job
    // of this task is still running; nothing is posted then. A job counts as ended once it has
    // notified its end (finished, stopped or a final error) or returned, so a start made on that
    // notification always starts: it waits for the previous thread to return first.
    int Start(ThreadProc proc, void* parameter, int priority = THREAD_PRIORITY_NORMAL);
    // Asks the job to end; with wait, waits until its thread has ended (never from the job).
    void Stop(bool wait);

    bool StopRequested() const { return m_stop.load(); }
    int GetState() const { return m_state.load(); }
    bool HasOwner() const { return m_owner != nullptr; }

    void NotifyFinished();
    void NotifyStopped();
    void NotifyError(intptr_t code, bool final);
    void NotifyItemDone(const void* item);
    void NotifyProgress(intptr_t value);
    void NotifyItemFailed(const void* item);
    void NotifyItemUpdate(const void* item);

private:
    void post(int code, intptr_t lParam, uint64_t generation = 0);
    // The job has told its end: a new one may start.
    void jobEnded() { m_jobRunning = false; }
    void joinWorker();

    MessageTargetRef m_owner;
    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_jobRunning{false};
    std::atomic<uint64_t> m_run{0}; // which start the running job belongs to
    std::mutex m_threadMutex;
    std::thread m_thread;
};

} // namespace nb
