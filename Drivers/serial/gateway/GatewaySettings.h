#pragma once
#include "SerialSettings.h"

namespace nb {

// The gateway driver's settings: section "HB7" of the plant file (time-outs and repetitions of
// a request), the serial settings, and the plant's first status word id ([Config]
// VisValuesStartID, read only).
class CGatewaySettings : public CSerialSettings {
    NB_DECLARE_DYNAMIC(CGatewaySettings)
public:
    static inline const QString kSection = QStringLiteral("HB7");
    static constexpr int kDefaultWriteReply = 0;
    static constexpr int kDefaultTimeoutRead = 2500;
    static constexpr int kDefaultReadReply = 0;
    static constexpr int kDefaultTimeoutReadNoAnswer = 0;
    static constexpr int kDefaultTimeoutReadError = 1000;
    static constexpr int kDefaultTimeoutWrite = 100;
    static constexpr int kDefaultExtStandardProtocol = 0;
    static constexpr int kDefaultVisValuesStartID = 900;

    explicit CGatewaySettings(CConfig* config);

    // The serial settings, then WriteReply, TimeoutRead, ReadReply, TimeoutReadNoAnswer,
    // TimeoutReadError, TimeoutWrite and ExtStandardProtocol from [HB7] and VisValuesStartID
    // from [Config], each with its current value as default.
    void Load() override;
    // The serial settings, then the [HB7] keys (not TimeoutStatusNoResponse, not
    // VisValuesStartID); false when a write failed.
    bool Save() override;

    // Times a request is repeated (the retry count of the request loop).
    int GetWriteReply() const { return GetRetryCount(); }
    int GetReadReply() const { return m_nReadReply; }
    int GetTimeoutReadNoAnswer() const { return m_nTimeoutReadNoAnswer; }
    int GetTimeoutReadError() const { return m_nTimeoutReadError; }
    int GetTimeoutWrite() const { return m_nTimeoutWrite; }
    int GetExtStandardProtocol() const { return GetProtocolVariant(); }
    int GetVisValuesStartID() const { return m_nVisValuesStartID; }

    void SetWriteReply(int count) { SetRetryCount(count); }
    void SetReadReply(int count) { m_nReadReply = count; }
    void SetTimeoutReadNoAnswer(int milliseconds) { m_nTimeoutReadNoAnswer = milliseconds; }
    void SetTimeoutReadError(int milliseconds) { m_nTimeoutReadError = milliseconds; }
    void SetTimeoutWrite(int milliseconds) { m_nTimeoutWrite = milliseconds; }
    void SetExtStandardProtocol(int flag) { SetProtocolVariant(flag); }

private:
    int m_nReadReply = kDefaultReadReply;
    int m_nTimeoutReadNoAnswer = kDefaultTimeoutReadNoAnswer;
    int m_nTimeoutReadError = kDefaultTimeoutReadError;
    int m_nTimeoutWrite = kDefaultTimeoutWrite;
    int m_nVisValuesStartID = kDefaultVisValuesStartID;
};

} // namespace nb
