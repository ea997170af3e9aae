// modemsim: a dial-up modem on a pseudo-terminal, with the serial gateway simulator (or another
// device) at the far end of every call. Prints the device path a serial port opens; with --port
// it also lists that path as COM<n> in the registry until it ends (SIGINT or SIGTERM).
//
// The modem lines (CTS, DSR, DCD) reach the port only through the folder that
// NB_SERIAL_LINES_DIR names; the port's program must see the same folder.
//
// Commands on standard input, one a line: "drop" (the far end hangs up), "detach" and "attach"
// (the modem's CTS and DSR), "busy", "nocarrier", "error", "silence", "noecho" (the next dial or
// command is answered wrongly), "quit".
#include "KivGatewaySimulator.h"
#include "ModemSimulator.h"
#include "SerialModemLines.h"
#include "SerialPortMap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <memory>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

using nb::sim::KivGatewaySimulator;
using nb::sim::ModemSimulator;

namespace {

// Answers whether the program goes on.
bool runCommand(ModemSimulator& modem, const QByteArray& command, QTextStream& err)
{
    const QByteArray c = command.trimmed().toLower();
    if (c.isEmpty())
        return true;
    if (c == "quit")
        return false;
    if (c == "drop")
        modem.dropCarrier();
    else if (c == "detach")
        modem.setAttached(false);
    else if (c == "attach")
        modem.setAttached(true);
    else if (c == "busy")
        modem.injectFault(ModemSimulator::Fault::Busy);
    else if (c == "nocarrier")
        modem.injectFault(ModemSimulator::Fault::NoCarrier);
    else if (c == "error")
        modem.injectFault(ModemSimulator::Fault::Error);
    else if (c == "silence")
        modem.injectFault(ModemSimulator::Fault::Silence);
    else if (c == "noecho")
        modem.injectFault(ModemSimulator::Fault::NoEcho);
    else
        err << "modemsim: unknown command " << QString::fromLatin1(c) << '\n';
    err.flush();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The simulator threads must not take the stop signals the main thread waits for.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dial-up modem simulator on a pseudo-terminal"));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("List the device as COM<n> while running."),
                            QStringLiteral("n"));
    QCommandLineOption number(QStringLiteral("number"),
                              QStringLiteral("A number that answers (repeatable; default: every number)."),
                              QStringLiteral("digits"));
    QCommandLineOption remote(QStringLiteral("remote"),
                              QStringLiteral("The device a call reaches, instead of the built-in gateway."),
                              QStringLiteral("path"));
    QCommandLineOption devices(QStringLiteral("devices"),
                               QStringLiteral("Device numbers behind the built-in gateway (default 1)."),
                               QStringLiteral("list"), QStringLiteral("1"));
    QCommandLineOption visStart(QStringLiteral("vis-start"), QStringLiteral("First status word id (default 900)."),
                                QStringLiteral("id"), QStringLiteral("900"));
    QCommandLineOption dialDelay(QStringLiteral("dial-delay"), QStringLiteral("Milliseconds until a call answers."),
                                 QStringLiteral("ms"), QStringLiteral("1000"));
    QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Make a symbolic link to the device."),
                            QStringLiteral("path"));
    parser.addOptions({port, number, remote, devices, visStart, dialDelay, link});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const int delay = parser.value(dialDelay).toInt(&ok);
    if (!ok || delay < 0) {
        err << "modemsim: --dial-delay takes milliseconds\n";
        return 2;
    }

    // The far end: a device of the caller's or the gateway simulator.
    std::unique_ptr<KivGatewaySimulator> gateway;
    QString farEnd = parser.value(remote);
    if (farEnd.isEmpty()) {
        const int start = parser.value(visStart).toInt(&ok);
        if (!ok || start < 0 || start > 0xFFFF) {
            err << "modemsim: --vis-start takes a word id\n";
            return 2;
        }
        gateway = std::make_unique<KivGatewaySimulator>();
        gateway->setVisValuesStartId(start);
        for (const QString& d : parser.value(devices).split(u',', Qt::SkipEmptyParts)) {
            const int device = d.trimmed().toInt(&ok);
            if (!ok || device < 1 || device > 99) {
                err << "modemsim: device numbers are 1 to 99\n";
                return 2;
            }
            gateway->addDevice(device);
            gateway->setStatus(device, true);
        }
        if (!gateway->start()) {
            err << "modemsim: gateway: " << gateway->error() << '\n';
            return 1;
        }
        farEnd = gateway->devicePath();
    }

    if (qEnvironmentVariableIsEmpty(nb::SerialModemLines::kEnvironmentVariable))
        err << "modemsim: " << nb::SerialModemLines::kEnvironmentVariable
            << " is not set: the port sees no modem lines and takes the modem for absent\n";

    ModemSimulator modem;
    modem.setDialDelay(delay);
    const QStringList numbers = parser.values(number);
    if (numbers.isEmpty())
        modem.addNumber(ModemSimulator::kAnyNumber, farEnd);
    for (const QString& n : numbers)
        modem.addNumber(n, farEnd);

    if (parser.isSet(port)) {
        for (const QString& stale : nb::SerialPortMap::removeStalePseudoTerminals())
            err << "modemsim: " << stale << " listed a pseudo-terminal that is gone; dropped\n";
    }
    err.flush();
    if (!modem.start()) {
        err << "modemsim: " << modem.error() << '\n';
        return 1;
    }

    int portNumber = 0;
    if (parser.isSet(port)) {
        portNumber = parser.value(port).toInt(&ok);
        if (!ok || !nb::SerialPortMap::setDevicePath(portNumber, modem.devicePath())) {
            err << "modemsim: cannot list the device as COM" << parser.value(port) << '\n';
            return 1;
        }
    }
    QString linkPath;
    if (parser.isSet(link)) {
        linkPath = parser.value(link);
        QFile::remove(linkPath);
        if (!QFile::link(modem.devicePath(), linkPath)) {
            err << "modemsim: cannot link " << linkPath << '\n';
            return 1;
        }
    }

    QTextStream(stdout) << modem.devicePath() << Qt::endl;

    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    bool input = true;
    QByteArray pending;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // Without input the simulator runs on until it is stopped.
                input = false;
                continue;
            }
            pending.append(buffer, n);
            bool goOn = true;
            for (qsizetype end = pending.indexOf('\n'); goOn && end >= 0; end = pending.indexOf('\n')) {
                goOn = runCommand(modem, pending.left(end), err);
                pending.remove(0, end + 1);
            }
            if (!goOn)
                break;
        }
    }
    if (signalFd >= 0)
        ::close(signalFd);

    modem.stop();
    if (gateway)
        gateway->stop();
    if (portNumber > 0)
        nb::SerialPortMap::removePort(portNumber);
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return 0;
}
