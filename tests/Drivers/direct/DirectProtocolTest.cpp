/*
 * Tests for CDirectProtocol at two levels. DirectFrameTest calls frame building and answer
 * evaluation directly, with no port and no current protocol settings. DirectProtocolTest uses the
 * VostrelFixture, where a DirectSimulator (m_device) answers a connected protocol. There faults
 * queued before a call drive the repeats, timeouts, block checks and event transfers, and the
 * simulator's recorded requests show how many frames were sent. The helpers turn hex text into
 * bytes and build read requests and event frames.
 */
#include "DirectSettings.h"
#include "EventRecordTable.h"
#include "ProtocolSettings.h"
#include "ResourceSource.h"
#include "SerialPort.h"
#include "VostrelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nb;
using namespace nb::test;
using Fault = DirectSimulator::Fault;

namespace {

// Copies the bytes into the vector form that EvaluateBlock and GetEventFromAnswer take.
std::vector<uint8_t> bytes(const QByteArray& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// nReserved is the block flag. The frame cases below show that a block request goes out with
// device byte 0 and the word count as its value.
ProtocolRequest readRequest(int device, int id, bool block)
{
    ProtocolRequest r;
    r.nKind = ProtocolRequest::Read;
    r.nDeviceNr = device;
    r.nID = id;
    r.nReserved = block ? 1 : 0;
    return r;
}

// Normal events: the first frame with the letter, the event number and the date to the hour,
// the second with minute and second 0.
std::vector<QByteArray> events(int count)
{
    // Frames come in pairs, two per event. For i = 1 the first frame is 01 f0 41 29 15 06 0f 0a,
    // because byte 0 is overwritten with i and byte 3 is 40 + i. That byte 3 comes back as the
    // event number 41 checked in the tests below.
    std::vector<QByteArray> frames;
    for (int i = 1; i <= count; ++i) {
        QByteArray first = hex("00f041") + QByteArray(1, char(40 + i)) + hex("15060f0a");
        QByteArray second = hex("00f1000000000000");
        first[0] = char(i);
        second[0] = char(i);
        frames.push_back(first);
        frames.push_back(second);
    }
    return frames;
}

class DirectFrameTest : public ::testing::Test {
protected:
    // Clears any current protocol settings, so the frame cases run without one set by an earlier
    // test.
    void SetUp() override { ProtocolSettings::SetCurrent(nullptr); }
    CDirectProtocol m_protocol{0};
};

TEST_F(DirectFrameTest, RequestFramesAndCheckBytes)
{
    struct Case {
        ProtocolRequest request;
        int value;
        const char* frame;
    };
    ProtocolRequest write = readRequest(2, 0x1234, false);
    write.nKind = ProtocolRequest::Write;
    // Per simulator frame rules the write frame ee 02 12 34 be ef gets the check bytes EE^12^BE =
    // 42 and 02^34^EF = D9.
    const Case cases[] = {
        // A single read asks with value 0 whatever it is given.
        {readRequest(1, 900, false), 1, "ff0103840000"},
        {readRequest(1, 900, false), 7, "ff0103840000"},
        // A block read carries its count and goes to device byte 0.
        {readRequest(1, 900, true), 69, "ff0003840045"},
        {readRequest(3, 0x0102, true), 1, "ff0001020001"},
        {write, 0xBEEF, "ee021234beef"},
    };
    for (const Case& c : cases) {
        uint8_t message[8] = {};
        int length = 0;
        m_protocol.BuildMessage(c.request, c.value, message, &length);
        ASSERT_EQ(length, 8);
        // The expected frame is rebuilt through DirectSimulator::frame from the first six bytes,
        // so the protocol's two check bytes are compared against the simulator's XOR rule over all
        // eight bytes.
        const QByteArray expected = DirectSimulator::frame(uint8_t(hex(c.frame)[0]), uint8_t(hex(c.frame)[1]),
                                                           uint16_t((uint8_t(hex(c.frame)[2]) << 8) | uint8_t(hex(c.frame)[3])),
                                                           uint16_t((uint8_t(hex(c.frame)[4]) << 8) | uint8_t(hex(c.frame)[5])));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(message), 8).toHex(), expected.toHex()) << c.frame;
    }
    // The edge case by its bytes: FF 00 03 84 00 45, then FF^03^00 and 00^84^45 (FC C1).
    uint8_t message[8] = {};
    int length = 0;
    m_protocol.BuildMessage(readRequest(1, 900, true), 69, message, &length);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(message), 8).toHex(), QByteArray("ff0003840045fcc1").toLower());
}

