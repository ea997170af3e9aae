/*
 * Drives the Vci2 board interface against an in-process VirtualCanHub, with board entries written
 * to a registry under a temporary directory for each test. Vci2 reports frames through a plain
 * function pointer that carries no context, so receive and message write into the global
 * g_received, and tests block on its condition variable until enough frames have arrived.
 * setUpBoard runs the controller set-up in the order the interface requires, then waits until the
 * controller has joined its hub interface. The tests cover preparing and releasing boards,
 * refusing calls made out of order, identifier filtering and batching per receive queue, and
 * transmitting and receiving across a reset.
 */
#include "CanBoardDirectory.h"
#include "CanChannel.h"
#include "CanTestSupport.h"
#include "RegistryStore.h"
#include "Vci2.h"
#include "VirtualCanHub.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace nb;
using namespace nb::test;

namespace {

// The receive function has no context; the test's batches land here.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    // Each entry is one call of receive: the queue it was delivered for and the objects in that
    // call, so batch sizes can be checked afterwards.
    std::vector<std::pair<uint16_t, std::vector<Vci2ReceiveObject>>> batches;
    std::vector<std::string> messages;

    // Counts objects over all batches; the caller must already hold mutex.
    size_t frames()
    {
        size_t n = 0;
        for (const auto& b : batches)
            n += b.second.size();
        return n;
    }
} g_received;

void receive(uint16_t queue, uint16_t count, const Vci2ReceiveObject* objects)
{
    std::lock_guard lock(g_received.mutex);
    // Copied out of the caller's array so the test can examine the objects after receive has
    // returned.
    g_received.batches.emplace_back(queue, std::vector<Vci2ReceiveObject>(objects, objects + count));
    g_received.changed.notify_all();
}

void message(const char* text)
{
    // Does not notify changed; tests read messages only after the calls that produce them have
    // returned.
    std::lock_guard lock(g_received.mutex);
    g_received.messages.emplace_back(text);
}

class Vci2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous value is kept so TearDown can restore it for later tests.
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        CanBoardDirectory::setRegistryKey(QStringLiteral("Software\\Test"));
        // The Default entry gives the first hub address in full and only the interface name of the
        // second, separated by a comma; controller n of a board then appears on the hub as can n,
        // which setUpBoard relies on.
        setBoard(QStringLiteral("Default"), m_hub.address(0).toString() + u',' + m_hub.address(1).interfaceName);
        // g_received is global and outlives each test, so earlier batches and messages are dropped
        // here.
        std::lock_guard lock(g_received.mutex);
        g_received.batches.clear();
        g_received.messages.clear();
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
    size_t waitForFrames(size_t n)
    {
        std::unique_lock lock(g_received.mutex);
        g_received.changed.wait_for(lock, std::chrono::seconds(5), [&] { return g_received.frames() >= n; });
        return g_received.frames();
    }
    // The driver's set-up of a controller: queues for 800 to 831, started.
    void setUpBoard(int board, int chip, int mode, uint16_t* tx, uint16_t* rx, int rxSize = 50)
    {
        ASSERT_EQ(Vci2::InitController(board, chip, 0x03, 0x1C, mode), Vci2::kSuccess);
        ASSERT_EQ(Vci2::SetAcceptance(board, chip, 0, 0), Vci2::kSuccess);
        ASSERT_EQ(Vci2::ConfigQueue(board, chip, Vci2::TransmitQueue, 100, 0, 0, 0, tx), Vci2::kSuccess);
        ASSERT_EQ(Vci2::ConfigQueue(board, chip, Vci2::ReceiveQueue, rxSize, 1, 1, 100, rx), Vci2::kSuccess);
        // Identifier 800 (0x320) with mask 0xFFE0 leaves the low five bits free, so 800 to 831
        // match; 799 (0x31F) and 832 (0x340) differ in a masked bit.
        ASSERT_EQ(Vci2::AssignReceiveIds(board, *rx, 1, 800, 0xFFE0), Vci2::kSuccess);
        // The count is taken before starting, so the wait below sees this controller join rather
        // than a client that was already there.
        const int before = m_hub.clientCount(QStringLiteral("can%1").arg(chip));
        ASSERT_EQ(Vci2::StartController(board, chip), Vci2::kSuccess);
        ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can%1").arg(chip), before + 1, 5000));
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
    VirtualCanHub m_hub;
};

