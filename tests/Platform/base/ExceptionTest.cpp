#include "Exception.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

using namespace nb;

namespace {
class TextException : public CException {
public:
    explicit TextException(QString t)
        : m_text(std::move(t))
    {
    }
    bool GetErrorMessage(QString& message, unsigned*) const override
    {
        if (m_text.isEmpty())
            return false;
        message = m_text;
        return true;
    }
    QString m_text;
};
} // namespace

TEST(ExceptionTest, ReportErrorAddsTheIconTheTypeImplies)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    struct Case {
        unsigned type;
        unsigned shown;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},          {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},       {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},             {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
    };
    const TextException e(QStringLiteral("Datei defekt"));
    for (const auto& c : cases) {
        boxes.clear();
        boxes.queueAnswer(IDCANCEL);
        EXPECT_EQ(e.ReportError(c.type), IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Datei defekt"));
        EXPECT_EQ(boxes.boxes()[0].type, c.shown) << c.type;
    }
    boxes.clear();
    TextException(QString()).ReportError();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_FALSE(boxes.boxes()[0].text.isEmpty());
}

TEST(ExceptionTest, MessageCutToTheBuffer)
{
    const TextException e(QStringLiteral("abcdef"));
    EXPECT_EQ(e.GetErrorMessageText(4), QStringLiteral("abc"));
    EXPECT_EQ(e.GetErrorMessageText(100), QStringLiteral("abcdef"));
    EXPECT_EQ(e.GetErrorMessageText(0), QString());
    EXPECT_EQ(TextException(QString()).GetErrorMessageText(10), QString());
}
