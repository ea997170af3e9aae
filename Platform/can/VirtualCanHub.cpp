#include "VirtualCanHub.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace nb {

namespace {

// Longer than any line of the protocol (a CAN FD frame with 64 bytes takes about 150).
constexpr qint64 kMaxLineLength = 512;
constexpr int kMaxDataBytes = 64;

bool isInterfaceName(QByteArrayView name)
{
    if (name.size() < 4 || name.size() > 6 || !name.startsWith("can"))
        return false;
    for (qsizetype i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

struct VirtualCanHub::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool started = false;
    bool listening = false;
    bool addressInUse = false;
    uint16_t port = 0;
    QString error;
    std::map<QString, int> clients;
    uint64_t relayed = 0;
    uint64_t refused = 0;
};

class VirtualCanHub::Server : public QThread {
public:
    Server(std::shared_ptr<State> state, uint16_t port) : m_state(std::move(state)), m_requestedPort(port) {}

protected:
    void run() override
    {
        // Each client and the interfaces it registered on.
        std::map<QTcpSocket*, QSet<QByteArray>> clients;
        QTcpServer server;
        const bool ok = server.listen(QHostAddress::LocalHost, m_requestedPort);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->started = true;
            m_state->listening = ok;
            m_state->addressInUse = !ok && server.serverError() == QAbstractSocket::AddressInUseError;
            m_state->port = ok ? server.serverPort() : m_requestedPort;
            if (!ok)
                m_state->error = server.errorString();
            m_state->changed.notify_all();
        }
        if (!ok)
            return;

        auto count = [this](const QByteArray& name, int delta) {
            std::lock_guard lock(m_state->mutex);
            m_state->clients[QString::fromLatin1(name)] += delta;
            m_state->changed.notify_all();
        };
        auto refuse = [this] {
            std::lock_guard lock(m_state->mutex);
            ++m_state->refused;
        };
        auto drop = [&](QTcpSocket* socket) {
            const auto it = clients.find(socket);
            if (it == clients.end())
                return;
            for (const QByteArray& name : it->second)
                count(name, -1);
            clients.erase(it);
            socket->deleteLater();
        };
        auto relay = [&](QTcpSocket* from, const QByteArray& name, const QByteArray& text) {
            {
                std::lock_guard lock(m_state->mutex);
                ++m_state->relayed;
            }
            for (auto& [socket, names] : clients) {
                if (socket != from && names.contains(name))
                    socket->write(text + '\n');
            }
        };
        auto handle = [&](QTcpSocket* socket, const QByteArray& line) {
            QSet<QByteArray>& names = clients[socket];
            if (line.startsWith("connect:")) {
                const QByteArray name = line.mid(8);
                if (!isInterfaceName(name)) {
                    refuse();
                } else if (!names.contains(name)) {
                    names.insert(name);
                    count(name, +1);
                }
            } else if (line.startsWith("disconnect:")) {
                const QByteArray name = line.mid(11);
                if (names.remove(name))
                    count(name, -1);
                // The plugin's client waits for the server to end the connection.
                socket->disconnectFromHost();
            } else {
                QByteArray name, text;
                if (parseFrameLine(line, &name, &text))
                    relay(socket, name, text);
                else
                    refuse();
            }
        };

        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                clients[socket];
                QObject::connect(socket, &QTcpSocket::disconnected, &server, [&drop, socket] { drop(socket); });
                QObject::connect(socket, &QIODevice::readyRead, &server, [&, socket] {
                    while (clients.count(socket) && socket->canReadLine()) {
                        const QByteArray line = socket->readLine(kMaxLineLength + 2).trimmed();
                        if (!line.isEmpty())
                            handle(socket, line);
                    }
                    if (clients.count(socket) && !socket->canReadLine() && socket->bytesAvailable() > kMaxLineLength) {
                        refuse();
                        socket->abort();
                        drop(socket);
                    }
                });
            }
        });

        exec();

        for (auto& [socket, names] : clients)
            QObject::disconnect(socket, nullptr, &server, nullptr);
        server.close();
        std::lock_guard lock(m_state->mutex);
        m_state->clients.clear();
        m_state->listening = false;
        m_state->changed.notify_all();
    }

