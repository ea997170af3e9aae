#include "PseudoTerminal.h"
#include "SerialDevice.h"
#include "SerialTestSupport.h"
#include "WriterRules.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <future>

using namespace nb;
using namespace nb::test;

namespace {

class SerialDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.open()) << m_pty.error().toStdString(); }

    sim::PseudoTerminal m_pty;
};

TEST_F(SerialDeviceTest, OnlyTerminalsNamedByAbsolutePathsOpen)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    struct Case {
        QString path;
        int error;
    } cases[] = {
        {QStringLiteral("dev/ptmx"), ENOENT},
        {QStringLiteral("/nonexistent/ttyS0"), ENOENT},
        {QStringLiteral("/dev/null"), ENOTTY},
        {file.fileName(), ENOTTY},
    };
    for (const Case& c : cases) {
        SerialDevice d;
        EXPECT_FALSE(d.open(c.path)) << c.path.toStdString();
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.handle(), -1);
        EXPECT_EQ(d.lastError(), c.error) << c.path.toStdString();
        EXPECT_FALSE(d.lastErrorText().isEmpty());
    }
}

TEST_F(SerialDeviceTest, ALineHasOneOwnerAtATime)
{
    SerialDevice first;
    ASSERT_TRUE(first.open(m_pty.slavePath()));
    SerialDevice second;
    EXPECT_FALSE(second.open(m_pty.slavePath()));
    EXPECT_EQ(second.lastError(), EBUSY);
    first.close();
    EXPECT_TRUE(second.open(m_pty.slavePath()));
}

TEST_F(SerialDeviceTest, LineSettingsBecomeTheTerminalsRawMode)
{
    struct Case {
        int baud, dataBits, parity, stopBits;
        tcflag_t size, parityFlags, stopFlag;
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, CS8, 0, 0},
        {19200, 7, EVENPARITY, TWOSTOPBITS, CS7, PARENB, CSTOPB},
        {110, 6, ODDPARITY, ONESTOPBIT, CS6, PARENB | PARODD, 0},
        {115200, 5, MARKPARITY, ONE5STOPBITS, CS5, PARENB | PARODD | CMSPAR, CSTOPB},
        {57600, 8, SPACEPARITY, ONESTOPBIT, CS8, PARENB | CMSPAR, 0},
        // Rates without a terminal constant.
        {14400, 8, NOPARITY, TWOSTOPBITS, CS8, 0, CSTOPB},
        {256000, 8, NOPARITY, ONESTOPBIT, CS8, 0, 0},
    };
    for (const Case& c : cases) {
        SerialLineState s;
        s.baudRate = c.baud;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        s.parityCheck = true;

        termios cooked{};
        cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        cooked.c_iflag = ICRNL | IXON | IXOFF | ISTRIP;
        cooked.c_oflag = OPOST;
        cooked.c_cflag = CS8 | PARENB | CSTOPB | CRTSCTS | HUPCL;
        termios t = cooked;
        ASSERT_TRUE(SerialDevice::toTermios(s, t));
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.baud;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags) << c.baud;
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stopFlag) << c.baud;
        EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
        EXPECT_EQ(t.c_iflag & INPCK, c.parity == NOPARITY ? 0u : tcflag_t(INPCK)) << c.baud;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_NE(t.c_cflag & (CLOCAL | CREAD), 0u);

        // A pseudo-terminal keeps the rate and the stop bits, and always carries 8 data bits
        // without parity.
        SerialDevice d;
        ASSERT_TRUE(d.open(m_pty.slavePath()));
        EXPECT_TRUE(d.isPseudoTerminal());
        ASSERT_TRUE(d.setState(s)) << c.baud << " " << d.lastErrorText().toStdString();
        const termios applied = settingsOf(m_pty.slavePath());
        EXPECT_EQ(applied.c_cflag & CSTOPB, c.stopFlag) << c.baud;
        EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG), 0u);
        SerialLineState back;
        ASSERT_TRUE(d.getState(back));
        EXPECT_EQ(back.baudRate, c.baud);
        EXPECT_EQ(back.stopBits, c.stopBits);
        EXPECT_EQ(back.dataBits, 8);
        EXPECT_EQ(back.parity, NOPARITY);
    }

    // Flow control and the characters that steer it.
    SerialLineState flow;
    flow.outxCtsFlow = true;
    flow.outX = true;
    flow.inX = true;
    flow.xonChar = 0x11;
    flow.xoffChar = 0x13;
    termios t{};
    ASSERT_TRUE(SerialDevice::toTermios(flow, t));
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
}

