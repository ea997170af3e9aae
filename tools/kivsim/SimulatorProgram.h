#pragma once
#include <QCommandLineOption>
#include <QString>
#include <QTextStream>

#include <csignal>

class QCommandLineParser;

namespace nb::sim {

class KivGatewaySimulator;

// What the simulator programs share: the stop signals they wait for, the options of the gateway
// with its devices, and the terminal listed as COM<n> (--port) and linked (--link) while the
// program runs. Messages go to standard error with the program's name in front.
class SimulatorProgram {
public:
    // Blocks SIGINT and SIGTERM in the calling thread: construct it before any simulator thread
    // starts, so that only the main thread takes them.
    explicit SimulatorProgram(const char* name);
    ~SimulatorProgram();

    const sigset_t& stopSignals() const { return m_stopSignals; }
    QTextStream& err() { return m_err; }

    // --port and --link.
    void addPortOptions(QCommandLineParser& parser) const;
    // --devices and --vis-start; devicesHelp says where the devices are.
    void addGatewayOptions(QCommandLineParser& parser, const QString& devicesHelp);
    // The gateway's first status word id and its devices, all answering; false after the message.
    bool setUpGateway(KivGatewaySimulator& gateway, const QCommandLineParser& parser);

    // With --port: drops what simulators that ended before could not take away themselves (the
    // terminal listed is judged by the simulator recorded with it); call it
    // before the terminal is opened, which may get the same number.
    void dropStalePorts(const QCommandLineParser& parser);
    // Lists and links the device as asked and prints its path on standard output; false after
    // the message.
    bool publish(const QString& devicePath, const QCommandLineParser& parser);
    // Takes back what publish() set up; also done at destruction.
    void withdraw();

private:
    QString m_name;
    sigset_t m_stopSignals;
    QTextStream m_err;
    QCommandLineOption m_port;
    QCommandLineOption m_link;
    QCommandLineOption m_devices;
    QCommandLineOption m_visStart;
    int m_portNumber = 0;
    QString m_devicePath;
    QString m_linkPath;
};

} // namespace nb::sim
