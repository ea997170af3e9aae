/*
 * Tests the KIV ASCII protocol through ScriptedProtocol, a subclass that records each line sent in
 * `sent` and plays queued `answers` back as the device's replies. The helper `checked` appends
 * CheckString's two check characters to a body. `build` runs BuildMessage into a 100-byte buffer,
 * so request lines can be compared as text. The tests cover check characters, request lines,
 * address limits, parsing of value, error and event answers, assembly of event records, repeats
 * after failures, and the status word. Tests that read through the protocol first call
 * ProtocolSettings::SetCurrent(nullptr), so they run with no current protocol settings.
 */
#include "EventRecordTable.h"
#include "KivProtocolASCII.h"
#include "ProtocolSettings.h"

#include <gtest/gtest.h>

#include <deque>

using namespace nb;

namespace {

// The ASCII protocol with its answers played from a script.
class ScriptedProtocol : public CKivProtocolASCII {
public:
    // The echo flag is passed straight to the base class.
    explicit ScriptedProtocol(int bUseEcho = 0) : CKivProtocolASCII(bUseEcho) {}

    // Answers are consumed from the front, one for each ReadAnswer call; once the queue is empty,
    // every later read times out.
    std::deque<QByteArray> answers;
    std::vector<QByteArray> sent;

    // The connection hooks do nothing and always report a live connection, so tests only exercise
    // building and parsing.
    QString GetDescription() override { return QString(); }
    void AfterNew() override {}
    void BeforeDelete() override {}
    int Connect() override { return 0; }
    int Disconnect() override { return 0; }
    int IsConnected() override { return 1; }
    int EditProperties() override { return 0; }
    int WriteMessage(const ProtocolRequest&, std::span<const uint8_t> message) override
    {
        sent.emplace_back(reinterpret_cast<const char*>(message.data()), static_cast<qsizetype>(message.size()));
        return 0;
    }
    int ReadAnswer(const ProtocolRequest&, std::span<uint8_t> answer) override
    {
        // Zero-fills the buffer and copies at most size - 1 bytes, so every answer handed to the
        // parser ends in a zero byte.
        std::fill(answer.begin(), answer.end(), uint8_t{0});
        if (answers.empty())
            return kAnswerTimeout;
        const QByteArray a = answers.front();
        answers.pop_front();
        std::copy_n(a.constData(), std::min<size_t>(a.size(), answer.size() - 1), answer.begin());
        return 0;
    }

    using CKivProtocolASCII::CheckStatusWord;
    using CKivProtocolASCII::IsAnswerOrStatusExpired;
};

QByteArray checked(const QByteArray& body)
{
    return body + CKivProtocolASCII::CheckString(body);
}

std::span<const uint8_t> bytesOf(const QByteArray& text)
{
    return std::span(reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size()));
}

ProtocolRequest request(int kind, int device, int id, int variant = 0)
{
    ProtocolRequest r;
    r.nKind = kind;
    r.nDeviceNr = device;
    r.nID = id;
    r.nProtocolVariant = variant;
    return r;
}

QByteArray build(CKivProtocolASCII& p, const ProtocolRequest& r, int value, const QByteArray& piece = QByteArray())
{
    // Copies a text piece into the buffer before BuildMessage runs, because language-text requests
    // carry a piece that is already in the message buffer.
    uint8_t message[100] = {};
    std::copy(piece.begin(), piece.end(), message);
    int length = -1;
    const int ret = p.BuildMessage(r, value, message, &length);
    // BuildMessage returns the same length it writes to length, so the test asserts both agree
    // before trimming the buffer.
    EXPECT_EQ(ret, length);
    return QByteArray(reinterpret_cast<const char*>(message), length);
}

