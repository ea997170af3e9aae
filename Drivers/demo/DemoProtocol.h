#pragma once
#include "FrameProtocol.h"

#include <array>
#include <atomic>
#include <memory>

namespace nb {

class CDemoSettings;

// The demonstration driver's protocol: the frames of the frame protocol, sent nowhere. A write
// is answered with its own frame, so it succeeds and passes the echo check; reads, block reads,
// text pieces and event reads succeed at once and deliver nothing, so the caller's buffers
// keep what they held. No transport, no threads, no time-outs.
class CDemoProtocol : public CFrameProtocol {
public:
    // Always with echo check, whatever the factory was asked for.
    CDemoProtocol();
    ~CDemoProtocol() override;

    QString GetDescription() override;
    // Creates the settings on the driver configuration, publishes them for the request loop
    // and loads them.
    void AfterNew() override;
    void BeforeDelete() override;
    int Connect() override;
    int Disconnect() override;
    int IsConnected() override;
    // The settings dialog, modal, owned by the active window; -1 when the process shows no
    // windows.
    int EditProperties() override;

    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength) override;
    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, int* pDone) override;
    int CopyEvents(const ProtocolRequest& request, EventRecordTable* pTable, int nCount) override;
    void PrepareEventBuffers(int nCount) override;

    // The settings made by AfterNew; null before it and after BeforeDelete.
    CDemoSettings* GetSettings() const { return m_pSettings.get(); }

private:
    static constexpr size_t kMessageCapacity = 100;

    std::atomic<int> m_bConnected{0};
    // A copy of the last message sent, which a write's answer echoes.
    std::array<uint8_t, kMessageCapacity> m_lastMessage{};
    size_t m_lastMessageLength = 0;
    std::unique_ptr<CDemoSettings> m_pSettings;
};

} // namespace nb
