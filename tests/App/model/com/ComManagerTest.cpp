// The communication manager against the recording driver library and libraries that fail to
// give a driver: loading, the forwarders, connecting and the polling thread, the batch read.
#include "ComTestSupport.h"
#include "EventRecordTable.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace nb;
using namespace nb::test;

namespace {

const QString kRecorder = QStringLiteral("Recorder");

// The fixture gives each test its own registry folder, message-box recorder, driver log and plant
// settings, and a manager that posts its TASK_* messages to m_target; the recording driver is
// registered as kRecorder, but no test reaches it before calling SelectDriver itself.
class ComManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerDriver(kRecorder, kRecordingDriver);
        m_manager = std::make_unique<CComManager>(m_target.ref(), kProductKey);
    }
    // The manager goes here while the plants, the log and the target it may still touch are alive;
    // tests that registered polling clear the request list themselves before this runs.
    void TearDown() override { m_manager.reset(); }

    // The settings installed before are removed first: removing them later would remove these.
    void useSettings(const QByteArray& content)
    {
        m_settings.reset();
        m_settings = std::make_unique<PlantSettings>(content);
    }
    // Keeps only the log lines isDeviceCall accepts: the Connect, Disconnect and load lines the
    // recording driver also writes fall outside it, so comparisons see the reads and writes alone.
    std::vector<std::string> deviceCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& l : m_log.lines())
            if (isDeviceCall(l))
                out.push_back(l);
        return out;
    }

    // Plants live until the manager is gone, so a failing test never leaves the polling thread
    // on values that no longer exist.
    PolledPlant& makePlant(int devices, int machines = 1)
    {
        // Each plant sits on the heap, so the reference returned stays valid when the vector grows
        // for a later plant.
        return *m_plants.emplace_back(std::make_unique<PolledPlant>(devices, machines));
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    // Declared after m_boxes, so it is destroyed first and never points at a recorder already
    // gone; the tests' empty-box checks rely on every box landing in m_boxes.
    ScopedMessageService m_boxScope{&m_boxes};
    // Shared with the recording driver: the lines it logs are read back here, and values put in
    // with set (Result, Delay, Hold, ConnectResult, MonitorResult, ConnectedState) change what its
    // calls answer.
    RecordingLog m_log;
    // The first plantFile argument is the pause between requests in milliseconds, as plantFile(0)
    // "no pause" and plantFile(60000) "a minute" show; the default here pauses 5 ms.
    std::unique_ptr<PlantSettings> m_settings = std::make_unique<PlantSettings>(plantFile(5));
    std::vector<std::unique_ptr<PolledPlant>> m_plants;
    TaskMessages m_target;
    // Declared last, so even without TearDown it would be destroyed before the plants, target and
    // registry it uses.
    std::unique_ptr<CComManager> m_manager;
};

// Every device operation of the manager, with the line the recording driver logs for it.
struct Forwarder {
    // name only labels failures; call runs the operation with fixed arguments; logged is the exact
    // line the recording driver writes for it, compared with the last device call.
    const char* name;
    std::function<int(CComManager&)> call;
    const char* logged;
};

std::vector<Forwarder> forwarders()
{
    // The buffers are static so the lambdas, which capture nothing, can hand the manager pointers
    // that stay valid for every call; text has room for more than the 6 characters ReadString asks
    // for.
    static char text[8];
    static uint16_t words[4];
    static int value;
    static EventRecordTable table(4);
    // Worked values: WriteInteger's 0x1234 is logged in decimal as 4660, and WriteLanguageTextLine
    // sends the quoted Aus padded with spaces to 16 characters, logged with the count 16.
    return {
        {"ReadInteger", [](CComManager& m) { return m.ReadInteger(3, 501, &value); }, "ReadInteger 3 501"},
        {"WriteInteger", [](CComManager& m) { return m.WriteInteger(3, 502, 0x1234, 1); }, "WriteInteger 3 502 4660 1"},
        {"ReadString", [](CComManager& m) { return m.ReadString(3, 503, text, 6, 1); }, "ReadString 3 503 6 1 size=6"},
        {"WriteString", [](CComManager& m) { return m.WriteString(3, 504, "ABCD", 4, 0); }, "WriteString 3 504 'ABCD' 4 0"},
        {"ReadBlock", [](CComManager& m) { return m.ReadBlock(3, 900, words, 4); }, "ReadBlock 3 900 4"},
        {"ReadEventMemory", [](CComManager& m) { return m.ReadEventMemory(3, 2000, &table, 4); },
         "ReadEventMemory 3 2000 4 table=1"},
        {"ResetEventMemory", [](CComManager& m) { return m.ResetEventMemory(3, 2000); }, "ResetEventMemory 3 2000"},
        {"WriteLanguageTextLine", [](CComManager& m) { return m.WriteLanguageTextLine(3, 12, QStringLiteral("'Aus'")); },
         "WriteLanguageText 3 12 'Aus             ' 16 0"},
    };
}

