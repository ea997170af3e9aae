#pragma once
#include "FrameProtocol.h"

#include <memory>

namespace nb {

class CDirectSettings;
class CSerialPort;

// The direct serial driver's protocol: the 8-byte frames straight to one device over a serial
// cable, a block answer of its own for block reads and 18-byte answers with two event frames.
class CDirectProtocol : public CFrameProtocol {
public:
    static constexpr int kConnectFailed = -10;
    static constexpr int kNotConnected = -12;
    static constexpr int kWrongCheck = -25;
    static constexpr int kEventAnswerSize = 18;
    // Block header (mark, device, id, count) and the two check bytes.
    static constexpr int kBlockHeaderSize = 6;
    static constexpr int kBlockOverhead = 8;
    static constexpr uint8_t kBlockMark = 0xFF;
    static constexpr uint8_t kEventAcknowledge = 0xEE;

    explicit CDirectProtocol(int bUseEcho);
    // With a port of the caller's (a port that watches its traffic).
    CDirectProtocol(int bUseEcho, std::unique_ptr<CSerialPort> port);
    // Closes the port (its reader thread stops) before the port goes.
    ~CDirectProtocol() override;

    QString GetDescription() override;
    void AfterNew() override;
    void BeforeDelete() override;
    // Opens the port of the settings with their line settings: 0, or kConnectFailed.
    int Connect() override;
    // Closes the port: 0, or kNotConnected when it was not open.
    int Disconnect() override;
    // 0 port closed; 1 answers come; 2 the answers stay away.
    int IsConnected() override;
    // The settings dialog, modal, owned by the active window; the settings in use are loaded
    // again when it ends with OK. -1 when the process shows no windows.
    int EditProperties() override;
    // One block request, tried once.
    int ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount) override;

    // A single read asks with value 0; a block read carries its count and device byte 0.
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                     int* pLength) override;
    // Drops old input, waits WriteDelay and writes the frame within TimeoutWrite.
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;
    // Reads the answer byte by byte: 8 bytes, 18 for an event answer, 8 + 2n for a block. A
    // block answer must fill the buffer exactly (the words asked for), else kReadFailed.
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    // The frame check; after a failure it pauses TimeoutReadError before the next try.
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    // Checks an 18-byte event answer and stores its two frames; done at the end answer.
    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, int* pDone) override;

    // Checks a block answer and copies its words into words; an answer with another number of
    // words than words.size() fails with kWrongCheck and leaves them untouched.
    virtual int EvaluateBlock(const ProtocolRequest& request, std::span<const uint8_t> answer,
                              std::span<uint16_t> words);

    CDirectSettings* GetSettings() const { return m_pSettings.get(); }
    CSerialPort& GetPort() { return *m_pPort; }

private:
    const CDirectSettings& settings();
    // One byte into answer[position] with the waits of the settings.
    int readByte(std::span<uint8_t> answer, size_t position, int& waits);

    std::unique_ptr<CSerialPort> m_pPort;
    std::unique_ptr<CDirectSettings> m_pSettings;
    std::unique_ptr<CDirectSettings> m_pDefaults;
};

} // namespace nb
