#include "ModemSimulator.h"

#include "SerialModemLines.h"
#include "SerialTypes.h"

#include <QFile>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace nb::sim {

namespace {

// While no port has the terminal open the master only reports the hang-up; look again this
// often.
constexpr int kHungUpPollMs = 20;

bool isDialCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',' || c == 'W' || c == '@' || c == '!'
        || c == ' ' || c == '-';
}

// The number of a dial command, or an empty text when the line is none.
QByteArray dialNumber(QByteArray line)
{
    line = line.toUpper();
    if (line.startsWith("AT"))
        line.remove(0, 2);
    bool dial = false;
    if (line.startsWith('D')) {
        line.remove(0, 1);
        dial = true;
    }
    if (line.startsWith('T') || line.startsWith('P')) {
        line.remove(0, 1);
        dial = true;
    }
    if (!dial || line.isEmpty())
        return QByteArray();
    for (char c : line)
        if (!isDialCharacter(c))
            return QByteArray();
    return line;
}

void makeRaw(int fd)
{
    termios t{};
    if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}

void signal(int fd)
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void drain(int fd)
{
    uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

} // namespace

ModemSimulator::ModemSimulator() = default;

ModemSimulator::~ModemSimulator()
{
    stop();
}

bool ModemSimulator::start()
{
    if (m_thread.joinable())
        return true;
    if (!m_pty.open(PseudoTerminal::Slave::Release))
        return false;
    m_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stopFd < 0 || m_wakeFd < 0) {
        stop();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_devicePath = m_pty.slavePath();
        m_state = State::Command;
        m_carrier = false;
        showLines();
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void ModemSimulator::stop()
{
    if (m_thread.joinable()) {
        signal(m_stopFd);
        m_thread.join();
    }
    if (m_remote >= 0)
        ::close(m_remote);
    m_remote = -1;
    for (int* fd : {&m_stopFd, &m_wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    std::lock_guard lock(m_mutex);
    if (!m_devicePath.isEmpty())
        SerialModemLines::clear(m_devicePath);
    m_devicePath.clear();
    m_carrier = false;
    m_pty.close();
}

QString ModemSimulator::devicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_devicePath;
}

QString ModemSimulator::error() const
{
    return m_pty.error();
}

void ModemSimulator::addNumber(const QString& number, const QString& devicePath)
{
    std::lock_guard lock(m_mutex);
    m_numbers[number] = devicePath;
}

void ModemSimulator::setDialDelay(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_dialDelayMs = milliseconds;
}

void ModemSimulator::setAttached(bool attached)
{
    std::lock_guard lock(m_mutex);
    m_attached = attached;
    showLines();
}

void ModemSimulator::injectFault(Fault fault, int count)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_faults.push_back(fault);
}

void ModemSimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void ModemSimulator::dropCarrier()
{
    {
        std::lock_guard lock(m_mutex);
        m_dropRequested = true;
    }
    if (m_wakeFd >= 0)
        signal(m_wakeFd);
}

ModemSimulator::State ModemSimulator::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool ModemSimulator::waitForState(State state, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_state == state; });
}

bool ModemSimulator::hasCarrier() const
{
    std::lock_guard lock(m_mutex);
    return m_carrier;
}

std::vector<QByteArray> ModemSimulator::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool ModemSimulator::waitForCommands(size_t n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_commands.size() >= n; });
}

void ModemSimulator::clearCommands()
{
    std::lock_guard lock(m_mutex);
    m_commands.clear();
}

QStringList ModemSimulator::dialled() const
{
    std::lock_guard lock(m_mutex);
    return m_dialled;
}

int ModemSimulator::dtrHangUps() const
{
    std::lock_guard lock(m_mutex);
    return m_dtrHangUps;
}

void ModemSimulator::showLines()
{
    // Called with the mutex held.
    if (m_devicePath.isEmpty())
        return;
    unsigned lines = 0;
    if (m_attached)
        lines |= MS_CTS_ON | MS_DSR_ON;
    if (m_carrier)
        lines |= MS_RLSD_ON;
    SerialModemLines::inject(m_devicePath, lines);
}

