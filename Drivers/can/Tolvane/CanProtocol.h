#pragma once
#include "CanBusProtocol.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nb {

class CCanSettings;
struct Vci2ReceiveObject;

// The CAN driver on the VCI2 layer: a board with a transmit queue and a receive queue for the
// identifiers 800 to 831; frames arrive through the layer's receive function, in batches.
class CCanProtocol : public CCanBusProtocol {
public:
    static constexpr int kObjectCount = 10;

    explicit CCanProtocol(int bUseEcho);
    // Closes a board still open: nothing may call into a deleted object.
    ~CCanProtocol() override;

    // String 16064.
    QString GetDescription() override;
    // Sends the request with WriteCanID, trying until the layer accepts it or TimeoutRead has
    // passed (kErrorSend then).
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;

    CCanSettings* GetCanSettings() const;
    int GetBoardHandle() const { return m_board.load(); }

protected:
    std::unique_ptr<CCanBusSettings> CreateSettings(CConfig* config) override;
    bool IsOpen() const override { return m_board >= 0; }
    int OpenBoard() override;
    int CloseBoard() override;

private:
    // The layer's receive function: finds the object by its receive queue.
    static void ReceiveFrames(uint16_t queue, uint16_t count, const Vci2ReceiveObject* objects);
    static void BoardMessage(const char* text);
    void OnReceive(uint16_t count, const Vci2ReceiveObject* objects);
    int FailOpen(int code);

    std::atomic<int> m_board{-1};
    std::atomic<uint16_t> m_transmitQueue{0};
    uint16_t m_receiveQueue = 0;
    std::array<uint16_t, kObjectCount> m_objects{};
};

} // namespace nb
