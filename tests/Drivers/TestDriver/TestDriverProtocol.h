#pragma once
#include "FrameProtocol.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <utility>

namespace nb::test {

class CTestDriverSettings;

// A frame-protocol driver whose devices live in memory: a write stores the word and is echoed,
// a read answers the stored word (a word never written reads as device x 1000 + id, in 16
// bits). Failing, slow and wrong answers are switched on through its settings.
class CTestDriverProtocol : public CFrameProtocol {
public:
    explicit CTestDriverProtocol(int bUseEcho);
    ~CTestDriverProtocol() override;

    QString GetDescription() override;
    void AfterNew() override;
    void BeforeDelete() override;
    // Reads the settings again, then answers ConnectResult.
    int Connect() override;
    int Disconnect() override;
    int IsConnected() override;
    int EditProperties() override;

    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, int* pDone) override;
    void PrepareEventBuffers(int nCount) override;
    int OnValueReceived(const ProtocolRequest& request, int nID, int nWord) override;

    // Requests sent by every object of this library since it was loaded.
    static int RequestCount();

private:
    uint16_t word(int device, int id) const;
    static void finishFrame(std::span<uint8_t> frame);

    std::unique_ptr<CTestDriverSettings> m_pSettings;
    std::atomic<int> m_bConnected{0};
    std::map<std::pair<int, int>, uint16_t> m_words;
    std::array<uint8_t, kFrameSize> m_sent{};
    int m_lastAnsweringDevice = 0;
};

} // namespace nb::test
