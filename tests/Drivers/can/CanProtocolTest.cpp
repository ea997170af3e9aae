// Both CAN drivers against simulated devices on a virtual bus: the same protocol over the VCI2
// and the VCI3 layer.
#include "CanDriverTestSupport.h"
#include "EventRecordTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>

using namespace nb;
using namespace nb::test;

namespace {

template <typename Driver>
using CanProtocolTest = CanDriverFixture<Driver>;
TYPED_TEST_SUITE(CanProtocolTest, CanDrivers, CanDriverNames);

TYPED_TEST(CanProtocolTest, ConnectionStates)
{
    auto& p = this->prepared();
    EXPECT_EQ(p.IsConnected(), 0);
    EXPECT_EQ(p.Disconnect(), CCanBusProtocol::kErrorNotConnected);
    const int boards = TypeParam::openBoards();

    ASSERT_EQ(p.Connect(), 0);
    ASSERT_TRUE(this->m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    EXPECT_EQ(p.IsConnected(), 1);
    EXPECT_EQ(TypeParam::openBoards(), boards + 1);
    // A second Connect leaves the board alone.
    EXPECT_EQ(p.Connect(), CCanBusProtocol::kErrorConnected);
    EXPECT_EQ(TypeParam::openBoards(), boards + 1);
    EXPECT_EQ(p.IsConnected(), 1);

    // Nothing heard for longer than TimeoutStatusNoResponse: connected, not answering; any
    // frame of the bus refreshes it, a broadcast as well as an answer.
    p.SetAnswerTime(std::time(nullptr) - 1000);
    EXPECT_EQ(p.IsConnected(), 2);
    this->m_devices.broadcastStatus(3);
    EXPECT_TRUE(WaitUntil([&] { return p.IsConnected() == 1; }));

    EXPECT_EQ(p.Disconnect(), 0);
    EXPECT_EQ(p.IsConnected(), 0);
    EXPECT_EQ(TypeParam::openBoards(), boards);
    // The channel has left the bus: its thread has ended.
    EXPECT_EQ(this->m_hub.clientCount(QStringLiteral("can0")), 1);
    EXPECT_EQ(p.Disconnect(), CCanBusProtocol::kErrorNotConnected);

    // And connects again.
    ASSERT_EQ(p.Connect(), 0);
    ASSERT_TRUE(this->m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    this->sync();
}

TYPED_TEST(CanProtocolTest, ReadsAndWritesSingleWords)
{
    this->m_devices.setWord(2, 501, 0xBEEF);
    auto& p = this->connect();

    int value = 0x7FFF0000;
    ASSERT_EQ(p.ReadInteger(2, 501, &value), 0);
    EXPECT_EQ(value & 0xFFFF, 0xBEEF);

    EXPECT_EQ(p.WriteInteger(2, 502, 0x1234, 0), 0);
    EXPECT_EQ(this->m_devices.word(2, 502), 0x1234);

    // The frames on the bus: a read carries 0 where the frame class puts a value.
    const auto reads = this->requestsOf(0xFF);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].device, 2);
    EXPECT_EQ(reads[0].id, 501);
    EXPECT_EQ(reads[0].value, 0);

    // A device that stores something else: the echo check fails at once, without a retry.
    this->m_devices.setWriteOverride(2, 503, 99);
    this->m_devices.clearRequests();
    EXPECT_EQ(p.WriteInteger(2, 503, 100, 0), CProtocol::kEchoMismatch);
    EXPECT_EQ(this->requestsOf(0xEE).size(), 1u);
    EXPECT_EQ(p.ResetEventMemory(2, 2000), 0);
}

TYPED_TEST(CanProtocolTest, WritesWithoutEchoCheckTakeTheAnswer)
{
    this->m_devices.setWriteOverride(2, 503, 99);
    auto& p = this->connect(0);
    EXPECT_EQ(p.WriteInteger(2, 503, 100, 0), 0);
    EXPECT_EQ(this->m_devices.word(2, 503), 99);
}

TYPED_TEST(CanProtocolTest, AnswersTheDriverMustNotTakeAreRetried)
{
    struct Case {
        const char* what;
        CanDeviceSimulator::Fault fault;
    } cases[] = {
        {"check bytes spoilt", CanDeviceSimulator::Fault::WrongCheck},
        {"answer for another id", CanDeviceSimulator::Fault::WrongId},
        {"seven bytes", CanDeviceSimulator::Fault::ShortFrame},
        {"identifier 831", CanDeviceSimulator::Fault::OutOfRangeId},
    };
    this->m_devices.setWord(2, 10, 4711);
    // A refused answer costs one TimeoutRead before the request goes out again.
    this->writePlant(500, 1);
    auto& p = this->connect();
    for (const Case& c : cases) {
        this->m_devices.clearRequests();
        this->m_devices.setFault(2, c.fault, 1);
        int value = 0;
        EXPECT_EQ(p.ReadInteger(2, 10, &value), 0) << c.what;
        EXPECT_EQ(value, 4711) << c.what;
        EXPECT_EQ(this->requestsOf(0xFF).size(), 2u) << c.what;
    }
    EXPECT_GT(p.GetShortFrames(), 0u);
}

TYPED_TEST(CanProtocolTest, ANeverAnsweringDeviceTimesOutAfterEveryAttempt)
{
    for (int retries : {0, 2}) {
        this->writePlant(this->kShortTimeout, retries);
        auto& p = this->connect();
        this->m_devices.clearRequests();
        this->m_devices.setFault(2, CanDeviceSimulator::Fault::Silent);
        int value = 17;
        EXPECT_EQ(p.ReadInteger(2, 10, &value), CCanBusProtocol::kErrorNoAnswer) << retries;
        EXPECT_EQ(value, 17);
        EXPECT_EQ(this->requestsOf(0xFF).size(), static_cast<size_t>(retries + 1));
        // A device nobody is: the same.
        EXPECT_EQ(p.WriteInteger(9, 10, 1, 0), CCanBusProtocol::kErrorNoAnswer);
        this->m_devices.setFault(2, CanDeviceSimulator::Fault::None);
    }
}

TYPED_TEST(CanProtocolTest, DisconnectEndsARequestUnderWay)
{
    // Six attempts of a second each, were the request left alone.
    this->writePlant(1000, 5);
    auto& p = this->connect();
    this->m_devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    int result = 0;
    std::thread request([&] {
        int value = 0;
        result = p.ReadInteger(2, 10, &value);
    });
    ASSERT_TRUE(WaitUntil([&] { return !this->requestsOf(0xFF).empty(); }));
    EXPECT_EQ(p.Disconnect(), 0);
    request.join();
    // The attempt under way ran out; the next one found no board.
    EXPECT_EQ(result, CCanBusProtocol::kErrorSend);
    EXPECT_EQ(this->requestsOf(0xFF).size(), 1u);
}

TYPED_TEST(CanProtocolTest, AnswersComeFromAnyIdentifierOfTheDevices)
{
    // Device 5 answers with 829, the last but one identifier of the range.
    this->m_devices.setWord(5, 7, 0x0829);
    auto& p = this->connect();
    int value = 0;
    EXPECT_EQ(p.ReadInteger(5, 7, &value), 0);
    EXPECT_EQ(value, 0x0829);
}

TYPED_TEST(CanProtocolTest, StatusBlockComesFromTheBroadcasts)
{
    auto& p = this->connect();
    for (int i = 0; i < 69; ++i)
        this->m_devices.setStatusWord(2, i, static_cast<uint16_t>(0x100 + i));
    this->m_devices.setStatusWord(2, 6, 0x0100);
    this->m_devices.setStatusWord(2, 7, 0x0200);
    this->m_devices.setStatusWord(2, 8, 0x0300);
    this->m_devices.broadcastStatus(2);
    // Device 3's identifier is not mapped: its broadcasts are dropped.
    this->m_devices.broadcastStatus(3);
    this->sync();

    const std::vector<uint16_t> stored = p.GetStatusWords(2);
    ASSERT_EQ(stored.size(), 69u);
    EXPECT_EQ(stored[6], 0x0100);
    EXPECT_EQ(stored[7], 0x0200);
    EXPECT_EQ(stored[8], 0x0300);
    EXPECT_TRUE(p.GetStatusWords(3).empty());
    // Words beyond the block are dropped.
    this->m_devices.setStatusWord(5, 68, 0x6868);
    this->m_devices.setStatusWord(5, 69, 0x6969);
    this->m_devices.broadcastStatus(5);
    this->sync(5);
    ASSERT_EQ(p.GetStatusWords(5).size(), 69u);
    EXPECT_EQ(p.GetStatusWords(5)[68], 0x6868);

    this->m_devices.clearRequests();
    std::vector<uint16_t> words(70, 0xAAAA);
    EXPECT_EQ(p.ReadBlock(2, 900, words, 69), 0);
    // No frame went out; the block starts at BufferOffset 1.
    EXPECT_TRUE(this->m_devices.requests().empty());
    EXPECT_EQ(words[0], 0xAAAA);
    for (int i = 0; i < 69; ++i)
        EXPECT_EQ(words[static_cast<size_t>(i) + 1], stored[static_cast<size_t>(i)]) << i;

    // A caller's buffer of exactly the count words: the last word has no room and stays out.
    std::vector<uint16_t> exact(69, 0);
    EXPECT_EQ(p.ReadBlock(2, 900, exact, 69), 0);
    EXPECT_EQ(exact[68], stored[67]);
    // From the middle of the block: only what the buffer holds.
    std::vector<uint16_t> tail(10, 0xAAAA);
    EXPECT_EQ(p.ReadBlock(2, 960, tail, 10), 0);
    EXPECT_EQ(tail[1], stored[60]);
    EXPECT_EQ(tail[9], stored[68]);
    // A device nothing came from yet reads as zeros.
    std::vector<uint16_t> none(5, 0xAAAA);
    EXPECT_EQ(p.ReadBlock(5, 900, none, 4), 0);
    EXPECT_EQ(none, (std::vector<uint16_t>{0xAAAA, 0, 0, 0, 0}));
}

TYPED_TEST(CanProtocolTest, BlocksBelowTheStatusBlockAreReadWordByWord)
{
    this->m_devices.setWord(2, 100, 1);
    this->m_devices.setWord(2, 101, 2);
    this->m_devices.setWord(2, 102, 3);
    auto& p = this->connect();
    this->m_devices.clearRequests();
    std::vector<uint16_t> words(3, 0);
    EXPECT_EQ(p.ReadBlock(2, 100, words, 3), 0);
    EXPECT_EQ(words, (std::vector<uint16_t>{1, 2, 3}));
    const auto reads = this->requestsOf(0xFF);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[2].id, 102);
}