TEST_F(SerialDeviceTest, SettingsWithoutMeaningAreRefusedAndChangeNothing)
{
    SerialDevice d;
    ASSERT_TRUE(d.open(m_pty.slavePath()));
    SerialLineState good;
    ASSERT_TRUE(d.setState(good));
    const termios before = settingsOf(m_pty.slavePath());

    struct Case {
        int baud, dataBits, parity, stopBits;
    } cases[] = {
        {9600, 9, NOPARITY, ONESTOPBIT}, {9600, 4, NOPARITY, ONESTOPBIT}, {9600, 8, 5, ONESTOPBIT},
        {9600, 8, NOPARITY, 3},          {0, 8, NOPARITY, ONESTOPBIT},    {-9600, 8, NOPARITY, ONESTOPBIT},
        {9600, 8, NOPARITY, ONE5STOPBITS},
    };
    for (const Case& c : cases) {
        SerialLineState s;
        s.baudRate = c.baud;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        EXPECT_FALSE(d.setState(s)) << c.baud << "/" << c.dataBits << "/" << c.parity << "/" << c.stopBits;
        EXPECT_EQ(d.lastError(), EINVAL);
        const termios after = settingsOf(m_pty.slavePath());
        EXPECT_EQ(after.c_cflag, before.c_cflag);
    }
}

TEST_F(SerialDeviceTest, ClosingPutsTheOldSettingsBack)
{
    const termios before = settingsOf(m_pty.slavePath());
    {
        SerialDevice d;
        ASSERT_TRUE(d.open(m_pty.slavePath()));
        SerialLineState s;
        s.baudRate = 1200;
        s.stopBits = TWOSTOPBITS;
        ASSERT_TRUE(d.setState(s));
        EXPECT_NE(settingsOf(m_pty.slavePath()).c_cflag, before.c_cflag);
    }
    const termios after = settingsOf(m_pty.slavePath());
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(SerialDeviceTest, BytesGoBothWaysWithoutTranslation)
{
    SerialDevice d;
    ASSERT_TRUE(d.open(m_pty.slavePath()));
    ASSERT_TRUE(d.setState(SerialLineState()));
    const QByteArray out("KIVR3012+00001\r\n\x03\x11\x13\xff", 19);
    EXPECT_EQ(d.write(std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()), 100), out.size());
    EXPECT_EQ(readUpTo(m_pty.masterHandle(), out.size(), 2000), out);

    uint8_t buffer[64];
    EXPECT_EQ(d.readAvailable(buffer), 0); // nothing there: no wait
    const QByteArray in("5:+00123;\x20\x7f\r\n", 13);
    writeAll(m_pty.masterHandle(), in);
    QByteArray got;
    ASSERT_TRUE(WaitUntil([&] {
        const int64_t n = d.readAvailable(buffer);
        if (n > 0)
            got.append(reinterpret_cast<const char*>(buffer), n);
        return got.size() >= in.size();
    }));
    EXPECT_EQ(got, in);
}

