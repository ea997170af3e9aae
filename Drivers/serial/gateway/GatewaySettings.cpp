#include "GatewaySettings.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CGatewaySettings, CKivSettings)

CGatewaySettings::CGatewaySettings(CConfig* config)
    : CKivSettings(config, kSection,
                   {kDefaultWriteReply, kDefaultTimeoutRead, kDefaultReadReply, kDefaultTimeoutReadNoAnswer,
                    kDefaultTimeoutReadError, kDefaultTimeoutWrite})
{
    // The defaults count as stored until the user changes them.
    RememberPlantValues();
}

} // namespace nb
