// The communication manager end to end: the demonstration driver registered with regdriver and
// the test driver's simulated devices, polled through a plant built in code.
#include "ComTestSupport.h"
#include "RecordingMessageService.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

const QString kDemo = QStringLiteral("Demo");
const QString kTest = QStringLiteral("Test");
// The frame protocol's answer from another device than the one asked.
constexpr int kWrongAnswer = -23;

int regdriver(const QStringList& arguments)
{
    return RunChildProcess(QStringLiteral(NB_REGDRIVER), arguments);
}

class ComEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_manager)
            m_manager->GetRequestList().RemoveAll();
        m_manager.reset();
    }
    // The plant file the drivers read their per-plant settings from (registry "CfgFile").
    void openPlant(const QByteArray& content)
    {
        m_settings.reset();
        m_settings = std::make_unique<PlantSettings>(content);
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), m_settings->path()));
    }
    // Waits until every value has been reported done at least n times since the messages were
    // cleared.
    bool waitForRounds(const std::vector<const CBaseValue*>& values, int n)
    {
        return WaitUntil([&] {
            return std::all_of(values.begin(), values.end(), [&](const CBaseValue* v) {
                return m_target.count(TASK_ITEMDONE, TaskMessages::item(v)) >= n;
            });
        });
    }

    // Plants live until the manager is gone, so a failing test never leaves the polling thread
    // on values that no longer exist.
    PolledPlant& makePlant(int devices, int machines = 1)
    {
        return *m_plants.emplace_back(std::make_unique<PolledPlant>(devices, machines));
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<PlantSettings> m_settings;
    std::vector<std::unique_ptr<PolledPlant>> m_plants;
    TaskMessages m_target;
    std::unique_ptr<CComManager> m_manager;
};