TEST_F(DirectFrameTest, BlockAnswersAreCheckedBeforeTheWordsAreTaken)
{
    const ProtocolRequest request = readRequest(1, 900, true);
    // The header FF 00 03 84 00 03 asks for id 900 and three words. withWordCheck then appends the
    // XOR of the even-indexed bytes (45) and of the odd-indexed bytes (7f), which gives a 14-byte
    // answer.
    const QByteArray good = DirectSimulator::withWordCheck(hex("ff0003840003") + hex("1234abcd0001"));
    struct Case {
        const char* name;
        QByteArray answer;
        int result;
    };
    // Index size-2 is the even check byte; flipping bit 4 leaves the words intact but breaks the
    // check.
    QByteArray badCheck = good;
    badCheck[good.size() - 2] = char(badCheck[good.size() - 2] ^ 0x10);
    QByteArray badMark = good;
    badMark[0] = char(0xEE);
    const Case cases[] = {
        {"good", good, 0},
        {"wrong mark", badMark, CFrameProtocol::kWrongCommand},
        {"other id", DirectSimulator::withWordCheck(hex("ff0003850003") + hex("1234abcd0001")), CFrameProtocol::kWrongAnswer},
        {"check word", badCheck, CDirectProtocol::kWrongCheck},
        {"more words than asked", DirectSimulator::withWordCheck(hex("ff0003840004") + hex("1234abcd00010002")),
         CDirectProtocol::kWrongCheck},
        {"fewer words than asked", DirectSimulator::withWordCheck(hex("ff0003840002") + hex("1234abcd")),
         CDirectProtocol::kWrongCheck},
        {"no words", DirectSimulator::withWordCheck(hex("ff0003840000")), CDirectProtocol::kWrongCheck},
    };
    // The words are prefilled with 7, so a refused answer is seen to leave them unchanged.
    for (const Case& c : cases) {
        uint16_t words[3] = {7, 7, 7};
        std::vector<uint8_t> answer = bytes(c.answer);
        // The buffer ReadBlock gives: room for the three words asked for.
        answer.resize(std::max<size_t>(answer.size(), 8 + 2 * 3));
        EXPECT_EQ(m_protocol.EvaluateBlock(request, answer, words), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(words[0], 0x1234);
            EXPECT_EQ(words[1], 0xABCD);
            EXPECT_EQ(words[2], 0x0001);
        } else {
            EXPECT_EQ(words[0], 7) << c.name;
            EXPECT_EQ(words[2], 7) << c.name;
        }
    }
}

TEST_F(DirectFrameTest, EventAnswersAreCheckedStoredAndEndTheTransfer)
{
    ProtocolRequest request;
    request.nKind = ProtocolRequest::EventMemory;
    m_protocol.PrepareEventBuffers(1);
    const std::vector<QByteArray> frames = events(1);

    QByteArray damaged = DirectSimulator::eventAnswer(frames[0], frames[1]);
    // An event answer is two 8-byte frames plus two check bytes, 18 bytes in all, so index 17 is
    // the odd check byte.
    damaged[17] = char(damaged[17] ^ 1);
    int done = 0;
    EXPECT_EQ(m_protocol.GetEventFromAnswer(request, bytes(damaged), &done), CDirectProtocol::kWrongCheck);
    // Nothing of the damaged answer was kept.
    EXPECT_EQ(m_protocol.CheckEventBuffers(), CProtocol::kEventsIncomplete);

    EXPECT_EQ(m_protocol.GetEventFromAnswer(request, bytes(DirectSimulator::eventAnswer(frames[0], frames[1])), &done), 0);
    EXPECT_EQ(done, 0);
    // The end of the transfer is a frame of zeros with 0xF0 in byte 1. It is the only answer that
    // sets done to 1.
    QByteArray end(8, '\0');
    end[1] = char(0xF0);
    EXPECT_EQ(m_protocol.GetEventFromAnswer(request, bytes(DirectSimulator::eventAnswer(end, QByteArray())), &done), 0);
    EXPECT_EQ(done, 1);

    EventRecordTable table(4);
    ASSERT_EQ(m_protocol.CopyEvents(request, &table, 4), 0);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetAt(0)->number, 41);
}

