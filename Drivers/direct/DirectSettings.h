#pragma once
#include "SerialSettings.h"

namespace nb {

// The direct serial driver's settings: the serial settings, with section "Tamvel" of the plant
// file for the request's repetitions and time-outs, and the direct driver's defaults.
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
};

} // namespace nb
