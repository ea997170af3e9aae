#include "KivSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CKivSettings, CSerialSettings)

namespace {
const QString kExtStandardProtocol = QStringLiteral("ExtStandardProtocol");
const QString kVisValuesStartID = QStringLiteral("VisValuesStartID");
const QString kConfigSection = QStringLiteral("Config");
} // namespace

CKivSettings::CKivSettings(CConfig* config, const QString& section, const RequestDefaults& defaults)
    : CSerialSettings(config)
{
    SetSection(section);
    SetWriteReply(defaults.writeReply);
    SetTimeoutRead(defaults.timeoutRead);
    SetReadReply(defaults.readReply);
    SetTimeoutReadNoAnswer(defaults.timeoutReadNoAnswer);
    SetTimeoutReadError(defaults.timeoutReadError);
    SetTimeoutWrite(defaults.timeoutWrite);
    SetProtocolVariant(kDefaultExtStandardProtocol);
}

void CKivSettings::Load()
{
    CSerialSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    SetProtocolVariant(config->GetIniInt(kExtStandardProtocol, GetProtocolVariant(), GetSection()));
    LoadOwn(*config);
    // The plant's 16-bit setting.
    m_nVisValuesStartID = static_cast<uint16_t>(config->GetIniInt(kVisValuesStartID, m_nVisValuesStartID, kConfigSection));
    RememberPlantValues();
}

bool CKivSettings::Save()
{
    // Without a plant file the base answers false when one of our values changed as well.
    const bool ok = CSerialSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (config->GetIniFile().isEmpty())
        return ok;
    const FileWriteResult written = config->WriteIniInt(kExtStandardProtocol, GetProtocolVariant(), GetSection());
    bool ownOk = SaveOwn(*config) && written.Written();
    if (!written)
        PlantValuesWritten(written);
    else if (!ownOk)
        PlantValuesWritten(false);
    return ok && ownOk;
}

void CKivSettings::AppendPlantValues(QVariantList& values) const
{
    CSerialSettings::AppendPlantValues(values);
    values << GetProtocolVariant();
}

} // namespace nb