TEST_F(ComManagerTest, SelectDriverLoadsPreparesAndHandsOverOwnerAndMonitor)
{
    // The echo flag of the settings reaches the driver: the first GetDriverObject line reads
    // echo=1.
    useSettings(plantFile(5, 1));
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    EXPECT_TRUE(m_manager->HasDriver());
    EXPECT_EQ(m_manager->GetDriverName(), kRecorder);
    EXPECT_EQ(m_manager->IsConnected(), 0);
    // A load is logged in this order: the object is made, AfterNew, the owner window and then the
    // monitor mode.
    const std::vector<std::string> loaded{"GetDriverObject echo=1", "AfterNew module=1", "SetOwnerWindow alive=1",
                                          "SetMonitorMode monitor=1 mode=0"};
    EXPECT_EQ(m_log.lines(), loaded);

    // The answer of SetMonitorMode is SelectDriver's; the driver loaded before goes first.
    m_log.set("MonitorResult", 7);
    EXPECT_EQ(m_manager->SelectDriver(kRecorder), 7);
    const auto lines = m_log.lines();
    // Ten lines: the four of the first load, BeforeDelete and the destructor of the old object,
    // then the four of the new load.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4], "BeforeDelete");
    EXPECT_EQ(lines[5], "~RecordingProtocol");
    EXPECT_EQ(lines[6], "GetDriverObject echo=1");

    m_log.reset();
    m_manager->UnloadDriver();
    // Unloading logs the same two lines a reload logs for the old object, and nothing more.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"BeforeDelete", "~RecordingProtocol"}));
    EXPECT_FALSE(m_manager->HasDriver());
    EXPECT_TRUE(m_manager->GetDriverName().isEmpty());
    EXPECT_EQ(m_manager->SelectDriver(kRecorder), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ComManagerTest, UnregisteredNamesFallBackToTheVci2DriverUnlessTheyNameACanDriver)
{
    // The fallback name points at the recording library, so a fallback load shows up as a
    // GetDriverObject line.
    registerDriver(QStringLiteral("IXXAT VCI2 - CAN"), kRecordingDriver);
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {
        {"Recorder", true}, {"Nicht registriert", true}, {"", true}, {"can klein", true},
        {"CAN", false},     {"CANopen", false},          {"CAN Ixxat", false},
    };
    for (const Case& c : cases) {
        m_log.reset();
        const QString name = QString::fromUtf8(c.name);
        // The rule the cases show: an unregistered name falls back unless it starts with uppercase
        // CAN, so "can klein" loads while "CANopen" does not.
        EXPECT_EQ(m_manager->SelectDriver(name), c.loads ? 0 : -1) << c.name;
        EXPECT_EQ(m_manager->HasDriver(), c.loads) << c.name;
        // Counting GetDriverObject lines tells whether any library was asked for an object at all.
        EXPECT_EQ(m_log.lines("GetDriverObject").size(), c.loads ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ComManagerTest, LoadFailuresLeaveNoDriverSilently)
{
    // The directory and the fake library in it are removed when dir goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("libText.so"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    struct Case {
        const char* what;
        QString path; // null: not registered
    } cases[] = {
        {"not registered", QString()},
        {"missing file", QStringLiteral("/nonexistent/libNone.so")},
        {"not a library", text},
        {"relative path", QFileInfo(kRecordingDriver).fileName()},
        {"no factory", kNoFactoryDriver},
        {"factory answers null", kNullFactoryDriver},
    };
    for (const Case& c : cases) {
        // The CAN prefix keeps the manager from falling back to the VCI2 driver for these names,
        // so each case fails on its own ground; "relative path" names the recording library by
        // bare file name and still must not load.
        const QString name = QStringLiteral("CAN ") + QString::fromUtf8(c.what);
        if (!c.path.isNull())
            registerDriver(name, c.path);
        // A driver loaded before is gone too.
        ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
        m_log.reset();
        EXPECT_EQ(m_manager->SelectDriver(name), -1) << c.what;
        EXPECT_FALSE(m_manager->HasDriver()) << c.what;
        // Only the unloading of the recorder is logged: a failing library adds no line of its own.
        EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"BeforeDelete", "~RecordingProtocol"})) << c.what;
        EXPECT_EQ(m_manager->IsConnected(), 0) << c.what;
        EXPECT_EQ(m_manager->Connect(), -1) << c.what;
        EXPECT_EQ(m_manager->Disconnect(), -1) << c.what;
        // With no driver left, every device operation answers -1 rather than reaching a library.
        for (const Forwarder& f : forwarders())
            EXPECT_EQ(f.call(*m_manager), -1) << c.what << ": " << f.name;
        EXPECT_FALSE(m_manager->IsPolling());
    }
    // The libraries that loaded but gave no driver were closed again.
    EXPECT_FALSE(isLoaded(kNoFactoryDriver));
    EXPECT_FALSE(isLoaded(kNullFactoryDriver));
    EXPECT_TRUE(m_boxes.boxes().empty());
    pumpEvents();
    // No failed load started a polling thread, even after the queued events were delivered.
    EXPECT_EQ(m_target.count(TASK_STARTED), 0);
}

