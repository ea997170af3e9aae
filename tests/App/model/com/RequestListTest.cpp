/*
 * Checks how CRequestList schedules requests. Cyclic entries are served round robin by GetNext,
 * once entries are served a single time and then leave, an urgent entry goes right behind the
 * cursor entry, and removal matches by value and kind. Serve drains GetNext into a vector, and
 * Order copies GetEntries with its optional cursor index, so each test compares sequences of the
 * pointers V hands out. The last test runs AddRequest and RemoveRequest on one thread while
 * another polls GetNext.
 */
#include "com/RequestList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nb;

namespace {

// Stand-ins for values: the list only compares and hands back the pointers.
CBaseValue* V(int n)
{
    // Each n from 0 to 15 gives a distinct address that stays the same between calls, so expected
    // and served pointers compare equal.
    static char slots[16];
    return reinterpret_cast<CBaseValue*>(&slots[n]);
}

std::vector<CBaseValue*> Serve(CRequestList& list, int calls)
{
    // Stops at the first GetNext that answers 0, so the result can be shorter than calls.
    std::vector<CBaseValue*> served;
    for (int i = 0; i < calls; ++i) {
        CBaseValue* value = nullptr;
        int kind = 0;
        int priority = 0;
        if (!list.GetNext(value, kind, priority))
            break;
        served.push_back(value);
    }
    return served;
}

std::vector<CBaseValue*> Order(const CRequestList& list, int* cursor = nullptr)
{
    std::vector<CBaseValue*> order;
    // The cursor, when asked for, receives the index of the entry GetNext serves next, or -1 when
    // there is none.
    for (const auto& r : list.GetEntries(cursor))
        order.push_back(r.value);
    return order;
}

} // namespace