TEST_F(ComEndToEndTest, DemonstrationDriverPollsAPlantOfSeveralDevices)
{
    ASSERT_EQ(regdriver({kPescaryLibrary}), 0);
    openPlant(plantFile(1));
    PolledPlant& plant = makePlant(6, 3);
    // The product key of the INSTALL.INI beside the program.
    m_manager = std::make_unique<CComManager>(m_target.ref());
    plant.registerPolling(*m_manager);
    std::vector<const CBaseValue*> polled;
    for (int d = 0; d < 6; ++d) {
        polled.push_back(plant.block(d));
        polled.push_back(plant.control(d));
    }

    ASSERT_EQ(m_manager->SelectDriver(kDemo), 0);
    EXPECT_TRUE(isLoaded(kPescaryLibrary));
    for (int connection = 0; connection < 2; ++connection) {
        m_target.all.clear();
        ASSERT_EQ(m_manager->Connect(), 0);
        EXPECT_EQ(m_manager->IsConnected(), 1);
        ASSERT_TRUE(waitForRounds(polled, 3)) << "connection " << connection;
        EXPECT_EQ(m_manager->Disconnect(), 0);
        EXPECT_EQ(m_manager->IsConnected(), 0);
        EXPECT_FALSE(m_manager->IsPolling());
        ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) == 1; }));
        EXPECT_EQ(m_target.count(TASK_STARTED), 1);
        EXPECT_EQ(m_target.count(TASK_ERROR), 0);
        // The demonstration driver delivers no words: the blocks count as read, the image stays.
        for (int d = 0; d < 6; ++d) {
            EXPECT_TRUE(plant.block(d)->IsValid());
            EXPECT_EQ(plant.tools[size_t(d)]->ReadWord(40), 0);
            EXPECT_EQ(static_cast<CBaseValueShort*>(plant.control(d))->GetLastWritten(), 100 + d);
        }
    }

    // Reloading while connected disconnects first; the new object starts disconnected.
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_EQ(m_manager->SelectDriver(kDemo), 0);
    EXPECT_FALSE(m_manager->IsPolling());
    EXPECT_EQ(m_manager->IsConnected(), 0);
    m_target.all.clear();
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_TRUE(waitForRounds(polled, 1));

    // Unloading closes the library.
    m_manager->UnloadDriver();
    EXPECT_FALSE(m_manager->HasDriver());
    EXPECT_FALSE(m_manager->IsPolling());
    EXPECT_FALSE(isLoaded(kPescaryLibrary));
    EXPECT_EQ(m_manager->Connect(), -1);
    EXPECT_TRUE(m_boxes.boxes().empty());

    // Unregistered, it is no longer found; nothing else stands in for it.
    ASSERT_EQ(regdriver({QStringLiteral("-u"), kPescaryLibrary}), 0);
    EXPECT_EQ(m_manager->SelectDriver(kDemo), -1);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ComEndToEndTest, TheWordImagesFollowTheTestDriversDevices)
{
    registerDriver(kTest, kTestDriverLibrary);
    openPlant(plantFile(1));
    PolledPlant& plant = makePlant(3);
    m_manager = std::make_unique<CComManager>(m_target.ref(), kProductKey);
    plant.registerPolling(*m_manager);
    ASSERT_EQ(m_manager->SelectDriver(kTest), 0);
    ASSERT_EQ(m_manager->Connect(), 0);
    ASSERT_TRUE(waitForRounds({plant.block(0), plant.block(1), plant.block(2), plant.control(0), plant.control(1),
                               plant.control(2)},
                              1));
    for (int d = 0; d < 3; ++d) {
        const int device = d + 1;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(plant.tools[size_t(d)]->ReadWord(40 + i), device * 1000 + 40 + i) << device;
        // The control word arrived at the device.
        int word = 0;
        EXPECT_EQ(m_manager->ReadInteger(device, PolledPlant::kControlId, &word), 0);
        EXPECT_EQ(word & 0xFFFF, 100 + d);
    }

    // A changed setpoint goes out with the next round.
    static_cast<CBaseValueShort*>(plant.control(1))->SetRaw(0x4321, 0, 0xFFFF);
    m_target.all.clear();
    ASSERT_TRUE(waitForRounds({plant.control(1)}, 2));
    int word = 0;
    EXPECT_EQ(m_manager->ReadInteger(2, PolledPlant::kControlId, &word), 0);
    EXPECT_EQ(word & 0xFFFF, 0x4321);
    EXPECT_EQ(m_manager->Disconnect(), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// What a driver whose devices misbehave leaves: the errors reach the frame as TASK_ERROR, the
// word image keeps what it held, and the polling goes on.
TEST_F(ComEndToEndTest, TestDriverErrorPaths)
{
    registerDriver(kTest, kTestDriverLibrary);
    struct Case {
        const char* what;
        QByteArray settings; // [TestDriver] keys
        int useEcho;
        int blockError;   // expected result of a status-block read (0: read)
        int controlError; // expected result of a control write (0: written)
    } cases[] = {
        {"failing reads", "ReadError=-1013\r\n", 0, -1013, 0},
        {"failing writes", "WriteError=-1001\r\n", 0, 0, -1001},
        {"wrong device answers", "AnsweringDevice=9\r\nWriteReply=1\r\n", 0, CProtocol::kBlockFromOtherDevice,
         kWrongAnswer},
        {"echo differs, checked", "EchoOffset=1\r\n", 1, 0, CProtocol::kEchoMismatch},
        {"echo differs, not checked", "EchoOffset=1\r\n", 0, 0, 0},
        {"slow answers", "AnswerDelay=15\r\n", 0, 0, 0},
        {"connected without answers", "ConnectedState=2\r\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPlant(plantFile(1, c.useEcho, "[TestDriver]\r\n" + c.settings));
        PolledPlant& plant = makePlant(2);
        m_target.all.clear();
        m_manager = std::make_unique<CComManager>(m_target.ref(), kProductKey);
        plant.registerPolling(*m_manager);
        ASSERT_EQ(m_manager->SelectDriver(kTest), 0);
        ASSERT_EQ(m_manager->Connect(), 0);
        EXPECT_EQ(m_manager->IsConnected(), c.settings.startsWith("ConnectedState") ? 2 : 1);
        // Two rounds at least: each block read and each control write twice.
        ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= 8; }));
        EXPECT_EQ(m_manager->Disconnect(), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_target.count(TASK_STOPPED) == 1; }));

        const std::vector<intptr_t> errors = m_target.params(TASK_ERROR);
        for (int d = 0; d < 2; ++d) {
            const bool blockRead = m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.block(d))) >= 2;
            const bool controlWritten = m_target.count(TASK_ITEMDONE, TaskMessages::item(plant.control(d))) >= 2;
            EXPECT_EQ(blockRead, c.blockError == 0) << d;
            EXPECT_EQ(controlWritten, c.controlError == 0) << d;
            EXPECT_EQ(plant.block(d)->IsValid(), c.blockError == 0) << d;
            EXPECT_EQ(plant.tools[size_t(d)]->ReadWord(41), c.blockError == 0 ? (d + 1) * 1000 + 41 : 0) << d;
        }
        // Every failure was posted with its code.
        for (int expected : {c.blockError, c.controlError}) {
            if (expected != 0) {
                EXPECT_GE(std::count(errors.begin(), errors.end(), intptr_t(expected)), 2) << expected;
            }
        }
        if (c.blockError == 0 && c.controlError == 0) {
            EXPECT_TRUE(errors.empty());
        }
        m_manager->GetRequestList().RemoveAll();
        m_manager.reset();
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ComEndToEndTest, ADriverThatCannotConnectStartsNoPolling)
{
    registerDriver(kTest, kTestDriverLibrary);
    openPlant(plantFile(1, 0, "[TestDriver]\r\nConnectResult=7\r\n"));
    PolledPlant& plant = makePlant(1);
    m_manager = std::make_unique<CComManager>(m_target.ref(), kProductKey);
    plant.registerPolling(*m_manager);
    ASSERT_EQ(m_manager->SelectDriver(kTest), 0);
    EXPECT_EQ(m_manager->Connect(), 7);
    EXPECT_FALSE(m_manager->IsPolling());
    EXPECT_EQ(m_manager->IsConnected(), 0);
    pumpEvents(30);
    EXPECT_TRUE(m_target.all.empty());
    EXPECT_EQ(m_manager->GetServedCount(), 0u);
}