TEST_F(ComManagerTest, DeviceOperationsReachOnlyAConnectedDriver)
{
    // Loaded but not connected: nothing reaches the driver.
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    // Loaded but not connected, every forwarder answers -1 and logs no device call.
    for (const Forwarder& f : forwarders())
        EXPECT_EQ(f.call(*m_manager), -1) << f.name;
    EXPECT_TRUE(deviceCalls().empty());

    ASSERT_EQ(m_manager->Connect(), 0);
    EXPECT_EQ(m_manager->IsConnected(), 1);
    struct Case {
        int connectedState;
        int result;
    } cases[] = {{1, 0}, {1, -1013}, {2, 0}, {2, 29}};
    for (const Case& c : cases) {
        m_log.reset();
        m_log.set("ConnectedState", c.connectedState);
        m_log.set("Result", c.result);
        EXPECT_EQ(m_manager->IsConnected(), c.connectedState);
        for (const Forwarder& f : forwarders()) {
            EXPECT_EQ(f.call(*m_manager), c.result) << f.name;
            const auto calls = deviceCalls();
            ASSERT_FALSE(calls.empty()) << f.name;
            // The forwarder's own call must be the newest device line, so an earlier case's line
            // cannot satisfy it.
            EXPECT_EQ(calls.back(), f.logged);
        }
    }
    EXPECT_EQ(m_manager->Disconnect(), 0);
    EXPECT_EQ(m_manager->IsConnected(), 0);
}

TEST_F(ComManagerTest, DeviceBuffersAreNeverWrittenBeyondTheirCount)
{
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    char text[8] = "-------";
    // Count 4 fills four characters; the fifth to seventh dashes and the terminator stay, giving
    // "xxxx---".
    EXPECT_EQ(m_manager->ReadString(1, 10, text, 4, 0), 0);
    EXPECT_EQ(QByteArray(text), QByteArray("xxxx---"));
    // A negative count is passed on as 0, logged as size=0, so nothing in text is written.
    EXPECT_EQ(m_manager->ReadString(1, 10, text, -3, 0), 0);
    EXPECT_EQ(m_log.lines("ReadString").back(), "ReadString 1 10 0 0 size=0");
    uint16_t words[3] = {7, 7, 7};
    // The recording driver fills word i with device*1000 plus address: device 2, address 41 gives
    // 2041, while the third word, beyond the count of 2, keeps its 7.
    EXPECT_EQ(m_manager->ReadBlock(2, 40, words, 2), 0);
    EXPECT_EQ(words[1], 2041);
    EXPECT_EQ(words[2], 7);
    EXPECT_EQ(m_manager->Disconnect(), 0);
}

TEST_F(ComManagerTest, LanguageTextLinesSendSixteenCharactersOfTheQuotedPart)
{
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    // The first apostrophe sits at index 100, outside the first 99 characters that are searched.
    const QString longLine = QString(100, u'x') + QStringLiteral("'Ende'");
    // The rules the cases trace: the text between the first apostrophe and the next, or up to the
    // end when none closes it, or the whole line without one, cut or padded with spaces to 16;
    // "'Ein viel zu langer Text'" becomes "Ein viel zu lang".
    struct Case {
        QString line;
        QByteArray sent;
    } cases[] = {
        {QStringLiteral("0012 'Ein'"), "Ein             "},
        {QStringLiteral("0013 'Aus' Kommentar 'x'"), "Aus             "},
        {QStringLiteral("0014 'Ohne Ende"), "Ohne Ende       "},
        {QStringLiteral("Ganze Zeile ohne Apostroph"), "Ganze Zeile ohne"},
        {QStringLiteral("'Ein viel zu langer Text'"), "Ein viel zu lang"},
        {QStringLiteral("''"), "                "},
        {QStringLiteral("0015 'Grüße'"), "Gr\xFC\xDF" "e           "},
        // The apostrophes lie beyond the 99 characters that count.
        {longLine, "xxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        m_log.reset();
        EXPECT_EQ(m_manager->WriteLanguageTextLine(4, 77, c.line), 0);
        const auto sent = m_log.lines("WriteLanguageText");
        ASSERT_EQ(sent.size(), 1u) << c.line.toStdString();
        // ü and ß go out as one byte each, so "Grüße" plus eleven spaces still makes 16; the
        // literal is split after \xDF because a following e would otherwise be read as part of the
        // hex escape.
        EXPECT_EQ(sent[0], "WriteLanguageText 4 77 '" + c.sent.toStdString() + "' 16 0") << c.line.toStdString();
    }
    EXPECT_EQ(m_manager->Disconnect(), 0);
}

TEST_F(ComManagerTest, AFailingConnectIsReturnedAndStartsNoThread)
{
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    m_log.set("ConnectResult", 5);
    // Connect hands back the driver's own nonzero answer, here 5.
    EXPECT_EQ(m_manager->Connect(), 5);
    EXPECT_FALSE(m_manager->IsPolling());
    EXPECT_EQ(m_manager->IsConnected(), 0);
    pumpEvents();
    EXPECT_EQ(m_target.count(TASK_STARTED), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ComManagerTest, ConnectWhilePollingDoesNothingAndAnswersSuccess)
{
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    int cursor = 0;
    std::vector<bool> cursorCalls;
    // The counter must end at zero: every showing of the wait cursor is matched by taking it away.
    m_manager->SetWaitCursorHook([&](bool show) {
        cursorCalls.push_back(show);
        cursor += show ? 1 : -1;
    });
    ASSERT_EQ(m_manager->Connect(), 0);
    EXPECT_TRUE(m_manager->IsPolling());
    // A second Connect while polling answers 0 without calling the driver again: one Connect line
    // only, and no cursor shown.
    EXPECT_EQ(m_manager->Connect(), 0);
    EXPECT_EQ(m_log.lines("Connect").size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STARTED) >= 1; }));
    EXPECT_EQ(m_manager->Disconnect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) >= 1; }));
    pumpEvents();
    EXPECT_EQ(m_target.count(TASK_STARTED), 1);
    EXPECT_EQ(m_target.count(TASK_STOPPED), 1);
    // Shown and taken away around the first Connect and the Disconnect.
    EXPECT_EQ(cursorCalls, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(cursor, 0);
    // The hook captures locals of this test, so it is cleared before they go while the manager
    // lives on until TearDown.
    m_manager->SetWaitCursorHook({});
}

