#include "QtHelpService.h"
#include "QtUrlOpener.h"
#include "RecordingUrlOpener.h"

#include "FileErrors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace nb;

namespace {

// A help file that stands, and the desktop as a recording opener.
class QtHelpServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly)); }

    QTemporaryDir dir;
    const QString file = dir.filePath("Main.html");
    RecordingUrlOpener rec;
    ScopedUrlOpener scope{&rec};
    QtHelpService help;
};

} // namespace

TEST_F(QtHelpServiceTest, OpensExistingHelpFileAtContextAnchor)
{
    EXPECT_TRUE(help.showContext(nullptr, dir.filePath("MAIN.HTML"), 0x20000 + 130));
    ASSERT_EQ(rec.urls().size(), 1u);
    EXPECT_EQ(rec.urls()[0].toLocalFile(), file);
    EXPECT_EQ(rec.urls()[0].fragment(), QString::number(0x20000 + 130));

    rec.setResult(false); // the desktop has no handler
    EXPECT_FALSE(help.showContext(nullptr, file, 1));
    EXPECT_FALSE(help.showContext(nullptr, dir.filePath("missing.html"), 1));
    EXPECT_FALSE(help.showContext(nullptr, QString(), 1));
    EXPECT_EQ(rec.urls().size(), 2u); // the missing and the empty file never reach the desktop
}

// A help that is not shown answers why: the desktop gets only a file it can show.
TEST_F(QtHelpServiceTest, AnswersWhyAHelpIsNotShown)
{
    struct Case {
        const char* name;
        QString helpFile;
        bool desktopShows;
        int error;
    } cases[] = {
        {"none configured", QString(), true, HelpService::noHelpFile},
        {"missing", dir.filePath("missing.html"), true, ENOENT},
        {"a folder", dir.path(), true, EISDIR},
        {"no regular file", QStringLiteral("/dev/null"), true, kNotRegularFile},
        {"nothing on the desktop shows it", file, false, HelpService::noViewer},
        {"shown", file, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.setResult(c.desktopShows);
        int error = 0;
        EXPECT_EQ(help.showContext(nullptr, c.helpFile, 7, &error), c.error == 0);
        EXPECT_EQ(error, c.error);
    }
}

TEST(QtUrlOpener, RefusesSchemesThatCouldRunSomething)
{
    QtUrlOpener o;
    for (const char* u : {"ftp://host/x", "javascript:alert(1)", "smb://host/share", "x-scheme:foo"})
        EXPECT_FALSE(o.openUrl(QUrl(u))) << u;
}
