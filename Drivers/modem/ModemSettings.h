#pragma once
#include "KivSettings.h"

#include <QString>

namespace nb {

// The modem driver's settings: section "Modem" of the plant file (the serial settings'
// repetitions and time-outs with the modem's defaults, ExtStandardProtocol, and the dialogue
// with the modem: its command texts, the phone number and the time-outs of initialising and
// dialling), the serial settings, and the plant's first status word id ([Config]
// VisValuesStartID, read only).
class CModemSettings : public CKivSettings {
    NB_DECLARE_DYNAMIC(CModemSettings)
public:
    static inline const QString kSection = QStringLiteral("Modem");
    static constexpr int kDefaultWriteReply = 10;
    static constexpr int kDefaultTimeoutRead = 700;
    static constexpr int kDefaultReadReply = 10;
    static constexpr int kDefaultTimeoutReadNoAnswer = 500;
    static constexpr int kDefaultTimeoutReadError = 1000;
    static constexpr int kDefaultTimeoutWrite = 500;
    static inline const QString kDefaultInit = QStringLiteral("ATH");
    static inline const QString kDefaultConnect = QStringLiteral("P");
    static inline const QString kDefaultDisconnect = QStringLiteral("+++~~~~ATH^M");
    static constexpr int kDefaultEditPhoneNumber = 1;
    static constexpr int kDefaultTimeoutInit = 40000;
    static constexpr int kDefaultTimeoutDial = 40000;
    static inline const QString kDefaultConnected = QStringLiteral("CONNECT");

    explicit CModemSettings(CConfig* config);

    // Sent to initialise the modem; its echo and "OK" are expected back.
    QString GetInit() const { return m_sInit; }
    // The dial command, followed directly by the phone number.
    QString GetConnect() const { return m_sConnect; }
    // The hang-up text, sent as it stands.
    QString GetDisconnect() const { return m_sDisconnect; }
    QString GetPhoneNumber() const { return m_sPhoneNumber; }
    int GetEditPhoneNumber() const { return m_nEditPhoneNumber; }
    // Milliseconds to wait for each line of the modem's answer to the initialisation.
    int GetTimeoutInit() const { return m_nTimeoutInit; }
    // Milliseconds to wait for each line of the modem's answer to the dial command.
    int GetTimeoutDial() const { return m_nTimeoutDial; }
    // The text of the modem's answer that marks a call that stands.
    QString GetConnected() const { return m_sConnected; }

    void SetInit(const QString& text) { m_sInit = text; }
    void SetConnect(const QString& text) { m_sConnect = text; }
    void SetDisconnect(const QString& text) { m_sDisconnect = text; }
    void SetPhoneNumber(const QString& number) { m_sPhoneNumber = number; }
    void SetEditPhoneNumber(int flag) { m_nEditPhoneNumber = flag; }
    void SetTimeoutInit(int milliseconds) { m_nTimeoutInit = milliseconds; }
    void SetTimeoutDial(int milliseconds) { m_nTimeoutDial = milliseconds; }
    void SetConnected(const QString& text) { m_sConnected = text; }

protected:
    // Then the modem's keys that Save writes.
    void AppendPlantValues(QVariantList& values) const override;
    void LoadOwn(CConfig& config) override;
    bool SaveOwn(CConfig& config) override;

private:
    QString m_sInit = kDefaultInit;
    QString m_sConnect = kDefaultConnect;
    QString m_sDisconnect = kDefaultDisconnect;
    QString m_sPhoneNumber;
    int m_nEditPhoneNumber = kDefaultEditPhoneNumber;
    int m_nTimeoutInit = kDefaultTimeoutInit;
    int m_nTimeoutDial = kDefaultTimeoutDial;
    QString m_sConnected = kDefaultConnected;
};

} // namespace nb
