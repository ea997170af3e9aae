#include "FrameProtocol.h"
#include "ProtocolSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <ctime>
#include <deque>

using namespace nb;

namespace {

constexpr int kTimeout = -1013;

std::vector<uint8_t> bytes(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(b.begin(), b.end());
}

QByteArray hexOf(std::span<const uint8_t> data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())).toHex(' ');
}

QByteArray hexOf(const EventRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r).toHex();
}

// A frame device behind a scripted transport: answers to requests are whole frames; an answer
// to an event read is a batch of event frames, judged valid the way the CAN drivers judge them.
class FrameDevice : public CFrameProtocol {
public:
    explicit FrameDevice(int echo = 0)
        : CFrameProtocol(echo)
    {
    }

    std::deque<std::vector<uint8_t>> answers;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> current;
    uint8_t lastCode = 0;

    QString GetDescription() override { return QStringLiteral("Frames"); }
    void AfterNew() override {}
    void BeforeDelete() override {}
    int Connect() override { return SetAnswerTime(); }
    int Disconnect() override { return 0; }
    int IsConnected() override { return 1; }
    int EditProperties() override { return 0; }

    int WriteMessage(const ProtocolRequest&, std::span<const uint8_t> message) override
    {
        sent.emplace_back(message.begin(), message.end());
        return 0;
    }

    int ReadAnswer(const ProtocolRequest&, std::span<uint8_t> answer) override
    {
        if (answers.empty())
            return kTimeout;
        current = answers.front();
        answers.pop_front();
        std::fill(answer.begin(), answer.end(), 0);
        std::copy_n(current.begin(), std::min(current.size(), answer.size()), answer.begin());
        return 0;
    }

    int GetEventFromAnswer(const ProtocolRequest&, std::span<const uint8_t>, int* pDone) override
    {
        for (size_t at = 0; at + 8 <= current.size(); at += 8) {
            const uint8_t* f = current.data() + at;
            if (f[0] == 0 && f[1] == 0xF0 && std::all_of(f + 2, f + 8, [](uint8_t b) { return b == 0; })) {
                lastCode = 0;
                *pDone = 1;
                return 0;
            }
            EventEntry e;
            e.sequence = f[0];
            e.code = f[1];
            std::memcpy(e.data, f + 2, 6);
            e.valid = isValid(f[1], f[2]) ? 1 : 0;
            StoreEventFrame(e);
            lastCode = f[1];
        }
        return 0;
    }

    void fill(const std::vector<EventEntry>& entries)
    {
        SingleLock lock(m_eventBufferLock);
        m_eventBuffers.clear();
        for (const EventEntry& e : entries)
            m_eventBuffers.push_back(std::make_unique<EventEntry>(e));
    }

    std::vector<int> slotSequences()
    {
        SingleLock lock(m_eventBufferLock);
        std::vector<int> s;
        for (const auto& e : m_eventBuffers)
            s.push_back(e ? e->sequence : -1);
        return s;
    }

private:
    bool isValid(uint8_t code, uint8_t letter) const
    {
        switch (code) {
        case 0xF0: return letter == 'A';
        case 0xF1: return lastCode == 0xF0;
        case 0xF2: return letter == 'D' || letter == 'E';
        case 0xF3: return lastCode == 0xF2;
        case 0xF4: return true;
        case 0xF5: return lastCode == 0xF4;
        case 0xF6: return letter == 'C';
        case 0xF7: return lastCode == 0xF6;
        default: return false;
        }
    }
};

EventEntry entry(uint16_t sequence, uint16_t code, int valid = 1)
{
    EventEntry e;
    e.sequence = sequence;
    e.code = code;
    e.valid = valid;
    // A first frame (even code) carries the letter, the number and the date up to the hour; the
    // second frame minute 0 and second 0.
    if (code % 2 == 0) {
        const uint8_t first[] = {'A', static_cast<uint8_t>(sequence), 21, 6, 15, 10};
        std::memcpy(e.data, first, sizeof first);
    }
    return e;
}

class FrameProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        ProtocolSettings::SetCurrent(nullptr);
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

ProtocolRequest request(int kind, int device, int id)
{
    ProtocolRequest r;
    r.nKind = kind;
    r.nDeviceNr = device;
    r.nID = id;
    return r;
}

} // namespace

// --- frames ---

