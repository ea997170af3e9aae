#include "SimulatorProgram.h"

#include "KivGatewaySimulator.h"
#include "SerialPortMap.h"

#include <QCommandLineParser>
#include <QFile>

#include <pthread.h>

namespace nb::sim {

SimulatorProgram::SimulatorProgram(const char* name)
    : m_name(QString::fromLatin1(name)), m_err(stderr),
      m_port(QStringLiteral("port"), QStringLiteral("List the device as COM<n> while running."), QStringLiteral("n")),
      m_link(QStringLiteral("link"), QStringLiteral("Make a symbolic link to the device."), QStringLiteral("path")),
      m_devices(QStringLiteral("devices"), QString(), QStringLiteral("list"), QStringLiteral("1")),
      m_visStart(QStringLiteral("vis-start"), QStringLiteral("First status word id (default 900)."),
                 QStringLiteral("id"), QStringLiteral("900"))
{
    sigemptyset(&m_stopSignals);
    sigaddset(&m_stopSignals, SIGINT);
    sigaddset(&m_stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_stopSignals, nullptr);
}

SimulatorProgram::~SimulatorProgram()
{
    withdraw();
}

void SimulatorProgram::addPortOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_port, m_link});
}

void SimulatorProgram::addGatewayOptions(QCommandLineParser& parser, const QString& devicesHelp)
{
    m_devices.setDescription(devicesHelp);
    parser.addOptions({m_devices, m_visStart});
}

bool SimulatorProgram::setUpGateway(KivGatewaySimulator& gateway, const QCommandLineParser& parser)
{
    bool ok = false;
    const int start = parser.value(m_visStart).toInt(&ok);
    if (!ok || start < 0 || start > 0xFFFF) {
        m_err << m_name << ": --vis-start takes a word id\n";
        return false;
    }
    gateway.setVisValuesStartId(start);
    for (const QString& d : parser.value(m_devices).split(u',', Qt::SkipEmptyParts)) {
        const int device = d.trimmed().toInt(&ok);
        if (!ok || device < 1 || device > 99) {
            m_err << m_name << ": device numbers are 1 to 99\n";
            return false;
        }
        gateway.addDevice(device);
        gateway.setStatus(device, true);
    }
    return true;
}

void SimulatorProgram::dropStalePorts(const QCommandLineParser& parser)
{
    if (parser.isSet(m_port)) {
        for (const QString& stale : SerialPortMap::removeStalePseudoTerminals())
            m_err << m_name << ": " << stale << " listed a pseudo-terminal of a simulator that ended; dropped\n";
    }
    m_err.flush();
}

bool SimulatorProgram::publish(const QString& devicePath, const QCommandLineParser& parser)
{
    if (parser.isSet(m_port)) {
        bool ok = false;
        const int number = parser.value(m_port).toInt(&ok);
        if (!ok || !SerialPortMap::setOwnDevicePath(number, devicePath)) {
            m_err << m_name << ": cannot list the device as COM" << parser.value(m_port) << '\n';
            return false;
        }
        m_portNumber = number;
        m_devicePath = devicePath;
    }
    if (parser.isSet(m_link)) {
        const QString linkPath = parser.value(m_link);
        QFile::remove(linkPath);
        if (!QFile::link(devicePath, linkPath)) {
            m_err << m_name << ": cannot link " << linkPath << '\n';
            return false;
        }
        m_linkPath = linkPath;
    }
    QTextStream(stdout) << devicePath << Qt::endl;
    return true;
}

void SimulatorProgram::withdraw()
{
    // Only its own entry: another simulator may have listed the port since.
    if (m_portNumber > 0)
        SerialPortMap::removeOwnDevicePath(m_portNumber, m_devicePath);
    m_portNumber = 0;
    m_devicePath.clear();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    m_linkPath.clear();
    m_err.flush();
}

} // namespace nb::sim
