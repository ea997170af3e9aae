#pragma once
#include "CanBusAddress.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace nb {

// The loopback CAN bus that QtSerialBus's "virtualcan" plugin connects to: a TCP server on
// 127.0.0.1 that relays each frame a client sends to every other client on the same interface
// ("can0", "can1", ...). It runs on a thread of its own, so it serves its port for as long as the
// object lives, whichever channels come and go; several processes reach one bus through it.
//
// The line protocol is the plugin's: "connect:can<n>" and "disconnect:can<n>" register a client
// on an interface, "can<n>:<id>#<flags>#<hex data>" sends a frame, which the others receive as
// "<id>#<flags>#<hex data>". Malformed lines are dropped, and a client whose line grows past
// any sensible length is cut off.
class VirtualCanHub {
public:
    static constexpr int kStartTimeoutMs = 5000;

    // Listens on the loopback port (0: a free one); see isListening().
    explicit VirtualCanHub(uint16_t port = 0);
    // Disconnects every client and ends the thread.
    ~VirtualCanHub();
    VirtualCanHub(const VirtualCanHub&) = delete;
    VirtualCanHub& operator=(const VirtualCanHub&) = delete;

    bool isListening() const;
    uint16_t port() const;
    QString errorString() const;
    // The address of one of its interfaces: "virtualcan:tcp://127.0.0.1:<port>/can<channel>".
    CanBusAddress address(int channel = 0) const;

    // Clients registered on an interface ("can0").
    int clientCount(const QString& interfaceName) const;
    // Waits until at least count clients are registered on the interface; false on time-out.
    bool waitForClients(const QString& interfaceName, int count, int timeoutMs) const;
    // Frames relayed (each counted once, however many clients got it) and lines dropped.
    uint64_t framesRelayed() const;
    uint64_t linesRefused() const;

    // Makes sure the loopback port is served: by a hub that this module started before, by
    // anybody else already listening there, or else by a new hub kept until the module is
    // unloaded. False when the port can be neither served nor found served; *servedHere tells
    // whether a hub of this module serves it.
    static bool ensureRunning(uint16_t port, bool* servedHere = nullptr);
    // One line of the protocol checked the way the hub checks it: a frame line gives its
    // interface and the text relayed to the others.
    static bool parseFrameLine(const QByteArray& line, QByteArray* interfaceName, QByteArray* relayed);

private:
    struct State;
    class Server;

    std::shared_ptr<State> m_state;
    std::unique_ptr<Server> m_server;
};

} // namespace nb
