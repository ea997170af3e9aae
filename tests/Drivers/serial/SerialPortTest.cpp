/*
 * Tests the serial port against a pseudo-terminal mapped to port 5. It covers opening with checked
 * port numbers and line settings, exclusive use, whole writes with timeouts, and exact-count reads
 * from a bounded receive buffer. That buffer fills from the device even when no Read call is made.
 * It also covers purging, and how Close ends waiting reads and still delivers written bytes. The
 * fixture only maps the port; each test opens its own CSerialPort, and TearDown deletes the map
 * key.
 */
#include "PseudoTerminal.h"
#include "RegistryStore.h"
#include "SerialPort.h"
#include "SerialPortMap.h"
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include <future>

using namespace nb;
using namespace nb::test;

namespace {

constexpr int kPort = 5;

// The port with its receive buffer reachable.
class OpenedPort : public CSerialPort {
public:
    using CSerialPort::AppendReceived;
};

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.open()) << m_pty.error().toStdString();
        ASSERT_TRUE(SerialPortMap::setDevicePath(kPort, m_pty.slavePath()));
    }
    void TearDown() override { RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, SerialPortMap::kKey); }

    // Views a C string as bytes, without its terminating zero.
    static std::span<const uint8_t> bytes(const char* text)
    {
        return std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    }
    // Reads into a zero-filled buffer of n bytes and returns all of it, so any bytes the read left
    // unfilled show as zeros; the read's status code goes to *result.
    static QByteArray read(CSerialPort& port, size_t n, int timeoutMs, int* result)
    {
        QByteArray b(static_cast<qsizetype>(n), '\0');
        *result = port.Read(std::span(reinterpret_cast<uint8_t*>(b.data()), n), timeoutMs);
        return b;
    }

    sim::PseudoTerminal m_pty;
};

TEST_F(SerialPortTest, APortThatDoesNotExistStaysClosed)
{
    // Port 7 maps to a path that does not exist, while 0, -1 and 256 fall outside the accepted
    // range of 1 to 255.
    ASSERT_TRUE(SerialPortMap::setDevicePath(7, QStringLiteral("/nonexistent/tty")));
    // The reason reaches the user (the modem's connect dialog shows it): German, never strerror's.
    const struct {
        int number;
        const char* reason;
    } cases[] = {
        {7, "/nonexistent/tty: Die Datei oder der Ordner existiert nicht."},
        {0, "0 ist keine Schnittstellennummer (1 bis 255)."},
        {-1, "-1 ist keine Schnittstellennummer (1 bis 255)."},
        {256, "256 ist keine Schnittstellennummer (1 bis 255)."},
    };
    for (const auto& c : cases) {
        CSerialPort port;
        EXPECT_EQ(port.Open(c.number, SerialLineSettings()), 0) << c.number;
        EXPECT_FALSE(port.IsOpen());
        // A failed Open leaves the handle at -1, and Close on such a port reports 0.
        EXPECT_EQ(port.GetHandle(), -1);
        EXPECT_EQ(port.GetLastErrorText(), QString::fromUtf8(c.reason));
        EXPECT_EQ(port.Close(), 0);
    }
}

TEST_F(SerialPortTest, OpensTheMappedDeviceWithTheLineSettings)
{
    CSerialPort port;
    SerialLineSettings s;
    s.baudRate = 19200;
    s.stopBits = TWOSTOPBITS;
    ASSERT_NE(port.Open(kPort, s), 0) << port.GetLastErrorText().toStdString();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_GE(port.GetHandle(), 0);
    EXPECT_EQ(port.GetDevicePath(), m_pty.slavePath());
    // A plain port with no modem signals counts as ready and as having carrier, unlike the modem
    // port.
    EXPECT_TRUE(port.IsReady());
    EXPECT_TRUE(port.HasCarrier());
    // The settings are read back from the device itself: 19200 baud, two stop bits, and
    // non-canonical mode, so input is not held back until a line end.
    const termios t = settingsOf(m_pty.slavePath());
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);

    // Not shared.
    CSerialPort second;
    // A second object cannot open the port while the first holds it; after the first closes, it
    // can.
    EXPECT_EQ(second.Open(kPort, SerialLineSettings()), 0);

    // Close returns 1 when it closed an open port and 0 when there was nothing to close.
    EXPECT_EQ(port.Close(), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Close(), 0);
    EXPECT_NE(second.Open(kPort, SerialLineSettings()), 0);
}