void ModemSimulator::setState(State state)
{
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
    }
    m_changed.notify_all();
}

bool ModemSimulator::takeFault(bool dial, Fault& fault)
{
    std::lock_guard lock(m_mutex);
    if (m_faults.empty())
        return false;
    const Fault f = m_faults.front();
    const bool dialFault = f == Fault::Busy || f == Fault::NoCarrier;
    // A dial fault waits for the next dial; the others apply to any command.
    if (dialFault && !dial)
        return false;
    m_faults.pop_front();
    fault = f;
    return true;
}

void ModemSimulator::run()
{
    char buffer[512];
    bool portOpen = false;
    for (;;) {
        State state;
        {
            std::lock_guard lock(m_mutex);
            state = m_state;
        }
        const bool online = m_remote >= 0 && (state == State::Online || state == State::OnlineCommand);
        pollfd fds[4] = {{m_stopFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_pty.masterHandle(), POLLIN, 0},
                         {online ? m_remote : -1, POLLIN, 0}};
        int timeout = -1;
        if (!portOpen) {
            // The master reports the hang-up at once while the port is closed; look now and then
            // whether it was opened again.
            fds[2].fd = -1;
            timeout = kHungUpPollMs;
        }
        if (state == State::Dialling) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_dialDue
                                                                                     - std::chrono::steady_clock::now());
            const int ms = static_cast<int>(std::max<int64_t>(0, left.count()));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        const int r = ::poll(fds, 4, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (fds[1].revents & POLLIN) {
            drain(m_wakeFd);
            bool drop = false;
            {
                std::lock_guard lock(m_mutex);
                drop = m_dropRequested;
                m_dropRequested = false;
            }
            if (drop && (m_remote >= 0 || state == State::Dialling))
                hangUp("NO CARRIER");
        }
        if (!portOpen) {
            pollfd probe{m_pty.masterHandle(), POLLIN, 0};
            if (::poll(&probe, 1, 0) >= 0 && !(probe.revents & POLLHUP))
                portOpen = true;
        } else if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            // What the port wrote before it closed is read first; then the master fails.
            const ssize_t n = ::read(m_pty.masterHandle(), buffer, sizeof buffer);
            if (n > 0) {
                handleInput(QByteArrayView(buffer, n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                // Nothing after all.
            } else {
                closedPort();
                portOpen = false;
            }
        }
        if (online && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)))
            relayFromRemote();
        {
            std::lock_guard lock(m_mutex);
            state = m_state;
        }
        if (state == State::Dialling && std::chrono::steady_clock::now() >= m_dialDue)
            finishDial();
    }
}

void ModemSimulator::closedPort()
{
    // DTR dropped with the port: a modem hangs up and forgets the half-typed line.
    m_line.clear();
    m_plusRun = 0;
    if (state() == State::Command)
        return;
    {
        std::lock_guard lock(m_mutex);
        ++m_dtrHangUps;
    }
    hangUp(QByteArray());
}

void ModemSimulator::handleInput(QByteArrayView bytes)
{
    QByteArray toRemote;
    for (char c : bytes) {
        State state;
        {
            std::lock_guard lock(m_mutex);
            state = m_state;
        }
        switch (state) {
        case State::Dialling:
            // Any key aborts the dialling; the key itself is lost.
            hangUp("NO CARRIER");
            break;
        case State::Online:
            if (c == '+') {
                if (++m_plusRun == 3) {
                    m_plusRun = 0;
                    writeRemote(toRemote);
                    toRemote.clear();
                    setState(State::OnlineCommand);
                    sendAnswer("OK");
                }
                break;
            }
            toRemote.append(m_plusRun, '+');
            m_plusRun = 0;
            toRemote.append(c);
            break;
        case State::Command:
        case State::OnlineCommand:
            if (c == '\r') {
                const QByteArray line = m_line;
                m_line.clear();
                if (!line.isEmpty())
                    handleCommand(line);
            } else if (c != '\n' && c != '~') {
                // "~" is a dialler's pause, not part of a command.
                m_line.append(c);
            }
            break;
        }
    }
    writeRemote(toRemote);
}