TEST_F(ComManagerTest, DisconnectEndsThePollingThreadBeforeTheDriverDisconnects)
{
    // No pause between requests, and every request takes a while.
    useSettings(plantFile(0));
    // With no pause and 15 ms per request, Disconnect very likely comes while a request is under
    // way.
    PolledPlant& plant = makePlant(3);
    plant.registerPolling(*m_manager);
    m_log.set("Delay", 15);
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(m_manager->Connect(), 0);
        const uint64_t before = m_manager->GetServedCount();
        // Four more served requests per round make sure the thread is really polling before each
        // Disconnect.
        ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= before + 4; }));
        EXPECT_EQ(m_manager->Disconnect(), 0);
        EXPECT_FALSE(m_manager->IsPolling());

        const auto lines = m_log.lines();
        const auto disconnect = std::find(lines.begin(), lines.end(), "Disconnect busy=0");
        ASSERT_NE(disconnect, lines.end()) << "round " << round;
        // No device call may follow the driver's Disconnect: the thread ended first.
        EXPECT_TRUE(std::none_of(disconnect, lines.end(), isDeviceCall)) << "round " << round;
        const uint64_t served = m_manager->GetServedCount();
        pumpEvents(40);
        // Another 40 ms of events served nothing more, so the thread did not keep running.
        EXPECT_EQ(m_manager->GetServedCount(), served);
        m_log.reset();
        m_log.set("Delay", 15);
    }
    // The requests name this plant's values, so they are cleared before TearDown destroys the
    // manager.
    m_manager->GetRequestList().RemoveAll();
}

TEST_F(ComManagerTest, AnEmptyListWithoutPauseStillStops)
{
    useSettings(plantFile(0));
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    pumpEvents(30);
    EXPECT_EQ(m_manager->Disconnect(), 0);
    // A thread with an empty list and no pause still ends on Disconnect, having served nothing.
    EXPECT_EQ(m_manager->GetServedCount(), 0u);
    EXPECT_TRUE(deviceCalls().empty());
}

TEST_F(ComManagerTest, WithoutPauseAnEmptyListIsWaitedOnUntilARequestComes)
{
    auto& plant = makePlant(1);
    useSettings(plantFile(0));
    auto* once = new TestUint(7, VALUE_READABLE, plant.tools[0]);
    plant.tools[0]->GetParameters().Add(once);
    CRequestList& requests = m_manager->GetRequestList();
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    // A thread that went round and round would never be found waiting.
    ASSERT_TRUE(test::WaitUntil([&] { return requests.GetWaitingCount() == 1; }));
    EXPECT_EQ(m_manager->GetServedCount(), 0u);
    // Adding a request wakes the thread: it serves the read once and then waits again.
    requests.AddRequest(once, REQ_READ_ONCE, CRequestList::normalPriority);
    ASSERT_TRUE(test::WaitUntil([&] { return m_manager->GetServedCount() == 1; }));
    ASSERT_TRUE(test::WaitUntil([&] { return requests.GetWaitingCount() == 1; }));
    EXPECT_EQ(m_manager->Disconnect(), 0);
    // Disconnect released the waiting thread, so no one waits any longer.
    EXPECT_EQ(requests.GetWaitingCount(), 0);
    EXPECT_EQ(deviceCalls(), (std::vector<std::string>{"ReadInteger 1 7"}));
    // 1007 is device 1 times 1000 plus address 7, the value the recording driver answers.
    EXPECT_EQ(once->GetRaw(0), 1007);
}

