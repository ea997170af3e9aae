#include "CanDeviceSimulator.h"

#include <algorithm>

namespace nb {

struct CanDeviceSimulator::Device {
    int number = 0;
    uint32_t canId = 0;
    std::map<uint16_t, uint16_t> words;
    std::map<uint16_t, uint16_t> writeOverrides;
    std::vector<uint16_t> status;
    std::map<int, std::array<char, 4>> textPieces;
    std::vector<EventEntry> events;
    uint16_t eventMemoryId = kDefaultEventMemoryId;
    int eventSlots = 0;
    Fault fault = Fault::None;
    int faultCount = 0;
};

namespace {

uint8_t textCheck(const std::array<uint8_t, 8>& f, int device)
{
    uint8_t x = 0;
    for (int i = 2; i < 8; ++i)
        x ^= f[static_cast<size_t>(i)];
    return static_cast<uint8_t>((((x >> 4) ^ (x & 0x0F)) << 4) | ((device - 1) & 0x0F));
}

void setChecks(std::array<uint8_t, 8>& f)
{
    f[6] = f[0] ^ f[2] ^ f[4];
    f[7] = f[1] ^ f[3] ^ f[5];
}

std::array<uint8_t, 8> eventFrame(int sequence, uint8_t code, std::array<uint8_t, 6> data)
{
    std::array<uint8_t, 8> f{};
    f[0] = static_cast<uint8_t>(sequence);
    f[1] = code;
    std::copy(data.begin(), data.end(), f.begin() + 2);
    return f;
}

uint8_t hi(uint32_t v)
{
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}

uint8_t lo(uint32_t v)
{
    return static_cast<uint8_t>(v & 0xFF);
}

} // namespace

CanDeviceSimulator::CanDeviceSimulator(uint32_t requestId) : m_requestId(requestId)
{
    m_channel.setTransmitCapacity(4096);
}

CanDeviceSimulator::~CanDeviceSimulator()
{
    stop();
}

bool CanDeviceSimulator::start(const CanBusAddress& bus, QString* error)
{
    if (!m_channel.open(bus, [this](std::span<const CanMessage> frames) { onFrames(frames); })) {
        if (error)
            *error = m_channel.errorString();
        return false;
    }
    return true;
}

void CanDeviceSimulator::stop()
{
    setBroadcastInterval(0);
    setEventStream(false);
    m_channel.close();
}

void CanDeviceSimulator::addDevice(int number, uint32_t canId, int statusCount)
{
    std::lock_guard lock(m_mutex);
    auto d = std::make_unique<Device>();
    d->number = number;
    d->canId = canId;
    d->status.assign(static_cast<size_t>(std::max(statusCount, 0)), 0);
    m_devices.push_back(std::move(d));
}

CanDeviceSimulator::Device* CanDeviceSimulator::findDevice(int number)
{
    for (auto& d : m_devices) {
        if (d->number == number)
            return d.get();
    }
    return nullptr;
}

const CanDeviceSimulator::Device* CanDeviceSimulator::findDevice(int number) const
{
    for (const auto& d : m_devices) {
        if (d->number == number)
            return d.get();
    }
    return nullptr;
}

void CanDeviceSimulator::setWord(int device, uint16_t id, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->words[id] = value;
}

std::optional<uint16_t> CanDeviceSimulator::word(int device, uint16_t id) const
{
    std::lock_guard lock(m_mutex);
    const Device* d = findDevice(device);
    if (!d)
        return std::nullopt;
    const auto it = d->words.find(id);
    if (it == d->words.end())
        return std::nullopt;
    return it->second;
}

void CanDeviceSimulator::setStatusWord(int device, int index, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    Device* d = findDevice(device);
    if (d && index >= 0 && static_cast<size_t>(index) < d->status.size())
        d->status[static_cast<size_t>(index)] = value;
}

void CanDeviceSimulator::setWriteOverride(int device, uint16_t id, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->writeOverrides[id] = value;
}

QByteArray CanDeviceSimulator::languageText(int device, int number, int pieces) const
{
    std::lock_guard lock(m_mutex);
    QByteArray text;
    const Device* d = findDevice(device);
    for (int i = 0; i < pieces; ++i) {
        if (d) {
            const auto it = d->textPieces.find(number * 4 + i);
            if (it != d->textPieces.end()) {
                text.append(it->second.data(), 4);
                continue;
            }
        }
        text.append("    ");
    }
    return text;
}

void CanDeviceSimulator::addEvent(int device, const EventEntry& entry)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->events.push_back(entry);
}

