/*
 * Checks CMessageList, a list of messages that each carry a type, an indent level, a creation time
 * and one or two texts. The tests cover how an entry is rendered with two blanks per level, and
 * how CountByType picks entries whose type shares any bit with a mask. They also cover
 * AddFormatted, which fills %s and %d from an argument list and caps the result at 1024
 * characters. SaveAsText writes one CRLF line per entry, replaces any older file, leaves the file
 * readable by its owner only, and throws CFileException when the file cannot be made. SaveAndRead
 * ties each save to a read-back of the raw bytes.
 */
#include "FileException.h"
#include "readers/MessageList.h"

#include "WriterRules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

#include <sys/stat.h>

namespace nb {
namespace {

// Uses EXPECT rather than ASSERT so that a failed save still reads back whatever is on disk, and a
// file that cannot be opened yields an empty array. A successful SaveAsText returns 1.
QByteArray SaveAndRead(const CMessageList& list, const QString& path)
{
    EXPECT_EQ(list.SaveAsText(path), 1);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(MessageListTest, TextFormIndentsTwoBlanksPerLevel)
{
    // Level 3 with an empty text still gives six blanks, and a negative level gives no blanks at
    // all rather than failing.
    struct Case {
        int indent;
        const char* text;
        const char* expected;
    } const cases[] = {
        {0, "abc", "abc"},
        {1, "abc", "  abc"},
        {2, "abc", "    abc"},
        {3, "", "      "},
        {-1, "neg", "neg"},
    };
    CMessageList list;
    QStringList expected;
    for (const Case& c : cases) {
        // AddEntry hands back the new entry, so its rendered text can be checked at once, before
        // later entries are added.
        const CMessageListEntry* entry = list.AddEntry(CMessageList::typeError, c.indent, QString::fromUtf8(c.text));
        EXPECT_EQ(CMessageList::GetEntryText(*entry), QString::fromUtf8(c.expected)) << c.indent;
        expected << QString::fromUtf8(c.expected);
    }
    // GetEntryTexts must give the same rendered strings as GetEntryText, in insertion order.
    EXPECT_EQ(list.GetEntryTexts(), expected);
}

TEST(MessageListTest, NewEntriesKeepOrderTimeAndTexts)
{
    CMessageList list;
    // The time is taken before the first AddEntry so that each entry's time falls between this
    // value and the time read after the last one.
    const std::time_t before = std::time(nullptr);
    list.AddEntry(4, 0, QStringLiteral("first"));
    list.AddEntry(2, 1, QStringLiteral("second"), QStringLiteral("more"));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0).GetText(), QStringLiteral("first"));
    // Omitting the second text leaves it empty.
    EXPECT_TRUE(list.GetAt(0).GetText2().isEmpty());
    EXPECT_EQ(list.GetAt(1).GetText2(), QStringLiteral("more"));
    EXPECT_EQ(list.GetAt(1).GetType(), 2);
    EXPECT_GE(list.GetAt(0).GetTime(), before);
    EXPECT_LE(list.GetAt(1).GetTime(), std::time(nullptr));
}

// A type is counted when it shares any bit with the mask.
TEST(MessageListTest, CountByTypeMatchesAnyBitOfMask)
{
    CMessageList empty;
    EXPECT_EQ(empty.CountByType(6), 0);

    CMessageList errors;
    for (int i = 0; i < 3; ++i)
        errors.AddEntry(CMessageList::typeError, 0, QStringLiteral("e"));
    // typeError is counted under mask 6 but not mask 1, so its bits lie within 6.
    EXPECT_EQ(errors.CountByType(6), 3);
    EXPECT_EQ(errors.CountByType(1), 0);

    CMessageList mixed;
    for (int type : {1, 2, 4, 6, 8, 1})
        mixed.AddEntry(type, 0, QStringLiteral("m"));
    struct Case {
        int mask;
        int count;
    } const cases[] = {{1, 2}, {2, 2}, {4, 2}, {6, 3}, {8, 1}, {0, 0}, {0xff, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(mixed.CountByType(c.mask), c.count) << c.mask;
}

TEST(MessageListTest, AddFormattedFillsDirectivesWithoutUsingTheTextAsFormat)
{
    CMessageList list;
    // "%%" yields one percent sign, and the level of 1 appears only in the rendered text as two
    // leading blanks.
    list.AddFormatted(4, 1, QStringLiteral("Datei %s Zeile %d: 100%%"), {QStringLiteral("a.dev"), QStringLiteral("7")});
    // An argument that itself holds directives is taken as it stands.
    list.AddFormatted(4, 0, QStringLiteral("%s"), {QStringLiteral("%s %n %d")});
    // A 2000-character text with no directives is cut to 1024 characters.
    list.AddFormatted(4, 0, QString(2000, QLatin1Char('x')), {});
    EXPECT_EQ(list.GetAt(0).GetText(), QStringLiteral("Datei a.dev Zeile 7: 100%"));
    EXPECT_EQ(CMessageList::GetEntryText(list.GetAt(0)), QStringLiteral("  Datei a.dev Zeile 7: 100%"));
    EXPECT_EQ(list.GetAt(1).GetText(), QStringLiteral("%s %n %d"));
    EXPECT_EQ(list.GetAt(2).GetText().size(), 1024);
}

TEST(MessageListTest, SaveAsTextWritesCrLfLinesAndTruncates)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/check.txt");

    CMessageList empty;
    // An empty list still succeeds and leaves an empty file.
    EXPECT_EQ(SaveAndRead(empty, path), QByteArray());

    CMessageList list;
    list.AddEntry(4, 0, QStringLiteral("Fehler in Zeile 3"));
    // Level 2 gives four blanks. The umlaut and the sharp s are written as one byte each, not as
    // UTF-8.
    list.AddEntry(2, 2, QStringLiteral("Größe"));
    // An empty text still produces its indent blanks and the CRLF.
    list.AddEntry(4, 1, QString());
    EXPECT_EQ(SaveAndRead(list, path), QByteArray("Fehler in Zeile 3\r\n    Gr\xF6\xDF" "e\r\n  \r\n"));

    // A shorter list replaces the longer file completely.
    CMessageList one;
    one.AddEntry(4, 0, QStringLiteral("x"));
    // Three bytes remain, so the earlier longer content is gone and nothing was appended.
    EXPECT_EQ(SaveAndRead(one, path), QByteArray("x\r\n"));
}

// The messages quote lines of files that may be another user's (a device file named by someone
// else's plant): the check file is its owner's to read only, also one an earlier run left open.
TEST(MessageListTest, SaveAsTextLeavesTheFileToItsOwner)
{
    QTemporaryDir dir;
    CMessageList list;
    list.AddEntry(4, 0, QStringLiteral("Fehler in Zeile 3"));
    // With umask 022, a plain create would give 0644, so the 0600 checked below must be set by
    // SaveAsText itself.
    const mode_t oldMask = ::umask(022);
    const struct {
        const char* name;
        int existing; // the mode of a file already there, -1 for none
    } cases[] = {{"new", -1}, {"readable by all", 0644}, {"group may write", 0664}, {"owner only", 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QStringLiteral("/") + QLatin1String(c.name) + QStringLiteral(".log");
        if (c.existing >= 0) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("alt\r\n");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existing)), 0);
        }
        EXPECT_EQ(SaveAndRead(list, path), QByteArray("Fehler in Zeile 3\r\n"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission and special bits are compared, not the file type bits.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    ::umask(oldMask);
}

// A link at the name is followed only when it is the user's own or root's; another user's file
// keeps its owner, and whatever the old file allowed, only its owner reads it afterwards.
TEST(MessageListTest, SaveAsTextFollowsNoStrangersLinkAndEndsPrivate)
{
    CMessageList list;
    list.AddEntry(4, 0, QStringLiteral("Fehler in Zeile 3"));
    // Passes a file name, a writer that reports success, a function that keeps the owner bits of a
    // mode, and true.
    test::ExpectWriterRules(
        QStringLiteral("cfgcheck.log"),
        [&list](const QString& path) {
            try {
                return list.SaveAsText(path) == 1;
            } catch (const CFileException& e) {
                EXPECT_EQ(e.FileName(), path);
                return false;
            }
        },
        [](mode_t mode) { return mode & 0700; }, true);
}

TEST(MessageListTest, SaveAsTextToAnUncreatableFileThrowsFileException)
{
    QTemporaryDir dir;
    CMessageList list;
    list.AddEntry(4, 0, QStringLiteral("x"));
    // The parent folder does not exist, so the file cannot be created.
    const QString path = dir.path() + QStringLiteral("/missing/check.txt");
    try {
        list.SaveAsText(path);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.FileName(), path);
        // The cause must be something other than none.
        EXPECT_NE(e.Cause(), CFileException::none);
    }
    // The failure must leave no file behind.
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace nb
