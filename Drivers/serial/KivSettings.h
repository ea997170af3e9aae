#pragma once
#include "SerialSettings.h"

namespace nb {

// The settings of the drivers that speak the gateway's ASCII lines (the gateway and the modem
// driver): the serial settings with the driver's own defaults for a request's repetitions and
// time-outs, ExtStandardProtocol in the driver's section, and the plant's first status word id
// ([Config] VisValuesStartID, read only). A subclass adds its own keys of the section through
// LoadOwn, SaveOwn and AppendPlantValues, and remembers the plant values at the end of its
// constructor, once its own defaults are in place.
class CKivSettings : public CSerialSettings {
    NB_DECLARE_DYNAMIC(CKivSettings)
public:
    struct RequestDefaults {
        int writeReply;
        int timeoutRead;
        int readReply;
        int timeoutReadNoAnswer;
        int timeoutReadError;
        int timeoutWrite;
    };
    static constexpr int kDefaultExtStandardProtocol = 0;
    static constexpr int kDefaultVisValuesStartID = 900;

    CKivSettings(CConfig* config, const QString& section, const RequestDefaults& defaults);

    // The serial settings, then ExtStandardProtocol from the driver's section, the subclass's
    // keys and VisValuesStartID from [Config], each with its current value as default.
    void Load() override;
    // The serial settings, then ExtStandardProtocol and the subclass's keys (not
    // TimeoutStatusNoResponse, not VisValuesStartID); false when a write failed, or, without a
    // plant file, when one of these changed since it was loaded or saved.
    bool Save() override;

    int GetExtStandardProtocol() const { return GetProtocolVariant(); }
    int GetVisValuesStartID() const { return m_nVisValuesStartID; }

    void SetExtStandardProtocol(int flag) { SetProtocolVariant(flag); }

protected:
    // The serial settings' values, then ExtStandardProtocol.
    void AppendPlantValues(QVariantList& values) const override;
    // The subclass's keys of the driver's section.
    virtual void LoadOwn(CConfig& config) {}
    // False when a write failed.
    virtual bool SaveOwn(CConfig& config) { return true; }

private:
    int m_nVisValuesStartID = kDefaultVisValuesStartID;
};

} // namespace nb
