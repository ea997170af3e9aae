// cansim: CAN devices on a bus for the CAN drivers, for tests and the demonstration. The devices
// answer the drivers' requests and broadcast their status words; on a virtual bus the program
// serves the bus itself when nothing else does. It runs until SIGINT or SIGTERM (or, with
// --quit-on-eof, until its input ends).
#include "CanDeviceSimulator.h"
#include "VirtualCanHub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace nb;

namespace {

// Usage covers every option or argument that fails to parse or is out of range; NoBus is returned
// only when the simulator cannot start on the chosen bus.
enum Exit { Ok = 0, Usage = 1, NoBus = 2 };

// Flushes after every line, so a process that reads this output through a pipe sees the line at
// once, the ready line included, rather than when the stdio buffer fills.
void say(FILE* to, const QString& text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cansim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates devices on a CAN bus for the CAN drivers: they answer read, write, text, language-text and "
        "event-memory requests and broadcast their status words. Runs until SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption busOption(
        QStringLiteral("bus"), QStringLiteral("The bus, <plugin>:<interface> (default: the virtual bus on port 35468)."),
        QStringLiteral("bus"), CanBusAddress::virtualBus(CanBusAddress::kDefaultVirtualPort).toString());
    const QCommandLineOption deviceOption(
        QStringLiteral("device"), QStringLiteral("A device, <number>:<CAN identifier> (repeatable; default 1:801)."),
        QStringLiteral("device"));
    const QCommandLineOption wordOption(QStringLiteral("word"),
                                        QStringLiteral("A parameter value, <device>:<id>=<value> (repeatable)."),
                                        QStringLiteral("word"));
    const QCommandLineOption requestOption(QStringLiteral("request-id"),
                                           QStringLiteral("The identifier of the requests (default 831)."),
                                           QStringLiteral("id"), QStringLiteral("831"));
    const QCommandLineOption countOption(QStringLiteral("status-count"),
                                         QStringLiteral("Status words per device (default 69)."), QStringLiteral("n"),
                                         QStringLiteral("69"));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"), QStringLiteral("Milliseconds between status broadcasts (default 1000, 0: none)."),
        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption statusOption(
        QStringLiteral("status"), QStringLiteral("A status word, <device>:<index>=<value> (repeatable)."),
        QStringLiteral("word"));
    const QCommandLineOption eventIdOption(
        QStringLiteral("event-memory"),
        QStringLiteral("The id of a device's event memory, <device>:<id> (repeatable; default 2000)."),
        QStringLiteral("memory"));
    const QCommandLineOption eventSlotsOption(
        QStringLiteral("event-slots"),
        QStringLiteral("The entries of a device's event memory, <device>:<count> (repeatable); a read sends the "
                       "events, then empty entries up to the count."),
        QStringLiteral("slots"));
    const QCommandLineOption eventOption(
        QStringLiteral("event"),
        QStringLiteral("An event in a device's memory, <device>:<kind><number> (repeatable), kind A normal, "
                       "B duration, C maximum, E turn-off; dated an hour apart back from now."),
        QStringLiteral("event"));
    const QCommandLineOption animateOption(QStringLiteral("animate"),
                                           QStringLiteral("Status word 0 of each device counts the broadcasts."));
    const QCommandLineOption eofOption(QStringLiteral("quit-on-eof"),
                                       QStringLiteral("End also when the standard input ends."));
    for (const auto* o : {&busOption, &deviceOption, &wordOption, &requestOption, &countOption, &intervalOption,
                          &statusOption, &eventIdOption, &eventSlotsOption, &eventOption, &animateOption, &eofOption})
        parser.addOption(*o);
    // parse() reports a bad option instead of ending the program, so the error goes to stderr with
    // exit code Usage.
    if (!parser.parse(app.arguments())) {
        say(stderr, QStringLiteral("cansim: ") + parser.errorText());
        return Usage;
    }
    // The help text goes to stdout and ends with Ok; no simulator is built.
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText());
        return Ok;
    }

    // Trims the text, parses it as a signed 64-bit number and accepts it only within min to max,
    // both included; on failure *out is left untouched. Example: " 42 " with 1 to 255 gives 42,
    // while "0" with the same range fails.
    auto number = [&](const QString& text, qint64 min, qint64 max, qint64* out) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok || v < min || v > max)
            return false;
        *out = v;
        return true;
    };

    const std::optional<CanBusAddress> bus = CanBusAddress::parse(parser.value(busOption));
    qint64 requestId = 0, statusCount = 0, interval = 0;
    // 0x1FFFFFFF is the largest 29-bit extended CAN identifier, and 3600000 ms is one hour. All
    // four values are checked before anything is built, so one bad value reports them together
    // with the help text.
    if (!bus || !number(parser.value(requestOption), 0, 0x1FFFFFFF, &requestId)
        || !number(parser.value(countOption), 0, 765, &statusCount)
        || !number(parser.value(intervalOption), 0, 3600000, &interval)) {
        say(stderr, QStringLiteral("cansim: bad --bus, --request-id, --status-count or --interval.\n") + parser.helpText());
        return Usage;
    }

    // The devices, words and events below are all configured before start(), so the first request
    // on the bus already finds them.
    CanDeviceSimulator simulator(static_cast<uint32_t>(requestId));
    QStringList devices = parser.values(deviceOption);
    // With no --device, one device numbered 1 answers on CAN identifier 801.
    if (devices.isEmpty())
        devices << QStringLiteral("1:801");
    for (const QString& d : devices) {
        const QStringList parts = d.split(u':');
        qint64 n = 0, id = 0;
        // Needs exactly one colon; "1:801:2" or "1" fail. The status count parsed above applies to
        // every device.
        if (parts.size() != 2 || !number(parts[0], 1, 255, &n) || !number(parts[1], 0, 0x1FFFFFFF, &id)) {
            say(stderr, QStringLiteral("cansim: bad --device %1 (<number>:<CAN identifier>).").arg(d));
            return Usage;
        }
        simulator.addDevice(static_cast<int>(n), static_cast<uint32_t>(id), static_cast<int>(statusCount));
    }
    for (const QString& w : parser.values(wordOption)) {
        // value(1) gives an empty string when there is no colon, and its split has one part, so
        // the size checks reject it. Example: "1:20=5" sets word 20 of device 1 to 5; "1:20"
        // fails.
        const QStringList deviceAndRest = w.split(u':');
        const QStringList idAndValue = deviceAndRest.value(1).split(u'=');
        qint64 n = 0, id = 0, value = 0;
        if (deviceAndRest.size() != 2 || idAndValue.size() != 2 || !number(deviceAndRest[0], 1, 255, &n)
            || !number(idAndValue[0], 0, 0xFFFF, &id) || !number(idAndValue[1], 0, 0xFFFF, &value)) {
            say(stderr, QStringLiteral("cansim: bad --word %1 (<device>:<id>=<value>).").arg(w));
            return Usage;
        }
        simulator.setWord(static_cast<int>(n), static_cast<uint16_t>(id), static_cast<uint16_t>(value));
    }

    for (const QString& w : parser.values(statusOption)) {
        const QStringList deviceAndRest = w.split(u':');
        const QStringList indexAndValue = deviceAndRest.value(1).split(u'=');
        qint64 n = 0, index = 0, value = 0;
        // The index bound depends on --status-count, so with a count of 0 the upper bound is -1
        // and every --status is rejected.
        if (deviceAndRest.size() != 2 || indexAndValue.size() != 2 || !number(deviceAndRest[0], 1, 255, &n)
            || !number(indexAndValue[0], 0, statusCount - 1, &index) || !number(indexAndValue[1], 0, 0xFFFF, &value)) {
            say(stderr, QStringLiteral("cansim: bad --status %1 (<device>:<index>=<value>, index below %2).")
                            .arg(w)
                            .arg(statusCount));
            return Usage;
        }
        simulator.setStatusWord(static_cast<int>(n), static_cast<int>(index), static_cast<uint16_t>(value));
    }
    // Shared by --event-memory and --event-slots: exactly one colon, a device of 1 to 255 and a
    // number from 0 to max.
    auto deviceAndNumber = [&](const QString& text, qint64 max, qint64* device, qint64* value) {
        const QStringList parts = text.split(u':');
        return parts.size() == 2 && number(parts[0], 1, 255, device) && number(parts[1], 0, max, value);
    };
    for (const QString& e : parser.values(eventIdOption)) {
        qint64 n = 0, id = 0;
        if (!deviceAndNumber(e, 0xFFFF, &n, &id)) {
            say(stderr, QStringLiteral("cansim: bad --event-memory %1 (<device>:<id>).").arg(e));
            return Usage;
        }
        simulator.setEventMemoryId(static_cast<int>(n), static_cast<uint16_t>(id));
    }
    for (const QString& e : parser.values(eventSlotsOption)) {
        qint64 n = 0, entries = 0;
        // A count of 0 means the read sends the events only, per setEventSlots.
        if (!deviceAndNumber(e, 1000, &n, &entries)) {
            say(stderr, QStringLiteral("cansim: bad --event-slots %1 (<device>:<count>, up to 1000).").arg(e));
            return Usage;
        }
        simulator.setEventSlots(static_cast<int>(n), static_cast<int>(entries));
    }
    // Counts the events given so far per device, which sets how far back each one is dated.
    std::map<qint64, int> eventsOf;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& e : parser.values(eventOption)) {
        const QStringList parts = e.split(u':');
        qint64 n = 0, eventNumber = 0;
        const QString kinds = QStringLiteral("ABCE");
        const QString kindAndNumber = parts.value(1).trimmed();
        // kind is the position of the upper-cased first character in "ABCE", or -1 when the text
        // is empty or the letter unknown; lower case is accepted. Example: "3:b12" gives kind 1
        // and event number 12.
        const qsizetype kind = kindAndNumber.isEmpty() ? -1 : kinds.indexOf(kindAndNumber.at(0).toUpper());
        if (parts.size() != 2 || !number(parts[0], 1, 255, &n) || kind < 0
            || !number(kindAndNumber.mid(1), 0, 255, &eventNumber)) {
            say(stderr, QStringLiteral("cansim: bad --event %1 (<device>:<kind><number>, kind A, B, C or E).").arg(e));
            return Usage;
        }
        using Entry = CanDeviceSimulator::EventEntry;
        Entry entry;
        // kind is known to be 0 to 3 here, so the index stays inside the four-entry array, which
        // lists the kinds in the order of "ABCE".
        entry.kind = std::array{Entry::Normal, Entry::Duration, Entry::Maximum, Entry::TurnOff}[static_cast<size_t>(kind)];
        entry.number = static_cast<uint8_t>(eventNumber);
        // The device's first event is the most recent.
        const QDateTime at = now.addSecs(-3600 * (++eventsOf[n]));
        // The year keeps two digits (year % 100) to fit the EventEntry time layout.
        entry.time = {static_cast<uint8_t>(at.date().year() % 100), static_cast<uint8_t>(at.date().month()),
                      static_cast<uint8_t>(at.date().day()),        static_cast<uint8_t>(at.time().hour()),
                      static_cast<uint8_t>(at.time().minute()),     static_cast<uint8_t>(at.time().second())};
        // Every event gets the same sample duration, maximum and turn-off values; the EventEntry
        // fields tie each of them to one kind.
        entry.duration = 3725;
        entry.maximum = 875;
        entry.values = {1480, 92, 1, 0, 0, 0, 0};
        simulator.addEvent(static_cast<int>(n), entry);
    }

    // Every thread started from here on leaves the two signals to the main thread's sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Without the block a SIGINT could be delivered to another thread and end the process with the
    // default action, skipping simulator.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QString error;
    // The error text from start() is printed with the bus address, and the program ends with
    // NoBus.
    if (!simulator.start(*bus, &error)) {
        say(stderr, QStringLiteral("cansim: %1: %2").arg(bus->toString(), error));
        return NoBus;
    }
    // Broadcasting is set only after start() has succeeded, so no broadcast round is started on a
    // bus that failed to open.
    simulator.setBroadcastInterval(static_cast<int>(interval), parser.isSet(animateOption));
    // Printed only once the bus is open, so a test can wait for this line before it sends
    // requests.
    say(stdout, QStringLiteral("cansim: ready on %1").arg(bus->toString()));

    if (parser.isSet(eofOption)) {
        // The thread only drains stdin. On end of input it raises SIGTERM, which the blocked mask
        // holds for the sigwait below. It is detached because the process ends without joining it.
        std::thread([] {
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            kill(getpid(), SIGTERM);
        }).detach();
    }
    int signal = 0;
    // Which of the two signals arrived makes no difference: both stop the simulator and end with
    // Ok.
    sigwait(&stopSignals, &signal);
    simulator.stop();
    return Ok;
}
