#include "Protocol.h"
#include "ProtocolSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <thread>

using namespace nb;

namespace {

class TestSettings : public ProtocolSettings {
public:
    int retry = 10;
    int timeoutStatus = 30;
    int rcNoAnswer = 0;
    int rcNoAnswerWait = 0;
    int variant = 0;

    int GetRetryCount() const override { return retry; }
    int GetTimeoutStatusNoResponse() const override { return timeoutStatus; }
    int GetRcNoAnswer() const override { return rcNoAnswer; }
    int GetRcNoAnswerWait() const override { return rcNoAnswerWait; }
    int GetProtocolVariant() const override { return variant; }
};

// One scripted answer: what ReadAnswer returns, then what its evaluation returns and delivers.
struct Answer {
    int readRc = 0;
    int evalRc = 0;
    int value = 0;     // stored on evaluation success; -1 stores nothing
    int eventDone = 0; // event reads: the transfer ended
    std::vector<EventEntry> events;
};

struct Sent {
    ProtocolRequest request;
    QByteArray message;
};

// A transport that plays a table of answers and records what was asked.
class ScriptedProtocol : public CProtocol {
public:
    explicit ScriptedProtocol(int echo = 0)
        : CProtocol(echo)
    {
    }

    std::deque<int> writeResults; // default 0
    std::deque<Answer> answers;   // none left: ReadAnswer times out
    std::vector<Sent> sent;
    std::vector<std::pair<ProtocolRequest, int>> built; // request and value given to BuildMessage
    std::vector<ProtocolRequest> readRequests;
    std::vector<std::pair<int, int>> received; // OnValueReceived id and word
    std::function<int(const ProtocolRequest&, int, int)> onValue;
    int prepared = -1;
    int prepareCalls = 0;
    Answer current;

    static constexpr int kTimeout = -1013;

    QString GetDescription() override { return QStringLiteral("Scripted"); }
    void AfterNew() override {}
    void BeforeDelete() override {}
    int Connect() override { return SetAnswerTime(); }
    int Disconnect() override { return 0; }
    int IsConnected() override { return IsAnswerExpired() ? 2 : 1; }
    int EditProperties() override { return 0; }

    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override
    {
        sent.push_back({request, QByteArray(reinterpret_cast<const char*>(message.data()),
                                            static_cast<qsizetype>(message.size()))});
        if (writeResults.empty())
            return 0;
        const int rc = writeResults.front();
        writeResults.pop_front();
        return rc;
    }

    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override
    {
        readRequests.push_back(request);
        if (answers.empty())
            return kTimeout;
        current = answers.front();
        answers.pop_front();
        return current.readRc;
    }

    int GetValueFromAnswer(const ProtocolRequest&, std::span<const uint8_t>, uint16_t* pValue, uint16_t*) override
    {
        if (current.evalRc == 0 && current.value >= 0)
            *pValue = static_cast<uint16_t>(current.value);
        return current.evalRc;
    }

    // The message: kind, value low, value high; a text piece keeps its four characters.
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength) override
    {
        built.emplace_back(request, nValue);
        if (request.nKind == ProtocolRequest::LanguageText) {
            *pLength = 4;
            return 4;
        }
        message[0] = static_cast<uint8_t>(request.nKind);
        message[1] = static_cast<uint8_t>(nValue);
        message[2] = static_cast<uint8_t>(nValue >> 8);
        *pLength = 3;
        return 3;
    }

    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t>, int* pDone) override
    {
        readRequests.back().nAnswerCount = request.nAnswerCount;
        if (current.evalRc != 0)
            return current.evalRc;
        SingleLock lock(m_eventBufferLock);
        for (const EventEntry& e : current.events) {
            const size_t slot = e.sequence - 1u;
            if (slot < m_eventBuffers.size() && !m_eventBuffers[slot])
                m_eventBuffers[slot] = std::make_unique<EventEntry>(e);
        }
        *pDone = current.eventDone;
        return 0;
    }

    // One slot per record; the entry's code is the type letter, its data the raw event entry.
    int CopyEvents(const ProtocolRequest&, EventRecordTable* pTable, int nCount) override
    {
        for (const auto& e : m_eventBuffers) {
            const auto record = BuildEventRecord(e->code, e->data);
            if (!record)
                continue;
            if (!pTable || pTable->GetCount() >= nCount || !pTable->Add(*record))
                return kEventTableFull;
        }
        return 0;
    }

    void PrepareEventBuffers(int nCount) override
    {
        ++prepareCalls;
        prepared = nCount;
        SingleLock lock(m_eventBufferLock);
        m_eventBuffers.resize(static_cast<size_t>(nCount));
    }

    int OnValueReceived(const ProtocolRequest& request, int nID, int nWord) override
    {
        received.emplace_back(nID, nWord);
        return onValue ? onValue(request, nID, nWord) : 0;
    }

    size_t storedEvents()
    {
        SingleLock lock(m_eventBufferLock);
        size_t n = 0;
        for (const auto& e : m_eventBuffers)
            n += e ? 1 : 0;
        return n;
    }
};

