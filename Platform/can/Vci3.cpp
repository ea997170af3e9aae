#include "Vci3.h"

#include "CanBitTiming.h"
#include "CanBoardDirectory.h"
#include "CanChannel.h"
#include "TickCount.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace nb {

namespace {

struct Device {
    uint64_t boardId = 0;
    CanBoardDirectory::Entry entry;
};

struct Channel {
    int32_t device = 0;
    int chip = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Vci3Message> received;
    int receiveSize = 0;
    int transmitSize = 0;
    bool initialized = false;
    bool active = false;
    bool closed = false;
    uint64_t overruns = 0;
};

struct Controller {
    int32_t device = 0;
    int chip = 0;
    CanBusAddress address;
    // Serializes starting, stopping and sending; never taken on the bus's thread.
    std::mutex operation;
    // Guards the settings below; the bus's thread takes it.
    std::mutex mutex;
    bool initialized = false;
    bool started = false;
    int mode = Vci3::kModeStandard;
    uint8_t bt0 = 0;
    uint8_t bt1 = 0;
    uint32_t code[2] = {0, 0}; // standard, extended
    uint32_t mask[2] = {0, 0};
    CanChannel bus;
};

std::mutex g_mutex;
std::map<int32_t, std::shared_ptr<Device>> g_devices;
std::map<int32_t, std::shared_ptr<Controller>> g_controllers;
std::map<int32_t, std::shared_ptr<Channel>> g_channels;
int32_t g_nextHandle = 0;

int32_t nextHandle()
{
    if (++g_nextHandle <= 0)
        g_nextHandle = 1;
    return g_nextHandle;
}

template <typename T>
std::shared_ptr<T> find(const std::map<int32_t, std::shared_ptr<T>>& map, int32_t handle)
{
    std::lock_guard lock(g_mutex);
    const auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

Vci3Message toMessage(const CanMessage& m)
{
    Vci3Message v;
    v.timeStamp = GetTickCount();
    v.id = m.id;
    v.type = Vci3Message::kTypeData;
    const uint8_t length = std::min<uint8_t>(m.length, CanMessage::kMaxLength);
    v.flags = static_cast<uint8_t>(length | (m.remote ? Vci3Message::kRemoteRequest : 0)
                                   | (m.extended ? Vci3Message::kExtended : 0));
    std::memcpy(v.data, m.data.data(), length);
    return v;
}

// Runs on the controller's bus thread.
void deliver(Controller& c, std::span<const CanMessage> messages)
{
    std::vector<Vci3Message> accepted;
    {
        std::lock_guard lock(c.mutex);
        if (!c.started)
            return;
        for (const CanMessage& m : messages) {
            const int format = m.extended ? 1 : 0;
            const int modeBit = m.extended ? Vci3::kModeExtended : Vci3::kModeStandard;
            if ((c.mode & modeBit) == 0 || ((m.id ^ c.code[format]) & c.mask[format]) != 0)
                continue;
            accepted.push_back(toMessage(m));
        }
    }
    if (accepted.empty())
        return;
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(g_mutex);
        for (const auto& [h, ch] : g_channels) {
            if (ch->device == c.device && ch->chip == c.chip)
                channels.push_back(ch);
        }
    }
    for (const auto& ch : channels) {
        std::lock_guard lock(ch->mutex);
        if (!ch->active || ch->closed)
            continue;
        for (const Vci3Message& v : accepted) {
            if (static_cast<int>(ch->received.size()) >= ch->receiveSize)
                ++ch->overruns;
            else
                ch->received.push_back(v);
        }
        ch->changed.notify_all();
    }
}

void stopController(Controller& c)
{
    std::lock_guard operation(c.operation);
    {
        std::lock_guard lock(c.mutex);
        c.started = false;
    }
    c.bus.close();
}

void closeChannel(Channel& ch)
{
    std::lock_guard lock(ch.mutex);
    ch.closed = true;
    ch.active = false;
    ch.received.clear();
    ch.changed.notify_all();
}

std::shared_ptr<Controller> controllerFor(int32_t device, int chip)
{
    std::lock_guard lock(g_mutex);
    for (const auto& [h, c] : g_controllers) {
        if (c->device == device && c->chip == chip)
            return c;
    }
    return nullptr;
}

} // namespace

QString Vci3::BoardKey(uint64_t boardId)
{
    return QString::number(boardId);
}

Vci3::Result Vci3::DeviceOpen(uint64_t boardId, int32_t* device)
{
    if (!device)
        return kErrorInvalidArgument;
    const std::optional<CanBoardDirectory::Entry> entry = CanBoardDirectory::lookup(BoardKey(boardId));
    if (!entry)
        return kErrorNotFound;
    CanBusAddress first;
    first.plugin = entry->plugin;
    first.interfaceName = entry->interfaces.value(0);
    if (!CanBoardDirectory::isAvailable(first))
        return kErrorUnavailable;
    std::lock_guard lock(g_mutex);
    for (const auto& [h, d] : g_devices) {
        if (d->boardId == boardId)
            return kErrorInUse;
    }
    auto d = std::make_shared<Device>();
    d->boardId = boardId;
    d->entry = *entry;
    const int32_t handle = nextHandle();
    g_devices[handle] = std::move(d);
    *device = handle;
    return kOk;
}