void CanDeviceSimulator::clearEvents(int device)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->events.clear();
}

void CanDeviceSimulator::setEventMemoryId(int device, uint16_t id)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->eventMemoryId = id;
}

void CanDeviceSimulator::setEventSlots(int device, int count)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device))
        d->eventSlots = std::max(count, 0);
}

void CanDeviceSimulator::setEventEndFrame(bool send)
{
    std::lock_guard lock(m_mutex);
    m_eventEndFrame = send;
}

void CanDeviceSimulator::setEventsReversed(bool reversed)
{
    std::lock_guard lock(m_mutex);
    m_eventsReversed = reversed;
}

void CanDeviceSimulator::setEventOmitted(int sequence)
{
    std::lock_guard lock(m_mutex);
    m_eventOmitted = sequence;
}

void CanDeviceSimulator::setEventStream(bool endless)
{
    {
        std::lock_guard lock(m_mutex);
        m_eventStream = endless;
    }
    if (!endless)
        stopStream();
}

void CanDeviceSimulator::stopStream()
{
    // Not under m_mutex: the streaming thread takes it for every frame.
    if (m_streamer.joinable()) {
        m_stopStreaming.set();
        m_streamer.join();
    }
    m_stopStreaming.reset();
}

void CanDeviceSimulator::startStreamLocked(int device)
{
    if (m_streamer.joinable())
        return;
    m_streamer = std::thread([this, device] {
        size_t next = 0;
        // One frame a millisecond: never a pause the driver could take for the end of the transfer.
        while (!m_stopStreaming.wait(1)) {
            std::lock_guard lock(m_mutex);
            const Device* d = findDevice(device);
            if (!d)
                continue;
            const auto frames = eventFrames(d->events);
            if (frames.empty())
                continue;
            sendFrame(d->canId, frames[next++ % frames.size()]);
            ++m_streamed;
        }
    });
}

void CanDeviceSimulator::setFault(int device, Fault fault, int count)
{
    std::lock_guard lock(m_mutex);
    if (Device* d = findDevice(device)) {
        d->fault = fault;
        d->faultCount = count;
    }
}

std::vector<CanDeviceSimulator::Request> CanDeviceSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CanDeviceSimulator::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

int CanDeviceSimulator::ignoredFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_ignored;
}

