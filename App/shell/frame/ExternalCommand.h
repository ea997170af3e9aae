#pragma once
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <functional>

namespace nb {

// One run of an external tool: the program with its argument list, never through a shell,
// started and watched on the user-interface thread. A tool that needs the port pauses the
// communication before it starts; the pause ends when the process ends or could not start.
// A process that cannot be started is told with string 4101 and the command line. The object
// deletes itself once the tool has ended; a frame that closes meanwhile ends the tool with it.
class CExternalCommand : public QObject {
    Q_OBJECT
public:
    enum : unsigned { IDS_CANNOT_RUN = 4101 };
    // pause(true) and pause(false) bracket the run when the tool needs the port; may be empty.
    CExternalCommand(QString program, QStringList arguments, QString commandLine, bool pausesComm,
                     std::function<void(bool)> pause, QObject* parent);
    ~CExternalCommand() override;

    // False when the process could not be started (the message was shown, the pause undone).
    bool Start();
    QProcess& Process() { return m_process; }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }

signals:
    // The tool ended (started true) or could not be started (false).
    void ended(bool started);

private:
    void finish(bool started);

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    QString m_commandLine;
    bool m_pausesComm;
    std::function<void(bool)> m_pause;
    bool m_paused = false;
    bool m_done = false;
};

} // namespace nb
