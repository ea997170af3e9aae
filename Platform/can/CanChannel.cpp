#include "CanChannel.h"

#include "VirtualCanHub.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace nb {

Q_LOGGING_CATEGORY(lcCanChannel, "nb.can")

namespace {

// The virtualcan plugin tries to serve the bus itself on every connect and reports, as
// information, that it "could not be started" whenever somebody already serves it, which is
// always the case here (VirtualCanHub), then chatters about its socket. Its warnings stay.
void quietVirtualCanPlugin()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    });
}

} // namespace

struct CanChannel::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool opening = false;
    bool connected = false;
    bool closed = false;
    // Set by close(): a drop from then on is no loss.
    bool closing = false;
    // Connected once since open(): a drop after it is a loss to make good.
    bool established = false;
    uint64_t rejoins = 0;
    QString error;
    // Accepted by send() and not yet handed to the interface, and what the interface still holds.
    int queued = 0;
    int inDevice = 0;
    int capacity = kDefaultTransmitCapacity;
    uint64_t writeFailures = 0;
    Receiver receiver;
    // Used on the channel's thread only.
    QCanBusDevice* device = nullptr;
    bool rejoinPending = false;
    // The loss was reported and the interface is not back yet.
    bool down = false;

    void fail(const QString& text)
    {
        std::lock_guard lock(mutex);
        if (error.isEmpty())
            error = text;
        opening = false;
        connected = false;
        changed.notify_all();
    }
};

namespace {

CanMessage toMessage(const QCanBusFrame& frame)
{
    CanMessage m;
    m.id = frame.frameId();
    m.extended = frame.hasExtendedFrameFormat();
    m.remote = frame.frameType() == QCanBusFrame::RemoteRequestFrame;
    const QByteArray payload = frame.payload();
    m.length = static_cast<uint8_t>(payload.size());
    std::memcpy(m.data.data(), payload.constData(), static_cast<size_t>(payload.size()));
    m.timestampUs = static_cast<uint64_t>(std::max<qint64>(
        0, frame.timeStamp().seconds() * 1000000 + frame.timeStamp().microSeconds()));
    return m;
}

QCanBusFrame toFrame(const CanMessage& m)
{
    QCanBusFrame frame;
    frame.setFrameId(m.id);
    frame.setExtendedFrameFormat(m.extended);
    if (m.remote) {
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
    } else {
        frame.setFrameType(QCanBusFrame::DataFrame);
        frame.setPayload(QByteArray(reinterpret_cast<const char*>(m.data.data()), m.length));
    }
    return frame;
}

// Only frames a classic CAN controller would hand on.
bool acceptable(const QCanBusFrame& frame)
{
    if (!frame.isValid() || frame.hasFlexibleDataRateFormat())
        return false;
    const auto type = frame.frameType();
    if (type != QCanBusFrame::DataFrame && type != QCanBusFrame::RemoteRequestFrame)
        return false;
    return frame.payload().size() <= CanMessage::kMaxLength;
}

} // namespace

CanChannel::CanChannel() = default;

CanChannel::~CanChannel()
{
    close();
}

bool CanChannel::isSendable(const CanMessage& message)
{
    if (message.length > CanMessage::kMaxLength)
        return false;
    return message.id <= (message.extended ? CanMessage::kMaxExtendedId : CanMessage::kMaxStandardId);
}

void CanChannel::setTransmitCapacity(int frames)
{
    m_capacity = std::max(frames, 1);
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->capacity = m_capacity;
        m_shared->changed.notify_all();
    }
}