TEST_F(ComEndToEndTest, SlowRequestsEndBeforeTheDriverDisconnects)
{
    registerDriver(kTest, kTestDriverLibrary);
    openPlant(plantFile(0, 0, "[TestDriver]\r\nAnswerDelay=10\r\n"));
    PolledPlant& plant = makePlant(2);
    m_manager = std::make_unique<CComManager>(m_target.ref(), kProductKey);
    plant.registerPolling(*m_manager);
    ASSERT_EQ(m_manager->SelectDriver(kTest), 0);
    // The test driver counts every message its objects send.
    LoadedDriver library(kTestDriverLibrary);
    auto requestCount = reinterpret_cast<int (*)()>(library.symbol("TestDriverRequestCount"));
    ASSERT_NE(requestCount, nullptr);

    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(m_manager->Connect(), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_manager->GetServedCount() >= uint64_t(3 * (round + 1)); }));
        EXPECT_EQ(m_manager->Disconnect(), 0);
        const int sent = requestCount();
        pumpEvents(50);
        EXPECT_EQ(requestCount(), sent) << round;
        // The requests of a disconnected driver are refused before they reach it.
        int word = 0;
        EXPECT_EQ(m_manager->ReadInteger(1, 5, &word), -1);
        EXPECT_EQ(requestCount(), sent);
    }
}

// Every driver an installation lays out registered: the list names each by its own text, and
// the texts stay readable once the libraries they came from are closed again.
TEST(InstalledDriversTest, TheDriverListOutlivesTheLibraries)
{
    RegistryFolder registry;
    const std::vector<InstalledDriver> drivers = InstalledDrivers();
    for (const InstalledDriver& d : drivers)
        registerDriver(d.name, d.library);

    RecordingChoiceList combo;
    QStringList names;
    {
        CComManager manager(MessageTargetRef{}, kProductKey);
        manager.FillDriverCombo(combo, names);
    }
    for (const InstalledDriver& d : drivers)
        EXPECT_FALSE(isLoaded(d.library)) << d.library.toStdString();

    // In the order of their registry names.
    QStringList expectedNames;
    std::vector<QString> expectedTexts;
    for (const InstalledDriver& d : drivers) {
        expectedNames.append(d.name);
        expectedTexts.push_back(d.text);
    }
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(combo.texts, expectedTexts);
}

} // namespace