class DirectProtocolTest : public VostrelFixture {};

TEST_F(DirectProtocolTest, NamesAndSettings)
{
    EXPECT_EQ(VostrelDriver().registryName, QStringLiteral("Direkt"));
    EXPECT_EQ(VostrelDriver().logName, QStringLiteral("Pelto"));
    EXPECT_EQ(LoadResString(VostrelDriver().logFailureString), QStringLiteral("Fehler beim Initialisieren des Log Systems !"));
    CDirectProtocol p(0);
    EXPECT_EQ(p.GetDescription(), QStringLiteral("Direkt"));

    CDirectSettings defaults(nullptr);
    EXPECT_EQ(defaults.GetWriteReply(), 5);
    EXPECT_EQ(defaults.GetTimeoutRead(), 200);
    EXPECT_EQ(defaults.GetReadReply(), 5);
    EXPECT_EQ(defaults.GetTimeoutReadNoAnswer(), 50);
    EXPECT_EQ(defaults.GetTimeoutReadError(), 0);
    EXPECT_EQ(defaults.GetTimeoutWrite(), 0);
    EXPECT_EQ(defaults.GetWriteDelay(), 150);
    EXPECT_EQ(defaults.GetSection(), QStringLiteral("Tamvel"));

    // ReadReply is absent from this plant and falls back to 5. The later reload shows that
    // TimeoutStatusNoResponse=12 survives a save that never set it. After AfterNew, RetryCount
    // reads 3, the same as the plant's WriteReply.
    const QString path = openPlant("[Tamvel]\r\nWriteReply=3\r\nTimeoutRead=77\r\nTimeoutStatusNoResponse=12\r\n");
    p.AfterNew();
    CDirectSettings* s = p.GetSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWriteReply(), 3);
    EXPECT_EQ(s->GetTimeoutRead(), 77);
    EXPECT_EQ(s->GetReadReply(), 5);
    EXPECT_EQ(ProtocolSettings::RetryCount(), 3);
    s->SetReadReply(9);
    s->SetTimeoutWrite(33);
    ASSERT_TRUE(s->Save());
    CDirectSettings again(s->GetConfig());
    again.Load();
    EXPECT_EQ(again.GetReadReply(), 9);
    EXPECT_EQ(again.GetTimeoutWrite(), 33);
    EXPECT_EQ(again.GetTimeoutStatusNoResponse(), 12);
    p.BeforeDelete();
    EXPECT_EQ(p.GetSettings(), nullptr);
    Q_UNUSED(path);
}

// The existing key keeps its place. Every other Tamvel value follows, including the defaults, and
// an RS232 section is created with the line defaults. WriteDelay is written under RS232 even
// though the options dialog edits it beside the Tamvel values.
TEST_F(DirectProtocolTest, SaveWritesTamvelAndRS232KeysInTheirPlaces)
{
    const QString plant = openPlant("[Tamvel]\r\nTimeoutStatusNoResponse=12\r\n");
    CDirectSettings s(m_module->GetConfig());
    s.Load();
    s.SetReadReply(2);
    s.SetTimeoutReadError(40);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(readFile(plant),
              QByteArray("[Tamvel]\r\nTimeoutStatusNoResponse=12\r\nRcNoAnswer=0\r\nRcNoAnswerWait=50\r\nWriteReply=5\r\n"
                         "TimeoutRead=200\r\nReadReply=2\r\nTimeoutReadNoAnswer=50\r\nTimeoutReadError=40\r\n"
                         "TimeoutWrite=0\r\n[RS232]\r\nBaud=9600\r\nParity=0\r\nDataBits=8\r\nStopBits=0\r\n"
                         "WriteDelay=150\r\n"));
}

