#include "ModulePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nb::ModulePath;

TEST(ModulePath, ProgramAndModuleAreTheTestExecutable)
{
    const QString exeDir = QCoreApplication::applicationDirPath() + "/";
    EXPECT_EQ(ModulePath::programDirectory(), exeDir);
    EXPECT_EQ(ModulePath::moduleDirectory(), exeDir);
    EXPECT_EQ(QFileInfo(ModulePath::moduleFile()).fileName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST(ModulePath, WritableLocationFallsBackToUserData)
{
    QTemporaryDir dir;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    EXPECT_EQ(ModulePath::writableLocation("Main.log", dir.path()), dir.filePath("Main.log"));

    // A folder below a regular file can be written by nobody, root included.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString fallback = ModulePath::writableLocation("Main.log", dir.filePath("file/logs"));
    EXPECT_EQ(fallback, home.path() + "/norvi/Main.log");
    qunsetenv("XDG_DATA_HOME");
}
