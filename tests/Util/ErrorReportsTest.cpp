#include "ErrorReports.h"
#include "NBException.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

using namespace nb;

namespace {

class Restore : public ::testing::Test {
protected:
    ~Restore() override
    {
        NBSetErrorMode(1);
    }
    RecordingMessageService boxes;
    ScopedMessageService scoped{&boxes};
};

// An exception of another kind, with a message of its own or none.
class OtherException : public CException {
public:
    explicit OtherException(QString text)
        : m_text(std::move(text))
    {
    }
    bool GetErrorMessage(QString& message, unsigned*) const override
    {
        if (m_text.isEmpty())
            return false;
        message = m_text;
        return true;
    }

private:
    QString m_text;
};

} // namespace

using ErrorReportsTest = Restore;

TEST_F(ErrorReportsTest, ModeDecidesWhetherTheBoxShows)
{
    EXPECT_EQ(NBGetErrorMode(), 1);
    CNBException e(-105);
    NBReportError(e);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("[-105]: Falsche Anzahl von Parametern"));
    EXPECT_EQ(boxes.boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(NBGetLastErrorMessage(), QStringLiteral("[-105]: Falsche Anzahl von Parametern"));

    for (int bad : {2, -1, 100})
        NBSetErrorMode(bad);
    EXPECT_EQ(NBGetErrorMode(), 1);
    NBSetErrorMode(0);
    EXPECT_EQ(NBGetErrorMode(), 0);
    OtherException other(QStringLiteral("Datei nicht lesbar"));
    NBReportError(&other);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(NBGetLastErrorMessage(), QStringLiteral("Datei nicht lesbar"));

    // An exception without a message leaves an empty last message.
    OtherException silent{QString()};
    NBReportError(silent);
    EXPECT_TRUE(NBGetLastErrorMessage().isEmpty());
    NBReportError(static_cast<const CException*>(nullptr));
}

TEST_F(ErrorReportsTest, LastMessageIsCutAt254)
{
    auto p = std::make_shared<TableResourceProvider>();
    p->table().setString(7, QString(250, u'z'));
    ScopedLanguageProvider language(p);
    CNBException e(-7);
    e.SetStringTable(7, 7);
    NBSetErrorMode(0);
    NBReportError(e);
    const QString last = NBGetLastErrorMessage();
    EXPECT_EQ(last.size(), 254);
    EXPECT_TRUE(last.startsWith(QStringLiteral("[-7]: zzz")));
}

TEST_F(ErrorReportsTest, SourceLineIsRecordedOnly)
{
    char file[] = "Reader.cpp";
    EXPECT_EQ(_NBExSetFileLine(file, 42), 0);
    EXPECT_EQ(NBRecordedSourceFile(), QStringLiteral("Reader.cpp"));
    EXPECT_EQ(NBRecordedSourceLine(), 42);
    NBSetErrorMode(0);
    NBReportError(CNBException(-1));
    EXPECT_FALSE(NBGetLastErrorMessage().contains(QStringLiteral("Reader.cpp")));
}
