/*
 * Drives the handle-based Vci3 interface against an in-process VirtualCanHub, with board entries
 * registered under a temporary directory for each test. A device is opened by board id, a
 * controller and a channel are opened on it, and each must be initialised before it is started or
 * activated. The open helper runs that sequence and returns the three handles. The tests cover
 * device info and listing, errors for calls made out of order or on closed handles, message
 * conversion in both directions, receive overruns, and a blocked reader being woken when its
 * channel is closed.
 */
#include "CanBoardDirectory.h"
#include "CanChannel.h"
#include "CanTestSupport.h"
#include "RegistryStore.h"
#include "Vci3.h"
#include "VirtualCanHub.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

class Vci3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        CanBoardDirectory::setRegistryKey(QStringLiteral("Software\\Test"));
        setBoard(QStringLiteral("Default"), m_hub.address(0).toString());
        // Board 77 lists can1 before can0, so its controller 0 is can1 and controller 1 is can0.
        setBoard(QStringLiteral("77"), QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can1,tcp://127.0.0.1:%1/can0").arg(m_hub.port()));
    }
    void TearDown() override
    {
        CanBoardDirectory::setRegistryKey(QString());
        qputenv("NB_REGISTRY_DIR", m_old);
    }
    static void setBoard(const QString& name, const QString& entry)
    {
        ASSERT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Test\\Boards"),
                                          RegValue::fromString(name, entry)),
                  ERROR_SUCCESS);
    }
    // The driver's set-up: device, controller, channel, started.
    struct Opened {
        int32_t device = 0, controller = 0, channel = 0;
    };
    Opened open(uint64_t boardId, int chip, int mode, int receiveSize = 100)
    {
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros return void and cannot
        // be used in a function that returns Opened; a failure is recorded and the test goes on
        // with whatever handles were filled in.
        Opened o;
        EXPECT_EQ(Vci3::DeviceOpen(boardId, &o.device), Vci3::kOk);
        EXPECT_GT(o.device, 0);
        EXPECT_EQ(Vci3::ControllerOpen(o.device, chip, &o.controller), Vci3::kOk);
        EXPECT_EQ(Vci3::ControllerInitialize(o.controller, mode, 0x03, 0x1C), Vci3::kOk);
        // The second argument selects extended acceptance to match the mode chosen.
        EXPECT_EQ(Vci3::ControllerSetAcceptance(o.controller, mode == Vci3::kModeExtended, 0, 0), Vci3::kOk);
        EXPECT_EQ(Vci3::ChannelOpen(o.device, chip, 0, &o.channel), Vci3::kOk);
        EXPECT_EQ(Vci3::ChannelInitialize(o.channel, receiveSize, 1, 100, 1), Vci3::kOk);
        // The controller is started before the channel is activated, the same order used in
        // ControllersAndChannelsInTheirOrder.
        EXPECT_EQ(Vci3::ControllerStart(o.controller, 1), Vci3::kOk);
        EXPECT_EQ(Vci3::ChannelActivate(o.channel, 1), Vci3::kOk);
        return o;
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
    VirtualCanHub m_hub;
};

TEST_F(Vci3Test, DevicesOpenOnceAndTellWhatTheyAre)
{
    int32_t device = 0, again = 0;
    ASSERT_EQ(Vci3::DeviceOpen(77, &device), Vci3::kOk);
    EXPECT_EQ(Vci3::DeviceOpen(77, &again), Vci3::kErrorInUse);
    Vci3DeviceInfo info;
    ASSERT_EQ(Vci3::DeviceGetInfo(device, &info), Vci3::kOk);
    EXPECT_EQ(info.boardId, 77u);
    EXPECT_EQ(info.controllers, 2);
    EXPECT_TRUE(info.description.startsWith(QStringLiteral("virtualcan:tcp://127.0.0.1:")));
    EXPECT_EQ(Vci3::DeviceClose(device), Vci3::kOk);
    // Once closed, the handle is no longer valid.
    EXPECT_EQ(Vci3::DeviceClose(device), Vci3::kErrorInvalidHandle);
    EXPECT_EQ(Vci3::OpenDevices(), 0);

    const std::vector<Vci3DeviceInfo> boards = Vci3::ListDevices();
    ASSERT_EQ(boards.size(), 2u);
    // The Default entry is listed as board 0, ahead of 77.
    EXPECT_EQ(boards[0].boardId, 0u);
    EXPECT_EQ(boards[1].boardId, 77u);

    setBoard(QStringLiteral("5"), QStringLiteral("nosuchplugin:can0"));
    setBoard(QStringLiteral("6"), QStringLiteral("nothing"));
    EXPECT_EQ(Vci3::DeviceOpen(5, &device), Vci3::kErrorUnavailable);
    // An entry that names no plugin is reported as not found, whereas the missing plugin in 5 is
    // reported as unavailable.
    EXPECT_EQ(Vci3::DeviceOpen(6, &device), Vci3::kErrorNotFound);
    // Board 5 is unavailable, yet the null output pointer is the error reported.
    EXPECT_EQ(Vci3::DeviceOpen(5, nullptr), Vci3::kErrorInvalidArgument);
}

