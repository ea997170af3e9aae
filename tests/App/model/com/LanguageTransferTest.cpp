// Language texts sent through the communication manager to the recording driver: the exact 16
// bytes of every entry, the range, the order of the messages and the first failure ending the
// transfer.
#include "ComTestSupport.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "langtexts/LanguageTextList.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Name under which the recording driver library is registered and selected.
const QString kRecorder = QStringLiteral("Recorder");

class LanguageTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerDriver(kRecorder, kRecordingDriver);
        // The manager looks up the registered driver under kProductKey. Its empty target leaves
        // only m_task's messages to be collected.
        m_manager = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
        ASSERT_EQ(m_manager->SelectDriver(kRecorder), 0);
        ASSERT_EQ(m_manager->Connect(), 0);
        ASSERT_TRUE(m_texts.LoadFile(QStringLiteral(NB_TEST_FIXTURES "/langtexts/sample.lng")));
        // The log is cleared after Connect, so each test sees only the calls its own transfer
        // makes.
        m_log.reset();
    }
    void TearDown() override
    {
        m_task.Stop(true);
        m_manager.reset();
    }

    bool ended() const
    {
        for (const PostedMessage& m : m_target.all)
            if (m.wParam == TASK_FINISHED || m.wParam == TASK_STOPPED || m.wParam == TASK_ERROR)
                return true;
        return false;
    }
    void transfer(int from, int to)
    {
        // The texts go to device 2, and to -1 covers the whole file.
        ASSERT_NE(m_texts.StartTransfer(&m_task, m_manager.get(), 2, from, to), 0);
        ASSERT_TRUE(WaitUntil([this] { return ended(); }));
        m_task.Stop(true);
    }
    // Builds the expected log line: device, number, quoted text, its length 16 and a final 0. For
    // example, sent(1, "Ein             ") gives "WriteLanguageText 2 1 'Ein             ' 16 0".
    static std::string sent(int number, const char* text) { return "WriteLanguageText 2 " + std::to_string(number) + " '" + text + "' 16 0"; }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    // Declared before the manager, so the log outlives it and is reset only when the fixture ends.
    RecordingLog m_log;
    PlantSettings m_settings{plantFile(5)};
    TaskMessages m_target;
    CBackgroundTask m_task{&m_target};
    CLanguageTextList m_texts;
    std::unique_ptr<CComManager> m_manager;
};

TEST_F(LanguageTransferTest, AllTextsSendsEveryNumberedEntryAsItsSixteenBytes)
{
    transfer(0, -1);
    // Entries go out in file order, not in number order: 200 is sent before 100.
    const std::vector<std::string> expected = {
        sent(0, "Bereit          "),
        sent(1, "Ein             "),
        sent(2, "Aus             "),
        sent(12, "St\xf6rung Pumpe 1 "),
        sent(13, "\xc4nderung \xfc" "ber 16"),
        sent(14, " Ohne Anf\xfchrungs"),
        sent(15, "Nur ein Anf\xfchrun"),
        sent(200, "Men\xfc \x80 Preis    "),
        sent(100, "Hundert         "),
        sent(150, "LLLLLLLLLLLLLLLL"),
        sent(151, "Nach langer Zeil"),
        sent(199, "Letzter         "),
    };
    EXPECT_EQ(m_log.lines("WriteLanguageText"), expected);
    // The lParam of each TASK_ITEMDONE is the entry number, matching the log one for one.
    EXPECT_EQ(m_target.params(TASK_ITEMDONE), (std::vector<intptr_t>{0, 1, 2, 12, 13, 14, 15, 200, 100, 150, 151, 199}));
    EXPECT_EQ(m_target.count(TASK_FINISHED), 1);
    EXPECT_EQ(m_target.all.front().wParam, TASK_STARTED);
    EXPECT_EQ(m_target.all.back().wParam, TASK_FINISHED);
}

TEST_F(LanguageTransferTest, RangeSendsOnlyItsNumbersInFileOrder)
{
    transfer(100, 199);
    EXPECT_EQ(m_log.lines("WriteLanguageText"),
              (std::vector<std::string>{sent(100, "Hundert         "), sent(150, "LLLLLLLLLLLLLLLL"),
                                        sent(151, "Nach langer Zeil"), sent(199, "Letzter         ")}));
    EXPECT_EQ(m_target.count(TASK_FINISHED), 1);
}

TEST_F(LanguageTransferTest, FirstFailedSendEndsWithItsCode)
{
    // The driver's Result setting makes the first send return -23. That entry is still reported
    // done, and the transfer ends with -23 as TASK_ERROR.
    m_log.set("Result", -23);
    transfer(0, -1);
    EXPECT_EQ(m_log.lines("WriteLanguageText").size(), 1u);
    EXPECT_EQ(m_target.params(TASK_ITEMDONE), (std::vector<intptr_t>{0}));
    EXPECT_EQ(m_target.params(TASK_ERROR), (std::vector<intptr_t>{-23}));
    EXPECT_EQ(m_target.count(TASK_FINISHED), 0);
    EXPECT_EQ(m_target.count(TASK_STOPPED), 0);
    // The task reaches its Finished state even though no TASK_FINISHED message was posted.
    EXPECT_EQ(m_task.GetState(), CBackgroundTask::Finished);
}

TEST_F(LanguageTransferTest, NotConnectedIsAnError)
{
    // After Disconnect, no call reaches the driver and the transfer reports -1.
    ASSERT_EQ(m_manager->Disconnect(), 0);
    transfer(0, -1);
    EXPECT_TRUE(m_log.lines("WriteLanguageText").empty());
    EXPECT_EQ(m_target.params(TASK_ERROR), (std::vector<intptr_t>{-1}));
}

TEST_F(LanguageTransferTest, BytesGoOutUnconverted)
{
    // Every byte value a text may hold, the five the code page leaves undefined among them.
    const QByteArray text("\x80\x81\x8d\x8f\x90\x9d\xa0\xff\xe4\xf6\xfc\xdf" "abcd", 16);
    // These calls go to the manager directly, without a task. The bytes are passed on as given,
    // and "kurz" is padded with twelve spaces to 16 bytes.
    EXPECT_EQ(m_manager->WriteLanguageText(7, 3, text), 0);
    EXPECT_EQ(m_manager->WriteLanguageText(7, 4, "kurz"), 0);
    // The array was built with an explicit length of 16, so toStdString carries all 16 bytes into
    // the expected line.
    EXPECT_EQ(m_log.lines("WriteLanguageText"),
              (std::vector<std::string>{"WriteLanguageText 7 3 '" + text.toStdString() + "' 16 0",
                                        "WriteLanguageText 7 4 'kurz            ' 16 0"}));
}

} // namespace
