// Language texts sent through the communication manager and the VCI2 CAN driver library to a
// device on a simulated CAN bus: the device holds exactly the 16 bytes of every numbered entry,
// and a device that does not answer ends the transfer with the driver's error.
#include "ComTestSupport.h"
#include "CanDeviceSimulator.h"
#include "RecordingMessageService.h"
#include "VirtualCanHub.h"
#include "WaitUntil.h"
#include "langtexts/LanguageTextList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Name under which the CAN driver library is registered and then selected.
const QString kCan = QStringLiteral("CAN");

class LanguageTransferCanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hub must be listening before its address can be written as the driver's board
        // address.
        ASSERT_TRUE(m_hub.isListening()) << m_hub.errorString().toStdString();
        registerDriver(kCan, QStringLiteral(NB_TOLVANE));
        const QString driverKey = kProductKey + QStringLiteral("\\Tolvane");
        // The driver's Default board is the hub's first address, so the driver and the device
        // simulator share one simulated bus.
        RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), m_hub.address(0).toString()));
        // CAN identifier 802 is device 2: the entry count, then identifier and device, WORDs each.
        RegistryFolder::set(RegLayer::User, driverKey,
                            RegValue::fromBinary(QStringLiteral("ID-Mappings"), QByteArray::fromHex("0100" "22030200")));
        // The driver's own settings come from the plant file the product key names.
        ASSERT_TRUE(m_dir.isValid());
        const QString plant = m_dir.filePath(QStringLiteral("can.cfg"));
        QFile file(plant);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The CAN section gives the read timeout and the reply setting the driver uses.
        file.write("[CAN]\r\nTimeoutRead=400\r\nWriteReply=1\r\n");
        file.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));

        // Device 2 answers on identifier 802, which matches the mapping written to the registry
        // above.
        m_devices.addDevice(2, 802);
        QString error;
        ASSERT_TRUE(m_devices.start(m_hub.address(0), &error)) << error.toStdString();
        // The simulator must be the bus's first client. Once Connect has run, a second client
        // shows that the driver really attached to the hub.
        ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 1, 20000));

        // The manager's own target is empty; the transfer's messages reach m_target through
        // m_task.
        m_manager = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
        ASSERT_EQ(m_manager->SelectDriver(kCan), 0);
        ASSERT_EQ(m_manager->Connect(), 0);
        ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 2, 20000));
        ASSERT_TRUE(m_texts.LoadFile(QStringLiteral(NB_TEST_FIXTURES "/langtexts/sample.lng")));
    }
    void TearDown() override
    {
        // The task stops before the manager it sends through is destroyed, and the simulator stops
        // last, after the driver's connection is gone.
        m_task.Stop(true);
        m_manager.reset();
        m_devices.stop();
    }

    // A transfer ends with a finished, stopped or error message, whichever comes first; the tests
    // check which one afterward.
    bool ended() const
    {
        for (const PostedMessage& m : m_target.all)
            if (m.wParam == TASK_FINISHED || m.wParam == TASK_STOPPED || m.wParam == TASK_ERROR)
                return true;
        return false;
    }
    void transfer(int from, int to)
    {
        // A nonzero return means the task started sending entries from..to to device 2, where to
        // -1 means every entry.
        ASSERT_NE(m_texts.StartTransfer(&m_task, m_manager.get(), 2, from, to), 0);
        // This waits longer than the default because every text crosses the simulated bus.
        ASSERT_TRUE(WaitUntil([this] { return ended(); }, 60000));
        m_task.Stop(true);
    }

    // Members are built in declaration order, so m_target exists before m_task takes its address.
    // The manager, declared last, is destroyed first.
    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    PlantSettings m_settings{plantFile(5)};
    QTemporaryDir m_dir;
    VirtualCanHub m_hub;
    CanDeviceSimulator m_devices;
    TaskMessages m_target;
    CBackgroundTask m_task{&m_target};
    CLanguageTextList m_texts;
    std::unique_ptr<CComManager> m_manager;
};

TEST_F(LanguageTransferCanTest, DeviceHoldsTheSixteenBytesOfEveryEntry)
{
    transfer(0, -1);
    // On failure, the first error code is printed, or 0 when none was posted.
    ASSERT_EQ(m_target.count(TASK_FINISHED), 1) << (m_target.params(TASK_ERROR).empty() ? 0 : m_target.params(TASK_ERROR)[0]);
    struct Case {
        int number;
        QByteArray text;
    };
    // Each device entry holds exactly 16 bytes: short texts are padded with spaces and long ones
    // are cut off. For example, "Bereit" becomes six letters plus ten spaces.
    const Case cases[] = {
        {0, "Bereit          "},
        {12, "St\xf6rung Pumpe 1 "},
        {13, "\xc4nderung \xfc" "ber 16"},
        {14, " Ohne Anf\xfchrungs"},
        {15, "Nur ein Anf\xfchrun"},
        {200, "Men\xfc \x80 Preis    "},
        {150, "LLLLLLLLLLLLLLLL"},
        {151, "Nach langer Zeil"},
        {199, "Letzter         "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_devices.languageText(2, c.number), c.text) << c.number;
}

TEST_F(LanguageTransferCanTest, ADeviceThatDoesNotAnswerEndsTheTransfer)
{
    // Device 2 stops answering, so only the first entry of the range, 100, is reported done before
    // the error.
    m_devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    transfer(100, 199);
    EXPECT_EQ(m_target.params(TASK_ITEMDONE), (std::vector<intptr_t>{100}));
    ASSERT_EQ(m_target.params(TASK_ERROR).size(), 1u);
    EXPECT_NE(m_target.params(TASK_ERROR)[0], 0);
    EXPECT_EQ(m_target.count(TASK_FINISHED), 0);
    // Entry 150 still holds 16 spaces, so nothing after the failure reached the device.
    EXPECT_EQ(m_devices.languageText(2, 150), QByteArray(16, ' '));
}

} // namespace
