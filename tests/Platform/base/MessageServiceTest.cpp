#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

using namespace nb;

TEST(MessageService, DefaultAnswers)
{
    struct Case {
        unsigned type;
        int answer;
    } cases[] = {{MB_OK, IDOK},
                 {MB_OKCANCEL, IDOK},
                 {MB_YESNO | MB_ICONQUESTION, IDYES},
                 {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 {MB_RETRYCANCEL, IDRETRY}};
    for (const auto& c : cases)
        EXPECT_EQ(MessageService::defaultAnswer(c.type), c.answer) << c.type;
}

TEST(MessageService, RecordingServiceRecordsAndAnswersFromQueue)
{
    RecordingMessageService rec;
    ScopedMessageService scope(&rec);
    rec.queueAnswer(IDNO);
    EXPECT_EQ(MessageService::instance().messageBox("Verbinden?", "Main", MB_YESNO), IDNO);
    EXPECT_EQ(MessageService::instance().messageBox("Fehler", "Main", MB_OK | MB_ICONERROR), IDOK);
    MessageService::instance().beep(MB_ICONERROR);
    const auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QString("Verbinden?"));
    EXPECT_EQ(boxes[1].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(rec.beeps().size(), 1u);
}

TEST(MessageService, HeadlessAfterUninstall)
{
    {
        RecordingMessageService rec;
        ScopedMessageService scope(&rec);
    }
    EXPECT_EQ(MessageService::instance().messageBox("x", "y", MB_YESNO), IDYES);
}