Vci3::Result Vci3::DeviceClose(int32_t device)
{
    if (!find(g_devices, device))
        return kErrorInvalidHandle;
    std::vector<std::shared_ptr<Controller>> controllers;
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_channels.begin(); it != g_channels.end();) {
            if (it->second->device == device) {
                channels.push_back(it->second);
                it = g_channels.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [h, c] : g_controllers) {
            if (c->device == device)
                controllers.push_back(c);
        }
    }
    for (const auto& ch : channels)
        closeChannel(*ch);
    for (const auto& c : controllers)
        stopController(*c);
    std::lock_guard lock(g_mutex);
    for (auto it = g_controllers.begin(); it != g_controllers.end();)
        it = it->second->device == device ? g_controllers.erase(it) : std::next(it);
    g_devices.erase(device);
    return kOk;
}

Vci3::Result Vci3::DeviceGetInfo(int32_t device, Vci3DeviceInfo* info)
{
    const std::shared_ptr<Device> d = find(g_devices, device);
    if (!d)
        return kErrorInvalidHandle;
    if (!info)
        return kErrorInvalidArgument;
    info->boardId = d->boardId;
    info->controllers = static_cast<int>(d->entry.interfaces.size());
    info->description = d->entry.plugin + u':' + d->entry.interfaces.join(QStringLiteral(", "));
    return kOk;
}

std::vector<Vci3DeviceInfo> Vci3::ListDevices()
{
    std::map<uint64_t, Vci3DeviceInfo> found;
    QStringList keys = CanBoardDirectory::registeredBoards();
    keys.prepend(BoardKey(0));
    for (const QString& key : keys) {
        bool ok = false;
        const uint64_t id = key.toULongLong(&ok);
        if (!ok || found.count(id))
            continue;
        const std::optional<CanBoardDirectory::Entry> entry = CanBoardDirectory::lookup(key);
        if (!entry)
            continue;
        Vci3DeviceInfo info;
        info.boardId = id;
        info.controllers = static_cast<int>(entry->interfaces.size());
        info.description = entry->plugin + u':' + entry->interfaces.join(QStringLiteral(", "));
        found[id] = info;
    }
    std::vector<Vci3DeviceInfo> list;
    for (auto& [id, info] : found)
        list.push_back(std::move(info));
    return list;
}

Vci3::Result Vci3::ControllerOpen(int32_t device, int chip, int32_t* controller)
{
    const std::shared_ptr<Device> d = find(g_devices, device);
    if (!d)
        return kErrorInvalidHandle;
    if (!controller || chip < 0 || chip >= d->entry.interfaces.size())
        return kErrorInvalidArgument;
    if (controllerFor(device, chip))
        return kErrorInUse;
    auto c = std::make_shared<Controller>();
    c->device = device;
    c->chip = chip;
    c->address.plugin = d->entry.plugin;
    c->address.interfaceName = d->entry.interfaces.at(chip);
    std::lock_guard lock(g_mutex);
    const int32_t handle = nextHandle();
    g_controllers[handle] = std::move(c);
    *controller = handle;
    return kOk;
}

Vci3::Result Vci3::ControllerInitialize(int32_t controller, int mode, uint8_t bt0, uint8_t bt1)
{
    const std::shared_ptr<Controller> c = find(g_controllers, controller);
    if (!c)
        return kErrorInvalidHandle;
    if ((mode & (kModeStandard | kModeExtended)) == 0 || (mode & ~(kModeStandard | kModeExtended)) != 0)
        return kErrorInvalidArgument;
    stopController(*c);
    std::lock_guard lock(c->mutex);
    c->mode = mode;
    c->bt0 = bt0;
    c->bt1 = bt1;
    c->initialized = true;
    return kOk;
}

Vci3::Result Vci3::ControllerSetAcceptance(int32_t controller, int extended, uint32_t code, uint32_t mask)
{
    const std::shared_ptr<Controller> c = find(g_controllers, controller);
    if (!c)
        return kErrorInvalidHandle;
    std::lock_guard lock(c->mutex);
    if (!c->initialized)
        return kErrorNotReady;
    const int format = extended ? 1 : 0;
    c->code[format] = code;
    c->mask[format] = mask;
    return kOk;
}

Vci3::Result Vci3::ControllerStart(int32_t controller, int start)
{
    const std::shared_ptr<Controller> c = find(g_controllers, controller);
    if (!c)
        return kErrorInvalidHandle;
    if (!start) {
        stopController(*c);
        return kOk;
    }
    std::lock_guard operation(c->operation);
    CanBusAddress address;
    {
        std::lock_guard lock(c->mutex);
        if (!c->initialized)
            return kErrorNotReady;
        if (c->started)
            return kOk;
        address = c->address;
        address.bitRate = CanBitTiming::bitRate(c->bt0, c->bt1);
    }
    Controller* raw = c.get();
    // The controller outlives its bus: closing it comes first wherever it goes.
    if (!c->bus.open(address, [raw](std::span<const CanMessage> messages) { deliver(*raw, messages); }))
        return kErrorUnavailable;
    std::lock_guard lock(c->mutex);
    c->started = true;
    return kOk;
}

