#include "CanChannel.h"
#include "Event.h"
#include "CanTestSupport.h"
#include "VirtualCanHub.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

class CanChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_hub.isListening()) << m_hub.errorString().toStdString(); }

    // Opens a channel and waits until the bus has registered it, so that nothing sent after
    // this is missed.
    void open(CanChannel& channel, FrameSink& sink, int busChannel = 0)
    {
        const QString name = QStringLiteral("can%1").arg(busChannel);
        const int before = m_hub.clientCount(name);
        ASSERT_TRUE(channel.open(m_hub.address(busChannel), sink.receiver())) << channel.errorString().toStdString();
        ASSERT_TRUE(m_hub.waitForClients(name, before + 1, 5000));
    }

    VirtualCanHub m_hub;
};

TEST_F(CanChannelTest, FramesReachTheOtherChannelsOfTheirInterfaceOnly)
{
    CanChannel a, b, other;
    FrameSink sa, sb, sother;
    open(a, sa);
    open(b, sb);
    open(other, sother, 1);

    ASSERT_TRUE(a.send(frame(801, {0xDD, 2, 1, 0, 2, 0, 3, 0})));
    ASSERT_TRUE(a.send(frame(0x1ABCDEF, {1, 2, 3}, true)));
    CanMessage remote = frame(0x123, {});
    remote.remote = true;
    ASSERT_TRUE(a.send(remote));
    ASSERT_TRUE(a.send(frame(0x7FF, {})));

    const std::vector<CanMessage> got = sb.waitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, 801u);
    EXPECT_EQ(bytesOf(got[0]), (std::vector<uint8_t>{0xDD, 2, 1, 0, 2, 0, 3, 0}));
    EXPECT_FALSE(got[0].extended);
    EXPECT_EQ(got[1].id, 0x1ABCDEFu);
    EXPECT_TRUE(got[1].extended);
    EXPECT_EQ(bytesOf(got[1]), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(got[2].remote);
    EXPECT_EQ(got[2].id, 0x123u);
    EXPECT_EQ(got[3].length, 0);

    // b's answer travels back; by then a's own frames would have come back too, had they.
    ASSERT_TRUE(b.send(frame(802, {9})));
    ASSERT_EQ(sa.waitFor(1).size(), 1u);
    EXPECT_EQ(sa.frames()[0].id, 802u);
    EXPECT_TRUE(sother.frames().empty());
}

} // namespace

