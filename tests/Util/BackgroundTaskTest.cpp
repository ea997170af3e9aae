#include "BackgroundTask.h"
#include "Event.h"
#include "WaitUntil.h"
#include "WindowNotifyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace nb;

namespace {

// True once the thread sleeps in the kernel (it waits on a lock, a join or an event).
bool threadIsBlocked(pid_t tid)
{
    if (tid < 0)
        return true;
    FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
    if (!f)
        return true;
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The state follows the command name, which ends with the last ')'.
    const char* close = std::strrchr(buf, ')');
    if (!close || close + 2 >= buf + n)
        return false;
    return close[2] == 'S' || close[2] == 'D';
}

struct Recorder {
    MessageTarget target;
    std::vector<PostedMessage> got;
    Recorder()
    {
        target.setHandler([this](const PostedMessage& m) { got.push_back(m); });
    }
    void pump() { QCoreApplication::processEvents(); }
    std::vector<intptr_t> codes() const
    {
        std::vector<intptr_t> c;
        for (const auto& m : got)
            c.push_back(m.wParam);
        return c;
    }
};

int g_item = 0;

} // namespace

TEST(BackgroundTaskTest, StartedComesFirstEvenWhenTheJobPostsAtOnce)
{
    for (int round = 0; round < 30; ++round) {
        Recorder r;
        CBackgroundTask task(&r.target);
        EXPECT_EQ(task.GetState(), CBackgroundTask::Idle);
        ASSERT_EQ(task.Start(
                      [&task](void* p) {
                          task.NotifyItemDone(p);
                          task.NotifyProgress(50);
                          task.NotifyItemFailed(p);
                          task.NotifyItemUpdate(p);
                          task.NotifyFinished();
                          return 0u;
                      },
                      &g_item),
                  1);
        task.Stop(true);
        r.pump();
        ASSERT_EQ(r.codes(), (std::vector<intptr_t>{TASK_STARTED, TASK_ITEMDONE, TASK_ITEMDONE, TASK_ITEMFAILED,
                                                    TASK_ITEMUPDATE, TASK_FINISHED}));
        for (const auto& m : r.got)
            EXPECT_EQ(m.message, WM_TASKNOTIFY);
        EXPECT_EQ(r.got[0].lParam, reinterpret_cast<intptr_t>(&task));
        EXPECT_EQ(r.got[1].lParam, reinterpret_cast<intptr_t>(&g_item));
        EXPECT_EQ(r.got[2].lParam, 50);
        EXPECT_EQ(r.got[5].lParam, reinterpret_cast<intptr_t>(&task));
        EXPECT_EQ(task.GetState(), CBackgroundTask::Finished);
    }
}

TEST(BackgroundTaskTest, StopWithoutWaitLeavesTheStateToTheJob)
{
    Recorder r;
    CBackgroundTask task(&r.target);
    Event release(true);
    ASSERT_EQ(task.Start(
                  [&](void*) {
                      while (!task.StopRequested())
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      release.wait();
                      task.NotifyStopped();
                      return 0u;
                  },
                  nullptr),
              1);
    task.Stop(false);
    EXPECT_TRUE(task.StopRequested());
    EXPECT_EQ(task.GetState(), CBackgroundTask::Running);
    release.set();
    task.Stop(true);
    EXPECT_EQ(task.GetState(), CBackgroundTask::Stopped);
    r.pump();
    EXPECT_EQ(r.codes(), (std::vector<intptr_t>{TASK_STARTED, TASK_STOPPED}));

    task.Reset();
    EXPECT_EQ(task.GetState(), CBackgroundTask::Idle);
    EXPECT_FALSE(task.StopRequested());
}

TEST(BackgroundTaskTest, ErrorsFinalOrNot)
{
    Recorder r;
    CBackgroundTask task(&r.target);
    Event step(false);
    Event done(false);
    ASSERT_EQ(task.Start(
                  [&](void*) {
                      task.NotifyError(-7, false);
                      done.set();
                      step.wait();
                      task.NotifyError(-8, true);
                      return 0u;
                  },
                  nullptr),
              1);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(task.GetState(), CBackgroundTask::Running);
    step.set();
    task.Stop(true);
    EXPECT_EQ(task.GetState(), CBackgroundTask::Finished);
    r.pump();
    ASSERT_EQ(r.codes(), (std::vector<intptr_t>{TASK_STARTED, TASK_ERROR, TASK_ERROR}));
    EXPECT_EQ(r.got[1].lParam, -7);
    EXPECT_EQ(r.got[2].lParam, -8);

    // Without an owner nothing is posted and an error leaves the state alone.
    CBackgroundTask lone;
    EXPECT_FALSE(lone.HasOwner());
    ASSERT_EQ(lone.Start([&](void*) { lone.NotifyError(-1, true); return 0u; }, nullptr), 1);
    lone.Stop(true);
    EXPECT_EQ(lone.GetState(), CBackgroundTask::Running);
}

