/*
 * Tests CExternalCommand, which starts an outside program and, when asked, holds a communication
 * pause for as long as that program runs. ToolRun builds a command with a callback that logs every
 * pause request and a slot that logs the started flag of the ended signal, then calls Start. The
 * command deletes itself once it is done, which the QPointer shows by turning null. The tests
 * cover arguments passed without a shell, a start that fails and is reported in a message box,
 * tools that need no pause, deleting the command while the program runs, and the fallback watch
 * used when no process descriptor can be opened.
 */
#include "frame/ExternalCommand.h"

#include "MessageService.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "WaitUntil.h"
#include "frame/ProcessWatch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <cerrno>
#include <csignal>

namespace nb {
namespace {

struct ToolRun {
    std::vector<bool> pauses;
    std::vector<bool> ended;
    QPointer<CExternalCommand> command;

    bool start(const QString& program, const QStringList& arguments, bool pausesComm)
    {
        // The third argument is the text shown in the error box: program and arguments joined by
        // blanks, which the failing-start test checks as "/nonexistent/werkzeug -x".
        command = new CExternalCommand(program, arguments, program + QStringLiteral(" ") + arguments.join(u' '),
                                       pausesComm, [this](bool p) { pauses.push_back(p); }, nullptr);
        QObject::connect(command.data(), &CExternalCommand::ended, [this](bool started) { ended.push_back(started); });
        // Start gives true once the program was launched; on false the ended(false) signal and the
        // pause pair were already delivered before it returns.
        return command->Start();
    }
};

TEST(ExternalCommandTest, ArgumentsReachTheToolUnchangedAndThePauseEndsWithIt)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    QTemporaryDir dir;
    // Blanks and shell characters in an argument: no shell ever sees them.
    const QString target = dir.filePath(QStringLiteral("a b $(touch x) & 'y'; z"));
    ToolRun run;
    ASSERT_TRUE(run.start(QStringLiteral("/usr/bin/touch"), {target}, true));
    EXPECT_EQ(run.pauses, std::vector<bool>{true});
    // Waiting for both the ended signal and the deletion ensures the closing pause request was
    // logged before the checks below.
    ASSERT_TRUE(test::WaitUntil([&] { return !run.ended.empty() && run.command.isNull(); }));
    EXPECT_EQ(run.ended, std::vector<bool>{true});
    EXPECT_EQ(run.pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(QFileInfo::exists(target));
    // A missing "x" shows that the $(touch x) inside the argument was never run by a shell.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ExternalCommandTest, AToolThatCannotStartIsToldAndGivesThePauseBack)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    ToolRun run;
    const QString program = QStringLiteral("/nonexistent/werkzeug");
    EXPECT_FALSE(run.start(program, {QStringLiteral("-x")}, true));
    // Told at once, outside any event loop: its deferred deletion is what remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run.command.isNull());
    EXPECT_EQ(run.ended, std::vector<bool>{false});
    EXPECT_EQ(run.pauses, (std::vector<bool>{true, false}));
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    // The box text is the fixed message, a blank line, then the command text given to the
    // constructor.
    EXPECT_EQ(shown[0].text, QStringLiteral("Nicht imstande, externen Befehl durchzuführen.\n\n/nonexistent/werkzeug -x"));
    EXPECT_EQ(shown[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
}

TEST(ExternalCommandTest, AToolWithoutThePortNeverPausesAndAnEmptyEntryIsRefused)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    ToolRun run;
    ASSERT_TRUE(run.start(QStringLiteral("/usr/bin/true"), {}, false));
    ASSERT_TRUE(test::WaitUntil([&] { return !run.ended.empty(); }));
    // With pausesComm false nothing is requested at all, neither a start nor an end of a pause.
    EXPECT_TRUE(run.pauses.empty());

    ToolRun empty;
    // An empty program is refused, yet the pause is still taken and given back at once, so the
    // counter stays balanced; one box reports it.
    EXPECT_FALSE(empty.start(QString(), {}, true));
    EXPECT_EQ(empty.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // Refused at once, outside any event loop: its deferred deletion is what remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(empty.command.isNull());
}

TEST(ExternalCommandTest, DeletingWhileTheToolRunsLeavesItRunningAndGivesThePauseBack)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    ToolRun run;
    ASSERT_TRUE(run.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")}, true));
    const qint64 pid = run.command->ProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.command->IsRunning());
    // Deleting the command gives the pause back but emits no ended signal and leaves the child
    // process alive; the test stops it with SIGTERM itself.
    delete run.command.data();
    EXPECT_EQ(run.pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(run.ended.empty());
    // The tool is a program of its own: its work is not cut off.
    EXPECT_TRUE(test::ProcessRuns(pid));
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(test::WaitUntil([&] { return !test::ProcessRuns(pid); }));
}

// Kernels without process descriptors: the tool is looked at now and then, its end is still
// seen and the pause given back; a tool that is over before it could be watched ends at once.
TEST(ExternalCommandTest, WithoutAProcessDescriptorTheToolIsWatchedByLooking)
{
    // Opener swaps in a process descriptor opener for one block and puts the previous one back in
    // its destructor, so later tests see the normal opener again.
    struct Opener {
        explicit Opener(CExternalCommand::ProcessDescriptorOpener opener)
            : previous(CExternalCommand::SetProcessDescriptorOpener(opener)) {}
        ~Opener() { CExternalCommand::SetProcessDescriptorOpener(previous); }
        CExternalCommand::ProcessDescriptorOpener previous;
    };
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    {
        // Returning -1 with ENOSYS makes the command fall back to polling, as IsPolling shows.
        const Opener none([](qint64) {
            errno = ENOSYS;
            return -1;
        });
        ToolRun run;
        ASSERT_TRUE(run.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")}, true));
        const qint64 pid = run.command->ProcessId();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.command->IsPolling());
        EXPECT_TRUE(run.command->IsRunning());
        EXPECT_EQ(run.pauses, std::vector<bool>{true});
        ::kill(pid_t(pid), SIGTERM);
        ASSERT_TRUE(test::WaitUntil([&] { return !run.ended.empty() && run.command.isNull(); }));
        EXPECT_EQ(run.ended, std::vector<bool>{true});
        EXPECT_EQ(run.pauses, (std::vector<bool>{true, false}));
    }
    {
        // Returning -1 with ESRCH means the process is already gone: no polling starts, and the
        // end is still delivered later from the event loop, not inside Start.
        const Opener over([](qint64) {
            errno = ESRCH;
            return -1;
        });
        ToolRun run;
        ASSERT_TRUE(run.start(QStringLiteral("/usr/bin/true"), {}, true));
        EXPECT_FALSE(run.command->IsPolling());
        // Told from the event loop, as any other end is.
        EXPECT_TRUE(run.ended.empty());
        ASSERT_TRUE(test::WaitUntil([&] { return !run.ended.empty() && run.command.isNull(); }));
        EXPECT_EQ(run.ended, std::vector<bool>{true});
        EXPECT_EQ(run.pauses, (std::vector<bool>{true, false}));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb
