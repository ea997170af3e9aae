/*
 * Tests SerialReader against a pseudo-terminal. In SetUp each test opens the terminal's slave
 * through a SerialDevice with a default line state. The test then starts a reader that passes
 * received bytes and line status to a recording sink. It feeds bytes in through the master side or
 * injects modem lines, and polls the sink until they arrive. The sink is filled on the reader's
 * thread while the test reads it on its own thread. m_lines keeps the injection folder in place
 * for the whole test.
 */
#include "PseudoTerminal.h"
#include "SerialDevice.h"
#include "SerialReader.h"
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace nb;
using namespace nb::test;

namespace {

// Collects what the reader delivers. Calls arrive from the reader's thread while the test reads
// from its own, so one mutex guards every member and the getters hand out copies.
class RecordingSink : public SerialReader::Sink {
public:
    void onReceived(std::span<const uint8_t> bytes) override
    {
        std::lock_guard lock(m_mutex);
        // Bytes are appended in arrival order, so the whole stream can be compared with what was
        // written.
        m_bytes.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        // The biggest single hand-over seen, checked against kChunkSize.
        m_largestChunk = std::max(m_largestChunk, bytes.size());
    }
    void onLineStatus(const SerialLineStatus& status) override
    {
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(status);
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    size_t largestChunk() const
    {
        std::lock_guard lock(m_mutex);
        return m_largestChunk;
    }
    std::vector<SerialLineStatus> statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    size_t m_largestChunk = 0;
    std::vector<SerialLineStatus> m_statuses;
};

class SerialReaderTest : public ::testing::Test {
protected:
    // ASSERT in SetUp ends the test before its body when the terminal, the device or the line
    // state cannot be set up.
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.open()) << m_pty.error().toStdString();
        ASSERT_TRUE(m_device.open(m_pty.slavePath()));
        ASSERT_TRUE(m_device.setState(SerialLineState()));
    }

    ModemLinesFolder m_lines;
    sim::PseudoTerminal m_pty;
    SerialDevice m_device;
    RecordingSink m_sink;
};

TEST_F(SerialReaderTest, HandsOverEveryByteInOrderInChunksOfAtMost512)
{
    SerialReader reader;
    ASSERT_TRUE(reader.start(m_device, m_sink));
    EXPECT_TRUE(reader.isRunning());
    // A second start while the reader runs is refused.
    EXPECT_FALSE(reader.start(m_device, m_sink));

    QByteArray sent;
    // Piece i is the decimal i repeated 7i+1 times: i=3 gives 22 bytes, and i=12 gives "12" 85
    // times, 170 bytes. All 40 pieces add up to 10675 bytes, far more than one chunk, so the
    // reader must split the stream and keep its order.
    for (int i = 0; i < 40; ++i) {
        const QByteArray piece = QByteArray::number(i).repeated(i * 7 + 1);
        sent += piece;
        writeAll(m_pty.masterHandle(), piece);
    }
    ASSERT_TRUE(WaitUntil([&] { return m_sink.bytes().size() >= sent.size(); }));
    EXPECT_EQ(m_sink.bytes(), sent);
    EXPECT_LE(m_sink.largestChunk(), SerialReader::kChunkSize);
    // Forty status periods leave the reader's thread time to notice the request; true means it
    // ended within that time.
    EXPECT_TRUE(reader.stop(SerialReader::kStatusPeriodMs * 40));
    EXPECT_FALSE(reader.isRunning());
}

TEST_F(SerialReaderTest, LooksAtTheLineAtOnceWhenWokenAndStartedWithAFirstLook)
{
    // Injected before start, so only the first look that start makes can report CTS.
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_CTS_ON));
    SerialReader reader;
    ASSERT_TRUE(reader.start(m_device, m_sink));
    // The first look reached the sink before start returned.
    ASSERT_FALSE(m_sink.statuses().empty());
    EXPECT_EQ(m_sink.statuses().front().modemStatus, unsigned(MS_CTS_ON));

    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_DSR_ON | MS_RLSD_ON));
    // The wake makes the reader look at the line now rather than at the next period.
    reader.wake();
    ASSERT_TRUE(WaitUntil([&] { return m_sink.statuses().back().modemStatus == unsigned(MS_DSR_ON | MS_RLSD_ON); }));
    reader.stop(SerialReader::kStatusPeriodMs * 40);
}

TEST_F(SerialReaderTest, LooksAtTheLineAgainWithoutBeingAsked)
{
    SerialReader reader;
    ASSERT_TRUE(reader.start(m_device, m_sink));
    // No wake here: the new state shows up only through the reader's own periodic look.
    ASSERT_TRUE(SerialModemLines::inject(m_pty.slavePath(), MS_RING_ON));
    ASSERT_TRUE(WaitUntil([&] { return m_sink.statuses().back().modemStatus == unsigned(MS_RING_ON); }));
    reader.stop(SerialReader::kStatusPeriodMs * 40);
}

TEST_F(SerialReaderTest, StopsAfterTheOtherEndHungUp)
{
    SerialReader reader;
    ASSERT_TRUE(reader.start(m_device, m_sink));
    writeAll(m_pty.masterHandle(), "last");
    ASSERT_TRUE(WaitUntil([&] { return m_sink.bytes() == "last"; }));
    // Closing the master hangs up the slave side under the running reader.
    m_pty.close();
    // Woken after the hang-up it keeps looking at the line and still ends when asked.
    reader.wake();
    // Two statuses: the first look from start and the one after the wake.
    ASSERT_TRUE(WaitUntil([&] { return m_sink.statuses().size() >= 2; }));
    EXPECT_TRUE(reader.stop(SerialReader::kStatusPeriodMs * 40));
    EXPECT_EQ(m_sink.bytes(), "last");
}

TEST_F(SerialReaderTest, AReaderThatWasNeverStartedStopsAtOnce)
{
    SerialReader reader;
    // With no thread to wait for, stop returns true even with a zero time-out.
    EXPECT_TRUE(reader.stop(0));
    SerialDevice closed;
    // A device that was never opened is refused, and no thread is left running.
    EXPECT_FALSE(reader.start(closed, m_sink));
    EXPECT_FALSE(reader.isRunning());
}

} // namespace