TEST_F(FrameProtocolTest, BuildsRequestFrames)
{
    struct Case {
        int kind;
        int device;
        int id;
        int value;
        const char* text; // a text piece's four characters
        const char* expected;
    };
    const Case cases[] = {
        {ProtocolRequest::Read, 3, 900, 69, nullptr, "ff 03 03 84 00 45 fc c2"},
        {ProtocolRequest::Read, 1, 900, 1, nullptr, "ff 01 03 84 00 01 fc 84"},
        {ProtocolRequest::Write, 2, 501, 0x1234, nullptr, "ee 02 01 f5 12 34 fd c3"},
        {ProtocolRequest::Write, 0x102, 0x10001, -1, nullptr, "ee 02 00 01 ff ff 11 fc"},
        {ProtocolRequest::EventMemory, 4, 2000, 1, nullptr, "ee 04 07 d0 00 01 e9 d5"},
        {ProtocolRequest::LanguageText, 1, 49, 0, "Ein ", "bb 60 00 31 45 69 6e 20"},
        {ProtocolRequest::LanguageText, 16, 49, 0, "Ein ", "bb 6f 00 31 45 69 6e 20"},
        {ProtocolRequest::LanguageText, 17, 49, 0, "Ein ", "bb 70 00 31 45 69 6e 20"},
    };
    FrameDevice p;
    for (const Case& c : cases) {
        std::vector<uint8_t> message(100, 0);
        if (c.text)
            std::memcpy(message.data(), c.text, 4);
        int length = -1;
        EXPECT_EQ(p.BuildMessage(request(c.kind, c.device, c.id), c.value, message, &length), 8);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(hexOf(std::span<const uint8_t>(message).first(8)), QByteArray(c.expected)) << c.expected;
    }

    std::vector<uint8_t> small(7, 0);
    int length = -1;
    EXPECT_EQ(p.BuildMessage(request(ProtocolRequest::Read, 1, 1), 1, small, &length), 0);
    EXPECT_EQ(length, 0);
    std::vector<uint8_t> message(8, 0);
    EXPECT_EQ(p.BuildMessage(request(7, 1, 1), 1, message, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(FrameProtocolTest, EvaluatesAnswerFrames)
{
    struct Case {
        int kind;
        int device;
        int id;
        const char* answer;
        int expected;
        int value; // -1: nothing stored
    };
    const Case cases[] = {
        {ProtocolRequest::Read, 3, 900, "ff 03 03 84 12 34 ee b3", 0, 0x1234},
        {ProtocolRequest::Read, 3, 900, "ff 03 84 03 12 34 69 34", -23, -1},  // id bytes swapped
        {ProtocolRequest::Read, 3, 900, "ee 03 03 84 12 34 ff b3", -1, -1},   // write answer to a read
        {ProtocolRequest::Read, 3, 900, "ff 03 03 84 12 34 ee b4", -23, -1},  // check byte
        {ProtocolRequest::Read, 3, 900, "ff 03 03 84 12 34 ed b3", -23, -1},
        {ProtocolRequest::Read, 3, 0x10384, "ff 03 03 84 00 07 fc 80", 0, 7}, // 16-bit id
        {ProtocolRequest::Write, 2, 501, "ee 02 01 f5 12 34 fd c3", 0, 0x1234},
        {ProtocolRequest::EventMemory, 4, 2000, "ee 04 07 d0 00 01 e9 d5", 0, 1},
        {ProtocolRequest::LanguageText, 1, 49, "bb 60 00 31 45 69 6e 20", 0, -1},
        {ProtocolRequest::LanguageText, 2, 49, "bb 60 00 31 45 69 6e 20", -23, -1}, // another device
        {ProtocolRequest::LanguageText, 1, 49, "bb 60 00 31 45 69 6e 21", -23, -1},
        {ProtocolRequest::LanguageText, 1, 48, "bb 60 00 31 45 69 6e 20", -23, -1},
        {5, 1, 49, "ff 00 00 31 00 00 ff 31", -1, -1},
    };
    FrameDevice p;
    for (const Case& c : cases) {
        const std::vector<uint8_t> answer = bytes(c.answer);
        uint16_t value = 0xAAAA;
        uint16_t answeredId = 0x5555;
        EXPECT_EQ(p.GetValueFromAnswer(request(c.kind, c.device, c.id), answer, &value, &answeredId), c.expected)
            << c.answer;
        EXPECT_EQ(value, c.value < 0 ? 0xAAAA : c.value) << c.answer;
        EXPECT_EQ(answeredId, 0x5555);
    }
    uint16_t value = 0;
    uint16_t id = 0;
    EXPECT_EQ(p.GetValueFromAnswer(request(0, 3, 900), bytes("ff 03 03 84 12 34 ee"), &value, &id), -1);
}

TEST_F(FrameProtocolTest, RequestsRunOverFrames)
{
    FrameDevice p(1);
    // A read answered first for another id, then correctly.
    p.answers = {bytes("ff 03 03 85 12 34 ee b2"), bytes("ff 03 03 84 12 34 ee b3")};
    int value = 0;
    ASSERT_EQ(p.ReadInteger(3, 900, &value), 0);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(hexOf(p.sent[0]), QByteArray("ff 03 03 84 00 01 fc 86"));

    // A write whose answer echoes another value fails the echo check.
    p.answers = {bytes("ee 02 01 f5 12 35 fd c2")};
    EXPECT_EQ(p.WriteInteger(2, 501, 0x1234, 0), CProtocol::kEchoMismatch);

    // Every piece of a language text is acknowledged with its check byte.
    p.sent.clear();
    for (const char* ack : {"bb 30 00 30 30 31 32 33", "bb 20 00 31 34 35 36 37"})
        p.answers.push_back(bytes(ack));
    EXPECT_EQ(p.WriteLanguageText(1, 12, "01234567", 8, 0), 0);
    ASSERT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(hexOf(p.sent[1]), QByteArray("bb 20 00 31 34 35 36 37"));
}

TEST_F(FrameProtocolTest, WordChecksum)
{
    struct Case {
        const char* data;
        uint16_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"01 02 03 04", 0x0602},
        {"01 02 03", 0x0202},
        {"ff 00 03 84 00 45", 0xc1fc},
        {"ab", 0x00ab},
    };
    FrameDevice p;
    for (const Case& c : cases) {
        uint16_t sum = 0x1111;
        EXPECT_EQ(p.WordChecksum(&sum, bytes(c.data)), 1);
        EXPECT_EQ(sum, c.expected) << c.data;
    }
}

// --- event buffers ---

TEST_F(FrameProtocolTest, StoresEventFramesInTheirSlotPair)
{
    FrameDevice p;
    p.PrepareEventBuffers(2);
    EXPECT_EQ(p.slotSequences(), (std::vector<int>{-1, -1, -1, -1}));
    struct Step {
        uint16_t sequence;
        int stored;
    };
    const Step steps[] = {{0, 0}, {2, 1}, {1, 1}, {1, 1}, {1, 0}, {3, 0}, {2, 1}, {2, 0}};
    uint16_t code = 0xF0;
    for (const Step& s : steps)
        EXPECT_EQ(p.StoreEventFrame(entry(s.sequence, code++)), s.stored) << s.sequence;
    EXPECT_EQ(p.slotSequences(), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(p.CheckEventBuffers(), 0);

    // A frame the pair already holds (a repeated transfer) does not take the other slot.
    p.PrepareEventBuffers(1);
    EXPECT_EQ(p.StoreEventFrame(entry(1, 0xF0)), 1);
    EXPECT_EQ(p.StoreEventFrame(entry(1, 0xF0)), 0);
    EXPECT_EQ(p.StoreEventFrame(entry(1, 0xF1)), 1);

    // The slot index is computed in 16 bits.
    p.PrepareEventBuffers(2);
    EXPECT_EQ(p.StoreEventFrame(entry(0x8002, 0xF0)), 1);
    EXPECT_EQ(p.slotSequences(), (std::vector<int>{-1, -1, 0x8002, -1}));
    EXPECT_EQ(p.CheckEventBuffers(), CProtocol::kEventsIncomplete);

    p.PrepareEventBuffers(0);
    EXPECT_EQ(p.StoreEventFrame(entry(1, 0xF0)), 0);
}

// Frame streams of every event type and the records they become.
TEST_F(FrameProtocolTest, EventStreamsBecomeRecords)
{
    FrameDevice p;
    p.answers = {
        bytes("01 f0 41 07 15 06 0f 0a" // normal #7, 2021-06-15 10:20:30
              "01 f1 14 1e 00 00 00 00"),
        bytes("02 f4 00 0c 00 03 00 2a" // duration #12, 3 x 10000 + 42
              "02 f5 00 00 00 00 00 00"),
        bytes("03 f6 43 c8 15 06 0f 0a" // maximum #200, 0xABCD
              "03 f7 14 1e ab cd 00 00"),
        bytes("04 f2 44 ff 00 03 00 04" // turn-off #255: values 3 to 7 first...
              "04 f3 00 05 00 06 ff ff"
              "05 f2 45 ff 15 06 0f 0a" // ...then its time and values 1 and 2
              "05 f3 14 1e 00 01 00 02"),
        bytes("06 f0 41 09 15 04 1f 0c" // normal #9 on 31 April
              "06 f1 00 00 00 00 00 00"),
        bytes("00 f0 00 00 00 00 00 00"),
    };
    EventRecordTable table(6);
    const time_t before = std::time(nullptr);
    ASSERT_EQ(p.ReadEventMemory(4, 2000, &table, 6), 0);
    const time_t after = std::time(nullptr);
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_EQ(hexOf(p.sent[0]), QByteArray("ee 04 07 d0 00 01 e9 d5"));

    const QByteArray zeros(48, '0');
    const QByteArray expected[] = {
        "01000000" "0700" "0000" "ce62c860" "00000000" + zeros,
        "02000000" "0c00" "0000" "00000000" "5a750000" + zeros,
        "03000000" "c800" "0000" "ce62c860" "cdab0000" + zeros,
        "04000000" "ff00" "0000" "ce62c860" "01000000" "02000000" "03000000" "04000000" "05000000" "06000000"
        "ffff0000",
    };
    ASSERT_EQ(table.GetCount(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hexOf(*table.GetAt(i)), expected[i]) << i;

    const EventRecord& bad = *table.GetAt(4);
    EXPECT_EQ(bad.type, EventRecord::BadDateTime);
    EXPECT_EQ(bad.number, 9);
    EXPECT_GE(bad.time, before);
    EXPECT_LE(bad.time, after);
    EXPECT_EQ(bad.values[0], 0xFFFF);
}

TEST_F(FrameProtocolTest, EventsArrivingOutOfOrderAreSortedBeforePairing)
{
    FrameDevice p;
    p.answers = {
        bytes("02 f0 41 02 15 06 0f 0a" "02 f1 14 1e 00 00 00 00"),
        bytes("01 f0 41 01 15 06 0f 0a" "01 f1 14 1e 00 00 00 00"),
        bytes("00 f0 00 00 00 00 00 00"),
    };
    EventRecordTable table(2);
    ASSERT_EQ(p.ReadEventMemory(1, 1, &table, 2), 0);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0)->number, 1);
    EXPECT_EQ(table.GetAt(1)->number, 2);

    // Within a pair the frame code decides.
    FrameDevice q;
    q.fill({entry(2, 0xF1), entry(1, 0xF1), entry(2, 0xF0), entry(1, 0xF0)});
    EventRecordTable t(2);
    ASSERT_EQ(q.CopyEvents(request(3, 1, 1), &t, 2), 0);
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetAt(0)->type, EventRecord::Normal);
    EXPECT_EQ(t.GetAt(1)->number, 2);
}

TEST_F(FrameProtocolTest, InvalidFramesAndUnknownLettersAreSkipped)
{
    FrameDevice p;
    p.answers = {
        bytes("01 f0 58 01 15 06 0f 0a" "01 f1 14 1e 00 00 00 00"), // "X": not a normal event
        bytes("02 f0 41 02 15 06 0f 0a" "02 f1 14 1e 00 00 00 00"),
        bytes("03 f2 44 03 00 00 00 00" "03 f3 00 00 00 00 00 00"   // turn-off whose second
              "04 f2 58 03 15 06 0f 0a" "04 f3 14 1e 00 00 00 00"), // pair is not valid
        bytes("05 f6 43 05 15 06 0f 0a" "05 f7 14 1e 00 09 00 00"),
        bytes("00 f0 00 00 00 00 00 00"),
    };
    EventRecordTable table(5);
    ASSERT_EQ(p.ReadEventMemory(1, 1, &table, 5), 0);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0)->number, 2);
    EXPECT_EQ(table.GetAt(1)->number, 5);
    EXPECT_EQ(table.GetAt(1)->values[0], 9);

    // A "D" pair that is not followed by a turn-off pair code yields nothing of its own.
    FrameDevice q;
    EventEntry d1 = entry(1, 0xF0);
    d1.data[0] = 'D';
    q.fill({d1, entry(1, 0xF1), entry(2, 0xF0), entry(2, 0xF1)});
    EventRecordTable t(2);
    ASSERT_EQ(q.CopyEvents(request(3, 1, 1), &t, 2), 0);
    ASSERT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.GetAt(0)->number, 2);
}

