#include "HiveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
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

// A hive that root changes keeps its owner and mode; a link another user put at its name or at
// its lock file's is not followed, and what it leads to stays as it was.
TEST(HiveFile, AChangeKeepsTheOwnerAndFollowsNoForeignLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the files belong to another user";
    constexpr uid_t kOwner = 4242;
    const auto change = [](RegDocument& doc) {
        doc.setValue({"SOFTWARE", "Firm"}, RegValue::fromDWord("Shown", 1));
        return true;
    };
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray kept = "REGEDIT4\r\n";

    const QString own = base.filePath("own.reg");
    makeFile(own);
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0640), 0);
    ASSERT_EQ(HiveFile::at(own, RegHive::LocalMachine)->modify(change), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    for (const char* name : {"linked.reg", "linked.reg.lock"}) {
        SCOPED_TRACE(name);
        const QString target = base.filePath(QStringLiteral("root-only-%1").arg(QLatin1String(name)));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept);
        f.close();
        const QString link = base.filePath(QLatin1String(name));
        QFile::remove(link); // the lock file the first case left
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOwner, kOwner), 0);
        EXPECT_NE(HiveFile::at(base.filePath("linked.reg"), RegHive::LocalMachine)->modify(change), ERROR_SUCCESS);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kept);
        QFile::remove(link);
    }
    HiveFile::forgetAll();
}
