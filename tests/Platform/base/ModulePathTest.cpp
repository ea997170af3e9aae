#include "ModulePath.h"
#include "ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using nb::ModulePath;
using nb::test::ScopedEnvironmentVariable;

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
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", home.path());
    EXPECT_EQ(ModulePath::writableLocation("Main.log", dir.path()), dir.filePath("Main.log"));

    // A folder below a regular file can be written by nobody, root included.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString fallback = ModulePath::writableLocation("Main.log", dir.filePath("file/logs"));
    EXPECT_EQ(fallback, home.path() + "/norvi/Main.log");
}

TEST(ModulePath, WritableLocationOnlyWhereTheFileCanBeWritten)
{
    const bool root = ::geteuid() == 0;
    const auto makeFile = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    };
    const struct Case {
        const char* what;
        const char* preferred; // below the temporary folder
        const char* name;
        std::function<void(const QString& base)> arrange;
        bool inPreferred;
    } cases[] = {
        {"new file in a folder", "prog", "Main.log", [](const QString& b) { QDir().mkpath(b + "/prog"); }, true},
        {"existing file", "prog", "Main.log", [&](const QString& b) { makeFile(b + "/prog/Main.log"); }, true},
        {"new file in an existing subfolder", "prog", "logs/check.log",
         [](const QString& b) { QDir().mkpath(b + "/prog/logs"); }, true},
        {"the folder is a regular file", "prog", "Main.log", [&](const QString& b) { makeFile(b + "/prog"); }, false},
        {"the subfolder is a regular file", "prog", "logs/check.log",
         [&](const QString& b) { makeFile(b + "/prog/logs"); }, false},
        {"a folder below a regular file", "prog", "logs/day/check.log",
         [&](const QString& b) { makeFile(b + "/prog/logs"); }, false},
        // The writer creates it.
        {"the subfolder is missing", "prog", "logs/check.log", [](const QString& b) { QDir().mkpath(b + "/prog"); },
         true},
        {"the folder is missing", "prog", "Main.log", [](const QString&) {}, false},
        {"read-only folder", "prog", "Main.log",
         [](const QString& b) {
             QDir().mkpath(b + "/prog");
             QFile::setPermissions(b + "/prog", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        QTemporaryDir home;
        ASSERT_TRUE(base.isValid() && home.isValid());
        ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", home.path());
        c.arrange(base.path());
        const QString preferred = base.filePath(QLatin1String(c.preferred));
        const QString location = ModulePath::writableLocation(QLatin1String(c.name), preferred);
        EXPECT_EQ(location, c.inPreferred ? preferred + "/" + c.name : home.path() + "/norvi/" + c.name);
        // Wherever it points, the file can be written there once its folders exist.
        QDir().mkpath(QFileInfo(location).absolutePath());
        QFile f(location);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append)) << location.toStdString();
        f.close();
        QFile::setPermissions(preferred, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Started or loaded through a link (an installation's bin/Main), a module's files are found
// where the link leads.
TEST(ModulePath, AModuleReachedThroughALinkIsWhereTheLinkLeads)
{
    // Qt's core library is loaded by its versioned name, a link to the real file.
    const QString file = ModulePath::fileOfAddress(reinterpret_cast<const void*>(&qVersion));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("libQt6Core.so"))) << file.toStdString();
    EXPECT_EQ(file, QFileInfo(file).canonicalFilePath());
}
