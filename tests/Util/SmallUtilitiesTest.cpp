#include "ListSelection.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "ShellOpen.h"
#include "TableResourceProvider.h"
#include "TextFileReader.h"
#include "UrlOpener.h"
#include "RecordingMessageService.h"
#include "RecordingUrlOpener.h"

#include "Watchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QStringListModel>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nb;

namespace {

class MessageBoxesTest : public ::testing::Test {
protected:
    MessageBoxesTest()
    {
        auto& t = strings->table();
        t.setString(1, QStringLiteral("Datei %1 fehlt (%1)"));
        t.setString(2, QStringLiteral("Wert %s ändern? %d %x %% %s"));
        t.setString(3, QStringLiteral("Ohne Argument %s"));
        t.setString(4, QString(190, u'a') + QStringLiteral("%s"));
    }
    QString lastText() const { return boxes.boxes().empty() ? QString() : boxes.boxes().back().text; }
    unsigned lastType() const { return boxes.boxes().empty() ? 0u : boxes.boxes().back().type; }

    std::shared_ptr<TableResourceProvider> strings = std::make_shared<TableResourceProvider>();
    ScopedLanguageProvider language{strings};
    RecordingMessageService boxes;
    ScopedMessageService scoped{&boxes};
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST_F(MessageBoxesTest, ArgumentGoesIntoTheFirstPlaceholderOnly)
{
    ShowErrorMessage(1, QStringLiteral("x.cfg"));
    EXPECT_EQ(lastText(), QStringLiteral("Datei x.cfg fehlt (%1)"));
    EXPECT_EQ(lastType(), MB_OK | MB_ICONERROR);
    ShowErrorMessage(1);
    EXPECT_EQ(lastText(), QStringLiteral("Datei %s fehlt (%1)"));

    boxes.queueAnswer(IDYES);
    EXPECT_TRUE(ShowMessageYesNo(2, QStringLiteral("abc"), true));
    EXPECT_EQ(lastText(), QStringLiteral("Wert ABC ändern? %d %x % %s"));
    EXPECT_EQ(lastType(), MB_YESNO | MB_ICONQUESTION);
    boxes.queueAnswer(IDNO);
    EXPECT_FALSE(ShowMessageYesNo(2, QStringLiteral("%s%1")));
    EXPECT_EQ(lastText(), QStringLiteral("Wert %s%1 ändern? %d %x % %s"));

    boxes.queueAnswer(IDNO);
    EXPECT_FALSE(ShowMessageYesNo(3));
    EXPECT_EQ(lastText(), QStringLiteral("Ohne Argument %s"));

    boxes.queueAnswer(IDCANCEL);
    EXPECT_EQ(ShowMessageYesNoCancel(4, QStringLiteral("0123456789")), IDCANCEL);
    EXPECT_EQ(lastText(), QString(190, u'a') + QStringLiteral("01234"));
    EXPECT_EQ(lastType(), MB_YESNOCANCEL | MB_ICONQUESTION);

    // A string the table lacks shows an empty box, as the string table answers.
    ShowErrorMessage(999, QStringLiteral("x"));
    EXPECT_EQ(lastText(), QString());
}

TEST_F(MessageBoxesTest, TheStringIdIsTheHelpContextOfTheBox)
{
    ShowErrorMessage(1, QStringLiteral("x.cfg"));
    ShowMessageYesNo(2, QStringLiteral("abc"));
    ShowMessageYesNoCancel(4);
    ShowErrorMessage(999);
    errno = ENOENT;
    ShowLastErrorText(); // no string behind it, so no help topic
    std::vector<unsigned> contexts;
    for (const auto& b : boxes.boxes())
        contexts.push_back(b.helpContext);
    EXPECT_EQ(contexts, (std::vector<unsigned>{1, 2, 4, 999, 0}));
}

TEST_F(MessageBoxesTest, OwnTableOfTheDeliverable)
{
    ScopedLanguageProvider own(nullptr);
    ShowErrorMessage(180, QStringLiteral("logo.bmp"));
    EXPECT_EQ(lastText(), QStringLiteral("Bitmap-Datei 'logo.bmp' kann nicht geöffnet werden !"));
}

TEST_F(MessageBoxesTest, LastErrorText)
{
    errno = ENOENT;
    ShowLastErrorText();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(lastText(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(lastType(), MB_OK | MB_ICONINFORMATION);
}

TEST(ListSelectionTest, FirstSelectedRow)
{
    QStringListModel model(QStringList{"a", "b", "c", "d", "e"});
    QItemSelectionModel sel(&model);
    EXPECT_EQ(GetFirstSelectedListItem(nullptr), -1);
    EXPECT_EQ(GetFirstSelectedListItem(&sel), -1);
    sel.select(model.index(3), QItemSelectionModel::Select);
    sel.select(model.index(1), QItemSelectionModel::Select);
    EXPECT_EQ(GetFirstSelectedListItem(&sel), 1);
    sel.select(model.index(1), QItemSelectionModel::Deselect);
    EXPECT_EQ(GetFirstSelectedListItem(&sel), 3);
}

TEST(ShellOpenTest, DocumentsAndLinksOnly)
{
    QTemporaryDir tmp;
    const QString doc = tmp.path() + QStringLiteral("/Handbuch.PDF");
    writeFile(doc, "%PDF");
    const QString script = tmp.path() + QStringLiteral("/run.sh");
    writeFile(script, "#!/bin/sh\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString desktop = tmp.path() + QStringLiteral("/x.desktop");
    writeFile(desktop, "[Desktop Entry]\n");

    RecordingUrlOpener opener;
    ScopedUrlOpener scoped(&opener);
    struct Case {
        QString target;
        int result;
        QString url; // what the desktop was given; empty: nothing
    } cases[] = {
        {QString(), 0, QString()},
        {QStringLiteral("   "), 0, QString()},
        {QStringLiteral("https://example.org/hilfe?x=1"), SHELL_OPEN_OK, QStringLiteral("https://example.org/hilfe?x=1")},
        {QStringLiteral("HTTP://example.org"), SHELL_OPEN_OK, QStringLiteral("http://example.org")},
        {QStringLiteral("mailto:service@example.org"), SHELL_OPEN_OK, QStringLiteral("mailto:service@example.org")},
        {QStringLiteral("http://"), SE_ERR_FNF, QString()},
        {QStringLiteral("ftp://example.org/x"), SE_ERR_ACCESSDENIED, QString()},
        {QStringLiteral("javascript:alert(1)"), SE_ERR_ACCESSDENIED, QString()},
        {QStringLiteral("smb://server/share"), SE_ERR_ACCESSDENIED, QString()},
        {doc, SHELL_OPEN_OK, QUrl::fromLocalFile(doc).toString()},
        {tmp.path() + QStringLiteral("/handbuch.pdf"), SHELL_OPEN_OK, QUrl::fromLocalFile(doc).toString()},
        {QStringLiteral("C:") + QDir::toNativeSeparators(doc).replace(u'/', u'\\'), SHELL_OPEN_OK,
         QUrl::fromLocalFile(doc).toString()},
        {QUrl::fromLocalFile(doc).toString(), SHELL_OPEN_OK, QUrl::fromLocalFile(doc).toString()},
        {script, SE_ERR_ACCESSDENIED, QString()},
        {QUrl::fromLocalFile(script).toString(), SE_ERR_ACCESSDENIED, QString()},
        {desktop, SE_ERR_ACCESSDENIED, QString()},
        {tmp.path(), SE_ERR_ACCESSDENIED, QString()},
        {tmp.path() + QStringLiteral("/fehlt.pdf"), SE_ERR_FNF, QString()},
    };
    for (const auto& c : cases) {
        opener.clear();
        EXPECT_EQ(OpenWithShell(c.target), c.result) << c.target.toStdString();
        if (c.url.isEmpty()) {
            EXPECT_TRUE(opener.urls().empty()) << c.target.toStdString();
        } else {
            ASSERT_EQ(opener.urls().size(), 1u) << c.target.toStdString();
            EXPECT_EQ(opener.urls()[0].toString(), c.url);
        }
    }
    opener.setResult(false);
    EXPECT_EQ(OpenWithShell(QStringLiteral("https://example.org")), SE_ERR_NOASSOC);
}

TEST(TextFileReaderTest, OpensWithoutWaitingAndTellsARegularFile)
{
    nb::test::ScopedWatchdog watchdog("opening FIFOs and devices");
    QTemporaryDir tmp;
    const QString plain = tmp.path() + QStringLiteral("/plain.txt");
    writeFile(plain, "eins\r\n");
    const QString fifo = tmp.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CTextFileReader r;
    ASSERT_TRUE(r.Open(plain));
    EXPECT_TRUE(r.IsRegularFile());
    EXPECT_EQ(r.GetFileSize(), 6);
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::None);
    // A FIFO without a writer is refused at once and told apart; so is a folder.
    EXPECT_FALSE(r.Open(fifo));
    EXPECT_FALSE(r.IsRegularFile());
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::NotRegular);
    QString line;
    EXPECT_FALSE(r.ReadLine(line, 256));
    // Nor does a FIFO whose writer is there but silent keep the open or a read waiting.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_FALSE(r.Open(fifo));
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::NotRegular);
    ::close(writer);
    EXPECT_FALSE(r.Open(QStringLiteral("/dev/zero")));
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::NotRegular);
    EXPECT_FALSE(r.Open(QStringLiteral("/proc/self/pagemap")));
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::SystemFiles);
    EXPECT_FALSE(r.Open(tmp.path()));
    EXPECT_FALSE(r.Open(tmp.path() + QStringLiteral("/missing.txt")));
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::Missing);
}

