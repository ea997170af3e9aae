#include "DirectSettings.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CDirectSettings, CSerialSettings)

CDirectSettings::CDirectSettings(CConfig* config) : CSerialSettings(config)
{
    SetSection(kSection);
    SetWriteReply(kDefaultWriteReply);
    SetTimeoutRead(kDefaultTimeoutRead);
    SetReadReply(kDefaultReadReply);
    SetTimeoutReadNoAnswer(kDefaultTimeoutReadNoAnswer);
    SetTimeoutReadError(kDefaultTimeoutReadError);
    SetTimeoutWrite(kDefaultTimeoutWrite);
    SetWriteDelay(kDefaultWriteDelay);
}

} // namespace nb
