#include "EventRecordTable.h"
#include "GatewayProtocol.h"
#include "GatewaySettings.h"
#include "ProtocolSettings.h"
#include "ResourceSource.h"
#include "SaphetTestSupport.h"
#include "SerialPort.h"
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace nb;
using namespace nb::test;
using Fault = sim::KivGatewaySimulator::Fault;

namespace {

// A port that counts the waits of each read.
class WatchedPort : public CSerialPort {
public:
    int Read(std::span<uint8_t> buffer, int timeoutMs) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_timeouts.push_back(timeoutMs);
        }
        return CSerialPort::Read(buffer, timeoutMs);
    }
    std::vector<int> timeouts() const
    {
        std::lock_guard lock(m_mutex);
        return m_timeouts;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_timeouts.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_timeouts;
};

QByteArray line(const QByteArray& body)
{
    return "KIV" + body + sim::KivGatewaySimulator::checkString(body);
}

class GatewayProtocolTest : public SaphetFixture {
protected:
    std::unique_ptr<CGatewayProtocol> prepared(const QByteArray& plant = fastPlant(), int echo = 0,
                                               WatchedPort** watched = nullptr)
    {
        openPlant(plant);
        std::unique_ptr<CSerialPort> port;
        if (watched) {
            *watched = new WatchedPort;
            port.reset(*watched);
        }
        auto p = std::make_unique<CGatewayProtocol>(echo, std::move(port));
        p->AfterNew();
        return p;
    }
    std::unique_ptr<CGatewayProtocol> connected(const QByteArray& plant = fastPlant(), int echo = 0,
                                                WatchedPort** watched = nullptr)
    {
        auto p = prepared(plant, echo, watched);
        EXPECT_EQ(p->Connect(), 0);
        return p;
    }
};

TEST_F(GatewayProtocolTest, TheLibrarysNamesAndTexts)
{
    const DriverDefinition& d = SaphetDriver();
    EXPECT_EQ(d.registryName, QStringLiteral("HB7 - RS232"));
    EXPECT_EQ(d.driverKey, QStringLiteral("Saphet"));
    EXPECT_EQ(d.logName, QStringLiteral("Saphet"));
    EXPECT_EQ(LoadResString(d.productFileString),
              QStringLiteral("The product information file ist not available. Please reinstall your application."));
    EXPECT_EQ(LoadResString(d.logFailureString), QStringLiteral("Fehler beim Initialisieren des Log Systems !"));
    for (int echo : {0, 1}) {
        std::unique_ptr<CProtocol> p(d.create(echo));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetUseEcho(), echo);
        EXPECT_EQ(p->GetDescription(), QStringLiteral("Gateway - RS232"));
        EXPECT_EQ(p->IsConnected(), 0);
    }
}

TEST_F(GatewayProtocolTest, ConnectOpensThePortOfTheSettings)
{
    auto p = prepared();
    EXPECT_EQ(p->Disconnect(), CGatewayProtocol::kNotConnected);
    EXPECT_EQ(p->Connect(), 0);
    EXPECT_TRUE(p->GetPort().IsOpen());
    EXPECT_EQ(p->GetPort().GetDevicePath(), m_gateway.devicePath());
    EXPECT_EQ(p->Disconnect(), 0);
    EXPECT_EQ(p->IsConnected(), 0);

    setPort(8);
    ASSERT_TRUE(SerialPortMap::setDevicePath(8, QStringLiteral("/nonexistent/tty")));
    auto other = prepared();
    EXPECT_EQ(other->Connect(), CGatewayProtocol::kConnectFailed);
    EXPECT_EQ(other->IsConnected(), 0);
    // Every request on a closed port fails at once, without repetition.
    int value = 0;
    EXPECT_EQ(other->ReadInteger(1, 12, &value), CSerialPort::kWriteFailed);
    EXPECT_EQ(m_gateway.requestCount(), 0u);
}