namespace {

// The process serving the bus goes away: the channel says it is not connected, refuses frames,
// and joins the bus again by itself (serving it now), where other channels reach it as before.
TEST_F(CanChannelTest, AChannelThatLostItsBusJoinsItAgain)
{
    auto hub = std::make_unique<VirtualCanHub>();
    ASSERT_TRUE(hub->isListening());
    const CanBusAddress bus = hub->address(0);
    CanChannel a;
    FrameSink sa;
    ASSERT_TRUE(a.open(bus, sa.receiver())) << a.errorString().toStdString();
    ASSERT_TRUE(hub->waitForClients(QStringLiteral("can0"), 1, 5000));
    EXPECT_EQ(a.rejoins(), 0u);

    hub.reset();
    EXPECT_TRUE(WaitUntil([&] { return !a.isConnected(); }));
    EXPECT_TRUE(a.isOpen());

    EXPECT_TRUE(WaitUntil([&] { return a.isConnected(); }));
    EXPECT_EQ(a.rejoins(), 1u);
    CanChannel b;
    FrameSink sb;
    ASSERT_TRUE(b.open(bus, sb.receiver())) << b.errorString().toStdString();
    // b's frames reach a once both are on the bus; a frame sent before b was registered may be
    // lost, so b keeps sending until one arrives.
    EXPECT_TRUE(WaitUntil([&] {
        b.send(frame(802, {7}));
        return !sa.waitFor(1, 50).empty();
    }));
    ASSERT_TRUE(a.send(frame(801, {8})));
    ASSERT_EQ(sb.waitFor(1).size(), 1u);
    EXPECT_EQ(sb.frames()[0].id, 801u);

    // A channel closed on purpose stays closed.
    a.close();
    EXPECT_FALSE(a.isConnected());
    EXPECT_FALSE(a.isOpen());
}

TEST_F(CanChannelTest, OnlyFramesTheBusCanCarryAreSent)
{
    CanChannel a, b;
    FrameSink sa, sb;
    EXPECT_FALSE(a.send(frame(1, {1})));
    open(a, sa);
    open(b, sb);
    CanMessage tooLong = frame(1, {});
    tooLong.length = 9;
    EXPECT_FALSE(a.send(tooLong));
    EXPECT_FALSE(a.send(frame(0x800, {1})));
    EXPECT_TRUE(a.send(frame(0x800, {1}, true)));
    EXPECT_FALSE(a.send(frame(0x20000000, {1}, true)));
    ASSERT_EQ(sb.waitFor(1).size(), 1u);
    EXPECT_EQ(a.writeFailures(), 0u);
}

TEST_F(CanChannelTest, ATransmitQueueOnlyTakesWhatItHasRoomFor)
{
    CanChannel a, b;
    FrameSink sb;
    // While a's thread is held up in its receiver, nothing it queues is written.
    nb::Event entered(true), release(true);
    a.setTransmitCapacity(2);
    const QString name = QStringLiteral("can0");
    ASSERT_TRUE(a.open(m_hub.address(0), [&](std::span<const CanMessage>) {
        entered.set();
        release.wait();
    }));
    ASSERT_TRUE(m_hub.waitForClients(name, 1, 5000));
    open(b, sb);
    ASSERT_TRUE(b.send(frame(5, {})));
    ASSERT_TRUE(entered.wait(5000));

    EXPECT_TRUE(a.send(frame(10, {1})));
    EXPECT_TRUE(a.send(frame(11, {2})));
    EXPECT_EQ(a.pendingFrames(), 2);
    EXPECT_FALSE(a.send(frame(12, {3})));
    // A sender that may wait gets its room once the thread goes on.
    std::thread waiter([&] { EXPECT_TRUE(a.send(frame(13, {4}), 5000)); });
    release.set();
    waiter.join();
    const std::vector<CanMessage> got = sb.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 10u);
    EXPECT_EQ(got[2].id, 13u);
}

TEST_F(CanChannelTest, NoFrameReachesTheReceiverAfterClose)
{
    CanChannel a, b;
    FrameSink sa, sb;
    open(a, sa);
    open(b, sb);
    ASSERT_TRUE(b.send(frame(1, {})));
    ASSERT_EQ(sa.waitFor(1).size(), 1u);
    a.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(a.isConnected());
    EXPECT_FALSE(a.send(frame(1, {})));
    // The bus has let a go: b is all it has on the interface.
    ASSERT_TRUE(WaitUntil([&] { return m_hub.clientCount(QStringLiteral("can0")) == 1; }));
    const uint64_t relayed = m_hub.framesRelayed();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(b.send(frame(2, {})));
    // Every one of them has passed the bus, reaching nobody, before a third channel joins.
    ASSERT_TRUE(WaitUntil([&] { return m_hub.framesRelayed() >= relayed + 20; }));
    CanChannel c;
    FrameSink sc;
    open(c, sc);
    ASSERT_TRUE(b.send(frame(3, {})));
    const std::vector<CanMessage> got = sc.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 3u);
    EXPECT_EQ(sa.frames().size(), 1u);
    // And it opens again.
    open(a, sa);
    a.close();
    a.close();
}