private:
    std::shared_ptr<State> m_state;
    const uint16_t m_requestedPort;
};

VirtualCanHub::VirtualCanHub(uint16_t port) : m_state(std::make_shared<State>())
{
    m_server = std::make_unique<Server>(m_state, port);
    m_server->setObjectName(QStringLiteral("CAN bus %1").arg(port));
    m_server->start();
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, std::chrono::milliseconds(kStartTimeoutMs), [&] { return m_state->started; });
    if (!m_state->started)
        m_state->error = QStringLiteral("The CAN bus did not start in time.");
}

VirtualCanHub::~VirtualCanHub()
{
    m_server->quit();
    m_server->wait();
}

bool VirtualCanHub::isListening() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->listening;
}

uint16_t VirtualCanHub::port() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->port;
}

QString VirtualCanHub::errorString() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->error;
}

CanBusAddress VirtualCanHub::address(int channel) const
{
    return CanBusAddress::virtualBus(port(), channel);
}

int VirtualCanHub::clientCount(const QString& interfaceName) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->clients.find(interfaceName);
    return it == m_state->clients.end() ? 0 : it->second;
}

bool VirtualCanHub::waitForClients(const QString& interfaceName, int count, int timeoutMs) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
        const auto it = m_state->clients.find(interfaceName);
        return it != m_state->clients.end() && it->second >= count;
    });
}

uint64_t VirtualCanHub::framesRelayed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->relayed;
}

uint64_t VirtualCanHub::linesRefused() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->refused;
}

bool VirtualCanHub::parseFrameLine(const QByteArray& line, QByteArray* interfaceName, QByteArray* relayed)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray name = line.left(colon);
    const QByteArray rest = line.mid(colon + 1);
    if (!isInterfaceName(name))
        return false;
    const QList<QByteArray> parts = rest.split('#');
    if (parts.size() != 3)
        return false;

    const QByteArray& id = parts[0];
    if (id.isEmpty() || id.size() > 10)
        return false;
    quint64 value = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<quint64>(c - '0');
    }
    if (value > 0x1FFFFFFFu)
        return false;

    const QByteArray& flags = parts[1];
    for (qsizetype i = 0; i < flags.size(); ++i) {
        if (!QByteArrayView("RXFBEL").contains(flags[i]) || flags.indexOf(flags[i]) != i)
            return false;
    }

    const QByteArray& data = parts[2];
    if (data.size() % 2 != 0 || data.size() > 2 * kMaxDataBytes)
        return false;
    for (char c : data) {
        if (!isHexDigit(c))
            return false;
    }
    if (interfaceName)
        *interfaceName = name;
    if (relayed)
        *relayed = rest;
    return true;
}

bool VirtualCanHub::ensureRunning(uint16_t port, bool* servedHere)
{
    if (servedHere)
        *servedHere = false;
    if (port == 0)
        return false;
    // Hubs started for channels of this module; they stop when the module is unloaded.
    static std::mutex mutex;
    static std::map<uint16_t, std::unique_ptr<VirtualCanHub>> hubs;
    std::lock_guard lock(mutex);
    const auto it = hubs.find(port);
    if (it != hubs.end() && it->second->isListening()) {
        if (servedHere)
            *servedHere = true;
        return true;
    }
    auto hub = std::make_unique<VirtualCanHub>(port);
    if (hub->isListening()) {
        hubs[port] = std::move(hub);
        if (servedHere)
            *servedHere = true;
        return true;
    }
    std::lock_guard stateLock(hub->m_state->mutex);
    return hub->m_state->addressInUse;
}

} // namespace nb
