// The read task against simulated CAN devices: the CAN driver library loaded by the
// communication manager as the program loads it, on a virtual bus of the test's own. Each event
// the device sends is stored as the archive form of the object its template makes.
#include "SimulatedEventDevice.h"

#include "BackgroundTask.h"
#include "MessageService.h"
#include "MessageTarget.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "events/EvMemStream.h"
#include "eventstore/EventMemoryRead.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Keeps the task's messages in the order they came.
class TaskMessages : public MessageTarget {
public:
    std::vector<PostedMessage> all;
    bool finished() const
    {
        return std::any_of(all.begin(), all.end(), [](const PostedMessage& m) { return m.wParam == TASK_FINISHED; });
    }

protected:
    void handleMessage(const PostedMessage& m) override { all.push_back(m); }
};

class EventMemoryReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device.start();
        m_tool = m_device.tool;
        ASSERT_EQ(m_store.Open(m_folder.path()), 1);
    }
    void TearDown() override
    {
        m_task.reset();
        m_device.stop();
    }

    EventMemoryReadJob job()
    {
        EventMemoryReadJob j;
        j.store = &m_store;
        j.tool = m_tool;
        j.com = m_device.com.get();
        j.readUser = QStringLiteral("Meier");
        j.clock = [] { return std::time_t(1800000000); };
        return j;
    }
    // Runs the task and waits for its end; the messages it posted.
    std::vector<PostedMessage> runTask()
    {
        m_task = std::make_unique<CBackgroundTask>(m_target.ref());
        m_task->Reset();
        EXPECT_EQ(StartReadEventMemoryTask(m_task.get(), job()), 1);
        EXPECT_TRUE(WaitUntil([&] { return m_target.finished(); }));
        return m_target.all;
    }

    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    SimulatedEventDevice m_device;
    CBaseTool* m_tool = nullptr;
    EventStoreFolder m_folder;
    CEventMemoryFile m_store;
    TaskMessages m_target;
    std::unique_ptr<CBackgroundTask> m_task;
};

TEST_F(EventMemoryReadTest, EveryEventIsStoredInTheArchiveFormOfItsClass)
{
    using E = CanDeviceSimulator::EventEntry;
    E normal;
    normal.kind = E::Normal;
    normal.number = 12;
    normal.time = {24, 3, 15, 10, 20, 30};
    E duration;
    duration.kind = E::Duration;
    duration.number = 7;
    duration.duration = 3600;
    E maximum;
    maximum.kind = E::Maximum;
    maximum.number = 3;
    maximum.time = {99, 12, 31, 23, 59, 58};
    maximum.maximum = 1234;
    E off;
    off.kind = E::TurnOff;
    off.number = 5;
    off.time = {5, 1, 2, 3, 4, 5};
    off.values = {230, 17, 3, 0, 65535, 1, 2};
    E unknown = normal;
    unknown.number = 99;
    for (const E& e : {normal, duration, maximum, off, unknown})
        m_device.devices.addEvent(2, e);
    // A turn-off event takes two entries of the memory.
    m_tool->GetEventTemplates()->SetEntryCount(6);

    const std::vector<PostedMessage> messages = runTask();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].wParam, TASK_STARTED);
    EXPECT_EQ(messages[1].wParam, TASK_FINISHED);
    EXPECT_TRUE(m_store.TakeError().isEmpty());
    EXPECT_TRUE(m_boxes.boxes().empty());

    // What the templates make of the records the device holds, read at the task's time.
    const CEvMemTemplates& templates = *m_tool->GetEventTemplates();
    const std::time_t read = 1800000000;
    const EventRecord records[] = {
        makeRecord(EventRecord::Normal, 12, int32_t(SimulatedEventDevice::localTime(2024, 3, 15, 10, 20, 30))),
        makeRecord(EventRecord::Duration, 7, 0, {3600}),
        makeRecord(EventRecord::Maximum, 3, int32_t(SimulatedEventDevice::localTime(1999, 12, 31, 23, 59, 58)), {1234}),
        makeRecord(EventRecord::TurnOff, 5, int32_t(SimulatedEventDevice::localTime(2005, 1, 2, 3, 4, 5)), {230, 17, 3, 0, 65535, 1, 2}),
        makeRecord(EventRecord::Normal, 99, int32_t(SimulatedEventDevice::localTime(2024, 3, 15, 10, 20, 30))),
    };
    const char* classes[] = {"CEvMemDataNormal", "CEvMemDataDuration", "CEvMemDataMax", "CEvMemDataTurnOff",
                             "CEvMemDataBase"};
    // The grid's order: newest read, then ID descending.
    std::vector<QByteArray> stored = m_store.GetEventData(QString(), 0);
    ASSERT_EQ(stored.size(), 5u);
    std::reverse(stored.begin(), stored.end());
    for (size_t i = 0; i < 5; ++i) {
        const auto expected = templates.CreateEvent(&records[i], read);
        ASSERT_TRUE(expected);
        EXPECT_EQ(stored[i], StoreEvMemData(*expected)) << classes[i];
        EXPECT_EQ(stored[i].mid(6, qsizetype(strlen(classes[i]))), QByteArray(classes[i])) << classes[i];
    }
    EXPECT_EQ(m_store.GetToolCaptions(), std::vector<QString>{QStringLiteral("Linie 1 - Presse")});
    EXPECT_EQ(m_store.GetReadTimes(), std::vector<int64_t>{1800000000});
}

TEST_F(EventMemoryReadTest, FiveEntriesThatHoldFourEventsGiveFourRowsOfOneRead)
{
    using E = CanDeviceSimulator::EventEntry;
    // The turn-off event fills entries 4 and 5.
    E normal;
    normal.kind = E::Normal;
    normal.number = 12;
    normal.time = {20, 1, 1, 0, 0, 1};
    E duration;
    duration.kind = E::Duration;
    duration.number = 7;
    E maximum = normal;
    maximum.kind = E::Maximum;
    maximum.number = 3;
    E off = normal;
    off.kind = E::TurnOff;
    off.number = 5;
    for (const E& e : {normal, duration, maximum, off})
        m_device.devices.addEvent(2, e);
    EXPECT_EQ(ReadEventMemory(job()), 0);
    EXPECT_EQ(m_store.GetRowCount(), 4);
    EXPECT_EQ(m_store.GetReadTimes(), std::vector<int64_t>{1800000000});
    // The device was asked for its event memory at parameter 2000.
    bool asked = false;
    for (const auto& request : m_device.devices.requests())
        asked = asked || (request.device == 2 && request.id == 2000);
    EXPECT_TRUE(asked);
}

TEST_F(EventMemoryReadTest, ADriverErrorIsOneErrorMessageBeforeTheEndAndAddsNothing)
{
    // An empty event memory sends only the end frame: the driver reports the transfer short.
    const std::vector<PostedMessage> messages = runTask();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].wParam, TASK_ERROR);
    EXPECT_NE(messages[1].lParam, 0);
    EXPECT_EQ(messages[2].wParam, TASK_FINISHED);
    EXPECT_EQ(m_store.GetRowCount(), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

} // namespace