TEST_F(GatewayProtocolTest, ConnectedMeansAnswersAndAReadyDevice)
{
    m_gateway.setStatus(1, false);
    auto p = connected();
    // Open, but no status block said the device is ready.
    EXPECT_EQ(p->IsConnected(), 2);

    uint16_t block[3] = {};
    ASSERT_EQ(p->ReadBlock(1, 900, block, 3), 0);
    EXPECT_EQ(block[0], 0x0000);
    EXPECT_EQ(p->IsConnected(), 2);

    m_gateway.setStatus(1, true, 0x0120);
    ASSERT_EQ(p->ReadBlock(1, 900, block, 3), 0);
    EXPECT_EQ(block[0], 0x8120);
    EXPECT_EQ(p->IsConnected(), 1);

    // A block that does not start at the status word says nothing about it.
    m_gateway.setStatus(1, false);
    ASSERT_EQ(p->ReadBlock(1, 901, block, 2), 0);
    EXPECT_EQ(p->IsConnected(), 1);

    // Answers too old.
    p->SetAnswerTime(std::time(nullptr) - 31);
    EXPECT_EQ(p->IsConnected(), 2);
    EXPECT_EQ(p->Disconnect(), 0);
    EXPECT_EQ(p->IsConnected(), 0);
}

TEST_F(GatewayProtocolTest, ReadsAndWritesWords)
{
    m_gateway.setWord(1, 12, 4711);
    auto p = connected();
    int value = 0x7FFF0000;
    ASSERT_EQ(p->ReadInteger(1, 12, &value), 0);
    EXPECT_EQ(value & 0xFFFF, 4711);
    EXPECT_EQ(value & 0xFFFF0000, 0x7FFF0000);

    ASSERT_EQ(p->WriteInteger(2, 501, 65535, 0), 0);
    EXPECT_EQ(m_gateway.word(2, 501), 65535);
    ASSERT_EQ(p->WriteInteger(2, 502, -2, 0), 0);
    EXPECT_EQ(m_gateway.word(2, 502), 65534);

    const auto requests = m_gateway.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], line("R1012+00001"));
    EXPECT_EQ(requests[1], line("W2501+65535"));
    EXPECT_EQ(requests[2], line("W2502+65534"));
}

