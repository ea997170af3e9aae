#include "HiveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace nb;

namespace {

void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

void makeDir(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

} // namespace

// writable() must predict what a change does: every case is checked against a real write.
TEST(HiveFile, WritableAnswersWhatAWriteDoes)
{
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* what;
        const char* hive; // below the temporary folder
        std::function<void(const QString& base)> arrange;
        bool writable;
    } cases[] = {
        {"existing folder", "reg/HKLM.reg", [](const QString& b) { makeDir(b + "/reg"); }, true},
        {"existing hive", "reg/HKLM.reg", [](const QString& b) { makeFile(b + "/reg/HKLM.reg"); }, true},
        {"folders still to create", "a/b/c/HKLM.reg", [](const QString&) {}, true},
        {"folder is a regular file", "reg/HKLM.reg", [](const QString& b) { makeFile(b + "/reg"); }, false},
        {"a folder above is a regular file", "a/b/c/HKLM.reg", [](const QString& b) { makeFile(b + "/a/b"); },
         false},
        {"hive is a folder", "reg/HKLM.reg", [](const QString& b) { makeDir(b + "/reg/HKLM.reg"); }, false},
        {"lock file is a folder", "reg/HKLM.reg", [](const QString& b) { makeDir(b + "/reg/HKLM.reg.lock"); },
         false},
        {"read-only folder", "reg/HKLM.reg",
         [](const QString& b) {
             makeDir(b + "/reg");
             QFile::setPermissions(b + "/reg", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         root},
        {"read-only folder above", "a/b/HKLM.reg",
         [](const QString& b) {
             makeDir(b + "/a");
             QFile::setPermissions(b + "/a", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        c.arrange(base.path());
        const QString path = base.path() + u'/' + QLatin1String(c.hive);
        const std::shared_ptr<HiveFile> file = HiveFile::at(path, RegHive::LocalMachine);
        EXPECT_EQ(file->writable(), c.writable);
        const long rc = file->modify([](RegDocument& doc) {
            doc.setValue({"SOFTWARE", "Firm"}, RegValue::fromDWord("Shown", 1));
            return true;
        });
        EXPECT_EQ(rc == ERROR_SUCCESS, c.writable) << rc;
        // Let the temporary folder go whatever the case locked.
        for (const char* dir : {"/reg", "/a"})
            if (QFileInfo(base.path() + dir).isDir())
                QFile::setPermissions(base.path() + dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
    }
    HiveFile::forgetAll();
}
