/*
 * Reads one device's event memory through the communication manager into a record table sized by
 * the device's templates, turns each record into an event object, and hands all of them, with one
 * read time, to the store in a single call. The worker can report through a background task, and
 * the starter runs the same function on the task's thread with its own copy of the job.
 */
#include "eventstore/EventMemoryRead.h"

#include "BackgroundTask.h"
#include "EventRecordTable.h"
#include "com/ComManager.h"
#include "events/EvMemDataBase.h"
#include "events/EvMemTemplates.h"
#include "eventstore/EventMemoryFile.h"
#include "tree/BaseTool.h"

#include <memory>
#include <vector>

namespace nb {

int ReadEventMemory(const EventMemoryReadJob& job, CBackgroundTask* task)
{
    // -1 remains when the store, tool or manager is missing, so the task then gets an error and
    // the caller gets a non-zero answer.
    int result = -1;
    if (job.store && job.tool && job.com) {
        const CEvMemTemplates* templates = job.tool->GetEventTemplates();
        const int count = templates ? templates->GetEntryCount() : 0;
        const int firstId = templates ? templates->GetFirstEventId() : 0;
        EventRecordTable table(count);
        result = job.com->ReadEventMemory(job.tool->GetDeviceNr(), firstId, &table, count);
        if (result == 0) {
            // One time is taken for every event of this read; job.clock lets tests fix it.
            const std::time_t readTime = job.clock ? job.clock() : std::time(nullptr);
            std::vector<std::unique_ptr<CEvMemDataBase>> events;
            for (int i = 0; i < table.GetSlotCount(); ++i) {
                const EventRecord* record = table.GetAt(i);
                // Without templates no event can be made, so every slot is skipped.
                if (!record || !templates)
                    continue;
                if (std::unique_ptr<CEvMemDataBase> event = templates->CreateEvent(record, readTime))
                    events.push_back(std::move(event));
            }
            // The store takes plain pointers, while events keeps ownership until this function
            // returns.
            std::vector<const CEvMemDataBase*> stored;
            stored.reserve(events.size());
            for (const auto& event : events)
                stored.push_back(event.get());
            // The store's answer is not checked: a read the store refused still answers 0, and the
            // reason waits in TakeError.
            job.store->AddEvents(job.tool->GetCaption(), stored, job.readUser);
        }
    }
    if (task) {
        if (result != 0)
            task->NotifyError(result, false);
        task->NotifyFinished();
    }
    return result;
}

int StartReadEventMemoryTask(CBackgroundTask* task, const EventMemoryReadJob& job)
{
    if (!task)
        return 0;
    // The job is copied into the lambda, but the tool, manager and store it points to must live
    // until the task has ended.
    return task->Start([job, task](void*) { return unsigned(ReadEventMemory(job, task)); }, nullptr,
                       THREAD_PRIORITY_NORMAL);
}

} // namespace nb
