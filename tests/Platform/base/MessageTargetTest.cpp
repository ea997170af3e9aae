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

namespace {

std::vector<PostedMessage> messages(std::initializer_list<intptr_t> wParams, uint64_t generation = 0)
{
    std::vector<PostedMessage> out;
    for (intptr_t w : wParams)
        out.push_back({0x8002, w, 0, generation});
    return out;
}

std::vector<intptr_t> wParams(const std::vector<PostedMessage>& got)
{
    std::vector<intptr_t> out;
    for (const PostedMessage& m : got)
        out.push_back(m.wParam);
    return out;
}

} // namespace

TEST(MessageTarget, BatchesArriveInOrderWithThePostsAroundThem)
{
    MessageTarget target;
    std::vector<PostedMessage> got;
    target.setHandler([&](const PostedMessage& m) { got.push_back(m); });
    std::thread worker([ref = target.ref()] {
        MessageTarget::post(ref, 0x8002, 1);
        auto first = messages({2, 3});
        EXPECT_TRUE(MessageTarget::postBatch(ref, first));
        EXPECT_TRUE(first.empty());
        auto second = messages({4});
        EXPECT_TRUE(ref->postBatch(second));
        MessageTarget::post(ref, 0x8002, 5);
        auto third = messages({6, 7});
        MessageTarget::postBatch(ref, third);
    });
    worker.join();
    EXPECT_TRUE(got.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(wParams(got), (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7}));

    // A batch handled, the next one goes over in an event of its own.
    auto later = messages({8});
    target.ref()->postBatch(later);
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 8u);
    EXPECT_EQ(got.back().wParam, 8);
}

TEST(MessageTarget, BatchedMessagesOfAPlantClosedMeanwhileAreDropped)
{
    MessageTarget target;
    std::vector<intptr_t> handled;
    // The handler of the second message closes the plant: the rest of the batch is about it.
    target.setHandler([&](const PostedMessage& m) {
        handled.push_back(m.wParam);
        if (m.wParam == 2)
            PlantGeneration::advance();
    });
    auto batch = messages({1, 2, 3, 4}, PlantGeneration::current());
    batch.push_back({0x8002, 5, 0, 0}); // names no model object
    target.ref()->postBatch(batch);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, (std::vector<intptr_t>{1, 2, 5}));
    EXPECT_EQ(target.droppedCount(), 2);
}

TEST(MessageTarget, AHandlerWithAnEventLoopOfItsOwnKeepsTheOrder)
{
    MessageTarget target;
    std::vector<intptr_t> handled;
    target.setHandler([&](const PostedMessage& m) {
        handled.push_back(m.wParam);
        if (m.wParam == 1) {
            // As a modal dialog would: more arrives and is handled in the inner loop.
            auto more = messages({4, 5});
            target.ref()->postBatch(more);
            QCoreApplication::processEvents();
        }
    });
    auto batch = messages({1, 2, 3});
    target.ref()->postBatch(batch);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, (std::vector<intptr_t>{1, 2, 3, 4, 5}));
}

TEST(MessageTarget, BatchToDestroyedTargetFails)
{
    MessageTargetRef ref;
    {
        MessageTarget target;
        ref = target.ref();
        auto pending = messages({1, 2});
        EXPECT_TRUE(ref->postBatch(pending)); // goes with its target
    }
    auto batch = messages({3});
    EXPECT_FALSE(ref->postBatch(batch));
    EXPECT_TRUE(batch.empty());
    auto none = messages({4});
    EXPECT_FALSE(MessageTarget::postBatch(MessageTargetRef(), none));
    QCoreApplication::processEvents();
}
