/*
 * Checks how a language text list turns lines into entries of a number and exactly 16 text bytes,
 * how it loads such lines from bytes and files, and what it shows when a file can't be loaded.
 * Parsing is tested line by line through a parameter table, while loading, list-box lines and
 * range rules get tests of their own. Tests that expect boxes install a RecordingMessageService
 * through ScopedMessageService for their scope, so boxes and beeps are captured instead of shown.
 * The list is filled first so that a failed load can be seen to empty it.
 */
#include "langtexts/LanguageTextList.h"

#include "FileGate.h"
#include "MessageService.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using namespace nb;

namespace {

// One parse case; name becomes the instance's test name, so it must stay a valid identifier, and
// number is -1 wherever the line gives no entry number.
struct LineCase {
    const char* name;
    QByteArray line;
    int32_t number;
    QByteArray text; // the 16 bytes sent
};

class LanguageLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LanguageLineTest, GivesNumberAndSixteenBytes)
{
    const LineCase& c = GetParam();
    const CLanguageText entry = CLanguageTextList::ParseLine(c.line);
    EXPECT_EQ(entry.number, c.number);
    ASSERT_EQ(entry.text.size(), 16);
    EXPECT_EQ(entry.text, c.text) << entry.text.toStdString();
}

// Without quotes, as in "0014 Ohne", the text starts right after the four digits and keeps the
// blank. "-005" and "000" give -1 because a zero number needs four zeros. Longer text is cut at 16
// bytes and shorter text is padded with blanks. A NUL ends the line, so only "ab" of entry 21 is
// kept.
const LineCase kLines[] = {
    {"Quoted", "0012 'Ein'", 12, "Ein             "},
    {"Zero", "0000 'Bereit'", 0, "Bereit          "},
    {"Large", "9999 'Ende'", 9999, "Ende            "},
    {"LeadingBlanks", "  12'Ein'", 12, "Ein             "},
    {"DigitsThenLetter", "12ab'x'", 12, "x               "},
    {"NegativeIsInfo", "-005'x'", -1, "x               "},
    {"ZeroWithoutFourZeros", "000 'x'", -1, "x               "},
    {"InfoKeepsItsFourCharacters", "INFO Deutsch", -1, "INFO Deutsch    "},
    {"Comment", "; Kommentar", -1, "; Kommentar     "},
    {"NoQuotesTakesTheRest", "0014 Ohne", 14, " Ohne           "},
    {"OneQuoteTakesTheRest", "0015 'Offen", 15, "Offen           "},
    {"LineEndNotSent", "0016 'Offen\r\n", 16, "Offen           "},
    {"CarriageReturnNotSent", "0017 Rest\r", 17, " Rest           "},
    {"Cut", "0013 '\xc4nderung \xfc" "ber 16 Zeichen'", 13, "\xc4nderung \xfc" "ber 16"},
    {"Windows1252BytesStay", "0012 'St\xf6rung \x80\x81\x9d\xff'", 12, "St\xf6rung \x80\x81\x9d\xff    "},
    {"EmptyText", "0020 ''", 20, "                "},
    {"EmptyLine", "", -1, "                "},
    {"ShortNumberOnly", "12", 12, "                "},
    {"NulEndsTheLine", QByteArray("0021 'ab\0cd'", 12), 21, "ab              "},
};

INSTANTIATE_TEST_SUITE_P(Lines, LanguageLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Entry numbers in list order, so a whole load is compared at once.
std::vector<int32_t> numbers(const CLanguageTextList& list)
{
    std::vector<int32_t> n;
    for (const CLanguageText& e : list.Entries())
        n.push_back(e.number);
    return n;
}

TEST(LanguageTextList, LongLineDoesNotBecomeASecondEntry)
{
    CLanguageTextList list;
    list.LoadBytes("0150 '" + QByteArray(300, 'L') + "'\r\n0151 'Danach'\r\n");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(numbers(list), (std::vector<int32_t>{150, 151}));
    EXPECT_EQ(list.GetAt(0).text, QByteArray(16, 'L'));
    EXPECT_EQ(list.GetAt(1).text, "Danach          ");
}

TEST(LanguageTextList, TextModeAndLastLineWithoutBreak)
{
    CLanguageTextList list;
    // A bare line feed ends a line just as CR LF does, and Ctrl-Z ends the input, so the entry
    // after it is never read. Each LoadBytes replaces the entries, which is why the next load
    // leaves two and an empty input leaves none.
    list.LoadBytes("0001 'A'\r\n0002 'B'\n0003 'C'\x1a" "0004 'nach Ctrl-Z'");
    EXPECT_EQ(numbers(list), (std::vector<int32_t>{1, 2, 3}));
    list.LoadBytes("0001 'A'\r\n0002 'B'");
    EXPECT_EQ(numbers(list), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(list.GetAt(1).text, "B               ");
    list.LoadBytes("");
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LanguageTextList, Utf8FileWithByteOrderMarkBecomesWindows1252)
{
    CLanguageTextList list;
    // After a byte order mark the bytes are read as UTF-8 and stored in single-byte form, so each
    // multi-byte character takes one of the 16 bytes.
    list.LoadBytes("\xef\xbb\xbf" "0012 'St\xc3\xb6rung \xe2\x82\xac'\r\n");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0).number, 12);
    EXPECT_EQ(list.GetAt(0).text, "St\xf6rung \x80       ");
}