TEST_F(ComManagerTest, ThePollingThreadServesTheListInTurn)
{
    PolledPlant& plant = makePlant(2);
    // A device that is not read cyclically (CANREAD 0) and a write-only remote-control value.
    CBaseTool* silent = plant.tools[1];
    silent->GetStatusBlock()->SetFlags(0);
    auto* writeOnly = new TestUint(6, VALUE_WRITABLE, plant.tools[0]);
    writeOnly->SetRaw(0x55, 0, 0xFFFF);
    plant.tools[0]->SetRemoteControlValue(writeOnly);
    plant.registerPolling(*m_manager);
    CRequestList& requests = m_manager->GetRequestList();
    // Two status blocks plus the control values 5 and 6 of device 1 and 5 of device 2 make 5
    // requests.
    ASSERT_EQ(requests.GetCount(), 5);
    // A value read once, served before the cyclic ones come round again.
    auto* once = new TestUint(7, VALUE_READABLE, plant.tools[1]);
    plant.tools[1]->GetParameters().Add(once);
    requests.AddRequest(once, REQ_READ_ONCE, CRequestList::normalPriority);

    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= 10; }));
    ASSERT_EQ(m_manager->Disconnect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) == 1; }));

    // Order of the list: the blocks, then the control values in map order (5, 6 of device 1,
    // then 5 of device 2), then the one-off read.
    const std::vector<std::string> round{"ReadBlock 1 40 8", "WriteInteger 1 5 100 0", "WriteInteger 2 5 101 0",
                                         "ReadInteger 2 7"};
    const auto calls = deviceCalls();
    ASSERT_GE(calls.size(), 10u);
    // The first round includes the one-off read; after it the calls repeat in threes, so the
    // silent device's block and the write-only value stay in the list without giving a device
    // call.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(calls[i], round[i]) << i;
    for (size_t i = 4; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], round[(i - 4) % 3]) << i;
    // The served read-once request left the list again, back to 5.
    EXPECT_EQ(requests.GetCount(), 5);

    // The word image holds what the driver read; each result went to the frame.
    EXPECT_EQ(plant.tools[0]->ReadWord(40), 1040);
    EXPECT_EQ(plant.tools[0]->ReadWord(47), 1047);
    EXPECT_EQ(plant.tools[1]->ReadWord(40), 0);
    EXPECT_EQ(once->GetRaw(0), 2007);
    // Device 1's block posts one ITEMDONE per logged read; the unread block and the write-only
    // value post none.
    EXPECT_EQ(m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(0))), int(m_log.lines("ReadBlock 1").size()));
    EXPECT_EQ(m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(1))), 0);
    EXPECT_EQ(m_target.count(TASK_ITEMDONE, TaskMessages::item(writeOnly)), 0);
    EXPECT_EQ(m_target.count(TASK_ITEMDONE, TaskMessages::item(once)), 1);
    EXPECT_EQ(m_target.count(TASK_ERROR), 0);
    for (const PostedMessage& m : m_target.all) {
        if (m.wParam == TASK_ITEMDONE) {
            // Every ITEMDONE carries the current plant generation, which the target uses to tell
            // results of the open plant.
            EXPECT_EQ(m.generation, PlantGeneration::current());
        }
    }
    requests.RemoveAll();
}

TEST_F(ComManagerTest, PollingErrorsArePostedAndThePollingGoesOn)
{
    PolledPlant& plant = makePlant(2);
    plant.registerPolling(*m_manager);
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    m_log.set("Result", -1013);
    ASSERT_EQ(m_manager->Connect(), 0);
    // Waiting for six errors shows polling goes on after the first failures.
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_ERROR) >= 6; }));
    ASSERT_EQ(m_manager->Disconnect(), 0);
    pumpEvents();
    for (intptr_t code : m_target.params(TASK_ERROR))
        EXPECT_EQ(code, -1013);
    EXPECT_EQ(m_target.count(TASK_ITEMDONE), 0);
    // A failed read leaves the block invalid and its image at 0.
    EXPECT_FALSE(plant.block(0)->IsValid());
    EXPECT_EQ(plant.tools[0]->ReadWord(40), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
    m_manager->GetRequestList().RemoveAll();
}

TEST_F(ComManagerTest, ResultsAboutAClosedPlantAreDropped)
{
    // Held here rather than in m_plants, so the plant can be destroyed in the middle of the test.
    auto plant = std::make_unique<PolledPlant>(2);
    plant->registerPolling(*m_manager);
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    // Results wait in the queue while the plant is closed, as the document closes it.
    const uint64_t start = m_manager->GetServedCount();
    ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= start + 6; }, 20000, Events::Queued));
    // Clearing the list before Disconnect means no new request names the plant once it is gone.
    m_manager->GetRequestList().RemoveAll();
    ASSERT_EQ(m_manager->Disconnect(), 0);
    // Advancing the generation before the plant is destroyed makes the queued results stale, so
    // the target drops at least the six served ones instead of delivering them.
    PlantGeneration::advance();
    plant.reset();
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) == 1; }));
    EXPECT_EQ(m_target.count(TASK_ITEMDONE), 0);
    EXPECT_GE(m_target.droppedCount(), 6);
    // Messages that name no plant object still arrive.
    EXPECT_EQ(m_target.count(TASK_STARTED), 1);
    EXPECT_EQ(m_target.count(TASK_STOPPED), 1);

    // The next plant's results arrive.
    PolledPlant& next = makePlant(1);
    next.registerPolling(*m_manager);
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_ITEMDONE, TaskMessages::item(next.block(0))) >= 1; }));
    ASSERT_EQ(m_manager->Disconnect(), 0);
    m_manager->GetRequestList().RemoveAll();
}

TEST_F(ComManagerTest, SelectingUnloadingOrDestroyingWhileConnectedDisconnectsFirst)
{
    PolledPlant& plant = makePlant(2);
    plant.registerPolling(*m_manager);
    std::vector<std::function<void()>> steps{
        [&] { EXPECT_EQ(m_manager->SelectDriver(kRecorder), 0); },
        [&] { m_manager->UnloadDriver(); },
        [&] {
            // The requests name the plant's values, so they are cleared before the manager is
            // destroyed.
            m_manager->GetRequestList().RemoveAll();
            m_manager.reset();
        },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
        ASSERT_EQ(m_manager->Connect(), 0);
        const uint64_t before = m_manager->GetServedCount();
        // Two served requests make sure each step begins while the thread is polling.
        ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= before + 2; }));
        m_log.reset();
        steps[i]();
        // The polling thread may still have served a request before the disconnect; none after.
        const auto all = m_log.lines();
        const auto disconnect = std::find(all.begin(), all.end(), "Disconnect busy=0");
        ASSERT_NE(disconnect, all.end()) << i;
        EXPECT_TRUE(std::none_of(disconnect, all.end(), isDeviceCall)) << i;
        std::vector<std::string> lines;
        // Device calls dropped, the lifecycle lines must read Disconnect, BeforeDelete,
        // destructor, in that order.
        std::copy_if(all.begin(), all.end(), std::back_inserter(lines), [](const std::string& l) { return !isDeviceCall(l); });
        ASSERT_GE(lines.size(), 3u) << i;
        EXPECT_EQ(lines[0], "Disconnect busy=0") << i;
        EXPECT_EQ(lines[1], "BeforeDelete") << i;
        EXPECT_EQ(lines[2], "~RecordingProtocol") << i;
        // After the last step the manager is gone, so the state checks apply to the first two
        // only.
        if (m_manager) {
            EXPECT_FALSE(m_manager->IsPolling()) << i;
            EXPECT_EQ(m_manager->IsConnected(), 0) << i;
        }
    }
}

