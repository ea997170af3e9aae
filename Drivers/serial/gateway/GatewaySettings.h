#pragma once
#include "KivSettings.h"

namespace nb {

// The gateway driver's settings: section "HB7" of the plant file (the serial settings' request
// repetitions and time-outs, with the gateway's defaults, and ExtStandardProtocol), the serial
// settings, and the plant's first status word id ([Config] VisValuesStartID, read only).
class CGatewaySettings : public CKivSettings {
    NB_DECLARE_DYNAMIC(CGatewaySettings)
public:
    static inline const QString kSection = QStringLiteral("HB7");
    static constexpr int kDefaultWriteReply = 0;
    static constexpr int kDefaultTimeoutRead = 2500;
    static constexpr int kDefaultReadReply = 0;
    static constexpr int kDefaultTimeoutReadNoAnswer = 0;
    static constexpr int kDefaultTimeoutReadError = 1000;
    static constexpr int kDefaultTimeoutWrite = 100;

    explicit CGatewaySettings(CConfig* config);
};

} // namespace nb
