/*
 * Tests CLogSystem by writing real log files into a fresh temporary folder and reading them back.
 * Each fixture sends message boxes to a RecordingMessageService through ScopedMessageService, so
 * error dialogs are counted instead of shown. The helpers readAll and entries keep only the lines
 * holding "[Log Level ", so title and start lines drop out when entries are compared. The tests
 * cover level filtering, which level goes to which file, truncation on start and line cutting.
 * They also cover failure on a file that cannot be made, link handling, and whole lines under
 * concurrent writers.
 */
#include "LogSystem.h"
#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace nb;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a missing log reads as empty
    // instead of failing here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> entries(const QString& path)
{
    // Splitting on LF leaves each CR LF line's CR at the end of its element, which the patterns
    // below match with \r$.
    QList<QByteArray> lines = readAll(path).split('\n');
    QList<QByteArray> out;
    for (const QByteArray& l : lines)
        if (l.contains("[Log Level "))
            out.push_back(l);
    return out;
}

class LogSystemTest : public ::testing::Test {
protected:
    // Has a trailing slash so file names can be appended directly; one test passes tmp.path()
    // without it to check that Init accepts both forms.
    QString dir() const { return tmp.path() + u'/'; }
    QTemporaryDir tmp;
    RecordingMessageService boxes;
    // Declared after boxes, so it is built after and destroyed before the recorder it points at,
    // since members are destroyed in reverse order.
    ScopedMessageService scoped{&boxes};
};

} // namespace

TEST_F(LogSystemTest, OffWritesNothing)
{
    CLogSystem log;
    EXPECT_FALSE(log.IsEnabled(0));
    log.Log(0, "before init %d", 1);
    // Level -1 leaves logging off: Init still succeeds and reports itself initialised, but
    // IsEnabled(0) stays false, no file is made and no box appears.
    EXPECT_TRUE(log.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), -1, true, 0x40000, 5, 1));
    EXPECT_TRUE(log.IsInitialised());
    EXPECT_FALSE(log.IsEnabled(0));
    log.Log(0, "x");
    log.WriteLine(0, -1, QStringLiteral("direct"));
    EXPECT_EQ(log.GetFileCount(), 0);
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LogSystemTest, FileFormatOfTheMainProgram)
{
    CLogSystem log;
    log.SetMainProgram(true);
    // Level 3 admits levels 0 to 3; the level 4 line is absent from the expected list.
    ASSERT_TRUE(log.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), 3, true, 0x40000, 5, 1));
    EXPECT_EQ(log.GetFilePath(0), dir() + QStringLiteral("Main.log"));
    for (int level = 0; level <= 4; ++level)
        log.Log(level, "CProtocol::ReadBlock - write message DeviceNr=%d", level);
    // The UTF-8 literal reaches the file as one byte, which decodes as U+00E4 under Latin-1 below.
    log.LogWarning(1, "w %s", "ä");
    log.LogSeriousError(2, "s");
    log.LogFatalError(0, "f %u", 7u);
    log.LogSourceLine(CLogSystem::KindWarning, 3, "value %d", "Reader.cpp", 42, -1);
    // Level 4 is above the limit of 3, so this source line is not written.
    log.LogSourceLine(0, 4, "not written %d", "Reader.cpp", 43, 0);
    // LogText writes its text without formatting, so "100%" and "%s" appear literally.
    log.LogText(0, 2, QStringLiteral("100% sicher %s"));

    const QByteArray all = readAll(log.GetFilePath(0));
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Main Log File\r");
    // The start line holds weekday, month, day, 12-hour time with AM or PM, and year, ending in
    // CR.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    R"(^Started at: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} \d\d (0[1-9]|1[0-2]):\d\d:\d\d (AM|PM) \d{4}\r$)"))
                    .match(QString::fromLatin1(lines[1]))
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], "\r");
    // Since every line ends in CR LF, a double LF could only come from a bare line break.
    EXPECT_FALSE(all.contains("\n\n")) << "every line ends with CR LF";

    const QStringList expected = {
        QStringLiteral("[Log Level 0] CProtocol::ReadBlock - write message DeviceNr=0"),
        QStringLiteral("[Log Level 1] CProtocol::ReadBlock - write message DeviceNr=1"),
        QStringLiteral("[Log Level 2] CProtocol::ReadBlock - write message DeviceNr=2"),
        QStringLiteral("[Log Level 3] CProtocol::ReadBlock - write message DeviceNr=3"),
        QStringLiteral("[Log Level 1] WARNING: w \u00e4"),
        QStringLiteral("[Log Level 2] SERIOUS ERROR: s"),
        QStringLiteral("[Log Level 0] FATAL ERROR: f 7"),
        QStringLiteral("[Log Level 3] WARNING: File: Reader.cpp Line 42 - value -1"),
        QStringLiteral("[Log Level 2] 100% sicher %s"),
    };
    const QList<QByteArray> got = entries(log.GetFilePath(0));
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QString line = QString::fromLatin1(got[i]); // Windows-1252 agrees with Latin-1 here
        // Each entry starts with a decimal number and a space before the level tag; only the rest
        // is compared.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(^(\d+) (.*)\r$)")).match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(2), expected[i]);
    }
}