void CanChannel::startDevice(const std::shared_ptr<Shared>& shared, QObject* context, const CanBusAddress& address)
{
    QString why;
    QCanBusDevice* device = QCanBus::instance()->createDevice(address.plugin, address.interfaceName, &why);
    if (!device) {
        shared->fail(why.isEmpty() ? QStringLiteral("The CAN interface cannot be created.") : why);
        return;
    }
    device->setParent(context);
    shared->device = device;
    if (address.bitRate > 0 && address.plugin != QLatin1String("virtualcan"))
        device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(address.bitRate));

    QObject::connect(device, &QCanBusDevice::stateChanged, context,
                     [shared, context, address, device](QCanBusDevice::CanBusDeviceState state) {
        bool lost = false;
        bool back = false;
        {
            std::lock_guard lock(shared->mutex);
            if (state == QCanBusDevice::ConnectedState) {
                back = shared->established && !shared->connected;
                if (back)
                    ++shared->rejoins;
                shared->connected = true;
                shared->established = true;
                shared->opening = false;
                shared->error.clear();
            } else if (state == QCanBusDevice::UnconnectedState) {
                lost = shared->established && !shared->closing && shared->device == device;
                shared->connected = false;
                if (shared->opening && shared->error.isEmpty())
                    shared->error = QStringLiteral("The CAN interface could not be connected.");
                shared->opening = false;
            }
            shared->changed.notify_all();
        }
        if (back) {
            shared->down = false;
            qCInfo(lcCanChannel).noquote() << QStringLiteral("Rejoined the CAN bus %1.").arg(address.toString());
        }
        if (lost)
            scheduleRejoin(shared, context, address);
    });
    QObject::connect(device, &QCanBusDevice::errorOccurred, context, [shared, device](QCanBusDevice::CanBusError error) {
        std::lock_guard lock(shared->mutex);
        shared->error = device->errorString();
        if (error == QCanBusDevice::WriteError)
            shared->inDevice = static_cast<int>(device->framesToWrite());
        if (shared->opening && error == QCanBusDevice::ConnectionError) {
            shared->opening = false;
            shared->connected = false;
        }
        shared->changed.notify_all();
    });
    QObject::connect(device, &QCanBusDevice::framesWritten, context, [shared, device](qint64) {
        std::lock_guard lock(shared->mutex);
        shared->inDevice = static_cast<int>(device->framesToWrite());
        shared->changed.notify_all();
    });
    QObject::connect(device, &QCanBusDevice::framesReceived, context, [shared, device] {
        // Frames that come in while the interface closes are not handed on.
        if (device->state() != QCanBusDevice::ConnectedState)
            return;
        std::vector<CanMessage> batch;
        for (const QCanBusFrame& frame : device->readAllFrames()) {
            if (acceptable(frame))
                batch.push_back(toMessage(frame));
        }
        if (!batch.empty() && shared->receiver)
            shared->receiver(batch);
    });

    if (!device->connectDevice()) {
        bool established;
        {
            std::lock_guard lock(shared->mutex);
            established = shared->established;
        }
        if (established)
            scheduleRejoin(shared, context, address);
        else
            shared->fail(device->errorString().isEmpty() ? QStringLiteral("The CAN interface could not be connected.")
                                                         : device->errorString());
    }
}

void CanChannel::scheduleRejoin(const std::shared_ptr<Shared>& shared, QObject* context, const CanBusAddress& address)
{
    if (shared->rejoinPending)
        return;
    shared->rejoinPending = true;
    if (!shared->down) {
        shared->down = true;
        qCWarning(lcCanChannel).noquote()
            << QStringLiteral("Lost the CAN bus %1; trying to join it again.").arg(address.toString());
    }
    QTimer::singleShot(kRejoinIntervalMs, context, [shared, context, address] {
        shared->rejoinPending = false;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->closing || shared->connected)
                return;
        }
        if (QCanBusDevice* old = shared->device; old && old->state() == QCanBusDevice::ConnectingState) {
            // Still trying: looked at again later, so an attempt that hangs is not the last.
            scheduleRejoin(shared, context, address);
            return;
        }
        // A fresh interface: a plugin need not connect one a second time.
        if (QCanBusDevice* old = shared->device) {
            shared->device = nullptr;
            old->disconnect(context);
            old->deleteLater();
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->inDevice = 0;
        }
        // The process that served the virtual bus may be the one that went away.
        if (const uint16_t port = address.virtualLoopbackPort())
            VirtualCanHub::ensureRunning(port);
        startDevice(shared, context, address);
        if (!shared->device)
            scheduleRejoin(shared, context, address);
    });
}

