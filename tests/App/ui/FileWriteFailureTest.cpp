#include "FileWriteFailure.h"

#include "PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace nb;

namespace {

// The reason named is the one the failed write gave: neither what errno holds when the text is
// made nor what the file looks like by then.
TEST(FileWriteFailureTest, NamesTheReasonTheWriteGave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const QString& path)> before; // before the write
        std::function<void(const QString& path)> after; // between the write and the text
        const char* reason;
    };
    const auto nothing = [](const QString&) {};
    const Case cases[] = {
        {"missing folder", "a/none/p.cfg", nothing, nothing, "Die Datei oder der Ordner existiert nicht."},
        {"missing folder made since", "b/none/p.cfg", nothing,
         [](const QString& p) { QDir().mkpath(QFileInfo(p).path()); }, "Die Datei oder der Ordner existiert nicht."},
        {"a folder in its place", "c/p.cfg", [](const QString& p) { QDir().mkpath(p); }, nothing,
         "Es ist ein Ordner, keine Datei."},
        {"a folder in its place, gone since", "d/p.cfg", [](const QString& p) { QDir().mkpath(p); },
         [](const QString& p) { QDir().rmdir(p); }, "Es ist ein Ordner, keine Datei."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.file));
        c.before(path);
        const FileWriteResult written = PrivateProfile::WritePrivateProfileString("global", "Caption", "x", path);
        ASSERT_FALSE(written);
        c.after(path);
        for (const int stale : {0, EACCES, ENOSPC}) {
            errno = stale;
            EXPECT_EQ(FileWriteFailure::Text(path, written), QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path)
                                                                 + QStringLiteral(" kann nicht geschrieben werden: ")
                                                                 + QString::fromUtf8(c.reason));
        }
    }
    // A failure without a reason still says that the file was not written.
    errno = EACCES;
    EXPECT_EQ(FileWriteFailure::Text(QStringLiteral("/x/p.cfg"), FileWriteResult::Failed(0)),
              QStringLiteral("Die Datei /x/p.cfg kann nicht geschrieben werden: Die Ursache ist nicht bekannt."));
}

} // namespace