TEST_F(ComManagerTest, TheDriverListShowsDescriptionsOrWhileConnectedRegistryNames)
{
    registerDriver(QStringLiteral("Missing"), QStringLiteral("/nonexistent/libNone.so"));
    registerDriver(QStringLiteral("broken"), kNoFactoryDriver);
    registerDriver(QStringLiteral("Null"), kNullFactoryDriver);
    registerDriver(QStringLiteral("Also recording"), kRecordingDriver);
    // A number value in the drivers key is not taken for a driver; it never appears in either
    // list.
    RegistryFolder::set(RegLayer::System, kDriversKey, RegValue::fromDWord(QStringLiteral("Number"), 1));
    // A user cannot add a driver.
    RegistryFolder::set(RegLayer::User, kDriversKey, RegValue::fromString(QStringLiteral("Mine"), kRecordingDriver));

    RecordingChoiceList combo;
    combo.AddString(QStringLiteral("old"), 99);
    QStringList names{QStringLiteral("old")};
    m_manager->FillDriverCombo(combo, names);
    EXPECT_EQ(combo.resets, 1);
    // Not connected, only libraries that give an object are listed, sorted by name ignoring case,
    // each shown with its description; the combo was emptied once first, dropping "old".
    EXPECT_EQ(names, (QStringList{QStringLiteral("Also recording"), kRecorder}));
    EXPECT_EQ(combo.texts, (std::vector<QString>{QStringLiteral("Recording driver"), QStringLiteral("Recording driver")}));
    EXPECT_EQ(combo.data, (std::vector<intptr_t>{0, 1}));
    // Objects made for their description only: no AfterNew, no BeforeDelete.
    EXPECT_EQ(m_log.lines("GetDriverObject").size(), 2u);
    EXPECT_TRUE(m_log.lines("AfterNew").empty());
    EXPECT_TRUE(m_log.lines("BeforeDelete").empty());
    // Each description object was destroyed right after being asked, without AfterNew or
    // BeforeDelete, and the library without a factory was closed again.
    EXPECT_EQ(m_log.lines("~RecordingProtocol").size(), 2u);
    EXPECT_FALSE(isLoaded(kNoFactoryDriver));
    // Nor is a driver of the user's own loaded by its name.
    EXPECT_EQ(m_manager->SelectDriver(QStringLiteral("Mine")), -1);

    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    m_log.reset();
    m_manager->FillDriverCombo(combo, names);
    const QStringList all{QStringLiteral("Also recording"), QStringLiteral("broken"), QStringLiteral("Missing"),
                          QStringLiteral("Null"), kRecorder};
    // While connected no library is touched: every registered name is listed, text and all, in
    // case-insensitive order, so "broken" falls between "Also recording" and "Missing".
    EXPECT_EQ(names, all);
    EXPECT_EQ(combo.texts, std::vector<QString>(all.begin(), all.end()));
    EXPECT_EQ(combo.data, (std::vector<intptr_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(m_log.lines("GetDriverObject").empty());
    EXPECT_EQ(m_manager->Disconnect(), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// What a driver posts to its owner is the program's own: it arrives, and goes, after the
// library that posted it was closed.
TEST_F(ComManagerTest, AMessageADriverPostedOutlivesItsLibrary)
{
    const QString posting = QStringLiteral(NB_POSTING_DRIVER);
    registerDriver(QStringLiteral("Posting"), posting);
    ASSERT_EQ(m_manager->SelectDriver(QStringLiteral("Posting")), 0);
    m_manager->UnloadDriver();
    ASSERT_FALSE(isLoaded(posting));
    // The message posted by the library is still delivered after the library was closed.
    EXPECT_TRUE(WaitUntil([&] { return m_target.count(4711) == 1; }));
}

TEST_F(ComManagerTest, LoadDriverGivesAnObjectOfItsOwnForTheSettingsDialog)
{
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    m_log.reset();
    {
        // A separate object for the settings dialog: it is destroyed together with library at the
        // end of the block, and the manager's own driver stays loaded.
        std::unique_ptr<CDriverLibrary> library = m_manager->LoadDriver(kRecorder, false);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->Object()->EditProperties(), 0);
        EXPECT_EQ(library->Object()->GetDllInstance(), library->Handle());
    }
    // No AfterNew and no BeforeDelete for this object, unlike one selected as the driver.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"GetDriverObject echo=0", "EditProperties", "~RecordingProtocol"}));
    EXPECT_TRUE(m_manager->HasDriver());
    // An unregistered CAN name gives no library.
    EXPECT_EQ(m_manager->LoadDriver(QStringLiteral("CAN none"), false), nullptr);
}

// --- batch read ------------------------------------------------------------------------------

class BatchReadTest : public ComManagerTest {
protected:
    void SetUp() override
    {
        ComManagerTest::SetUp();
        // The single device of this fixture's own plant, which the manager never polls.
        m_tool = m_plant.tools[0];
        // Base values (code 7) at 10 and 11, of which 11 is valid already; a caption at 12.
        for (uint16_t id : {10, 11, 12}) {
            auto* v = new TestUint(id, VALUE_READABLE | VALUE_WRITABLE, m_tool);
            v->SetDefinitionCode(id == 12 ? 1 : 7);
            m_tool->GetParameters().Add(v);
        }
        m_tool->GetParameters().GetValue(1)->SetValid(1);
        // The values belong to the tool's parameters as well, so the list must not delete them.
        m_list.SetOwnsElements(false);
        for (uint16_t id : {20, 21, 22}) {
            auto* v = new TestUint(id, VALUE_READABLE, m_tool);
            m_tool->GetParameters().Add(v);
            m_list.Add(v);
        }
        ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
        ASSERT_EQ(m_manager->Connect(), 0);
        // The log starts empty here, so the tests see only the batch read's calls.
        m_log.reset();
    }
    void TearDown() override
    {
        // A read still held would keep the task from ending.
        m_log.set("Hold", 0);
        m_task.Stop(true);
        ComManagerTest::TearDown();
    }
    // Runs the task to its end; the codes it posted, TASK_STARTED left out.
    std::vector<std::pair<intptr_t, intptr_t>> run(CBaseTool* tool, int readAll)
    {
        // Reset lets the same task be started again by a later run in the same test.
        m_task.Reset();
        EXPECT_EQ(m_manager->StartReadValuesTask(&m_task, tool, &m_list, readAll), 1);
        // Either end message finishes the wait: FINISHED for a completed read, STOPPED for a
        // stopped one.
        EXPECT_TRUE(WaitUntil([&] { return m_target.count(TASK_FINISHED) + m_target.count(TASK_STOPPED) == 1; }));
        std::vector<std::pair<intptr_t, intptr_t>> out;
        for (const PostedMessage& m : m_target.all)
            if (m.wParam != TASK_STARTED)
                out.emplace_back(m.wParam, m.lParam);
        return out;
    }
    // The lParam the task posts for the i-th listed value.
    intptr_t listed(int i) const { return TaskMessages::item(m_list.GetAt(i)); }

    PolledPlant m_plant{1};
    CBaseTool* m_tool = nullptr;
    CBaseNodeEnum m_list;
    // Derived members are destroyed before the base's, so the task goes while the target it posts
    // to still exists.
    CBackgroundTask m_task{m_target.ref()};
};

TEST_F(BatchReadTest, BaseValuesComeFirstThenEveryListedValue)
{
    const intptr_t task = TaskMessages::item(&m_task);
    using Messages = std::vector<std::pair<intptr_t, intptr_t>>;
    const Messages listedOk{{TASK_ITEMUPDATE, listed(0)}, {TASK_ITEMDONE, listed(0)}, {TASK_ITEMUPDATE, listed(1)},
                            {TASK_ITEMDONE, listed(1)},   {TASK_ITEMUPDATE, listed(2)}, {TASK_ITEMDONE, listed(2)},
                            {TASK_FINISHED, task}};
    // Without readAll only base value 10 is read: 11 is valid already and 12 is a caption; base
    // reads post nothing, each listed value posts ITEMUPDATE then ITEMDONE.
    EXPECT_EQ(run(m_tool, 0), listedOk);
    EXPECT_EQ(deviceCalls(), (std::vector<std::string>{"ReadInteger 1 10", "ReadInteger 1 20", "ReadInteger 1 21",
                                                       "ReadInteger 1 22"}));
    EXPECT_EQ(m_task.GetState(), CBackgroundTask::Finished);

    // With readAll every base value is read; without a tool none.
    m_log.reset();
    m_target.all.clear();
    run(m_tool, 1);
    // With readAll, 10 and 11 are read; the prefix "ReadInteger 1 1" would also match 12, but the
    // caption is never read.
    EXPECT_EQ(m_log.lines("ReadInteger 1 1").size(), 2u);
    m_log.reset();
    m_target.all.clear();
    EXPECT_EQ(run(nullptr, 1), listedOk);
    EXPECT_TRUE(m_log.lines("ReadInteger 1 1").empty());
}

TEST_F(BatchReadTest, AFailingBaseValueEndsTheReadAndListedFailuresAreReportedOneByOne)
{
    const intptr_t task = TaskMessages::item(&m_task);
    m_log.set("Result", -1013);
    using Messages = std::vector<std::pair<intptr_t, intptr_t>>;
    // A failing base value posts its code and ends the run as finished; no listed value is read.
    EXPECT_EQ(run(m_tool, 1), (Messages{{TASK_ERROR, -1013}, {TASK_FINISHED, task}}));
    EXPECT_EQ(deviceCalls(), (std::vector<std::string>{"ReadInteger 1 10"}));

    m_target.all.clear();
    // Without a tool each listed failure is reported by itself, and the run still finishes rather
    // than failing.
    EXPECT_EQ(run(nullptr, 1), (Messages{{TASK_ITEMUPDATE, listed(0)}, {TASK_ITEMFAILED, listed(0)},
                                         {TASK_ITEMUPDATE, listed(1)}, {TASK_ITEMFAILED, listed(1)},
                                         {TASK_ITEMUPDATE, listed(2)}, {TASK_ITEMFAILED, listed(2)},
                                         {TASK_FINISHED, task}}));
}

TEST_F(BatchReadTest, AStoppedReadEndsWithTaskStopped)
{
    // The first read is held in the driver until the stop has been asked for, so the stop
    // comes between the first and the second value however slowly the test runs.
    m_log.set("Hold", 1);
    m_task.Reset();
    ASSERT_EQ(m_manager->StartReadValuesTask(&m_task, nullptr, &m_list, 1), 1);
    ASSERT_TRUE(WaitUntil([&] { return !m_log.lines("Held").empty(); }));
    m_task.Stop(false);
    m_log.set("Hold", 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) + m_target.count(TASK_FINISHED) == 1; }));
    m_task.Stop(true);
    EXPECT_EQ(m_target.count(TASK_STOPPED, TaskMessages::item(&m_task)), 1);
    EXPECT_EQ(m_target.count(TASK_FINISHED), 0);
    // Only the held first value was read: the stop was seen before the second.
    EXPECT_EQ(m_log.lines("ReadInteger"), (std::vector<std::string>{"ReadInteger 1 20"}));
    EXPECT_EQ(m_target.count(TASK_ITEMUPDATE), 1);
    EXPECT_EQ(m_task.GetState(), CBackgroundTask::Stopped);
}

} // namespace