TYPED_TEST(CanProtocolTest, AnotherBlockLengthTakesEffectOnTheNextConnect)
{
    auto& p = this->connect();
    this->m_devices.setStatusWord(2, 68, 0x6868);
    this->m_devices.broadcastStatus(2);
    this->sync();
    ASSERT_EQ(p.GetStatusWords(2).size(), 69u);

    ASSERT_EQ(p.Disconnect(), 0);
    this->writePlant(this->kPatientTimeout, 1, "[Config]\r\nVisValuesCount=80\r\n");
    ASSERT_EQ(p.Connect(), 0);
    ASSERT_TRUE(this->m_hub.waitForClients(QStringLiteral("can0"), 2, 5000));
    // The buffers survived the disconnect and grew with the block.
    const std::vector<uint16_t> grown = p.GetStatusWords(2);
    ASSERT_EQ(grown.size(), 80u);
    EXPECT_EQ(grown[68], 0x6868);
    std::vector<uint16_t> words(81, 0xAAAA);
    EXPECT_EQ(p.ReadBlock(2, 900, words, 80), 0);
    EXPECT_EQ(words[69], 0x6868);
    EXPECT_EQ(words[80], 0);
}

TYPED_TEST(CanProtocolTest, TextsAndLanguageTexts)
{
    auto& p = this->connect();
    // "Öl ß" goes out in the device's character set, two characters a word, low byte first.
    EXPECT_EQ(p.WriteString(2, 600, "\xD6l \xDF", 4, 1), 0);
    EXPECT_EQ(this->m_devices.word(2, 600), 0x6CD6);
    EXPECT_EQ(this->m_devices.word(2, 601), 0xE220);

    this->m_devices.setWord(2, 700, 0xE1F5); // device: "\xF5\xE1" -> "üä"
    this->m_devices.setWord(2, 701, 0x0067);
    char text[5] = {};
    EXPECT_EQ(p.ReadString(2, 700, std::span<char>(text, 4), 4, 1), 0);
    EXPECT_EQ(QByteArray(text), QByteArray("\xFC\xE4g"));

    EXPECT_EQ(p.WriteLanguageText(2, 12, "St\xF6rung Pumpe 1", 16, 1), 0);
    // Fifteen characters: the last piece ends with the terminator.
    EXPECT_EQ(this->m_devices.languageText(2, 12), QByteArray("St\xEFrung Pumpe 1\0", 16));
    EXPECT_EQ(this->requestsOf(0xBB).size(), 4u);
}

