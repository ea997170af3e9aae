// kivsim: the maker's serial gateway with simulated devices behind it, on a pseudo-terminal.
// Prints the device path a serial port opens; with --port it also lists that path as COM<n> in
// the registry until it ends (SIGINT or SIGTERM), after dropping the entries of simulators that
// were killed before they could drop their own.
#include "KivGatewaySimulator.h"
#include "SimulatorProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using nb::sim::KivGatewaySimulator;
using nb::sim::SimulatorProgram;

int main(int argc, char* argv[])
{
    // Before the answering thread starts, which must not take the stop signals.
    SimulatorProgram program("kivsim");

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serial gateway simulator on a pseudo-terminal"));
    parser.addHelpOption();
    program.addPortOptions(parser);
    program.addGatewayOptions(parser, QStringLiteral("Device numbers that answer (default 1)."));
    parser.process(app);

    KivGatewaySimulator simulator;
    if (!program.setUpGateway(simulator, parser))
        return 2;
    program.dropStalePorts(parser);
    if (!simulator.start()) {
        program.err() << "kivsim: " << simulator.error() << '\n';
        return 1;
    }
    if (!program.publish(simulator.devicePath(), parser))
        return 1;

    int received = 0;
    sigwait(&program.stopSignals(), &received);

    simulator.stop();
    program.withdraw();
    return 0;
}
