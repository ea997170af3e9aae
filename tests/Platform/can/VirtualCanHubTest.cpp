#include "CanChannel.h"
#include "CanTestSupport.h"
#include "VirtualCanHub.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// A client speaking the bus's line protocol by hand.
class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(m_socket.waitForConnected(5000));
    }
    void send(const QByteArray& line)
    {
        m_socket.write(line + '\n');
        EXPECT_TRUE(m_socket.waitForBytesWritten(5000));
    }
    // The next line the bus sends; empty when none comes.
    QByteArray receive()
    {
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(5000))
                return QByteArray();
        }
        return m_socket.readLine().trimmed();
    }
    bool waitForDisconnected() { return m_socket.state() == QAbstractSocket::UnconnectedState || m_socket.waitForDisconnected(5000); }

private:
    QTcpSocket m_socket;
};

TEST(VirtualCanHubTest, FrameLinesAreCheckedBeforeTheyAreRelayed)
{
    struct Case {
        const char* line;
        bool valid;
        const char* relayed;
    } cases[] = {
        {"can0:801##dd0201000200030", false, nullptr},  // odd number of hex digits
        {"can0:801##dd02010002000300", true, "801##dd02010002000300"},
        {"can1:536870911#XR#", true, "536870911#XR#"},
        {"can0:536870912##00", false, nullptr},         // beyond 29 bits
        {"can0:12a##00", false, nullptr},
        {"can0:1#Q#00", false, nullptr},                // unknown flag
        {"can0:1#XX#00", false, nullptr},               // flag twice
        {"can0:1##zz", false, nullptr},
        {"can0:1#00", false, nullptr},                  // two parts only
        {"can0:1##00#00", false, nullptr},
        {"bus0:1##00", false, nullptr},
        {"can:1##00", false, nullptr},
        {"can0001:1##00", false, nullptr},
        {"can0", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        QByteArray name, relayed;
        EXPECT_EQ(VirtualCanHub::parseFrameLine(c.line, &name, &relayed), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(relayed, QByteArray(c.relayed)) << c.line;
        }
    }
    const QByteArray longData(130, '0');
    EXPECT_FALSE(VirtualCanHub::parseFrameLine("can0:1##" + longData, nullptr, nullptr));
    EXPECT_TRUE(VirtualCanHub::parseFrameLine("can0:1##" + longData.left(128), nullptr, nullptr));
}

TEST(VirtualCanHubTest, RelaysToTheOthersOnTheSameInterface)
{
    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening());
    RawClient a(hub.port()), b(hub.port()), c(hub.port());
    a.send("connect:can0");
    b.send("connect:can0");
    c.send("connect:can1");
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can1"), 1, 5000));

    a.send("can0:801##0102");
    a.send("can0:bad line");
    a.send("can1:7#X#ff");
    EXPECT_EQ(b.receive(), QByteArray("801##0102"));
    EXPECT_EQ(c.receive(), QByteArray("7#X#ff"));
    // Nothing came back to the sender, and the bad line went nowhere: b's next line is this one.
    b.send("can0:802##");
    EXPECT_EQ(a.receive(), QByteArray("802##"));
    EXPECT_EQ(hub.framesRelayed(), 3u);
    EXPECT_EQ(hub.linesRefused(), 1u);

    // A client that leaves its interface is let go, as the plugin's clients expect.
    b.send("disconnect:can0");
    EXPECT_TRUE(b.waitForDisconnected());
    EXPECT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 5000));
    EXPECT_EQ(hub.clientCount(QStringLiteral("can0")), 1);
}

TEST(VirtualCanHubTest, AClientWithoutLineEndsIsCutOff)
{
    VirtualCanHub hub;
    RawClient a(hub.port());
    a.send("connect:can0");
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 5000));
    QTcpSocket flood;
    flood.connectToHost(QStringLiteral("127.0.0.1"), hub.port());
    ASSERT_TRUE(flood.waitForConnected(5000));
    flood.write(QByteArray(4096, 'x'));
    ASSERT_TRUE(flood.waitForBytesWritten(5000));
    EXPECT_TRUE(flood.state() == QAbstractSocket::UnconnectedState || flood.waitForDisconnected(5000));
    EXPECT_GE(hub.linesRefused(), 1u);
    EXPECT_EQ(hub.clientCount(QStringLiteral("can0")), 1);
}

TEST(VirtualCanHubTest, OnePortOneHub)
{
    VirtualCanHub first;
    ASSERT_TRUE(first.isListening());
    VirtualCanHub second(first.port());
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.errorString().isEmpty());
    // Served already, by somebody else: nothing to start.
    bool servedHere = true;
    EXPECT_TRUE(VirtualCanHub::ensureRunning(first.port(), &servedHere));
    EXPECT_FALSE(servedHere);
    EXPECT_FALSE(VirtualCanHub::ensureRunning(0));
}

TEST(VirtualCanHubTest, ChannelsStartTheBusTheyNeed)
{
    // A port nobody serves yet: the first channel makes this process serve it, and the bus
    // stays when that channel goes.
    uint16_t port;
    {
        VirtualCanHub probe;
        port = probe.port();
    }
    FrameSink sink;
    {
        CanChannel first;
        ASSERT_TRUE(first.open(CanBusAddress::virtualBus(port), nullptr)) << first.errorString().toStdString();
    }
    bool servedHere = false;
    EXPECT_TRUE(VirtualCanHub::ensureRunning(port, &servedHere));
    EXPECT_TRUE(servedHere);
    CanChannel a, b;
    ASSERT_TRUE(a.open(CanBusAddress::virtualBus(port), nullptr)) << a.errorString().toStdString();
    ASSERT_TRUE(b.open(CanBusAddress::virtualBus(port), sink.receiver())) << b.errorString().toStdString();
    // Without a view into that bus, a frame is repeated until b is surely registered.
    for (int i = 0; i < 500 && sink.frames().empty(); ++i) {
        a.send(frame(1, {1}));
        sink.waitFor(1, 10);
    }
    EXPECT_FALSE(sink.frames().empty());
}

} // namespace