TEST_F(GatewayProtocolTest, AnIdBeyondTheDevicesWordsIsRefusedUnsent)
{
    // Device 1, id 1000 would be address 2000: the first word of device 2.
    m_gateway.setWord(2, 0, 4711);
    auto p = connected(fastPlant("WriteReply=3\r\n"));
    using Call = std::function<int(CGatewayProtocol&)>;
    const struct Case {
        const char* name;
        Call call;
    } cases[] = {
        {"read 1000", [](CGatewayProtocol& g) { int v = 0; return g.ReadInteger(1, 1000, &v); }},
        {"read -1", [](CGatewayProtocol& g) { int v = 0; return g.ReadInteger(2, -1, &v); }},
        {"write 1000", [](CGatewayProtocol& g) { return g.WriteInteger(1, 1000, 5, 0); }},
        {"block from 1000", [](CGatewayProtocol& g) { uint16_t w[3] = {}; return g.ReadBlock(1, 1000, w, 3); }},
        {"event memory 1000", [](CGatewayProtocol& g) { EventRecordTable t(4); return g.ReadEventMemory(1, 1000, &t, 4); }},
        {"event reset 1000", [](CGatewayProtocol& g) { return g.ResetEventMemory(1, 1000); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(*p), CKivProtocolASCII::kNotAddressable) << c.name;
    EXPECT_EQ(m_gateway.requestCount(), 0u);
    EXPECT_EQ(m_gateway.word(2, 0), 4711);

    // The last word of a device is still reached.
    m_gateway.setWord(1, 999, 12);
    int value = 0;
    ASSERT_EQ(p->ReadInteger(1, 999, &value), 0);
    EXPECT_EQ(value, 12);
    ASSERT_EQ(m_gateway.requestCount(), 1u);
    EXPECT_EQ(m_gateway.requests()[0], line("R1999+00001"));
}

TEST_F(GatewayProtocolTest, WithEchoCheckAWriteAnsweredWithAnotherValueFailsAtOnce)
{
    for (int echo : {1, 0}) {
        auto p = connected(fastPlant("WriteReply=5\r\n"), echo);
        m_gateway.clearRequests();
        m_gateway.injectFault(Fault::WrongEcho, 1, 17);
        EXPECT_EQ(p->WriteInteger(1, 501, 18, 0), echo ? CProtocol::kEchoMismatch : 0);
        EXPECT_EQ(m_gateway.requestCount(), 1u);
    }
}

TEST_F(GatewayProtocolTest, ErrorAnswersAreFailuresAndRepeatedByWriteReply)
{
    struct Case {
        char code;
        int result;
    } cases[] = {{'1', -5}, {'2', 170}, {'3', -7}, {'4', 5}, {'5', -9}, {'7', -1}};
    auto p = connected(fastPlant("WriteReply=2\r\n"));
    for (const Case& c : cases) {
        m_gateway.clearRequests();
        m_gateway.setErrorAnswer(1, 20, c.code);
        int value = 0;
        EXPECT_EQ(p->ReadInteger(1, 20, &value), c.result) << c.code;
        EXPECT_EQ(m_gateway.requestCount(), 3u) << c.code;
    }
    m_gateway.clearErrorAnswer(1, 20);

    // One error answer, then the value.
    m_gateway.clearRequests();
    m_gateway.setWord(1, 20, 99);
    m_gateway.injectFault(Fault::ErrorAnswer, 1, '2');
    int value = 0;
    EXPECT_EQ(p->ReadInteger(1, 20, &value), 0);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(m_gateway.requestCount(), 2u);

    // A device the gateway does not reach.
    m_gateway.clearRequests();
    EXPECT_EQ(p->ReadInteger(5, 20, &value), 170);
}

TEST_F(GatewayProtocolTest, DamagedAnswersAreRepeatedAndOtherwiseReported)
{
    struct Case {
        Fault fault;
        int param;
        int result;
    } cases[] = {
        {Fault::BadChecksum, 0, -25},
        {Fault::NoSemicolon, 0, -23},
        {Fault::Silence, 0, 232},
    };
    m_gateway.setWord(1, 30, 5);
    for (const Case& c : cases) {
        for (int retries : {0, 1}) {
            // Room for the rest of a damaged answer to arrive before the driver asks again, and
            // for the answer itself on a loaded machine.
            auto p = connected(fastPlant("WriteReply=" + QByteArray::number(retries)
                                         + "\r\nTimeoutReadError=500\r\nTimeoutRead=1000\r\n"));
            m_gateway.clearRequests();
            m_gateway.injectFault(c.fault, 1, c.param);
            int value = 0;
            EXPECT_EQ(p->ReadInteger(1, 30, &value), retries ? 0 : c.result) << int(c.fault);
            EXPECT_EQ(m_gateway.requestCount(), size_t(retries + 1)) << int(c.fault);
            if (retries) {
                EXPECT_EQ(value, 5);
            }
        }
    }
}

TEST_F(GatewayProtocolTest, ABlockAnswerIsCheckedWordByWord)
{
    for (int i = 0; i < 5; ++i)
        m_gateway.setWord(2, 901 + i, static_cast<uint16_t>(100 + i));
    // No silence is injected here: a time-out that a crowded machine runs into between two
    // answer lines would let the late lines of one request answer the next, as on a real line.
    // After a damaged line the driver waits TimeoutReadError before it purges and asks again,
    // so the rest of the damaged answer is gone by then: a loaded machine needs more than 1 ms.
    auto p = connected(fastPlant("WriteReply=1\r\nTimeoutRead=10000\r\nTimeoutReadError=500\r\n"));

    uint16_t words[5] = {};
    ASSERT_EQ(p->ReadBlock(2, 901, words, 5), 0);
    EXPECT_EQ(words[4], 104);
    EXPECT_EQ(m_gateway.requests().back(), line("R2901+00005"));

    // Lines numbered wrongly: the whole block again.
    m_gateway.clearRequests();
    m_gateway.injectFault(Fault::WrongIndex, 1, 1);
    std::fill(std::begin(words), std::end(words), 0);
    ASSERT_EQ(p->ReadBlock(2, 901, words, 5), 0);
    EXPECT_EQ(m_gateway.requestCount(), 2u);
    EXPECT_EQ(words[0], 100);

    // Twice: the caller's words stay as they were.
    m_gateway.clearRequests();
    m_gateway.injectFault(Fault::WrongIndex, 2, 1);
    std::fill(std::begin(words), std::end(words), 7);
    EXPECT_EQ(p->ReadBlock(2, 901, words, 5), -23);
    EXPECT_EQ(words[0], 7);

    // Answers that come in pieces.
    m_gateway.injectFault(Fault::Split, 1);
    ASSERT_EQ(p->ReadBlock(2, 901, words, 5), 0);
    EXPECT_EQ(words[3], 103);
}

TEST_F(GatewayProtocolTest, AStatusBlockOfAnotherDeviceIsReadAgain)
{
    m_gateway.setStatus(2, true, 0x0010);
    auto p = connected(fastPlant("WriteReply=3\r\n", "[Config]\r\nVisValuesStartID=900\r\n"));
    m_gateway.injectFault(Fault::OtherDevice, 1);
    uint16_t words[4] = {};
    ASSERT_EQ(p->ReadBlock(2, 900, words, 4), 0);
    EXPECT_EQ(m_gateway.requestCount(), 2u);
    EXPECT_EQ(words[0], 0x8011);
    EXPECT_EQ(p->IsConnected(), 1);

    // The plant's first status word decides which word is checked.
    p.reset();
    auto q = connected(fastPlant("WriteReply=3\r\n", "[Config]\r\nVisValuesStartID=902\r\n"));
    m_gateway.clearRequests();
    m_gateway.setWord(2, 902, 0x8005); // names device 6
    EXPECT_EQ(q->ReadBlock(2, 900, words, 4), CProtocol::kBlockFromOtherDevice);
    EXPECT_EQ(m_gateway.requestCount(), 4u);
}

TEST_F(GatewayProtocolTest, NoAnswerUsesEveryWaitBeforeGivingUp)
{
    WatchedPort* port = nullptr;
    auto p = connected("[HB7]\r\nWriteReply=0\r\nTimeoutRead=40\r\nReadReply=3\r\nTimeoutReadNoAnswer=25\r\n"
                       "TimeoutReadError=1\r\n",
                       0, &port);
    m_gateway.injectFault(Fault::Silence, 1);
    const auto started = std::chrono::steady_clock::now();
    int value = 0;
    EXPECT_EQ(p->ReadInteger(1, 12, &value), 232);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3 * 40 + 2 * 25));
    EXPECT_EQ(port->timeouts(), (std::vector<int>{40, 40, 40}));

    // ReadReply 0 waits once, as 1 does.
    p.reset();
    auto q = connected("[HB7]\r\nWriteReply=0\r\nTimeoutRead=40\r\nReadReply=0\r\n", 0, &port);
    m_gateway.injectFault(Fault::Silence, 1);
    EXPECT_EQ(q->ReadInteger(1, 12, &value), 232);
    EXPECT_EQ(port->timeouts(), (std::vector<int>{40}));

    // A line that answers slowly uses the waits it needs.
    q.reset();
    auto r = connected("[HB7]\r\nWriteReply=0\r\nTimeoutRead=5\r\nReadReply=1000\r\n", 0, &port);
    m_gateway.setAnswerDelay(60);
    m_gateway.setWord(1, 12, 12);
    EXPECT_EQ(r->ReadInteger(1, 12, &value), 0);
    EXPECT_EQ(value, 12);
    EXPECT_GT(port->timeouts().size(), 2u);
}

