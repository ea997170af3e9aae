#include "frame/ExternalCommand.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QCoreApplication>

#include <utility>

namespace nb {

CExternalCommand::CExternalCommand(QString program, QStringList arguments, QString commandLine, bool pausesComm,
                                   std::function<void(bool)> pause, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_commandLine(std::move(commandLine)), m_pausesComm(pausesComm), m_pause(std::move(pause))
{
    // The tool's own console output goes where the program's goes; nothing waits on a pipe.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::finished, this, [this] { finish(true); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
}

CExternalCommand::~CExternalCommand()
{
    // The frame closes while the tool runs: the tool ends with it, and a pause it held is given
    // back so that nothing is left counted.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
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
    m_process.start(m_program, m_arguments, QIODevice::ReadOnly);
    // A failure to start is reported through errorOccurred, which has finished the run already.
    return !m_done;
}

void CExternalCommand::finish(bool started)
{
    if (m_done)
        return;
    m_done = true;
    if (!started) {
        const QString text = FormatInsertArgs(LoadResString(IDS_CANNOT_RUN), {m_commandLine});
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
