#pragma once
#include "DriverSettings.h"
#include "SerialTypes.h"

namespace nb {

// The settings every serial driver shares: the port number, kept under the driver's registry
// key (value "Port"); the line settings and write delay of the plant file's [RS232] section,
// which the external tools read too; and the repetitions and time-outs of a request, keys of the
// driver's own section (WriteReply, TimeoutRead, ReadReply, TimeoutReadNoAnswer,
// TimeoutReadError, TimeoutWrite). Each driver sets its own defaults for the latter.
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
    static constexpr int kDefaultReadReply = 0;
    static constexpr int kDefaultTimeoutReadNoAnswer = 0;
    static constexpr int kDefaultTimeoutReadError = 0;
    static constexpr int kDefaultTimeoutWrite = 0;

    explicit CSerialSettings(CConfig* config);

    // The base's values, then "Port" from the registry, Baud, Parity, DataBits, StopBits and
    // WriteDelay from [RS232], and the request's repetitions and time-outs from the driver's
    // section, each with its current value as default.
    void Load() override;
    // The base's values, then the same keys, in that order; false when a write failed. Without a
    // plant file only the port is kept, and a plant value changed since it was last loaded or
    // saved makes the answer false: it was not stored.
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
    // Times a request is repeated (the retry count of the request loop).
    int GetWriteReply() const { return GetRetryCount(); }
    // Waits of TimeoutRead one answer may use (the drivers take at least one).
    int GetReadReply() const { return m_nReadReply; }
    // Milliseconds to pause before waiting again for a character that did not come.
    int GetTimeoutReadNoAnswer() const { return m_nTimeoutReadNoAnswer; }
    // Milliseconds to pause after an answer that failed its checks.
    int GetTimeoutReadError() const { return m_nTimeoutReadError; }
    // Milliseconds allowed for writing a request.
    int GetTimeoutWrite() const { return m_nTimeoutWrite; }
    SerialLineSettings GetLineSettings() const;

    void SetPort(int port) { m_nPort = port; }
    void SetBaud(int baud) { m_nBaud = baud; }
    void SetParity(int parity) { m_nParity = parity; }
    void SetDataBits(int bits) { m_nDataBits = bits; }
    void SetStopBits(int stopBits) { m_nStopBits = stopBits; }
    void SetTimeoutRead(int milliseconds) { m_nTimeoutRead = milliseconds; }
    void SetWriteDelay(int milliseconds) { m_nWriteDelay = milliseconds; }
    void SetWriteReply(int count) { SetRetryCount(count); }
    void SetReadReply(int count) { m_nReadReply = count; }
    void SetTimeoutReadNoAnswer(int milliseconds) { m_nTimeoutReadNoAnswer = milliseconds; }
    void SetTimeoutReadError(int milliseconds) { m_nTimeoutReadError = milliseconds; }
    void SetTimeoutWrite(int milliseconds) { m_nTimeoutWrite = milliseconds; }

protected:
    // The base's values, then the [RS232] keys and the request's repetitions and time-outs.
    void AppendPlantValues(QVariantList& values) const override;

private:
    struct SectionKey;
    static const SectionKey kSectionKeys[];

    int m_nPort = kDefaultPort;
    int m_nBaud = kDefaultBaud;
    int m_nParity = kDefaultParity;
    int m_nDataBits = kDefaultDataBits;
    int m_nStopBits = kDefaultStopBits;
    int m_nTimeoutRead = kDefaultTimeoutRead;
    int m_nWriteDelay = kDefaultWriteDelay;
    int m_nReadReply = kDefaultReadReply;
    int m_nTimeoutReadNoAnswer = kDefaultTimeoutReadNoAnswer;
    int m_nTimeoutReadError = kDefaultTimeoutReadError;
    int m_nTimeoutWrite = kDefaultTimeoutWrite;
};

} // namespace nb