std::array<uint8_t, 6> at(int y, int mo, int d, int h, int mi, int s)
{
    return {static_cast<uint8_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d), static_cast<uint8_t>(h),
            static_cast<uint8_t>(mi), static_cast<uint8_t>(s)};
}

time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Five sequence numbers: a normal, a duration, a maximum and a turn-off event (two).
void addEvents(CanDeviceSimulator& devices)
{
    using E = CanDeviceSimulator::EventEntry;
    E normal;
    normal.kind = E::Normal;
    normal.number = 12;
    normal.time = at(24, 3, 15, 10, 20, 30);
    E duration;
    duration.kind = E::Duration;
    duration.number = 13;
    duration.duration = 123456;
    E maximum;
    maximum.kind = E::Maximum;
    maximum.number = 14;
    maximum.time = at(99, 12, 31, 23, 59, 58);
    maximum.maximum = 0xFEDC;
    E off;
    off.kind = E::TurnOff;
    off.number = 200;
    off.time = at(5, 1, 2, 3, 4, 5);
    off.values = {1, 2, 3, 4, 5, 6, 0xFFFF};
    for (const E& e : {normal, duration, maximum, off})
        devices.addEvent(2, e);
}

void expectEvents(const EventRecordTable& table)
{
    ASSERT_EQ(table.GetCount(), 4);
    const EventRecord& normal = *table.GetAt(0);
    EXPECT_EQ(normal.type, EventRecord::Normal);
    EXPECT_EQ(normal.number, 12);
    EXPECT_EQ(normal.time, localTime(2024, 3, 15, 10, 20, 30));
    const EventRecord& duration = *table.GetAt(1);
    EXPECT_EQ(duration.type, EventRecord::Duration);
    EXPECT_EQ(duration.number, 13);
    EXPECT_EQ(duration.values[0], 123456);
    const EventRecord& maximum = *table.GetAt(2);
    EXPECT_EQ(maximum.type, EventRecord::Maximum);
    EXPECT_EQ(maximum.time, localTime(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(maximum.values[0], 0xFEDC);
    const EventRecord& off = *table.GetAt(3);
    EXPECT_EQ(off.type, EventRecord::TurnOff);
    EXPECT_EQ(off.number, 200);
    EXPECT_EQ(off.time, localTime(2005, 1, 2, 3, 4, 5));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(off.values[i], i < 6 ? i + 1 : 0xFFFF) << i;
}

TYPED_TEST(CanProtocolTest, EventMemoryInAnyOrder)
{
    addEvents(this->m_devices);
    auto& p = this->connect();
    for (bool reversed : {false, true}) {
        this->m_devices.setEventsReversed(reversed);
        EventRecordTable table(5);
        EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), 0) << reversed;
        expectEvents(table);
    }
    // Answers work as before once the read is over.
    this->sync();

    EXPECT_EQ(p.ResetEventMemory(2, 2000), 0);
    EventRecordTable table(5);
    // An empty memory sends only the end frame: five slots stay empty.
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), CProtocol::kEventsIncomplete);
    EXPECT_EQ(table.GetCount(), 0);
}