namespace {

// Counts the events that carry batched results to the target.
class BatchEventCounter : public QObject {
public:
    int batches = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        batches += e->type() == MessageTarget::kBatchEventType;
        // Returning false lets every event go on to the target unchanged.
        return false;
    }
};

} // namespace

TEST_F(ComManagerTest, ResultsOfARoundReachTheOwnerTogetherInTheOrderServed)
{
    // The polling thread serves its first request and then pauses for a minute: the test serves
    // the rest of the round itself.
    useSettings(plantFile(60000));
    PolledPlant& plant = makePlant(3);
    plant.plant.SetVisualizationPolling(true, m_manager->GetRequestList());
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    // What was served before the pause is posted before it.
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(0))) == 1; }));
    BatchEventCounter counter;
    m_target.installEventFilter(&counter);

    // The test serves the next request itself; its result is held back until the round ends.
    ASSERT_TRUE(m_manager->ServeNextRequest());
    pumpEvents();
    EXPECT_EQ(m_target.count(TASK_ITEMDONE), 1) << "posted before the round ended";
    m_log.set("Result", -1013);
    ASSERT_TRUE(m_manager->ServeNextRequest());
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_ERROR) == 1; }));
    // The error closing the round went over in the same batch event as the held result, which
    // comes first.
    EXPECT_EQ(counter.batches, 1);
    ASSERT_GE(m_target.all.size(), 2u);
    const PostedMessage& done = m_target.all[m_target.all.size() - 2];
    EXPECT_EQ(done.wParam, TASK_ITEMDONE);
    EXPECT_EQ(done.lParam, TaskMessages::item(plant.block(1)));
    EXPECT_EQ(done.generation, PlantGeneration::current());
    const PostedMessage& error = m_target.all.back();
    EXPECT_EQ(error.wParam, TASK_ERROR);
    EXPECT_EQ(error.lParam, -1013);
    // The error names no plant object, so it carries generation 0 and is never dropped as stale.
    EXPECT_EQ(error.generation, 0u);

    // Results not at a round's end go over when the thread stops, before TASK_STOPPED.
    m_log.set("Result", 0);
    // This served request starts a new round that never ends, so its result goes over only when
    // Disconnect stops the thread, just before TASK_STOPPED.
    ASSERT_TRUE(m_manager->ServeNextRequest());
    ASSERT_EQ(m_manager->Disconnect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) == 1; }));
    ASSERT_GE(m_target.all.size(), 2u);
    EXPECT_EQ(m_target.all[m_target.all.size() - 2].lParam, TaskMessages::item(plant.block(0)));
    EXPECT_EQ(m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(0))), 2);
    // The counter is local, so it is taken off the target, which outlives it, before it is
    // destroyed.
    m_target.removeEventFilter(&counter);
    m_manager->GetRequestList().RemoveAll();
}

TEST_F(ComManagerTest, PollingInTestModeCallsNoDriverAndATestModeSwitchedOffTakesEffect)
{
    useSettings(plantFile(0, 0, "TestMode=1\r\n"));
    PolledPlant& plant = makePlant(2);
    plant.plant.SetVisualizationPolling(true, m_manager->GetRequestList());
    ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(1))) >= 3; }));
    // In test mode the thread posts results without calling the driver, and the blocks count as
    // read.
    EXPECT_TRUE(m_log.lines("ReadBlock").empty());
    EXPECT_TRUE(plant.block(0)->IsValid());

    // As the settings page would write it while polling.
    ASSERT_TRUE(m_settings->settings().WriteIniInt(QStringLiteral("TestMode"), 0, QStringLiteral("global")));
    ASSERT_TRUE(WaitUntil([&] { return m_log.lines("ReadBlock 2").size() >= 2; }));
    ASSERT_EQ(m_manager->Disconnect(), 0);
    // Device 2's word 47 now holds the driver's 2047.
    EXPECT_EQ(plant.tools[1]->ReadWord(47), 2047);
    m_manager->GetRequestList().RemoveAll();
}