TEST_F(FrameProtocolTest, PairingFailures)
{
    struct Case {
        const char* name;
        std::vector<EventEntry> slotList;
        int expected;
        int records;
    };
    const Case cases[] = {
        {"turn-off followed by the next number", {entry(1, 0xF2), entry(1, 0xF3), entry(2, 0xF2), entry(2, 0xF3)}, 0, 1},
        {"turn-off with a gap", {entry(1, 0xF2), entry(1, 0xF3), entry(3, 0xF2), entry(3, 0xF3)}, -28, 0},
        {"turn-off in the last pair", {entry(1, 0xF0), entry(1, 0xF1), entry(2, 0xF2), entry(2, 0xF3)}, -28, 1},
        {"pair of two numbers", {entry(1, 0xF0), entry(2, 0xF1), entry(2, 0xF0), entry(2, 0xF1)}, -28, 0},
        {"numbers not from 1", {entry(2, 0xF0), entry(2, 0xF1)}, -28, 0},
        {"single slot", {entry(1, 0xF0)}, 0, 0},
        {"no slots", {}, 0, 0},
    };
    for (const Case& c : cases) {
        FrameDevice p;
        std::vector<EventEntry> slotList = c.slotList;
        for (EventEntry& e : slotList) {
            if (e.code == 0xF2) {
                e.data[0] = 'E';
                const uint8_t date[] = {21, 6, 15, 10};
                std::memcpy(e.data + 2, date, sizeof date);
            }
        }
        p.fill(slotList);
        EventRecordTable table(4);
        EXPECT_EQ(p.CopyEvents(request(3, 1, 1), &table, 4), c.expected) << c.name;
        EXPECT_EQ(table.GetCount(), c.records) << c.name;
    }

    // An empty slot is never dereferenced.
    FrameDevice p;
    p.PrepareEventBuffers(1);
    p.StoreEventFrame(entry(1, 0xF0));
    EventRecordTable table(1);
    EXPECT_EQ(p.CopyEvents(request(3, 1, 1), &table, 1), CProtocol::kEventsIncomplete);
}