TEST_F(SerialPortTest, SettingsTheLineCannotTakeLeaveThePortClosed)
{
    CSerialPort port;
    SerialLineSettings s;
    // Both nine data bits and a zero baud rate are refused, and the port is not left open.
    s.dataBits = 9;
    EXPECT_EQ(port.Open(kPort, s), 0);
    EXPECT_FALSE(port.IsOpen());
    s = SerialLineSettings();
    s.baudRate = 0;
    EXPECT_EQ(port.Open(kPort, s), 0);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, WritesWholeRequests)
{
    CSerialPort port;
    ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
    EXPECT_EQ(port.Write(bytes("KIVR3012+00001!F"), 100), 0);
    EXPECT_EQ(readUpTo(m_pty.masterHandle(), 16, 2000), QByteArray("KIVR3012+00001!F"));

    // Nobody takes the bytes: the write cannot complete and reports it.
    const std::vector<uint8_t> big(1 << 20, 'x');
    // With 1 << 20 bytes and a 20 ms timeout, the write gives kWriteFailed and sets an error text.
    EXPECT_EQ(port.Write(big, 20), CSerialPort::kWriteFailed);
    EXPECT_FALSE(port.GetLastErrorText().isEmpty());
    port.Close();
    EXPECT_EQ(port.Write(bytes("x"), 100), CSerialPort::kWriteFailed);
    // The error text is replaced on each failure; after Close, it names the not-open state.
    EXPECT_EQ(port.GetLastErrorText(), QStringLiteral("Die Datei oder Schnittstelle ist nicht geöffnet."));
}