TEST(KivProtocolASCIITest, CheckCharactersFoldTheHighHalfOfEachByteOfTheSum)
{
    struct Case {
        QByteArray text;
        QByteArray check;
    } cases[] = {
        {"abc", "!F"},
        {"R3012+00001", "\"T"},
        {"5:+00123;", "!T"},
        {"", "  "},
        {"\x80", QByteArray(" \x9f")},
        {QByteArray(129, '\xff'), QByteArray("\x9f\x9f")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKivProtocolASCII::CheckString(c.text), c.check) << c.text.toHex().toStdString();
}

TEST(KivProtocolASCIITest, RequestLines)
{
    ScriptedProtocol p;
    struct Case {
        ProtocolRequest r;
        int value;
        QByteArray piece;
        QByteArray line;
    } cases[] = {
        {request(ProtocolRequest::Read, 3, 12), 1, {}, "KIVR3012+00001\"T"},
        {request(ProtocolRequest::Write, 1, 501), 65535, {}, "KIVW1501+65535\"q"},
        {request(ProtocolRequest::Write, 1, 501), -1, {}, "KIVW1501+65535\"q"},
        {request(ProtocolRequest::Write, 1, 501), 0x10000, {}, "KIVW1501+00000\"Y"},
        {request(ProtocolRequest::EventMemory, 2, 300), 1, {}, "KIVW2300+00001\"X"},
        {request(ProtocolRequest::Read, 12, 900), 69, {}, QByteArray("KIVR12900+00069\"\x98")},
        {request(ProtocolRequest::LanguageText, 2, 40), 0, "ABCD", QByteArray("KIVT0040ABCD 2\"\x94")},
        // The extended lines of single reads and writes.
        {request(ProtocolRequest::Read, 3, 900, 1), 1, {}, QByteArray("KIVr0384000103\"\x85")},
        {request(ProtocolRequest::Write, 2, 501, 1), 0x1234, {}, QByteArray("KIVw01F5123402\"\x9f")},
        // Only single reads and writes have an extended form.
        {request(ProtocolRequest::EventMemory, 2, 300, 1), 1, {}, "KIVW2300+00001\"X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build(p, c.r, c.value, c.piece), c.line) << c.line.toStdString();

    // A piece's device is written "%2u" and a line that does not fit is not built.
    EXPECT_EQ(build(p, request(ProtocolRequest::LanguageText, 7, 8), 0, "a\xe4 z"), checked("T0008a\xe4 z 7").prepend("KIV"));
    // The line "KIVR3012+00001" plus its two check characters needs 16 bytes, so a 10-byte buffer
    // builds nothing and reports 0 for both return and length.
    uint8_t small[10] = {};
    int length = -1;
    EXPECT_EQ(p.BuildMessage(request(ProtocolRequest::Read, 3, 12), 1, small, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST(KivProtocolASCIITest, AnIdTheAddressCannotHoldBuildsNoLine)
{
    ScriptedProtocol p;
    struct Case {
        ProtocolRequest r;
        bool addressable;
    } cases[] = {
        {request(ProtocolRequest::Read, 1, 999), true},
        {request(ProtocolRequest::Read, 1, 0), true},
        // Device 1, id 1000 would be address 2000: the first word of device 2.
        {request(ProtocolRequest::Read, 1, 1000), false},
        {request(ProtocolRequest::Read, 2, -1), false},
        {request(ProtocolRequest::Write, 1, 1500), false},
        {request(ProtocolRequest::EventMemory, 1, 1000), false},
        {request(ProtocolRequest::EventMemory, 1, 1000, 1), false},
        // The extended line carries the id on its own, a text piece its piece id.
        {request(ProtocolRequest::Read, 1, 1000, 1), true},
        {request(ProtocolRequest::Write, 1, 0xFFFF, 1), true},
        {request(ProtocolRequest::LanguageText, 1, 4000), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKivProtocolASCII::IsAddressable(c.r), c.addressable) << c.r.nKind << ' ' << c.r.nID;
        // BuildMessage agrees with IsAddressable: an id the address cannot hold gives an empty
        // line.
        const QByteArray line = build(p, c.r, 1, "ABCD");
        EXPECT_EQ(line.isEmpty(), !c.addressable) << c.r.nKind << ' ' << c.r.nID << ' ' << line.toStdString();
    }
}

TEST(KivProtocolASCIITest, ValueAnswers)
{
    struct Case {
        QByteArray answer;
        int index;
        int result;
        int value;      // -1: not stored
        int answeredId; // -1: 0xFFFF
    } cases[] = {
        {checked("5:+00123;"), -1, 0, 123, 5},
        {checked("4:+00123;"), 4, 0, 123, 4},
        {checked("5:+00123;"), 4, -23, -1, 5},
        {checked("0:65535;"), -1, 0, 65535, 0},
        {checked("0:-1;"), -1, 0, 65535, 0},
        {checked("0:-32768;"), -1, 0, 32768, 0},
        {checked("0:+-5;"), -1, 0, 65531, 0},
        {checked("12:+0;") + "rest", -1, 0, 0, 12},
        // Wider than a word, or no number.
        {checked("0:+70000;"), -1, -23, -1, -1},
        {checked("0:-32769;"), -1, -23, -1, -1},
        {checked("0:+12a;"), -1, -23, -1, -1},
        {checked("0:;"), -1, -23, -1, -1},
        {checked("0:+;"), -1, -23, -1, -1},
        {checked("0+00012;"), -1, -23, -1, -1},
        {checked("1x:+00012;"), -1, -23, -1, -1},
        {checked("1234567890:+00012;"), -1, -23, -1, -1},
        // Syntax and check characters.
        {"5:+00123", -1, -23, -1, -1},
        {"5:+00123;!U", -1, -25, -1, -1},
        {"5:+00123;!", -1, -25, -1, -1},
        {"5:+00123;", -1, -25, -1, -1},
        {":+00123;", -1, -1, -1, 0xFFFF},
        {"", -1, -1, -1, 0xFFFF},
        {"x5:+00123;!T", -1, -1, -1, 0xFFFF},
        // Error answers.
        {"ERR 1", -1, -5, -1, 0xFFFF},
        {"ERR 2", 3, 170, -1, 0xFFFF},
        {"err:3", -1, -7, -1, 0xFFFF},
        {"Err 4 CAN", -1, 5, -1, 0xFFFF},
        {"ERR 5", -1, -9, -1, 0xFFFF},
        {"ERR 9", -1, -1, -1, 0xFFFF},
        {"ERR", -1, -1, -1, 0xFFFF},
    };
    ScriptedProtocol p;
    for (const Case& c : cases) {
        ProtocolRequest r = request(ProtocolRequest::Read, 1, 900);
        r.nIndex = c.index;
        QByteArray buffer = c.answer;
        // Pads each answer to 100 bytes of zeros, the size a real read buffer would have.
        buffer.append(QByteArray(100 - buffer.size(), '\0'));
        // 0xABCD marks a value the parser left alone.
        uint16_t value = 0xABCD;
        uint16_t id = 0xABCD;
        EXPECT_EQ(p.GetValueFromAnswer(r, bytesOf(buffer), &value, &id), c.result) << c.answer.toStdString();
        EXPECT_EQ(value, c.value < 0 ? 0xABCD : c.value) << c.answer.toStdString();
        if (c.answeredId >= 0) {
            EXPECT_EQ(id, c.answeredId) << c.answer.toStdString();
        }
    }
}

TEST(KivProtocolASCIITest, ErrorAnswersAreRepeatedLikeAnyFailure)
{
    ProtocolSettings::SetCurrent(nullptr);
    ScriptedProtocol p;
    // Two error answers are repeated like any failure, so the third line finally gives 42 and
    // three requests are sent in all.
    p.answers = {"ERR 2", "ERR 4", checked("0:+00042;")};
    int value = 0;
    EXPECT_EQ(p.ReadInteger(1, 12, &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(p.sent.size(), 3u);

    p.answers = {"ERR 2"};
    p.sent.clear();
    // One error and then silence uses every attempt: 11 requests, with the final time-out code 232
    // as the result.
    EXPECT_EQ(p.ReadInteger(1, 12, &value), 232); // the script ran dry: the last failure is a time-out
    EXPECT_EQ(p.sent.size(), 11u);
}

EventEntry entryOf(int sequence, int code)
{
    EventEntry e;
    e.valid = 1;
    // Sequence and code are cut to 16 bits as the entry stores them.
    e.sequence = static_cast<uint16_t>(sequence);
    e.code = static_cast<uint16_t>(code);
    return e;
}

TEST(KivProtocolASCIITest, EventLines)
{
    struct Case {
        QByteArray line;
        int result;
        bool done;
        bool stored;
    } cases[] = {
        {"end", 0, true, false},
        {"END of memory", 0, true, false},
        {"ERR 5", 0, false, false},
        {"ERR 2", 170, false, false},
        {"err 1", -5, false, false},
        {checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;"), 0, false, true},
        {checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00 FF;"), 0, false, true},
        {checked("0001:0 0 0 0 0 0 0 0 0 0 0 0;"), 0, false, true},
        // Not event lines: passed over.
        {checked("001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;"), 0, false, false},
        {checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00;"), 0, false, false},
        {checked("0001:46 05 17 03 0F 0A 1E 2D 00 00 00 00;"), 0, false, false},
        {checked("0001:141 05 17 03 0F 0A 1E 2D 00 00 00 00;"), 0, false, false},
        {checked("00g1:41 05 17 03 0F 0A 1E 2D 00 00 00 00;"), 0, false, false},
        {checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00 123456789;"), 0, false, false},
        {checked("5:+00123;"), 0, false, false},
        // Event lines that arrived damaged.
        {"0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00", -23, false, false},
        {"0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;!!", -25, false, false},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p;
        p.PrepareEventBuffers(1);
        QByteArray buffer = c.line;
        buffer.append('\0');
        int done = 0;
        EXPECT_EQ(p.GetEventFromAnswer(request(ProtocolRequest::EventMemory, 1, 300), bytesOf(buffer), &done), c.result)
            << c.line.toStdString();
        EXPECT_EQ(done != 0, c.done) << c.line.toStdString();
        EXPECT_EQ(p.CheckEventBuffers() == 0, c.stored) << c.line.toStdString();
    }
}

TEST(KivProtocolASCIITest, AnEventLineIsKeptInTheSlotOfItsNumber)
{
    ScriptedProtocol p;
    p.PrepareEventBuffers(2);
    const QByteArray line = checked("0002:43 09 17 03 0F 0A 1E 2D 01 2C 00 FF1;") + '\0';
    int done = 0;
    ASSERT_EQ(p.GetEventFromAnswer(request(ProtocolRequest::EventMemory, 1, 300), bytesOf(line), &done), 0);
    EXPECT_EQ(p.CheckEventBuffers(), CProtocol::kEventsIncomplete);
    // Slot 2 is already filled, so storing it again gives 0, as do sequences 0 and 3, which lie
    // outside the two slots; only sequence 1 is taken and returns 1.
    EXPECT_EQ(p.StoreEvent(entryOf(2, 'A')), 0); // taken
    EXPECT_EQ(p.StoreEvent(entryOf(0, 'A')), 0);
    EXPECT_EQ(p.StoreEvent(entryOf(3, 'A')), 0);
    EXPECT_EQ(p.StoreEvent(entryOf(1, 'B')), 1);
    EXPECT_EQ(p.CheckEventBuffers(), 0);

    EventRecordTable table(2);
    ASSERT_EQ(p.CopyEvents(request(ProtocolRequest::EventMemory, 1, 300), &table, 2), 0);
    ASSERT_EQ(table.GetCount(), 2);
    // The second byte of the line gives the record number 9, and bytes 9 and 10, "01 2C", give its
    // first value, 0x012C.
    EXPECT_EQ(table.GetAt(0)->type, EventRecord::Duration);
    const EventRecord& max = *table.GetAt(1);
    EXPECT_EQ(max.type, EventRecord::Maximum);
    EXPECT_EQ(max.number, 9);
    EXPECT_EQ(max.values[0], 0x012C);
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
    // -1 lets mktime decide whether daylight saving applies, so the time compares equal to the
    // records' local times.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(KivProtocolASCIITest, AnEventReadTurnsTheLinesIntoRecords)
{
    ProtocolSettings::SetCurrent(nullptr);
    ScriptedProtocol p;
    p.answers = {
        checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;"),
        checked("0002:42 06 00 02 13 88 00 00 00 00 00 00;"),
        // A turn-off event: the "E" line with the values 3 to 7, the "D" line with the date and
        // the values 1 and 2.
        checked("0003:45 07 00 03 00 04 00 05 00 06 00 07;"),
        checked("0004:44 00 17 03 0F 0A 1E 2D 00 01 00 02;"),
        checked("0005:00 00 00 00 00 00 00 00 00 00 00 00;"),
        checked("0006:43 08 27 03 0F 0A 1E 2D 00 10 00 00;"),
        "ERR 5",
        "end",
    };
    EventRecordTable table(6);
    ASSERT_EQ(p.ReadEventMemory(2, 300, &table, 6), 0);
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_EQ(p.sent[0], checked("W2300+00001").prepend("KIV"));

    ASSERT_EQ(table.GetCount(), 4);
    const time_t when = localTime(2023, 3, 15, 10, 30, 45);
    const EventRecord& normal = *table.GetAt(0);
    EXPECT_EQ(normal.type, EventRecord::Normal);
    EXPECT_EQ(normal.number, 5);
    EXPECT_EQ(normal.time, when);
    const EventRecord& duration = *table.GetAt(1);
    EXPECT_EQ(duration.type, EventRecord::Duration);
    EXPECT_EQ(duration.number, 6);
    // The bytes "00 02 13 88" are read as 2 and 0x1388 = 5000 and combined into 2 * 10000 + 5000.
    EXPECT_EQ(duration.values[0], 2 * 10000 + 5000);
    const EventRecord& off = *table.GetAt(2);
    EXPECT_EQ(off.type, EventRecord::TurnOff);
    EXPECT_EQ(off.number, 7);
    EXPECT_EQ(off.time, when);
    // The turn-off record takes values 1 and 2 from the "D" line and 3 to 7 from the "E" line.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(off.values[i], i + 1) << i;
    // Year 39 lies past what the record's time holds.
    const EventRecord& bad = *table.GetAt(3);
    EXPECT_EQ(bad.type, EventRecord::BadDateTime);
    // A date the record cannot hold is marked BadDateTime, with 0xFFFF in its first value.
    EXPECT_EQ(bad.values[0], 0xFFFF);
}

TEST(KivProtocolASCIITest, TurnOffLinesWithoutTheirPartnerGiveNothing)
{
    struct Case {
        std::vector<int> types; // in sequence from 1
        std::vector<int> records;
    } cases[] = {
        {{'E', 'A'}, {EventRecord::Normal}},
        {{'D', 'A'}, {EventRecord::Normal}},
        {{'E', 'D', 'E'}, {EventRecord::TurnOff}},
        {{'D', 'E', 'D'}, {EventRecord::TurnOff}},
        {{'E', 'E', 'D', 0, 'A'}, {EventRecord::TurnOff, EventRecord::Normal}},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p;
        p.PrepareEventBuffers(static_cast<int>(c.types.size()));
        int sequence = 0;
        for (int type : c.types) {
            EventEntry e = entryOf(++sequence, type);
            // StoreEvent is fed entries directly, with the type in the first byte and a valid date
            // from the third byte on.
            e.data[0] = static_cast<uint8_t>(type);
            const uint8_t date[] = {0x17, 3, 15, 10, 30, 45};
            std::copy(std::begin(date), std::end(date), e.data + 2);
            ASSERT_EQ(p.StoreEvent(e), 1);
        }
        EventRecordTable table(5);
        ASSERT_EQ(p.CopyEvents(request(ProtocolRequest::EventMemory, 1, 300), &table, 5), 0);
        std::vector<int> types;
        for (const EventRecord& r : table.GetRecords())
            types.push_back(r.type);
        EXPECT_EQ(types, c.records) << c.types.size();
    }

    // More records than the table takes.
    ScriptedProtocol p;
    p.PrepareEventBuffers(3);
    for (int i = 1; i <= 3; ++i)
        p.StoreEvent(entryOf(i, 'B'));
    EventRecordTable small(2);
    // Three records do not fit a table of two: the first two are kept and kEventTableFull is
    // returned; a null table gives the same code.
    EXPECT_EQ(p.CopyEvents(request(ProtocolRequest::EventMemory, 1, 300), &small, 2), CProtocol::kEventTableFull);
    EXPECT_EQ(small.GetCount(), 2);
    EXPECT_EQ(p.CopyEvents(request(ProtocolRequest::EventMemory, 1, 300), nullptr, 0), CProtocol::kEventTableFull);
}

TEST(KivProtocolASCIITest, AnEventReadWithAMissingLineIsRepeatedAndGivesUpWith28)
{
    ProtocolSettings::SetCurrent(nullptr);
    ScriptedProtocol p;
    const QByteArray first = checked("0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;");
    const QByteArray second = checked("0002:42 06 00 02 13 88 00 00 00 00 00 00;");
    // The second attempt brings the line the first one lacked; lines kept from before stay.
    p.answers = {first, "end", second, "end"};
    EventRecordTable table(2);
    EXPECT_EQ(p.ReadEventMemory(1, 300, &table, 2), 0);
    EXPECT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(table.GetCount(), 2);

    ScriptedProtocol q;
    for (int i = 0; i < 11; ++i) {
        q.answers.push_back(first);
        q.answers.push_back("end");
    }
    EXPECT_EQ(q.ReadEventMemory(1, 300, &table, 2), CProtocol::kEventsIncomplete);
    EXPECT_EQ(q.sent.size(), 11u);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(KivProtocolASCIITest, TheStatusWordNamesItsDeviceAndItsReadiness)
{
    ProtocolSettings::SetCurrent(nullptr);
    ScriptedProtocol p;
    const ProtocolRequest r = request(ProtocolRequest::Read, 3, 900);
    EXPECT_EQ(p.GetStatusFlag(), 0);
    // Only the word at the status id, 900, is checked; other ids leave the flag as it was.
    EXPECT_EQ(p.CheckStatusWord(r, 901, 0x8005, 900), 0); // not the status word
    EXPECT_EQ(p.GetStatusFlag(), 0);
    // The status flag keeps only the 0x8000 bit of an accepted status word.
    EXPECT_EQ(p.CheckStatusWord(r, 900, 0x8002, 900), 0);
    EXPECT_EQ(p.GetStatusFlag(), 0x8000);
    // Word 0x0003 for device 3 asks for the block to be repeated and clears the flag.
    EXPECT_EQ(p.CheckStatusWord(r, 900, 0x0003, 900), CProtocol::kRepeatBlock);
    EXPECT_EQ(p.GetStatusFlag(), 0);

    // Answers alone do not make a connection fresh: the device must say it is ready.
    p.SetAnswerTime();
    // An answer time alone still counts as expired, until a status word with the 0x8000 bit
    // arrives.
    EXPECT_EQ(p.IsAnswerOrStatusExpired(), 1);
    p.CheckStatusWord(r, 900, 0x8002, 900);
    EXPECT_EQ(p.IsAnswerOrStatusExpired(), 0);
    // An answer 31 seconds old makes the connection expired again.
    p.SetAnswerTime(std::time(nullptr) - 31);
    EXPECT_EQ(p.IsAnswerOrStatusExpired(), 1);
}

TEST(KivProtocolASCIITest, ABlockAnswerOfAnotherDeviceIsReadAgain)
{
    ProtocolSettings::SetCurrent(nullptr);
    class StatusProtocol : public ScriptedProtocol {
    public:
        // Sends every received word through CheckStatusWord with 900 as the status id, so a block
        // read starting at 900 checks its first word.
        int OnValueReceived(const ProtocolRequest& r, int nID, int nWord) override
        {
            return CheckStatusWord(r, nID, nWord, 900);
        }
    } p;
    // The first answer at 900 is 32771 = 0x8003, which makes CheckStatusWord ask for a repeat, so
    // the block is requested again; the second pass brings 0x8002 and 8, and those are kept.
    p.answers = {checked("0:+32771;"), checked("1:+00007;"), checked("0:+32770;"), checked("1:+00008;")};
    uint16_t words[2] = {};
    EXPECT_EQ(p.ReadBlock(3, 900, words, 2), 0);
    EXPECT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(p.sent[0], checked("R3900+00002").prepend("KIV"));
    EXPECT_EQ(words[0], 0x8002);
    EXPECT_EQ(words[1], 8);
    EXPECT_EQ(p.GetStatusFlag(), 0x8000);
}

} // namespace
