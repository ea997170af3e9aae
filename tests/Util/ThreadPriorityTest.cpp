// A thread's priority is set against the process's niceness, whichever thread started it.
#include "BackgroundTask.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

using namespace nb;

namespace {

int threadNice()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

// What a thread started from the calling one ends at after asking for the priority.
int niceInNewThread(int priority, bool* applied = nullptr)
{
    int nice = 0;
    bool ok = false;
    std::thread([&] {
        ok = ThreadPriority::ApplyToCurrentThread(priority);
        nice = threadNice();
    }).join();
    if (applied)
        *applied = ok;
    return nice;
}

TEST(ThreadPriority, TheBaseIsTheProcessNotTheStartingThread)
{
    // Taking a lowered thread back up needs the right to raise priorities.
    if (geteuid() != 0)
        GTEST_SKIP() << "raising a thread's priority needs root";
    const int base = ThreadPriority::ProcessNice();
    if (base > 19 - ThreadPriority::NiceOf(THREAD_PRIORITY_LOWEST))
        GTEST_SKIP() << "the process runs too nice to lower a thread further";

    struct Case {
        int priority;
        const char* name;
    } cases[] = {
        {THREAD_PRIORITY_NORMAL, "normal"},
        {THREAD_PRIORITY_BELOW_NORMAL, "below normal"},
        {THREAD_PRIORITY_LOWEST, "lowest"},
        {THREAD_PRIORITY_HIGHEST, "highest"},
    };
    std::thread([&] {
        ASSERT_TRUE(ThreadPriority::ApplyToCurrentThread(THREAD_PRIORITY_LOWEST));
        ASSERT_EQ(threadNice(), base + ThreadPriority::NiceOf(THREAD_PRIORITY_LOWEST));
        // Started from this lowered thread, each ends where the process's base puts it.
        for (const Case& c : cases) {
            bool applied = false;
            EXPECT_EQ(niceInNewThread(c.priority, &applied), base + ThreadPriority::NiceOf(c.priority)) << c.name;
            EXPECT_TRUE(applied) << c.name;
        }
    }).join();
}

} // namespace
