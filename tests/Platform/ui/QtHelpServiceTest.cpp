#include "QtHelpService.h"
#include "QtUrlOpener.h"
#include "RecordingUrlOpener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;

TEST(QtHelpService, OpensExistingHelpFileAtContextAnchor)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Main.html");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    RecordingUrlOpener rec;
    ScopedUrlOpener scope(&rec);
    QtHelpService help;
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

TEST(QtUrlOpener, RefusesSchemesThatCouldRunSomething)
{
    QtUrlOpener o;
    for (const char* u : {"ftp://host/x", "javascript:alert(1)", "smb://host/share", "x-scheme:foo"})
        EXPECT_FALSE(o.openUrl(QUrl(u))) << u;
}
