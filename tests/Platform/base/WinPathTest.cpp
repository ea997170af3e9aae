#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nb::WinPath;

TEST(WinPath, ToLocal)
{
    struct Case {
        const char* stored;
        const char* base;
        const char* expected;
    } cases[] = {
        {"C:\\Anlage\\geraet.asm", "", "/Anlage/geraet.asm"},
        {"c:Anlage\\x", "", "/Anlage/x"},
        {"pages\\bild.bmp", "/plant", "/plant/pages/bild.bmp"},
        {"pages\\bild.bmp", "/plant/", "/plant/pages/bild.bmp"},
        {"\\abs\\x", "/plant", "/abs/x"},
        {"rel", "", "rel"},
        {"", "/plant", "/plant/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinPath::toLocal(QString::fromLatin1(c.stored), QString::fromLatin1(c.base)),
                  QString::fromLatin1(c.expected))
            << c.stored;
    EXPECT_TRUE(WinPath::isAbsolute("D:\\x"));
    EXPECT_TRUE(WinPath::isAbsolute("/x"));
    EXPECT_FALSE(WinPath::isAbsolute("x\\y"));
}

TEST(WinPath, FindsFileDifferingInCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Pages/Sub"));
    QFile f(dir.filePath("Pages/Sub/Bild.BMP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString want = dir.filePath("Pages/Sub/Bild.BMP");
    EXPECT_EQ(WinPath::findCaseInsensitive(dir.filePath("pages/sub/bild.bmp")), want);
    EXPECT_EQ(WinPath::resolve("PAGES\\SUB\\BILD.bmp", dir.path()), want);
    // Nothing matches: the path comes back as given.
    const QString missing = dir.filePath("pages/none.bmp");
    EXPECT_EQ(WinPath::findCaseInsensitive(missing), missing);
    EXPECT_EQ(WinPath::directoryOf("/a/b/c.cfg"), QString("/a/b/"));
    EXPECT_EQ(WinPath::directoryOf("c.cfg"), QString());
}