Vci3::Result Vci3::ControllerClose(int32_t controller)
{
    const std::shared_ptr<Controller> c = find(g_controllers, controller);
    if (!c)
        return kErrorInvalidHandle;
    stopController(*c);
    std::lock_guard lock(g_mutex);
    g_controllers.erase(controller);
    return kOk;
}

Vci3::Result Vci3::ChannelOpen(int32_t device, int chip, int /*exclusive*/, int32_t* channel)
{
    const std::shared_ptr<Device> d = find(g_devices, device);
    if (!d)
        return kErrorInvalidHandle;
    if (!channel || chip < 0 || chip >= d->entry.interfaces.size())
        return kErrorInvalidArgument;
    auto ch = std::make_shared<Channel>();
    ch->device = device;
    ch->chip = chip;
    std::lock_guard lock(g_mutex);
    const int32_t handle = nextHandle();
    g_channels[handle] = std::move(ch);
    *channel = handle;
    return kOk;
}

Vci3::Result Vci3::ChannelInitialize(int32_t channel, int receiveSize, int /*receiveThreshold*/, int transmitSize,
                                     int /*transmitThreshold*/)
{
    const std::shared_ptr<Channel> ch = find(g_channels, channel);
    if (!ch)
        return kErrorInvalidHandle;
    if (receiveSize < 1 || receiveSize > 0xFFFF || transmitSize < 1 || transmitSize > 0xFFFF)
        return kErrorInvalidArgument;
    std::lock_guard lock(ch->mutex);
    ch->receiveSize = receiveSize;
    ch->transmitSize = transmitSize;
    ch->initialized = true;
    ch->active = false;
    ch->received.clear();
    return kOk;
}

Vci3::Result Vci3::ChannelActivate(int32_t channel, int activate)
{
    const std::shared_ptr<Channel> ch = find(g_channels, channel);
    if (!ch)
        return kErrorInvalidHandle;
    std::lock_guard lock(ch->mutex);
    if (!ch->initialized)
        return kErrorNotReady;
    ch->active = activate != 0;
    ch->changed.notify_all();
    return kOk;
}

Vci3::Result Vci3::ChannelReadMessage(int32_t channel, int timeoutMs, Vci3Message* message)
{
    const std::shared_ptr<Channel> ch = find(g_channels, channel);
    if (!ch)
        return kErrorInvalidHandle;
    if (!message)
        return kErrorInvalidArgument;
    std::unique_lock lock(ch->mutex);
    if (!ch->initialized)
        return kErrorNotReady;
    ch->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                         [&] { return ch->closed || !ch->received.empty(); });
    if (ch->closed)
        return kErrorInvalidHandle;
    if (ch->received.empty())
        return kErrorTimeout;
    *message = ch->received.front();
    ch->received.pop_front();
    return kOk;
}

Vci3::Result Vci3::ChannelSendMessage(int32_t channel, int timeoutMs, const Vci3Message* message)
{
    const std::shared_ptr<Channel> ch = find(g_channels, channel);
    if (!ch)
        return kErrorInvalidHandle;
    if (!message || message->type != Vci3Message::kTypeData || message->length() > CanMessage::kMaxLength)
        return kErrorInvalidArgument;
    int capacity;
    {
        std::lock_guard lock(ch->mutex);
        if (!ch->active || ch->closed)
            return kErrorNotReady;
        capacity = ch->transmitSize;
    }
    const std::shared_ptr<Controller> c = controllerFor(ch->device, ch->chip);
    if (!c)
        return kErrorNotReady;
    CanMessage m;
    m.id = message->id;
    m.extended = (message->flags & Vci3Message::kExtended) != 0;
    m.remote = (message->flags & Vci3Message::kRemoteRequest) != 0;
    m.length = static_cast<uint8_t>(message->length());
    std::memcpy(m.data.data(), message->data, m.length);
    if (!CanChannel::isSendable(m))
        return kErrorInvalidArgument;

    std::lock_guard operation(c->operation);
    {
        std::lock_guard lock(c->mutex);
        if (!c->started)
            return kErrorNotReady;
    }
    c->bus.setTransmitCapacity(capacity);
    if (c->bus.send(m, timeoutMs))
        return kOk;
    return c->bus.isConnected() ? kErrorTimeout : kErrorNotReady;
}

Vci3::Result Vci3::ChannelClose(int32_t channel)
{
    std::shared_ptr<Channel> ch;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_channels.find(channel);
        if (it == g_channels.end())
            return kErrorInvalidHandle;
        ch = it->second;
        g_channels.erase(it);
    }
    closeChannel(*ch);
    return kOk;
}

uint64_t Vci3::ChannelOverruns(int32_t channel)
{
    const std::shared_ptr<Channel> ch = find(g_channels, channel);
    if (!ch)
        return 0;
    std::lock_guard lock(ch->mutex);
    return ch->overruns;
}

int Vci3::OpenDevices()
{
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_devices.size());
}

} // namespace nb