TEST_F(SerialDeviceTest, PurgeDropsWhatWaits)
{
    SerialDevice d;
    ASSERT_TRUE(d.open(m_pty.slavePath()));
    ASSERT_TRUE(d.setState(SerialLineState()));
    writeAll(m_pty.masterHandle(), "stale");
    ASSERT_TRUE(WaitUntil([&] { return d.takeLineStatus().inQueue == 5; }));
    EXPECT_TRUE(d.purge(PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
    uint8_t buffer[16];
    EXPECT_EQ(d.readAvailable(buffer), 0);
    EXPECT_EQ(d.takeLineStatus().inQueue, 0u);
}

TEST_F(SerialDeviceTest, AWriteThatFindsNoRoomEndsAtItsTimeOutOrAtAnInterrupt)
{
    SerialDevice d;
    ASSERT_TRUE(d.open(m_pty.slavePath()));
    ASSERT_TRUE(d.setState(SerialLineState()));
    // Nobody reads the master side: the terminal's buffers fill up.
    const std::vector<uint8_t> big(1 << 20, 'x');
    const int64_t written = d.write(big, 50);
    EXPECT_LT(written, static_cast<int64_t>(big.size()));
    EXPECT_EQ(d.lastError(), ETIMEDOUT);

    auto pending = std::async(std::launch::async, [&] { return d.write(big, 600000); });
    ASSERT_EQ(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    d.interrupt();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(pending.get(), 0);
    EXPECT_EQ(d.lastError(), ECANCELED);

    // Interrupted until cleared.
    EXPECT_EQ(d.write(big, 600000), 0);
    d.clearInterrupt();
    EXPECT_EQ(d.write(big, 10), 0);
    EXPECT_EQ(d.lastError(), ETIMEDOUT);
}

TEST_F(SerialDeviceTest, APseudoTerminalShowsOnlyInjectedModemLines)
{
    SerialDevice d;
    ASSERT_TRUE(d.open(m_pty.slavePath()));
    // Control lines are accepted and ignored.
    EXPECT_TRUE(d.setDtr(true));
    EXPECT_TRUE(d.setRts(false));
    EXPECT_EQ(d.modemStatus(), 0u);
    EXPECT_FALSE(SerialModemLines::inject(m_pty.slavePath(), MS_CTS_ON)); // no folder named

    ModemLinesFolder folder;
    EXPECT_EQ(d.modemStatus(), 0u);
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_CTS_ON | MS_RLSD_ON | 0x1000));
    EXPECT_EQ(d.modemStatus(), unsigned(MS_CTS_ON | MS_RLSD_ON));
    EXPECT_EQ(d.takeLineStatus().modemStatus, unsigned(MS_CTS_ON | MS_RLSD_ON));
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_DSR_ON | MS_RING_ON));
    EXPECT_EQ(d.modemStatus(), unsigned(MS_DSR_ON | MS_RING_ON));
    ASSERT_TRUE(SerialModemLines::clear(m_pty.slavePath()));
    EXPECT_EQ(d.modemStatus(), 0u);
    EXPECT_EQ(SerialModemLines::injected(m_pty.slavePath()), std::nullopt);
}

// The lines' files lie in a folder any test or simulator may name: a link there is followed
// only when it is the user's own or root's.
TEST(SerialModemLinesTest, InjectingFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    ModemLinesFolder inForce;
    ExpectWriterRules(QStringLiteral("_dev_ttyNB9.lines"), [](const QString& path) {
        qputenv(SerialModemLines::kEnvironmentVariable, QFile::encodeName(QFileInfo(path).absolutePath()));
        return SerialModemLines::inject(QStringLiteral("/dev/ttyNB9"), MS_CTS_ON);
    });
}

TEST_F(SerialDeviceTest, AClosedDeviceRefusesEverything)
{
    SerialDevice d;
    SerialLineState s;
    uint8_t buffer[4];
    EXPECT_FALSE(d.getState(s));
    EXPECT_FALSE(d.setState(s));
    EXPECT_FALSE(d.purge(PURGE_RXCLEAR));
    EXPECT_EQ(d.readAvailable(buffer), -1);
    EXPECT_EQ(d.write(std::span<const uint8_t>(buffer, 4), 10), 0);
    EXPECT_EQ(d.modemStatus(), 0u);
    d.interrupt();
    d.close();
}

} // namespace
