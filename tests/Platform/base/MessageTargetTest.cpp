#include "MessageTarget.h"

#include <QCoreApplication>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace nb;

TEST(MessageTarget, DeliversPostsFromOtherThreadsOnOwnThread)
{
    MessageTarget target;
    std::vector<PostedMessage> got;
    std::thread::id handlerThread;
    target.setHandler([&](const PostedMessage& m) {
        got.push_back(m);
        handlerThread = std::this_thread::get_id();
    });
    std::thread worker([ref = target.ref()] {
        for (int i = 0; i < 5; ++i)
            MessageTarget::post(ref, 0x8001, i, -i);
    });
    worker.join();
    EXPECT_TRUE(got.empty()); // nothing runs before the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[3].wParam, 3);
    EXPECT_EQ(got[3].lParam, -3);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(MessageTarget, DropsMessagesOfAnEarlierPlant)
{
    MessageTarget target;
    int handled = 0;
    target.setHandler([&](const PostedMessage&) { ++handled; });
    const uint64_t gen = PlantGeneration::current();
    target.post(1, 0, 0, gen);
    target.post(2, 0, 0, 0); // names no model object
    PlantGeneration::advance();
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(target.droppedCount(), 1);
    target.post(3, 0, 0, PlantGeneration::current());
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 2);
}

TEST(MessageTarget, PostToDestroyedTargetFails)
{
    MessageTargetRef ref;
    {
        MessageTarget target;
        ref = target.ref();
        EXPECT_TRUE(ref->alive());
        EXPECT_TRUE(target.post(1));
    }
    EXPECT_FALSE(ref->alive());
    EXPECT_FALSE(MessageTarget::post(ref, 1));
    QCoreApplication::processEvents(); // the pending event went with its target
}
