#pragma once
#include "CanBusAddress.h"
#include "CanChannel.h"
#include "Event.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nb {

// Devices on a CAN bus as the CAN drivers see them: each answers the 8-byte request frames sent
// with the request identifier (reads, writes, language-text pieces, event-memory reads and
// resets) with its own identifier, and broadcasts its status words (0xDD frames) on request or
// at an interval. Faults can be switched on to watch a driver deal with them.
class CanDeviceSimulator {
public:
    static constexpr uint32_t kDefaultRequestId = 831;
    static constexpr int kDefaultStatusCount = 69;
    static constexpr uint16_t kDefaultEventMemoryId = 2000;

    // One entry of a device's event memory.
    struct EventEntry {
        // Empty: a slot of the memory that holds no event (a pair without a type letter).
        enum Kind { Normal, Duration, Maximum, TurnOff, Empty };
        Kind kind = Normal;
        uint8_t number = 0;
        // Two-digit year, month, day, hour, minute, second.
        std::array<uint8_t, 6> time{};
        uint32_t duration = 0;            // Duration: sent as duration / 10000 and duration % 10000
        uint16_t maximum = 0;             // Maximum
        std::array<uint16_t, 7> values{}; // TurnOff
    };

    // What an answer goes wrong with, for the next answers of a device.
    enum class Fault {
        None,
        Silent,       // no answer at all
        WrongCheck,   // check bytes spoilt
        WrongId,      // answer for another id
        ShortFrame,   // only 7 bytes
        OutOfRangeId, // sent with identifier 831 instead of the device's own
    };

    // A request as the devices received it.
    struct Request {
        uint8_t command = 0;
        int device = 0;
        uint16_t id = 0;
        uint16_t value = 0;
    };

    explicit CanDeviceSimulator(uint32_t requestId = kDefaultRequestId);
    ~CanDeviceSimulator();
    CanDeviceSimulator(const CanDeviceSimulator&) = delete;
    CanDeviceSimulator& operator=(const CanDeviceSimulator&) = delete;

    bool start(const CanBusAddress& bus, QString* error = nullptr);
    void stop();

    // A device with its number (1 to 255) and CAN identifier.
    void addDevice(int number, uint32_t canId, int statusCount = kDefaultStatusCount);
    void setWord(int device, uint16_t id, uint16_t value);
    std::optional<uint16_t> word(int device, uint16_t id) const;
    void setStatusWord(int device, int index, uint16_t value);
    // A write of this id is stored (and echoed) as the given value instead.
    void setWriteOverride(int device, uint16_t id, uint16_t value);
    // The four-character pieces received for a language text, joined (missing pieces blank).
    QByteArray languageText(int device, int number, int pieces = 4) const;

    void addEvent(int device, const EventEntry& entry);
    void clearEvents(int device);
    void setEventMemoryId(int device, uint16_t id);
    // The slots of the device's memory (sequence numbers; a turn-off event takes two): a read
    // sends the events, then empty slots up to this count. 0: the events only.
    void setEventSlots(int device, int count);
    // Whether a transfer ends with the end frame; the pairs in reverse order; one sequence
    // number left out.
    void setEventEndFrame(bool send);
    void setEventsReversed(bool reversed);
    void setEventOmitted(int sequence);
    // A device that never ends its transfer: an event read is answered with its event frames
    // over and over, without the end frame, until switched off (or stop()).
    void setEventStream(bool endless);
    // Event frames sent by the endless transfer so far.
    uint64_t streamedFrames() const { return m_streamed.load(); }
    // The frames that an event read sends (without the end frame), in order.
    static std::vector<std::array<uint8_t, 8>> eventFrames(const std::vector<EventEntry>& events);

    // The next count answers of the device go wrong this way (count < 0: until changed).
    void setFault(int device, Fault fault, int count = -1);

    // Sends the device's status words now (frames of three words, block index first).
    void broadcastStatus(int device);
    void broadcastAll();
    // Broadcasts every device's status every intervalMs (0 stops); with animate, status word 0
    // of each device counts up with every round.
    void setBroadcastInterval(int intervalMs, bool animate = false);

    std::vector<Request> requests() const;
    void clearRequests();
    // Frames received that were not requests (wrong identifier, length or check bytes).
    int ignoredFrames() const;

private:
    struct Device;

    void onFrames(std::span<const CanMessage> frames);
    void handle(const CanMessage& m);
    void answer(Device& d, const std::array<uint8_t, 8>& frame);
    void sendFrame(uint32_t id, const std::array<uint8_t, 8>& data, int length = 8);
    void sendEvents(Device& d);
    Device* findDevice(int number);
    const Device* findDevice(int number) const;
    void broadcastLocked(const Device& d);
    void startStreamLocked(int device);
    void stopStream();

    const uint32_t m_requestId;
    CanChannel m_channel;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<Request> m_requests;
    int m_ignored = 0;
    bool m_eventEndFrame = true;
    bool m_eventsReversed = false;
    int m_eventOmitted = 0;

    std::thread m_broadcaster;
    Event m_stopBroadcast{true, false};

    bool m_eventStream = false;
    std::thread m_streamer;
    Event m_stopStreaming{true, false};
    std::atomic<uint64_t> m_streamed{0};
};

} // namespace nb
