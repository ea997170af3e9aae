#pragma once
#include "KivProtocolASCII.h"

#include <atomic>
#include <memory>

namespace nb {

class CModemPort;
class CModemSettings;

// The modem driver's protocol: the gateway's ASCII lines over a dial-up modem. Connect runs the
// connect dialog, in which the user dials; every request line ends with a carriage return;
// Disconnect hangs up. A carrier that drops while the port is open is reported to the owner
// window (WM_CONNECTION_LOST) once, until the carrier returns or the port is closed.
//
// Threads: Connect and EditProperties show dialogs and answer -1 off the GUI thread (or without
// one) instead. IsConnected may be called from any thread; requests and Disconnect hold the
// protocol lock.
class CKivProtocolModem : public CKivProtocolASCII {
public:
    // Connect: no call set up (the dialog was cancelled or closed, or no dialog can show).
    static constexpr int kNoConnection = -1;
    static constexpr int kCloseFailed = -12;
    static constexpr unsigned WM_CONNECTION_LOST = 0x0400 + 0x203;
    // Allowed for writing the hang-up text.
    static constexpr int kDisconnectWriteTimeoutMs = 100;

    explicit CKivProtocolModem(int bUseEcho);
    // Closes the port: the program may delete a connected driver.
    ~CKivProtocolModem() override;

    QString GetDescription() override;
    // Creates the settings on the driver configuration, publishes them for the request loop
    // and loads them.
    void AfterNew() override;
    void BeforeDelete() override;
    // The connect dialog, modal, owned by the active window: 0 once a call stands (port open),
    // else the port is closed and the result is kNoConnection.
    int Connect() override;
    // Hangs up with the settings' text and closes the port: 0, kCloseFailed when closing failed.
    int Disconnect() override;
    // 0 no call (also while the connect dialog runs); 1 answers come and the device reports
    // itself ready; 2 otherwise. Reports a lost carrier.
    int IsConnected() override;
    int IsAnswerExpired() override;
    // The settings dialog; the settings in use are loaded again when it ends with OK. -1 when
    // no dialog can show.
    int EditProperties() override;

    // Drops old input and writes the line (and its carriage return) within TimeoutWrite; a
    // request the line cannot address fails with kNotAddressable, without touching the port.
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) override;
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    int OnValueReceived(const ProtocolRequest& request, int nID, int nWord) override;

    CModemSettings* GetSettings() const { return m_pSettings.get(); }
    CModemPort& GetPort() { return *m_pPort; }
    // The result of the last connect attempt; -1 while one runs.
    int GetLastConnectResult() const { return m_lastConnectResult.load(); }
    // Whether the current carrier loss was reported.
    bool IsLossReported() const { return m_lossReported.load(); }

private:
    // The published settings, else the defaults (an object made only for its description).
    const CModemSettings& settings();

    std::unique_ptr<CModemPort> m_pPort;
    std::unique_ptr<CModemSettings> m_pSettings;
    std::unique_ptr<CModemSettings> m_pDefaults;
    std::atomic<int> m_lastConnectResult{kNoConnection};
    std::atomic<bool> m_lossReported{false};
    // The connect dialog runs: the port may be open without a call.
    std::atomic<bool> m_connecting{false};
};

} // namespace nb
