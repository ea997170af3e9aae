#pragma once
#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>

namespace nb {

class CBackgroundTask;
class CBaseTool;
class CComManager;
class CEventMemoryFile;

// What a read of a device's event memory stores: the device, where its event memory lies and
// how many entries it has (from its templates), the reading user and the store. The caller
// keeps the tool, the communication manager and the store alive until the task has ended.
struct EventMemoryReadJob {
    CEventMemoryFile* store = nullptr;
    CBaseTool* tool = nullptr;
    CComManager* com = nullptr;
    QString readUser;
    // The read time; the current time unless set (tests).
    std::function<std::time_t()> clock;
};

// Reads the device's event memory through the communication manager and stores every record
// the driver filled as the event object its templates make (error objects for records no
// template fits), all with the same read time, in one transaction of the store.
//
// Answers the driver's result: 0 when the events were read (also when the store could not take
// them: the store then keeps the error for its TakeError). With a task, a driver error is
// posted as TASK_ERROR with the result, and every run ends with TASK_FINISHED; the worker never
// shows a message itself.
int ReadEventMemory(const EventMemoryReadJob& job, CBackgroundTask* task = nullptr);

// Starts ReadEventMemory on the task's thread at normal priority; the task's start result
// (0 when it could not be started or still runs).
int StartReadEventMemoryTask(CBackgroundTask* task, const EventMemoryReadJob& job);

} // namespace nb