TEST_F(CanChannelTest, ChannelsThatCannotOpenSayWhy)
{
    struct Case {
        const char* what;
        CanBusAddress address;
    } cases[] = {
        {"no interface", CanBusAddress{}},
        {"plugin missing", CanBusAddress{QStringLiteral("nosuchplugin"), QStringLiteral("can0")}},
        {"interface missing", CanBusAddress{QStringLiteral("socketcan"), QStringLiteral("nocan7")}},
    };
    for (const Case& c : cases) {
        CanChannel channel;
        EXPECT_FALSE(channel.open(c.address, nullptr, 2000)) << c.what;
        EXPECT_FALSE(channel.errorString().isEmpty()) << c.what;
        EXPECT_FALSE(channel.isOpen()) << c.what;
    }
    CanChannel twice;
    FrameSink sink;
    open(twice, sink);
    EXPECT_FALSE(twice.open(m_hub.address(0), nullptr));
    EXPECT_TRUE(twice.isConnected());
}

// Qt's messages, from any thread, while the object lives.
class QtMessages {
public:
    QtMessages() { s_previous = qInstallMessageHandler(&QtMessages::handle); }
    ~QtMessages() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard lock(s_mutex);
        s_lines << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + text;
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(CanChannelTest, JoiningAVirtualBusSaysWhoServesIt)
{
    QtMessages messages;
    CanChannel a;
    FrameSink sa;
    open(a, sa);
    // The plugin finds the port taken, as it always is, and is not heard saying so.
    EXPECT_FALSE(messages.lines().join(u'\n').contains(QStringLiteral("could not be started")))
        << messages.lines().join(u'\n').toStdString();
    EXPECT_TRUE(messages.lines().contains(QStringLiteral("nb.can: Joined the CAN bus %1 (served by another process).")
                                              .arg(m_hub.address(0).toString())))
        << messages.lines().join(u'\n').toStdString();

    // A port nobody serves: this process serves it.
    uint16_t port;
    {
        VirtualCanHub probe;
        port = probe.port();
    }
    CanChannel own;
    ASSERT_TRUE(own.open(CanBusAddress::virtualBus(port), nullptr)) << own.errorString().toStdString();
    EXPECT_TRUE(messages.lines().contains(QStringLiteral("nb.can: Joined the CAN bus %1 (served by this process).")
                                              .arg(CanBusAddress::virtualBus(port).toString())))
        << messages.lines().join(u'\n').toStdString();
    EXPECT_FALSE(messages.lines().join(u'\n').contains(QStringLiteral("could not be started")));
}

TEST(CanBusAddressTest, ReadsPluginAndInterface)
{
    struct Case {
        const char* text;
        bool valid;
        const char* plugin;
        const char* interfaceName;
        uint16_t loopbackPort;
    } cases[] = {
        {"socketcan:can0", true, "socketcan", "can0", 0},
        {" virtualcan : tcp://127.0.0.1:4711/can1 ", true, "virtualcan", "tcp://127.0.0.1:4711/can1", 4711},
        {"virtualcan:can0", true, "virtualcan", "can0", 35468},
        {"virtualcan:tcp://localhost:99/can0", true, "virtualcan", "tcp://localhost:99/can0", 99},
        {"virtualcan:tcp://192.0.2.1:99/can0", true, "virtualcan", "tcp://192.0.2.1:99/can0", 0},
        {"socketcan:", false, nullptr, nullptr, 0},
        {":can0", false, nullptr, nullptr, 0},
        {"can0", false, nullptr, nullptr, 0},
        {"sock et:can0", false, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<CanBusAddress> a = CanBusAddress::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(a.has_value(), c.valid) << c.text;
        if (!a)
            continue;
        EXPECT_EQ(a->plugin, QString::fromUtf8(c.plugin)) << c.text;
        EXPECT_EQ(a->interfaceName, QString::fromUtf8(c.interfaceName)) << c.text;
        EXPECT_EQ(a->virtualLoopbackPort(), c.loopbackPort) << c.text;
        EXPECT_EQ(CanBusAddress::parse(a->toString()), a) << c.text;
    }
    EXPECT_EQ(CanBusAddress::virtualBus(4711, 1).toString(), QStringLiteral("virtualcan:tcp://127.0.0.1:4711/can1"));
}

} // namespace
