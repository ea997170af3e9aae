// The tips file as the tips dialog reads it: which lines are tips, how reading wraps at the end,
// and that a file without any tip ends after one pass.
#include "splash/TipsReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nb {
namespace {

// Each test gets its own temporary folder, so the files written by write disappear with the
// fixture.
class TipsReaderTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        // The name is always the same, so a second write in one test replaces the file (Truncate)
        // and returns the same path.
        const QString path = dir.filePath(QStringLiteral("tips.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The QFile is closed and flushed when f leaves scope at the return, so the content is on
        // disk before the caller opens the path.
        f.write(content);
        return path;
    }
    // The next n tips (an empty entry for no tip).
    std::vector<std::string> tips(CTipsReader& reader, int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            QString tip;
            const CTipsReader::Result r = reader.ReadTip(tip);
            // Every result other than Tip becomes an empty string, so the vector can be compared
            // directly with an expected list; asking for more tips than the file holds shows what
            // reading does at the end.
            out.push_back(r == CTipsReader::Result::Tip ? tip.toStdString() : std::string());
        }
        return out;
    }

    QTemporaryDir dir;
};

// Each case asks for exactly as many tips as it lists, often more than the file holds, to see
// reading start over: "plain lines, CRLF" has two tips and asks for three, so the third is
// "Erster\n" again. CRLF comes back as "\n", a last line without a break comes back without one,
// and after the Ctrl-Z byte nothing is read, so the second read wraps to "Eins\n".
TEST_F(TipsReaderTest, LinesAreTipsUnlessTheyBeginWithABlankTabLineBreakOrSemicolon)
{
    const struct {
        const char* name;
        QByteArray content;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain lines, CRLF", "Erster\r\nZweiter\r\n", {"Erster\n", "Zweiter\n", "Erster\n"}},
        {"comments and empty lines skipped", "; Kommentar\r\n\r\nErster\r\n;x\r\n\r\nZweiter\r\n",
         {"Erster\n", "Zweiter\n", "Erster\n"}},
        {"blank and tab at the start", " eingerueckt\r\n\tTab\r\nTipp\r\n", {"Tipp\n", "Tipp\n"}},
        {"the last line without a break is a tip, then the first again", "A\r\nB", {"A\n", "B", "A\n"}},
        {"Windows-1252", "M\xfc" "ller \x80\r\n", {"M\xc3\xbcller \xe2\x82\xac\n"}},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" "Gr\xc3\xbc\xc3\x9f" "e\nZwei\n", {"Gr\xc3\xbc\xc3\x9f" "e\n", "Zwei\n", "Gr\xc3\xbc\xc3\x9f" "e\n"}},
        {"Ctrl-Z ends the file", "Eins\r\n\x1AZwei\r\n", {"Eins\n", "Eins\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, so no position carries over between cases.
        CTipsReader reader;
        ASSERT_TRUE(reader.Open(write(c.content)));
        EXPECT_EQ(tips(reader, int(c.expected.size())), c.expected);
    }
}

TEST_F(TipsReaderTest, AFileWithoutAnyTipShowsNoTipAfterOnePass)
{
    // Four contents with no tip: empty, comments only, blank and indented lines only, and a tip
    // that stands after the Ctrl-Z byte.
    const QByteArray contents[] = {"", "; nur Kommentare\r\n;\r\n", "\r\n\r\n   \r\n\tx\r\n", "\x1A" "Tipp\r\n"};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        // From the start and from the end.
        for (const qint64 position : {qint64(0), qint64(content.size())}) {
            // Seeking to content.size() is accepted, so starting at the very end must wrap to the
            // start, scan once and still end with NoTip; the second call checks that NoTip
            // repeats.
            CTipsReader reader;
            ASSERT_TRUE(reader.Open(write(content)));
            ASSERT_TRUE(reader.Seek(position));
            QString tip;
            EXPECT_EQ(reader.ReadTip(tip), CTipsReader::Result::NoTip);
            EXPECT_EQ(reader.ReadTip(tip), CTipsReader::Result::NoTip);
        }
    }
}

TEST_F(TipsReaderTest, ReadingGoesOnFromAStoredPosition)
{
    const QByteArray content = "; Kopf\r\nEins\r\nZwei\r\nDrei\r\n";
    CTipsReader reader;
    ASSERT_TRUE(reader.Open(write(content)));
    EXPECT_EQ(tips(reader, 1), std::vector<std::string>{"Eins\n"});
    // Position after one tip is where the next line starts: "; Kopf\r\n" is 8 bytes and "Eins\r\n"
    // 6, so 14, the offset of "Zwei".
    const qint64 position = reader.Position();
    EXPECT_EQ(position, content.indexOf("Zwei"));

    CTipsReader again;
    ASSERT_TRUE(again.Open(write(content)));
    ASSERT_TRUE(again.Seek(position));
    // Three reads from the stored position give the two remaining tips, then wrap past the comment
    // header to "Eins\n".
    EXPECT_EQ(tips(again, 3), (std::vector<std::string>{"Zwei\n", "Drei\n", "Eins\n"}));
    // Beyond the end or before the start cannot be reached.
    EXPECT_FALSE(again.Seek(content.size() + 1));
    EXPECT_FALSE(again.Seek(-1));
}

TEST_F(TipsReaderTest, LinesLongerThanTheBufferAreReadInPieces)
{
    // The first read returns the kMaxLine - 1 'a' characters without a line break, the next read
    // the rest of the line with "\n", then reading goes on with the following line.
    const QByteArray longLine = QByteArray(CTipsReader::kMaxLine - 1, 'a') + QByteArray(5, 'b') + "\r\nEnde\r\n";
    CTipsReader reader;
    ASSERT_TRUE(reader.Open(write(longLine)));
    EXPECT_EQ(tips(reader, 3), (std::vector<std::string>{std::string(CTipsReader::kMaxLine - 1, 'a'), "bbbbb\n", "Ende\n"}));
}

TEST_F(TipsReaderTest, AMissingFileDoesNotOpen)
{
    CTipsReader reader;
    EXPECT_FALSE(reader.Open(dir.filePath(QStringLiteral("fehlt.txt"))));
    EXPECT_FALSE(reader.IsOpen());
    // A failed Open leaves the reader closed and its time stamp empty.
    EXPECT_TRUE(reader.TimeStamp().isEmpty());
}

// The form is fixed width: weekday, month, the day padded with a blank to two places ("Jan  2"),
// the time and the year.
TEST(TipsTimeStamp, HasTheStandardDateAndTimeForm)
{
    const struct {
        QDateTime time;
        const char* expected;
    } cases[] = {
        {QDateTime(QDate(1980, 1, 2), QTime(2, 3, 55)), "Wed Jan  2 02:03:55 1980"},
        {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 0)), "Sun Dec 13 23:59:00 2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTipsReader::FormatTimeStamp(c.time).toStdString(), c.expected);
}

} // namespace
} // namespace nb
