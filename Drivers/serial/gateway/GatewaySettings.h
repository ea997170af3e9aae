#pragma once
#include "SerialSettings.h"

namespace nb {

// The gateway driver's settings: section "HB7" of the plant file (the serial settings' request
// repetitions and time-outs, with the gateway's defaults, and ExtStandardProtocol), the serial
// settings, and the plant's first status word id ([Config] VisValuesStartID, read only).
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

    // The serial settings, then ExtStandardProtocol from [HB7] and VisValuesStartID from
    // [Config], each with its current value as default.
    void Load() override;
    // The serial settings, then ExtStandardProtocol (not TimeoutStatusNoResponse, not
    // VisValuesStartID); false when a write failed, or, without a plant file, when one of these
    // changed since it was loaded or saved.
    bool Save() override;

    int GetExtStandardProtocol() const { return GetProtocolVariant(); }
    int GetVisValuesStartID() const { return m_nVisValuesStartID; }

    void SetExtStandardProtocol(int flag) { SetProtocolVariant(flag); }

protected:
    // The serial settings' values, then ExtStandardProtocol.
    void AppendPlantValues(QVariantList& values) const override;

private:
    int m_nVisValuesStartID = kDefaultVisValuesStartID;
};

} // namespace nb
