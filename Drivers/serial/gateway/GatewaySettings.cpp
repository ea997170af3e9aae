#include "GatewaySettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CGatewaySettings, CSerialSettings)

namespace {
const QString kExtStandardProtocol = QStringLiteral("ExtStandardProtocol");
const QString kVisValuesStartID = QStringLiteral("VisValuesStartID");
const QString kConfigSection = QStringLiteral("Config");
} // namespace

CGatewaySettings::CGatewaySettings(CConfig* config) : CSerialSettings(config)
{
    SetSection(kSection);
    SetWriteReply(kDefaultWriteReply);
    SetTimeoutRead(kDefaultTimeoutRead);
    SetReadReply(kDefaultReadReply);
    SetTimeoutReadNoAnswer(kDefaultTimeoutReadNoAnswer);
    SetTimeoutReadError(kDefaultTimeoutReadError);
    SetTimeoutWrite(kDefaultTimeoutWrite);
    SetProtocolVariant(kDefaultExtStandardProtocol);
}

void CGatewaySettings::Load()
{
    CSerialSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    SetProtocolVariant(config->GetIniInt(kExtStandardProtocol, GetProtocolVariant(), kSection));
    // The plant's 16-bit setting.
    m_nVisValuesStartID = static_cast<uint16_t>(config->GetIniInt(kVisValuesStartID, m_nVisValuesStartID, kConfigSection));
}

bool CGatewaySettings::Save()
{
    bool ok = CSerialSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (config->GetIniFile().isEmpty())
        return ok;
    ok = config->WriteIniInt(kExtStandardProtocol, GetProtocolVariant(), kSection) && ok;
    return ok;
}

} // namespace nb
