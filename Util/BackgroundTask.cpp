#include "BackgroundTask.h"

#include "Event.h"
#include "ThreadPriority.h"

#include <system_error>

namespace nb {

CBackgroundTask::CBackgroundTask(MessageTargetRef owner)
    : m_owner(std::move(owner))
{
}

CBackgroundTask::CBackgroundTask(MessageTarget* owner)
    : CBackgroundTask(owner ? owner->ref() : MessageTargetRef())
{
}

CBackgroundTask::~CBackgroundTask()
{
    m_stop = true;
    joinWorker();
}

void CBackgroundTask::Reset()
{
    m_state = Idle;
    m_stop = false;
}

void CBackgroundTask::joinWorker()
{
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // the job destroys its own task: nothing to wait for
        else
            m_thread.join();
    }
}

int CBackgroundTask::Start(ThreadProc proc, void* parameter, int priority)
{
    if (!proc)
        return 0;
    std::lock_guard lock(m_threadMutex);
    if (m_jobRunning)
        return 0;
    if (m_thread.joinable()) {
        // The previous job has told its end; its thread returns right after.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // a job that starts its own successor
        else
            m_thread.join();
    }
    auto gate = std::make_shared<Event>(true, false);
    const uint64_t run = ++m_run;
    m_jobRunning = true;
    try {
        m_thread = std::thread([this, gate, proc = std::move(proc), parameter, priority, run] {
            gate->wait();
            ThreadPriority::ApplyToCurrentThread(priority);
            proc(parameter);
            // Not when the job has already started its successor.
            if (m_run.load() == run)
                m_jobRunning = false;
        });
    } catch (const std::system_error&) {
        m_jobRunning = false;
        return 0;
    }
    m_state = Running;
    post(TASK_STARTED, reinterpret_cast<intptr_t>(this));
    gate->set();
    return 1;
}

void CBackgroundTask::Stop(bool wait)
{
    m_stop = true;
    if (wait)
        joinWorker();
}

void CBackgroundTask::post(int code, intptr_t lParam, uint64_t generation)
{
    if (m_owner)
        MessageTarget::post(m_owner, WM_TASKNOTIFY, code, lParam, generation);
}

// The end notifications clear the running flag before they post, so that an owner that starts
// the task again on them is never refused.
void CBackgroundTask::NotifyFinished()
{
    m_state = Finished;
    jobEnded();
    post(TASK_FINISHED, reinterpret_cast<intptr_t>(this));
}

void CBackgroundTask::NotifyStopped()
{
    m_state = Stopped;
    jobEnded();
    post(TASK_STOPPED, reinterpret_cast<intptr_t>(this));
}

void CBackgroundTask::NotifyError(intptr_t code, bool final)
{
    if (!m_owner)
        return;
    if (final) {
        m_state = Finished;
        jobEnded();
    }
    post(TASK_ERROR, code);
}

void CBackgroundTask::NotifyItemDone(const void* item)
{
    post(TASK_ITEMDONE, reinterpret_cast<intptr_t>(item), PlantGeneration::current());
}

void CBackgroundTask::NotifyProgress(intptr_t value)
{
    post(TASK_ITEMDONE, value);
}

void CBackgroundTask::NotifyItemFailed(const void* item)
{
    post(TASK_ITEMFAILED, reinterpret_cast<intptr_t>(item), PlantGeneration::current());
}

void CBackgroundTask::NotifyItemUpdate(const void* item)
{
    post(TASK_ITEMUPDATE, reinterpret_cast<intptr_t>(item), PlantGeneration::current());
}

} // namespace nb