// Reading stops at the limit whatever size the file said when it was opened; the reader then
// tells that the file went on.
TEST(TextFileReaderTest, ReadsNoFurtherThanItsLimit)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/growing.txt");
    writeFile(path, "eins\r\n");
    CTextFileReader r;
    ASSERT_TRUE(r.Open(path, "rt", 12));
    {
        QFile more(path);
        ASSERT_TRUE(more.open(QIODevice::Append));
        more.write("zwei\r\ndrei\r\nvier\r\n");
    }
    QStringList lines;
    for (QString line; r.ReadLine(line, 256);)
        lines << line;
    EXPECT_EQ(lines, QStringList({"eins\n", "zwei\n"}));
    EXPECT_EQ(r.GetBytesRead(), 12);
    EXPECT_TRUE(r.IsOverLimit());
    // Too large by its size: refused before anything is read.
    EXPECT_FALSE(r.Open(path, "rt", 12));
    EXPECT_EQ(r.GetRefusal(), FileGate::Refusal::TooLarge);
    ASSERT_TRUE(r.Open(path, "rt", 24));
    for (QString line; r.ReadLine(line, 256);) {
    }
    EXPECT_FALSE(r.IsOverLimit());
}

// A file decoded once and read again from memory gives the pieces and line numbers the file gives,
// whatever piece length each read asks for.
TEST(TextFileReaderTest, ADecodedTextReadsAsItsFile)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Windows text", "eins\r\nzwei\r\n\r\ndrei ohne Zeilenende"},
        {"a lone CR stays, Ctrl-Z ends", "a\rb\r\nc\x1A" "danach\r\n"},
        {"Windows-1252", "Gr\xF6\xDF" "e \x80\r\n"},
        {"UTF-8 after its mark", "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F\xF0\x9F\x98\x80" "e\r\nzwei"},
        {"long lines in pieces", QByteArray(700, 'x') + "\r\n" + QByteArray(11, 'y') + "\n"},
        {"empty", ""},
    };
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/text.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        for (const int piece : {2, 3, 5, 256, 512}) {
            CTextFileReader file;
            ASSERT_TRUE(file.Open(path, "rt"));
            CTextFileReader whole;
            ASSERT_TRUE(whole.Open(path, "rt"));
            CTextFileReader replay;
            replay.OpenText(whole.ReadText(), path);
            for (;;) {
                QString expected;
                QString got;
                const bool more = file.ReadLine(expected, piece);
                ASSERT_EQ(replay.ReadLine(got, piece), more) << piece;
                if (!more)
                    break;
                EXPECT_EQ(got, expected) << piece;
                EXPECT_EQ(replay.GetLineCount(), file.GetLineCount()) << piece;
            }
        }
    }
}

