#pragma once
#include "CanBusAddress.h"
#include "CanMessage.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QObject;
class QThread;

namespace nb {

// One CAN bus interface opened through QtSerialBus, with a thread of its own that runs the
// interface's event loop. Frames are sent from any thread and received on the channel's thread.
//
// An interface that drops out after open() (the server of a virtual bus went away, a network
// interface went down) is connected again every kRejoinIntervalMs until it is back or close()
// is called, as a board keeps listening on its cable; meanwhile isConnected() is false and
// send() refuses frames. On a virtual loopback bus the channel serves the port itself when
// nothing else does any more.
//
// close() (and the destructor) disconnects the interface and joins the thread; after it has
// returned the receiver is never called again.
class CanChannel {
public:
    // Called on the channel's thread with each batch of frames received: data frames and remote
    // requests of up to 8 bytes (error frames and longer frames are dropped).
    using Receiver = std::function<void(std::span<const CanMessage>)>;

    static constexpr int kDefaultOpenTimeoutMs = 5000;
    static constexpr int kDefaultTransmitCapacity = 256;
    // How long close() waits for the interface to report that it is disconnected.
    static constexpr int kCloseTimeoutMs = 2000;
    // Between two attempts to connect an interface that dropped out.
    static constexpr int kRejoinIntervalMs = 500;

    CanChannel();
    ~CanChannel();
    CanChannel(const CanChannel&) = delete;
    CanChannel& operator=(const CanChannel&) = delete;

    // Connects the interface and waits until it is connected, failed or timeoutMs passed. For a
    // virtual bus on a loopback port, this process starts serving the port when nothing does yet
    // (VirtualCanHub::ensureRunning), and says so once joined ("nb.can" information). False,
    // with errorString() telling why, when the channel is open already or could not be connected.
    bool open(const CanBusAddress& address, Receiver receiver, int timeoutMs = kDefaultOpenTimeoutMs);
    // Disconnects and ends the thread. Must not be called from the receiver.
    void close();
    // Between a successful open() and close().
    bool isOpen() const;
    // Open and the interface still connected.
    bool isConnected() const;
    // How often the interface came back after dropping out since open().
    uint64_t rejoins() const;

    // Queues a frame for the interface; when transmitCapacity frames wait already, waits up to
    // timeoutMs for room. False when not connected, when no room came in time, or for a frame the
    // bus cannot carry (more than 8 bytes, an identifier too large for its format).
    bool send(const CanMessage& message, int timeoutMs = 0);
    // Frames queued or handed to the interface and not written yet.
    int pendingFrames() const;
    // At least 1; may change while the channel is open.
    void setTransmitCapacity(int frames);
    int transmitCapacity() const { return m_capacity; }
    // Frames the interface refused since open().
    uint64_t writeFailures() const;

    QString errorString() const;
    CanBusAddress address() const { return m_address; }

    static bool isSendable(const CanMessage& message);

private:
    struct Shared;

    // On the channel's thread: makes the interface and starts connecting it.
    static void startDevice(const std::shared_ptr<Shared>& shared, QObject* context, const CanBusAddress& address);
    // On the channel's thread: another attempt after kRejoinIntervalMs, unless one is due already.
    static void scheduleRejoin(const std::shared_ptr<Shared>& shared, QObject* context, const CanBusAddress& address);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives in m_thread
    CanBusAddress m_address;
    int m_capacity = kDefaultTransmitCapacity;
};

} // namespace nb