TEST_F(FrameProtocolTest, MoreEventsThanTheTableHolds)
{
    const std::vector<EventEntry> three = {entry(1, 0xF0), entry(1, 0xF1), entry(2, 0xF0),
                                           entry(2, 0xF1), entry(3, 0xF0), entry(3, 0xF1)};
    struct Case {
        int slotCount;
        int count;
        int expected;
        int records;
    };
    for (const Case c : {Case{1, 3, -29, 1}, Case{3, 2, -29, 2}, Case{3, 3, 0, 3}, Case{0, 3, -29, 0}}) {
        FrameDevice p;
        p.fill(three);
        EventRecordTable table(c.slotCount);
        EXPECT_EQ(p.CopyEvents(request(3, 1, 1), &table, c.count), c.expected) << c.slotCount << "/" << c.count;
        EXPECT_EQ(table.GetCount(), c.records);
    }
    FrameDevice p;
    p.fill(three);
    EXPECT_EQ(p.CopyEvents(request(3, 1, 1), nullptr, 3), CProtocol::kEventTableFull);
}

TEST_F(FrameProtocolTest, EventReadWithAMissingFrameIsRepeated)
{
    FrameDevice p;
    // The first transfer loses the second frame of event 2; the device sends everything again
    // and only the missing frame is taken from the repetition.
    p.answers = {
        bytes("01 f0 41 01 15 06 0f 0a" "01 f1 14 1e 00 00 00 00" "02 f0 41 02 15 06 0f 0a"),
        bytes("00 f0 00 00 00 00 00 00"),
        bytes("01 f0 41 01 15 06 0f 0a" "01 f1 14 1e 00 00 00 00"
              "02 f0 41 02 15 06 0f 0a" "02 f1 14 1e 00 00 00 00"),
        bytes("00 f0 00 00 00 00 00 00"),
    };
    EventRecordTable table(2);
    ASSERT_EQ(p.ReadEventMemory(1, 1, &table, 2), 0);
    EXPECT_EQ(p.sent.size(), 2u);
    ASSERT_EQ(table.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(table.GetAt(i)->type, EventRecord::Normal);
        EXPECT_EQ(table.GetAt(i)->number, i + 1);
        EXPECT_EQ(table.GetAt(i)->time, 1623745230);
    }

    // Never complete: -28 and an empty table.
    FrameDevice q;
    for (int i = 0; i < 11; ++i) {
        q.answers.push_back(bytes("01 f0 41 01 15 06 0f 0a" "01 f1 14 1e 00 00 00 00"));
        q.answers.push_back(bytes("00 f0 00 00 00 00 00 00"));
    }
    EventRecordTable empty(2);
    EXPECT_EQ(q.ReadEventMemory(1, 1, &empty, 2), CProtocol::kEventsIncomplete);
    EXPECT_EQ(q.sent.size(), 11u);
    EXPECT_EQ(empty.GetCount(), 0);
}
