#pragma once
#include "CanBusProtocol.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace nb {

class CCan3Settings;

// The CAN driver on the VCI3 layer: a device with one controller and one channel, and a
// receiving thread of its own that reads the channel with a 100 ms time-out until Disconnect
// stops it (and waits for it).
class CCan3Protocol : public CCanBusProtocol {
public:
    static constexpr int kReadTimeoutMs = 100;
    static constexpr int kSendTimeoutMs = 3000;

    explicit CCan3Protocol(int bUseEcho);
    // Closes a device still open and ends the receiving thread.
    ~CCan3Protocol() override;

    // The fixed text "IXXAT VCI3 - CAN".
    QString GetDescription() override;
    // One message with WriteCanID: kErrorSendTimeout when the layer had no room within 3 s,
    // kErrorSend for any other failure and for a frame longer than 8 bytes.
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;

    CCan3Settings* GetCan3Settings() const;
    int32_t GetDeviceHandle() const { return m_device.load(); }

protected:
    std::unique_ptr<CCanBusSettings> CreateSettings(CConfig* config) override;
    bool IsOpen() const override { return m_device.load() > 0; }
    int OpenBoard() override;
    int CloseBoard() override;

private:
    void ReceiveLoop(int32_t channel);
    int FailOpen(int code);
    void StopReceiving();

    std::atomic<int32_t> m_device{-1};
    int32_t m_controller = -1;
    std::atomic<int32_t> m_channel{-1};
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_extended{false};
    std::thread m_receiver;
};

} // namespace nb