TEST(BackgroundTaskTest, OneJobAtATimeAndRestart)
{
    Recorder r;
    CBackgroundTask task(&r.target);
    Event release(true);
    ASSERT_EQ(task.Start([&](void*) { release.wait(); task.NotifyFinished(); return 0u; }, nullptr), 1);
    EXPECT_EQ(task.Start([](void*) { return 0u; }, nullptr), 0);
    EXPECT_EQ(task.Start(nullptr, nullptr), 0);
    release.set();
    task.Stop(true);
    task.Reset();
    ASSERT_EQ(task.Start([&](void*) { task.NotifyFinished(); return 0u; }, nullptr), 1);
    task.Stop(true);
    r.pump();
    EXPECT_EQ(r.codes(), (std::vector<intptr_t>{TASK_STARTED, TASK_FINISHED, TASK_STARTED, TASK_FINISHED}));
}

TEST(BackgroundTaskTest, AStartOnTheFinishedNotificationAlwaysStarts)
{
    // The job's thread may still be returning when its TASK_FINISHED arrives; the restart made
    // there must wait for it, never be refused.
    constexpr int kRounds = 2000;
    MessageTarget owner;
    CBackgroundTask task(&owner);
    int finished = 0;
    int refused = 0;
    const CBackgroundTask::ThreadProc job = [&task](void*) {
        task.NotifyFinished();
        return 0u;
    };
    owner.setHandler([&](const PostedMessage& m) {
        if (m.wParam != TASK_FINISHED || ++finished >= kRounds)
            return;
        task.Reset();
        if (task.Start(job, nullptr) != 1)
            ++refused; // ends the chain: the wait below returns at once
    });
    ASSERT_EQ(task.Start(job, nullptr), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return finished >= kRounds || refused > 0; }, 120000));
    EXPECT_EQ(refused, 0) << "after " << finished << " restarts";
    EXPECT_EQ(finished, kRounds);
    task.Stop(true);
}

TEST(BackgroundTaskTest, AStoppedOrFailedJobCanBeStartedAgainAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(CBackgroundTask&)> end;
        intptr_t code;
    } cases[] = {
        {"stopped", [](CBackgroundTask& t) { t.NotifyStopped(); }, TASK_STOPPED},
        {"final error", [](CBackgroundTask& t) { t.NotifyError(-3, true); }, TASK_ERROR},
    };
    for (const Case& c : cases) {
        MessageTarget owner;
        CBackgroundTask task(&owner);
        int restarts = 0;
        int answered = -1;
        std::atomic<pid_t> restarter{0};
        Event release(true);
        owner.setHandler([&](const PostedMessage& m) {
            if (m.wParam != c.code || restarts++ > 0)
                return;
            task.Reset();
            restarter = static_cast<pid_t>(syscall(SYS_gettid));
            answered = task.Start([](void*) { return 0u; }, nullptr);
        });
        // The job goes on after telling its end, until the restart is blocked waiting for it:
        // the restart must wait, not refuse.
        ASSERT_EQ(task.Start(
                      [&](void*) {
                          c.end(task);
                          release.wait();
                          return 0u;
                      },
                      nullptr),
                  1);
        std::thread releaser([&] {
            while (restarter == 0)
                std::this_thread::yield();
            while (!threadIsBlocked(restarter))
                std::this_thread::yield();
            release.set();
        });
        EXPECT_TRUE(test::WaitUntil([&] { return answered != -1; })) << c.what;
        if (restarter == 0)
            restarter = -1; // the end was never handled: let the releaser free the job
        releaser.join();
        EXPECT_EQ(answered, 1) << c.what;
        task.Stop(true);
    }
}