TEST_F(GatewayProtocolTest, InputThatCameBeforeTheRequestIsDropped)
{
    m_gateway.setWord(1, 12, 3);
    auto p = connected();
    m_gateway.sendRaw(sim::KivGatewaySimulator::valueLine(0, 999));
    ASSERT_TRUE(WaitUntil([&] { return p->GetPort().GetBufferedCount() > 0; }));
    int value = 0;
    ASSERT_EQ(p->ReadInteger(1, 12, &value), 0);
    EXPECT_EQ(value, 3);
}

TEST_F(GatewayProtocolTest, TextsGoWordByWordAndLanguageTextsPieceByPiece)
{
    auto p = connected();
    // "Öl" in the device's character set, low byte first.
    ASSERT_EQ(p->WriteString(1, 600, "\xd6l\xfc", 4, 1), 0);
    EXPECT_EQ(m_gateway.word(1, 600), uint16_t('l' << 8 | 0xD6));
    EXPECT_EQ(m_gateway.word(1, 601), uint16_t(0xF5));

    char text[5] = {};
    ASSERT_EQ(p->ReadString(1, 600, std::span<char>(text, 4), 4, 1), 0);
    EXPECT_EQ(QByteArray(text), QByteArray("\xd6l\xfc"));

    ASSERT_EQ(p->WriteLanguageText(2, 10, "Pumpe \xe4us", 12, 1), 0);
    EXPECT_EQ(m_gateway.textPiece(2, 40), QByteArray("Pump"));
    EXPECT_EQ(m_gateway.textPiece(2, 41), QByteArray("e \xe1u"));
    EXPECT_EQ(m_gateway.textPiece(2, 42), QByteArray("s\0\0\0", 4));
    EXPECT_EQ(m_gateway.requests()[4], line("T0040Pump 2"));
}

