#pragma once
#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;

namespace nb {

// One run of an external tool: the program with its argument list, never through a shell. The
// tool is a program of its own (it is started detached and outlives this object and the whole
// program); this object only watches for its end. A tool that needs the port pauses the
// communication before it starts; the pause ends when the process ends, could not start, or
// this object goes. A process that cannot be started is told with string 4101 and the command
// line. The object deletes itself once the tool has ended.
class CExternalCommand : public QObject {
    Q_OBJECT
public:
    enum : unsigned { IDS_CANNOT_RUN = 4101 };
    // pause(true) and pause(false) bracket the run when the tool needs the port; may be empty.
    CExternalCommand(QString program, QStringList arguments, QString commandLine, bool pausesComm,
                     std::function<void(bool)> pause, QObject* parent);
    // Stops watching; a running tool goes on. A pause still held is given back.
    ~CExternalCommand() override;

    // False when the process could not be started (the message was shown, the pause undone).
    bool Start();
    bool IsRunning() const { return m_pid > 0 && !m_done; }
    // The tool's process id; 0 before it started or when it could not.
    qint64 ProcessId() const { return m_pid; }
    // Whether the end is watched by looking at the process now and then (no process
    // descriptor from the kernel) rather than by its descriptor.
    bool IsPolling() const { return m_pollTimer != 0; }

    // What gives a descriptor of a started process that becomes readable at its end: -1 with
    // errno set when there is none (ESRCH: the process is over already). The kernel's by
    // default; answers the one it replaces (kernels without one are tried this way).
    using ProcessDescriptorOpener = int (*)(qint64 pid);
    static ProcessDescriptorOpener SetProcessDescriptorOpener(ProcessDescriptorOpener opener);

signals:
    // The tool ended (started true) or could not be started (false).
    void ended(bool started);

private:
    void finish(bool started);
    void stopWatching();
    bool processGone() const;

    QString m_program;
    QStringList m_arguments;
    QString m_commandLine;
    bool m_pausesComm;
    std::function<void(bool)> m_pause;
    qint64 m_pid = 0;
    int m_pidFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_pollTimer = 0;
    bool m_paused = false;
    bool m_done = false;

protected:
    void timerEvent(QTimerEvent* event) override;
};

} // namespace nb
