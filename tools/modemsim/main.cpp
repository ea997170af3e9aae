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
#include "SimulatorProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <memory>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

using nb::sim::KivGatewaySimulator;
using nb::sim::ModemSimulator;
using nb::sim::SimulatorProgram;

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
    // Before the simulator threads start, which must not take the stop signals.
    SimulatorProgram program("modemsim");
    QTextStream& err = program.err();

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dial-up modem simulator on a pseudo-terminal"));
    parser.addHelpOption();
    QCommandLineOption number(QStringLiteral("number"),
                              QStringLiteral("A number that answers (repeatable; default: every number)."),
                              QStringLiteral("digits"));
    QCommandLineOption remote(QStringLiteral("remote"),
                              QStringLiteral("The device a call reaches, instead of the built-in gateway."),
                              QStringLiteral("path"));
    QCommandLineOption dialDelay(QStringLiteral("dial-delay"), QStringLiteral("Milliseconds until a call answers."),
                                 QStringLiteral("ms"), QStringLiteral("1000"));
    program.addPortOptions(parser);
    program.addGatewayOptions(parser, QStringLiteral("Device numbers behind the built-in gateway (default 1)."));
    parser.addOptions({number, remote, dialDelay});
    parser.process(app);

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
        gateway = std::make_unique<KivGatewaySimulator>();
        if (!program.setUpGateway(*gateway, parser))
            return 2;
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

    program.dropStalePorts(parser);
    if (!modem.start()) {
        err << "modemsim: " << modem.error() << '\n';
        return 1;
    }
    if (!program.publish(modem.devicePath(), parser))
        return 1;

    const int signalFd = ::signalfd(-1, &program.stopSignals(), SFD_CLOEXEC);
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
    program.withdraw();
    return 0;
}
