/*
 * Tests a modem port opened on a pseudo-terminal whose slave path is mapped to port number 2.
 * Writes gain a trailing carriage return, lines are read between runs of CR and LF, and readiness
 * and carrier follow the injected modem status lines. Each test starts with the port open and ends
 * with it closed and the port map key deleted, so no mapping carries over into the next test.
 */
#include "ModemPort.h"
#include "PseudoTerminal.h"
#include "RegistryStore.h"
#include "SerialPortMap.h"
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// The same number is used for the mapping in SetUp and for every Open, so the port finds the
// pseudo-terminal.
constexpr int kPort = 2;

class ModemPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.open()) << m_pty.error().toStdString();
        ASSERT_TRUE(SerialPortMap::setDevicePath(kPort, m_pty.slavePath()));
        // Open returns nonzero on success, so zero means the mapped device could not be opened.
        ASSERT_NE(m_port.Open(kPort, SerialLineSettings()), 0);
    }
    void TearDown() override
    {
        m_port.Close();
        RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, SerialPortMap::kKey);
    }

    // Members are destroyed in reverse order: the port first, then the pseudo-terminal, then
    // m_lines.
    ModemLinesFolder m_lines;
    sim::PseudoTerminal m_pty;
    CModemPort m_port;
};

TEST_F(ModemPortTest, EveryWriteEndsWithACarriageReturn)
{
    const uint8_t ath[] = {'A', 'T', 'H'};
    // Three bytes go in, and the master side should receive four, the fourth being the appended
    // \r.
    EXPECT_EQ(m_port.Write(ath, 100), 0);
    EXPECT_EQ(readUpTo(m_pty.masterHandle(), 4, 2000), QByteArray("ATH\r"));
    m_port.Close();
    // After Close, the same write fails instead of reopening the port.
    EXPECT_EQ(m_port.Write(ath, 100), CSerialPort::kWriteFailed);
}

TEST_F(ModemPortTest, ReadsLinesBetweenLineEnds)
{
    // The leading \r\n and the \n\r between lines yield no empty lines, so the first ReadLine
    // returns OK.
    writeAll(m_pty.masterHandle(), "\r\nOK\r\n\n\rCONNECT 9600\r\nRINGING\r");
    QByteArray line;
    EXPECT_EQ(m_port.ReadLine(line, 80, 1000), 0);
    EXPECT_EQ(line, QByteArray("OK"));
    EXPECT_EQ(m_port.ReadLine(line, 80, 1000), 0);
    EXPECT_EQ(line, QByteArray("CONNECT 9600"));
    // At most the given count.
    EXPECT_EQ(m_port.ReadLine(line, 4, 1000), 0);
    // A count of 4 cuts RINGING after four characters, and the rest stays buffered as the next
    // line.
    EXPECT_EQ(line, QByteArray("RING"));
    EXPECT_EQ(m_port.ReadLine(line, 80, 1000), 0);
    EXPECT_EQ(line, QByteArray("ING"));
}

TEST_F(ModemPortTest, TheLineIsUpOnlyWithTheModemsSignals)
{
    EXPECT_FALSE(m_port.IsReady());
    EXPECT_FALSE(m_port.HasCarrier());
    // Without the carrier a read that times out means a dead line.
    QByteArray line;
    // Without carrier, the timed-out read gives kStopped; once carrier is up below, the same read
    // gives kTimeout.
    EXPECT_EQ(m_port.ReadLine(line, 80, 20), CSerialPort::kStopped);

    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_DSR_ON));
    // The status change reaches the port asynchronously, so the test polls rather than checking at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return m_port.IsReady(); }));
    EXPECT_FALSE(m_port.HasCarrier());
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_CTS_ON | MS_RLSD_ON));
    ASSERT_TRUE(WaitUntil([&] { return m_port.HasCarrier(); }));
    EXPECT_TRUE(m_port.IsReady());
    EXPECT_EQ(m_port.ReadLine(line, 80, 20), CSerialPort::kTimeout);

    m_port.Close();
    EXPECT_FALSE(m_port.IsReady());
    EXPECT_FALSE(m_port.HasCarrier());
}

TEST_F(ModemPortTest, AModemThatIsThereAtOpenIsReadyAtOnce)
{
    m_port.Close();
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_CTS_ON | MS_DSR_ON));
    ASSERT_NE(m_port.Open(kPort, SerialLineSettings()), 0);
    // Signals already present at Open are taken up by Open itself, with no later status change
    // needed.
    EXPECT_TRUE(m_port.IsReady());
}

} // namespace
