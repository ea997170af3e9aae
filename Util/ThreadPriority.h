#pragma once

namespace nb {

// The thread priorities the jobs name (THREAD_PRIORITY_*, BackgroundTask.h) as niceness of the
// calling thread, relative to the process: lower priorities run nicer, higher ones less nice.
// Raising a thread needs rights a user usually lacks (CAP_SYS_NICE or RLIMIT_NICE); where the
// system refuses, the thread runs on as it is, at the process's own priority.
class ThreadPriority {
public:
    // The niceness added to the process's for the priority.
    static int NiceOf(int priority);
    // Gives the calling thread the priority; false when the system refused it.
    static bool ApplyToCurrentThread(int priority);
};

} // namespace nb