TEST_F(LogSystemTest, DriverLogHasNoStartLineAndLevelsGoToTheirFiles)
{
    const QString file0 = dir() + QStringLiteral("Pelto_0.log");
    const QString file1 = dir() + QStringLiteral("Pelto_1.log");
    {
        CLogSystem log;
        log.SetMainProgram(false);
        // Two files: the counts below show level 0 in Pelto_0.log and levels 1 to 6 in
        // Pelto_1.log.
        ASSERT_TRUE(log.Init(tmp.path(), QStringLiteral("Pelto"), QStringLiteral("Pelto"), 9, false, 0x40000, 5, 2));
        EXPECT_EQ(log.GetFileCount(), 2);
        EXPECT_EQ(log.GetFilePath(0), file0);
        EXPECT_EQ(log.GetFilePath(1), file1);
        for (int level = 0; level <= 6; ++level)
            log.Log(level, "L%d", level);
        log.WriteLine(0, -3, QStringLiteral("negative"));
    } // without flushing, the lines reach the files when the log closes
    // The title line, then the entries at once.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Pelto Log File\r\n\\d+ \\[Log Level 0\\] L0\r\n"))
                    .match(QString::fromLatin1(readAll(file0)))
                    .hasMatch());
    // L0 plus the WriteLine entry, since Pelto_1.log ends with L6 and so does not hold the later
    // WriteLine line.
    EXPECT_EQ(entries(file0).size(), 2);
    EXPECT_EQ(entries(file1).size(), 6);
    EXPECT_TRUE(entries(file1).back().contains("[Log Level 6] L6"));
    // A log that is not the main program's gets only the title line, without the start line.
    EXPECT_FALSE(readAll(file0).contains("Started at"));
}

TEST_F(LogSystemTest, EachStartTruncatesAndLongTextsAreCut)
{
    {
        CLogSystem first;
        ASSERT_TRUE(first.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), 0, true, 0, 5, 1));
        first.Log(0, "from the first run");
    }
    CLogSystem second;
    ASSERT_TRUE(second.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), 0, true, 0, 5, 1));
    // The second Init truncates the file left by the first run.
    EXPECT_FALSE(readAll(second.GetFilePath(0)).contains("first run"));
    const std::string big(5000, 'y');
    second.Log(0, "%s", big.c_str());
    const QList<QByteArray> got = entries(second.GetFilePath(0));
    ASSERT_EQ(got.size(), 1);
    // Far fewer than the 5000 'y' passed survive, so an over-long text is cut, not written whole.
    EXPECT_EQ(got[0].count('y'), 2 + 1024);
}

