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
    // The defaults above count as stored until the user changes them.
    RememberPlantValues();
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
    RememberPlantValues();
}

bool CGatewaySettings::Save()
{
    // Without a plant file the base answers false when ExtStandardProtocol changed as well.
    const bool ok = CSerialSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (config->GetIniFile().isEmpty())
        return ok;
    const bool gatewayOk = config->WriteIniInt(kExtStandardProtocol, GetProtocolVariant(), kSection);
    if (!gatewayOk)
        PlantValuesWritten(false);
    return ok && gatewayOk;
}

void CGatewaySettings::AppendPlantValues(QVariantList& values) const
{
    CSerialSettings::AppendPlantValues(values);
    values << GetProtocolVariant();
}

} // namespace nb
