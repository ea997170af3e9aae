#include "frame/ExternalCommand.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <utility>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace nb {

namespace {
// A descriptor that becomes readable when the process ends, whoever its parent is; -1 with
// errno set when the kernel cannot give one.
int openPidFd(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Kernels without process descriptors: the tool is looked at twice a second.
constexpr int kPollMs = 500;

CExternalCommand::ProcessDescriptorOpener g_openPidFd = &openPidFd;
} // namespace

CExternalCommand::ProcessDescriptorOpener CExternalCommand::SetProcessDescriptorOpener(ProcessDescriptorOpener opener)
{
    return std::exchange(g_openPidFd, opener ? opener : &openPidFd);
}

CExternalCommand::CExternalCommand(QString program, QStringList arguments, QString commandLine, bool pausesComm,
                                   std::function<void(bool)> pause, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_commandLine(std::move(commandLine)), m_pausesComm(pausesComm), m_pause(std::move(pause))
{
}

CExternalCommand::~CExternalCommand()
{
    stopWatching();
    if (m_paused && m_pause)
        m_pause(false);
}

bool CExternalCommand::Start()
{
    if (m_pausesComm && m_pause) {
        m_pause(true);
        m_paused = true;
    }
    if (m_program.isEmpty()) {
        finish(false);
        return false;
    }
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(m_arguments);
    // The tool's console output goes where the program's goes; it reads no input of ours.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0) {
        finish(false);
        return false;
    }
    m_pid = pid;
    m_pidFd = g_openPidFd(pid);
    if (m_pidFd >= 0) {
        m_notifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { finish(true); });
    } else if (errno == ESRCH) {
        // Over already: its end is told from the event loop, as for any other run.
        QMetaObject::invokeMethod(this, [this] { finish(true); }, Qt::QueuedConnection);
    } else {
        m_pollTimer = startTimer(kPollMs);
    }
    return true;
}

bool CExternalCommand::processGone() const
{
    if (::kill(pid_t(m_pid), 0) != 0)
        return errno == ESRCH;
    // A tool that ended but was not collected yet counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) == 'Z' || text.at(close + 2) == 'X';
}

void CExternalCommand::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pollTimer) {
        QObject::timerEvent(event);
        return;
    }
    if (processGone())
        finish(true);
}

void CExternalCommand::stopWatching()
{
    if (m_notifier) {
        // It may be the one telling the end right now: no longer watched, gone later.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
    if (m_pollTimer != 0) {
        killTimer(m_pollTimer);
        m_pollTimer = 0;
    }
}

void CExternalCommand::finish(bool started)
{
    if (m_done)
        return;
    m_done = true;
    stopWatching();
    if (!started) {
        const QString text = FormatResString(IDS_CANNOT_RUN, {m_commandLine});
        MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION,
                                              IDS_CANNOT_RUN);
    }
    if (m_paused && m_pause) {
        m_paused = false;
        m_pause(false);
    }
    emit ended(started);
    deleteLater();
}

} // namespace nb
