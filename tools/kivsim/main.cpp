// kivsim: the maker's serial gateway with simulated devices behind it, on a pseudo-terminal.
// Prints the device path a serial port opens; with --port it also lists that path as COM<n> in
// the registry until it ends (SIGINT or SIGTERM), after dropping the entries of simulators that
// were killed before they could drop their own.
#include "KivGatewaySimulator.h"
#include "SerialPortMap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>

#include <unistd.h>

using nb::sim::KivGatewaySimulator;

int main(int argc, char* argv[])
{
    // The answering thread must not take the stopSignals the main thread waits for.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serial gateway simulator on a pseudo-terminal"));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("List the device as COM<n> while running."),
                            QStringLiteral("n"));
    QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Device numbers that answer (default 1)."),
                               QStringLiteral("list"), QStringLiteral("1"));
    QCommandLineOption visStart(QStringLiteral("vis-start"), QStringLiteral("First status word id (default 900)."),
                                QStringLiteral("id"), QStringLiteral("900"));
    QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Make a symbolic link to the device."),
                            QStringLiteral("path"));
    parser.addOption(port);
    parser.addOption(devices);
    parser.addOption(visStart);
    parser.addOption(link);
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const int start = parser.value(visStart).toInt(&ok);
    if (!ok || start < 0 || start > 0xFFFF) {
        err << "kivsim: --vis-start takes a word id\n";
        return 2;
    }

    KivGatewaySimulator simulator;
    simulator.setVisValuesStartId(start);
    for (const QString& d : parser.value(devices).split(u',', Qt::SkipEmptyParts)) {
        const int device = d.trimmed().toInt(&ok);
        if (!ok || device < 1 || device > 99) {
            err << "kivsim: device numbers are 1 to 99\n";
            return 2;
        }
        simulator.addDevice(device);
        simulator.setStatus(device, true);
    }
    if (parser.isSet(port)) {
        // What a simulator killed before could not take away itself; before this one opens its
        // terminal, which may get the same number.
        for (const QString& stale : nb::SerialPortMap::removeStalePseudoTerminals())
            err << "kivsim: " << stale << " listed a pseudo-terminal that is gone; dropped\n";
        err.flush();
    }
    if (!simulator.start()) {
        err << "kivsim: " << simulator.error() << '\n';
        return 1;
    }

    int portNumber = 0;
    if (parser.isSet(port)) {
        portNumber = parser.value(port).toInt(&ok);
        if (!ok || !nb::SerialPortMap::setDevicePath(portNumber, simulator.devicePath())) {
            err << "kivsim: cannot list the device as COM" << parser.value(port) << '\n';
            return 1;
        }
    }
    QString linkPath;
    if (parser.isSet(link)) {
        linkPath = parser.value(link);
        QFile::remove(linkPath);
        if (!QFile::link(simulator.devicePath(), linkPath)) {
            err << "kivsim: cannot link " << linkPath << '\n';
            return 1;
        }
    }

    QTextStream(stdout) << simulator.devicePath() << Qt::endl;

    int received = 0;
    sigwait(&stopSignals, &received);

    simulator.stop();
    if (portNumber > 0)
        nb::SerialPortMap::removePort(portNumber);
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return 0;
}
