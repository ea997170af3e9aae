#pragma once
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace nb::test {

// Another user, for files and links a test gives away (root only: chown).
constexpr uid_t kOtherUid = 4242;
constexpr gid_t kOtherGid = 4243;

// Sets the umask for a scope and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

inline QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteWhole(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

inline struct stat StatOf(const QString& path, bool followLink = true)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    EXPECT_EQ(followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st), 0) << name.constData();
    return st;
}

// What a writer does with the name it writes, whatever the file holds: write(path) writes the
// file at path (named name in a folder of its own) and answers whether it says it did. The
// rules:
// - a link of the running user's at the name is followed: its target gets the new bytes and
//   the link stays;
// - an old file keeps its permission bits as keptMode says (never set-uid, set-gid or sticky);
// - as root: a link another user owns is refused and its target (root's, in a folder only root
//   may enter) stays as it was; a replaced file of another user keeps its owner and group, or
//   becomes the writer's own where the file is private (only its owner may read it).
// The root cases are skipped elsewhere, with the reason.
inline void ExpectWriterRules(const QString& name, const std::function<bool(const QString& path)>& write,
                              const std::function<mode_t(mode_t)>& keptMode = [](mode_t m) { return m & 0777; },
                              bool privateFile = false)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/files");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray old = "old contents, not what any writer writes";

    {
        SCOPED_TRACE("a link of the running user's");
        const QString target = dir.path() + QStringLiteral("/own-target");
        WriteWhole(target, old, 0644);
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_TRUE(write(path));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
        EXPECT_NE(ReadWhole(target), old);
        QFile::remove(path);
    }
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(04755), mode_t(02770)}) {
        SCOPED_TRACE(::testing::Message() << "an old file of mode 0" << std::oct << mode);
        WriteWhole(path, old, mode);
        EXPECT_TRUE(write(path));
        EXPECT_NE(ReadWhole(path), old);
        EXPECT_EQ(StatOf(path).st_mode & 07777, keptMode(mode));
        QFile::remove(path);
    }

    if (::geteuid() != 0)
        GTEST_SKIP() << "links and files of another user need root (chown)";

    {
        SCOPED_TRACE("a link another user owns");
        const QString secret = dir.path() + QStringLiteral("/root-only");
        ASSERT_TRUE(QDir().mkpath(secret));
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
        const QString target = secret + QStringLiteral("/file");
        WriteWhole(target, old, 0600);
        ASSERT_TRUE(QFile::link(target, path));
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid), 0);
        EXPECT_FALSE(write(path));
        EXPECT_EQ(ReadWhole(target), old);
        const struct stat st = StatOf(target);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(StatOf(path, false).st_uid, kOtherUid);
        QFile::remove(path);
    }
    for (const mode_t mode : {mode_t(0664), mode_t(04755)}) {
        SCOPED_TRACE(::testing::Message() << "another user's file of mode 0" << std::oct << mode);
        WriteWhole(path, old, mode);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_TRUE(write(path));
        EXPECT_NE(ReadWhole(path), old);
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_uid, privateFile ? ::geteuid() : kOtherUid);
        EXPECT_EQ(st.st_gid, privateFile ? ::getegid() : kOtherGid);
        EXPECT_EQ(st.st_mode & 07777, keptMode(mode));
        QFile::remove(path);
    }
}

} // namespace nb::test