TEST_F(Vci3Test, ControllersAndChannelsInTheirOrder)
{
    int32_t device = 0, controller = 0, other = 0, channel = 0;
    ASSERT_EQ(Vci3::DeviceOpen(0, &device), Vci3::kOk);
    // The Default entry names a single interface, so only controller 0 exists.
    EXPECT_EQ(Vci3::ControllerOpen(device, 1, &controller), Vci3::kErrorInvalidArgument); // one controller
    ASSERT_EQ(Vci3::ControllerOpen(device, 0, &controller), Vci3::kOk);
    EXPECT_EQ(Vci3::ControllerOpen(device, 0, &other), Vci3::kErrorInUse);
    EXPECT_EQ(Vci3::ControllerStart(controller, 1), Vci3::kErrorNotReady);
    EXPECT_EQ(Vci3::ControllerInitialize(controller, 0, 0, 0x14), Vci3::kErrorInvalidArgument);
    EXPECT_EQ(Vci3::ControllerInitialize(controller, 4, 0, 0x14), Vci3::kErrorInvalidArgument);
    ASSERT_EQ(Vci3::ChannelOpen(device, 0, 0, &channel), Vci3::kOk);
    EXPECT_EQ(Vci3::ChannelActivate(channel, 1), Vci3::kErrorNotReady);
    // A receive size of zero is refused.
    EXPECT_EQ(Vci3::ChannelInitialize(channel, 0, 1, 100, 1), Vci3::kErrorInvalidArgument);
    ASSERT_EQ(Vci3::ChannelInitialize(channel, 10, 1, 10, 1), Vci3::kOk);
    ASSERT_EQ(Vci3::ChannelActivate(channel, 1), Vci3::kOk);
    Vci3Message m;
    m.id = 831;
    m.flags = 8;
    // The controller is not running yet.
    EXPECT_EQ(Vci3::ChannelSendMessage(channel, 100, &m), Vci3::kErrorNotReady);
    // Closing the device takes its controller and channel along.
    EXPECT_EQ(Vci3::DeviceClose(device), Vci3::kOk);
    EXPECT_EQ(Vci3::ChannelSendMessage(channel, 100, &m), Vci3::kErrorInvalidHandle);
    EXPECT_EQ(Vci3::ControllerClose(controller), Vci3::kErrorInvalidHandle);
}