std::vector<std::array<uint8_t, 8>> CanDeviceSimulator::eventFrames(const std::vector<EventEntry>& events)
{
    // Each event takes one sequence number (two frames), a turn-off event two; the frame class
    // pairs and sorts them again.
    std::vector<std::array<uint8_t, 8>> frames;
    int sequence = 1;
    for (const EventEntry& e : events) {
        const auto& t = e.time;
        switch (e.kind) {
        case EventEntry::Normal:
            frames.push_back(eventFrame(sequence, 0xF0, {'A', e.number, t[0], t[1], t[2], t[3]}));
            frames.push_back(eventFrame(sequence, 0xF1, {t[4], t[5], 0, 0, 0, 0}));
            break;
        case EventEntry::Duration: {
            const uint32_t w1 = e.duration / 10000;
            const uint32_t w2 = e.duration % 10000;
            frames.push_back(eventFrame(sequence, 0xF4, {'B', e.number, hi(w1), lo(w1), hi(w2), lo(w2)}));
            frames.push_back(eventFrame(sequence, 0xF5, {0, 0, 0, 0, 0, 0}));
            break;
        }
        case EventEntry::Maximum:
            frames.push_back(eventFrame(sequence, 0xF6, {'C', e.number, t[0], t[1], t[2], t[3]}));
            frames.push_back(eventFrame(sequence, 0xF7, {t[4], t[5], hi(e.maximum), lo(e.maximum), 0, 0}));
            break;
        case EventEntry::TurnOff: {
            const auto& v = e.values;
            frames.push_back(eventFrame(sequence, 0xF2, {'E', 0, hi(v[2]), lo(v[2]), hi(v[3]), lo(v[3])}));
            frames.push_back(eventFrame(sequence, 0xF3, {hi(v[4]), lo(v[4]), hi(v[5]), lo(v[5]), hi(v[6]), lo(v[6])}));
            ++sequence;
            frames.push_back(eventFrame(sequence, 0xF2, {'E', e.number, t[0], t[1], t[2], t[3]}));
            frames.push_back(eventFrame(sequence, 0xF3, {t[4], t[5], hi(v[0]), lo(v[0]), hi(v[1]), lo(v[1])}));
            break;
        }
        case EventEntry::Empty:
            // A first frame without a type letter: the pair fills its slot and makes no event.
            frames.push_back(eventFrame(sequence, 0xF0, {0, 0, 0, 0, 0, 0}));
            frames.push_back(eventFrame(sequence, 0xF1, {0, 0, 0, 0, 0, 0}));
            break;
        }
        ++sequence;
    }
    return frames;
}

void CanDeviceSimulator::onFrames(std::span<const CanMessage> frames)
{
    std::lock_guard lock(m_mutex);
    for (const CanMessage& m : frames)
        handle(m);
}

void CanDeviceSimulator::handle(const CanMessage& m)
{
    if (m.remote || m.id != m_requestId || m.length != 8) {
        ++m_ignored;
        return;
    }
    std::array<uint8_t, 8> f;
    std::copy_n(m.data.begin(), 8, f.begin());
    const uint8_t command = f[0];
    const uint16_t id = static_cast<uint16_t>((f[2] << 8) | f[3]);
    const uint16_t value = static_cast<uint16_t>((f[4] << 8) | f[5]);

    int device;
    if (command == 0xBB) {
        device = (f[1] & 0x0F) + 1;
        if (textCheck(f, device) != f[1]) {
            ++m_ignored;
            return;
        }
    } else if (command == 0xFF || command == 0xEE) {
        device = f[1];
        if (f[6] != (f[0] ^ f[2] ^ f[4]) || f[7] != (f[1] ^ f[3] ^ f[5])) {
            ++m_ignored;
            return;
        }
    } else {
        ++m_ignored;
        return;
    }
    m_requests.push_back({command, device, id, value});
    Device* d = findDevice(device);
    if (!d)
        return;

    std::array<uint8_t, 8> reply = f;
    if (command == 0xFF) {
        const auto it = d->words.find(id);
        const uint16_t word = it == d->words.end() ? 0 : it->second;
        reply[4] = hi(word);
        reply[5] = lo(word);
        setChecks(reply);
        answer(*d, reply);
    } else if (command == 0xEE) {
        if (id == d->eventMemoryId && value == 1) {
            answer(*d, reply);
            if (m_eventStream)
                startStreamLocked(d->number);
            else
                sendEvents(*d);
            return;
        }
        if (id == d->eventMemoryId && value == 2) {
            d->events.clear();
            answer(*d, reply);
            return;
        }
        const auto override = d->writeOverrides.find(id);
        const uint16_t stored = override == d->writeOverrides.end() ? value : override->second;
        d->words[id] = stored;
        reply[4] = hi(stored);
        reply[5] = lo(stored);
        setChecks(reply);
        answer(*d, reply);
    } else {
        std::array<char, 4> piece;
        std::copy_n(f.begin() + 4, 4, piece.begin());
        d->textPieces[id] = piece;
        answer(*d, reply);
    }
}