TEST(RequestListTest, CyclicEntriesAreServedRoundRobin)
{
    CRequestList list;
    for (int n : {0, 1, 2})
        EXPECT_EQ(list.AddRequest(V(n), REQ_READ_CYCLIC, 5), 1);
    // Seven calls over three entries wrap twice (0,1,2,0,1,2,0), and the count stays 3 because
    // cyclic entries are kept.
    EXPECT_EQ(Serve(list, 7), (std::vector{V(0), V(1), V(2), V(0), V(1), V(2), V(0)}));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(RequestListTest, GetNextCopiesTheEntry)
{
    CRequestList list;
    list.AddRequest(V(3), REQ_WRITE_CYCLIC, 5);
    CBaseValue* value = nullptr;
    int kind = 0;
    int priority = 0;
    ASSERT_EQ(list.GetNext(value, kind, priority), 1);
    EXPECT_EQ(value, V(3));
    EXPECT_EQ(kind, REQ_WRITE_CYCLIC);
    EXPECT_EQ(priority, 5);
}

TEST(RequestListTest, OnceEntriesAreServedOnceAndLeaveTheList)
{
    CRequestList list;
    list.AddRequest(V(0), REQ_READ_CYCLIC, 5);
    list.AddRequest(V(1), REQ_READ_ONCE, 5);
    list.AddRequest(V(2), REQ_WRITE_ONCE, 5);
    list.AddRequest(V(3), REQ_READ_CYCLIC, 5);
    // The first round serves all four in order and drops the two once entries; the second round
    // then sees only V(0) and V(3).
    EXPECT_EQ(Serve(list, 6), (std::vector{V(0), V(1), V(2), V(3), V(0), V(3)}));
    EXPECT_EQ(Order(list), (std::vector{V(0), V(3)}));
}

TEST(RequestListTest, UrgentEntryGoesBehindTheCursorEntry)
{
    CRequestList list;
    for (int n : {0, 1, 2})
        list.AddRequest(V(n), REQ_READ_CYCLIC, 5);
    ASSERT_EQ(Serve(list, 1), std::vector{V(0)}); // the cursor is now on B
    // Set to -2, a value GetEntries never reports, to prove it is overwritten.
    int cursor = -2;
    EXPECT_EQ(Order(list, &cursor), (std::vector{V(0), V(1), V(2)}));
    EXPECT_EQ(cursor, 1);

    list.AddRequest(V(3), REQ_READ_CYCLIC, CRequestList::urgentPriority);
    EXPECT_EQ(Order(list), (std::vector{V(0), V(1), V(3), V(2)}));
    // Served from the cursor: V(1), then the urgent V(3) behind it, then V(2), wrapping to V(0).
    EXPECT_EQ(Serve(list, 4), (std::vector{V(1), V(3), V(2), V(0)}));
}

TEST(RequestListTest, UrgentEntryWithoutCursorIsAppended)
{
    CRequestList list;
    list.AddRequest(V(0), REQ_READ_CYCLIC, 5);
    list.AddRequest(V(1), REQ_READ_CYCLIC, CRequestList::urgentPriority);
    EXPECT_EQ(Order(list), (std::vector{V(0), V(1)}));

    // After the last entry was served there is no cursor either.
    Serve(list, 2);
    int cursor = 0;
    Order(list, &cursor);
    // Serving the last entry leaves no cursor, so the urgent entry added next is appended.
    EXPECT_EQ(cursor, -1);
    list.AddRequest(V(2), REQ_READ_CYCLIC, CRequestList::urgentPriority);
    EXPECT_EQ(Order(list), (std::vector{V(0), V(1), V(2)}));
}

TEST(RequestListTest, RemovingTheCursorEntryRestartsAtTheFirst)
{
    CRequestList list;
    for (int n : {0, 1, 2})
        list.AddRequest(V(n), REQ_READ_CYCLIC, 5);
    Serve(list, 1); // cursor on B
    EXPECT_EQ(list.RemoveRequest(V(1), REQ_READ_CYCLIC), 1);
    // With the cursor entry removed, serving starts again at V(0) and continues to V(2).
    EXPECT_EQ(Serve(list, 3), (std::vector{V(0), V(2), V(0)}));
}

TEST(RequestListTest, RemoveMatchesValueAndKindAndTakesEveryDuplicate)
{
    CRequestList list;
    list.AddRequest(V(0), REQ_READ_CYCLIC, 5);
    list.AddRequest(V(0), REQ_WRITE_CYCLIC, 5);
    list.AddRequest(V(0), REQ_READ_CYCLIC, 5); // no duplicate check: served twice a round
    list.AddRequest(V(1), REQ_READ_CYCLIC, 5);
    // The two V(0) read entries and the write entry are each served in their own turn.
    EXPECT_EQ(Serve(list, 4), (std::vector{V(0), V(0), V(0), V(1)}));

    EXPECT_EQ(list.RemoveRequest(V(1), REQ_WRITE_CYCLIC), 0);
    // Removes both V(0) read entries in one call and still answers 1, not the number taken.
    EXPECT_EQ(list.RemoveRequest(V(0), REQ_READ_CYCLIC), 1);
    auto entries = list.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, REQ_WRITE_CYCLIC);
    EXPECT_EQ(entries[1].value, V(1));
    // The kind is compared as 16 bits.
    EXPECT_EQ(list.RemoveRequest(V(0), REQ_WRITE_CYCLIC + 0x10000), 1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(RequestListTest, EmptyListAnswersZeroAndKeepsNoCursor)
{
    CRequestList list;
    CBaseValue* value = V(5);
    int kind = 9;
    int priority = 9;
    // On an empty list the outputs are left as they were.
    EXPECT_EQ(list.GetNext(value, kind, priority), 0);
    EXPECT_EQ(value, V(5));
    int cursor = 0;
    EXPECT_TRUE(list.GetEntries(&cursor).empty());
    EXPECT_EQ(cursor, -1);

    list.AddRequest(V(0), REQ_READ_CYCLIC, 5);
    list.AddRequest(V(1), REQ_READ_CYCLIC, 5);
    Serve(list, 1);
    // RemoveAll also drops the cursor, so the next entry is served from the start.
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNext(value, kind, priority), 0);
    list.AddRequest(V(2), REQ_READ_CYCLIC, 5);
    EXPECT_EQ(Serve(list, 2), (std::vector{V(2), V(2)}));
}

TEST(RequestListTest, ProducerAndPollerOnTwoThreads)
{
    CRequestList list;
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::thread poller([&] {
        while (!stop) {
            CBaseValue* value = nullptr;
            int kind = 0;
            int priority = 0;
            if (list.GetNext(value, kind, priority))
                ++served;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // Every third round adds with priority 7 instead of 5, and odd rounds remove the value
        // just added.
        list.AddRequest(V(round % 4), REQ_READ_CYCLIC, round % 3 == 0 ? 7 : 5);
        list.AddRequest(V(4), REQ_READ_ONCE, 5);
        if (round % 2)
            list.RemoveRequest(V(round % 4), REQ_READ_CYCLIC);
    }
    stop = true;
    poller.join();
    EXPECT_GT(served.load(), 0);
    for (const auto& r : list.GetEntries())
        EXPECT_TRUE(r.kind == REQ_READ_CYCLIC || r.kind == REQ_READ_ONCE);
}