TEST_F(Vci3Test, MessagesBothWaysInTheControllersFormat)
{
    const Opened o = open(77, 1, Vci3::kModeStandard); // controller 1 of board 77 is can0
    FrameSink sink;
    CanChannel bus;
    ASSERT_TRUE(bus.open(m_hub.address(0), sink.receiver()));
    ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));

    Vci3Message out;
    out.id = 831;
    // The low bits of flags give the length, so 3 sends data[0] to data[2]: 0xEE, 0, 0x42.
    out.flags = 3;
    out.data[0] = 0xEE;
    out.data[2] = 0x42;
    ASSERT_EQ(Vci3::ChannelSendMessage(o.channel, 3000, &out), Vci3::kOk);
    out.flags = 9;
    // A length of 9 exceeds the eight data bytes.
    EXPECT_EQ(Vci3::ChannelSendMessage(o.channel, 3000, &out), Vci3::kErrorInvalidArgument);
    out.flags = 1;
    out.type = 1;
    // Type 1 is refused when sending.
    EXPECT_EQ(Vci3::ChannelSendMessage(o.channel, 3000, &out), Vci3::kErrorInvalidArgument);
    const std::vector<CanMessage> got = sink.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 831u);
    EXPECT_FALSE(got[0].extended);
    EXPECT_EQ(bytesOf(got[0]), (std::vector<uint8_t>{0xEE, 0, 0x42}));

    // An extended frame is not for a standard controller.
    ASSERT_TRUE(bus.send(frame(801, {1}, true)));
    CanMessage remote = frame(802, {});
    remote.remote = true;
    ASSERT_TRUE(bus.send(remote));
    ASSERT_TRUE(bus.send(frame(803, {1, 2, 3, 4, 5, 6, 7, 8})));
    Vci3Message in;
    // 801 was dropped as an extended frame, so the remote request 802 is read first.
    ASSERT_EQ(Vci3::ChannelReadMessage(o.channel, 5000, &in), Vci3::kOk);
    EXPECT_EQ(uint32_t(in.id), 802u);
    EXPECT_EQ(int(in.flags), Vci3Message::kRemoteRequest);
    ASSERT_EQ(Vci3::ChannelReadMessage(o.channel, 5000, &in), Vci3::kOk);
    EXPECT_EQ(uint32_t(in.id), 803u);
    EXPECT_EQ(int(in.type), Vci3Message::kTypeData);
    EXPECT_EQ(in.length(), 8);
    EXPECT_EQ(std::memcmp(in.data, "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
    // Nothing is left in the queue, so a short wait ends in a timeout.
    EXPECT_EQ(Vci3::ChannelReadMessage(o.channel, 20, &in), Vci3::kErrorTimeout);
    EXPECT_EQ(Vci3::DeviceClose(o.device), Vci3::kOk);
}

TEST_F(Vci3Test, AFullReceiveQueueDropsAndCounts)
{
    // The receive size of 2 means the third to fifth of five frames find the queue full: three
    // overruns.
    const Opened o = open(0, 0, Vci3::kModeExtended, 2);
    CanChannel bus;
    ASSERT_TRUE(bus.open(m_hub.address(0), nullptr));
    ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    for (uint32_t id = 1; id <= 5; ++id)
        ASSERT_TRUE(bus.send(frame(id, {}, true)));
    ASSERT_TRUE(WaitUntil([&] { return Vci3::ChannelOverruns(o.channel) == 3; }));
    Vci3Message in;
    // Zero timeout suffices since the frames are already queued; the oldest two were kept and
    // later arrivals dropped.
    ASSERT_EQ(Vci3::ChannelReadMessage(o.channel, 0, &in), Vci3::kOk);
    EXPECT_EQ(uint32_t(in.id), 1u);
    // An extended frame of length zero has only the extended flag set.
    EXPECT_EQ(int(in.flags), Vci3Message::kExtended);
    ASSERT_EQ(Vci3::ChannelReadMessage(o.channel, 0, &in), Vci3::kOk);
    EXPECT_EQ(uint32_t(in.id), 2u);
    EXPECT_EQ(Vci3::DeviceClose(o.device), Vci3::kOk);
}

TEST_F(Vci3Test, ClosingAChannelWakesItsReader)
{
    const Opened o = open(0, 0, Vci3::kModeStandard);
    Vci3::Result result = Vci3::kOk;
    std::thread reader([&] {
        Vci3Message in;
        result = Vci3::ChannelReadMessage(o.channel, 60000, &in);
    });
    // The reader may not be waiting yet; either way it must come back at once, not in a minute.
    EXPECT_EQ(Vci3::ChannelClose(o.channel), Vci3::kOk);
    reader.join();
    // Whether the reader started waiting before or after the close, it gets an invalid handle.
    EXPECT_EQ(result, Vci3::kErrorInvalidHandle);
    // Closing the channel leaves the controller and device open, so each is still closed here.
    EXPECT_EQ(Vci3::ControllerClose(o.controller), Vci3::kOk);
    EXPECT_EQ(Vci3::DeviceClose(o.device), Vci3::kOk);
}

} // namespace