void ModemSimulator::writeRemote(QByteArrayView bytes)
{
    if (m_remote >= 0)
        PseudoTerminal::writeAll(m_remote, bytes, m_stopFd);
}

void ModemSimulator::handleCommand(const QByteArray& line)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(line);
    }
    m_changed.notify_all();

    const QByteArray number = dialNumber(line);
    Fault fault{};
    const bool faulty = takeFault(!number.isEmpty(), fault);
    if (faulty && fault == Fault::Silence)
        return;
    if (m_echo && !(faulty && fault == Fault::NoEcho)) {
        QByteArray echo = line;
        if (faulty && fault == Fault::WrongEcho)
            for (char& c : echo)
                c = c == '#' ? '?' : '#';
        send(echo + '\r');
    }
    if (faulty && fault == Fault::Error) {
        sendAnswer("ERROR");
        return;
    }

    const QByteArray upper = line.toUpper();
    const State state = this->state();
    if (!number.isEmpty()) {
        if (state != State::Command) {
            sendAnswer("ERROR");
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_dialled.push_back(QString::fromLatin1(number));
            auto target = m_numbers.find(QString::fromLatin1(number));
            if (target == m_numbers.end())
                target = m_numbers.find(kAnyNumber);
            m_dialTarget = target == m_numbers.end() ? QString() : target->second;
            if (faulty && fault == Fault::Busy)
                m_dialTarget = QStringLiteral("BUSY");
            else if (faulty && fault == Fault::NoCarrier)
                m_dialTarget.clear();
            m_dialDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_dialDelayMs);
        }
        setState(State::Dialling);
        return;
    }
    if (!upper.startsWith("AT")) {
        sendAnswer("ERROR");
        return;
    }
    if (upper.startsWith("ATH")) {
        if (m_remote >= 0)
            hangUp(QByteArray());
        setState(State::Command);
        sendAnswer("OK");
        return;
    }
    if (upper.startsWith("ATO")) {
        if (state == State::OnlineCommand && m_remote >= 0) {
            setState(State::Online);
            sendAnswer(kConnectText);
        } else {
            sendAnswer("NO CARRIER");
        }
        return;
    }
    if (upper.startsWith("ATE0"))
        m_echo = false;
    else if (upper.startsWith("ATE1"))
        m_echo = true;
    sendAnswer("OK");
}

void ModemSimulator::finishDial()
{
    QString target;
    {
        std::lock_guard lock(m_mutex);
        target = m_dialTarget;
    }
    if (target == QLatin1String("BUSY")) {
        setState(State::Command);
        sendAnswer("BUSY");
        return;
    }
    if (target.isEmpty()) {
        setState(State::Command);
        sendAnswer("NO CARRIER");
        return;
    }
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setState(State::Command);
        sendAnswer("NO CARRIER");
        return;
    }
    makeRaw(fd);
    m_remote = fd;
    m_plusRun = 0;
    {
        // The carrier shows before the answer, as a modem raises DCD with its CONNECT.
        std::lock_guard lock(m_mutex);
        m_carrier = true;
        showLines();
    }
    setState(State::Online);
    sendAnswer(kConnectText);
}

void ModemSimulator::hangUp(const QByteArray& answer)
{
    if (m_remote >= 0)
        ::close(m_remote);
    m_remote = -1;
    m_plusRun = 0;
    {
        std::lock_guard lock(m_mutex);
        m_carrier = false;
        showLines();
    }
    setState(State::Command);
    if (!answer.isEmpty())
        sendAnswer(answer);
}

void ModemSimulator::relayFromRemote()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_remote, buffer, sizeof buffer);
        if (n > 0) {
            // What the far end sends while the modem takes commands on line is dropped.
            if (state() == State::Online)
                send(QByteArrayView(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // The far end went away.
        hangUp("NO CARRIER");
        return;
    }
}

void ModemSimulator::sendAnswer(const QByteArray& text)
{
    send("\r\n" + text + "\r\n");
}

void ModemSimulator::send(QByteArrayView bytes)
{
    PseudoTerminal::writeAll(m_pty.masterHandle(), bytes, m_stopFd);
}

} // namespace nb::sim