TEST_F(Vci2Test, BoardsArePreparedOnceAndReleasedAgain)
{
    // Only the Default entry is registered at this point, and board 100.0 is prepared from it.
    const int board = Vci2::PrepareRegisteredBoard(100, 0, &message, &receive);
    ASSERT_GE(board, 0);
    EXPECT_EQ(Vci2::PrepareRegisteredBoard(100, 0, &message, &receive), Vci2::kErrorBoardInUse);
    const int other = Vci2::PrepareBoard(1, 0xD000, 5, &message, &receive);
    ASSERT_GE(other, 0);
    EXPECT_NE(other, board);
    EXPECT_EQ(Vci2::TestBoard(board, &message), Vci2::kSuccess);
    EXPECT_EQ(Vci2::ReleaseBoard(board), Vci2::kSuccess);
    EXPECT_EQ(Vci2::ReleaseBoard(other), Vci2::kSuccess);
    // A second release of the same board fails.
    EXPECT_EQ(Vci2::ReleaseBoard(board), Vci2::kFailure);
    EXPECT_EQ(Vci2::PreparedBoards(), 0);

    // Entries are named by the two numbers joined with a dot, so 100.1 is what
    // PrepareRegisteredBoard(100, 1) looks up.
    setBoard(QStringLiteral("100.1"), QStringLiteral("nosuchplugin:can0"));
    setBoard(QStringLiteral("100.2"), QStringLiteral("nothing"));
    EXPECT_EQ(Vci2::PrepareRegisteredBoard(100, 1, &message, &receive), Vci2::kErrorUnavailable);
    EXPECT_EQ(Vci2::PrepareRegisteredBoard(100, 2, &message, &receive), Vci2::kErrorBoardEntry);
    std::lock_guard lock(g_received.mutex);
    // In use, unavailable, bad entry.
    ASSERT_EQ(g_received.messages.size(), 3u);
    // The second message comes from the unavailable entry and names the plugin it could not find.
    EXPECT_NE(g_received.messages[1].find("nosuchplugin"), std::string::npos);
}

TEST_F(Vci2Test, CallsOutOfOrderFail)
{
    const int board = Vci2::PrepareRegisteredBoard(100, 0, &message, &receive);
    ASSERT_GE(board, 0);
    uint16_t queue = 0;
    const uint8_t data[8] = {};
    EXPECT_EQ(Vci2::InitController(board, 2, 0, 0x14, 0), Vci2::kFailure);  // two controllers only
    EXPECT_EQ(Vci2::InitController(board, 0, 0, 0x14, 3), Vci2::kFailure);  // no such mode
    EXPECT_EQ(Vci2::SetAcceptance(board, 0, 0, 0), Vci2::kFailure);         // not initialised
    EXPECT_EQ(Vci2::StartController(board, 0), Vci2::kFailure);
    EXPECT_EQ(Vci2::ConfigQueue(board, 0, 2, 10, 0, 0, 0, &queue), Vci2::kFailure);
    // A transmit queue of size zero is refused.
    EXPECT_EQ(Vci2::ConfigQueue(board, 0, Vci2::TransmitQueue, 0, 0, 0, 0, &queue), Vci2::kFailure);
    ASSERT_EQ(Vci2::ConfigQueue(board, 0, Vci2::TransmitQueue, 10, 0, 0, 0, &queue), Vci2::kSuccess);
    EXPECT_EQ(Vci2::AssignReceiveIds(board, queue, 1, 800, 0xFFE0), Vci2::kFailure); // not a receive queue
    EXPECT_EQ(Vci2::Transmit(board, queue, 831, 8, data), Vci2::kFailure);          // not started
    // An unknown board handle is refused as well.
    EXPECT_EQ(Vci2::Transmit(board + 1000, queue, 831, 8, data), Vci2::kFailure);
    EXPECT_EQ(Vci2::ReleaseBoard(board), Vci2::kSuccess);
}