// A device whose memory has more entries than events, at an id of its own: the empty entries
// fill their slots and make no record, also once the memory was reset.
TYPED_TEST(CanProtocolTest, EmptyEntriesOfAMemoryMakeNoRecords)
{
    addEvents(this->m_devices);
    this->m_devices.setEventMemoryId(2, 0x0200);
    this->m_devices.setEventSlots(2, 9);
    auto& p = this->connect();
    EventRecordTable table(9);
    EXPECT_EQ(p.ReadEventMemory(2, 0x0200, &table, 9), 0);
    expectEvents(table);

    EXPECT_EQ(p.ResetEventMemory(2, 0x0200), 0);
    EventRecordTable reset(9);
    EXPECT_EQ(p.ReadEventMemory(2, 0x0200, &reset, 9), 0);
    EXPECT_EQ(reset.GetCount(), 0);
}

TYPED_TEST(CanProtocolTest, IncompleteEventTransfersFail)
{
    addEvents(this->m_devices);
    this->writePlant(150, 1);
    auto& p = this->connect();

    // A gap: every attempt ends with its end frame and a slot empty.
    this->m_devices.setEventOmitted(2);
    EventRecordTable table(5);
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), CProtocol::kEventsIncomplete);
    EXPECT_EQ(table.GetCount(), 0);

    // No end frame: frames stop and nothing more comes within TimeoutRead.
    this->m_devices.setEventOmitted(0);
    this->m_devices.setEventEndFrame(false);
    this->m_devices.clearRequests();
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), CCanBusProtocol::kErrorNoAnswer);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(this->requestsOf(0xEE).size(), 2u);

    // A device that sends nothing at all.
    this->m_devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    this->m_devices.clearEvents(2);
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), CCanBusProtocol::kErrorNoAnswer);
}