TEST(BackgroundTaskTest, DestroyingARunningTaskStopsAndJoinsIt)
{
    std::atomic<bool> sawStop{false};
    auto task = std::make_unique<CBackgroundTask>();
    CBackgroundTask* t = task.get();
    ASSERT_EQ(task->Start(
                  [&, t](void*) {
                      while (!t->StopRequested())
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      sawStop = true;
                      return 0u;
                  },
                  nullptr),
              1);
    task.reset();
    EXPECT_TRUE(sawStop);
}

TEST(BackgroundTaskTest, LowPriorityJobsRunNicer)
{
    CBackgroundTask task;
    std::atomic<int> nice{-100};
    const int base = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(task.Start(
                  [&](void*) {
                      nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
                      return 0u;
                  },
                  nullptr, THREAD_PRIORITY_LOWEST),
              1);
    task.Stop(true);
    EXPECT_GT(nice.load(), base);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);
}

TEST(BackgroundTaskTest, ItemMessagesOfAClosedPlantAreDropped)
{
    Recorder r;
    CBackgroundTask task(&r.target);
    ASSERT_EQ(task.Start([&](void* p) { task.NotifyItemDone(p); task.NotifyFinished(); return 0u; }, &g_item), 1);
    task.Stop(true);
    PlantGeneration::advance();
    r.pump();
    EXPECT_EQ(r.codes(), (std::vector<intptr_t>{TASK_STARTED, TASK_FINISHED}));
    EXPECT_EQ(r.target.droppedCount(), 1);
}

TEST(BackgroundTaskTest, OwnerGoneBeforeTheMessages)
{
    auto r = std::make_unique<Recorder>();
    CBackgroundTask task(&r->target);
    Event release(true);
    ASSERT_EQ(task.Start([&](void*) { release.wait(); task.NotifyFinished(); return 0u; }, nullptr), 1);
    r.reset();
    release.set();
    task.Stop(true);
    EXPECT_EQ(task.GetState(), CBackgroundTask::Finished);
}

TEST(WindowNotifyListTest, PostedOnceToEachWindow)
{
    CWindowNotifyList list(0x0111, 32769, 0);
    list.Notify(false);
    list.Notify(true);
    Recorder a, b;
    list.Add(&a.target);
    list.Add(&a.target);
    list.Add(&b.target);
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    list.Notify(false);
    EXPECT_TRUE(a.got.empty());
    a.pump();
    ASSERT_EQ(a.got.size(), 1u);
    ASSERT_EQ(b.got.size(), 1u);
    EXPECT_EQ(a.got[0].message, 0x0111u);
    EXPECT_EQ(a.got[0].wParam, 32769);
    EXPECT_EQ(a.got[0].lParam, 0);
    list.Remove(&a.target);
    list.Remove(&a.target);
    list.Notify(false);
    a.pump();
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_EQ(b.got.size(), 2u);
}

TEST(WindowNotifyListTest, SentMessagesRunBeforeNotifyReturnsAndMayChangeTheList)
{
    CWindowNotifyList list(0x0111, 32769, 0);
    Recorder a, c;
    auto b = std::make_unique<Recorder>();
    int calls = 0;
    a.target.setHandler([&](const PostedMessage&) {
        ++calls;
        list.Remove(&a.target);
        list.Remove(&b->target);
        list.Add(&c.target);
    });
    list.Add(&a.target);
    list.Add(&b->target);
    list.Notify(true);
    // b was removed by a before its turn, or handled first: either way at most once.
    EXPECT_EQ(calls, 1);
    EXPECT_LE(b->got.size(), 1u);
    EXPECT_TRUE(list.Contains(&c.target));
    EXPECT_FALSE(list.Contains(&a.target));
}

TEST(WindowNotifyListTest, DestroyedWindowsLeaveByThemselves)
{
    auto list = std::make_unique<CWindowNotifyList>(0x0111, 32769, 0);
    auto a = std::make_unique<Recorder>();
    Recorder b;
    list->Add(&a->target);
    list->Add(&b.target);
    a.reset();
    EXPECT_EQ(list->GetCount(), 1);
    list->Notify(true);
    EXPECT_EQ(b.got.size(), 1u);
    // The list may go first, too.
    list.reset();
}

TEST(WindowNotifyListTest, NotifyFromAWorkerPosts)
{
    CWindowNotifyList list(0x0111, 32769, 0);
    Recorder a;
    list.Add(&a.target);
    std::thread([&] { list.Notify(true); }).join();
    EXPECT_TRUE(a.got.empty());
    ASSERT_TRUE(test::WaitUntil([&] { return a.got.size() == 1; }));
}