void CanDeviceSimulator::answer(Device& d, const std::array<uint8_t, 8>& frame)
{
    Fault fault = Fault::None;
    if (d.faultCount != 0 && d.fault != Fault::None) {
        fault = d.fault;
        if (d.faultCount > 0 && --d.faultCount == 0)
            d.fault = Fault::None;
    }
    std::array<uint8_t, 8> f = frame;
    switch (fault) {
    case Fault::Silent: return;
    case Fault::WrongCheck: f[7] ^= 0x5A; break;
    case Fault::WrongId: f[3] ^= 0x01; break;
    case Fault::ShortFrame: sendFrame(d.canId, f, 7); return;
    case Fault::OutOfRangeId: sendFrame(831, f); return;
    case Fault::None: break;
    }
    sendFrame(d.canId, f);
}

void CanDeviceSimulator::sendEvents(Device& d)
{
    std::vector<EventEntry> events = d.events;
    int used = 0;
    for (const EventEntry& e : events)
        used += e.kind == EventEntry::TurnOff ? 2 : 1;
    for (; used < d.eventSlots; ++used) {
        EventEntry empty;
        empty.kind = EventEntry::Empty;
        events.push_back(empty);
    }
    std::vector<std::array<uint8_t, 8>> frames = eventFrames(events);
    if (m_eventsReversed) {
        // Pairs (and a turn-off event's two pairs) in reverse order of their sequence numbers.
        std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a[0] > b[0]; });
    }
    for (const auto& f : frames) {
        if (m_eventOmitted != 0 && f[0] == m_eventOmitted)
            continue;
        sendFrame(d.canId, f);
    }
    if (m_eventEndFrame)
        sendFrame(d.canId, eventFrame(0, 0xF0, {0, 0, 0, 0, 0, 0}));
}

void CanDeviceSimulator::sendFrame(uint32_t id, const std::array<uint8_t, 8>& data, int length)
{
    CanMessage m;
    m.id = id;
    m.length = static_cast<uint8_t>(length);
    std::copy(data.begin(), data.end(), m.data.begin());
    m_channel.send(m);
}

void CanDeviceSimulator::broadcastLocked(const Device& d)
{
    const size_t blocks = (d.status.size() + 2) / 3;
    for (size_t b = 0; b < blocks && b < 256; ++b) {
        std::array<uint8_t, 8> f{};
        f[0] = 0xDD;
        f[1] = static_cast<uint8_t>(b);
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = 3 * b + k;
            const uint16_t w = i < d.status.size() ? d.status[i] : 0;
            f[2 + 2 * k] = hi(w);
            f[3 + 2 * k] = lo(w);
        }
        sendFrame(d.canId, f);
    }
}

void CanDeviceSimulator::broadcastStatus(int device)
{
    std::lock_guard lock(m_mutex);
    if (const Device* d = findDevice(device))
        broadcastLocked(*d);
}

void CanDeviceSimulator::broadcastAll()
{
    std::lock_guard lock(m_mutex);
    for (const auto& d : m_devices)
        broadcastLocked(*d);
}

void CanDeviceSimulator::setBroadcastInterval(int intervalMs, bool animate)
{
    if (m_broadcaster.joinable()) {
        m_stopBroadcast.set();
        m_broadcaster.join();
    }
    m_stopBroadcast.reset();
    if (intervalMs <= 0)
        return;
    m_broadcaster = std::thread([this, intervalMs, animate] {
        while (!m_stopBroadcast.wait(intervalMs)) {
            std::lock_guard lock(m_mutex);
            for (const auto& d : m_devices) {
                if (animate && !d->status.empty())
                    ++d->status[0];
                broadcastLocked(*d);
            }
        }
    });
}

} // namespace nb
