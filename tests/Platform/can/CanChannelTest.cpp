#include "CanChannel.h"
#include "CanTestSupport.h"
#include "VirtualCanHub.h"

#include <gtest/gtest.h>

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