// IsConnected gives 0 when disconnected, 1 once connected, and 2 once the last answer time is an
// hour old. Disconnect without a connection reports kNotConnected.
TEST_F(DirectProtocolTest, ConnectAndDisconnect)
{
    openPlant(fastPlant());
    CDirectProtocol p(0);
    p.AfterNew();
    EXPECT_EQ(p.IsConnected(), 0);
    EXPECT_EQ(p.Disconnect(), CDirectProtocol::kNotConnected);
    ASSERT_EQ(p.Connect(), 0);
    EXPECT_EQ(p.IsConnected(), 1);
    p.SetAnswerTime(std::time(nullptr) - 3600);
    EXPECT_EQ(p.IsConnected(), 2);
    EXPECT_EQ(p.Disconnect(), 0);
    EXPECT_EQ(p.IsConnected(), 0);

    // Port 9 is mapped to a path that does not exist and is named as the port in the registry, so
    // a second object's Connect fails and its reads return non-zero.
    ASSERT_TRUE(SerialPortMap::setDevicePath(9, QStringLiteral("/nonexistent/tty")));
    RegistryFolder::set(RegLayer::User, kVostrelKey, RegValue::fromDWord(QStringLiteral("Port"), 9));
    CDirectProtocol other(0);
    other.AfterNew();
    EXPECT_EQ(other.Connect(), CDirectProtocol::kConnectFailed);
    int value = 0;
    EXPECT_NE(other.ReadInteger(1, 5, &value), 0);
}

TEST_F(DirectProtocolTest, ReadsWritesAndTexts)
{
    m_device.setWord(900, 0x8123);
    auto p = connected();
    int value = 0;
    ASSERT_EQ(p->ReadInteger(1, 900, &value), 0);
    EXPECT_EQ(value, 0x8123);
    ASSERT_EQ(m_device.requests().size(), 1u);
    // The request for word 900 goes to device 1 with id 03 84 and value 0, as in the frame cases
    // above.
    EXPECT_EQ(m_device.requests()[0].left(6).toHex(), QByteArray("ff0103840000"));

    ASSERT_EQ(p->WriteInteger(1, 120, 40000, 0), 0);
    EXPECT_EQ(m_device.word(120), 40000);

    ASSERT_EQ(p->WriteLanguageText(1, 3, "Hallo Welt", 10, 0), 0);
}

TEST_F(DirectProtocolTest, FailedAnswersAreRepeatedByWriteReply)
{
    m_device.setWord(5, 99);
    // With WriteReply=2 a read sends at most three requests: one plus two repeats. In the cases
    // below, one bad check costs one repeat, and OtherId then Silence succeeds on the third
    // request. Three failures end with the last failure's code.
    auto p = connected(fastPlant("WriteReply=2\r\n"));
    struct Case {
        std::vector<Fault> faults;
        int result;
        size_t requests;
    };
    const Case cases[] = {
        {{Fault::BadCheck}, 0, 2},
        {{Fault::OtherId, Fault::Silence}, 0, 3},
        {{Fault::BadCheck, Fault::BadCheck, Fault::BadCheck}, CFrameProtocol::kWrongAnswer, 3},
        {{Fault::Silence, Fault::Silence, Fault::Silence}, CSerialPort::kTimeout, 3},
        // An answer that trickles in byte by byte is still one answer.
        {{Fault::Slow}, 0, 1},
    };
    for (const Case& c : cases) {
        m_device.clearRequests();
        for (Fault f : c.faults)
            m_device.queueFault(f);
        int value = 0;
        EXPECT_EQ(p->ReadInteger(1, 5, &value), c.result);
        EXPECT_EQ(m_device.requests().size(), c.requests);
        if (c.result == 0) {
            EXPECT_EQ(value, 99);
        }
    }
}