Answer value(int v)
{
    return Answer{0, 0, v, 0, {}};
}

Answer readFails(int rc = ScriptedProtocol::kTimeout)
{
    return Answer{rc, 0, 0, 0, {}};
}

Answer evalFails(int rc = -23)
{
    return Answer{0, rc, 0, 0, {}};
}

EventEntry normalEvent(uint16_t sequence, uint8_t number)
{
    EventEntry e;
    e.valid = 1;
    e.sequence = sequence;
    e.code = 'A';
    const uint8_t raw[] = {number, 21, 6, 15, 10, 20, 30};
    std::memcpy(e.data, raw, sizeof raw);
    return e;
}

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldTz = qgetenv("TZ");
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    TestSettings settings;
    ScopedProtocolSettings published{&settings};

private:
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

} // namespace

// --- request loop ---

TEST_F(ProtocolTest, RequestIsTriedRetryCountPlusOneTimes)
{
    struct Case {
        int retry;
        int expectedSends;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{10, 11}, Case{-1, 1}}) {
        settings.retry = c.retry;
        ScriptedProtocol p;
        int v = 0;
        EXPECT_EQ(p.ReadInteger(1, 100, &v), ScriptedProtocol::kTimeout) << c.retry;
        EXPECT_EQ(static_cast<int>(p.sent.size()), c.expectedSends) << c.retry;
        EXPECT_EQ(static_cast<int>(p.readRequests.size()), c.expectedSends) << c.retry;
    }
}

TEST_F(ProtocolTest, RequestLoopWorksWithDefaultsWhenNoSettingsArePublished)
{
    ScopedProtocolSettings none(nullptr);
    ScriptedProtocol p;
    int v = 0;
    EXPECT_EQ(p.ReadInteger(1, 100, &v), ScriptedProtocol::kTimeout);
    EXPECT_EQ(p.sent.size(), 11u); // default retry count 10
    EXPECT_EQ(p.IsAnswerExpiredAt(0), 1);
    p.SetAnswerTime(1000);
    EXPECT_EQ(p.IsAnswerExpiredAt(1030), 0); // default 30 s
    EXPECT_EQ(p.IsAnswerExpiredAt(1031), 1);
}

