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

    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(dir.path()).isWritable()) {
        // Running as root: permissions do not bind; nothing more to see here.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    }
    const QString fallback = ModulePath::writableLocation("Main.log", dir.path());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(fallback.startsWith(home.path())) << fallback.toStdString();
    EXPECT_TRUE(fallback.endsWith("/Main.log"));
    qunsetenv("XDG_DATA_HOME");
}