TYPED_TEST(CanProtocolTest, ADeviceThatNeverStopsSendingEventsEndsTheReadWithATimeOut)
{
    addEvents(this->m_devices);
    // TimeoutRead for each of the 2 x 1 + 1 frames one event can bring: three seconds. A pause of
    // TimeoutRead in the stream would be taken for its end and asked for again, as it must be; on
    // a loaded machine the stream pauses for far less than a second.
    this->writePlant(1000, 3);
    auto& p = this->connect();
    this->m_devices.setEventStream(true);

    auto read = std::async(std::launch::async, [&p] {
        EventRecordTable table(1);
        return p.ReadEventMemory(2, 2000, &table, 1);
    });
    // Long enough for any load; a read that never ends must not hang the test.
    if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the event read did not end while the device kept sending";
        this->m_devices.setEventStream(false);
    }
    EXPECT_EQ(read.get(), CCanBusProtocol::kErrorNoAnswer);
    // Far more frames came than the read could take, and it was not asked for again.
    EXPECT_GT(this->m_devices.streamedFrames(), 3u);
    EXPECT_EQ(this->requestsOf(0xEE).size(), 1u);

    // The request lock is free again while the device goes on sending; on a loaded machine the
    // answer may come behind so many of the stream's frames that a request times out first.
    int value = 0;
    this->m_devices.setWord(2, 7, 0x1234);
    EXPECT_TRUE(WaitUntil([&] { return p.ReadInteger(2, 7, &value) == 0; }, 120000));
    EXPECT_EQ(value, 0x1234);

    // Once it ends its transfers, events are read again.
    this->m_devices.setEventStream(false);
    // No frame of the stream is left on its way to the next read: an answer comes after them.
    EXPECT_TRUE(WaitUntil([&] {
        int word = 0;
        return p.ReadInteger(2, 1, &word) == 0;
    }, 120000));
    EventRecordTable table(5);
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 5), 0);
    expectEvents(table);
}

TYPED_TEST(CanProtocolTest, AFailedConnectLeavesNothingOpen)
{
    struct Case {
        const char* what;
        QString boards;
        const char* registryValue; // set to 7 when named
        int expected;
    } cases[] = {
        {"entry that is no bus", QStringLiteral("no bus"), nullptr, CCanBusProtocol::kErrorPrepare},
        {"plugin not installed", QStringLiteral("nosuchplugin:can0"), nullptr, CCanBusProtocol::kErrorPrepare},
        {"interface missing", QStringLiteral("socketcan:nocan7"), nullptr, CCanBusProtocol::kErrorPrepare},
        {"no such controller", QString(), "Chip", CCanBusProtocol::kErrorController},
        {"identifier mode unknown", QString(), "Protocol", CCanBusProtocol::kErrorController},
    };
    const int boards = TypeParam::openBoards();
    for (const Case& c : cases) {
        this->setBoards(c.boards.isNull() ? this->m_hub.address(0).toString() : c.boards);
        if (c.registryValue)
            this->setRegistryInt(QString::fromLatin1(c.registryValue), 7);
        auto& p = this->prepared();
        EXPECT_EQ(p.Connect(), c.expected) << c.what;
        EXPECT_EQ(p.IsConnected(), 0) << c.what;
        EXPECT_EQ(TypeParam::openBoards(), boards) << c.what;
        EXPECT_EQ(this->m_hub.clientCount(QStringLiteral("can0")), 1) << c.what;

        // Put right, the same object connects.
        this->setBoards(this->m_hub.address(0).toString());
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, this->driverKey(), QStringLiteral("Chip"));
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, this->driverKey(), QStringLiteral("Protocol"));
        p.GetSettings()->SetChip(0);
        p.GetSettings()->SetProtocol(std::is_same_v<TypeParam, Vci2Driver> ? 0 : 1);
        EXPECT_EQ(p.Connect(), 0) << c.what;
        EXPECT_EQ(p.Disconnect(), 0) << c.what;
    }
}

TYPED_TEST(CanProtocolTest, DeletingAConnectedObjectClosesTheBoard)
{
    const int boards = TypeParam::openBoards();
    this->connect();
    // Frames keep coming while the object goes.
    this->m_devices.setBroadcastInterval(5);
    this->sync();
    this->m_protocol.reset();
    EXPECT_EQ(TypeParam::openBoards(), boards);
    EXPECT_TRUE(WaitUntil([&] { return this->m_hub.clientCount(QStringLiteral("can0")) == 1; }));
}

} // namespace
