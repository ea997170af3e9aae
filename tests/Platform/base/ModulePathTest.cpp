#include "ModulePath.h"
#include "ScopedEnvironment.h"

#include "ChildProcess.h"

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

// The kernel lists a line break in a mapped file's name as "\012" and marks a removed file with
// " (deleted)"; a name may hold either as its own text. A copy of a small program under each
// name tells what it takes for its own file.
TEST(ModulePath, ProgramFileIsTheFileWhateverItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("report"));
    const QString names[] = {
        QStringLiteral("line\nbreak"),
        QStringLiteral("ends in (deleted)"),
        QStringLiteral("escaped\\012 text"),
        QStringLiteral("two\nline breaks\n (deleted)"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NB_PROGRAM_OWNER_PROBE), copy));
        QFile::remove(report);
        const int exitCode = nb::test::RunChildProcess(QStringLiteral("/bin/sh"),
                                                       {QStringLiteral("-c"), QStringLiteral("\"$0\" > \"$1\""), copy, report});
        EXPECT_EQ(exitCode, 0);
        QFile in(report);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray printed = in.readAll();
        const QByteArray key = "programFile=";
        const qsizetype at = printed.indexOf(key);
        const qsizetype end = printed.indexOf("\nprogramDirectory=");
        ASSERT_TRUE(at >= 0 && end > at) << printed.toStdString();
        EXPECT_EQ(printed.mid(at + key.size(), end - at - key.size()).toStdString(), copy.toUtf8().toStdString());
        QFile::remove(copy);
    }
}

// A destructor that runs while the program ends may still ask for the program's folders.
TEST(ModulePath, TheFoldersAnswerWhileTheProgramEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("report"));
    const int exitCode = nb::test::RunChildProcess(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("\"$0\" > \"$1\""), QStringLiteral(NB_PROGRAM_OWNER_PROBE), report});
    EXPECT_EQ(exitCode, 0);
    QFile in(report);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString folder = QFileInfo(QStringLiteral(NB_PROGRAM_OWNER_PROBE)).canonicalPath() + u'/';
    EXPECT_TRUE(in.readAll().endsWith(QStringLiteral("atExit=%1 %1\n").arg(folder).toLocal8Bit()));
}
