#include "FileGate.h"

#include "Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nb::FileGate;
using Refusal = FileGate::Refusal;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// A file that says it is size bytes long and holds nothing (no disk space taken).
QString sparse(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = write(dir, name, QByteArray());
    if (::truncate(QFile::encodeName(path).constData(), off_t(size)) != 0)
        return QString();
    return path;
}

// The first regular file found below the folder, links not followed; empty when there is none.
QString aRegularFileBelow(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return QString();
}

} // namespace

// Every kind of file a plant may name, and what the gate says of it; none of them may hold the
// caller (a FIFO without a writer, a device that never ends, a kernel file that lies about its size).
TEST(FileGate, SaysWhyAFileIsRefused)
{
    QTemporaryDir dir;
    const qint64 limit = 8;
    const QString regular = write(dir, QStringLiteral("plant.cfg"), "[global]");
    const QString empty = write(dir, QStringLiteral("empty.cfg"), QByteArray());
    const QString over = write(dir, QStringLiteral("over.cfg"), "[global]x");
    const QString huge = sparse(dir, QStringLiteral("huge.cfg"), qint64(3) * 1024 * 1024 * 1024);
    ASSERT_FALSE(huge.isEmpty());
    const QString fifo = dir.filePath(QStringLiteral("fifo.cfg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.cfg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto link = [&dir](const QString& name, const QString& target) {
        const QString path = dir.filePath(name);
        QFile::link(target, path);
        return path;
    };
    const QString toRegular = link(QStringLiteral("link.cfg"), regular);
    const QString toZero = link(QStringLiteral("zero.cfg"), QStringLiteral("/dev/zero"));
    const QString toPagemap = link(QStringLiteral("pagemap.cfg"), QStringLiteral("/proc/self/pagemap"));
    const QString toFifo = link(QStringLiteral("tofifo.cfg"), fifo);
    const QString loop = link(QStringLiteral("loop.cfg"), QStringLiteral("loop.cfg"));
    const QString dangling = link(QStringLiteral("dangling.cfg"), dir.filePath(QStringLiteral("nothing")));

    struct Case {
        QString path;
        unsigned flags;
        Refusal refusal;
        int error;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {regular, FileGate::NoFlags, Refusal::None, 0, "[global]"},
        {toRegular, FileGate::NoFlags, Refusal::None, 0, "[global]"},
        {toRegular, FileGate::NoFollow, Refusal::Unreadable, ELOOP, {}},
        {empty, FileGate::NoFlags, Refusal::Empty, 0, {}},
        {over, FileGate::NoFlags, Refusal::TooLarge, 0, {}},
        {huge, FileGate::NoFlags, Refusal::TooLarge, 0, {}},
        {fifo, FileGate::NoFlags, Refusal::NotRegular, 0, {}},
        {toFifo, FileGate::NoFlags, Refusal::NotRegular, 0, {}},
        {folder, FileGate::NoFlags, Refusal::Unreadable, EISDIR, {}},
        {dir.filePath(QStringLiteral("missing.cfg")), FileGate::NoFlags, Refusal::Missing, ENOENT, {}},
        {regular + QStringLiteral("/below"), FileGate::NoFlags, Refusal::Missing, ENOTDIR, {}},
        {dangling, FileGate::NoFlags, Refusal::Missing, ENOENT, {}},
        {loop, FileGate::NoFlags, Refusal::Unreadable, ELOOP, {}},
        {QString(), FileGate::NoFlags, Refusal::Missing, ENOENT, {}},
        {toZero, FileGate::NoFlags, Refusal::NotRegular, 0, {}},
        {QStringLiteral("/dev/zero"), FileGate::NoFlags, Refusal::NotRegular, 0, {}},
        {QStringLiteral("/proc/self/pagemap"), FileGate::NoFlags, Refusal::SystemFiles, 0, {}},
        {toPagemap, FileGate::NoFlags, Refusal::SystemFiles, 0, {}},
        {QStringLiteral("/proc/self/root") + regular, FileGate::NoFlags, Refusal::SystemFiles, 0, {}},
    };
    // Whichever regular file this kernel keeps under /sys (none where /sys is not mounted).
    if (const QString kernelFile = aRegularFileBelow(QStringLiteral("/sys")); !kernelFile.isEmpty())
        cases.push_back({kernelFile, FileGate::NoFlags, Refusal::SystemFiles, 0, {}});
    nb::test::ScopedWatchdog watchdog("the gate's checks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FileGate::Contents read = FileGate::read(c.path, limit, c.flags);
        EXPECT_EQ(read.refusal, c.refusal) << FileGate::describe(read.refusal, read.error).toStdString();
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.readable(), c.refusal == Refusal::None || c.refusal == Refusal::Empty);
        // check() judges the same way without keeping the bytes.
        const FileGate::Contents checked = FileGate::check(c.path, limit, c.flags);
        EXPECT_EQ(checked.refusal, c.refusal);
        EXPECT_TRUE(checked.bytes.isEmpty());
        const FileGate::File file = FileGate::open(c.path, limit, c.flags);
        EXPECT_EQ(file.isOpen(), c.refusal == Refusal::None || c.refusal == Refusal::Empty);
    }
}

// The size a file reports is not trusted: a file that grows after it was opened is read up to
// the limit and no further, and is over it.
TEST(FileGate, ReadsNoFurtherThanTheLimitWhateverTheSizeSays)
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("growing.cfg"), "12345");
    FileGate::File file = FileGate::open(path, 10);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.stamp().size, 5);
    {
        QFile more(path);
        ASSERT_TRUE(more.open(QIODevice::Append));
        more.write(QByteArray(1000, 'x'));
    }
    char buffer[4096];
    qint64 total = 0;
    for (qint64 n; (n = file.read(buffer, sizeof buffer)) > 0;)
        total += n;
    EXPECT_EQ(total, 10);
    EXPECT_EQ(file.bytesRead(), 10);
    EXPECT_TRUE(file.overLimit());

    // One that ends exactly at the limit is not over it.
    const QString exact = write(dir, QStringLiteral("exact.cfg"), "1234567890");
    FileGate::File whole = FileGate::open(exact, 10);
    total = 0;
    for (qint64 n; (n = whole.read(buffer, 3)) > 0;)
        total += n;
    EXPECT_EQ(total, 10);
    EXPECT_FALSE(whole.overLimit());
    EXPECT_EQ(FileGate::read(exact, 10).bytes, QByteArray("1234567890"));
}

TEST(FileGate, SystemFoldersAreJudgedAsWritten)
{
    struct Case {
        const char* path;
        bool system;
    } cases[] = {
        {"/proc", true},          {"/proc/self/pagemap", true}, {"/sys/x", true},   {"/dev/zero", true},
        {"/dev/../dev/zero", true}, {"//dev//zero", true},        {"/devices/x", false}, {"/procx", false},
        {"/home/proc/x", false},  {"/tmp/../proc/1/mem", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileGate::isSystemPath(QString::fromLatin1(c.path)), c.system) << c.path;
}