TEST_F(ProtocolTest, ReadAndEvaluationFailuresAreRetriedAndTheLastErrorIsReturned)
{
    settings.retry = 3;
    struct Case {
        std::vector<Answer> answers;
        int expected;
        size_t sends;
    };
    const Case cases[] = {
        {{readFails(), evalFails(-23), value(0x55)}, 0, 3},
        {{evalFails(-1), readFails(-20), evalFails(-23), readFails(-22)}, -22, 4},
        {{value(7)}, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p;
        p.answers.assign(c.answers.begin(), c.answers.end());
        int v = 0;
        EXPECT_EQ(p.ReadInteger(2, 10, &v), c.expected);
        EXPECT_EQ(p.sent.size(), c.sends);
    }
}

TEST_F(ProtocolTest, FailedSendEndsTheRequestWithoutRetry)
{
    settings.retry = 5;
    ScriptedProtocol p;
    p.writeResults = {-18};
    int v = 0;
    EXPECT_EQ(p.ReadInteger(1, 1, &v), -18);
    EXPECT_EQ(p.WriteInteger(1, 1, 5, 0), ScriptedProtocol::kTimeout); // the next send succeeds
    ScriptedProtocol q;
    q.writeResults = {-18};
    EXPECT_EQ(q.WriteInteger(1, 1, 5, 0), -18);
    EXPECT_EQ(q.sent.size(), 1u);
    EXPECT_TRUE(q.readRequests.empty());
}

TEST_F(ProtocolTest, ReadIntegerStoresTheLowWordOnlyAndOnlyOnSuccess)
{
    settings.variant = 1;
    ScriptedProtocol p;
    p.answers = {value(0xBEEF)};
    int v = 0x7FFF0000;
    ASSERT_EQ(p.ReadInteger(3, 900, &v), 0);
    EXPECT_EQ(v, 0x7FFFBEEF);
    ASSERT_EQ(p.built.size(), 1u);
    const ProtocolRequest& r = p.built[0].first;
    EXPECT_EQ(r.nKind, ProtocolRequest::Read);
    EXPECT_EQ(r.nDeviceNr, 3);
    EXPECT_EQ(r.nID, 900);
    EXPECT_EQ(r.nIndex, -1);
    EXPECT_EQ(r.nProtocolVariant, 1);
    EXPECT_EQ(p.built[0].second, 1);

    // A transport that delivers no word leaves the value as it was.
    ScriptedProtocol q;
    q.answers = {Answer{0, 0, -1, 0, {}}};
    v = -2;
    EXPECT_EQ(q.ReadInteger(3, 900, &v), 0);
    EXPECT_EQ(v, -2);

    settings.retry = 0;
    ScriptedProtocol f;
    f.answers = {evalFails()};
    v = 1234;
    EXPECT_EQ(f.ReadInteger(3, 900, &v), -23);
    EXPECT_EQ(v, 1234);
}

TEST_F(ProtocolTest, WriteIntegerEchoCheck)
{
    settings.retry = 4;
    struct Case {
        int echo;
        int written;
        int answered;
        int expected;
        size_t sends;
    };
    const Case cases[] = {
        {1, 0x1234, 0x1235, CProtocol::kEchoMismatch, 1}, // no retry after a mismatch
        {0, 0x1234, 0x1235, 0, 1},
        {1, 0x1234, 0x1234, 0, 1},
        {1, 0x11234, 0x1234, 0, 1}, // only the low 16 bits count
        {1, -1, 0xFFFF, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p(c.echo);
        p.answers = {value(c.answered)};
        EXPECT_EQ(p.WriteInteger(2, 501, c.written, 0), c.expected) << c.echo << " " << c.answered;
        EXPECT_EQ(p.sent.size(), c.sends);
        ASSERT_EQ(p.built.size(), 1u);
        EXPECT_EQ(p.built[0].first.nKind, ProtocolRequest::Write);
        EXPECT_EQ(p.built[0].second, c.written);
    }

    // Evaluation failures are retried even with echo check on.
    ScriptedProtocol p(1);
    p.answers = {evalFails(), value(9)};
    EXPECT_EQ(p.WriteInteger(2, 501, 9, 0), 0);
    EXPECT_EQ(p.sent.size(), 2u);
}

TEST_F(ProtocolTest, RemoteControlWriteWithoutAnswer)
{
    settings.rcNoAnswer = 1;
    settings.rcNoAnswerWait = 0x10001; // only the low 16 bits: 1 ms

    ScriptedProtocol p(1);
    EXPECT_EQ(p.WriteInteger(1, 77, 3, 1), 0);
    EXPECT_EQ(p.sent.size(), 1u);
    EXPECT_TRUE(p.readRequests.empty());

    // Mode 0 still waits for its answer.
    settings.retry = 0;
    ScriptedProtocol q(1);
    EXPECT_EQ(q.WriteInteger(1, 77, 3, 0), ScriptedProtocol::kTimeout);
    EXPECT_EQ(q.readRequests.size(), 1u);

    // Without RcNoAnswer a mode-1 write is an ordinary write.
    settings.rcNoAnswer = 0;
    ScriptedProtocol r(1);
    r.answers = {value(3)};
    EXPECT_EQ(r.WriteInteger(1, 77, 3, 1), 0);
    EXPECT_EQ(r.readRequests.size(), 1u);
}

TEST_F(ProtocolTest, ResetEventMemoryWritesTheResetCode)
{
    ScriptedProtocol p(1);
    p.answers = {value(2)};
    EXPECT_EQ(p.ResetEventMemory(4, 4000), 0);
    ASSERT_EQ(p.built.size(), 1u);
    EXPECT_EQ(p.built[0].first.nKind, ProtocolRequest::Write);
    EXPECT_EQ(p.built[0].first.nID, 4000);
    EXPECT_EQ(p.built[0].second, 2);
}

// --- block reads ---

TEST_F(ProtocolTest, ReadBlockReadsEveryWordOfOneRequest)
{
    settings.variant = 1; // not for blocks
    ScriptedProtocol p;
    p.answers = {value(10), value(11), value(12)};
    std::vector<uint16_t> words(3, 0xAAAA);
    ASSERT_EQ(p.ReadBlock(2, 900, words, 3), 0);
    EXPECT_EQ(words, (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_EQ(p.sent.size(), 1u);
    ASSERT_EQ(p.built.size(), 1u);
    EXPECT_EQ(p.built[0].second, 3);
    EXPECT_EQ(p.built[0].first.nProtocolVariant, 0);
    ASSERT_EQ(p.readRequests.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.readRequests[static_cast<size_t>(i)].nIndex, i);
    EXPECT_EQ(p.received, (std::vector<std::pair<int, int>>{{900, 10}, {901, 11}, {902, 12}}));
}

TEST_F(ProtocolTest, ReadBlockOfNoWordsSendsAndReadsNothing)
{
    ScriptedProtocol p;
    std::vector<uint16_t> words;
    EXPECT_EQ(p.ReadBlock(1, 900, words, 0), 0);
    EXPECT_EQ(p.sent.size(), 1u);
    EXPECT_TRUE(p.readRequests.empty());
}

TEST_F(ProtocolTest, ReadBlockAnsweredByAnotherDeviceIsRepeated)
{
    settings.retry = 2;
    ScriptedProtocol p;
    // Word 0 is the status word; the first answer comes from the wrong device.
    p.onValue = [](const ProtocolRequest&, int id, int word) {
        return id == 900 && word == 0x0F ? CProtocol::kRepeatBlock : 0;
    };
    p.answers = {value(0x0F), value(66), value(67), value(0x01), value(5), value(6)};
    std::vector<uint16_t> words(3, 0);
    ASSERT_EQ(p.ReadBlock(2, 900, words, 3), 0);
    EXPECT_EQ(words, (std::vector<uint16_t>{1, 5, 6}));
    EXPECT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(p.readRequests.size(), 6u); // the skipped answer was read to its end
}

TEST_F(ProtocolTest, ReadBlockNeverAnsweredByTheRightDeviceFailsAndKeepsTheBuffer)
{
    settings.retry = 1;
    ScriptedProtocol p;
    p.onValue = [](const ProtocolRequest&, int id, int) { return id == 900 ? CProtocol::kRepeatBlock : 0; };
    p.answers = {value(0x0F), value(66), value(0x0F), value(67)};
    std::vector<uint16_t> words{7, 8};
    EXPECT_EQ(p.ReadBlock(2, 900, words, 2), CProtocol::kBlockFromOtherDevice);
    EXPECT_EQ(words, (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(p.sent.size(), 2u);
}

TEST_F(ProtocolTest, ReadBlockFailureLeavesTheBufferAndStopsAtTheFailingWord)
{
    settings.retry = 1;
    ScriptedProtocol p;
    p.answers = {value(1), readFails(), value(3), evalFails(-25)};
    std::vector<uint16_t> words{7, 8, 9};
    EXPECT_EQ(p.ReadBlock(2, 100, words, 3), -25);
    EXPECT_EQ(words, (std::vector<uint16_t>{7, 8, 9}));
    EXPECT_EQ(p.readRequests.size(), 4u); // two answers per attempt, then the attempt ends
    EXPECT_EQ(p.sent.size(), 2u);

    ScriptedProtocol q;
    q.writeResults = {-18};
    EXPECT_EQ(q.ReadBlock(2, 100, words, 3), -18);
    EXPECT_EQ(q.sent.size(), 1u);
}

TEST_F(ProtocolTest, ReadBlockStaysWithinTheCallersBuffer)
{
    ScriptedProtocol p;
    p.answers = {value(1), value(2), value(3)};
    std::vector<uint16_t> storage{0, 0, 0xCCCC};
    EXPECT_EQ(p.ReadBlock(1, 900, std::span<uint16_t>(storage).first(2), 69), 0);
    EXPECT_EQ(storage, (std::vector<uint16_t>{1, 2, 0xCCCC}));
    EXPECT_EQ(p.built[0].second, 2);
}

// --- strings and language texts ---

TEST_F(ProtocolTest, WriteStringSendsLowByteFirstWordsAndConverts)
{
    struct Case {
        QByteArray text;
        int count;
        int convert;
        std::vector<int> words;
    };
    const Case cases[] = {
        {"AB\xE4x", 4, 0, {0x4241, 0x78E4}},
        {"AB\xE4x", 4, 1, {0x4241, 0x78E1}},
        {"ABC", 3, 0, {0x4241}},          // odd last byte is not sent
        {"AB", 6, 0, {0x4241, 0, 0}},     // beyond the text: zeros, never the caller's memory
        {QByteArray(), 4, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p;
        for (int w : c.words)
            p.answers.push_back(value(w));
        EXPECT_EQ(p.WriteString(5, 300, c.text, c.count, c.convert), 0);
        ASSERT_EQ(p.built.size(), c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(p.built[i].first.nID, 300 + static_cast<int>(i));
            EXPECT_EQ(p.built[i].first.nKind, ProtocolRequest::Write);
            EXPECT_EQ(p.built[i].second, c.words[i]);
        }
    }
}

TEST_F(ProtocolTest, WriteStringStopsAtTheFirstError)
{
    settings.retry = 0;
    ScriptedProtocol p;
    p.answers = {value(0x4241), evalFails()};
    EXPECT_EQ(p.WriteString(5, 300, "ABCDEF", 6, 0), -23);
    EXPECT_EQ(p.built.size(), 2u);
}

TEST_F(ProtocolTest, ReadStringReadsWholeWordsAndConvertsEveryByte)
{
    ScriptedProtocol p;
    p.answers = {value(0xE2E1), value(0xE7F5)};
    char buffer[6] = {0, 0, 0, 0, '\xEF', 'z'};
    ASSERT_EQ(p.ReadString(1, 40, std::span<char>(buffer), 5, 1), 0);
    EXPECT_EQ(p.readRequests.size(), 2u);
    EXPECT_EQ(p.built[1].first.nID, 41);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("\xE4\xDF\xFCg\xF6z", 6));

    // Without conversion the bytes stay as the device sent them.
    ScriptedProtocol q;
    q.answers = {value(0xE2E1)};
    char raw[2] = {};
    ASSERT_EQ(q.ReadString(1, 40, std::span<char>(raw), 2, 0), 0);
    EXPECT_EQ(QByteArray(raw, 2), QByteArray("\xE1\xE2", 2));
}

TEST_F(ProtocolTest, ReadStringFailureIsReturnedWithoutConversion)
{
    settings.retry = 0;
    ScriptedProtocol p;
    p.answers = {value(0x4241), readFails()};
    char buffer[5] = {0, 0, '\xE1', '\xE1', '\xE1'};
    EXPECT_EQ(p.ReadString(1, 40, std::span<char>(buffer), 5, 1), ScriptedProtocol::kTimeout);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("AB\xE1\xE1\xE1", 5));

    // A buffer smaller than the count given is never written past.
    ScriptedProtocol q;
    q.answers = {value(0x4241), value(0x4443)};
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(q.ReadString(1, 40, std::span<char>(small), 64, 0), 0);
    EXPECT_EQ(q.readRequests.size(), 1u);
    EXPECT_EQ(QByteArray(small, 3), QByteArray("ABx"));
}

TEST_F(ProtocolTest, ReadStringKeepsWordsTheTransportDoesNotDeliver)
{
    ScriptedProtocol p;
    p.answers = {Answer{0, 0, -1, 0, {}}};
    char buffer[2] = {'o', 'k'};
    EXPECT_EQ(p.ReadString(1, 40, std::span<char>(buffer), 2, 0), 0);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("ok"));
}

TEST_F(ProtocolTest, WriteLanguageTextSendsFourCharacterPieces)
{
    ScriptedProtocol p;
    for (int i = 0; i < 4; ++i)
        p.answers.push_back(value(0));
    const QByteArray text = "Ein             ";
    ASSERT_EQ(p.WriteLanguageText(3, 12, text, 16, 0), 0);
    ASSERT_EQ(p.sent.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Sent& s = p.sent[static_cast<size_t>(i)];
        EXPECT_EQ(s.request.nKind, ProtocolRequest::LanguageText);
        EXPECT_EQ(s.request.nDeviceNr, 3);
        EXPECT_EQ(s.request.nID, 12 * 4 + i);
        EXPECT_EQ(s.request.nIndex, -1);
        EXPECT_EQ(s.message, text.mid(4 * i, 4));
        EXPECT_EQ(p.built[static_cast<size_t>(i)].second, 0);
    }
}

TEST_F(ProtocolTest, WriteLanguageTextStaysWithinTextAndBuffer)
{
    struct Case {
        QByteArray text;
        int count;
        int convert;
        std::vector<QByteArray> pieces;
    };
    const QByteArray longLine = QByteArray(99, 'a') + QByteArray(16, ' '); // as a 115-character line
    const Case cases[] = {
        {"Hi", 8, 0, {QByteArray("Hi\0\0", 4), QByteArray(4, '\0')}},
        {QByteArray("ab\0cdef", 7), 8, 0, {QByteArray("ab\0\0", 4), QByteArray(4, '\0')}},
        {"\xB0\xDF\xE4\xF6\xFC", 8, 1, {"\xDF\xE2\xE1\xEF", QByteArray("\xF5\0\0\0", 4)}},
        {longLine, 16, 0, {"aaaa", "aaaa", "aaaa", "aaaa"}},
        {"xyz", 7, 0, {QByteArray("xyz\0", 4)}},
    };
    for (const Case& c : cases) {
        ScriptedProtocol p;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            p.answers.push_back(value(0));
        EXPECT_EQ(p.WriteLanguageText(1, 0, c.text, c.count, c.convert), 0);
        ASSERT_EQ(p.sent.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(p.sent[i].message, c.pieces[i]);
    }

    // The last of the 99 characters is in piece 24; a count beyond the buffer stops there.
    ScriptedProtocol p;
    settings.retry = 0;
    for (int i = 0; i < 30; ++i)
        p.answers.push_back(value(0));
    EXPECT_EQ(p.WriteLanguageText(1, 0, longLine, 400, 0), 0);
    ASSERT_EQ(p.sent.size(), 25u);
    EXPECT_EQ(p.sent[24].message, QByteArray("aaa\0", 4));
}

TEST_F(ProtocolTest, WriteLanguageTextStopsAtTheFirstFailingPiece)
{
    settings.retry = 1;
    ScriptedProtocol p;
    p.answers = {value(0), evalFails(-23), evalFails(-23)};
    EXPECT_EQ(p.WriteLanguageText(1, 2, "0123456789ABCDEF", 16, 0), -23);
    EXPECT_EQ(p.sent.size(), 3u); // piece 0 once, piece 1 twice
    EXPECT_EQ(p.sent[2].request.nID, 9);
}

// --- event memory ---

TEST_F(ProtocolTest, EventReadCollectsAnswersUntilDoneAndCopiesRecords)
{
    ScriptedProtocol p;
    p.answers = {Answer{0, 0, 0, 0, {normalEvent(1, 7)}}, Answer{0, 0, 0, 0, {normalEvent(2, 8)}},
                 Answer{0, 0, 0, 1, {}}};
    EventRecordTable table(5);
    ASSERT_EQ(p.ReadEventMemory(3, 2000, &table, 2), 0);
    EXPECT_EQ(p.prepared, 2);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0)->number, 7);
    EXPECT_EQ(table.GetAt(1)->number, 8);
    ASSERT_EQ(p.built.size(), 1u);
    EXPECT_EQ(p.built[0].first.nKind, ProtocolRequest::EventMemory);
    EXPECT_EQ(p.built[0].first.nID, 2000);
    EXPECT_EQ(p.built[0].second, 1);
    ASSERT_EQ(p.readRequests.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.readRequests[static_cast<size_t>(i)].nAnswerCount, i + 1);
}

TEST_F(ProtocolTest, EventReadWithAGapIsRepeatedAndKeepsWhatArrived)
{
    settings.retry = 3;
    ScriptedProtocol p;
    // First attempt: event 2 is lost; second attempt: only event 2 comes.
    p.answers = {Answer{0, 0, 0, 1, {normalEvent(1, 7)}}, Answer{0, 0, 0, 1, {normalEvent(2, 8)}}};
    EventRecordTable table(2);
    ASSERT_EQ(p.ReadEventMemory(3, 2000, &table, 2), 0);
    EXPECT_EQ(p.sent.size(), 2u);
    EXPECT_EQ(p.prepareCalls, 1);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(p.readRequests[1].nAnswerCount, 1); // counted per attempt
}

TEST_F(ProtocolTest, EventReadThatNeverCompletesFailsWithAnEmptyTable)
{
    settings.retry = 2;
    ScriptedProtocol p;
    for (int i = 0; i < 3; ++i)
        p.answers.push_back(Answer{0, 0, 0, 1, {normalEvent(1, 7)}});
    EventRecordTable table(2);
    EXPECT_EQ(p.ReadEventMemory(3, 2000, &table, 2), CProtocol::kEventsIncomplete);
    EXPECT_EQ(p.sent.size(), 3u);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(ProtocolTest, EventReadFailures)
{
    settings.retry = 1;
    {
        ScriptedProtocol p;
        p.writeResults = {-18};
        EventRecordTable table(1);
        EXPECT_EQ(p.ReadEventMemory(1, 1, &table, 1), -18);
        EXPECT_EQ(p.sent.size(), 1u);
    }
    {
        ScriptedProtocol p;
        p.answers = {evalFails(-25), readFails()};
        EventRecordTable table(1);
        EXPECT_EQ(p.ReadEventMemory(1, 1, &table, 1), ScriptedProtocol::kTimeout);
        EXPECT_EQ(p.sent.size(), 2u);
    }
    {
        // The table limits the count; a table too small ends the read.
        ScriptedProtocol p;
        p.answers = {Answer{0, 0, 0, 1, {normalEvent(1, 7)}}};
        EventRecordTable table(1);
        EXPECT_EQ(p.ReadEventMemory(1, 1, &table, 5), 0);
        EXPECT_EQ(p.prepared, 1);
        EXPECT_EQ(table.GetCount(), 1);
    }
    {
        ScriptedProtocol p;
        p.answers = {Answer{0, 0, 0, 1, {}}};
        EXPECT_EQ(p.ReadEventMemory(1, 1, nullptr, 5), 0);
        EXPECT_EQ(p.prepared, 0);
    }
}

TEST_F(ProtocolTest, EventReadStartsWithAnEmptyTableAndFreshBuffers)
{
    ScriptedProtocol p;
    EventRecordTable table(2);
    EventRecord old;
    old.type = EventRecord::Normal;
    table.Add(old);
    p.answers = {Answer{0, 0, 0, 1, {normalEvent(1, 9)}}};
    ASSERT_EQ(p.ReadEventMemory(1, 1, &table, 1), 0);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetAt(0)->number, 9);
    EXPECT_EQ(p.storedEvents(), 1u);
    p.ClearEventBuffers();
    EXPECT_EQ(p.storedEvents(), 0u);
    EXPECT_EQ(p.CheckEventBuffers(), 0); // empty array
}

// --- event records ---

namespace {

QByteArray recordBytes(const EventRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

EventRecord parsedRecord(int letter, std::vector<uint8_t> entry)
{
    const auto r = CProtocol::BuildEventRecord(letter, entry);
    return r ? *r : EventRecord{};
}

} // namespace

TEST_F(ProtocolTest, ParseEventTimeTakesLocalTimeAndRefusesImpossibleDates)
{
    struct Case {
        std::array<uint8_t, 6> bytes;
        time_t expected;
    };
    const Case cases[] = {
        {{21, 6, 15, 10, 20, 30}, 1623745230},     // 2021-06-15 10:20:30 CEST
        {{99, 12, 31, 23, 59, 59}, 946681199},     // 1999-12-31 23:59:59 CET
        {{0, 1, 1, 0, 0, 0}, 946681200},           // 2000-01-01 00:00:00 CET
        {{24, 2, 29, 12, 0, 0}, 1709204400},       // leap day
        {{70, 1, 1, 0, 0, 0}, -3600},              // before the epoch in UTC
        {{38, 1, 19, 4, 14, 7}, 2147483647},       // the last second in 32 bits
        {{38, 1, 19, 4, 14, 8}, 0},                // beyond it
        {{23, 2, 29, 12, 0, 0}, 0},                // no leap year
        {{21, 4, 31, 12, 0, 0}, 0},                // 31 April
        {{21, 11, 31, 12, 0, 0}, 0},               // 31 November
        {{39, 3, 15, 12, 0, 0}, 0},                // 2039
        {{69, 3, 15, 12, 0, 0}, 0},
        {{21, 0, 15, 12, 0, 0}, 0},
        {{21, 13, 15, 12, 0, 0}, 0},
        {{21, 6, 0, 12, 0, 0}, 0},
        {{21, 6, 15, 24, 0, 0}, 0},
        {{21, 6, 15, 12, 60, 0}, 0},
        {{21, 6, 15, 12, 0, 60}, 0},
        {{255, 6, 15, 12, 0, 0}, 0},               // 2155
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProtocol::ParseEventTime(c.bytes), c.expected) << int(c.bytes[0]) << "-" << int(c.bytes[1]) << "-"
                                                                   << int(c.bytes[2]);
    const uint8_t shortInput[5] = {21, 6, 15, 10, 20};
    EXPECT_EQ(CProtocol::ParseEventTime(shortInput), 0);
}

TEST_F(ProtocolTest, BuildEventRecordByLetter)
{
    // Golden 40-byte records, little-endian.
    struct Case {
        int letter;
        std::vector<uint8_t> entry;
        QByteArray expected;
    };
    const Case cases[] = {
        {'A', {7, 21, 6, 15, 10, 20, 30},
         QByteArray::fromHex("01000000" "0700" "0000" "ce62c860" "00000000" + QByteArray(48, '0'))},
        {'B', {12, 0x00, 0x03, 0x00, 0x2A},
         QByteArray::fromHex("02000000" "0c00" "0000" "00000000" "5a750000" + QByteArray(48, '0'))},
        {'B', {12, 0xFF, 0xFF, 0xFF, 0xFF}, // no time, so no date check
         QByteArray::fromHex("02000000" "0c00" "0000" "00000000" "efd81027" + QByteArray(48, '0'))},
        {'C', {200, 21, 6, 15, 10, 20, 30, 0xAB, 0xCD},
         QByteArray::fromHex("03000000" "c800" "0000" "ce62c860" "cdab0000" + QByteArray(48, '0'))},
        {'E', {255, 21, 6, 15, 10, 20, 30, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0xFF, 0xFF},
         QByteArray::fromHex("04000000" "ff00" "0000" "ce62c860" "01000000" "02000000" "03000000" "04000000"
                             "05000000" "06000000" "ffff0000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordBytes(parsedRecord(c.letter, c.entry)).toHex(), c.expected.toHex()) << char(c.letter);

    EXPECT_FALSE(CProtocol::BuildEventRecord('D', std::vector<uint8_t>(21, 1)));
    EXPECT_FALSE(CProtocol::BuildEventRecord('X', std::vector<uint8_t>(21, 1)));
    EXPECT_FALSE(CProtocol::BuildEventRecord(0, std::vector<uint8_t>(21, 1)));
    EXPECT_FALSE(CProtocol::BuildEventRecord('E', std::vector<uint8_t>(20, 1))); // too short for its values
    EXPECT_FALSE(CProtocol::BuildEventRecord('A', std::vector<uint8_t>(6, 1)));
}

TEST_F(ProtocolTest, EventWithAnImpossibleDateBecomesAFaultyDateRecord)
{
    const std::vector<std::vector<uint8_t>> dates = {
        {39, 3, 15, 12, 0, 0}, {21, 4, 31, 12, 0, 0}, {38, 1, 19, 4, 14, 8}, {21, 6, 15, 25, 0, 0}};
    for (int letter : {'A', 'C', 'E'}) {
        for (const auto& date : dates) {
            std::vector<uint8_t> entry{42};
            entry.insert(entry.end(), date.begin(), date.end());
            entry.resize(21, 0x11);
            const time_t before = std::time(nullptr);
            const EventRecord r = parsedRecord(letter, entry);
            const time_t after = std::time(nullptr);
            EXPECT_EQ(r.type, EventRecord::BadDateTime);
            EXPECT_EQ(r.number, 42);
            EXPECT_GE(r.time, before);
            EXPECT_LE(r.time, after);
            EXPECT_EQ(r.values[0], 0xFFFF);
            for (int i = 1; i < 7; ++i)
                EXPECT_EQ(r.values[i], 0);
            EXPECT_EQ(r.reserved, 0);
        }
    }
}

// --- character set ---

TEST_F(ProtocolTest, DeviceCharacterSetConversion)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);

    QByteArray toDevice = all;
    CProtocol::ConvertToDevice(std::span<char>(toDevice.data(), 256));
    QByteArray fromDevice = all;
    CProtocol::ConvertFromDevice(std::span<char>(fromDevice.data(), 256));

    const std::pair<int, int> writing[] = {{0xB0, 0xDF}, {0xDF, 0xE2}, {0xE4, 0xE1}, {0xF6, 0xEF}, {0xFC, 0xF5}};
    const std::pair<int, int> reading[] = {{0xDF, 0xB0}, {0xE2, 0xDF}, {0xE1, 0xE4},
                                           {0xEF, 0xF6}, {0xF5, 0xFC}, {0xE7, 0x67}};
    for (int i = 0; i < 256; ++i) {
        int expectedTo = i;
        for (auto [pc, dev] : writing)
            if (pc == i)
                expectedTo = dev;
        int expectedFrom = i;
        for (auto [dev, pc] : reading)
            if (dev == i)
                expectedFrom = pc;
        EXPECT_EQ(static_cast<uint8_t>(toDevice[i]), expectedTo) << i;
        EXPECT_EQ(static_cast<uint8_t>(fromDevice[i]), expectedFrom) << i;
    }
}

// --- connection state, module state ---

TEST_F(ProtocolTest, AnswerExpiry)
{
    settings.timeoutStatus = 30;
    ScriptedProtocol p;
    EXPECT_EQ(p.IsAnswerExpired(), 1);
    EXPECT_EQ(p.GetAnswerTime(), 0);
    EXPECT_EQ(p.Connect(), 0);
    EXPECT_EQ(p.IsAnswerExpired(), 0);
    EXPECT_EQ(p.IsConnected(), 1);

    p.SetAnswerTime(5000);
    EXPECT_EQ(p.IsAnswerExpiredAt(5000), 0);
    EXPECT_EQ(p.IsAnswerExpiredAt(5030), 0); // exactly the time-out is fresh
    EXPECT_EQ(p.IsAnswerExpiredAt(5031), 1);
    settings.timeoutStatus = 0;
    EXPECT_EQ(p.IsAnswerExpiredAt(5001), 1);
}

TEST_F(ProtocolTest, ModuleHandleOwnerAndMonitor)
{
    ScriptedProtocol p(1);
    EXPECT_EQ(p.GetDllInstance(), nullptr);
    EXPECT_FALSE(p.GetOwnerWindow());
    EXPECT_EQ(p.GetUseEcho(), 1);
    int module = 0;
    p.SetDllInstance(&module);
    EXPECT_EQ(p.GetDllInstance(), &module);

    MessageTarget target;
    p.SetOwnerWindow(target.ref());
    ASSERT_TRUE(p.GetOwnerWindow());
    EXPECT_TRUE(p.GetOwnerWindow()->alive());

    int monitor = 0;
    EXPECT_EQ(p.SetMonitorMode(&monitor, 0), 0);
    EXPECT_EQ(CProtocol::GetMonitor(), &monitor);
    EXPECT_EQ(CProtocol::GetMonitorMode(), 0);
    EXPECT_EQ(p.GetRuntimeClass(), NB_RUNTIME_CLASS(CObject));
}

// --- concurrency ---

namespace {

// A transport that notices when a second request starts before the first has been evaluated.
class ExclusiveProtocol : public ScriptedProtocol {
public:
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};

    // Messages are built before the lock is taken: nothing shared here.
    int BuildMessage(const ProtocolRequest&, int, std::span<uint8_t>, int* pLength) override
    {
        *pLength = 3;
        return 3;
    }

    int WriteMessage(const ProtocolRequest&, std::span<const uint8_t>) override
    {
        if (inFlight.fetch_add(1) != 0)
            overlapped = true;
        std::this_thread::yield();
        return 0;
    }
    int ReadAnswer(const ProtocolRequest&, std::span<uint8_t>) override
    {
        std::this_thread::yield();
        return 0;
    }
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t>, uint16_t* pValue,
                           uint16_t*) override
    {
        *pValue = static_cast<uint16_t>(request.nID);
        // A single request ends with its answer, a block (three words here) with its last one.
        if (request.nIndex < 0 || request.nIndex == 2)
            inFlight.fetch_sub(1);
        return 0;
    }
};

} // namespace

TEST_F(ProtocolTest, RequestsFromSeveralThreadsNeverInterleave)
{
    ExclusiveProtocol p;
    auto worker = [&p](int base) {
        for (int i = 0; i < 300; ++i) {
            int v = 0;
            if (p.ReadInteger(1, base + i, &v) != 0 || v != base + i)
                p.overlapped = true;
            std::vector<uint16_t> words(3);
            if (p.ReadBlock(1, base, words, 3) != 0)
                p.overlapped = true;
        }
    };
    std::thread a(worker, 1000);
    std::thread b(worker, 2000);
    worker(3000);
    a.join();
    b.join();
    EXPECT_FALSE(p.overlapped.load());
}