TEST(LanguageTextList, ReadsTheSampleFile)
{
    CLanguageTextList list;
    ASSERT_TRUE(list.LoadFile(QStringLiteral(NB_TEST_FIXTURES "/langtexts/sample.lng")));
    // Entries keep file order, not number order: 200 comes before 100, and lines without a number
    // stay in place as -1.
    EXPECT_EQ(numbers(list),
              (std::vector<int32_t>{-1, -1, 0, 1, 2, 12, 13, 14, 15, 200, 100, 150, 151, -1, 199}));
    EXPECT_EQ(list.GetAt(9).text, "Men\xfc \x80 Preis    ");
}

TEST(LanguageTextList, MissingFileBeepsAndNamesThePath)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    QTemporaryDir dir;
    CLanguageTextList list;
    list.LoadBytes("0001 'A'");
    const QString path = dir.filePath(QStringLiteral("fehlt.lng"));
    // The failed load also empties the list that held entry 1, and gives one exclamation box
    // naming the path and one beep; an empty path fails with no box at all.
    EXPECT_FALSE(list.LoadFile(path));
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Datei nicht gefunden ") + path);
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.beeps().size(), 1u);

    boxes.clear();
    EXPECT_FALSE(list.LoadFile(QString()));
    EXPECT_TRUE(boxes.boxes().empty());
}

// A file that is there but refused says why, as the load messages do; only a name that leads
// to no file is "not found".
TEST(LanguageTextList, ARefusedFileSaysWhy)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.lng"));
    // Each path exists but is refused for its own reason: a named pipe, a file one byte over the
    // gate's limit, a link to itself failing with ELOOP, and a path under /proc. A folder counts
    // as not found.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString large = dir.filePath(QStringLiteral("gross.lng"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(FileGate::defaultLimit + 1));
    }
    const QString loop = dir.filePath(QStringLiteral("schleife.lng"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString folder = dir.filePath(QStringLiteral("ordner.lng"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pagemap = QStringLiteral("/proc/self/pagemap");
    const struct {
        QString path;
        QString text;
    } cases[] = {
        {fifo, QStringLiteral("[-130]: Die Datei %1 ist keine gewöhnliche Datei und wird nicht gelesen").arg(fifo)},
        {large, QStringLiteral("[-131]: Die Datei %1 ist größer als %2 Bytes und wird nicht gelesen").arg(large).arg(FileGate::defaultLimit)},
        {loop, QStringLiteral("[-139]: Die Datei %1 kann nicht gelesen werden: %2").arg(loop, SystemErrorText(ELOOP))},
        {pagemap, QStringLiteral("[-141]: Die Datei %1 liegt unter /proc, /sys oder /dev und wird nicht gelesen").arg(pagemap)},
        {folder, QStringLiteral("Datei nicht gefunden ") + folder},
    };
    // Every refused file gives exactly one box with its code and path, one beep and an emptied
    // list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.clear();
        CLanguageTextList list;
        list.LoadBytes("0001 'A'");
        EXPECT_FALSE(list.LoadFile(c.path));
        EXPECT_TRUE(list.IsEmpty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes.beeps().size(), 1u);
    }
}

TEST(LanguageTextList, FillsListLinesWithNumberOrInfo)
{
    CLanguageTextList list;
    // "12345" shows the number field is four characters: the list line reads 1234 and the fifth
    // digit becomes text.
    list.LoadBytes("0012 'St\xf6rung'\r\nINFO 'x'\r\n0000 'Null'\r\n12345");
    test::RecordingChoiceList lines;
    list.FillListBox(lines);
    ASSERT_EQ(lines.texts.size(), 4u);
    EXPECT_EQ(lines.texts[0], QStringLiteral("0012\t'Störung         '"));
    EXPECT_EQ(lines.data[0], 12);
    EXPECT_EQ(lines.texts[1], QStringLiteral("INFO\t'x               '"));
    EXPECT_EQ(lines.data[1], -1);
    EXPECT_EQ(lines.texts[2], QStringLiteral("0000\t'Null            '"));
    EXPECT_EQ(lines.texts[3], QStringLiteral("1234\t'5               '"));
}

TEST(LanguageTextList, RangeRules)
{
    struct Case {
        int32_t number;
        int from;
        int to;
        bool sent;
    };
    // Bounds are inclusive: 100 and 199 are in 100..199, 99 and 200 are not, and 5..5 holds 5. A
    // to of -1 leaves the range open upward, so 0 and 9999 are sent, but -1 itself never is.
    const Case cases[] = {
        {-1, 0, -1, false}, {0, 0, -1, true},    {9999, 0, -1, true}, {99, 100, 199, false},
        {100, 100, 199, true}, {199, 100, 199, true}, {200, 100, 199, false}, {5, 5, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLanguageTextList::InRange(c.number, c.from, c.to), c.sent)
            << c.number << " in " << c.from << ".." << c.to;
}

} // namespace