TEST(TextFileReaderTest, PercentRead)
{
    QTemporaryDir tmp;
    const QString empty = tmp.path() + QStringLiteral("/empty.txt");
    writeFile(empty, "");
    CTextFileReader r;
    ASSERT_TRUE(r.Open(empty, "rt"));
    EXPECT_EQ(r.GetPercentRead(), 100);
    QString line;
    EXPECT_FALSE(r.ReadLine(line, 256));
    EXPECT_EQ(r.GetPercentRead(), 100);
    EXPECT_EQ(r.GetLineCount(), 0);

    const QString thousand = tmp.path() + QStringLiteral("/k.txt");
    QByteArray data;
    for (int i = 0; i < 20; ++i)
        data += QByteArray(48, 'x') + "\r\n";
    writeFile(thousand, data);
    ASSERT_TRUE(r.Open(thousand));
    EXPECT_EQ(r.GetFileSize(), 1000);
    EXPECT_EQ(r.GetPercentRead(), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(r.ReadLine(line, 256));
    EXPECT_EQ(line, QString(48, u'x') + u'\n');
    EXPECT_EQ(r.GetPercentRead(), 25);
    EXPECT_EQ(r.GetLineCount(), 5);
    while (r.ReadLine(line, 256)) {
    }
    EXPECT_EQ(r.GetPercentRead(), 100);
    EXPECT_EQ(r.GetLineCount(), 20);
    EXPECT_TRUE(r.Close());
    EXPECT_FALSE(r.Close());
    EXPECT_TRUE(r.GetFileName().isEmpty());
}

TEST(TextFileReaderTest, TextModeAndPieces)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/t.txt");
    writeFile(path, "abcdefghij\r\nK\xE4se\rX\r\n\r\nend\x1Ahidden\r\n");
    struct Case {
        int max;
        std::vector<QString> lines;
    } cases[] = {
        {256, {QStringLiteral("abcdefghij\n"), QStringLiteral("Käse\rX\n"), QStringLiteral("\n"), QStringLiteral("end")}},
        {5,
         {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij\n"), QStringLiteral("Käse"),
          QStringLiteral("\rX\n"), QStringLiteral("\n"), QStringLiteral("end")}},
        {2, {QStringLiteral("a"), QStringLiteral("b")}}, // just the first two
    };
    for (const auto& c : cases) {
        CTextFileReader r;
        ASSERT_TRUE(r.Open(path, "r"));
        QString line;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            ASSERT_TRUE(r.ReadLine(line, c.max)) << c.max << " " << i;
            EXPECT_EQ(line, c.lines[i]) << c.max << " " << i;
            EXPECT_EQ(r.GetLineCount(), int(i + 1));
        }
        if (c.max != 2) {
            EXPECT_FALSE(r.ReadLine(line, c.max));
        }
    }
    CTextFileReader bin;
    ASSERT_TRUE(bin.Open(path, "rb"));
    QString line;
    ASSERT_TRUE(bin.ReadLine(line, 256));
    EXPECT_EQ(line, QStringLiteral("abcdefghij\r\n"));
    EXPECT_FALSE(bin.ReadLine(line, 1));

    CTextFileReader r;
    EXPECT_FALSE(r.Open(path, "w"));
    EXPECT_FALSE(r.Open(path, "r+"));
    EXPECT_FALSE(r.Open(tmp.path() + QStringLiteral("/missing.txt")));
    EXPECT_FALSE(r.ReadLine(line, 10));
}

TEST(TextFileReaderTest, Utf8CharactersAreNeverSplit)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/u.txt");
    writeFile(path, "\xEF\xBB\xBF\xC3\xA4\xE2\x82\xAC\r\nz");
    CTextFileReader r;
    ASSERT_TRUE(r.Open(path));
    QString line;
    std::vector<QString> got;
    while (r.ReadLine(line, 2))
        got.push_back(line);
    EXPECT_EQ(got, (std::vector<QString>{QStringLiteral("ä"), QStringLiteral("€"), QStringLiteral("\n"),
                                         QStringLiteral("z")}));
}
