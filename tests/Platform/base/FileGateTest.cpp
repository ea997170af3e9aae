#include "FileGate.h"
#include "GatedFile.h"

#include "Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nb::FileGate;
using nb::GatedFile;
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

// The name is looked at and opened in two steps; a link at it swapped meanwhile from a regular
// file to a FIFO (or a device: opening a serial line raises its control lines) must not get the
// FIFO opened. Whoever opens a FIFO to read wakes a writer waiting in its open, so the writer
// here counts every such open.
TEST(FileGate, ANameSwappedToAFifoMeanwhileNeverGetsItOpened)
{
    QTemporaryDir dir;
    const QByteArray regular = QFile::encodeName(write(dir, QStringLiteral("plant.cfg"), "[global]"));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("link.cfg")));
    const QByteArray spare = name + ".new";
    ASSERT_EQ(::symlink(regular.constData(), name.constData()), 0);

    std::atomic<bool> done{false};
    std::atomic<int> fifoOpened{0};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (!done)
                ++fifoOpened;
            ::close(fd);
        }
    });
    std::thread swapper([&] {
        for (bool toFifo = true; !done; toFifo = !toFifo) {
            ::unlink(spare.constData());
            if (::symlink((toFifo ? fifo : regular).constData(), spare.constData()) == 0)
                ::rename(spare.constData(), name.constData());
        }
    });
    {
        nb::test::ScopedWatchdog watchdog("reads while the name is swapped");
        for (int i = 0; i < 2000; ++i) {
            const FileGate::Contents read = FileGate::read(QFile::decodeName(name), 64);
            // The regular file's bytes or a refusal, never anything else.
            if (read.refusal == Refusal::None)
                ASSERT_EQ(read.bytes, QByteArray("[global]"));
            else
                ASSERT_EQ(read.refusal, Refusal::NotRegular) << FileGate::describe(read.refusal, read.error).toStdString();
        }
    }
    done = true;
    swapper.join();
    // A reader of the test's own lets the writer see the end; held until the writer is gone.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
    EXPECT_EQ(fifoOpened.load(), 0);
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

// A reader that seeks gets what the gate would give: a file that grows after the open ends at
// the limit for it, wherever it reads from.
TEST(GatedFile, AFileGrownAfterTheOpenIsReadNoFurtherThanTheLimit)
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("record.dat"), "12345");
    GatedFile file;
    ASSERT_EQ(file.open(path, 10), Refusal::None);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(file.stamp().size, 5);
    {
        QFile more(path);
        ASSERT_TRUE(more.open(QIODevice::Append));
        more.write(QByteArray(100000, 'x'));
    }
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.readAll(), QByteArray("12345xxxxx"));
    EXPECT_TRUE(file.atEnd());
    EXPECT_TRUE(file.overLimit());
    EXPECT_EQ(file.read(100), QByteArray());

    ASSERT_TRUE(file.seek(3));
    EXPECT_EQ(file.pos(), 3);
    EXPECT_EQ(file.read(4), QByteArray("45xx"));
    EXPECT_EQ(file.read(100), QByteArray("xxx"));
    EXPECT_FALSE(file.seek(11));
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(file.peek(2), QByteArray("12"));
    EXPECT_EQ(file.readLine(), QByteArray("12345xxxxx"));
    // It only reads.
    EXPECT_EQ(file.write("a", 1), -1);

    // One that ends at the limit is not over it.
    const QString exact = write(dir, QStringLiteral("exact.dat"), "1234567890");
    ASSERT_EQ(file.open(exact, 10), Refusal::None);
    EXPECT_EQ(file.readAll(), QByteArray("1234567890"));
    EXPECT_FALSE(file.overLimit());
}

TEST(GatedFile, ARefusedFileLeavesItClosedAndSaysWhy)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString large = write(dir, QStringLiteral("large.dat"), QByteArray(11, 'x'));
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    ASSERT_TRUE(QFile::link(large, link));
    struct Case {
        QString path;
        unsigned flags;
        Refusal refusal;
        int error;
    } const cases[] = {
        {fifo, FileGate::NoFlags, Refusal::NotRegular, 0},
        {large, FileGate::NoFlags, Refusal::TooLarge, 0},
        {link, FileGate::NoFollow, Refusal::Unreadable, ELOOP},
        {dir.filePath(QStringLiteral("missing.dat")), FileGate::NoFlags, Refusal::Missing, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        GatedFile file;
        EXPECT_EQ(file.open(c.path, 10, c.flags), c.refusal);
        EXPECT_EQ(file.refusal(), c.refusal);
        EXPECT_EQ(file.error(), c.error);
        EXPECT_FALSE(file.isOpen());
    }
}
