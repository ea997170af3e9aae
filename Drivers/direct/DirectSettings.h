#pragma once
#include "SerialSettings.h"

namespace nb {

// The direct serial driver's settings: section "Tamvel" of the plant file (time-outs and
// repetitions of a request) and the serial settings.
class CDirectSettings : public CSerialSettings {
    NB_DECLARE_DYNAMIC(CDirectSettings)
public:
    static inline const QString kSection = QStringLiteral("Tamvel");
    static constexpr int kDefaultWriteReply = 5;
    static constexpr int kDefaultTimeoutRead = 200;
    static constexpr int kDefaultReadReply = 5;
    static constexpr int kDefaultTimeoutReadNoAnswer = 50;
    static constexpr int kDefaultTimeoutReadError = 0;
    static constexpr int kDefaultTimeoutWrite = 0;
    static constexpr int kDefaultWriteDelay = 150;

    explicit CDirectSettings(CConfig* config);

    // The serial settings, then WriteReply, TimeoutRead, ReadReply, TimeoutReadNoAnswer,
    // TimeoutReadError and TimeoutWrite from [Tamvel], each with its current value as default.
    void Load() override;
    // The serial settings, then the [Tamvel] keys (not TimeoutStatusNoResponse); false when a
    // write failed.
    bool Save() override;

    int GetWriteReply() const { return GetRetryCount(); }
    int GetReadReply() const { return m_nReadReply; }
    int GetTimeoutReadNoAnswer() const { return m_nTimeoutReadNoAnswer; }
    int GetTimeoutReadError() const { return m_nTimeoutReadError; }
    int GetTimeoutWrite() const { return m_nTimeoutWrite; }

    void SetWriteReply(int count) { SetRetryCount(count); }
    void SetReadReply(int count) { m_nReadReply = count; }
    void SetTimeoutReadNoAnswer(int milliseconds) { m_nTimeoutReadNoAnswer = milliseconds; }
    void SetTimeoutReadError(int milliseconds) { m_nTimeoutReadError = milliseconds; }
    void SetTimeoutWrite(int milliseconds) { m_nTimeoutWrite = milliseconds; }

private:
    int m_nReadReply = kDefaultReadReply;
    int m_nTimeoutReadNoAnswer = kDefaultTimeoutReadNoAnswer;
    int m_nTimeoutReadError = kDefaultTimeoutReadError;
    int m_nTimeoutWrite = kDefaultTimeoutWrite;
};

} // namespace nb