TEST_F(SerialPortTest, ReadsExactCountsAsTheyArrive)
{
    CSerialPort port;
    ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
    writeAll(m_pty.masterHandle(), "12:+00");
    int result = 0;
    EXPECT_EQ(read(port, 3, 2000, &result), QByteArray("12:"));
    EXPECT_EQ(result, 0);
    // The rest of a count may come later, in pieces.
    auto pending = std::async(std::launch::async, [&] { return read(port, 6, 5000, &result); });
    writeAll(m_pty.masterHandle(), "12");
    writeAll(m_pty.masterHandle(), "3;");
    EXPECT_EQ(pending.get(), QByteArray("+00123"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(port.GetBufferedCount(), 1u);

    // More than the buffer ever holds.
    EXPECT_EQ(read(port, CSerialPort::kReceiveBufferSize, 10, &result).size(), qsizetype(CSerialPort::kReceiveBufferSize));
    EXPECT_EQ(result, CSerialPort::kReadFailed);
}

TEST_F(SerialPortTest, AReadWithoutDataTimesOutWhileOpenAndStopsWhenClosed)
{
    CSerialPort port;
    ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
    int result = 0;
    const auto started = std::chrono::steady_clock::now();
    read(port, 1, 100, &result);
    EXPECT_EQ(result, CSerialPort::kTimeout);
    // A timeout takes at least the time requested.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));

    // A close ends a waiting read at once.
    auto pending = std::async(std::launch::async, [&] {
        int r = 0;
        read(port, 1, 600000, &r);
        return r;
    });
    // Confirms the read is really blocked before Close is called.
    ASSERT_EQ(pending.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    EXPECT_EQ(port.Close(), 1);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // kStopped tells a read ended by Close apart from one that timed out.
    EXPECT_EQ(pending.get(), CSerialPort::kStopped);

    // On a closed port, the read returns kStopped without waiting out the 600 s.
    read(port, 1, 600000, &result);
    EXPECT_EQ(result, CSerialPort::kStopped);
}

TEST_F(SerialPortTest, AChunkThatDoesNotFitWithRoomToSpareIsDropped)
{
    OpenedPort port;
    ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
    const std::vector<uint8_t> block(1020, 'a');
    port.AppendReceived(block);
    port.AppendReceived(block);
    ASSERT_EQ(port.GetBufferedCount(), 2040u);
    const std::vector<uint8_t> eight(8, 'b');
    const std::vector<uint8_t> seven(7, 'c');
    port.AppendReceived(eight);
    // The 8-byte chunk would bring the count to 2048, so it is dropped whole rather than cut to
    // fit. The 7-byte chunk, which brings it to 2047, is kept.
    EXPECT_EQ(port.GetBufferedCount(), 2040u);
    port.AppendReceived(seven);
    EXPECT_EQ(port.GetBufferedCount(), 2047u);

    int result = 0;
    // A zero timeout still returns bytes that are already buffered, in arrival order.
    EXPECT_EQ(read(port, 2040, 0, &result), QByteArray(2040, 'a'));
    EXPECT_EQ(read(port, 7, 0, &result), QByteArray(7, 'c'));
    EXPECT_EQ(port.GetBufferedCount(), 0u);
}

TEST_F(SerialPortTest, PurgeForgetsWhatCameBefore)
{
    CSerialPort port;
    // Purge reports 0 on a port that is not open and nonzero on an open one.
    EXPECT_EQ(port.Purge(), 0);
    ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
    writeAll(m_pty.masterHandle(), "0:+00999;xx\r");
    // Waits until all 12 written bytes are buffered, so Purge has something to drop.
    ASSERT_TRUE(WaitUntil([&] { return port.GetBufferedCount() == 12; }));
    EXPECT_NE(port.Purge(), 0);
    EXPECT_EQ(port.GetBufferedCount(), 0u);
    writeAll(m_pty.masterHandle(), "Z");
    int result = 0;
    // Data arriving after the purge is still received.
    EXPECT_EQ(read(port, 1, 2000, &result), QByteArray("Z"));
}

TEST_F(SerialPortTest, ReopeningAndDeletingAnOpenPortStopItsThread)
{
    auto port = std::make_unique<CSerialPort>();
    ASSERT_NE(port->Open(kPort, SerialLineSettings()), 0);
    // Open on an already open object succeeds. Since a new object can open the port after this one
    // is destroyed, neither the reopen nor the destructor leaves the port held.
    ASSERT_NE(port->Open(kPort, SerialLineSettings()), 0);
    writeAll(m_pty.masterHandle(), "x");
    ASSERT_TRUE(WaitUntil([&] { return port->GetBufferedCount() == 1; }));
    port.reset();
    CSerialPort again;
    EXPECT_NE(again.Open(kPort, SerialLineSettings()), 0);
}

// A modem's hang-up text is written right before the port closes: the close must not take it back.
// The block is more than the partner's side holds before it reads, so part of it still waits.
TEST_F(SerialPortTest, WhatWasWrittenBeforeACloseReachesThePartner)
{
    const QByteArray payloads[] = {QByteArray("+++ATH\r"), QByteArray(6000, 'k')};
    for (const QByteArray& payload : payloads) {
        SCOPED_TRACE(payload.size());
        CSerialPort port;
        ASSERT_NE(port.Open(kPort, SerialLineSettings()), 0);
        const auto data =
            std::span(reinterpret_cast<const uint8_t*>(payload.constData()), static_cast<size_t>(payload.size()));
        ASSERT_EQ(port.Write(data, 5000), 0);
        // The master reads only after Close has returned, so Close must not discard bytes still
        // queued for the device, even the 6000-byte block.
        EXPECT_EQ(port.Close(), 1);
        EXPECT_EQ(readUpTo(m_pty.masterHandle(), payload.size(), 5000), payload);
    }
}

} // namespace
