#pragma once
#include "DriverSettings.h"

namespace nb {

// The demonstration driver's settings: the shared driver settings, read from the plant file's
// section with the empty name, and a delay kept under the driver's registry key.
class CDemoSettings : public CDriverSettings {
    NB_DECLARE_DYNAMIC(CDemoSettings)
public:
    static constexpr int kDefaultTimeout = 0;
    static constexpr int kMaxTimeout = 9000;

    explicit CDemoSettings(CConfig* config);

    // The base's values, then "Timeout" from the registry.
    void Load() override;
    // The base's values, then "Timeout" to the registry; false when a write failed. The delay is
    // written without a plant file too, but RcNoAnswer or RcNoAnswerWait changed since they were
    // last loaded or saved then make the answer false: they were not stored.
    bool Save() override;

    // Milliseconds; stored and edited only, no request waits for it.
    int GetTimeout() const { return m_nTimeout; }
    void SetTimeout(int milliseconds) { m_nTimeout = milliseconds; }

private:
    int m_nTimeout = kDefaultTimeout;
};

} // namespace nb
