#pragma once

namespace nb {

// The thread priorities the jobs name (THREAD_PRIORITY_*, BackgroundTask.h) as niceness of the
// calling thread, relative to the process: lower priorities run nicer, higher ones less nice,
// THREAD_PRIORITY_NORMAL runs at the process's own. The base is always the process's (its main
// thread's), never the calling thread's: a thread started from a lowered one inherits its
// niceness, and is lowered once only. Raising a thread needs rights a user usually lacks
// (CAP_SYS_NICE or RLIMIT_NICE); where the system refuses, the thread runs on as it is. The main
// thread is the base: giving it a priority moves every later thread's too.
class ThreadPriority {
public:
    // The niceness added to the process's for the priority.
    static int NiceOf(int priority);
    // The process's niceness, the base of every thread's.
    static int ProcessNice();
    // Gives the calling thread the priority; false when the system refused it.
    static bool ApplyToCurrentThread(int priority);
};

} // namespace nb