TEST_F(LogSystemTest, FileThatCannotBeCreatedDisablesLogging)
{
    // A folder named like the second log file makes that file impossible to create, so the whole
    // Init fails.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("Main_1.log")));
    CLogSystem log;
    EXPECT_FALSE(log.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), 3, true, 0, 5, 2));
    EXPECT_FALSE(log.IsInitialised());
    EXPECT_FALSE(log.IsEnabled(0));
    EXPECT_EQ(log.GetFileCount(), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Couldn't intialize log system.\nLogging for this session will be disabled!"));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Logging error"));
    EXPECT_EQ(boxes.boxes()[0].type, MB_OK | MB_ICONERROR);
    log.Log(0, "lost");
    // After a failed Init nothing is written, not even to the first file's name.
    EXPECT_FALSE(readAll(dir() + QStringLiteral("Main_0.log")).contains("lost"));
}

// A log's name may be a link: the running user's own is followed and the file it leads to
// becomes the log; another user's is refused (logging is off, as for any file that cannot be
// made) and the file it leads to keeps its bytes. The log is its owner's to read.
TEST_F(LogSystemTest, ALinkAtTheLogsNameIsFollowedOnlyWhenItIsTheUsersOwn)
{
    // Changing a link's owner needs root, so the other-owner case is skipped for other users.
    const bool root = ::geteuid() == 0;
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "the user's own link" : "another user's link");
        if (!own && !root) {
            std::cout << "[  SKIPPED ] another user's link needs root\n";
            continue;
        }
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("elsewhere.txt"));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept bytes\n");
        }
        const QString name = folder.filePath(QStringLiteral("Main.log"));
        ASSERT_TRUE(QFile::link(target, name));
        if (!own) {
            // lchown changes the owner of the link itself, not of the file it leads to.
            ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), 4242, 4242), 0);
        }
        // Cleared on each pass, so each case counts only its own boxes.
        boxes.clear();
        CLogSystem log;
        // Init succeeds exactly when the link belongs to the running user.
        EXPECT_EQ(log.Init(folder.path() + u'/', QStringLiteral("Main"), QStringLiteral("Main"), 0, true, 0, 5, 1), own);
        log.Log(0, "a line");
        if (own) {
            EXPECT_TRUE(QFileInfo(name).isSymLink());
            EXPECT_TRUE(readAll(target).startsWith("Main Log File")) << readAll(target).toStdString();
            EXPECT_TRUE(readAll(target).contains("a line"));
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            // All group and other permission bits are clear on the target, so only its owner can
            // read the log.
            EXPECT_EQ(st.st_mode & 077, 0u);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_EQ(readAll(target), QByteArray("kept bytes\n"));
            EXPECT_EQ(boxes.boxes().size(), 1u);
        }
    }
}

TEST_F(LogSystemTest, ConcurrentWritersWriteWholeLines)
{
    CLogSystem log;
    ASSERT_TRUE(log.Init(dir(), QStringLiteral("Main"), QStringLiteral("Main"), 5, true, 0, 5, 1));
    // 4 threads times 300 lines gives 1200 expected entries; each thread logs at its own index,
    // within the limit of 5.
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Log(t, "thread %d line %d %s", t, i, "padding-padding-padding-padding");
        });
    for (auto& th : threads)
        th.join();
    const QList<QByteArray> got = entries(log.GetFilePath(0));
    ASSERT_EQ(got.size(), kThreads * kLines);
    const QRegularExpression re(
        QStringLiteral(R"(^\d+ \[Log Level (\d)\] thread (\d) line (\d+) padding-padding-padding-padding\r$)"));
    // Per-thread counters require each thread's lines in their order, and each line must match the
    // pattern whole, so no two writes mix within a line.
    std::vector<int> next(kThreads, 0);
    for (const QByteArray& l : got) {
        const auto m = re.match(QString::fromLatin1(l));
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        const int t = m.captured(2).toInt();
        EXPECT_EQ(m.captured(1).toInt(), t);
        EXPECT_EQ(m.captured(3).toInt(), next[size_t(t)]++);
    }
}

TEST(LogSystemModuleTest, OneLogPerDeliverable)
{
    // GetLogSystem returns the same object on every call, and it writes nothing until initialised.
    EXPECT_EQ(&GetLogSystem(), &GetLogSystem());
    EXPECT_FALSE(GetLogSystem().IsEnabled(0));
}
