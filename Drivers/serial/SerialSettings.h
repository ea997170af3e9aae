#pragma once
#include "DriverSettings.h"
#include "SerialTypes.h"

namespace nb {

// The settings every serial driver shares: the port number, kept under the driver's registry
// key (value "Port"), and the line settings and write delay of the plant file's [RS232]
// section, which the external tools read too. The answer time-out is here as well; its key is
// the driver's ("TimeoutRead"), so the driver reads and writes it.
class CSerialSettings : public CDriverSettings {
    NB_DECLARE_DYNAMIC(CSerialSettings)
public:
    static inline const QString kLineSection = QStringLiteral("RS232");
    static constexpr int kDefaultPort = 1;
    static constexpr int kDefaultBaud = 9600;
    static constexpr int kDefaultParity = NOPARITY;
    static constexpr int kDefaultDataBits = 8;
    static constexpr int kDefaultStopBits = ONESTOPBIT;
    static constexpr int kDefaultTimeoutRead = 1000;
    static constexpr int kDefaultWriteDelay = 0;

    explicit CSerialSettings(CConfig* config);

    // The base's values, then "Port" from the registry and Baud, Parity, DataBits, StopBits
    // and WriteDelay from [RS232], each with its current value as default.
    void Load() override;
    // The base's values, then the same keys. Without a plant file the [RS232] keys have nowhere
    // to go and are left out; false when a write failed.
    bool Save() override;

    int GetPort() const { return m_nPort; }
    int GetBaud() const { return m_nBaud; }
    int GetParity() const { return m_nParity; }
    int GetDataBits() const { return m_nDataBits; }
    int GetStopBits() const { return m_nStopBits; }
    // Milliseconds to wait for each answer character.
    int GetTimeoutRead() const { return m_nTimeoutRead; }
    // Milliseconds between dropping old input and sending a request.
    int GetWriteDelay() const { return m_nWriteDelay; }
    SerialLineSettings GetLineSettings() const;

    void SetPort(int port) { m_nPort = port; }
    void SetBaud(int baud) { m_nBaud = baud; }
    void SetParity(int parity) { m_nParity = parity; }
    void SetDataBits(int bits) { m_nDataBits = bits; }
    void SetStopBits(int stopBits) { m_nStopBits = stopBits; }
    void SetTimeoutRead(int milliseconds) { m_nTimeoutRead = milliseconds; }
    void SetWriteDelay(int milliseconds) { m_nWriteDelay = milliseconds; }

private:
    int m_nPort = kDefaultPort;
    int m_nBaud = kDefaultBaud;
    int m_nParity = kDefaultParity;
    int m_nDataBits = kDefaultDataBits;
    int m_nStopBits = kDefaultStopBits;
    int m_nTimeoutRead = kDefaultTimeoutRead;
    int m_nWriteDelay = kDefaultWriteDelay;
};

} // namespace nb
