#pragma once
#include "KivProtocolASCII.h"

#include <memory>

namespace nb {

class CGatewaySettings;
class CSerialPort;

// The gateway driver's protocol: the ASCII lines of the gateway over a serial port, with the
// time-outs and repetitions of its settings.
class CGatewayProtocol : public CKivProtocolASCII {
public:
    static constexpr int kConnectFailed = -10;
    static constexpr int kNotConnected = -12;

    explicit CGatewayProtocol(int bUseEcho);
    // With a port of the caller's (a port that watches its traffic).
    CGatewayProtocol(int bUseEcho, std::unique_ptr<CSerialPort> port);
    // Closes the port: the program may delete a connected driver.
    ~CGatewayProtocol() override;

    QString GetDescription() override;
    // Creates the settings on the driver configuration, publishes them for the request loop
    // and loads them.
    void AfterNew() override;
    void BeforeDelete() override;
    // Opens the port of the settings with their line settings: 0, or kConnectFailed.
    int Connect() override;
    // Closes the port: 0, or kNotConnected when it was not open.
    int Disconnect() override;
    // 0 port closed; 1 answers come and the device reports itself ready; 2 otherwise.
    int IsConnected() override;
    // The settings dialog, modal, owned by the active window; the settings in use are loaded
    // again when it ends with OK. -1 when the process shows no windows.
    int EditProperties() override;

    // Drops old input, waits WriteDelay and writes the line within TimeoutWrite; a request the
    // line cannot address fails with kNotAddressable, without touching the port.
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;
    // One answer line within TimeoutRead per character, up to ReadReply waits.
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    // The ASCII evaluation; after a failure it pauses TimeoutReadError before the next try.
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    // The status block's first word: bit 15 is the ready flag, the low three bits name the
    // device; a block of another device is read again.
    int OnValueReceived(const ProtocolRequest& request, int nID, int nWord) override;
    int IsAnswerExpired() override;

    // The settings made by AfterNew; null before it and after BeforeDelete.
    CGatewaySettings* GetSettings() const { return m_pSettings.get(); }
    CSerialPort& GetPort() { return *m_pPort; }

private:
    // The published settings, else the defaults (an object made only for its description).
    const CGatewaySettings& settings();

    std::unique_ptr<CSerialPort> m_pPort;
    std::unique_ptr<CGatewaySettings> m_pSettings;
    std::unique_ptr<CGatewaySettings> m_pDefaults;
};

} // namespace nb