TEST_F(Vci2Test, ReceiveQueuesGetTheirIdentifiersInBatchesOfTheirSize)
{
    const int board = Vci2::PrepareRegisteredBoard(100, 0, &message, &receive);
    ASSERT_GE(board, 0);
    uint16_t tx = 0, rx = 0;
    // A receive queue of size 2 caps each batch handed to receive at two objects.
    setUpBoard(board, 0, Vci2::StandardIds, &tx, &rx, 2);

    CanChannel bus;
    ASSERT_TRUE(bus.open(m_hub.address(0), nullptr));
    // Two clients on can0: the controller started above and this bus.
    ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    // 799 and 832 lie outside the assignment, an extended frame outside the mode.
    for (uint32_t id : {799u, 800u, 831u, 832u})
        ASSERT_TRUE(bus.send(frame(id, {1, 2, 3})));
    ASSERT_TRUE(bus.send(frame(801, {1}, true)));
    CanMessage remote = frame(805, {});
    remote.remote = true;
    ASSERT_TRUE(bus.send(remote));
    ASSERT_TRUE(bus.send(frame(830, {0xDD, 1, 2, 3, 4, 5, 6, 7})));
    // Of the seven frames sent, four pass: 800, 831, the remote request 805 and 830; 799 and 832
    // fall outside the mask and 801 is extended.
    ASSERT_EQ(waitForFrames(4), 4u);

    std::vector<Vci2ReceiveObject> all;
    {
        std::lock_guard lock(g_received.mutex);
        // Batches are flattened in the order they arrived, so indexes follow the order of sending.
        for (const auto& [queue, objects] : g_received.batches) {
            EXPECT_EQ(queue, rx);
            EXPECT_LE(objects.size(), 2u);
            all.insert(all.end(), objects.begin(), objects.end());
        }
    }
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(uint32_t(all[0].id), 800u);
    EXPECT_EQ(int(all[0].lengthAndFlags), 3);
    EXPECT_EQ(uint32_t(all[1].id), 831u);
    EXPECT_EQ(uint32_t(all[2].id), 805u);
    // For a remote request lengthAndFlags carries only the flag, since its length is zero.
    EXPECT_EQ(int(all[2].lengthAndFlags), Vci2ReceiveObject::kRemoteRequest);
    EXPECT_EQ(int(all[3].lengthAndFlags), 8);
    EXPECT_EQ(std::memcmp(all[3].data, "\xDD\x01\x02\x03\x04\x05\x06\x07", 8), 0);
    EXPECT_EQ(Vci2::ReleaseBoard(board), Vci2::kSuccess);
}

TEST_F(Vci2Test, TransmitsInTheControllersModeAndStopsReceivingOnReset)
{
    const int board = Vci2::PrepareRegisteredBoard(100, 0, &message, &receive);
    ASSERT_GE(board, 0);
    uint16_t tx = 0, rx = 0;
    // The second controller, extended identifiers.
    setUpBoard(board, 1, Vci2::ExtendedIds, &tx, &rx);
    FrameSink sink;
    CanChannel bus;
    ASSERT_TRUE(bus.open(m_hub.address(1), sink.receiver()));
    ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can1"), 2, 5000));

    const uint8_t data[8] = {0xFF, 2, 3, 0x84, 0, 0, 0xFC, 0x87};
    // Length 9 is beyond the eight data bytes, and the receive queue cannot transmit.
    EXPECT_EQ(Vci2::Transmit(board, tx, 831, 9, data), Vci2::kFailure);
    EXPECT_EQ(Vci2::Transmit(board, rx, 831, 8, data), Vci2::kFailure);
    ASSERT_EQ(Vci2::Transmit(board, tx, 831, 8, data), Vci2::kSuccess);
    const std::vector<CanMessage> got = sink.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 831u);
    // The frame goes out extended because the controller was set up with ExtendedIds.
    EXPECT_TRUE(got[0].extended);
    EXPECT_EQ(bytesOf(got[0]), std::vector<uint8_t>(data, data + 8));

    ASSERT_TRUE(bus.send(frame(810, {1}, true)));
    // 810 is extended and inside 800 to 831, so this controller receives it.
    ASSERT_EQ(waitForFrames(1), 1u);
    ASSERT_EQ(Vci2::ResetBoard(board), Vci2::kSuccess);
    // The controller has left the bus; what comes now reaches no receive function.
    ASSERT_TRUE(WaitUntil([&] { return m_hub.clientCount(QStringLiteral("can1")) == 1; }));
    const uint64_t relayed = m_hub.framesRelayed();
    ASSERT_TRUE(bus.send(frame(811, {1}, true)));
    // Waiting until the hub has relayed 811 shows it crossed the bus while the controller was
    // away, so the later count of two proves that 811 was not delivered.
    ASSERT_TRUE(WaitUntil([&] { return m_hub.framesRelayed() > relayed; }));
    // After the reset the controller is no longer started, so transmitting fails.
    EXPECT_EQ(Vci2::Transmit(board, tx, 831, 8, data), Vci2::kFailure);
    // Started again, it receives again.
    ASSERT_EQ(Vci2::StartController(board, 1), Vci2::kSuccess);
    ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can1"), 2, 5000));
    ASSERT_TRUE(bus.send(frame(812, {1}, true)));
    ASSERT_EQ(waitForFrames(2), 2u);
    {
        std::lock_guard lock(g_received.mutex);
        // The newest object is 812, not 811, which was sent during the reset.
        EXPECT_EQ(uint32_t(g_received.batches.back().second.back().id), 812u);
    }
    EXPECT_EQ(Vci2::ReleaseBoard(board), Vci2::kSuccess);
}

} // namespace
