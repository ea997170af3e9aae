#include "Event.h"
#include "WaitUntil.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using nb::Event;

TEST(Event, ManualResetStaysSignalled)
{
    Event e(true, false);
    EXPECT_FALSE(e.wait(10));
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, AutoResetReleasesOneWaiter)
{
    Event e(false, true);
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));

    std::atomic<int> woke{0};
    std::thread a([&] { if (e.wait(2000)) ++woke; });
    std::thread b([&] { if (e.wait(300)) ++woke; });
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woke.load(), 1);
}

TEST(Event, WakesWaiterOnOtherThread)
{
    Event e(true);
    std::thread t([&] { e.set(); });
    EXPECT_TRUE(e.wait(nb::kInfinite));
    t.join();
}

// Taken again by its owner without blocking, and held against other threads until the outermost
// lock is released.
TEST(CriticalSection, IsReentrantAndHeldUntilTheOutermostRelease)
{
    nb::CriticalSection cs;
    const auto takenElsewhere = [&] {
        bool taken = false;
        std::thread([&] {
            if (cs.try_lock()) {
                taken = true;
                cs.unlock();
            }
        }).join();
        return taken;
    };
    {
        nb::SingleLock outer(cs);
        {
            nb::SingleLock inner(cs);
            EXPECT_TRUE(inner.owns_lock());
            EXPECT_FALSE(takenElsewhere());
        }
        EXPECT_FALSE(takenElsewhere());
    }
    // try_lock may fail spuriously: look until it succeeds.
    EXPECT_TRUE(nb::test::WaitUntil(takenElsewhere));
}