TEST_F(GatewayProtocolTest, TheEventMemoryComesAsLinesUntilEnd)
{
    using Event = sim::KivGatewaySimulator::Event;
    m_gateway.setEventMemoryId(2, 300);
    m_gateway.setEvents(2, {
                               Event{'A', {5, 23, 3, 15, 10, 30, 45}},
                               Event{'C', {6, 23, 3, 15, 11, 0, 0, 0x01, 0x2C}},
                               Event{'E', {7, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}},
                               Event{'D', {0, 23, 3, 15, 12, 0, 0, 0, 1, 0, 2}},
                           });
    auto p = connected(fastPlant("WriteReply=2\r\n"));
    // The first transfer lacks a line: it is read again.
    m_gateway.injectFault(Fault::DropEvent, 1, 2);
    EventRecordTable table(4);
    ASSERT_EQ(p->ReadEventMemory(2, 300, &table, 4), 0);
    EXPECT_EQ(m_gateway.requestCount(), 2u);
    EXPECT_EQ(m_gateway.requests()[0], line("W2300+00001"));
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetAt(0)->type, EventRecord::Normal);
    EXPECT_EQ(table.GetAt(1)->type, EventRecord::Maximum);
    EXPECT_EQ(table.GetAt(1)->values[0], 300);
    EXPECT_EQ(table.GetAt(2)->type, EventRecord::TurnOff);
    EXPECT_EQ(table.GetAt(2)->values[6], 7);

    ASSERT_EQ(p->ResetEventMemory(2, 300), 0);
    EXPECT_EQ(m_gateway.eventCount(2), 0u);
}

TEST_F(GatewayProtocolTest, TheExtendedLinesForSingleReadsAndWrites)
{
    m_gateway.setWord(1, 0x384, 0x1234);
    auto p = connected(fastPlant("ExtStandardProtocol=1\r\n"));
    EXPECT_EQ(ProtocolSettings::ProtocolVariant(), 1);
    int value = 0;
    ASSERT_EQ(p->ReadInteger(1, 0x384, &value), 0);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(p->WriteInteger(1, 0x1F5, 0xBEEF, 0), 0);
    EXPECT_EQ(m_gateway.word(1, 0x1F5), 0xBEEF);
    // Blocks keep the standard line.
    uint16_t words[1] = {};
    ASSERT_EQ(p->ReadBlock(1, 0x100, words, 1), 0);
    const auto requests = m_gateway.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], line("r0384000101"));
    EXPECT_EQ(requests[1], line("w01F5BEEF01"));
    EXPECT_EQ(requests[2], line("R1256+00001"));
}

TEST_F(GatewayProtocolTest, DeletingAConnectedObjectFreesThePort)
{
    auto p = connected();
    p.reset();
    CSerialPort port;
    EXPECT_NE(port.Open(kGatewayPort, SerialLineSettings()), 0);
}

} // namespace