TEST_F(DirectProtocolTest, NoAnswerWaitsReadReplyTimesBeforeGivingUp)
{
    // WriteReply=0 allows no repeat, so the time spent comes from ReadReply waits on the single
    // request. The 140 ms bound is three 50 ms waits less some slack.
    auto p = connected(fastPlant("WriteReply=0\r\nReadReply=3\r\nTimeoutRead=50\r\n"));
    m_device.queueFault(Fault::Silence);
    int value = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p->ReadInteger(1, 5, &value), CSerialPort::kTimeout);
    // Three waits of 50 ms, not one.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(DirectProtocolTest, BlockReadIsOneRequestAndNotRepeated)
{
    // Words 900 to 968 hold 0x100 to 0x144. The single request FF 00 03 84 00 45 asks for 69
    // words, and 0x45 = 69.
    for (int i = 0; i < 69; ++i)
        m_device.setWord(900 + i, uint16_t(0x100 + i));
    auto p = connected(fastPlant("WriteReply=3\r\n"));
    std::vector<uint16_t> words(69);
    ASSERT_EQ(p->ReadBlock(1, 900, words, 69), 0);
    for (int i = 0; i < 69; ++i)
        EXPECT_EQ(words[size_t(i)], 0x100 + i);
    ASSERT_EQ(m_device.requests().size(), 1u);
    EXPECT_EQ(m_device.requests()[0].toHex(), QByteArray("ff0003840045fcc1"));

    struct Case {
        Fault fault;
        int result;
    };
    // WriteReply=3 is set, yet every failure below is expected after exactly one request, so block
    // reads are never repeated. The simulator's MoreWords gives 6 words and FewerWords gives
    // max(5-2, 0) = 3.
    const Case cases[] = {
        {Fault::BadCheck, CDirectProtocol::kWrongCheck},
        {Fault::OtherId, CFrameProtocol::kWrongAnswer},
        {Fault::MoreWords, CSerialPort::kReadFailed},
        // Three of five words: refused like a block with too many, the other two not left stale.
        {Fault::FewerWords, CSerialPort::kReadFailed},
        {Fault::Silence, CSerialPort::kTimeout},
    };
    for (const Case& c : cases) {
        m_device.clearRequests();
        m_device.queueFault(c.fault);
        std::vector<uint16_t> target(5, 7);
        EXPECT_EQ(p->ReadBlock(1, 900, target, 5), c.result) << int(c.fault);
        EXPECT_EQ(m_device.requests().size(), 1u);
        EXPECT_EQ(target, std::vector<uint16_t>(5, 7)) << int(c.fault);
    }
    // Input left over from a failed block goes before the next request.
    std::vector<uint16_t> target(2);
    // Word 902 holds 0x102. Reading it correctly after the failed blocks shows that their stray
    // input did not shift this answer.
    ASSERT_EQ(p->ReadBlock(1, 901, target, 2), 0);
    EXPECT_EQ(target[1], 0x102);
}

TEST_F(DirectProtocolTest, EventMemoryWithAndWithoutAcknowledgement)
{
    // Answers only event requests with id 300 and value 1. The simulator sends the three events as
    // two-frame answers followed by the end answer.
    m_device.setEventId(300);
    m_device.setEventFrames(events(3));
    auto p = connected();
    for (bool ack : {false, true}) {
        // EventAck makes the simulator send an echo frame before the events; both runs must give
        // the same three events.
        if (ack)
            m_device.queueFault(Fault::EventAck);
        EventRecordTable table(10);
        ASSERT_EQ(p->ReadEventMemory(1, 300, &table, 3), 0) << ack;
        ASSERT_EQ(table.GetCount(), 3);
        EXPECT_EQ(table.GetAt(0)->number, 41);
        EXPECT_EQ(table.GetAt(2)->number, 43);
    }
    // A damaged answer fails the attempt; the request loop asks again.
    m_device.clearRequests();
    // BadCheck flips the last byte of everything sent, which is the end answer's check byte, so
    // the first attempt fails and a second request succeeds.
    m_device.queueFault(Fault::BadCheck);
    {
        EventRecordTable table(10);
        ASSERT_EQ(p->ReadEventMemory(1, 300, &table, 3), 0);
        EXPECT_EQ(table.GetCount(), 3);
        EXPECT_EQ(m_device.requests().size(), 2u);
    }
    // Fewer events than asked for: the transfer is incomplete.
    EventRecordTable table(10);
    // Only three events exist, so asking for four ends as incomplete.
    EXPECT_EQ(p->ReadEventMemory(1, 300, &table, 4), CProtocol::kEventsIncomplete);
}

TEST_F(DirectProtocolTest, DeletingAConnectedObjectFreesThePort)
{
    auto p = connected();
    p.reset();
    CSerialPort port;
    // A second port object can open the same device only if deleting the connected protocol closed
    // its port; a non-zero result is expected here.
    EXPECT_NE(port.Open(kDirectPort, SerialLineSettings()), 0);
}

} // namespace