bool CanChannel::open(const CanBusAddress& address, Receiver receiver, int timeoutMs)
{
    if (m_thread) {
        if (m_shared) {
            std::lock_guard lock(m_shared->mutex);
            m_shared->error = QStringLiteral("The channel is open already.");
        }
        return false;
    }
    m_address = address;
    m_shared = std::make_shared<Shared>();
    m_shared->receiver = std::move(receiver);
    m_shared->capacity = m_capacity;
    m_shared->opening = true;
    if (!address.isValid()) {
        m_shared->fail(QStringLiteral("No CAN interface is named."));
        return false;
    }
    if (!QCanBus::instance()->plugins().contains(address.plugin)) {
        m_shared->fail(QStringLiteral("The CAN plugin \"%1\" is not installed.").arg(address.plugin));
        return false;
    }
    // The plugin's own server would live on this channel's thread and die with it; a bus served
    // by a thread of its own outlives every channel.
    const uint16_t loopbackPort = address.virtualLoopbackPort();
    bool servedHere = false;
    if (loopbackPort) {
        quietVirtualCanPlugin();
        VirtualCanHub::ensureRunning(loopbackPort, &servedHere);
    }

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("CAN ") + address.interfaceName);
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start();

    std::shared_ptr<Shared> shared = m_shared;
    QObject* context = m_context;
    QMetaObject::invokeMethod(context, [shared, context, address] { startDevice(shared, context, address); },
                              Qt::QueuedConnection);

    bool connected;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return !m_shared->opening; });
        connected = m_shared->connected;
        if (!connected && m_shared->error.isEmpty())
            m_shared->error = QStringLiteral("The CAN interface did not connect in time.");
        m_shared->opening = false;
    }
    if (!connected) {
        const QString error = errorString();
        close();
        std::lock_guard lock(m_shared->mutex);
        m_shared->error = error;
        return false;
    }
    if (loopbackPort)
        qCInfo(lcCanChannel).noquote() << QStringLiteral("Joined the CAN bus %1 (served by %2).")
                                              .arg(address.toString(),
                                                   servedHere ? QStringLiteral("this process")
                                                              : QStringLiteral("another process"));
    return true;
}

void CanChannel::close()
{
    if (!m_thread)
        return;
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        shared->closed = false;
        shared->closing = true;
    }
    QObject* context = m_context;
    auto finish = [shared] {
        delete shared->device;
        shared->device = nullptr;
        std::lock_guard lock(shared->mutex);
        shared->connected = false;
        shared->closed = true;
        shared->changed.notify_all();
    };
    QMetaObject::invokeMethod(context, [shared, context, finish] {
        QCanBusDevice* device = shared->device;
        if (!device || device->state() == QCanBusDevice::UnconnectedState) {
            finish();
            return;
        }
        // A virtual bus reports the end of the connection when its server has answered.
        // The device goes after its signal has returned.
        QObject::connect(device, &QCanBusDevice::stateChanged, context, [finish, context](QCanBusDevice::CanBusDeviceState s) {
            if (s == QCanBusDevice::UnconnectedState)
                QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection);
        });
        QTimer::singleShot(kCloseTimeoutMs, context, [finish, shared] {
            if (shared->device)
                finish();
        });
        device->disconnectDevice();
    }, Qt::QueuedConnection);
    {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait_for(lock, std::chrono::milliseconds(2 * kCloseTimeoutMs), [&] { return shared->closed; });
    }
    m_thread->quit();
    m_thread->wait();
    // The thread has ended: what is left of its objects goes here.
    delete shared->device;
    shared->device = nullptr;
    delete m_context;
    m_context = nullptr;
    m_thread.reset();
    std::lock_guard lock(shared->mutex);
    shared->connected = false;
    shared->queued = 0;
    shared->inDevice = 0;
    shared->receiver = nullptr;
    shared->changed.notify_all();
}

bool CanChannel::isOpen() const
{
    return m_thread != nullptr;
}

bool CanChannel::isConnected() const
{
    if (!m_thread || !m_shared)
        return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->connected;
}

uint64_t CanChannel::rejoins() const
{
    if (!m_shared)
        return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->rejoins;
}

bool CanChannel::send(const CanMessage& message, int timeoutMs)
{
    if (!m_thread || !m_shared || !isSendable(message))
        return false;
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::unique_lock lock(shared->mutex);
        const auto room = [&] { return !shared->connected || shared->queued + shared->inDevice < shared->capacity; };
        if (!room() && timeoutMs > 0)
            shared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), room);
        if (!shared->connected || shared->queued + shared->inDevice >= shared->capacity)
            return false;
        ++shared->queued;
    }
    const QCanBusFrame frame = toFrame(message);
    QMetaObject::invokeMethod(m_context, [shared, frame] {
        QCanBusDevice* device = shared->device;
        const bool written = device && device->writeFrame(frame);
        std::lock_guard lock(shared->mutex);
        --shared->queued;
        if (!written)
            ++shared->writeFailures;
        if (device)
            shared->inDevice = static_cast<int>(device->framesToWrite());
        shared->changed.notify_all();
    }, Qt::QueuedConnection);
    return true;
}

int CanChannel::pendingFrames() const
{
    if (!m_shared)
        return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queued + m_shared->inDevice;
}

uint64_t CanChannel::writeFailures() const
{
    if (!m_shared)
        return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->writeFailures;
}

QString CanChannel::errorString() const
{
    if (!m_shared)
        return QString();
    std::lock_guard lock(m_shared->mutex);
    return m_shared->error;
}

} // namespace nb
